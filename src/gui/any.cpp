/*
 * Turns a held value into cell text or into a widget's displayed state by trying each known type
 * in turn with exact-type casts, so a value of any unlisted type (a short or a vec2, say) falls
 * through to the default result.
 */
#include "src/gui/any.h"
#include "src/gui/button.h"
#include "src/gui/icon.h"
#include "src/gui/label.h"
#include "src/gui/string.h"
#include "src/gui/textbox.h"

#include <cstdio>

namespace gui {

const char* anyToString(const Any& value) {
	static char buffer[64];
	// A gui::String is tried before the pointer types, and because cast matches the exact type
	// only, a char* is never read as a const char*.
	if(const String* s = value.cast<String>()) return *s;
	if(const char* const* s = value.cast<const char*>()) return *s;
	if(char* const* s = value.cast<char*>()) return *s;
	if(const bool* b = value.cast<bool>()) return *b ? "True" : "False";
	if(const int* i = value.cast<int>()) {
		snprintf(buffer, sizeof(buffer), "%d", *i);
		return buffer;
	}
	if(const float* f = value.cast<float>()) {
		snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(*f));
		return buffer;
	}
	if(const double* d = value.cast<double>()) {
		snprintf(buffer, sizeof(buffer), "%g", *d);
		return buffer;
	}
	return "??";
}

void setWidgetValue(Widget* widget, const Any& value) {
	if(!widget) return;
	// Exact type: a checkbox shows a bool, where other buttons show text
	if(widget->getType() == Checkbox::staticType()) {
		widget->setSelected(value.getValue<bool>(false));
		return;
	}
	// A held const char* wins, then a gui::String's pointer; for any other held type text stays
	// null and labels and text boxes are given null.
	const char* text = value.getValue<const char*>(nullptr);
	if(!text) {
		if(const String* s = value.cast<String>()) text = *s;
	}
	// setCaption is virtual, so a Button reaching this branch routes the text through its own
	// override.
	if(Label* label = Widget::cast<Label>(widget))
		label->setCaption(text);
	else if(Textbox* box = Widget::cast<Textbox>(widget))
		box->setText(text);
	else if(Icon* icon = Widget::cast<Icon>(widget)) {
		// An icon is named by text when there is text; otherwise only a held int selects an index,
		// and anything else selects -1.
		if(text)
			icon->setIcon(text);
		else
			icon->setIcon(value.getValue<int>(-1));
	}
}

} // namespace gui
