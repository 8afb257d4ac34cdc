// The game's window under a real X server: creation, initial GL state and the event pump.
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/opengl.h"
#include "base/src/sdlwindow.h"
#include "tests/support/gl_environment.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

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

TEST_F(GameWindow, PumpFeedsKeysButtonsWheelAndMouse) {
	base::Window* window = base::Game::getWindow();
	base::Input* input = base::Game::getInput();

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

	input->update();
	EXPECT_EQ(window->pumpEvents(input), 0);
	EXPECT_EQ(base::Game::lastKey(), KEY_3);
	EXPECT_EQ((unsigned char)base::Game::lastChar(), 0xA3);
	EXPECT_FALSE(base::Game::keyDown(KEY_Q));
	EXPECT_FALSE(base::Game::keyDown(KEY_F10));
	EXPECT_EQ(base::Game::mouseClicked(), 4);
	EXPECT_EQ(base::Game::mouseButtons(), 5);
	EXPECT_EQ(base::Game::mouseWheel(), -2.0f);

	input->update(); // the position is read at the start of a step, y from the bottom
	int x = 0, y = 0;
	base::Game::mousePosition(x, y);
	EXPECT_EQ(x, 10);
	EXPECT_EQ(y, 1024 - 20);
}

// A press and release inside one step (a touchpad tap) must still be seen as held for that
// step, or nothing that reads held buttons ever notices the click; the release follows a step
// later. Presses and releases in separate steps are delivered as they come.
TEST_F(GameWindow, ClickWithinOneStepIsHeldForThatStep) {
	base::Window* window = base::Game::getWindow();
	base::Input* input = base::Game::getInput();
	struct Case {
		const char* name;
		std::vector<std::pair<Uint8, bool>> events;
		int clicked, held, heldNextStep;
	};
	const Case cases[] = {
	    {"tap", {{SDL_BUTTON_LEFT, true}, {SDL_BUTTON_LEFT, false}}, 1, 1, 0},
	    {"double tap",
	     {{SDL_BUTTON_LEFT, true}, {SDL_BUTTON_LEFT, false}, {SDL_BUTTON_LEFT, true}, {SDL_BUTTON_LEFT, false}},
	     1,
	     1,
	     0},
	    {"tap then press", {{SDL_BUTTON_RIGHT, true}, {SDL_BUTTON_RIGHT, false}, {SDL_BUTTON_RIGHT, true}}, 4, 4, 4},
	    {"tap while another is held",
	     {{SDL_BUTTON_RIGHT, true}, {SDL_BUTTON_LEFT, true}, {SDL_BUTTON_LEFT, false}},
	     1,
	     5,
	     4},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		input->reset();
		for(const auto& e : c.events) pushButton(e.first, e.second, 10, 20);
		input->update();
		window->pumpEvents(input);
		EXPECT_EQ(base::Game::mouseClicked(), c.clicked);
		EXPECT_EQ(base::Game::mouseButtons(), c.held);
		input->update();
		window->pumpEvents(input);
		EXPECT_EQ(base::Game::mouseClicked(), 0);
		EXPECT_EQ(base::Game::mouseButtons(), c.heldNextStep);
		// Let go of whatever is still held before the next case
		for(Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) pushButton(b, false, 10, 20);
		input->update();
		window->pumpEvents(input);
		EXPECT_EQ(base::Game::mouseButtons(), 0);
	}

	// Separate steps: the release is not held back
	pushButton(SDL_BUTTON_LEFT, true, 10, 20);
	input->update();
	window->pumpEvents(input);
	pushButton(SDL_BUTTON_LEFT, false, 10, 20);
	input->update();
	window->pumpEvents(input);
	EXPECT_EQ(base::Game::mouseButtons(), 0);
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
