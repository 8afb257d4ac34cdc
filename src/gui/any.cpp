#include "src/gui/any.h"
#include "src/gui/string.h"

#include <cstdio>

namespace gui {

const char* anyToString(const Any& value) {
	static char buffer[64];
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

} // namespace gui
