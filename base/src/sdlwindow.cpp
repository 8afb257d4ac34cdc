/*
 * Implements the window on SDL2. It creates the window and its GL context, retrying without
 * multisampling if that fails, switches fullscreen display modes, caches cursors and turns SDL
 * events into calls on Input. pumpEvents runs once per step: it hands events on until one must
 * wait for a later step, keeping that one in m_held along with the pointer positions the current
 * and previous steps read. Under X11 an I/O error handler is installed so that losing the display
 * ends the process with _exit rather than returning into Xlib.
 */
#include "base/src/sdlwindow.h"
#include "base/src/file.h"
#include "base/src/input.h"
#include "base/src/opengl.h"

#include "base/src/log.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace base {

namespace {
	// Set through Window::setDisplayLostHandler; onDisplayLost calls it at most once, just before
	// the process ends.
	void (*displayLostHandler)() = nullptr;

	// Xlib calls this when the connection is gone; returning would make it call exit, whose
	// handlers would talk to the lost display again
	int onDisplayLost(void*) {
		// Keeps the message and the handler to a single run even if Xlib calls in again.
		static bool lost = false;
		if(!lost) {
			lost = true;
			logPrint("Error: Lost the connection to the display\n");
			if(displayLostHandler) displayLostHandler();
		}
		fflush(stdout);
		fflush(stderr);
		// _exit runs no exit handlers: captured output is handed back to the real one here
		base::OutputPipe::finishBeforeExit();
		// Never returns, so Xlib's own exit path is never reached.
		_exit(1);
	}

	// SDL loads Xlib itself; its I/O error handler is set through the library already loaded
	void watchDisplayConnection() {
		const char* driver = SDL_GetCurrentVideoDriver();
		// Any other video driver, or none, gets no handler.
		if(!driver || strcmp(driver, "x11") != 0) return;
		// RTLD_NOLOAD only returns a handle when the library is already loaded, so nothing new is
		// loaded, and dlclose just drops the extra reference.
		void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
		if(!xlib) return;
		typedef int (*IOErrorHandler)(void*);
		typedef IOErrorHandler (*SetIOErrorHandler)(IOErrorHandler);
		// The previous handler returned by the call is discarded.
		if(SetIOErrorHandler set = (SetIOErrorHandler)dlsym(xlib, "XSetIOErrorHandler")) set(onDisplayLost);
		dlclose(xlib);
	}
} // namespace

void Window::setDisplayLostHandler(void (*handler)()) { displayLostHandler = handler; }

static bool initVideo() {
	// Both the constructor and the static display queries call this, so it works whichever of them
	// runs first.
	if(SDL_WasInit(SDL_INIT_VIDEO)) return true;
	return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void* getGLProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

SDLWindow::SDLWindow(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples)
    : Window(width, height, fullscreen, colourBits, depthBits, samples), m_window(nullptr), m_context(nullptr),
      m_mouse(0, 0), m_held(nullptr), m_stepMouse(0, 0), m_lastStepMouse(0, 0), m_keyPressed(false),
      m_buttonPressed(false), m_buttonsChanged(0), m_hidden(false) {
	// A null slot means the cursor is not made yet, both for setCursor and for the destructor.
	memset(m_cursors, 0, sizeof(m_cursors));
	// The result is ignored here; create calls initVideo again and reports the failure there.
	initVideo();
}

SDLWindow::~SDLWindow() {
	destroy();
	// Frees an event still held back from the last pumpEvents.
	delete m_held;
	for(SDL_Cursor*& cursor : m_cursors) {
		if(cursor) SDL_FreeCursor(cursor);
		cursor = nullptr;
	}
	// Images replaced by setCursorImage are freed only here.
	for(SDL_Cursor* cursor : m_replacedCursors) SDL_FreeCursor(cursor);
}

void SDLWindow::setTitle(const char* text) {
	if(m_window) SDL_SetWindowTitle(m_window, text);
}

const char* SDLWindow::getTitle() const { return m_window ? SDL_GetWindowTitle(m_window) : ""; }

bool SDLWindow::setPosition(int x, int y) {
	// While fullscreen the position is not stored either, so leaving fullscreen restores the last
	// windowed position.
	if(m_fullscreen) return false;
	m_position = Point(x, y);
	if(!m_window) return false;
	SDL_SetWindowPosition(m_window, x, y);
	return true;
}

bool SDLWindow::setSize(int width, int height) {
	// Before creation the size is stored even when fullscreen is wanted, so create can look for a
	// display mode of that size; the call still returns false without a window.
	if(m_window && m_fullscreen) return false;
	m_size = Point(width, height);
	if(!m_window) return false;
	SDL_SetWindowSize(m_window, width, height);
	return true;
}

// Switches the live window to a display mode of exactly its size, keeping the context
bool SDLWindow::enterFullscreen() {
	SDL_DisplayMode wanted = {};
	wanted.w = m_size.x;
	wanted.h = m_size.y;
	SDL_DisplayMode found = {};
	// A negative display index means SDL failed to answer; display 0 is then used.
	const int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
	// Only an exact size is accepted: asking for 1280x720 when the closest mode is 1280x768 fails.
	if(!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &found) || found.w != wanted.w ||
	   found.h != wanted.h)
		return false;
	// Without a window this only checks that such a mode exists, which is how create uses it.
	if(!m_window) return true;
	if(SDL_SetWindowDisplayMode(m_window, &found) != 0) return false;
	return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0;
}

bool SDLWindow::setFullscreen(bool fullscreen) {
	// With no window, or no change, the request goes to Window::setFullscreen.
	if(!m_window || fullscreen == m_fullscreen) return Window::setFullscreen(fullscreen);
	if(fullscreen) {
		if(!enterFullscreen()) {
			printf("Unable to change to fullscreen.\n");
			// Returns true although m_fullscreen stays false, so the caller keeps running
			// windowed.
			return true;
		}
		m_fullscreen = true;
	} else {
		SDL_SetWindowFullscreen(m_window, 0);
		m_fullscreen = false;
		// Restores the windowed size and position kept by setSize and setPosition.
		SDL_SetWindowSize(m_window, m_size.x, m_size.y);
		SDL_SetWindowPosition(m_window, m_position.x, m_position.y);
	}
	return true;
}

bool SDLWindow::isCreated() const { return m_window != nullptr; }

bool SDLWindow::createContext() {
	m_context = SDL_GL_CreateContext(m_window);
	if(!m_context) return false;
	// SDL makes the new context current, so glGetString answers for it.
	if(!hasGLVersion(3, 3)) {
		const char* version = (const char*)glGetString(GL_VERSION);
		printf("OpenGL 3.3 or newer is needed; this context is %s\n", version ? version : "unknown");
		SDL_GL_DeleteContext(m_context);
		m_context = nullptr;
		return false;
	}
	return true;
}

bool SDLWindow::create() {
	// Calling create again on a live window does nothing.
	if(m_window) return true;
	if(!initVideo()) {
		printf("Failed to create window [%u]\n", 0u);
		printf("SDL: %s\n", SDL_GetError());
		return false;
	}
	// Checked before the window exists; without an exact mode the window is made windowed instead.
	if(m_fullscreen && !enterFullscreen()) {
		m_fullscreen = false;
		printf("Unable to change to fullscreen.\n");
	}

	// colourBits 32 asks for 8 bits per channel and 8 of alpha, 24 for 8 bits and no alpha, and 16
	// for 5 bits and no alpha.
	const int channel = m_colourBits >= 24 ? 8 : 5;
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, m_colourBits >= 32 ? 8 : 0);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, m_depthBits);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);

	Uint32 flags = SDL_WINDOW_OPENGL | (m_hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
	if(m_fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
	const int x = m_fullscreen ? 0 : m_position.x;
	const int y = m_fullscreen ? 0 : m_position.y;

	// The first attempt uses multisampling when samples were asked for; if the window or the
	// context fails, the second attempt goes without. With samples of 0 the first attempt already
	// has none and the loop ends after it.
	for(int attempt = 0; attempt < 2; ++attempt) {
		const bool multisample = attempt == 0 && m_samples > 0;
		SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
		SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? m_samples : 0);
		m_window = SDL_CreateWindow("", x, y, m_size.x, m_size.y, flags);
		if(m_window && createContext()) break;
		if(m_window) SDL_DestroyWindow(m_window);
		m_window = nullptr;
		if(!multisample) break;
		printf("Cannot support %dx antialiasing\n", m_samples);
	}
	if(!m_window) {
		printf("Failed to create window [%u]\n", 0u);
		printf("SDL: %s\n", SDL_GetError());
		return false;
	}
	// Runs after the window exists, when SDL has loaded Xlib.
	watchDisplayConnection();
	int mx = 0, my = 0;
	// Seeds m_mouse so the first step reads a real position.
	SDL_GetMouseState(&mx, &my);
	m_mouse = Point(mx, my);
	return true;
}

void SDLWindow::destroy() {
	if(!m_window) return;
	if(m_context) {
		// The context is released before it is deleted.
		SDL_GL_MakeCurrent(m_window, nullptr);
		SDL_GL_DeleteContext(m_context);
	}
	SDL_DestroyWindow(m_window);
	m_context = nullptr;
	m_window = nullptr;
}

bool SDLWindow::makeCurrent() {
	// Fails as well when create has not succeeded.
	if(!m_window || !m_context || SDL_GL_MakeCurrent(m_window, m_context) != 0) {
		printf("wglMakeCurrent failed [%u]\n", 0u);
		return false;
	}
	return true;
}

void SDLWindow::swapBuffers() {
	if(m_window) SDL_GL_SwapWindow(m_window);
}

// Alt, F10 and any key pressed with Alt never reach Input, and are never held back.
static bool isSystemKey(const SDL_KeyboardEvent& key) {
	const SDL_Scancode code = key.keysym.scancode;
	if(code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT || code == SDL_SCANCODE_F10) return true;
	return (key.keysym.mod & KMOD_ALT) != 0;
}

// A second key press or button press in one step would replace the first in the input state,
// and a button that goes down and up again in one step would show no held button. A button
// event waits for two steps that read the pointer where it happened: in the first the pointer
// moves there (the GUI takes its hover widget only while no button is held), in the second
// the button acts there.
bool SDLWindow::holdsBack(const SDL_Event& event) const {
	switch(event.type) {
		case SDL_KEYDOWN:
			return m_keyPressed && !isSystemKey(event.key);
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			// Buttons beyond the third are neither held nor reported.
			if(event.button.button < 1 || event.button.button > 3) return false;
			const int mask = 1 << (event.button.button - 1);
			// A second press within one step always waits.
			if(event.type == SDL_MOUSEBUTTONDOWN && m_buttonPressed) return true;
			const Point at(event.button.x, event.button.y);
			// Example: a press at (10,20) while the step reads (0,0) is held and the pointer moves
			// there. The next step reads (10,20) but the one before read (0,0), so it is held
			// again. In the third step both read (10,20) and the press goes through.
			return (m_buttonsChanged & mask) || at != m_stepMouse || at != m_lastStepMouse;
		}
		default:
			return false;
	}
}

int SDLWindow::pumpEvents(Input* input) {
	// Shifted before any event is read, so holdsBack compares with what this step and the one
	// before read.
	m_lastStepMouse = m_stepMouse;
	m_stepMouse = m_mouse;
	m_keyPressed = m_buttonPressed = false;
	m_buttonsChanged = 0;
	SDL_Event event;
	for(;;) {
		// A held event is tried again first, and holdsBack may keep it back once more.
		if(m_held) {
			event = *m_held;
			delete m_held;
			m_held = nullptr;
		} else if(!SDL_PollEvent(&event)) {
			break;
		}
		if(holdsBack(event)) {
			// Everything behind it stays in the system's queue, so the order is kept
			m_held = new SDL_Event(event);
			// Moving the pointer to the button's point makes the next step read it there.
			if(event.type != SDL_KEYDOWN) m_mouse = Point(event.button.x, event.button.y);
			break;
		}
		switch(event.type) {
			case SDL_QUIT:
				// Returns at once; events behind the quit stay queued. Every other path returns 0.
				return 256;
			case SDL_WINDOWEVENT:
				if(event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
					m_size = Point(event.window.data1, event.window.data2);
				break;
			case SDL_KEYDOWN:
			case SDL_KEYUP:
				if(!isSystemKey(event.key)) {
					// Keys missing from the table reach Input as index 0.
					input->keyEvent(scanIndex(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
					if(event.type == SDL_KEYDOWN) m_keyPressed = true;
				}
				break;
			case SDL_MOUSEMOTION:
				m_mouse = Point(event.motion.x, event.motion.y);
				break;
			case SDL_MOUSEBUTTONDOWN:
			case SDL_MOUSEBUTTONUP:
				m_mouse = Point(event.button.x, event.button.y);
				if(event.button.button >= 1 && event.button.button <= 3) {
					const bool down = event.type == SDL_MOUSEBUTTONDOWN;
					m_buttonsChanged |= 1 << (event.button.button - 1);
					// Only a press sets this; a release alone still marks the button in
					// m_buttonsChanged.
					m_buttonPressed |= down;
					input->mouseEvent(event.button.button, down);
				}
				break;
			case SDL_MOUSEWHEEL: {
				float notches = event.wheel.preciseY;
				// Negated for flipped scrolling, so the sign means the same direction either way.
				if(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
				input->addWheel(notches);
				break;
			}
			default:
				break;
		}
	}
	return 0;
}

Point SDLWindow::getMousePos() const { return m_mouse; }

void SDLWindow::setMousePos(int x, int y) {
	// The position is stored even without a window.
	m_mouse = Point(x, y);
	if(m_window) SDL_WarpMouseInWindow(m_window, x, y);
}

void SDLWindow::setCursor(int type) {
	if(type < 0 || type >= CURSOR_CACHE_SIZE) return;
	// CURSOR_NONE only hides the pointer and creates no cursor.
	SDL_ShowCursor(type != CURSOR_NONE ? SDL_ENABLE : SDL_DISABLE);
	if(type != CURSOR_NONE && !m_cursors[type]) {
		static const SDL_SystemCursor shapes[] = {
		    SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,
		    SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
		    SDL_SYSTEM_CURSOR_NO,     SDL_SYSTEM_CURSOR_SIZEALL,   SDL_SYSTEM_CURSOR_SIZENS,
		    SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENWSE};
		// Types from CURSOR_CUSTOM on, with no image set in their slot, fall back to the arrow.
		const SDL_SystemCursor shape = type < CURSOR_CUSTOM ? shapes[type] : SDL_SYSTEM_CURSOR_ARROW;
		m_cursors[type] = SDL_CreateSystemCursor(shape);
	}
	if(m_cursors[type]) SDL_SetCursor(m_cursors[type]);
}

void SDLWindow::setCursorImage(int index, const unsigned char* pixels, int width, int height, int hotX, int hotY) {
	if(index < 0 || index >= CURSOR_CACHE_SIZE || !pixels || width <= 0 || height <= 0) return;
	SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
	if(!surface) return;
	for(int y = 0; y < height; ++y) {
		Uint32* row = (Uint32*)((Uint8*)surface->pixels + y * surface->pitch);
		for(int x = 0; x < width; ++x) {
			const unsigned char* p = pixels + 4 * (y * width + x);
			// Each source pixel is four bytes: the first decides opacity (128 and up is opaque)
			// and the next three become red, green and blue. For example {200,255,0,0} gives
			// opaque red, while {100,255,0,0} gives a transparent pixel.
			row[x] = p[0] >= 128 ? 0xff000000u | (Uint32)p[1] << 16 | (Uint32)p[2] << 8 | p[3] : 0;
		}
	}
	SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
	SDL_FreeSurface(surface);
	if(!cursor) return;
	// The old image may be on screen: keep it alive until the window goes
	if(m_cursors[index]) m_replacedCursors.push_back(m_cursors[index]);
	m_cursors[index] = cursor;
}

Point SDLWindow::getDesktopSize() {
	// The answer is cached once a query succeeds; if the query fails the size stays 0x0 and is
	// tried again on the next call.
	static Point size(0, 0);
	if(size.x == 0 && initVideo()) {
		SDL_DisplayMode mode;
		if(SDL_GetDesktopDisplayMode(0, &mode) == 0) size = Point(mode.w, mode.h);
	}
	return size;
}

const std::vector<Point>& SDLWindow::getDisplayModes() {
	// Filled once; if SDL lists no modes it is tried again on every call. Sizes listed more than
	// once are kept only once, in SDL's order.
	static std::vector<Point> modes;
	if(modes.empty() && initVideo()) {
		const int count = SDL_GetNumDisplayModes(0);
		for(int i = 0; i < count; ++i) {
			SDL_DisplayMode mode;
			if(SDL_GetDisplayMode(0, i, &mode) != 0) break;
			const Point size(mode.w, mode.h);
			if(size.x <= 0) continue;
			bool seen = false;
			for(const Point& p : modes) seen |= p == size;
			if(!seen) modes.push_back(size);
		}
	}
	return modes;
}

// Keyboard scan index (set-1 scan code, +0x80 for extended keys) of each SDL scancode.
int SDLWindow::scanIndex(int code) {
	switch(code) {
		case SDL_SCANCODE_A:
			return 0x1E;
		case SDL_SCANCODE_B:
			return 0x30;
		case SDL_SCANCODE_C:
			return 0x2E;
		case SDL_SCANCODE_D:
			return 0x20;
		case SDL_SCANCODE_E:
			return 0x12;
		case SDL_SCANCODE_F:
			return 0x21;
		case SDL_SCANCODE_G:
			return 0x22;
		case SDL_SCANCODE_H:
			return 0x23;
		case SDL_SCANCODE_I:
			return 0x17;
		case SDL_SCANCODE_J:
			return 0x24;
		case SDL_SCANCODE_K:
			return 0x25;
		case SDL_SCANCODE_L:
			return 0x26;
		case SDL_SCANCODE_M:
			return 0x32;
		case SDL_SCANCODE_N:
			return 0x31;
		case SDL_SCANCODE_O:
			return 0x18;
		case SDL_SCANCODE_P:
			return 0x19;
		case SDL_SCANCODE_Q:
			return 0x10;
		case SDL_SCANCODE_R:
			return 0x13;
		case SDL_SCANCODE_S:
			return 0x1F;
		case SDL_SCANCODE_T:
			return 0x14;
		case SDL_SCANCODE_U:
			return 0x16;
		case SDL_SCANCODE_V:
			return 0x2F;
		case SDL_SCANCODE_W:
			return 0x11;
		case SDL_SCANCODE_X:
			return 0x2D;
		case SDL_SCANCODE_Y:
			return 0x15;
		case SDL_SCANCODE_Z:
			return 0x2C;
		case SDL_SCANCODE_0:
			return 0x0B;
		case SDL_SCANCODE_RETURN:
			return 0x1C;
		case SDL_SCANCODE_ESCAPE:
			return 0x01;
		case SDL_SCANCODE_BACKSPACE:
			return 0x0E;
		case SDL_SCANCODE_TAB:
			return 0x0F;
		case SDL_SCANCODE_SPACE:
			return 0x39;
		case SDL_SCANCODE_MINUS:
			return 0x0C;
		case SDL_SCANCODE_EQUALS:
			return 0x0D;
		case SDL_SCANCODE_LEFTBRACKET:
			return 0x1A;
		case SDL_SCANCODE_RIGHTBRACKET:
			return 0x1B;
		case SDL_SCANCODE_BACKSLASH:
			return 0x2B; // the key left of Enter; '#' on a UK board
		case SDL_SCANCODE_NONUSHASH:
			return 0x2B;
		case SDL_SCANCODE_SEMICOLON:
			return 0x27;
		case SDL_SCANCODE_APOSTROPHE:
			return 0x28;
		case SDL_SCANCODE_GRAVE:
			return 0x29;
		case SDL_SCANCODE_COMMA:
			return 0x33;
		case SDL_SCANCODE_PERIOD:
			return 0x34;
		case SDL_SCANCODE_SLASH:
			return 0x35;
		case SDL_SCANCODE_CAPSLOCK:
			return 0x3A;
		case SDL_SCANCODE_F11:
			return 0x57;
		case SDL_SCANCODE_F12:
			return 0x58;
		case SDL_SCANCODE_PRINTSCREEN:
			return 0xB7;
		case SDL_SCANCODE_SCROLLLOCK:
			return 0x46;
		case SDL_SCANCODE_PAUSE:
			return 0x45;
		case SDL_SCANCODE_INSERT:
			return 0xD2;
		case SDL_SCANCODE_HOME:
			return 0xC7;
		case SDL_SCANCODE_PAGEUP:
			return 0xC9;
		case SDL_SCANCODE_DELETE:
			return 0xD3;
		case SDL_SCANCODE_END:
			return 0xCF;
		case SDL_SCANCODE_PAGEDOWN:
			return 0xD1;
		case SDL_SCANCODE_RIGHT:
			return 0xCD;
		case SDL_SCANCODE_LEFT:
			return 0xCB;
		case SDL_SCANCODE_DOWN:
			return 0xD0;
		case SDL_SCANCODE_UP:
			return 0xC8;
		case SDL_SCANCODE_NUMLOCKCLEAR:
			return 0xC5;
		case SDL_SCANCODE_KP_DIVIDE:
			return 0xB5;
		case SDL_SCANCODE_KP_MULTIPLY:
			return 0x37;
		case SDL_SCANCODE_KP_MINUS:
			return 0x4A;
		case SDL_SCANCODE_KP_PLUS:
			return 0x4E;
		case SDL_SCANCODE_KP_ENTER:
			return 0x9C;
		case SDL_SCANCODE_KP_1:
			return 0x4F;
		case SDL_SCANCODE_KP_2:
			return 0x50;
		case SDL_SCANCODE_KP_3:
			return 0x51;
		case SDL_SCANCODE_KP_4:
			return 0x4B;
		case SDL_SCANCODE_KP_5:
			return 0x4C;
		case SDL_SCANCODE_KP_6:
			return 0x4D;
		case SDL_SCANCODE_KP_7:
			return 0x47;
		case SDL_SCANCODE_KP_8:
			return 0x48;
		case SDL_SCANCODE_KP_9:
			return 0x49;
		case SDL_SCANCODE_KP_0:
			return 0x52;
		case SDL_SCANCODE_KP_PERIOD:
			return 0x53;
		case SDL_SCANCODE_NONUSBACKSLASH:
			return 0x56;
		case SDL_SCANCODE_APPLICATION:
			return 0xDD;
		case SDL_SCANCODE_LCTRL:
			return 0x1D;
		case SDL_SCANCODE_LSHIFT:
			return 0x2A;
		case SDL_SCANCODE_LALT:
			return 0x38;
		case SDL_SCANCODE_LGUI:
			return 0xDB;
		case SDL_SCANCODE_RCTRL:
			return 0x9D;
		case SDL_SCANCODE_RSHIFT:
			return 0x36;
		case SDL_SCANCODE_RALT:
			return 0xB8;
		case SDL_SCANCODE_RGUI:
			return 0xDC;
		default:
			break;
	}
	// The digit keys 1 to 9 are consecutive in both numberings: SDL_SCANCODE_1 gives 0x02 and
	// SDL_SCANCODE_9 gives 0x0A.
	if(code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return 0x02 + (code - SDL_SCANCODE_1);
	// F1 gives 0x3B and F10 gives 0x44; F11 and F12 are in the table above.
	if(code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return 0x3B + (code - SDL_SCANCODE_F1);
	return 0;
}

} // namespace base
