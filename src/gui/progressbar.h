// ProgressBar: a float in a min..max range shown as the length of its "_progress" part. The
// part as laid out in the definition stands for the full range; values outside the range are
// not clamped, so the part may grow past its parent. A part anchored only to the far side
// (right, or bottom when vertical) shrinks towards that side, one anchored only to the centre
// stays centred; any other part keeps its position.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class ProgressBar : public Widget {
public:
	WIDGET_TYPE(ProgressBar, Widget)
	// axis 0 horizontal, 1 vertical
	ProgressBar(const Rect& rect, Skin* skin, int axis = 0);

	void setSize(int w, int h) override;
	using Widget::setSize;
	void initialise(Root* root, const PropertyMap& properties) override;

	void setValue(float value);
	void setRange(float min, float max);
	float getValue() const { return m_value; }
	float getMaximum() const { return m_max; }
	float getMinimum() const { return m_min; }
	// Colour of the progress part, opaque; nothing without the part
	void setBarColour(unsigned rgb);

protected:
	float m_min, m_max, m_value;
	int m_leading, m_trailing; // margins of the part within its parent along the axis
	int m_axis;
	Widget* m_progress;
};

} // namespace gui
