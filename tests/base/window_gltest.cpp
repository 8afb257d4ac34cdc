// The game's window under a real X server: creation, initial GL state and the event pump.
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/opengl.h"
#include "base/src/sdlwindow.h"
#include "tests/support/gl_environment.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

void pushKey(SDL_Scancode code, bool down, Uint16 mod = 0) {
	SDL_Event e = {};
	e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
	e.key.keysym.scancode = code;
	e.key.keysym.mod = mod;
	SDL_PushEvent(&e);
}

void pushButton(Uint8 button, bool down, int x, int y) {
	SDL_Event e = {};
	e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	e.button.button = button;
	e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
	e.button.x = x;
	e.button.y = y;
	SDL_PushEvent(&e);
}

class GameWindow : public testing::Test {
protected:
	void SetUp() override {
		GL_TEST_REQUIRE_CONTEXT();
		game = base::Game::create(1280, 1024, 32, false, 60, 0);
		game->setTitle("Burrowdeep");
		SDL_PumpEvents();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}
	void TearDown() override {
		delete game;
		testing_gl::restoreContext();
	}
	base::Game* game = nullptr;
};

TEST_F(GameWindow, OpensWithTheTitleSizeAndClearColour) {
	auto* window = dynamic_cast<base::SDLWindow*>(base::Game::getWindow());
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(window->isCreated());
	EXPECT_STREQ(window->getTitle(), "Burrowdeep");
	EXPECT_EQ(base::Game::getWidth(), 1280);
	EXPECT_EQ(base::Game::getHeight(), 1024);
	EXPECT_TRUE(base::hasGLVersion(3, 3));

	glClear(GL_COLOR_BUFFER_BIT);
	unsigned char pixel[4];
	testing_gl::readPixel(640, 512, pixel);
	EXPECT_EQ(pixel[0], 0);
	EXPECT_EQ(pixel[1], 0);
	EXPECT_NEAR(pixel[2], 26, 1); // 0.1 of full blue
	GLint alignment = 0;
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
	EXPECT_EQ(alignment, 1);
}

void pushMotion(int x, int y) {
	SDL_Event e = {};
	e.type = SDL_MOUSEMOTION;
	e.motion.x = x;
	e.motion.y = y;
	SDL_PushEvent(&e);
}

// One step as the frame loop runs it: the per-step state is cleared, then the events come
void step() {
	base::Input* input = base::Game::getInput();
	input->update();
	base::Game::getWindow()->pumpEvents(input);
}

// What a step saw of the mouse: the button clicked, the buttons held and the pointer (y up)
std::string mouseSeen() {
	int x = 0, y = 0;
	const int held = base::Game::mousePosition(x, y);
	return "c" + std::to_string(base::Game::mouseClicked()) + " h" + std::to_string(held) + " " + std::to_string(x) +
	       "," + std::to_string(y);
}

// The queue and the held-back events are emptied between cases
void settle() {
	for(int i = 0; i < 50; ++i) step();
	base::Game::getInput()->reset();
}

TEST_F(GameWindow, PumpFeedsKeysButtonsWheelAndMouse) {
	pushMotion(10, 20);
	pushKey(SDL_SCANCODE_LSHIFT, true);
	pushKey(SDL_SCANCODE_3, true);
	pushKey(SDL_SCANCODE_Q, true, KMOD_LALT); // system key: never reaches the input state
	pushKey(SDL_SCANCODE_F10, true);
	pushButton(SDL_BUTTON_LEFT, true, 10, 20);
	pushButton(SDL_BUTTON_RIGHT, true, 10, 20);
	SDL_Event wheel = {};
	wheel.type = SDL_MOUSEWHEEL;
	wheel.wheel.y = -2;
	wheel.wheel.preciseY = -2.0f;
	SDL_PushEvent(&wheel);

	// One key press and one button press per step; what follows a held-back event waits too.
	// The buttons wait for a step that shows the pointer where they were pressed.
	step();
	EXPECT_EQ(base::Game::lastKey(), KEY_LSHIFT);
	EXPECT_EQ(base::Game::lastChar(), 0);
	step();
	EXPECT_EQ(base::Game::lastKey(), KEY_3);
	EXPECT_EQ((unsigned char)base::Game::lastChar(), 0xA3);
	EXPECT_FALSE(base::Game::keyDown(KEY_Q));
	EXPECT_FALSE(base::Game::keyDown(KEY_F10));
	EXPECT_EQ(mouseSeen(), "c0 h0 10,1004");
	step();
	EXPECT_EQ(base::Game::lastKey(), 0);
	EXPECT_EQ(mouseSeen(), "c1 h1 10,1004");
	step();
	EXPECT_EQ(mouseSeen(), "c4 h5 10,1004");
	EXPECT_EQ(base::Game::mouseWheel(), -2.0f);
	step();
	EXPECT_EQ(mouseSeen(), "c0 h5 10,1004");
	EXPECT_EQ(base::Game::mouseWheel(), 0.0f);

	pushButton(SDL_BUTTON_LEFT, false, 10, 20);
	pushButton(SDL_BUTTON_RIGHT, false, 10, 20);
	step();
	EXPECT_EQ(base::Game::mouseButtons(), 0);
}

// Text typed faster than the steps run (several key events in one step, as a typing tool or
// a slow frame gives them) reaches the input state a key press per step, in order, with the
// Shift state each key had
TEST_F(GameWindow, EveryTypedKeyArrivesInItsOwnStep) {
	struct Key {
		SDL_Scancode code;
		bool down;
	};
	const SDL_Scancode shift = SDL_SCANCODE_LSHIFT;
	const struct {
		const char* name;
		std::vector<Key> keys;
		const char* text;
	} cases[] = {
	    {"a capital and small letters",
	     {{shift, true},
	      {SDL_SCANCODE_D, true},
	      {SDL_SCANCODE_D, false},
	      {shift, false},
	      {SDL_SCANCODE_I, true},
	      {SDL_SCANCODE_I, false},
	      {SDL_SCANCODE_G, true},
	      {SDL_SCANCODE_G, false},
	      {SDL_SCANCODE_B, true},
	      {SDL_SCANCODE_B, false},
	      {SDL_SCANCODE_Y, true},
	      {SDL_SCANCODE_Y, false}},
	     "Digby"},
	    {"a console line",
	     {{SDL_SCANCODE_S, true},      {SDL_SCANCODE_S, false},      {SDL_SCANCODE_P, true},
	      {SDL_SCANCODE_P, false},     {SDL_SCANCODE_E, true},       {SDL_SCANCODE_E, false},
	      {SDL_SCANCODE_E, true},      {SDL_SCANCODE_E, false},      {SDL_SCANCODE_D, true},
	      {SDL_SCANCODE_D, false},     {SDL_SCANCODE_SPACE, true},   {SDL_SCANCODE_SPACE, false},
	      {SDL_SCANCODE_EQUALS, true}, {SDL_SCANCODE_EQUALS, false}, {SDL_SCANCODE_SPACE, true},
	      {SDL_SCANCODE_SPACE, false}, {SDL_SCANCODE_2, true},       {SDL_SCANCODE_2, false},
	      {SDL_SCANCODE_RETURN, true}, {SDL_SCANCODE_RETURN, false}},
	     "speed = 2\n"},
	    {"keys rolled over",
	     {{SDL_SCANCODE_O, true}, {SDL_SCANCODE_K, true}, {SDL_SCANCODE_O, false}, {SDL_SCANCODE_K, false}},
	     "ok"},
	    {"auto-repeat",
	     {{SDL_SCANCODE_Z, true}, {SDL_SCANCODE_Z, true}, {SDL_SCANCODE_Z, true}, {SDL_SCANCODE_Z, false}},
	     "zzz"},
	    {"Shift let go between two presses",
	     {{shift, true}, {SDL_SCANCODE_3, true}, {shift, false}, {SDL_SCANCODE_3, true}, {SDL_SCANCODE_3, false}},
	     "\xA3"
	     "3"},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		int presses = 0;
		for(const Key& k : c.keys) {
			pushKey(k.code, k.down);
			presses += k.down;
		}
		std::string text;
		int keys = 0;
		for(int i = 0; i < presses + 3; ++i) {
			step();
			if(base::Game::lastKey()) ++keys;
			if(base::Game::lastChar()) text += base::Game::lastChar();
		}
		EXPECT_EQ(text, c.text);
		EXPECT_EQ(keys, presses);
		EXPECT_FALSE(base::Game::keyDown(KEY_LSHIFT));
		settle();
	}
}

// Buttons pressed and released faster than the steps run: each press is a click of its own
// step, a button held by one step is let go in a later one, and a click acts where the pointer
// was when it happened, after a step that shows the pointer there
TEST_F(GameWindow, EveryClickArrivesInItsOwnStepWhereItHappened) {
	struct Event {
		int button; // 0: the pointer moves
		bool down;
		int x, y;
	};
	const int L = SDL_BUTTON_LEFT, R = SDL_BUTTON_RIGHT;
	const struct {
		const char* name;
		std::vector<Event> events;
		std::vector<const char*> steps; // what each step sees; the step after is quiet
	} cases[] = {
	    {"tap", {{L, true, 10, 20}, {L, false, 10, 20}}, {"c1 h1 10,1004", "c0 h0 10,1004"}},
	    {"double tap",
	     {{L, true, 10, 20}, {L, false, 10, 20}, {L, true, 10, 20}, {L, false, 10, 20}},
	     {"c1 h1 10,1004", "c0 h0 10,1004", "c1 h1 10,1004", "c0 h0 10,1004"}},
	    {"tap then press",
	     {{R, true, 10, 20}, {R, false, 10, 20}, {R, true, 10, 20}},
	     {"c4 h4 10,1004", "c0 h0 10,1004", "c4 h4 10,1004"}},
	    {"tap while another is held",
	     {{R, true, 10, 20}, {L, true, 10, 20}, {L, false, 10, 20}},
	     {"c4 h4 10,1004", "c1 h5 10,1004", "c0 h4 10,1004"}},
	    {"two buttons at once", {{L, true, 10, 20}, {R, true, 10, 20}}, {"c1 h1 10,1004", "c4 h5 10,1004"}},
	    {"move and tap",
	     {{0, false, 300, 400}, {L, true, 300, 400}, {L, false, 300, 400}},
	     {"c0 h0 10,1004", "c0 h0 300,624", "c1 h1 300,624", "c0 h0 300,624"}},
	    {"drag within one step",
	     {{L, true, 10, 20}, {0, false, 200, 20}, {0, false, 300, 400}, {L, false, 300, 400}},
	     {"c1 h1 10,1004", "c0 h1 300,624", "c0 h0 300,624"}},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		pushMotion(10, 20);
		settle();
		for(const Event& e : c.events) {
			if(e.button)
				pushButton((Uint8)e.button, e.down, e.x, e.y);
			else
				pushMotion(e.x, e.y);
		}
		std::vector<std::string> seen, expected(c.steps.begin(), c.steps.end());
		for(size_t i = 0; i < expected.size(); ++i) {
			step();
			seen.push_back(mouseSeen());
		}
		EXPECT_EQ(seen, expected);
		step();
		EXPECT_EQ(base::Game::mouseClicked(), 0);
		for(Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) pushButton(b, false, 10, 20);
		settle();
	}
}

TEST_F(GameWindow, QuitStopsThePumpAndLeavesLaterEventsQueued) {
	base::Window* window = base::Game::getWindow();
	base::Input* input = base::Game::getInput();
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
	pushKey(SDL_SCANCODE_E, true);
	input->update();
	EXPECT_EQ(window->pumpEvents(input), 256);
	EXPECT_FALSE(base::Game::keyDown(KEY_E));
	EXPECT_EQ(window->pumpEvents(input), 0);
	EXPECT_TRUE(base::Game::keyDown(KEY_E));
}

TEST_F(GameWindow, FullscreenTogglesKeepTheContext) {
	base::Window* window = base::Game::getWindow();
	GLuint texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	testing::internal::CaptureStdout();
	window->setFullscreen(true);
	window->setFullscreen(false);
	testing::internal::GetCapturedStdout();
	EXPECT_TRUE(window->isCreated());
	EXPECT_EQ(glIsTexture(texture), GL_TRUE);
	glDeleteTextures(1, &texture);
}

TEST_F(GameWindow, DisplayModesAreDistinctAndCached) {
	const std::vector<Point>& modes = base::Window::getDisplayModes();
	ASSERT_FALSE(modes.empty());
	for(size_t i = 0; i < modes.size(); ++i)
		for(size_t j = i + 1; j < modes.size(); ++j) EXPECT_FALSE(modes[i] == modes[j]);
	EXPECT_EQ(&modes, &base::Window::getDisplayModes());
	EXPECT_EQ(base::Window::getDesktopSize().x, 1280);
}

} // namespace
