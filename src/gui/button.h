// Button: a label that draws its skin behind the caption and reports clicks (press and release
// of the first mouse button inside it) through eventPressed. Its caption and icon go to the
// "_text" and "_icon" template parts when it has them.
// Checkbox: a button whose checked state is the widget's selected flag; a click or the space
// key toggles it and fires eventToggled, never eventPressed. setChecked fires nothing.
#pragma once

#include "src/gui/label.h"

namespace gui {

class IconList;

class Button : public Label {
public:
	WIDGET_TYPE(Button, Label)
	Delegate<void(Button*)> eventPressed;

	Button(const Rect& rect, Skin* skin, const char* caption = "");
	~Button() override;

	void draw() override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& p, int pressed, int released) override;
	void setCaption(const char* caption) override;
	const char* getCaption() const override;

	// These act on the "_icon" part and do nothing without one
	void setIcon(IconList* list, int index);
	void setIcon(int index);
	void setIcon(const char* name);
	void setIconColour(unsigned rgb, float alpha = 1.0f);
	// The icon part's index; 0 without the part
	int getIcon() const;
};

class Checkbox : public Button {
public:
	WIDGET_TYPE(Checkbox, Button)
	Delegate<void(Button*)> eventToggled;

	Checkbox(const Rect& rect, Skin* skin, const char* caption = "");
	~Checkbox() override;

	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& p, int pressed, int released) override;
	void onKey(int key, unsigned short character, int modifiers) override;

	void setChecked(bool checked) { setSelected(checked); }
	bool isChecked() const { return isSelected(); }

private:
	void toggle();
};

} // namespace gui
