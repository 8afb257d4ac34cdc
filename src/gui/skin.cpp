/*
 * Owns a heap array of per-state look records, m_capacity allocated and m_stateCount in use, plus
 * font, alignment and image settings. setState stores a record, grows the count to 1, 4 or 8 as
 * the index needs, and fills each undefined record from a defined one. getState folds a widget
 * state onto the records present. Copies are deep.
 */
#include "src/gui/skin.h"

#include "base/src/log.h"

#include <algorithm>

namespace gui {

Skin::Skin(int count)
    : m_states(count > 0 ? new State[count] : nullptr), m_stateCount(count > 0 ? count : 0), m_defined(0),
      m_font(nullptr), m_fontSize(0), m_align(5), m_image(-1), m_capacity(m_stateCount) {}

Skin::Skin(const Skin& other)
    : m_states(other.m_capacity > 0 ? new State[other.m_capacity] : nullptr), m_stateCount(other.m_stateCount),
      m_defined(other.m_defined), m_font(other.m_font), m_fontSize(other.m_fontSize), m_align(other.m_align),
      m_image(other.m_image), m_capacity(other.m_capacity) {
	std::copy(other.m_states, other.m_states + other.m_capacity, m_states);
}

Skin& Skin::operator=(const Skin& other) {
	if(&other == this) return *this;
	// The new array is built before the old one is freed, so a failed allocation leaves this skin
	// unchanged.
	State* states = other.m_capacity > 0 ? new State[other.m_capacity] : nullptr;
	std::copy(other.m_states, other.m_states + other.m_capacity, states);
	delete[] m_states;
	m_states = states;
	m_stateCount = other.m_stateCount;
	m_defined = other.m_defined;
	m_font = other.m_font;
	m_fontSize = other.m_fontSize;
	m_align = other.m_align;
	m_image = other.m_image;
	m_capacity = other.m_capacity;
	return *this;
}

Skin::~Skin() { delete[] m_states; }

void Skin::setStateCount(int count) {
	if(count != 1 && count != 4 && count != 8) {
		logPrint("Error: count %d\n", count);
		return;
	}
	// Only grows: shrinking keeps the records and capacity for a later increase.
	if(count > m_capacity) {
		State* states = new State[count];
		std::copy(m_states, m_states + m_capacity, states);
		delete[] m_states;
		m_states = states;
		m_capacity = count;
	}
	m_stateCount = count;
}

void Skin::setState(int index, const Rect& rect, const Border& border, unsigned colour, const Point& offset) {
	State state;
	state.m_rect = rect;
	state.m_border = border;
	state.m_colour = colour;
	state.m_offset = offset;
	setState(index, state);
}

void Skin::setState(int index, const State& state) {
	if(index > 7) {
		logPrint("Error: skin state %d out of range\n", index);
		return;
	}
	if(index < 0) index = 0;
	// Index 0 needs one record, 1 to 3 need four, and 4 to 7 need eight.
	const int needed = index > 3 ? 8 : index <= 0 ? 1 : 4;
	if(m_stateCount < needed) setStateCount(needed);
	m_states[index] = state;
	m_defined |= 1u << index;

	// Undefined records copy the nearest defined one before them; those before the first
	// defined record copy the one just set, and selected-disabled falls back to disabled.
	int cursor = index;
	// For example, with four records and only record 2 defined, records 0, 1 and 3 all copy record
	// 2.
	for(int i = 0; i < m_stateCount; ++i) {
		if(i == 7) cursor = 3;
		if(!(m_defined & (1u << i)))
			m_states[i] = m_states[cursor];
		else
			cursor = i;
	}
}

Skin::State& Skin::getState(int widgetState) {
	static State empty;
	if(m_stateCount <= 0) {
		// Reset on each call, so changes made through an earlier reference do not persist.
		empty = State();
		return empty;
	}
	// With four records the selected bit is dropped: state 6 uses record 2.
	int index = m_stateCount == 1 ? 0 : m_stateCount == 4 ? (widgetState & 3) : widgetState;
	if(index < 0 || index >= m_stateCount) index = 0;
	return m_states[index];
}

const Skin::State& Skin::getState(int widgetState) const { return const_cast<Skin*>(this)->getState(widgetState); }

void Skin::setFont(Font* font, int size, int align) {
	m_font = font;
	m_fontSize = size;
	m_align = align;
}

} // namespace gui
