/*
 * Two numeric spinners, one for ints and one for floats, built the same way: a text part shows the
 * value, increment and decrement button parts step it, and the text's events are bound here.
 * Typing passes through filterText, which strips characters that cannot form a number and marks
 * the text as edited. Submitting, losing focus or turning the wheel commits the edit by parsing
 * it. Every change ends in setValue, which clamps to the range, rewrites the text and fires
 * eventChanged when the value differs.
 */
#include "src/gui/spinbox.h"
#include "src/gui/button.h"
#include "src/gui/textbox.h"
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gui {

namespace {
	// Clamps wide results to the int range, so stepping past INT_MAX stays at INT_MAX instead of
	// wrapping.
	int saturate(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v; }
	// Keeps digits, a '-' in the first position and (with allowPoint) the first '.'; true when
	// nothing had to go
	bool filterNumber(const char* text, bool allowPoint, std::string& out) {
		bool point = false;
		bool valid = true;
		out.clear();
		for(int i = 0; text[i]; ++i) {
			const char c = text[i];
			// For example, "12a-3" keeps "123" and returns false; with the point allowed, "1.2.3"
			// keeps "1.23".
			if((c >= '0' && c <= '9') || (c == '-' && i == 0) || (c == '.' && allowPoint && !point)) {
				if(c == '.') point = true;
				out += c;
			} else {
				valid = false;
			}
		}
		return valid;
	}
} // namespace

Spinbox::Spinbox(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_text(nullptr), m_value(0), m_min(0), m_max(100), m_edited(false) {}

void Spinbox::initialise(Root*, const PropertyMap& properties) {
	if(const char* v = properties.get("value", nullptr)) m_value = atoi(v);
	if(const char* v = properties.get("min", nullptr)) m_min = atoi(v);
	if(const char* v = properties.get("max", nullptr)) m_max = atoi(v);
	m_text = getTemplatePart<Textbox>("_text");
	if(Button* inc = getTemplatePart<Button>("_inc")) inc->eventPressed.bind(this, &Spinbox::onIncrement);
	if(Button* dec = getTemplatePart<Button>("_dec")) dec->eventPressed.bind(this, &Spinbox::onDecrement);
	if(!m_text) return;
	m_text->eventChanged.bind(this, &Spinbox::filterText);
	m_text->eventSubmit.bind(this, &Spinbox::onSubmit);
	m_text->eventLostFocus.bind(this, &Spinbox::commitText);
	m_text->eventMouseWheel.bind(this, &Spinbox::onWheel);
	setValue(m_value);
}

void Spinbox::setValue(int value) {
	if(value < m_min) value = m_min;
	if(value > m_max) value = m_max;
	if(m_text) {
		char buffer[16];
		snprintf(buffer, sizeof(buffer), "%d", value);
		// The text is rewritten even when the value is unchanged, so a filtered or out-of-range
		// entry is replaced by the clamped number.
		m_text->setText(buffer);
	}
	// The handler gets the new value while m_value still holds the old one.
	if(value != m_value && eventChanged) eventChanged(this, value);
	m_value = value;
}

void Spinbox::setRange(int min, int max) {
	m_min = min;
	m_max = max;
	setValue(m_value);
}

void Spinbox::filterText(Textbox* box, const char* text) {
	std::string kept;
	// The box is rewritten only when something was dropped.
	if(!filterNumber(text ? text : "", false, kept)) box->setText(kept.c_str());
	m_edited = true;
}

void Spinbox::commitText(Widget*) {
	if(!m_edited || !m_text) return;
	const char* text = m_text->getText();
	char* end;
	// Text with no leading number, such as "-", leaves the value unchanged; the edit flag is
	// cleared either way.
	const long v = strtol(text, &end, 10);
	m_edited = false;
	if(end != text) setValue(saturate(v));
}

void Spinbox::onSubmit(Textbox* box) { commitText(box); }

void Spinbox::onWheel(Widget* w, int delta) {
	// Pending typing is committed first, so the wheel steps from the typed value: typed 40 with
	// delta 2 gives 42.
	commitText(w);
	setValue(saturate((long long)m_value + delta));
}

void Spinbox::onIncrement(Button*) { setValue(saturate((long long)m_value + 1)); }
void Spinbox::onDecrement(Button*) { setValue(saturate((long long)m_value - 1)); }

SpinboxFloat::SpinboxFloat(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_text(nullptr), m_value(0), m_min(-100000000.0f), m_max(100000000.0f), m_step(1),
      m_wheelStep(0.1f), m_edited(false) {}

void SpinboxFloat::initialise(Root*, const PropertyMap& properties) {
	if(const char* v = properties.get("value", nullptr)) m_value = (float)atof(v);
	if(const char* v = properties.get("min", nullptr)) m_min = (float)atof(v);
	if(const char* v = properties.get("max", nullptr)) m_max = (float)atof(v);
	if(const char* v = properties.get("step", nullptr)) m_step = (float)atof(v);
	m_text = getTemplatePart<Textbox>("_text");
	if(Button* inc = getTemplatePart<Button>("_inc")) inc->eventPressed.bind(this, &SpinboxFloat::onIncrement);
	if(Button* dec = getTemplatePart<Button>("_dec")) dec->eventPressed.bind(this, &SpinboxFloat::onDecrement);
	if(!m_text) return;
	m_text->eventChanged.bind(this, &SpinboxFloat::filterText);
	m_text->eventSubmit.bind(this, &SpinboxFloat::onSubmit);
	m_text->eventLostFocus.bind(this, &SpinboxFloat::commitText);
	m_text->eventMouseWheel.bind(this, &SpinboxFloat::onWheel);
	setValue(m_value);
}

void SpinboxFloat::setValue(float value) {
	if(value < m_min) value = m_min;
	if(value > m_max) value = m_max;
	if(m_text) {
		char buffer[64];
		snprintf(buffer, sizeof(buffer), "%g", value);
		m_text->setText(buffer);
	}
	if(value != m_value && eventChanged) eventChanged(this, value);
	m_value = value;
}

void SpinboxFloat::setRange(float min, float max) {
	m_min = min;
	m_max = max;
	setValue(m_value);
}

void SpinboxFloat::setSteps(float step, float wheelStep) {
	m_step = step;
	m_wheelStep = wheelStep;
}

void SpinboxFloat::filterText(Textbox* box, const char* text) {
	std::string kept;
	if(!filterNumber(text ? text : "", true, kept)) box->setText(kept.c_str());
	m_edited = true;
}

void SpinboxFloat::commitText(Widget*) {
	if(!m_edited || !m_text) return;
	const char* text = m_text->getText();
	char* end;
	const double v = strtod(text, &end);
	m_edited = false;
	// Parsed as a double and narrowed to float before clamping.
	if(end != text) setValue((float)v);
}

void SpinboxFloat::onSubmit(Textbox* box) { commitText(box); }

void SpinboxFloat::onWheel(Widget* w, int delta) {
	commitText(w);
	// Rounded to the nearest millionth before narrowing: m_value 0.3 with wheel step 0.1 and delta
	// 1 gives 0.4 to six decimals.
	setValue((float)(std::floor((m_value + m_wheelStep * delta) * 1000000.0 + 0.5) / 1000000.0));
}

// The buttons step by m_step, not the wheel's m_wheelStep, and no rounding is applied.
void SpinboxFloat::onIncrement(Button*) { setValue(m_value + m_step); }
void SpinboxFloat::onDecrement(Button*) { setValue(m_value - m_step); }

} // namespace gui
