// Widget and layout registries: the GUI builds widgets and layouts by name (the definition
// file's class and layout attributes, templates cloned as another class). The two tables live
// for the whole process but stay empty until the first Root registers every class.
// Also the small text readers the definition reader shares.
#pragma once

#include "base/src/hashmap.h"
#include "base/src/math.h"
#include "src/gui/layout.h"
#include "src/gui/widget.h"
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace gui {

typedef Widget* (*WidgetFactory)(const Rect& rect, Skin* skin);
typedef Layout* (*LayoutFactory)(int margin, int spacing);

// Keyed by type name and by layout name
extern base::HashMap<WidgetFactory> widgetFactories;
extern base::HashMap<LayoutFactory> layoutFactories;

// Builds a T; classes whose constructor takes more than the rectangle and skin specialise this
template <class T> Widget* widgetCreator(const Rect& rect, Skin* skin) { return new T(rect, skin); }
template <class T> Layout* layoutCreator(int margin, int spacing) { return new T(margin, spacing); }

// Stores T's creator under T's name, replacing what was registered under it
template <class T> void registerWidget() {
	if constexpr(std::is_base_of<Layout, T>::value)
		layoutFactories[T::staticName()] = &layoutCreator<T>;
	else
		widgetFactories[T::staticName()] = &widgetCreator<T>;
}

// Registers every widget and layout class once per process (when "Widget" is not yet known)
void registerWidgetClasses();

// A new registered widget, or null when the type name is not registered
Widget* createRegisteredWidget(const char* typeName, const Rect& rect, Skin* skin);
// A new layout with no references, or null when the name is not registered
Layout* createLayout(const char* name, int margin, int spacing);

// Reads up to count blank-separated numbers (C notation: 0x hexadecimal, leading 0 octal) and
// returns how many were read; stops at the first text that is not a number
template <class T> int parseValues(const char* text, int count, T* out) {
	if(!text) return 0;
	int n = 0;
	const char* p = text;
	while(n < count) {
		char* end;
		const long v = strtol(p, &end, 0);
		if(end == p) break;
		out[n++] = (T)v;
		p = end;
	}
	return n;
}

// Index of the first of the N names equal to text, else fallback
template <int N> int indexOfName(const char* text, const char* const (&names)[N], int fallback) {
	if(!text) return fallback;
	for(int i = 0; i < N; ++i) {
		if(strcmp(text, names[i]) == 0) return i;
	}
	return fallback;
}

} // namespace gui
