// The real game state in a test process: a window of the game's size under a display (Xvfb),
// a scratch folder that holds the game's data (and what a test adds to it), and a player that
// feeds the engine's input state one fixed step at a time. Skipped without a display.
#pragma once

#include "audio/audio.h"
#include "audio/system.h"
#include "base/src/camera.h"
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/window.h"
#include "game/character.h"
#include "game/demo.h"
#include "game/digoverlay.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/world.h"
#include "game/savefile.h"
#include "script/console.h"
#include "src/gui/root.h"
#include "src/gui/widget.h"
#include "tests/audio/openal_context.h"
#include "tests/support/testpaths.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_play {

// The keyboard scan index that the engine reads as the key code (0 when none does)
inline int scanOf(int keyCode) {
	for(int scan = 1; scan < 256; ++scan)
		if(base::Input::keyCode(scan) == keyCode) return scan;
	return 0;
}

// Plays a game state one fixed step at a time, feeding the input state between the start
// of a step (which clears the per-step input) and the game's update. With a thread-less audio
// system, the commands of each step are carried out after it.
class Player {
public:
	explicit Player(Demo* demo, audio::System* audio = nullptr) : m_demo(demo), m_audio(audio) {}

	void step(int count = 1) {
		for(int i = 0; i < count; ++i) {
			base::Input* input = base::Game::getInput();
			input->update();
			for(const Event& e : m_pending) {
				if(e.key)
					input->keyEvent(e.key, e.down);
				else if(e.button)
					input->mouseEvent(e.button, e.down);
				else
					input->addWheel(e.wheel);
			}
			m_pending.clear();
			m_demo->update();
			if(m_audio) audio::runPass(*m_audio);
		}
	}
	// Press and release of a key over two steps
	void key(int code) {
		hold(code, true);
		step();
		hold(code, false);
		step();
	}
	// A key held while another goes down and up
	void chord(int held, int code) {
		hold(held, true);
		key(code);
		hold(held, false);
		step();
	}
	void hold(int code, bool down) {
		ASSERT_NE(scanOf(code), 0) << "no scan index gives key " << code;
		m_pending.push_back(Event{scanOf(code), 0, down, 0});
	}
	// button: 1 left, 2 middle, 3 right
	void button(int button, bool down) { m_pending.push_back(Event{0, button, down, 0}); }
	void wheel(float notches) { m_pending.push_back(Event{0, 0, false, notches}); }
	// Window pixels, y from the top as the GUI counts them
	void pointAt(const Point& p) { base::Game::setMousePosition(p.x, base::Game::getHeight() - p.y); }
	// The window pixel (y from the top) where a point of the world shows
	Point worldPixel(const vec3& p) const {
		const vec3 w = m_demo->getCamera()->project(p, base::Game::getSize());
		return Point((int)w.x, base::Game::getHeight() - (int)w.y);
	}
	// The window pixel where the player sees the middle of a tile: its front face when it is
	// rock, the back wall behind it when it is open
	Point tilePixel(const Point& tile) const {
		const float z = m_demo->getTileGrid()->isBlocked(tile) ? 0.0f : -3.0f;
		return worldPixel(vec3(tile.x + 0.5f, tile.y + 0.5f, z));
	}
	void pointAtTile(const Point& tile) { pointAt(tilePixel(tile)); }
	// Press and release of a button where the pointer is, over three steps
	void clickHere(int which = 1) {
		step();
		button(which, true);
		step();
		button(which, false);
		step();
	}
	void click(const Point& p, int which = 1) {
		pointAt(p);
		clickHere(which);
	}
	Point widgetCentre(const char* name) const {
		gui::Widget* w = m_demo->getGui()->getWidget<gui::Widget>(name);
		if(!w) return Point(-1, -1);
		const Rect& r = w->getRect();
		return Point(r.x + r.w / 2, r.y + r.h / 2);
	}
	void clickWidget(const char* name, int which = 1) {
		gui::Widget* w = m_demo->getGui()->getWidget<gui::Widget>(name);
		ASSERT_NE(w, nullptr) << name;
		ASSERT_TRUE(w->isVisible()) << name;
		click(widgetCentre(name), which);
	}
	void drag(const Point& from, const Point& to) {
		pointAtTile(from);
		step();
		button(1, true);
		step();
		pointAtTile(to);
		step(3);
		button(1, false);
		step();
	}
	// A press and a release within one step, as a quick click on a slow frame gives them
	void tap(const Point& p) {
		pointAt(p);
		step();
		button(1, true);
		button(1, false);
		step(2);
	}
	void tapWidget(const char* name) {
		gui::Widget* w = m_demo->getGui()->getWidget<gui::Widget>(name);
		ASSERT_NE(w, nullptr) << name;
		tap(widgetCentre(name));
	}
	// The pointer moves to the window pixel (y from the top) and clicks quickly, all before the
	// next step, and the steps run as the frame loop runs them: through the window's events
	void tapThroughWindow(const Point& p) {
		// Pointer moves of earlier steps (pointAt) are not to come after these events
		SDL_PumpEvents();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		SDL_Event e = {};
		e.type = SDL_MOUSEMOTION;
		e.motion.x = p.x;
		e.motion.y = p.y;
		SDL_PushEvent(&e);
		for(bool down : {true, false}) {
			e = {};
			e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
			e.button.button = SDL_BUTTON_LEFT;
			e.button.x = p.x;
			e.button.y = p.y;
			SDL_PushEvent(&e);
		}
		for(int i = 0; i < 5; ++i) {
			base::Input* input = base::Game::getInput();
			input->update();
			base::Game::getWindow()->pumpEvents(input);
			m_demo->update();
			if(m_audio) audio::runPass(*m_audio);
		}
	}
	template <class Condition> bool stepUntil(Condition done, int limit) {
		for(int i = 0; i < limit; ++i) {
			if(done()) return true;
			step();
		}
		return done();
	}

private:
	struct Event {
		int key;
		int button;
		bool down;
		float wheel;
	};
	Demo* m_demo;
	audio::System* m_audio;
	std::vector<Event> m_pending;
};

// Whether the console's output holds the line
inline bool printed(Console* console, const std::string& line) {
	console->drainOutput();
	for(unsigned i = 0; i < console->getOutput().size(); ++i) {
		if(std::string(console->getOutput().get(i).c_str()).find(line) != std::string::npos) return true;
	}
	return false;
}

// A scratch folder with the game's data (each entry a link to the real one) as the working
// directory, and the engine's game object with the game's window
class GameFolder : public testing::Test {
protected:
	void SetUp() override {
		if(!getenv("DISPLAY")) GTEST_SKIP() << "no display";
		m_source = std::filesystem::current_path();
		m_folder = testing_paths::scratch("game");
		const std::filesystem::path data = std::filesystem::path(m_folder) / "data";
		std::filesystem::create_directory(data);
		for(const auto& entry : std::filesystem::directory_iterator(m_source / "data"))
			std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
		ASSERT_EQ(chdir(m_folder.c_str()), 0);
		m_game = base::Game::create(1280, 1024, 32, false, 60, 0);
	}
	void TearDown() override {
		if(!m_game) return;
		delete m_game;
		chdir(m_source.c_str());
	}
	// A definition script of the test's own, run after the game's
	void addDefinitions(const char* name, const std::string& text) {
		FILE* f = fopen((std::filesystem::path(m_folder) / "data" / name).c_str(), "w");
		ASSERT_NE(f, nullptr);
		fputs(text.c_str(), f);
		fclose(f);
	}
	bool exists(const char* name) const { return std::filesystem::exists(std::filesystem::path(m_folder) / name); }

	std::filesystem::path m_source;
	std::string m_folder;
	base::Game* m_game = nullptr;
};

// The game state on the game's window, with the audio system on OpenAL's null driver
class DemoGame : public GameFolder {
protected:
	// The folder with the test's own definition script, and the audio system
	void prepare(const char* name, const std::string& definitions) {
		GameFolder::SetUp();
		if(!m_game) return;
		addDefinitions(name, definitions);
		m_context.reset(new testing_audio::ScopedContext());
		ASSERT_TRUE(audio::createSystem());
	}
	// The game state on the window, driven by a player
	void startDemo() {
		demo = new Demo();
		m_game->setState(demo);
		play.reset(new Player(demo, audio::getSystem()));
	}
	void TearDown() override {
		if(!m_game) return;
		play.reset();
		delete demo;
		audio::destroySystem();
		m_context.reset();
		GameFolder::TearDown();
	}

	Demo* demo = nullptr;
	std::unique_ptr<Player> play;
	std::unique_ptr<testing_audio::ScopedContext> m_context;
};

// A small hand-made world that the game loads from "exit.sav" at its start, so that every
// tile, worker and item of it is known; the audio system runs without its thread and carries
// out the commands of each step after it. The map is 64 by 48 tiles:
//   - solid earth (type 0) everywhere, but a hall of open tiles x 20..45, y 20..25;
//   - the hall's floor (row 19) holds types 0, 1, 2 and 3 at x 34..37;
//   - seen tiles x 24..40, y 17..27 (the worker's own reveal adds a circle around it);
//   - the chest at (27.5, 20), 25 gold; the worker "Digger" at (32.5, 20) with "axe0" and
//     "bag0" and every job; the camera at (32, 23, 10), tiles about 51 pixels wide.
class RoomGame : public DemoGame {
protected:
	static constexpr int WIDTH = 64, HEIGHT = 48;

	void SetUp() override {
		prepare("zroom.def", "map.size = (64, 48)\n");
		if(!m_game || HasFatalFailure()) return;
		m_audio = audio::getSystem();
		writeSave("exit.sav", room());
		startDemo();
		play->step();
	}

	static SavedGame room() {
		SavedGame g;
		g.camera = vec3(32, 23, 10);
		g.chest = vec3(27.5f, 20, -2);
		g.gold = 25;
		g.width = WIDTH;
		g.height = HEIGHT;
		g.kinds.assign(WIDTH * HEIGHT, 2);
		g.types.assign(WIDTH * HEIGHT, 0);
		g.visibility.assign(WIDTH * HEIGHT, 0);
		g.orders.assign(WIDTH * HEIGHT, 0);
		for(int y = 20; y <= 25; ++y)
			for(int x = 20; x <= 45; ++x) g.kinds[x + y * WIDTH] = 1;
		for(int t = 0; t < 4; ++t) g.types[34 + t + 19 * WIDTH] = (uint8_t)t;
		for(int y = 17; y <= 27; ++y)
			for(int x = 24; x <= 40; ++x) g.visibility[x + y * WIDTH] = 255;
		g.typeNames = {"axe0", "bag0", "gold"};
		SavedWorker w;
		w.name = "Digger";
		w.position = vec3(32.5f, 20, -1);
		w.jobFlags = 15;
		w.tool = 1;
		w.bag = 2;
		g.workers.push_back(w);
		return g;
	}
	void writeSave(const char* name, const SavedGame& game) {
		const std::vector<uint8_t> bytes = savefile::encode(game);
		FILE* f = fopen(name, "wb");
		ASSERT_NE(f, nullptr);
		fwrite(bytes.data(), 1, bytes.size(), f);
		fclose(f);
	}
	gui::Widget* widget(const char* name) const { return demo->getGui()->getWidget<gui::Widget>(name); }
	// The order kinds of row y, x from x0 to x1, as digits ('.' for none)
	std::string orders(int y, int x0, int x1) const {
		std::string row;
		for(int x = x0; x <= x1; ++x) {
			const int kind = demo->getDigOverlay()->getOrder(x, y);
			row += kind ? (char)('0' + kind) : '.';
		}
		return row;
	}
	Character* worker() const { return demo->getWorld()->getCharacters().at(0); }
	// The window pixel over the middle of a worker's body
	Point workerPixel(const Character* c) const { return play->worldPixel(c->getPosition() + vec3(0, 0.8f, 0)); }
	Point chestPixel() const { return play->worldPixel(demo->getShop()->getPosition() + vec3(0, 0.3f, 0)); }
	// Closes the menu as its button "continue" does
	void resume() {
		play->clickWidget("continue");
		play->step(30); // the bars slide in
	}

	audio::System* m_audio = nullptr;
};

// The first start without a saved game: the game's world, shaped by a definition script of the
// test's own, generates behind the menu
class NewWorldGame : public DemoGame {
protected:
	// For the test's SetUp: its definitions, then the game state with its audio
	void startWith(const char* name, const std::string& definitions) {
		prepare(name, definitions);
		if(!m_game || HasFatalFailure()) return;
		startDemo();
	}
	// Steps until the world is made
	bool generate() {
		return play->stepUntil(
		    [&] {
			    usleep(2000);
			    return !demo->isGenerating();
		    },
		    5000);
	}
};

} // namespace testing_play
