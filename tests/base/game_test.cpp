// The frame loop and game states, driven by a fake clock and a window without a display.
#include "base/src/game.h"
#include "base/src/gamestate.h"
#include "base/src/input.h"
#include "base/src/window.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The game object asks SDL for the desktop size; with a display, SDL's video start-up goes
// through D-Bus, which keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

uint64_t now = 0;
int sleeps = 0;
uint64_t firstSleepJump = 0; // extra ticks that pass during the loop's first sleep
uint64_t fakeTicks() { return now; }
void fakeSleep(int ms) {
	if(sleeps++ == 0) now += firstSleepJump;
	now += (uint64_t)ms * 10000;
}

// A window whose pump answers from a script: the n-th pump returns quits[n] (0 when absent)
class FakeWindow : public base::Window {
public:
	FakeWindow(int w, int h) : Window(w, h, false, 32, 24, 0) {}
	void setTitle(const char*) override {}
	bool setPosition(int, int) override { return true; }
	bool setSize(int w, int h) override {
		m_size = Point(w, h);
		return true;
	}
	bool isCreated() const override { return false; }
	bool create() override { return false; }
	void destroy() override {}
	bool makeCurrent() override { return false; }
	void swapBuffers() override { ++swaps; }
	int pumpEvents(base::Input*) override {
		const int result = pumps < (int)quits.size() ? quits[pumps] : 0;
		++pumps;
		return result;
	}
	void setCursor(int) override {}
	void setCursorImage(int, const unsigned char*, int, int, int, int) override {}

	static std::vector<int> quits;
	static int pumps;
	static int swaps;
};
std::vector<int> FakeWindow::quits;
int FakeWindow::pumps = 0;
int FakeWindow::swaps = 0;

base::Window* makeFake(int w, int h, bool, int, int, int) { return new FakeWindow(w, h); }

// Records its calls into a shared log; onUpdate may act during a step
class RecordingState : public base::GameState {
public:
	RecordingState(std::string name, std::vector<std::string>& log, float in = 0, float out = 0, int flags = 0)
	    : GameState(in, out, flags), m_name(std::move(name)), m_log(log) {}
	~RecordingState() override { m_log.push_back(m_name + ".delete"); }
	void begin() override { m_log.push_back(m_name + ".begin"); }
	void end() override { m_log.push_back(m_name + ".end"); }
	void update() override {
		m_log.push_back(m_name + ".update");
		++updates;
		if(onUpdate) onUpdate(updates);
	}
	void draw() override { m_log.push_back(m_name + ".draw"); }
	int updates = 0;
	std::function<void(int)> onUpdate;

private:
	std::string m_name;
	std::vector<std::string>& m_log;
};

class GameLoop : public testing::Test {
protected:
	void SetUp() override {
		now = 1000;
		sleeps = 0;
		firstSleepJump = 0;
		FakeWindow::quits.clear();
		FakeWindow::pumps = 0;
		FakeWindow::swaps = 0;
		base::Game::setClock(fakeTicks, fakeSleep);
		base::Game::setWindowFactory(makeFake);
		game = base::Game::create(640, 480, 32, false, 60, 0);
	}
	void TearDown() override {
		delete game;
		base::Game::setClock(nullptr, nullptr);
		base::Game::setWindowFactory(nullptr);
	}
	int count(const std::string& entry) const { return (int)std::count(log.begin(), log.end(), entry); }
	base::Game* game = nullptr;
	std::vector<std::string> log;
};

TEST_F(GameLoop, FixedStepsLastASixtiethOfTheTickFrequency) {
	EXPECT_EQ(base::Game::getTickFrequency(), 10000000u);
	auto* state = new RecordingState("a", log);
	float frameTime = 0;
	state->onUpdate = [&](int n) {
		frameTime = base::Game::getFrameTime();
		if(n == 3) base::Game::quit();
	};
	game->setState(state);
	game->run();
	EXPECT_EQ(frameTime, 166666.0f / 10000000.0f);
	EXPECT_EQ(state->updates, 3);
	EXPECT_GT(sleeps, 0); // waits in 1 ms slices between steps
	delete state;
}

TEST_F(GameLoop, ALongStallCatchesUpSixStepsAndDropsTheRest) {
	auto* state = new RecordingState("a", log);
	std::vector<int> stepsPerFrame;
	int lastSwaps = 0, stepsThisFrame = 0;
	state->onUpdate = [&](int n) {
		if(FakeWindow::swaps != lastSwaps) {
			stepsPerFrame.push_back(stepsThisFrame);
			stepsThisFrame = 0;
			lastSwaps = FakeWindow::swaps;
		}
		++stepsThisFrame;
		if(n == 1) now += 10000000; // a one-second pause inside the first step
		if(n == 9) base::Game::quit();
	};
	game->setState(state);
	game->run();
	ASSERT_GE(stepsPerFrame.size(), 2u);
	EXPECT_EQ(stepsPerFrame[0], 1);
	EXPECT_EQ(stepsPerFrame[1], 6);
	// The backlog was dropped: the next frame waits for a whole new step
	ASSERT_GE(stepsPerFrame.size(), 3u);
	EXPECT_EQ(stepsPerFrame[2], 1);
	delete state;
}

TEST_F(GameLoop, AQuitFinishesTheFramesDueSteps) {
	auto* state = new RecordingState("a", log);
	firstSleepJump = 3 * 166666; // three steps are due at the first frame
	FakeWindow::quits = {256};
	game->setState(state);
	game->run();
	EXPECT_EQ(state->updates, 3);
	EXPECT_EQ(count("a.draw"), 1);
	EXPECT_EQ(FakeWindow::swaps, 1);
	EXPECT_EQ(count("a.end"), 0); // closing the window neither ends nor deletes the state
	delete state;
}

TEST_F(GameLoop, RemovingTheLastStateStopsTheLoopAfterTheFrame) {
	auto* state = new RecordingState("a", log);
	state->onUpdate = [&](int) { state->setState(nullptr); };
	firstSleepJump = 3 * 166666;
	game->setState(state);
	game->run();
	const std::vector<std::string> expected = {"a.begin", "a.update", "a.end", "a.delete"};
	EXPECT_EQ(log, expected);
	EXPECT_EQ(FakeWindow::swaps, 1);
}

TEST_F(GameLoop, VariableStepsUseTheRealElapsedTime) {
	game->setFixedStep(0);
	auto* state = new RecordingState("a", log);
	std::vector<float> times;
	state->onUpdate = [&](int n) {
		times.push_back(base::Game::getFrameTime());
		if(n == 1) now += 250000;
		if(n == 3) base::Game::quit();
	};
	game->setState(state);
	game->run();
	ASSERT_EQ(times.size(), 3u);
	EXPECT_EQ(times[0], 0.0f); // no time passed between the first two samples
	EXPECT_FLOAT_EQ(times[1], 0.025f);
	EXPECT_EQ(times[2], 0.0f);
	EXPECT_EQ(sleeps, 0);
	delete state;
}

TEST_F(GameLoop, CreateTwiceReturnsTheSameGame) {
	testing::internal::CaptureStdout();
	base::Game* again = base::Game::create(1, 1, 32, false, 0, 0);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(again, game);
	EXPECT_EQ(out, "Warning: A game instance already exists.\n");
	EXPECT_EQ(base::Game::getWidth(), 640);
}

TEST_F(GameLoop, MousePositionIsMeasuredFromTheBottom) {
	base::Input* input = base::Game::getInput();
	input->update();
	int x = -1, y = -1;
	base::Game::mousePosition(x, y);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 480); // the top-left pixel of the client area
}

// Switches without fades take two updates; fades run from the present progress.
TEST_F(GameLoop, StateSwitchesAndFades) {
	auto* a = new RecordingState("a", log);
	auto* b = new RecordingState("b", log);
	a->onUpdate = [&](int n) {
		if(n == 1) a->setState(b);
	};
	b->onUpdate = [&](int) { base::Game::quit(); };
	game->setState(a);
	game->run();
	const std::vector<std::string> expected = {"a.begin", "a.update", "a.draw",   "a.end", "a.delete",
	                                           "b.begin", "b.draw",   "b.update", "b.draw"};
	EXPECT_EQ(log, expected);
	delete b;
}

TEST(StateManager, ASecondWaitingStateReplacesTheFirst) {
	std::vector<std::string> log;
	base::StateManager manager;
	// Without a game object the step length reads 0; an instant fade does not need it
	auto* a = new RecordingState("a", log, 10.0f, 0);
	auto* b = new RecordingState("b", log);
	auto* c = new RecordingState("c", log);
	manager.setState(a);
	manager.update();
	EXPECT_EQ(a->getTransition(), 1);
	EXPECT_EQ(a->getProgress(), 0.0f);
	manager.setState(b);
	manager.setState(c); // replaces b as the waiting state; b is dropped, not deleted
	EXPECT_EQ(manager.getWaitingState(), c);
	manager.update(); // a fades out instantly and is ended and deleted; c begins
	EXPECT_EQ(manager.getState(), c);
	EXPECT_EQ(std::count(log.begin(), log.end(), "b.delete"), 0);
	EXPECT_EQ(std::count(log.begin(), log.end(), "a.delete"), 1);
	delete b;
	delete c;
}

TEST_F(GameLoop, FadesRunFromThePresentProgress) {
	const float fade = 4 / 60.0f;
	auto* a = new RecordingState("a", log, fade, fade);
	auto* b = new RecordingState("b", log);
	std::vector<float> progress;
	a->onUpdate = [&](int n) {
		progress.push_back(a->getProgress());
		if(n == 2) a->setState(b);
	};
	b->onUpdate = [&](int) { base::Game::quit(); };
	game->setState(a);
	game->run();
	ASSERT_EQ(progress.size(), 3u); // the switch step updates neither state
	EXPECT_NEAR(progress[0], 0.25f, 1e-4f);
	EXPECT_NEAR(progress[1], 0.5f, 1e-4f);
	EXPECT_NEAR(progress[2], 0.25f, 1e-4f);
	EXPECT_EQ(count("a.delete"), 1);
	EXPECT_EQ(b->getTransition(), 0); // faded in at its first step
	delete b;
}

TEST(StateManager, KeptStatesBecomeThePreviousState) {
	std::vector<std::string> log;
	base::StateManager manager;
	auto* a = new RecordingState("a", log, 0, 0, base::GameState::KEEP);
	auto* b = new RecordingState("b", log);
	auto* c = new RecordingState("c", log);
	manager.setState(a);
	manager.update();
	manager.setState(b);
	manager.update();
	EXPECT_EQ(b->getPreviousState(), a);
	EXPECT_EQ(std::count(log.begin(), log.end(), "a.end"), 1);
	EXPECT_EQ(std::count(log.begin(), log.end(), "a.delete"), 0);
	manager.update();
	manager.setState(c);
	manager.update(); // b is replaced without KEEP: the previous state is cleared first
	EXPECT_EQ(manager.getPreviousState(), nullptr);
	// A kept state handed back to an empty manager still fades out at once
	base::StateManager other;
	other.setState(a);
	EXPECT_EQ(a->getTransition(), 2);
	other.update();
	EXPECT_EQ(other.getState(), nullptr);
	other.update();
	EXPECT_FALSE(other.isRunning());
	delete a;
	delete c;
}

TEST(StateManager, WaitingStatesDrawnWhileWaitingAreSteppedFirst) {
	std::vector<std::string> log;
	base::StateManager manager;
	auto* a = new RecordingState("a", log, 0, 5.0f);
	auto* b = new RecordingState("b", log, 0, 0, base::GameState::DRAW_WHILE_WAITING);
	manager.setState(a);
	manager.update();
	manager.setState(b);
	log.clear();
	manager.update();
	manager.draw();
	const std::vector<std::string> expected = {"b.update", "a.update", "b.draw", "a.draw"};
	EXPECT_EQ(log, expected);
	EXPECT_EQ(b->getProgress(), 1.0f);
	delete a;
	delete b;
}

} // namespace
