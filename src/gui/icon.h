// Icon: one icon of an icon list, optionally rotated. Image: a whole renderer image.
// Neither draws a skin background; the skin only shifts them by its state offset, so an icon
// inside a pressed button moves with the text. Both take their state from their parent and
// let the mouse pass through.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class IconList;

class Icon : public Widget {
public:
	WIDGET_TYPE(Icon, Widget)
	Icon(const Rect& rect, Skin* skin);
	~Icon() override;

	void draw() override;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void updateAutosize() override;

	void setIcon(IconList* list, int index);
	void setIcon(int index);
	// Looks the name up in the current list; logs and becomes -1 when it is not there
	void setIcon(const char* name);
	int getIcon() const { return m_icon; }
	IconList* getIconList() const { return m_iconList; }
	// Radians, clockwise on screen
	void setAngle(float angle) { m_angle = angle; }
	float getAngle() const { return m_angle; }

protected:
	IconList* m_iconList;
	int m_icon;
	float m_angle;
};

class Image : public Widget {
public:
	WIDGET_TYPE(Image, Widget)
	Image(const Rect& rect, Skin* skin);
	~Image() override;

	void draw() override;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void updateAutosize() override;

	// -1 draws a plain rectangle in the widget colour
	void setImage(int index);
	// Finds or loads the image through the root's renderer; -1 without a root or on failure
	void setImage(const char* name);
	int getImage() const { return m_image; }
	void setAngle(float angle) { m_angle = angle; }
	float getAngle() const { return m_angle; }

protected:
	int m_image;
	float m_angle;
};

} // namespace gui
