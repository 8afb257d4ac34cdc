// Kept apart from the engine's headers: Xlib's names (KeyCode, Window, Status) clash with them.
#include "tests/support/xwindow.h"

#include <X11/Xlib.h>

#include <cstring>
#include <vector>

namespace testing_x {

// Opens the display and walks its window tree depth first from the root, with a vector as a stack
// that takes each window's children. The first window whose fetched name equals name and whose
// attributes can be read sets width and height, which are left untouched otherwise. The search
// then stops and the display is closed.
bool windowSize(const std::string& display, const char* name, int& width, int& height) {
	Display* x = XOpenDisplay(display.c_str());
	if(!x) return false;
	bool found = false;
	std::vector<Window> pending(1, DefaultRootWindow(x));
	while(!pending.empty() && !found) {
		const Window w = pending.back();
		pending.pop_back();
		char* title = nullptr;
		if(XFetchName(x, w, &title) && title) {
			XWindowAttributes a;
			if(strcmp(title, name) == 0 && XGetWindowAttributes(x, w, &a)) {
				width = a.width;
				height = a.height;
				found = true;
			}
			XFree(title);
		}
		Window root, parent, *children = nullptr;
		unsigned count = 0;
		if(XQueryTree(x, w, &root, &parent, &children, &count)) {
			pending.insert(pending.end(), children, children + count);
			if(children) XFree(children);
		}
	}
	XCloseDisplay(x);
	return found;
}

} // namespace testing_x
