/*
 * Runs the application around a single Game object, with the window, the input and the clock kept
 * as file-level state shared by the static accessors. The constructor builds the window through a
 * replaceable factory, makes its context current, initialises GL, and then creates the state
 * manager and input. run() sets fixed GL state and picks the fixed-step or variable loop. Each
 * loop updates input, pumps window events into it, updates and draws the state manager, swaps
 * buffers and records tick timings for getTimings. The static input accessors dereference the
 * input, so they need a constructed game.
 */
#include "base/src/game.h"
#include "base/src/gamestate.h"
#include "base/src/input.h"
#include "base/src/opengl.h"
#include "base/src/sdlwindow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace base {

namespace {
	const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

	// Counts 100 ns ticks from process start, matching getTickFrequency: one second elapsed is
	// 1,000,000,000 ns / 100 = 10,000,000 ticks.
	uint64_t monotonicTicks() {
		const auto elapsed = std::chrono::steady_clock::now() - processStart;
		return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
	}

	void sleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

	Window* makeSDLWindow(int width, int height, bool fullscreen, int bits, int depth, int samples) {
		return new SDLWindow(width, height, fullscreen, bits, depth, samples);
	}

	// The window and input outlive a deleted Game. They are freed at process exit, or when the
	// next Game replaces them.
	Game* instance = nullptr;
	Window* window = nullptr;
	Input* input = nullptr;
	const GLbitfield clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
	Game::TickSource tickSource = monotonicTicks;
	Game::SleepFunction sleepFunction = sleepMilliseconds;
	Game::WindowFactory windowFactory = makeSDLWindow;
	bool exitHandlerRegistered = false;

	void deleteWindowAndInput() {
		delete window;
		window = nullptr;
		delete input;
		input = nullptr;
	}
} // namespace

// When a game already exists this only warns and returns the existing one, yet it still applies
// fixedStep to it.
Game* Game::create(int width, int height, int bits, bool fullscreen, int fixedStep, int samples) {
	if(instance)
		printf("Warning: A game instance already exists.\n");
	else
		instance = new Game(width, height, bits, fullscreen, samples);
	instance->m_fixedStep = fixedStep;
	return instance;
}

Game::Game(int width, int height, int bits, bool fullscreen, int samples)
    : m_stateManager(nullptr), m_fixedStep(0), m_frameTicks(0), m_idleTicks(0), m_drawTicks(0), m_elapsedTicks(0),
      m_updateTicks(0), m_frameTime(0) {
	// A second constructor call leaves its object without a state manager, so run() returns at
	// once for that object.
	if(instance) {
		printf("Warning: Cant have more than one Game instance\n");
		return;
	}
	instance = this;
	// A game made after an earlier one was deleted replaces that one's window and input
	deleteWindowAndInput();
	window = windowFactory(width, height, fullscreen, bits, 24, samples);
	window->centre();
	window->create();
	window->makeCurrent();
	window->initGL();
	m_stateManager = new StateManager();
	input = new Input();
	m_fixedStep = 0;
	// Registered once per process, however many games are created.
	if(!exitHandlerRegistered) {
		exitHandlerRegistered = true;
		atexit(deleteWindowAndInput);
	}
}

Game::~Game() {
	delete m_stateManager;
	// Accessors reached after the game is gone must not find a freed object
	if(instance == this) instance = nullptr;
}

bool Game::setState(GameState* state) { return m_stateManager->setState(state); }

void Game::quit() {
	if(instance && instance->m_stateManager) instance->m_stateManager->quit();
}

void Game::setTitle(const char* title) { window->setTitle(title); }
void Game::setSize(int width, int height) { window->setSize(width, height); }

// Sets an orthographic projection spanning the window in pixels with the origin at the bottom
// left, alpha blending, back-face culling, and depth testing in which equal depths pass.
void Game::setupGL() {
	const Point size = window->getSize();
	glMatrixMode(GL_PROJECTION);
	glOrtho(0, size.x, 0, size.y, -1, 1);
	glMatrixMode(GL_MODELVIEW);
	glEnable(GL_TEXTURE_2D);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glEnable(GL_CULL_FACE);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
}

void Game::run() {
	// Only whether m_fixedStep is zero matters: any nonzero value selects the loop of 1/60 s
	// steps.
	if(!m_stateManager) return;
	setupGL();
	if(m_fixedStep)
		runFixed();
	else
		runVariable();
}

// step is frequency / 60 = 166,666 ticks. Elapsed time accumulates, and while it is under one step
// the loop sleeps 1 ms and polls again. A frame runs as many whole steps as the accumulator holds,
// capped at six: a 1 s stall of 10,000,000 ticks is cut to 999,996 and runs six steps, and the
// rest of the stall is dropped. Every step sees the same frame time, 166,666 / 10,000,000, about
// 0.0167 s.
void Game::runFixed() {
	const uint64_t frequency = getTickFrequency();
	const uint64_t step = frequency / 60;
	const uint64_t cap = step * 6;
	uint64_t accumulator = 0;
	uint64_t frameEnd = getTicks();
	uint64_t previous = frameEnd;
	while(m_stateManager->isRunning()) {
		const uint64_t now = getTicks();
		accumulator += now - previous;
		previous = now;
		if(accumulator < step) {
			sleepFunction(1);
			continue;
		}
		const uint64_t frameStart = now;
		m_idleTicks = (int)(now - frameEnd);
		if(accumulator > cap) accumulator = cap;
		uint64_t stepStart = now;
		while(accumulator >= step) {
			m_elapsedTicks = (int)step;
			m_frameTime = (float)step / (float)frequency;
			accumulator -= step;
			input->update();
			if(window->pumpEvents(input) == 256) m_stateManager->quit();
			m_stateManager->update();
			const uint64_t t = getTicks();
			// After the loop, m_updateTicks holds the duration of the frame's last step only.
			m_updateTicks = (int)(t - stepStart);
			stepStart = t;
		}
		glClear(clearMask);
		m_stateManager->draw();
		window->swapBuffers();
		frameEnd = getTicks();
		// Draw time runs from the end of the last update step to the end of the swap.
		m_drawTicks = (int)(frameEnd - stepStart);
		m_frameTicks = (int)(frameEnd - frameStart);
	}
}

// Runs one update per frame with the measured time: 250,000 ticks since the last frame give a
// frame time of 0.025 s. Idle time here spans from the previous swap to the end of event pumping.
void Game::runVariable() {
	const uint64_t frequency = getTickFrequency();
	uint64_t frameEnd = getTicks();
	uint64_t previous = frameEnd;
	while(m_stateManager->isRunning()) {
		const uint64_t now = getTicks();
		m_elapsedTicks = (int)(now - previous);
		previous = now;
		input->update();
		if(window->pumpEvents(input) == 256) m_stateManager->quit();
		const uint64_t t1 = getTicks();
		m_idleTicks = (int)(t1 - frameEnd);
		m_frameTime = (float)(unsigned)m_elapsedTicks / (float)frequency;
		m_frameTicks = m_elapsedTicks;
		m_stateManager->update();
		const uint64_t t2 = getTicks();
		m_updateTicks = (int)(t2 - t1);
		glClear(clearMask);
		m_stateManager->draw();
		window->swapBuffers();
		const uint64_t t3 = getTicks();
		m_drawTicks = (int)(t3 - t2);
		frameEnd = t3;
	}
}

Game* Game::getInstance() { return instance; }
// Before a game object exists (tools, tests) there is no window: the size reads 0 x 0
Point Game::getSize() { return window ? window->getSize() : Point(0, 0); }
int Game::getWidth() { return getSize().x; }
int Game::getHeight() { return getSize().y; }
uint64_t Game::getTicks() { return tickSource(); }
uint64_t Game::getTickFrequency() { return 10000000; }

// Needs a live game. The values are ticks of getTickFrequency from the last frame.
void Game::getTimings(int& frame, int& idle, int& update, int& draw) {
	frame = instance->m_frameTicks;
	idle = instance->m_idleTicks;
	update = instance->m_updateTicks;
	draw = instance->m_drawTicks;
}

float Game::getFrameTime() { return instance ? instance->m_frameTime : 0; }
bool Game::keyDown(int code) { return input->keyDown(code); }
bool Game::keyPressed(int code) { return input->keyPressed(code); }
int Game::mouseButtons() { return input->mouseButtons(); }
int Game::mousePosition(int& x, int& y) { return input->mousePosition(x, y); }
int Game::mouseClicked() { return input->mouseClicked(); }
float Game::mouseWheel() { return input->mouseWheel(); }
void Game::setMousePosition(int x, int y) { input->setMousePosition(x, y); }
int Game::lastKey() { return input->lastKey(); }
short Game::lastChar() { return (short)input->lastChar(); }
Input* Game::getInput() { return input; }
Window* Game::getWindow() { return window; }

// A null argument restores the default clock or sleep.
void Game::setClock(TickSource ticks, SleepFunction sleep) {
	tickSource = ticks ? ticks : monotonicTicks;
	sleepFunction = sleep ? sleep : sleepMilliseconds;
}

// Takes effect at the next Game construction; null restores the SDL window.
void Game::setWindowFactory(WindowFactory factory) { windowFactory = factory ? factory : makeSDLWindow; }

} // namespace base
