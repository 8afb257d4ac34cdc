// The window on SDL2 with an OpenGL compatibility context (3.3 or newer; depth 24,
// stencil 8, double buffered). Keys reach the input state as keyboard scan indices
// through a fixed translation table, so the engine's key-code table applies unchanged.
#pragma once

#include "base/src/window.h"

struct SDL_Window;
struct SDL_Cursor;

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
	Point m_mouse; // last known pointer position, client coordinates, y down
	// A click whose press and release arrive in one step would leave no held button for the
	// step to see; its release is kept back until the next step's events.
	int m_pressedThisPump;
	int m_releaseNextPump;
	bool m_hidden;
};
} // namespace base
