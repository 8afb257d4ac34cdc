// The window on SDL2 with an OpenGL compatibility context (3.3 or newer; depth 24,
// stencil 8, double buffered). Keys reach the input state as keyboard scan indices
// through a fixed translation table, so the engine's key-code table applies unchanged.
#pragma once

#include "base/src/window.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace base {
class SDLWindow : public Window {
public:
	SDLWindow(int width, int height, bool fullscreen, int colourBits, int depthBits, int samples);
	~SDLWindow() override;

	void setTitle(const char* text) override;
	bool setPosition(int x, int y) override;
	bool setSize(int width, int height) override;
	bool setFullscreen(bool fullscreen) override;
	bool isCreated() const override;
	bool create() override;
	void destroy() override;
	bool makeCurrent() override;
	void swapBuffers() override;
	int pumpEvents(Input* input) override;
	Point getMousePos() const override;
	void setMousePos(int x, int y) override;
	void setCursor(int type) override;
	void setCursorImage(int index, const unsigned char* pixels, int width, int height, int hotX, int hotY) override;

	// A hidden window is never shown (test programs); set before create
	void setHidden(bool hidden) { m_hidden = hidden; }
	const char* getTitle() const;

	static Point getDesktopSize();
	static const std::vector<Point>& getDisplayModes();
	// Keyboard scan index (scan code, plus 0x80 for extended keys) of an SDL scancode; 0 if none
	static int scanIndex(int sdlScancode);

private:
	bool enterFullscreen();
	bool createContext();
	SDL_Window* m_window;
	void* m_context;
	SDL_Cursor* m_cursors[CURSOR_CACHE_SIZE];
	std::vector<SDL_Cursor*> m_replacedCursors;
	// Whether the event must wait for the next step; see pumpEvents
	bool holdsBack(const SDL_Event& event) const;
	Point m_mouse; // last known pointer position, client coordinates, y down
	// The input state keeps one key press and one button press per step, and reads the
	// pointer once at the start of a step. Events that arrive faster than that (a fast typist,
	// a quick click on a slow frame) wait here, and the ones behind them in the system's queue,
	// to be handed on in order in the following steps.
	SDL_Event* m_held;
	Point m_stepMouse;     // the pointer position the current step reads
	Point m_lastStepMouse; // and the one the step before read
	bool m_keyPressed;     // a key went down in this step
	bool m_buttonPressed;  // a button went down in this step
	int m_buttonsChanged;  // buttons pressed or released in this step
	bool m_hidden;
};
} // namespace base
