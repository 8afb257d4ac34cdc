// Spinbox and SpinboxFloat: a number edited in a "_text" box, stepped by "_inc" and "_dec"
// buttons and by the mouse wheel. Typing only edits the text (filtered to the characters of a
// number); the value changes on Enter, focus loss, the wheel or a step button, and every
// setValue rewrites the text from the clamped value.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class Textbox;
class Button;

class Spinbox : public Widget {
public:
	WIDGET_TYPE(Spinbox, Widget)
	Delegate<void(Spinbox*, int)> eventChanged;

	Spinbox(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;

	// Clamped to the range; fires eventChanged when the value differs
	void setValue(int value);
	int getValue() const { return m_value; }
	// No ordering check: a reversed range clamps to min first, then max
	void setRange(int min, int max);

protected:
	void filterText(Textbox* box, const char* text);
	void commitText(Widget*);
	void onSubmit(Textbox*);
	void onWheel(Widget*, int delta);
	void onIncrement(Button*);
	void onDecrement(Button*);

	Textbox* m_text;
	int m_value, m_min, m_max;
	bool m_edited;
};

class SpinboxFloat : public Widget {
public:
	WIDGET_TYPE(SpinboxFloat, Widget)
	Delegate<void(SpinboxFloat*, float)> eventChanged;

	SpinboxFloat(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;

	void setValue(float value);
	float getValue() const { return m_value; }
	void setRange(float min, float max);
	// Steps of the buttons and of one wheel notch
	void setSteps(float step, float wheelStep);

protected:
	void filterText(Textbox* box, const char* text);
	void commitText(Widget*);
	void onSubmit(Textbox*);
	void onWheel(Widget*, int delta);
	void onIncrement(Button*);
	void onDecrement(Button*);

	Textbox* m_text;
	float m_value, m_min, m_max;
	float m_step, m_wheelStep;
	bool m_edited;
};

} // namespace gui
