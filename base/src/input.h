// Keyboard and mouse state of one step of the frame loop, with the engine's own key
// codes (1 to 126) translated from keyboard scan indices by a fixed table, and a UK
// character table. Mouse positions are client coordinates with y measured upwards from
// the bottom of the client area. Main thread only.
#pragma once

#include "base/src/math.h"
#include <vector>

enum KeyCode {
	KEY_A = 1,
	KEY_B,
	KEY_C,
	KEY_D,
	KEY_E,
	KEY_F,
	KEY_G,
	KEY_H,
	KEY_I,
	KEY_J,
	KEY_K,
	KEY_L,
	KEY_M,
	KEY_N,
	KEY_O,
	KEY_P,
	KEY_Q,
	KEY_R,
	KEY_S,
	KEY_T,
	KEY_U,
	KEY_V,
	KEY_W,
	KEY_X,
	KEY_Y,
	KEY_Z,
	KEY_0 = 27,
	KEY_1,
	KEY_2,
	KEY_3,
	KEY_4,
	KEY_5,
	KEY_6,
	KEY_7,
	KEY_8,
	KEY_9,
	KEY_NUMPAD0 = 37,
	KEY_NUMPAD1,
	KEY_NUMPAD2,
	KEY_NUMPAD3,
	KEY_NUMPAD4,
	KEY_NUMPAD5,
	KEY_NUMPAD6,
	KEY_NUMPAD7,
	KEY_NUMPAD8,
	KEY_NUMPAD9,
	KEY_F1 = 47,
	KEY_F2,
	KEY_F3,
	KEY_F4,
	KEY_F5,
	KEY_F6,
	KEY_F7,
	KEY_F8,
	KEY_F9,
	KEY_F10,
	KEY_F11,
	KEY_F12,
	KEY_ESCAPE = 59,
	KEY_GRAVE,
	KEY_MINUS,
	KEY_EQUALS,
	KEY_BACKSPACE,
	KEY_TAB,
	KEY_LBRACKET,
	KEY_RBRACKET,
	KEY_ENTER,
	KEY_SEMICOLON,
	KEY_APOSTROPHE,
	KEY_HASH,
	KEY_BACKSLASH,
	KEY_COMMA,
	KEY_PERIOD,
	KEY_SLASH,
	KEY_SPACE,
	KEY_INSERT,
	KEY_DELETE,
	KEY_HOME,
	KEY_END,
	KEY_PAGEUP,
	KEY_PAGEDOWN,
	KEY_LEFT,
	KEY_RIGHT,
	KEY_UP,
	KEY_DOWN,
	KEY_DIVIDE,
	KEY_MULTIPLY,
	KEY_SUBTRACT,
	KEY_ADD,
	KEY_DECIMAL,
	KEY_NUMPADENTER,
	KEY_PAUSE = 93,
	KEY_LSHIFT = 115,
	KEY_RSHIFT,
	KEY_LCONTROL,
	KEY_RCONTROL,
	KEY_LALT,
	KEY_RALT,
	KEY_LWIN,
	KEY_RWIN,
	KEY_APPS,
	KEY_SCROLLLOCK,
	KEY_NUMLOCK,
	KEY_CAPSLOCK
};

namespace base {
class Joystick;

class Input {
public:
	Input();
	~Input();

	void reset();
	// Start of a step: clears the per-step state, reads the mouse, polls joysticks
	void update();
	// scan: keyboard scan index 0..255 (others are ignored)
	void keyEvent(int scan, bool down);
	// button: 1 left, 2 middle, 3 right
	void mouseEvent(int button, bool down);
	void addWheel(float notches) { m_wheel += notches; }

	Point readMousePosition() const;
	void setMousePosition(int x, int y);

	bool keyDown(int code) const { return code >= 0 && code < 128 && m_keyDown[code]; }
	bool keyPressed(int code) const { return code >= 0 && code < 128 && m_keyPressed[code]; }
	int mouseButtons() const { return m_buttons; }
	int mousePosition(int& x, int& y) const {
		x = m_mouse.x;
		y = m_mouse.y;
		return m_buttons;
	}
	int mouseClicked() const { return m_clicked; }
	float mouseWheel() const { return m_wheel; }
	int lastKey() const { return m_lastKey; }
	char lastChar() const { return m_lastChar; }

	int findJoysticks();
	void pollJoysticks();
	// The n-th listed joystick, or one shared empty joystick for n beyond the list
	Joystick* joystick(int n);

	// Key code of a scan index, 0 when unmapped or out of range
	static int keyCode(int scan);

private:
	bool m_keyDown[128];
	bool m_keyPressed[128];
	int m_lastKey;
	char m_lastChar;
	int m_buttons;
	Point m_mouse;
	int m_clicked;
	float m_wheel;
	std::vector<Joystick*> m_joysticks;
};
} // namespace base
