// The application object: exactly one per process. Owns the state manager and runs the
// frame loop: fixed steps of 1/60 s counted in performance-counter ticks, at most six
// steps caught up per frame, 1 ms sleeps while no step is due. Static accessors give the
// window size, the input of the current step, the step length and the clock.
#pragma once

#include "base/src/math.h"
#include <cstdint>

namespace base {
class Window;
class Input;
class StateManager;
class GameState;

class Game {
public:
	static Game* create(int width, int height, int bits, bool fullscreen, int fixedStep, int samples);
	Game(int width, int height, int bits, bool fullscreen, int samples);
	~Game();

	bool setState(GameState* state);
	void run();
	static void quit();
	void setFixedStep(int fixed) { m_fixedStep = fixed; }
	void setTitle(const char* title);
	void setSize(int width, int height);
	StateManager* getStateManager() const { return m_stateManager; }

	static Game* getInstance();
	static Point getSize();
	static int getWidth();
	static int getHeight();
	// Monotonic clock in 100 ns ticks since the process started
	static uint64_t getTicks();
	static uint64_t getTickFrequency();
	static void getTimings(int& frame, int& idle, int& update, int& draw);
	static float getFrameTime();
	static bool keyDown(int code);
	static bool keyPressed(int code);
	static int mouseButtons();
	static int mousePosition(int& x, int& y);
	static int mouseClicked();
	static float mouseWheel();
	static void setMousePosition(int x, int y);
	static int lastKey();
	static short lastChar();
	static Input* getInput();
	static Window* getWindow();

	// Seams for driving the loop without a real clock or display: the tick source and
	// the sleep the loop uses, and the factory of the window the constructor creates.
	typedef uint64_t (*TickSource)();
	typedef void (*SleepFunction)(int milliseconds);
	typedef Window* (*WindowFactory)(int width, int height, bool fullscreen, int bits, int depth, int samples);
	static void setClock(TickSource ticks, SleepFunction sleep);
	static void setWindowFactory(WindowFactory factory);

private:
	void setupGL();
	void runFixed();
	void runVariable();

	StateManager* m_stateManager;
	int m_fixedStep;
	int m_frameTicks;
	int m_idleTicks;
	int m_drawTicks;
	int m_elapsedTicks;
	int m_updateTicks;
	float m_frameTime;
};
} // namespace base
