// Game states and the state manager. A state is one screen or mode of the program; the
// manager holds the current state, at most one waiting to replace it, and the last
// replaced state that asked to be kept. Switching fades the leaving state out, then the
// waiting one in; the fade is only a progress value from 0 to 1 for the states to use.
#pragma once

namespace base {
class StateManager;

class GameState {
public:
	enum Flags { DRAW_WHILE_WAITING = 1, KEEP = 2 };

	GameState(float fadeIn = 0, float fadeOut = 0, int flags = 0);
	virtual ~GameState() {}
	virtual void begin() {}
	virtual void end() {}
	virtual void update() = 0;
	virtual void draw() = 0;

	// Advances the fade and updates; false once the state has faded out
	bool step();
	bool setState(GameState* state);
	GameState* getPreviousState() const;

	int getTransition() const { return m_transition; }
	float getProgress() const { return m_progress; }
	int getFlags() const { return m_flags; }

protected:
	friend class StateManager;
	int m_transition; // 0 none, 1 fading in, 2 fading out
	float m_progress; // 0 out, 1 in
	StateManager* m_manager;
	float m_fadeIn;
	float m_fadeOut;
	int m_flags;
};

class StateManager {
public:
	StateManager();
	// Deletes nothing: states still current or waiting are left alone
	~StateManager() {}

	bool setState(GameState* state);
	void update();
	void draw();
	void quit() { m_running = false; }
	bool isRunning() const { return m_running; }

	GameState* getState() const { return m_current; }
	GameState* getWaitingState() const { return m_waiting; }
	GameState* getPreviousState() const { return m_previous; }

private:
	GameState* m_current;
	GameState* m_waiting;
	GameState* m_previous;
	bool m_running;
};
} // namespace base
