/*
 * Moves game states through fades. step() advances a state's progress by the frame time, and the
 * manager swaps states once the leaving one has faded out. A replaced state is deleted after end()
 * unless it has the KEEP flag; with KEEP it becomes the previous state instead.
 */
#include "base/src/gamestate.h"
#include "base/src/game.h"

namespace base {

GameState::GameState(float fadeIn, float fadeOut, int flags)
    : m_transition(1), m_progress(0), m_manager(nullptr), m_fadeIn(fadeIn), m_fadeOut(fadeOut), m_flags(flags) {}

// With fadeIn 0.5 s and 1/60 s frames, progress grows by about 0.033 per step and reaches 1 after
// 30 steps; a fade of 0 completes in one step. On the step that finishes fading out, update() is
// skipped and false is returned.
bool GameState::step() {
	const float time = Game::getFrameTime();
	if(m_transition == 1) {
		if(m_fadeIn == 0)
			m_progress = 1;
		else
			m_progress += time / m_fadeIn;
		if(m_progress >= 1) {
			m_transition = 0;
			m_progress = 1;
		}
	} else if(m_transition == 2) {
		if(m_fadeOut == 0)
			m_progress = 0;
		else
			m_progress -= time / m_fadeOut;
		if(m_progress <= 0) return false;
	}
	update();
	return true;
}

bool GameState::setState(GameState* state) { return m_manager->setState(state); }

GameState* GameState::getPreviousState() const { return m_manager ? m_manager->getPreviousState() : nullptr; }

StateManager::StateManager() : m_current(nullptr), m_waiting(nullptr), m_previous(nullptr), m_running(true) {}

// The first state begins at once. After that, a call fades the current state out, and a null state
// ends the loop once the fade finishes.
bool StateManager::setState(GameState* state) {
	if(state) state->m_manager = this;
	if(m_current) {
		m_current->m_transition = 2;
		m_waiting = state;
	} else {
		m_current = state;
		if(state) state->begin();
	}
	return true;
}

void StateManager::update() {
	if(!m_current) {
		m_running = false;
		return;
	}
	// A waiting state with DRAW_WHILE_WAITING steps during the fade, so its fade-in advances
	// before its begin() runs.
	if(m_waiting && (m_waiting->m_flags & GameState::DRAW_WHILE_WAITING)) m_waiting->step();
	if(m_current->step()) return;

	m_current->end();
	m_previous = nullptr;
	if(m_current->m_flags & GameState::KEEP)
		m_previous = m_current;
	else
		delete m_current;

	m_current = m_waiting;
	m_waiting = nullptr;
	if(m_current) {
		m_current->m_transition = 1;
		m_current->begin();
	}
}

void StateManager::draw() {
	if(m_waiting && (m_waiting->m_flags & GameState::DRAW_WHILE_WAITING)) m_waiting->draw();
	if(m_current) m_current->draw();
}

} // namespace base
