/*
 * Wraps SDL joysticks. Input::findJoysticks opens each device that opens, caps it at six axes and
 * 32 buttons, and sets every axis range to -32768..32767. Input::pollJoysticks calls poll on each
 * device. poll reads the axes, the button bits and the first hat, turns the hat into hundredths of
 * a degree, and passes all three to apply. apply stores them, and axis later scales a raw value by
 * its range and the dead zone.
 */
#include "base/src/joystick.h"
#include "base/src/input.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace base {

Joystick::Joystick(int axes, int buttons)
    : m_id(-1), m_axisCount(axes > 0 ? axes : 0), m_buttonCount(buttons), m_ranges(nullptr), m_deadZone(0.1f),
      m_values(nullptr), m_buttons(0), m_changed(0), m_hat(0, 0), m_device(nullptr) {
	m_name[0] = 0;
	if(m_axisCount) {
		m_ranges = new Range[m_axisCount];
		m_values = new int[m_axisCount];
		for(int i = 0; i < m_axisCount; ++i) {
			m_ranges[i] = Range{-100, 100};
			m_values[i] = 0;
		}
	}
}

Joystick::~Joystick() {
	if(m_device) SDL_JoystickClose((SDL_Joystick*)m_device);
	delete[] m_ranges;
	delete[] m_values;
}

void Joystick::apply(const int* axes, int buttons, unsigned pov) {
	for(int k = 0; k < m_axisCount; ++k) m_values[k] = axes[k];
	// Bits that flipped since the last poll; buttonPressed and buttonReleased mask this with the
	// current or inverted bits.
	m_changed = m_buttons ^ buttons;
	m_buttons = buttons;
	// Covers the 65535 that poll sends for a centred hat.
	if(pov > 36000)
		m_hat = Point(0, 0);
	else {
		// The two lines turn the angle into a direction, so 4500 gives (1, 1) and 13500 gives (1,
		// -1).
		m_hat.x = pov == 0 || pov == 18000 ? 0 : pov < 18000 ? 1 : -1;
		m_hat.y = pov == 9000 || pov == 27000 ? 0 : pov > 9000 && pov < 27000 ? -1 : 1;
	}
}

bool Joystick::poll() {
	SDL_Joystick* device = (SDL_Joystick*)m_device;
	// A missing or detached device keeps its previous state.
	if(!device || !SDL_JoystickGetAttached(device)) return true;
	SDL_JoystickUpdate();
	int axes[6] = {0, 0, 0, 0, 0, 0};
	// The array holds six entries because findJoysticks caps axes at six, and apply reads
	// m_axisCount of them.
	for(int k = 0; k < m_axisCount && k < 6; ++k) axes[k] = SDL_JoystickGetAxis(device, k);
	int buttons = 0;
	for(int b = 0; b < m_buttonCount && b < 32; ++b)
		if(SDL_JoystickGetButton(device, b)) buttons |= 1 << b;
	// The hat as hundredths of a degree clockwise from forward, 65535 when centred
	unsigned pov = 65535;
	if(SDL_JoystickNumHats(device) > 0) {
		switch(SDL_JoystickGetHat(device, 0)) {
			case SDL_HAT_UP:
				pov = 0;
				break;
			case SDL_HAT_RIGHTUP:
				pov = 4500;
				break;
			case SDL_HAT_RIGHT:
				pov = 9000;
				break;
			case SDL_HAT_RIGHTDOWN:
				pov = 13500;
				break;
			case SDL_HAT_DOWN:
				pov = 18000;
				break;
			case SDL_HAT_LEFTDOWN:
				pov = 22500;
				break;
			case SDL_HAT_LEFT:
				pov = 27000;
				break;
			case SDL_HAT_LEFTUP:
				pov = 31500;
				break;
			default:
				break;
		}
	}
	apply(axes, buttons, pov);
	return true;
}

float Joystick::axis(int n) const {
	if(n < 0 || n >= m_axisCount) return 0;
	const int min = m_ranges[n].min, max = m_ranges[n].max;
	const int half = (max - min) / 2;
	// With -32768..32767 and a 0.1 dead zone, half is 32767 and live is 29490, so a raw value of
	// 32767 gives 1, -32768 gives -1, and anything within -3278..3277 gives 0.
	const int live = (int)(half - half * m_deadZone);
	// A dead zone of 1 or more, or a zero-width range, returns 0 instead of dividing by zero.
	if(live <= 0) return 0;
	const int v = m_values[n];
	if(v > max - live) return (float)(v - (max - live)) / live;
	if(v < min + live) return (float)(v - (min + live)) / live;
	return 0;
}

// ranges holds min/max pairs, 2 * count ints; pairs past the axis count are ignored.
void Joystick::getAxisRanges(int count, int* ranges) const {
	for(int i = 0; i < count && i < m_axisCount; ++i) {
		ranges[i * 2] = m_ranges[i].min;
		ranges[i * 2 + 1] = m_ranges[i].max;
	}
}

void Joystick::setAxisRanges(int count, const int* ranges) {
	for(int i = 0; i < count && i < m_axisCount; ++i) m_ranges[i] = Range{ranges[i * 2], ranges[i * 2 + 1]};
}

Input::~Input() {
	for(Joystick* j : m_joysticks) delete j;
}

int Input::findJoysticks() {
	if(!SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
	const int count = SDL_NumJoysticks();
	for(int index = 0; index < count; ++index) {
		SDL_Joystick* device = SDL_JoystickOpen(index);
		// A device that fails to open is skipped, so m_id is the SDL index and can differ from the
		// list position.
		if(!device) continue;
		int axes = SDL_JoystickNumAxes(device);
		if(axes > 6) axes = 6;
		const int buttons = SDL_JoystickNumButtons(device);
		Joystick* joystick = new Joystick(axes, buttons < 32 ? buttons : 32);
		joystick->m_id = index;
		joystick->m_device = device;
		const char* name = SDL_JoystickName(device);
		snprintf(joystick->m_name, sizeof(joystick->m_name), "%s", name ? name : "");
		for(int k = 0; k < joystick->m_axisCount; ++k) joystick->m_ranges[k] = Joystick::Range{-32768, 32767};
		printf("Joystick %s: %d axes, %d buttons\n", joystick->m_name, joystick->m_axisCount, joystick->m_buttonCount);
		m_joysticks.push_back(joystick);
	}
	return (int)m_joysticks.size();
}

void Input::pollJoysticks() {
	for(Joystick* j : m_joysticks) j->poll();
}

Joystick* Input::joystick(int n) {
	static std::unique_ptr<Joystick> empty;
	if(n >= 0 && n < (int)m_joysticks.size()) return m_joysticks[n];
	// Out-of-range indexes share one device-less joystick whose queries all read zero, so callers
	// need no null check.
	if(!empty) empty.reset(new Joystick(0, 0));
	return empty.get();
}

} // namespace base
