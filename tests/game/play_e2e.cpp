// The whole game played without a person: the real game state under a display (Xvfb), with
// OpenAL's null driver, driven through the engine's input state step by step. The menu shows,
// a world generates from a fixed seed, dig orders dragged with the dig tool lead the workers to
// gold ore, they dig it and carry its gold to the chest, a worker is bought, a quick save and
// load restore the world, the menu's exit writes "exit.sav" and a new start resumes from it.
#include "audio/audio.h"
#include "base/src/camera.h"
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/window.h"
#include "game/character.h"
#include "game/demo.h"
#include "game/digoverlay.h"
#include "game/item.h"
#include "game/traversal.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "game/world.h"
#include "script/console.h"
#include "script/names.h"
#include "src/gui/button.h"
#include "src/gui/root.h"
#include "src/gui/table.h"
#include "tests/game/play_fixture.h"
#include "tests/support/testpaths.h"
#include "tests/support/watched_fifo.h"
#include "tests/support/xwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <queue>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Mesa and the X client libraries keep allocations past exit
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using testing_play::Player;
using testing_play::printed;

// Everything a save holds, as the running world has it
struct Snapshot {
	std::vector<uint8_t> kinds, types, visibility, orders;
	int gold = 0;
	struct Worker {
		std::string name;
		vec3 position;
		unsigned flags;
		std::string tool, bag;
		int carried;
	};
	std::vector<Worker> workers;
	std::vector<std::pair<std::string, vec3>> items;
	vec3 camera;
};

std::string itemName(const Item* item) {
	return item ? script::idToName(item->getData().getPath("data.id").getUInt()) : "";
}

Snapshot snapshot(Demo* demo) {
	Snapshot s;
	TileGrid* grid = demo->getTileGrid();
	const size_t n = (size_t)grid->getWidth() * grid->getHeight();
	s.kinds.assign(grid->getKindData(), grid->getKindData() + n);
	s.types.assign(grid->getTypeData(), grid->getTypeData() + n);
	s.visibility.assign(demo->getVisibility()->getData(), demo->getVisibility()->getData() + n);
	s.orders.assign(demo->getDigOverlay()->getData(), demo->getDigOverlay()->getData() + n);
	s.gold = demo->getShop()->getGold();
	for(Character* c : demo->getWorld()->getCharacters()) {
		s.workers.push_back(Snapshot::Worker{c->getName(), c->getPosition(), c->getJobFlags(), itemName(c->getTool()),
		                                     itemName(c->getBag()), c->getCarriedGold()});
	}
	for(Item* item : demo->getWorld()->getGoldItems()) s.items.emplace_back(itemName(item), item->getPosition());
	for(Item* item : demo->getWorld()->getEquipmentItems()) s.items.emplace_back(itemName(item), item->getPosition());
	s.camera = demo->getCamera()->getPosition();
	return s;
}

void expectSame(const Snapshot& a, const Snapshot& b) {
	EXPECT_EQ(a.kinds, b.kinds);
	EXPECT_EQ(a.types, b.types);
	EXPECT_EQ(a.visibility, b.visibility);
	EXPECT_EQ(a.orders, b.orders);
	EXPECT_EQ(a.gold, b.gold);
	ASSERT_EQ(a.workers.size(), b.workers.size());
	for(size_t i = 0; i < a.workers.size(); ++i) {
		EXPECT_EQ(a.workers[i].name, b.workers[i].name);
		EXPECT_EQ(a.workers[i].position, b.workers[i].position);
		EXPECT_EQ(a.workers[i].flags, b.workers[i].flags);
		EXPECT_EQ(a.workers[i].tool, b.workers[i].tool);
		EXPECT_EQ(a.workers[i].bag, b.workers[i].bag);
		EXPECT_EQ(a.workers[i].carried, b.workers[i].carried);
	}
	ASSERT_EQ(a.items.size(), b.items.size());
	for(size_t i = 0; i < a.items.size(); ++i) {
		EXPECT_EQ(a.items[i].first, b.items[i].first);
		EXPECT_EQ(a.items[i].second, b.items[i].second);
	}
	EXPECT_NEAR(a.camera.x, b.camera.x, 0.05f);
	EXPECT_NEAR(a.camera.y, b.camera.y, 0.05f);
	EXPECT_NEAR(a.camera.z, b.camera.z, 0.05f);
}

bool isOre(const TileGrid* grid, const Point& p) { return grid->isBlocked(p) && grid->getType(p) == 2; }

// A gold ore tile near the start and the blocked tiles to dig for it, in an order that works:
// a passage from the start area that a worker can walk (two tiles high, climbing or descending
// one tile per column) to a place from which it can work the ore, the ore, and the tile over
// the ore
struct DigPlan {
	Point ore;
	std::vector<Point> tiles;
	float cost = 0; // swings of a strength-1 pick
};

// The area searched: all of it lies in the zoomed-out view, clear of the bars
const Rect SEARCH_AREA(-24, -18, 49, 29); // relative to the start tile

// The cheapest passages from the start tile to every place in the area (Dijkstra over the
// places a worker stands on, paying the hardness of what it must dig), and from them the plan
// of each gold ore in the area that a worker could work from the end of a passage. A passage
// keeps one direction: turning back could dig away the floor of a place already passed.
std::vector<DigPlan> planOreDigs(const TileGrid* grid, const Point& start, const Point& chest) {
	const Rect area(start.x + SEARCH_AREA.x, start.y + SEARCH_AREA.y, SEARCH_AREA.w, SEARCH_AREA.h);
	const auto inside = [&](const Point& p) {
		return p.x >= std::max(area.x, 2) && p.y >= std::max(area.y, 2) && p.x < area.x + area.w &&
		       p.y < area.y + area.h && grid->inBounds(p.x, p.y + 3);
	};
	// A place with the direction its passage runs in (0 to the left, 1 to the right)
	const auto index = [&](const Point& p, int direction) {
		return (size_t)(p.x - area.x + (p.y - area.y) * area.w) * 2 + direction;
	};
	const auto swings = [&](const Point& p) { return grid->isBlocked(p) ? grid->getHardness(grid->getType(p)) : 0.0f; };
	// What a step between two places needs open: head room over the higher end and room for
	// the worker where it arrives, from the top down (a tile is worked from beside the one
	// over it)
	const auto needs = [](const Point& from, const Point& to) {
		std::vector<Point> out;
		if(to.y > from.y) out.push_back(from + Point(0, 2));
		if(to.y < from.y) out.push_back(to + Point(0, 2));
		out.push_back(to + Point(0, 1));
		out.push_back(to);
		return out;
	};
	const float NONE = 1e30f;
	std::vector<float> cost((size_t)area.w * area.h * 2, NONE);
	std::vector<Point> previous((size_t)area.w * area.h * 2, start);
	using Entry = std::pair<float, std::array<int, 3>>;
	std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
	for(int direction : {0, 1}) {
		cost[index(start, direction)] = 0;
		open.push({0.0f, {start.x, start.y, direction}});
	}
	while(!open.empty()) {
		const Entry top = open.top();
		open.pop();
		const Point from(top.second[0], top.second[1]);
		const int direction = top.second[2];
		if(top.first > cost[index(from, direction)]) continue;
		for(int dy : {-1, 0, 1}) {
			const Point to = from + Point(direction ? 1 : -1, dy);
			if(!inside(to) || !grid->isBlocked(to - Point(0, 1))) continue;
			const std::vector<Point> dig = needs(from, to);
			// The chest stands where it is: its floor stays
			if(std::find(dig.begin(), dig.end(), chest - Point(0, 1)) != dig.end()) continue;
			float c = top.first;
			for(const Point& t : dig) c += swings(t);
			if(c < cost[index(to, direction)]) {
				cost[index(to, direction)] = c;
				previous[index(to, direction)] = from;
				open.push({c, {to.x, to.y, direction}});
			}
		}
	}

	std::vector<DigPlan> plans;
	for(int y = area.y; y < area.y + area.h; ++y)
		for(int x = area.x; x < area.x + area.w; ++x) {
			const Point ore(x, y);
			if(!inside(ore) || !isOre(grid, ore)) continue;
			// Beside the worker's feet or head, or over its head
			Point best(0, 0);
			int bestDirection = 0;
			for(const Point& offset : {Point(1, 0), Point(-1, 0), Point(1, 1), Point(-1, 1), Point(0, 2)})
				for(int direction : {0, 1}) {
					const Point place = ore - offset;
					if(!inside(place) || cost[index(place, direction)] == NONE) continue;
					if(best == Point(0, 0) || cost[index(place, direction)] < cost[index(best, bestDirection)]) {
						best = place;
						bestDirection = direction;
					}
				}
			if(best == Point(0, 0)) continue;
			std::vector<Point> places;
			for(Point p = best; p != start; p = previous[index(p, bestDirection)]) places.push_back(p);
			std::vector<Point> passage;
			for(auto p = places.rbegin(); p != places.rend(); ++p)
				for(const Point& t : needs(previous[index(*p, bestDirection)], *p)) passage.push_back(t);
			// Then the ore, and the tile over it: its gold must come to rest where a worker fits
			passage.push_back(ore);
			passage.push_back(ore + Point(0, 1));
			DigPlan plan;
			plan.ore = ore;
			for(const Point& t : passage)
				if(grid->isBlocked(t) && std::find(plan.tiles.begin(), plan.tiles.end(), t) == plan.tiles.end()) {
					plan.tiles.push_back(t);
					plan.cost += swings(t);
				}
			plans.push_back(plan);
		}
	std::sort(plans.begin(), plans.end(), [&](const DigPlan& a, const DigPlan& b) {
		const int da = std::abs(a.ore.x - start.x) + std::abs(a.ore.y - start.y);
		const int db = std::abs(b.ore.x - start.x) + std::abs(b.ore.y - start.y);
		return a.cost != b.cost ? a.cost < b.cost : da < db;
	});
	return plans;
}

// The tile an item dropped on the tile comes to rest on
Point restingTile(const TileGrid* grid, Point p) {
	while(p.y > 0 && !grid->isBlocked(p.x, p.y - 1)) --p.y;
	return p;
}

// Whether the plan works by the game's own movement rules, tried on a copy of the world: each
// tile in turn is within a worker's reach when its turn comes, and at the end the gold of every
// ore tile dug rests where a worker can go and from where the chest can be reached
bool planWorks(const TileGrid* grid, const DigPlan& plan, const Point& start, const Point& chest) {
	TileGrid copy(grid->getWidth(), grid->getHeight(), 32);
	copy.load((size_t)grid->getWidth() * grid->getHeight(), grid->getKindData(), grid->getTypeData());
	TraversalMap reach(&copy);
	for(const Point& t : plan.tiles) {
		reach.flood(start);
		if(!reach.isReachable(t)) return false;
		copy.setTile(t, TileGrid::EMPTY, 0);
	}
	for(const Point& t : plan.tiles) {
		if(!isOre(grid, t)) continue;
		const Point gold = restingTile(&copy, t);
		reach.flood(start);
		if(!reach.isAccessible(gold)) return false;
		reach.flood(gold);
		if(!reach.isAccessible(chest)) return false;
	}
	return true;
}

// Every blocked tile of the plan is covered by a vertical drag; a drag starts and ends on a
// tile of the plan and passes only tiles of the plan or open ones, which a dig order skips
std::vector<std::pair<Point, Point>> planDrags(const TileGrid* grid, const DigPlan& plan) {
	std::vector<Point> tiles = plan.tiles;
	std::sort(tiles.begin(), tiles.end(),
	          [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
	std::vector<std::pair<Point, Point>> drags;
	for(const Point& t : tiles) {
		bool joined = false;
		if(!drags.empty() && drags.back().second.x == t.x) {
			joined = true;
			for(int y = drags.back().second.y + 1; y < t.y; ++y)
				if(grid->isBlocked(t.x, y)) joined = false;
		}
		if(joined)
			drags.back().second = t;
		else
			drags.emplace_back(t, t);
	}
	return drags;
}

// Every run plays the same world. BURROW_PLAY_SEED picks another, to try the test on others.
int playSeed() {
	const char* chosen = getenv("BURROW_PLAY_SEED");
	return chosen && atoi(chosen) > 0 ? atoi(chosen) : 1207;
}

// The game's data as it is, plus one definition that fixes the world's seed, with the audio
// system and its thread as the game runs them
class Play : public testing_play::GameFolder {
protected:
	void SetUp() override {
		GameFolder::SetUp();
		if(!m_game) return;
		addDefinitions("seed.def", "map.seed = " + std::to_string(playSeed()) + "\n");
		audio::initialise();
	}
	void TearDown() override {
		if(m_game) audio::shutdown();
		GameFolder::TearDown();
	}
};

TEST_F(Play, FromTheMenuToASavedGameAndBack) {
	Demo* demo = new Demo();
	m_game->setState(demo);
	Player play(demo);
	gui::Root* gui = demo->getGui();
	gui::Button* resume = gui->getWidget<gui::Button>("continue");

	// The menu shows while a world generates behind it
	play.step();
	ASSERT_TRUE(demo->isMenuShown());
	EXPECT_FALSE(resume->isEnabled());
	EXPECT_TRUE(printed(demo->getConsole(), "[Generating world (" + std::to_string(playSeed()) + ")]"));
	EXPECT_TRUE(gui->getWidget<gui::Widget>("generating")->isVisible());
	// The generation threads need time of their own: each step waits a little
	ASSERT_TRUE(play.stepUntil(
	    [&] {
		    usleep(5000);
		    return !demo->isGenerating();
	    },
	    20000))
	    << "the world never finished";
	EXPECT_FALSE(gui->getWidget<gui::Widget>("generating")->isVisible());
	ASSERT_EQ(demo->getWorld()->getCharacters().size(), 1u);
	Character* first = demo->getWorld()->getCharacters()[0];
	EXPECT_EQ(itemName(first->getTool()), "axe0");
	EXPECT_EQ(itemName(first->getBag()), "bag0");
	demo->draw();

	// New game shows the world generated behind the menu
	play.clickWidget("newgame");
	EXPECT_FALSE(demo->isMenuShown());
	EXPECT_TRUE(resume->isEnabled());
	play.step(30); // the bars slide in

	// Gold ore near the start, and the passage that brings it within a worker's reach
	const Point start = first->getTile();
	TileGrid* grid = demo->getTileGrid();
	const std::vector<DigPlan> plans = planOreDigs(grid, start, demo->getShop()->getTile());
	const auto usable = std::find_if(plans.begin(), plans.end(), [&](const DigPlan& p) {
		return planWorks(grid, p, start, demo->getShop()->getTile());
	});
	ASSERT_NE(usable, plans.end()) << "no gold ore near the start (" << plans.size() << " tried)";
	const DigPlan plan = *usable;
	int oreTiles = 0;
	for(const Point& t : plan.tiles) oreTiles += isOre(grid, t);
	SCOPED_TRACE(testing::Message() << "seed " << playSeed() << ", start (" << start.x << ", " << start.y << "), ore ("
	                                << plan.ore.x << ", " << plan.ore.y << "), " << plan.tiles.size()
	                                << " tiles to dig, " << oreTiles << " of them ore, " << plan.cost << " swings");
	if(getenv("BURROW_PLAY_SEED"))
		printf("seed %d ore (%d, %d) tiles %zu ore tiles %d swings %g\n", playSeed(), plan.ore.x, plan.ore.y,
		       plan.tiles.size(), oreTiles, plan.cost);

	// Orders are dragged with the dig tool while the game is paused
	play.pointAt(Point(640, 512));
	play.wheel(-6); // zoom out so the whole area searched is in view
	play.step(120);
	play.key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	play.clickWidget("digtool");
	EXPECT_EQ(demo->getTool(), DigOverlay::ORDER_DIG);
	for(const auto& drag : planDrags(grid, plan)) play.drag(drag.second, drag.first);
	for(const Point& t : plan.tiles)
		ASSERT_EQ(demo->getDigOverlay()->getOrder(t), DigOverlay::ORDER_DIG) << t.x << "," << t.y;
	const int shopBefore = demo->getShop()->getGold();

	// At the fastest speed the worker digs until the ore is gone, and its gold drops there
	play.key(KEY_SPACE);
	ASSERT_FALSE(demo->isPaused());
	play.key(KEY_EQUALS);
	play.key(KEY_EQUALS);
	EXPECT_EQ(demo->getSpeed(), 3.0f);
	const size_t goldBefore = demo->getWorld()->getGoldItems().size();
	ASSERT_TRUE(play.stepUntil([&] { return !grid->isBlocked(plan.ore); }, 60 * 60 * 10)) << "the ore was not dug";
	EXPECT_EQ(grid->getKind(plan.ore), TileGrid::EMPTY);
	const std::vector<Item*> drops = demo->getWorld()->getGoldItems();
	ASSERT_GT(drops.size(), goldBefore) << "no gold came out of the ore";
	EXPECT_TRUE(std::any_of(drops.begin(), drops.end(), [&](const Item* item) {
		return itemName(item) == "gold" && item->getTile() == plan.ore;
	})) << "no gold lies where the ore was";

	// The workers dig the rest, carry the gold to the chest and it is counted there: one piece
	// per ore tile dug
	int carried = 0;
	const auto settled = [&] {
		for(Character* c : demo->getWorld()->getCharacters()) carried = std::max(carried, c->getCarriedGold());
		for(const Point& t : plan.tiles)
			if(demo->getDigOverlay()->getOrder(t)) return false;
		for(Character* c : demo->getWorld()->getCharacters())
			if(c->getCarriedGold()) return false;
		return demo->getWorld()->getGoldItems().empty();
	};
	ASSERT_TRUE(play.stepUntil(settled, 60 * 60 * 10)) << "the gold was not delivered";
	EXPECT_GT(carried, 0);
	for(const Point& t : plan.tiles) EXPECT_EQ(grid->getKind(t), TileGrid::EMPTY) << t.x << "," << t.y;
	EXPECT_EQ(demo->getShop()->getGold(), shopBefore + oreTiles);

	// Buy a worker: the chest's gold tops up through the debug key when the haul was small
	while(demo->getShop()->getGold() < 10) {
		play.hold(KEY_LALT, true);
		play.key(KEY_F9);
		play.hold(KEY_LALT, false);
		play.step();
	}
	const int gold = demo->getShop()->getGold();
	play.key(KEY_F3);
	ASSERT_TRUE(demo->getShop()->isVisible());
	gui::Widget* entries = gui->getWidget<gui::Widget>("shopitems");
	ASSERT_GT(entries->getChildCount(), 0);
	const Rect hire = entries->getChild(0)->getRect();
	play.click(Point(hire.x + hire.w / 2, hire.y + hire.h / 2));
	EXPECT_EQ(demo->getShop()->getGold(), gold - 10);
	play.step();
	EXPECT_EQ(demo->getWorld()->getCharacters().size(), 2u);
	EXPECT_EQ(gui->getWidget<gui::Table>("jobs")->getRowCount(), 2u);
	play.key(KEY_F3);
	demo->draw();

	// Quick save while paused, change the world, quick load
	play.key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	play.key(KEY_F5);
	ASSERT_TRUE(exists("quick.sav"));
	const Snapshot saved = snapshot(demo);
	play.key(KEY_SPACE);
	play.step(600);
	play.hold(KEY_LALT, true);
	play.key(KEY_F9);
	play.hold(KEY_LALT, false);
	play.key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	ASSERT_NE(demo->getShop()->getGold(), saved.gold);
	play.key(KEY_F7);
	expectSame(snapshot(demo), saved);
	EXPECT_EQ(gui->getWidget<gui::Table>("jobs")->getRowCount(), saved.workers.size());
	demo->draw();

	// Leave through the menu: "exit.sav" is written
	play.key(KEY_SPACE);
	for(int i = 0; i < 6 && !demo->isMenuShown(); ++i) play.key(KEY_ESCAPE);
	ASSERT_TRUE(demo->isMenuShown());
	const Snapshot leaving = snapshot(demo);
	play.clickWidget("exit");
	ASSERT_TRUE(exists("exit.sav"));
	delete demo;

	// A new start resumes from it behind the menu (the state manager still holds the ended
	// state, as it would until the program ends)
	demo = new Demo();
	Player again(demo);
	again.step();
	EXPECT_TRUE(demo->isMenuShown());
	EXPECT_TRUE(demo->getGui()->getWidget<gui::Button>("continue")->isEnabled());
	EXPECT_FALSE(demo->isGenerating());
	Snapshot resumed = snapshot(demo);
	resumed.camera = leaving.camera; // the camera moved on while the menu came up
	expectSame(resumed, leaving);
	delete demo;
}

// A click whose press and release come within one step is a click to everything that reads
// clicks: the widgets, the tools, explore markers, the workers and the chest. Through the
// window's events it also acts where the pointer was when it clicked, when the pointer moved
// there in the same step.
TEST_F(Play, AQuickClickActsEverywhere) {
	Demo* demo = new Demo();
	m_game->setState(demo);
	Player play(demo);
	ASSERT_TRUE(play.stepUntil(
	    [&] {
		    usleep(5000);
		    return !demo->isGenerating();
	    },
	    20000))
	    << "the world never finished";
	play.tapWidget("newgame");
	ASSERT_FALSE(demo->isMenuShown());
	play.step(30);
	play.key(KEY_SPACE); // paused: the worker stays where it is
	ASSERT_TRUE(demo->isPaused());

	TileGrid* grid = demo->getTileGrid();
	Character* worker = demo->getWorld()->getCharacters().at(0);
	const Point start = worker->getTile();
	const Point chest = demo->getShop()->getTile();
	// Tiles in view, clear of the worker and the chest: blocked ones to dig, aimed at on their
	// front face, and open ones to explore, aimed at on their back wall where the pick finds them
	const vec3 eye = demo->getCamera()->getPosition();
	const auto aim = [&](const Point& t) { return vec3(t.x + 0.5f, t.y + 0.5f, grid->isBlocked(t) ? 0.0f : -3.0f); };
	std::vector<Point> blocked, open;
	for(int y = start.y - 3; y <= start.y + 3; ++y) {
		for(int x = start.x - 6; x <= start.x + 6; ++x) {
			const Point t(x, y);
			if(std::abs(x - start.x) < 2 || std::abs(x - chest.x) < 2 || !demo->getVisibility()->isVisible(t)) continue;
			if(grid->pick(Ray(eye, (aim(t) - eye).normalised())) == t)
				(grid->getKind(t) == TileGrid::SOLID ? blocked : open).push_back(t);
		}
	}
	ASSERT_GE(blocked.size(), 2u);
	ASSERT_GE(open.size(), 2u);

	for(bool throughWindow : {false, true}) {
		SCOPED_TRACE(throughWindow ? "through the window's events" : "within one step of the input state");
		const auto tapAt = [&](const Point& pixel) {
			if(throughWindow)
				play.tapThroughWindow(pixel);
			else
				play.tap(pixel);
		};
		const auto tapWidget = [&](const char* name) {
			const Rect& r = demo->getGui()->getWidget<gui::Widget>(name)->getRect();
			tapAt(Point(r.x + r.w / 2, r.y + r.h / 2));
		};
		const int n = throughWindow ? 1 : 0;

		tapWidget("digtool");
		EXPECT_EQ(demo->getTool(), DigOverlay::ORDER_DIG);
		tapAt(play.worldPixel(aim(blocked[n])));
		EXPECT_EQ(demo->getDigOverlay()->getOrder(blocked[n]), DigOverlay::ORDER_DIG);

		play.key(KEY_ESCAPE); // puts the tool away
		ASSERT_EQ(demo->getTool(), -1);
		tapAt(play.worldPixel(aim(open[n])));
		const std::vector<Point>& markers = demo->getWorld()->getExploreMarkers();
		EXPECT_NE(std::find(markers.begin(), markers.end(), open[n]), markers.end());

		tapAt(play.worldPixel(worker->getPosition() + vec3(0, 0.8f, 0)));
		EXPECT_EQ(demo->getShownCharacter(), worker);
		play.key(KEY_ESCAPE); // the panel goes
		ASSERT_EQ(demo->getShownCharacter(), nullptr);

		tapAt(play.worldPixel(demo->getShop()->getPosition() + vec3(0, 0.5f, 0)));
		EXPECT_TRUE(demo->getShop()->isVisible());
		play.key(KEY_F3); // the shop closes
		ASSERT_FALSE(demo->getShop()->isVisible());
	}
	delete demo;
}

// The names that lead to no save file: a named pipe, a folder, a loop of symbolic links and a
// symbolic link to nothing
enum Hostile { PIPE, FOLDER, LOOP, DANGLING };

struct HostileName {
	Hostile kind;
	const char* reason; // as the loader reports it
};
const HostileName HOSTILE_NAMES[] = {
    {PIPE, "a named pipe, not a file"},
    {FOLDER, "a directory, not a file"},
    {LOOP, "a loop of symbolic links"},
    {DANGLING, "a symbolic link to nothing"},
};

// Puts the hostile kind of name in place of the file and takes it away again. A pipe has a
// watcher at its other end, so a reader that opened it would be let go (and found out)
// instead of waiting for ever.
class HostileFile {
public:
	HostileFile(Hostile kind, const std::string& name) : m_name(name), m_other(name + ".other") {
		switch(kind) {
			case PIPE:
				m_fifo.reset(new testing_fifo::WatchedFifo(name));
				m_made = m_fifo->made();
				break;
			case FOLDER:
				m_made = std::filesystem::create_directory(name);
				break;
			case LOOP:
				m_made = symlink(m_other.c_str(), name.c_str()) == 0 && symlink(name.c_str(), m_other.c_str()) == 0;
				break;
			case DANGLING:
				m_made = symlink("gone.sav", name.c_str()) == 0;
				break;
		}
	}
	~HostileFile() {
		m_fifo.reset();
		std::error_code ignored;
		std::filesystem::remove(m_name, ignored);
		std::filesystem::remove(m_other, ignored);
	}
	bool made() const { return m_made; }
	bool pipeOpened() const { return m_fifo && m_fifo->opened(); }

private:
	std::string m_name, m_other;
	std::unique_ptr<testing_fifo::WatchedFifo> m_fifo;
	bool m_made = false;
};

// The console's lines that hold text, oldest first; with a marker, only those printed after
// the newest line holding the marker
std::vector<std::string> consoleLines(Console* console, const std::string& text, const std::string& marker = "") {
	console->drainOutput();
	std::vector<std::string> lines;
	for(unsigned i = 0; i < console->getOutput().size(); ++i) {
		const std::string line = console->getOutput().get(i).c_str();
		if(!marker.empty() && line.find(marker) != std::string::npos) break;
		if(line.find(text) != std::string::npos) lines.insert(lines.begin(), line);
	}
	return lines;
}

// At start-up a name in place of "exit.sav" that leads to no file is refused with one line,
// and a new world is generated instead
TEST_F(Play, AnExitSaveThatIsNoFileIsRefusedWithOneLine) {
	for(const HostileName& hostile : HOSTILE_NAMES) {
		SCOPED_TRACE(hostile.reason);
		HostileFile file(hostile.kind, "exit.sav");
		ASSERT_TRUE(file.made());
		Demo* demo = new Demo();
		Player play(demo);
		play.step();
		EXPECT_TRUE(demo->isGenerating()) << "no new game was started";
		EXPECT_FALSE(demo->getGui()->getWidget<gui::Button>("continue")->isEnabled());
		EXPECT_EQ(
		    consoleLines(demo->getConsole(), "exit.sav"),
		    std::vector<std::string>{std::string("Error: Cannot read save file exit.sav (") + hostile.reason + ")"});
		EXPECT_FALSE(file.pipeOpened()) << "the named pipe was opened";
		delete demo;
	}
}

// The quick load of such a "quick.sav" says why in one line and changes nothing in the
// running game
class QuickLoad : public testing_play::RoomGame {};

TEST_F(QuickLoad, AQuickSaveThatIsNoFileIsRefusedWithOneLine) {
	resume();
	play->key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	const Snapshot before = snapshot(demo);
	for(const HostileName& hostile : HOSTILE_NAMES) {
		SCOPED_TRACE(hostile.reason);
		HostileFile file(hostile.kind, "quick.sav");
		ASSERT_TRUE(file.made());
		const std::string marker = std::string("[quick load of ") + hostile.reason + "]";
		printf("%s\n", marker.c_str());
		fflush(stdout);
		play->key(KEY_F7);
		EXPECT_EQ(
		    consoleLines(demo->getConsole(), "quick.sav", marker),
		    std::vector<std::string>{std::string("Error: Cannot read save file quick.sav (") + hostile.reason + ")"});
		EXPECT_FALSE(file.pipeOpened()) << "the named pipe was opened";
		expectSame(snapshot(demo), before);
		EXPECT_FALSE(demo->isMenuShown());
	}
}

// What can stand at the name of a save's temporary file: a named pipe (with a reader at its
// other end, so that a save written into it would neither hang nor go unnoticed), a symbolic
// link to the other save, a symbolic link to nothing
enum Temporary { TEMPORARY_PIPE, TEMPORARY_LINK, TEMPORARY_DANGLING };
const char* const TEMPORARY_NAMES[] = {"a named pipe", "a link to the other save", "a link to nothing"};

class HostileTemporary {
public:
	HostileTemporary(Temporary kind, const std::string& save, const std::string& other) : m_name(save + ".tmp") {
		switch(kind) {
			case TEMPORARY_PIPE:
				m_fifo.reset(new testing_fifo::ReadWatchedFifo(m_name));
				m_made = m_fifo->made();
				break;
			case TEMPORARY_LINK:
				m_made = symlink(other.c_str(), m_name.c_str()) == 0;
				break;
			case TEMPORARY_DANGLING:
				m_made = symlink("gone.sav", m_name.c_str()) == 0;
				break;
		}
	}
	~HostileTemporary() {
		m_fifo.reset();
		std::error_code ignored;
		std::filesystem::remove(m_name, ignored);
	}
	bool made() const { return m_made; }
	bool pipeOpened() const { return m_fifo && m_fifo->opened(); }

private:
	std::string m_name;
	std::unique_ptr<testing_fifo::ReadWatchedFifo> m_fifo;
	bool m_made = false;
};

std::vector<uint8_t> fileBytes(const char* name) {
	std::vector<uint8_t> bytes;
	if(FILE* f = fopen(name, "rb")) {
		int c;
		while((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
		fclose(f);
	}
	return bytes;
}

// The save is a file of its own (no link) that the game reads back
testing::AssertionResult isWholeSave(const char* name) {
	struct stat info;
	if(lstat(name, &info) != 0 || !S_ISREG(info.st_mode)) return testing::AssertionFailure() << name << " is no file";
	const std::vector<uint8_t> bytes = fileBytes(name);
	SavedGame game;
	std::string problem;
	if(savefile::decode(bytes.data(), bytes.size(), 256, game, problem) != savefile::VALID)
		return testing::AssertionFailure() << name << " does not read back: " << problem;
	return testing::AssertionSuccess();
}

// F5 with such a name in place of "quick.sav.tmp": the quick save is written whole into a new
// file of its own, "exit.sav" stays as it was and the pipe is left alone
class QuickSave : public testing_play::RoomGame {};

TEST_F(QuickSave, WhatStandsAtTheTemporaryNameNeitherHoldsNorMisleadsTheSave) {
	resume();
	play->key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	const std::vector<uint8_t> exitSave = fileBytes("exit.sav");
	ASSERT_FALSE(exitSave.empty());
	for(Temporary kind : {TEMPORARY_PIPE, TEMPORARY_LINK, TEMPORARY_DANGLING}) {
		SCOPED_TRACE(TEMPORARY_NAMES[kind]);
		play->key(KEY_F5); // a quick save to replace
		ASSERT_TRUE(isWholeSave("quick.sav"));
		HostileTemporary temporary(kind, "quick.sav", "exit.sav");
		ASSERT_TRUE(temporary.made());
		const std::string marker = std::string("[quick save over ") + TEMPORARY_NAMES[kind] + "]";
		printf("%s\n", marker.c_str());
		fflush(stdout);
		play->key(KEY_F5);
		EXPECT_EQ(consoleLines(demo->getConsole(), "quick.sav", marker), std::vector<std::string>{"Saved quick.sav"});
		EXPECT_TRUE(isWholeSave("quick.sav"));
		EXPECT_EQ(fileBytes("exit.sav"), exitSave);
		EXPECT_FALSE(exists("gone.sav"));
		EXPECT_FALSE(temporary.pipeOpened()) << "the save was written into the pipe";
	}
}

// The save on leaving through the menu, with such a name in place of "exit.sav.tmp"
class LeavingSave : public testing_play::RoomGame, public testing::WithParamInterface<Temporary> {};

TEST_P(LeavingSave, WhatStandsAtTheTemporaryNameNeitherHoldsNorMisleadsTheSave) {
	const std::vector<uint8_t> quickSave = {'T', 'Q', 'M', '2', 'q', 'u', 'i', 'c', 'k'};
	FILE* f = fopen("quick.sav", "wb");
	ASSERT_NE(f, nullptr);
	fwrite(quickSave.data(), 1, quickSave.size(), f);
	fclose(f);
	HostileTemporary temporary(GetParam(), "exit.sav", "quick.sav");
	ASSERT_TRUE(temporary.made());
	ASSERT_TRUE(demo->isMenuShown());
	play->clickWidget("exit");
	EXPECT_EQ(consoleLines(demo->getConsole(), "exit.sav"), std::vector<std::string>{"Saved exit.sav"});
	EXPECT_TRUE(isWholeSave("exit.sav"));
	EXPECT_EQ(fileBytes("quick.sav"), quickSave);
	EXPECT_FALSE(exists("gone.sav"));
	EXPECT_FALSE(temporary.pipeOpened()) << "the save was written into the pipe";
}

INSTANTIATE_TEST_SUITE_P(Temporaries, LeavingSave, testing::Values(TEMPORARY_PIPE, TEMPORARY_LINK, TEMPORARY_DANGLING));

// An "exit.sav" that was refused at the start is still the player's game: before the save on
// leaving replaces it, it is kept aside under the name the log gives, once
enum Refusal { DAMAGED, OTHER_MAP_SIZE };

class RefusedExitSave : public testing_play::NewWorldGame, public testing::WithParamInterface<Refusal> {
protected:
	void SetUp() override {
		prepare("zsize.def", "map.size = (64, 48)\n");
		if(!m_game || HasFatalFailure()) return;
		SavedGame g;
		g.width = 64;
		g.height = GetParam() == OTHER_MAP_SIZE ? 40 : 48;
		g.kinds.assign(g.width * g.height, 2);
		g.types.assign(g.width * g.height, 0);
		g.visibility.assign(g.width * g.height, 0);
		g.orders.assign(g.width * g.height, 0);
		refused = savefile::encode(g);
		if(GetParam() == DAMAGED) refused.resize(refused.size() / 2);
		FILE* f = fopen("exit.sav", "wb");
		ASSERT_NE(f, nullptr);
		fwrite(refused.data(), 1, refused.size(), f);
		fclose(f);
		startDemo();
	}
	std::vector<uint8_t> refused;
};

TEST_P(RefusedExitSave, IsKeptAsideOnceBeforeTheSaveOnLeaving) {
	play->step();
	const char* refusal = GetParam() == DAMAGED ? "Error: Save file exit.sav is damaged ("
	                                            : "Error: Saved game exit.sav has a different map size";
	ASSERT_TRUE(printed(demo->getConsole(), refusal));
	ASSERT_TRUE(generate());
	play->clickWidget("newgame");
	for(int i = 0; i < 6 && !demo->isMenuShown(); ++i) play->key(KEY_ESCAPE);
	ASSERT_TRUE(demo->isMenuShown());
	EXPECT_EQ(fileBytes("exit.sav"), refused) << "kept in place until a save would replace it";
	play->clickWidget("exit");
	EXPECT_EQ(consoleLines(demo->getConsole(), "exit.sav."),
	          std::vector<std::string>{"Warning: The refused exit.sav is kept as exit.sav.refused"});
	EXPECT_TRUE(printed(demo->getConsole(), "Saved exit.sav"));
	EXPECT_EQ(fileBytes("exit.sav.refused"), refused);
	EXPECT_TRUE(isWholeSave("exit.sav"));
	// Once: a later save replaces the new game's file and nothing else
	EXPECT_TRUE(demo->saveGame("exit.sav"));
	EXPECT_EQ(consoleLines(demo->getConsole(), "exit.sav.").size(), 1u);
	EXPECT_EQ(fileBytes("exit.sav.refused"), refused);
	EXPECT_FALSE(exists("exit.sav.refused2"));
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedExitSave, testing::Values(DAMAGED, OTHER_MAP_SIZE));

} // namespace

namespace {

// Reads what the program printed until the text appears, the stream ends or the time is up
bool readUntil(int fd, std::string& text, const char* wanted, int seconds) {
	for(int waited = 0; waited < seconds * 10; ++waited) {
		if(text.find(wanted) != std::string::npos) return true;
		pollfd p = {fd, POLLIN, 0};
		if(poll(&p, 1, 100) <= 0) continue;
		char buffer[4096];
		const ssize_t n = read(fd, buffer, sizeof buffer);
		if(n <= 0) break;
		text.append(buffer, (size_t)n);
	}
	return text.find(wanted) != std::string::npos;
}

// An X server of its own for a game program: its display name, or an empty one
pid_t startXvfb(std::string& display) {
	display.clear();
	int displayPipe[2];
	if(pipe(displayPipe) != 0) return -1;
	const pid_t server = fork();
	if(server < 0) return -1;
	if(server == 0) {
		close(displayPipe[0]);
		const std::string fd = std::to_string(displayPipe[1]);
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
		       (char*)nullptr);
		_exit(127);
	}
	close(displayPipe[1]);
	std::string number;
	if(readUntil(displayPipe[0], number, "\n", 30)) display = ":" + number.substr(0, number.find('\n'));
	close(displayPipe[0]);
	return server;
}

// The game program in the folder on the display; its standard output comes through the pipe
pid_t startGame(const std::string& folder, const std::string& display, int& output) {
	int pipeEnds[2];
	if(pipe(pipeEnds) != 0) return -1;
	const pid_t game = fork();
	if(game < 0) return -1;
	if(game == 0) {
		close(pipeEnds[0]);
		dup2(pipeEnds[1], 1);
		if(chdir(folder.c_str()) != 0) _exit(127);
		setenv("DISPLAY", display.c_str(), 1);
		setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
		setenv("ALSOFT_DRIVERS", "null", 1);
		setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
		execl(BURROW_BINARY_DIR "/burrowdeep", "burrowdeep", (char*)nullptr);
		_exit(127);
	}
	close(pipeEnds[1]);
	output = pipeEnds[0];
	return game;
}

// Waits up to the time for the process to end; its status, or -1 when it still runs
int waitFor(pid_t process, int seconds) {
	for(int i = 0; i < seconds * 10; ++i) {
		int status = 0;
		if(waitpid(process, &status, WNOHANG) == process) return status;
		usleep(100000);
	}
	return -1;
}

// The program opens its window of 1280 by 1024 named "Burrowdeep", with its sound started, and
// resumes "exit.sav"; closing the window ends it at once, with 0 and the sound shut down, and
// without a save
TEST(Program, OpensItsWindowAndEndsWhenItIsClosed) {
	if(system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
	const std::filesystem::path folder = testing_paths::scratch("program");
	std::filesystem::create_directory(folder / "data");
	for(const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path() / "data"))
		std::filesystem::create_symlink(entry.path(), folder / "data" / entry.path().filename());
	FILE* size = fopen((folder / "data" / "zroom.def").c_str(), "w");
	ASSERT_NE(size, nullptr);
	fputs("map.size = (64, 48)\n", size);
	fclose(size);
	SavedGame room;
	room.camera = vec3(32, 23, 8);
	room.chest = vec3(27.5f, 20, -2);
	room.width = 64;
	room.height = 48;
	room.kinds.assign(64 * 48, 2);
	room.types.assign(64 * 48, 0);
	room.visibility.assign(64 * 48, 255);
	room.orders.assign(64 * 48, 0);
	for(int y = 20; y <= 25; ++y)
		for(int x = 20; x <= 45; ++x) room.kinds[x + y * 64] = 1;
	const std::vector<uint8_t> saved = savefile::encode(room);
	FILE* save = fopen((folder / "exit.sav").c_str(), "wb");
	ASSERT_NE(save, nullptr);
	fwrite(saved.data(), 1, saved.size(), save);
	fclose(save);

	std::string display;
	const pid_t server = startXvfb(display);
	ASSERT_GT(server, 0);
	ASSERT_FALSE(display.empty()) << "Xvfb did not start";
	int output = -1;
	const pid_t game = startGame(folder.string(), display, output);
	ASSERT_GT(game, 0);
	std::string log;
	const bool running = readUntil(output, log, "Loading gui", 120);
	Point window(0, 0);
	for(int i = 0; running && i < 300 && window == Point(0, 0); ++i) {
		if(!testing_x::windowSize(display, "Burrowdeep", window.x, window.y)) usleep(100000);
	}
	readUntil(output, log, "Audio systems initialised", 30);
	// Closing the window
	kill(game, SIGTERM);
	const int status = waitFor(game, 60);
	if(status < 0) {
		kill(game, SIGKILL);
		waitpid(game, nullptr, 0);
	}
	readUntil(output, log, "\n\n\n", 1);
	close(output);
	kill(server, SIGKILL);
	waitpid(server, nullptr, 0);
	ASSERT_TRUE(running) << log;
	EXPECT_EQ(window, Point(1280, 1024));
	ASSERT_GE(status, 0) << "the game did not end when its window was closed";
	ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
	EXPECT_EQ(WEXITSTATUS(status), 0);
	EXPECT_NE(log.find("Audio systems initialised"), std::string::npos) << log;
	EXPECT_NE(log.find("Audio systems shut down\n"), std::string::npos) << log;
	EXPECT_EQ(log.find("Saved "), std::string::npos) << log;
	std::vector<uint8_t> after;
	if(FILE* f = fopen((folder / "exit.sav").c_str(), "rb")) {
		int c;
		while((c = fgetc(f)) != EOF) after.push_back((uint8_t)c);
		fclose(f);
	}
	EXPECT_EQ(after, saved) << "closing the window saves nothing";
}

// The X server ends under a running game (as when a desktop login ends): the game ends at
// once instead of spinning in its exit handlers
TEST(LostDisplay, TheGameEndsWhenItsXServerGoesAway) {
	if(system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
	const std::string folder = testing_paths::scratch("lost");
	std::filesystem::create_directory_symlink(std::filesystem::current_path() / "data",
	                                          std::filesystem::path(folder) / "data");
	std::string display;
	const pid_t server = startXvfb(display);
	ASSERT_GT(server, 0);
	ASSERT_FALSE(display.empty()) << "Xvfb did not start";

	int output = -1;
	const pid_t game = startGame(folder, display, output);
	ASSERT_GT(game, 0);
	std::string log;
	// The console passes the log on from the first step on: the game is running
	const bool running = readUntil(output, log, "Loading gui", 120);
	kill(server, SIGKILL);
	waitpid(server, nullptr, 0);
	ASSERT_TRUE(running) << log;

	int status = 0;
	pid_t ended = 0;
	for(int i = 0; i < 300 && ended == 0; ++i) {
		ended = waitpid(game, &status, WNOHANG);
		if(ended == 0) usleep(100000);
	}
	if(ended == 0) {
		kill(game, SIGKILL);
		waitpid(game, nullptr, 0);
		FAIL() << "the game kept running without its display";
	}
	readUntil(output, log, "\n\n\n", 1); // the rest, up to the end of the stream
	close(output);
	ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
	EXPECT_EQ(WEXITSTATUS(status), 1);
	EXPECT_NE(log.find("Error: Lost the connection to the display"), std::string::npos) << log;
	// No game was started yet (the menu was up): nothing to save
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "exit.sav"));
}

} // namespace
