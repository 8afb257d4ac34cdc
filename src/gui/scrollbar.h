// Scrollbar: an integer value in a min..max range, shown by a draggable block on a track.
// The block is the "_scrollBlock" part; "_scrollUp" and "_scrollDown" step the value on the
// press. Every change of value (never a repeat of the same one) fires eventChanged.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class Scrollbar : public Widget {
public:
	WIDGET_TYPE(Scrollbar, Widget)
	Delegate<void(Scrollbar*, int)> eventChanged;

	Scrollbar(const Rect& rect, Skin* skin, int min = 0, int max = 100);

	void setSize(int w, int h) override;
	using Widget::setSize;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& p, int pressed, int released) override;
	bool onMouseWheel(int delta) override;

	// Clamped to the range; an unchanged value does nothing
	void setValue(int value);
	int getValue() const { return m_value; }
	int getStep() const { return m_step; }
	// 1 vertical, 0 horizontal
	int getOrientation() const { return m_axis; }
	Point getRange() const { return Point(m_min, m_max); }
	// max is raised to min when smaller
	void setRange(int min, int max, int step = 1);
	// Block length as a fraction of its track; never under 16 pixels unless the track is
	void setBlockSize(float fraction);

protected:
	int getTrackLength() const;
	void placeBlock();
	void onUpPressed(Widget*, const Point&, int);
	void onDownPressed(Widget*, const Point&, int);
	void onBlockPressed(Widget*, const Point&, int);
	void onBlockDragged(Widget*, const Point&, int);

	int m_axis;
	int m_min, m_max;
	int m_value;
	int m_step;
	Point m_dragAnchor; // x < 0: no drag in progress
	Widget* m_block;
};

} // namespace gui
