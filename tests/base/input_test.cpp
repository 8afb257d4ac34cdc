/*
 * Feeds base::Input raw scan indices, mouse button numbers and wheel steps, and feeds
 * base::Joystick poll values, then checks the translated state. Input keeps two kinds of state.
 * Presses, clicks, wheel motion and lastKey last until update() clears them. Held keys and buttons
 * stay until they are released. SDL scancodes reach key codes through SDLWindow::scanIndex and
 * then Input's static keyCode table.
 */
#include "base/src/input.h"
#include "base/src/joystick.h"
#include "base/src/sdlwindow.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

namespace {

// Each case uses a fresh Input. When shift is wanted, scan 0x36 is pressed first and left held,
// which gives UK shifted characters such as ')' on KEY_0 and '@' on KEY_APOSTROPHE.
TEST(Input, KeysGiveCodesAndUkCharacters) {
	const struct {
		int scan;
		bool shift;
		int code;
		char character;
	} cases[] = {
	    {0x04, false, KEY_3, '3'},
	    {0x04, true, KEY_3, (char)0xA3},
	    {0x0B, true, KEY_0, ')'},
	    {0x1E, false, KEY_A, 'a'},
	    {0x1E, true, KEY_A, 'A'},
	    {0x53, false, KEY_DECIMAL, 0},
	    {0x34, false, KEY_PERIOD, '.'},
	    {0x34, true, KEY_PERIOD, '>'},
	    {0x1C, false, KEY_ENTER, 10},
	    {0x9C, false, KEY_NUMPADENTER, 10},
	    {0x29, true, KEY_GRAVE, (char)0xAC},
	    {0x28, true, KEY_APOSTROPHE, '@'},
	    {0x2B, true, KEY_HASH, '~'},
	    {0x56, false, KEY_BACKSLASH, '\\'},
	    {0x52, true, KEY_NUMPAD0, '0'},
	    {0x0F, false, KEY_TAB, 9},
	    {0x3B, false, KEY_F1, 0},
	    {0x58, false, KEY_F12, 0},
	    {0xC8, false, KEY_UP, 0},
	    {0xB5, false, KEY_DIVIDE, '/'},
	    {0x54, false, 0, 0},
	    {0xB7, false, 0, 0},
	};
	for(const auto& c : cases) {
		base::Input input;
		if(c.shift) input.keyEvent(0x36, true);
		input.keyEvent(c.scan, true);
		EXPECT_EQ(input.lastKey(), c.code) << std::hex << c.scan;
		EXPECT_EQ(input.lastChar(), c.character) << std::hex << c.scan;
		// Scans 0x54 and 0xB7 map to code 0, so they skip the held and pressed check.
		if(c.code) {
			EXPECT_TRUE(input.keyPressed(c.code) && input.keyDown(c.code));
		}
	}
}

TEST(Input, ShiftAloneHasNoCharacter) {
	base::Input input;
	input.keyEvent(0x2A, true);
	EXPECT_EQ(input.lastKey(), KEY_LSHIFT);
	EXPECT_EQ(input.lastChar(), 0);
}

// A press and release in one step still count as pressed for that step, though the key is up.
// update() clears pressed and lastKey, but KEY_S stays down because it was never released.
TEST(Input, PressedLastsOneStepAndHeldUntilRelease) {
	base::Input input;
	input.keyEvent(0x1E, true);
	input.keyEvent(0x1E, false);
	EXPECT_TRUE(input.keyPressed(KEY_A));
	EXPECT_FALSE(input.keyDown(KEY_A));
	input.keyEvent(0x1F, true);
	input.update();
	EXPECT_FALSE(input.keyPressed(KEY_S));
	EXPECT_TRUE(input.keyDown(KEY_S));
	EXPECT_EQ(input.lastKey(), 0);
}

// Scan indices -1, 256 and 100000 and buttons 0, 4 and -3 change nothing, and queries with codes
// 200 and -1 answer false.
TEST(Input, OutOfRangeEventsAreIgnored) {
	base::Input input;
	for(int scan : {-1, 256, 100000}) input.keyEvent(scan, true);
	for(int button : {0, 4, -3}) input.mouseEvent(button, true);
	EXPECT_EQ(input.lastKey(), 0);
	EXPECT_EQ(input.mouseButtons(), 0);
	EXPECT_FALSE(input.keyDown(200));
	EXPECT_FALSE(input.keyPressed(-1));
}

// Button n sets bit 1 << (n - 1), so buttons 1 and 3 give 1 + 4 = 5 in mouseButtons, while
// mouseClicked reports 4, the bit of button 3 alone. Wheel steps add up within a step. update()
// zeroes the wheel and the clicks but keeps the held button.
TEST(Input, ButtonsAndWheel) {
	base::Input input;
	input.mouseEvent(1, true);
	input.mouseEvent(3, true);
	EXPECT_EQ(input.mouseClicked(), 4);
	EXPECT_EQ(input.mouseButtons(), 5);
	input.mouseEvent(1, false);
	EXPECT_EQ(input.mouseButtons(), 4);
	input.addWheel(1);
	input.addWheel(1);
	EXPECT_EQ(input.mouseWheel(), 2.0f);
	input.update();
	EXPECT_EQ(input.mouseWheel(), 0.0f);
	EXPECT_EQ(input.mouseClicked(), 0);
	EXPECT_EQ(input.mouseButtons(), 4);
}

// Every SDL key that has a place on a UK keyboard reaches the key the engine's table expects.
TEST(Input, SdlScancodesTranslateToKeyCodes) {
	const struct {
		int sdl;
		int code;
	} cases[] = {
	    {SDL_SCANCODE_A, KEY_A},
	    {SDL_SCANCODE_Z, KEY_Z},
	    {SDL_SCANCODE_1, KEY_1},
	    {SDL_SCANCODE_9, KEY_9},
	    {SDL_SCANCODE_0, KEY_0},
	    {SDL_SCANCODE_KP_0, KEY_NUMPAD0},
	    {SDL_SCANCODE_KP_7, KEY_NUMPAD7},
	    {SDL_SCANCODE_F1, KEY_F1},
	    {SDL_SCANCODE_F10, KEY_F10},
	    {SDL_SCANCODE_F12, KEY_F12},
	    {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
	    {SDL_SCANCODE_GRAVE, KEY_GRAVE},
	    {SDL_SCANCODE_RETURN, KEY_ENTER},
	    {SDL_SCANCODE_KP_ENTER, KEY_NUMPADENTER},
	    {SDL_SCANCODE_NONUSHASH, KEY_HASH},
	    {SDL_SCANCODE_NONUSBACKSLASH, KEY_BACKSLASH},
	    {SDL_SCANCODE_LEFT, KEY_LEFT},
	    {SDL_SCANCODE_PAGEDOWN, KEY_PAGEDOWN},
	    {SDL_SCANCODE_KP_DIVIDE, KEY_DIVIDE},
	    {SDL_SCANCODE_KP_PERIOD, KEY_DECIMAL},
	    {SDL_SCANCODE_RCTRL, KEY_RCONTROL},
	    {SDL_SCANCODE_LSHIFT, KEY_LSHIFT},
	    {SDL_SCANCODE_RALT, KEY_RALT},
	    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
	    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
	    {SDL_SCANCODE_PAUSE, KEY_PAUSE},
	    {SDL_SCANCODE_APPLICATION, KEY_APPS},
	    {SDL_SCANCODE_PRINTSCREEN, 0},
	    {SDL_SCANCODE_F13, 0},
	};
	base::Input input; // fills the tables
	// PRINTSCREEN and F13 have no engine key and come back as 0.
	for(const auto& c : cases)
		EXPECT_EQ(base::Input::keyCode(base::SDLWindow::scanIndex(c.sdl)), c.code) << "SDL scancode " << c.sdl;
}

// Hat values run clockwise from up in hundredths of a degree, so 9000 gives right (1, 0) and 22500
// gives down-left (-1, -1). The values 65535 and 36001 lie past a full turn and read as centred.
TEST(Joystick, HatDirections) {
	const struct {
		unsigned pov;
		int x, y;
	} cases[] = {
	    {0, 0, 1},       {4500, 1, 1},   {9000, 1, 0},   {13500, 1, -1}, {18000, 0, -1},
	    {22500, -1, -1}, {27000, -1, 0}, {31500, -1, 1}, {65535, 0, 0},  {36001, 0, 0},
	};
	for(const auto& c : cases) {
		base::Joystick stick(0, 4);
		stick.apply(nullptr, 0, c.pov);
		EXPECT_EQ(stick.getHat().x, c.x) << c.pov;
		EXPECT_EQ(stick.getHat().y, c.y) << c.pov;
	}
}

// Raw values within 10 of zero read 0. Beyond that the default range is rescaled from the dead
// zone's edge, so 55 gives (55 - 10) / (100 - 10) = 0.5.
TEST(Joystick, AxesScaleOutsideTheDeadZone) {
	base::Joystick stick(2, 0);
	const struct {
		int raw;
		float expected;
	} cases[] = {{-10, 0}, {10, 0}, {0, 0}, {55, 0.5f}, {100, 1}, {-100, -1}, {-55, -0.5f}};
	for(const auto& c : cases) {
		const int axes[2] = {c.raw, 0};
		stick.apply(axes, 0, 65535);
		EXPECT_FLOAT_EQ(stick.axis(0), c.expected) << c.raw;
	}
	EXPECT_EQ(stick.axis(2), 0);
	EXPECT_EQ(stick.axisRaw(5), 0);

	// Widening both axes to 0 to 65535 moves the centre to about 32767, so 29490 and 36045 now
	// fall in the dead zone.
	const int wide[4] = {0, 65535, 0, 65535};
	stick.setAxisRanges(2, wide);
	for(int raw : {29490, 32767, 36045}) {
		const int axes[2] = {raw, 0};
		stick.apply(axes, 0, 65535);
		EXPECT_EQ(stick.axis(0), 0) << raw;
	}
	int ranges[8] = {9, 9, 9, 9, 9, 9, 9, 9};
	// With two axes, only the first two min and max pairs are written, even though four axes are
	// asked for.
	stick.getAxisRanges(4, ranges);
	EXPECT_EQ(ranges[3], 65535);
	EXPECT_EQ(ranges[4], 9); // only the axis count's pairs are written
}

// Bitmask 0b0101 holds buttons 0 and 2. Pressed and released compare each poll with the previous
// one, so a change shows for a single poll.
TEST(Joystick, ButtonChangesLastOnePoll) {
	base::Joystick stick(0, 4);
	stick.apply(nullptr, 0b0101, 65535);
	EXPECT_TRUE(stick.buttonPressed(0));
	EXPECT_TRUE(stick.button(2));
	stick.apply(nullptr, 0b0100, 65535);
	EXPECT_FALSE(stick.buttonPressed(2));
	EXPECT_TRUE(stick.buttonReleased(0));
	stick.apply(nullptr, 0b0100, 65535);
	EXPECT_FALSE(stick.buttonReleased(0));
}

// Both indices give the same pointer to an empty joystick whose axes and buttons read zero, so
// neither index yields null.
TEST(Joystick, BeyondTheListIsOneEmptyJoystick) {
	base::Input input;
	base::Joystick* a = input.joystick(0);
	EXPECT_EQ(a, input.joystick(7));
	EXPECT_EQ(a->axis(0), 0);
	EXPECT_FALSE(a->button(0));
}

} // namespace
