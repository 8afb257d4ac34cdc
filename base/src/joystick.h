// A game controller: up to six axes scaled to -1..1 with a dead zone, up to 32 buttons
// with the changes of the last poll, and a point-of-view hat as a direction of -1, 0 or 1
// on each axis. Enumerated on request by the input state and polled each step.
#pragma once

#include "base/src/math.h"

namespace base {
class Joystick {
public:
	Joystick(int axes, int buttons);
	~Joystick();

	// Reads the device; a failed read keeps the previous state. Always true.
	bool poll();
	// What one poll applies: raw axis values (axis count of them), the button bits and
	// the hat in hundredths of a degree clockwise from forward (above 36000: centred)
	void apply(const int* axes, int buttons, unsigned pov);

	bool button(int n) const { return n >= 0 && n < 32 && (m_buttons >> n) & 1; }
	bool buttonPressed(int n) const { return n >= 0 && n < 32 && ((m_buttons & m_changed) >> n) & 1; }
	bool buttonReleased(int n) const { return n >= 0 && n < 32 && ((~m_buttons & m_changed) >> n) & 1; }
	float axis(int n) const;
	int axisRaw(int n) const { return n >= 0 && n < m_axisCount ? m_values[n] : 0; }
	const Point& getHat() const { return m_hat; }
	void setDeadZone(float fraction) { m_deadZone = fraction; }
	void getAxisRanges(int count, int* ranges) const;
	void setAxisRanges(int count, const int* ranges);

	int getID() const { return m_id; }
	const char* getName() const { return m_name; }
	int getAxisCount() const { return m_axisCount; }
	int getButtonCount() const { return m_buttonCount; }

private:
	friend class Input;
	struct Range {
		int min, max;
	};
	int m_id;
	char m_name[128];
	int m_axisCount;
	int m_buttonCount;
	Range* m_ranges;
	float m_deadZone;
	int* m_values;
	int m_buttons;
	int m_changed;
	Point m_hat;
	void* m_device;

	Joystick(const Joystick&) = delete;
	Joystick& operator=(const Joystick&) = delete;
};
} // namespace base
