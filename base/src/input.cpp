/*
 * Turns keyboard scan indices and mouse button events into per-step input state that callers query
 * by key code. Three file-level tables, shared by every Input, map a scan index to a key code and
 * a key code to its plain and shifted character. The constructor fills them, so keyCode returns 0
 * for every scan until an Input exists. update begins a step by clearing the pressed flags, click,
 * wheel and last key and character; keyEvent and mouseEvent then add to them until the next
 * update. Mouse y is flipped between window coordinates and the engine's bottom-up coordinates in
 * both directions.
 */
#include "base/src/input.h"
#include "base/src/game.h"
#include "base/src/joystick.h"
#include "base/src/window.h"

#include <cstring>

namespace {
// Indexed by scan index; the value is the key code, or 0 for unmapped scans.
int scanTable[256];
// Indexed by key code; 0 means the key gives no character. Key codes stay below 128, so every code
// fits.
char plainChars[128];
char shiftedChars[128];

void fillTables() {
	// Clearing first makes every scan or code not set below read as 0.
	memset(scanTable, 0, sizeof(scanTable));
	memset(plainChars, 0, sizeof(plainChars));
	memset(shiftedChars, 0, sizeof(shiftedChars));

	static const unsigned char letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
	                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
	                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
	for(int i = 0; i < 26; ++i) {
		scanTable[letters[i]] = KEY_A + i;
		plainChars[KEY_A + i] = 'a' + i;
		shiftedChars[KEY_A + i] = 'A' + i;
	}
	// Main-block digits; shifted as on a UK keyboard (0xA3 is the pound sign)
	static const char digitShift[10] = {')', '!', '"', (char)0xA3, '$', '%', '^', '&', '*', '('};
	// The loop covers scans 0x02 to 0x0A for KEY_1 to KEY_9 (i = 1 gives 0x02); zero follows nine,
	// so it is set on its own.
	scanTable[0x0B] = KEY_0;
	for(int i = 1; i <= 9; ++i) scanTable[0x01 + i] = KEY_0 + i;
	for(int i = 0; i < 10; ++i) {
		plainChars[KEY_0 + i] = '0' + i;
		shiftedChars[KEY_0 + i] = digitShift[i];
	}
	static const unsigned char numpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
	for(int i = 0; i < 10; ++i) {
		scanTable[numpad[i]] = KEY_NUMPAD0 + i;
		// Numpad digits give the same character with or without shift.
		plainChars[KEY_NUMPAD0 + i] = shiftedChars[KEY_NUMPAD0 + i] = '0' + i;
	}
	// F1 to F10 use consecutive scans from 0x3B; F11 and F12 are set separately.
	for(int i = 0; i < 10; ++i) scanTable[0x3B + i] = KEY_F1 + i;
	scanTable[0x57] = KEY_F11;
	scanTable[0x58] = KEY_F12;

	struct Entry {
		int scan, code;
		char plain, shifted;
	};
	static const Entry entries[] = {
	    {0x01, KEY_ESCAPE, 0, 0},
	    {0x29, KEY_GRAVE, '`', (char)0xAC},
	    {0x0C, KEY_MINUS, '-', '_'},
	    {0x0D, KEY_EQUALS, '=', '+'},
	    {0x0E, KEY_BACKSPACE, 0, 0},
	    {0x0F, KEY_TAB, 9, 9},
	    {0x1A, KEY_LBRACKET, '[', '{'},
	    {0x1B, KEY_RBRACKET, ']', '}'},
	    {0x1C, KEY_ENTER, 10, 10},
	    {0x27, KEY_SEMICOLON, ';', ':'},
	    {0x28, KEY_APOSTROPHE, '\'', '@'},
	    {0x2B, KEY_HASH, '#', '~'},
	    {0x56, KEY_BACKSLASH, '\\', '|'},
	    {0x33, KEY_COMMA, ',', '<'},
	    {0x34, KEY_PERIOD, '.', '>'},
	    {0x35, KEY_SLASH, '/', '?'},
	    {0x39, KEY_SPACE, ' ', ' '},
	    {0xD2, KEY_INSERT, 0, 0},
	    {0xD3, KEY_DELETE, 0, 0},
	    {0xC7, KEY_HOME, 0, 0},
	    {0xCF, KEY_END, 0, 0},
	    {0xC9, KEY_PAGEUP, 0, 0},
	    {0xD1, KEY_PAGEDOWN, 0, 0},
	    {0xCB, KEY_LEFT, 0, 0},
	    {0xCD, KEY_RIGHT, 0, 0},
	    {0xC8, KEY_UP, 0, 0},
	    {0xD0, KEY_DOWN, 0, 0},
	    {0xB5, KEY_DIVIDE, '/', '/'},
	    {0x37, KEY_MULTIPLY, '*', '*'},
	    {0x4A, KEY_SUBTRACT, '-', '-'},
	    {0x4E, KEY_ADD, '+', '+'},
	    {0x53, KEY_DECIMAL, 0, 0},
	    {0x9C, KEY_NUMPADENTER, 10, 10},
	    {0x45, KEY_PAUSE, 0, 0},
	    {0x2A, KEY_LSHIFT, 0, 0},
	    {0x36, KEY_RSHIFT, 0, 0},
	    {0x1D, KEY_LCONTROL, 0, 0},
	    {0x9D, KEY_RCONTROL, 0, 0},
	    {0x38, KEY_LALT, 0, 0},
	    {0xB8, KEY_RALT, 0, 0},
	    {0xDB, KEY_LWIN, 0, 0},
	    {0xDC, KEY_RWIN, 0, 0},
	    {0xDD, KEY_APPS, 0, 0},
	    {0x46, KEY_SCROLLLOCK, 0, 0},
	    {0xC5, KEY_NUMLOCK, 0, 0},
	    {0x3A, KEY_CAPSLOCK, 0, 0},
	};
	// Keys listed with 0 characters, such as the arrows and modifiers, leave lastChar at 0 when
	// pressed; tab and enter give control characters 9 and 10.
	for(const Entry& e : entries) {
		scanTable[e.scan] = e.code;
		plainChars[e.code] = e.plain;
		shiftedChars[e.code] = e.shifted;
	}
}
} // namespace

namespace base {

Input::Input() : m_mouse(0, 0), m_wheel(0) {
	reset();
	fillTables();
}

void Input::reset() {
	memset(m_keyDown, 0, sizeof(m_keyDown));
	memset(m_keyPressed, 0, sizeof(m_keyPressed));
	m_lastKey = 0;
	m_lastChar = 0;
	m_clicked = 0;
	m_buttons = 0;
	m_mouse = Point(0, 0);
}

void Input::update() {
	// Only the per-step state is cleared; held keys in m_keyDown and held buttons in m_buttons
	// carry over between steps.
	memset(m_keyPressed, 0, sizeof(m_keyPressed));
	m_clicked = 0;
	m_wheel = 0;
	m_lastKey = 0;
	m_lastChar = 0;
	// Without a window the previous position is kept.
	m_mouse = readMousePosition();
	pollJoysticks();
}

int Input::keyCode(int scan) { return scan >= 0 && scan < 256 ? scanTable[scan] : 0; }

void Input::keyEvent(int scan, bool down) {
	if(scan < 0 || scan > 255) return;
	// Unmapped scans give code 0, which no KeyCode uses, so their state goes to slot 0 and leaves
	// every real key unaffected.
	const int code = scanTable[scan];
	m_keyDown[code] = down;
	if(down) {
		m_keyPressed[code] = true;
		m_lastKey = code;
		// Shift is taken from the keys held at the moment of this press; pressing shift itself
		// gives character 0.
		const bool shift = m_keyDown[KEY_LSHIFT] || m_keyDown[KEY_RSHIFT];
		m_lastChar = shift ? shiftedChars[code] : plainChars[code];
	}
}

void Input::mouseEvent(int button, bool down) {
	if(button < 1 || button > 3) return;
	// Button 1 becomes bit value 1 and button 3 becomes 4.
	const int mask = 1 << (button - 1);
	if(down) {
		m_buttons |= mask;
		// m_clicked keeps only the most recent press in a step; a release leaves it unchanged.
		m_clicked = mask;
	} else {
		m_buttons &= ~mask;
	}
}

Point Input::readMousePosition() const {
	const Window* window = Game::getWindow();
	if(!window) return m_mouse;
	const Point p = window->getMousePos();
	// With a client height of 600, a window position y of 100 becomes 500.
	return Point(p.x, window->getSize().y - p.y);
}

void Input::setMousePosition(int x, int y) {
	m_mouse = Point(x, y);
	// The inverse flip: y 500 on a height of 600 moves the pointer to window y 100.
	if(Window* window = Game::getWindow()) window->setMousePos(x, window->getSize().y - y);
}

} // namespace base
