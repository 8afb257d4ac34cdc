// The engine's window: a client area of a given size, windowed or full screen, with an
// OpenGL context, a message pump that feeds the input state, the mouse pointer and its
// cursor shapes. Created once by the game object; everything here runs on the main
// thread, which also owns the context.
#pragma once

#include "base/src/math.h"
#include <vector>

namespace base {
class Input;

enum CursorType {
	CURSOR_NONE,
	CURSOR_ARROW,
	CURSOR_WAIT,
	CURSOR_HAND,
	CURSOR_CROSS,
	CURSOR_IBEAM,
	CURSOR_NO,
	CURSOR_SIZEALL,
	CURSOR_SIZENS,
	CURSOR_SIZEWE,
	CURSOR_SIZENESW,
	CURSOR_SIZENWSE,
	CURSOR_CUSTOM, // 12 to 31: images stored with setCursorImage
	CURSOR_CACHE_SIZE = 32
};

class Window {
public:
	Window(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples);
	virtual ~Window() {}

	virtual void setTitle(const char* text) = 0;
	virtual void reserved() {}
	virtual bool setPosition(int x, int y) = 0;
	virtual bool setSize(int width, int height) = 0;
	virtual bool setFullscreen(bool fullscreen);
	virtual bool setAntialiasing(int samples);
	virtual bool isCreated() const = 0;
	virtual bool create() = 0;
	virtual void destroy() = 0;
	virtual bool makeCurrent() = 0;
	virtual void swapBuffers() = 0;
	// Feeds queued events to the input state. Returns 256 on a quit request (later
	// events stay queued), else 0 once the queue is empty.
	virtual int pumpEvents(Input* input) = 0;
	// Client coordinates, y downwards
	virtual Point getMousePos() const { return Point(0, 0); }
	virtual void setMousePos(int x, int y) {
		(void)x;
		(void)y;
	}
	virtual void setCursor(int type) = 0;
	// pixels: width x height records of (alpha, red, green, blue); alpha >= 128 is opaque
	virtual void setCursorImage(int index, const unsigned char* pixels, int width, int height, int hotX, int hotY) = 0;

	// Places a windowed window in the middle of the desktop
	void centre();
	// Initial GL state: clear colour (0, 0, 0.1), depth test, back-face culling, alpha blending
	void initGL();
	const Point& getSize() const { return m_size; }
	bool isFullscreen() const { return m_fullscreen; }
	int getSamples() const { return m_samples; }

	static Point getDesktopSize();
	static const std::vector<Point>& getDisplayModes();

	// When the connection to the display is lost (the X server ends, as at the end of a
	// desktop login) no display call can succeed any more, and ending through the normal exit
	// path would make them. The program then logs the loss, runs this handler (which must not
	// touch the window, GL or input) and ends at once with status 1.
	static void setDisplayLostHandler(void (*handler)());

protected:
	int m_samples;
	Point m_position;
	Point m_size;
	int m_colourBits;
	int m_depthBits;
	bool m_fullscreen;
};
} // namespace base
