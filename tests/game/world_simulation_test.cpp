// Whole games played by script, twice in one process: once with the world controller's fast
// ways (maps brought up to date where tiles changed, the overlay's reachable bits taken from the
// maps' lists of changes, the kept orders that answer the workers' searches for work) and once
// with the plain ones that look at everything each time (World::setFastRefresh (false)). Many
// workers with the game's own models dig, block, cut slopes, explore, fall, claim each other's
// orders and haul gold while the script places and clears orders, edits tiles, changes job
// flags, saves and loads. Both games must be the same step by step: every worker's position,
// job, path and map, every map's flags, every order byte and item, the log (but for the
// measured search times) and the save files. Each game starts from resources made afresh, so
// that neither inherits what the other left behind in the process.
#include "tests/game/world_fixture.h"

#include "base/src/random.h"
#include "game/demo.h"
#include "game/shop.h"
#include "game/traversal.h"
#include "src/model/model.h"
#include "src/scene/resources.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
const float STEP = 1.0f / 60;

struct Scenario {
	const char* name;
	bool cave; // a random cave, else galleries cut into sections by walls
	int width, height;
	int workers;
	int orders; // dig orders placed at the start
	int steps;
	int saveAt; // the step at which both games are saved and loaded again
	unsigned seed;
	bool hauls; // the chest lies where workers find gold to bring
};

// Galleries two rows high over three-row floors with holes at alternating columns, slopes here
// and there, and solid walls that seal sections (workers dig through them)
std::unique_ptr<TileGrid> galleries(int w, int h, std::mt19937& random) {
	std::unique_ptr<TileGrid> grid(new TileGrid(w, h, 32));
	std::vector<uint8_t> kinds((size_t)w * h, TileGrid::SOLID), types((size_t)w * h, 0);
	for(int y = 1; y < h - 1; ++y)
		for(int x = 1; x < w - 1; ++x) {
			const bool floor = y % 3 == 0 && x % 6 != (y / 3 % 2) * 3;
			const bool wall = x % 32 == 0;
			kinds[x + y * w] = floor || wall                     ? TileGrid::SOLID
			                   : x % 11 == 5 && y % 3 == 1 ? TileGrid::SLOPE
			                                                     : TileGrid::EMPTY;
			types[x + y * w] = (uint8_t)(random() % 3);
		}
	grid->load(kinds.size(), kinds.data(), types.data());
	grid->fixSlopes(Point(0, 0), Point(w, h));
	return grid;
}

std::unique_ptr<TileGrid> cave(int w, int h, std::mt19937& random) {
	std::unique_ptr<TileGrid> grid = testing_world::randomCave(random, w, h, 60);
	std::vector<uint8_t> types((size_t)w * h);
	for(uint8_t& t : types) t = (uint8_t)(random() % 3);
	grid->load(types.size(), grid->getKindData(), types.data());
	return grid;
}

// One game as seen from outside, step by step
struct Game {
	std::vector<uint64_t> steps;
	std::vector<std::string> log;
	std::vector<std::string> saves;
	size_t floods = 0;
};

struct Digest {
	uint64_t value = 1469598103934665603ull;
	void add(uint64_t v) { value = (value ^ v) * 1099511628211ull; }
	void add(float f) {
		uint32_t bits;
		memcpy(&bits, &f, sizeof(bits));
		add((uint64_t)bits);
	}
	void add(const Point& p) { add((uint64_t)(uint32_t)p.x << 32 | (uint32_t)p.y); }
	void add(const uint8_t* bytes, size_t n) {
		for(size_t i = 0; i < n; ++i) add((uint64_t)bytes[i] << 32 | i);
	}
};

std::string readFile(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WorldSimulationTest : public testing::Test {
protected:
	void TearDown() override {
		LogCapture quiet;
		GameGlobals::reset();
		resources.reset();
	}

	// Every game of a comparison starts from the same state, whatever the process did before:
	// the resources are made anew, so each model and the animation bank its workers share are
	// loaded afresh (every worker ever made adds its clips to the bank, and a bank that differs
	// can lead the games apart), and the item definitions are read again
	void startAfresh() {
		std::unique_ptr<TestWorld> warm;
		LogCapture quiet;
		GameGlobals::reset();
		tilesetModel.reset();
		resources.reset(new Resources());
		resources->models.addPath("data");
		GameGlobals::resources = resources.get();
		script::Variable definitions;
		runScriptDirectory(definitions, "data", "def");
		script::Variable& items = GameGlobals::variables["items"];
		items = definitions["items"];
		for(auto it = items.begin(); it != items.end(); ++it) (*it->value)["id"] = (int)it->key;
		// Every model is loaded (and logged) before the game starts, and the workers' bank
		// already holds every clip twice, as each game then finds them
		delete new Character();
		warm.reset(new TestWorld(std::vector<std::string>{"#"}));
		for(const char* name : {"gold", "axe0", "axe1", "axe2", "bag0"}) delete warm->world->spawnItem(name);
		delete new Shop(nullptr, warm->world.get(), script::Variable());
		tilesetModel.reset(new base::bmodel::Model());
		quiet.text();
		warm.reset();
	}

	Game play(const Scenario& s, bool fast);

	std::unique_ptr<Resources> resources;
	std::unique_ptr<base::bmodel::Model> tilesetModel;
};

Game WorldSimulationTest::play(const Scenario& s, bool fast) {
	startAfresh();
	Game game;
	std::mt19937 random(s.seed);
	base::srand(s.seed);
	TestWorld t(s.cave ? cave(s.width, s.height, random) : galleries(s.width, s.height, random));
	World& world = *t.world;
	TileGrid& grid = *t.grid;
	DigOverlay& overlay = *t.overlay;
	world.setFastRefresh(fast);
	const int w = s.width, h = s.height;
	std::unique_ptr<Shop> shop;
	// One folder for both games, so that the log names the same files
	const std::string folder = testing_paths::scratch(s.name);

	LogCapture log;
	// Tile types: soft earth, ore that drops a gold now and then, and hard rock full of gold
	for(int type = 0; type < 3; ++type) {
		script::Variable definition;
		definition["hardness"] = 1.0 + 2 * type;
		if(type == 1) definition["spawn"]["gold"] = 30.0;
		if(type == 2) definition["spawn"]["gold"] = vec2(100, 2);
		grid.addTileset(definition, tilesetModel.get(), nullptr);
	}
	TraversalMap probe(&grid);
	std::vector<Point> standable;
	for(int y = 1; y < h - 1; ++y)
		for(int x = 1; x < w - 1; ++x)
			if(probe.canStand(x, y)) standable.push_back(Point(x, y));
	auto anyTile = [&] { return Point(1 + (int)(random() % (w - 2)), 1 + (int)(random() % (h - 2))); };

	const Point chest = standable[random() % standable.size()];
	shop.reset(new Shop(nullptr, &world, script::Variable()));
	shop->setPosition(vec3(chest.x + 0.5f, (float)chest.y, -2));
	world.setShop(shop.get());
	const char* tools[] = {"axe0", "axe1", "axe2", nullptr};
	const unsigned flagSets[] = {Character::JOB_DIG | Character::JOB_HAUL, Character::JOB_DIG, 15,
	                             Character::JOB_HAUL | Character::JOB_EXPLORE, Character::JOB_DIG | Character::JOB_HAUL};
	for(int i = 0; i < s.workers; ++i) {
		Character* c = world.spawnCharacter(standable[random() % standable.size()]);
		if(const char* tool = tools[random() % 4]) c->equip(world.spawnItem(tool));
		if(random() % 4 == 0) c->equip(world.spawnItem("bag0"));
		c->setJobFlags(flagSets[random() % 5]);
	}
	for(int placed = 0, tries = 0; placed < s.orders && tries < 100000; ++tries) {
		const Point p = anyTile();
		if(!grid.isBlocked(p) || overlay.getOrder(p)) continue;
		overlay.setOrder(p, DigOverlay::ORDER_DIG);
		++placed;
	}
	world.ordersChanged();
	world.syncActiveNodes(t.active);

	for(int step = 0; step < s.steps; ++step) {
		t.step(STEP);
		// The player's hand, every few steps
		if(step % 7 == 3) {
			const Point a = anyTile();
			const Point b(a.x + (int)(random() % 5) - 2, a.y + (int)(random() % 3) - 1);
			switch(random() % 10) {
				case 0:
				case 1:
				case 2:
					overlay.setOrders(a, b, DigOverlay::ORDER_DIG);
					break;
				case 3:
					overlay.setOrders(a, b, DigOverlay::ORDER_BLOCK);
					break;
				case 4:
					overlay.setOrders(a, b, DigOverlay::ORDER_SLOPE);
					break;
				case 5:
					overlay.setOrders(a, b, 0);
					break;
				case 6:
					world.toggleExploreMarker(a);
					break;
				case 7:
					if(!world.getCharacters().empty())
						world.getCharacters()[random() % world.getCharacters().size()]->setJobFlags(
						    flagSets[random() % 5]);
					break;
				case 8: {
					// The debug hand edits a tile and the world refreshes around it
					const int kind = 1 + (int)(random() % 3);
					grid.setTile(a, kind, (int)(random() % 3));
					world.tileChanged(a);
					break;
				}
				case 9:
					world.refreshArea(Rect(0, 0, w, h));
					break;
			}
			world.ordersChanged();
		}
		if(step == s.saveAt) {
			const std::string path = folder + "/game.sav";
			vec3 camera(1, 2, 3);
			EXPECT_TRUE(world.save(path.c_str(), camera));
			game.saves.push_back(readFile(path));
			t.active.clear();
			EXPECT_TRUE(world.load(path.c_str(), camera));
			world.syncActiveNodes(t.active);
		}

		Digest d;
		for(const Character* c : world.getCharacters()) {
			d.add(c->getPosition().x);
			d.add(c->getPosition().y);
			d.add((uint64_t)c->getJobState() << 32 | (uint32_t)c->getCarriedGold());
			d.add(c->getJobTile());
			d.add((uint64_t)c->getPath().size() << 32 | c->getPathIndex());
			for(const Point& p : c->getPath()) d.add(p);
			const auto& maps = world.getTraversalMaps();
			size_t index = 0;
			while(index < maps.size() && maps[index].map != c->getTraversalMap()) ++index;
			d.add((uint64_t)index);
		}
		for(const World::MapEntry& e : world.getTraversalMaps()) {
			d.add((uint64_t)e.users << 32 | (uint64_t)e.registered << 16);
			d.add((uint64_t)e.map->getAccessibleCount());
			d.add(e.map->getFlagData(), (size_t)w * h);
		}
		d.add(overlay.getData(), overlay.getSize());
		for(const Item* i : world.getGoldItems()) {
			d.add(i->getPosition().x);
			d.add(i->getPosition().y);
		}
		d.add((uint64_t)world.getEquipmentItems().size() << 32 | (uint32_t)shop->getGold());
		game.steps.push_back(d.value);
	}
	const std::string path = folder + "/end.sav";
	EXPECT_TRUE(world.save(path.c_str(), vec3(0, 0, 0)));
	game.saves.push_back(readFile(path));
	game.floods = world.getFloodCount();
	// The measured search times differ from run to run
	const std::string text = log.text();
	for(size_t at = 0, end; at < text.size(); at = end + 1) {
		end = text.find('\n', at);
		if(end == std::string::npos) end = text.size();
		std::string line = text.substr(at, end - at);
		const size_t time = line.find(" Time: ");
		if(time != std::string::npos) line.erase(time);
		game.log.push_back(line);
	}
	{
		LogCapture quiet;
		world.clear();
		t.active.clear();
	}
	return game;
}
} // namespace

TEST_F(WorldSimulationTest, FastAndPlainGamesAreTheSameStepByStep) {
	const Scenario scenarios[] = {
	    {"galleries", false, 96, 48, 40, 400, 1200, 500, 11, true},
	    {"crowded galleries", false, 64, 36, 100, 300, 900, 300, 12, true},
	    {"cave", true, 64, 48, 40, 400, 1200, 700, 13, false},
	};
	for(const Scenario& s : scenarios) {
		SCOPED_TRACE(s.name);
		const Game plain = play(s, false);
		const Game fast = play(s, true);
		ASSERT_EQ(plain.steps.size(), fast.steps.size());
		for(size_t i = 0; i < plain.steps.size(); ++i) ASSERT_EQ(plain.steps[i], fast.steps[i]) << "step " << i;
		EXPECT_TRUE(plain.saves == fast.saves);
		for(size_t i = 0; i < std::min(plain.log.size(), fast.log.size()); ++i)
			ASSERT_EQ(plain.log[i], fast.log[i]) << "line " << i;
		ASSERT_EQ(plain.log.size(), fast.log.size());
		// The games were busy: orders were found by searching, tiles dug and gold carried off
		auto count = [&](const char* start) {
			return std::count_if(plain.log.begin(), plain.log.end(),
			                     [&](const std::string& line) { return line.compare(0, strlen(start), start) == 0; });
		};
		EXPECT_GT(count("Found path to dig"), 100);
		EXPECT_GT(count("Dig tile"), 150);
		EXPECT_GT(count("Falling"), 4);
		if(s.hauls) {
			EXPECT_GT(count("Found path to gold"), 20);
		}
		EXPECT_LT(fast.floods, plain.floods);
	}
}

// The workers' search for orders elsewhere in their map, with the kept orders and collected
// afresh, from many tiles of one world while the orders, the claims, the workers and the tiles
// change between the searches: the same goal, path and number of goals every time
TEST_F(WorldSimulationTest, KeptOrdersGiveTheSearchesOfOrdersCollectedAfresh) {
	struct Case {
		const char* name;
		bool cave;
		int width, height;
		int orders; // placed at the start, a tenth of them taken away and placed again each round
		int workers;
		int claims; // orders claimed by random workers each round
	};
	const Case cases[] = {
	    {"dense galleries", false, 160, 96, 1500, 40, 60},
	    {"sparse galleries", false, 256, 128, 40, 40, 10},
	    {"claimed galleries", false, 96, 48, 200, 60, 150},
	    {"cave", true, 96, 64, 400, 30, 40},
	};
	startAfresh();
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::mt19937 random(7);
		TestWorld t(c.cave ? cave(c.width, c.height, random) : galleries(c.width, c.height, random));
		World& world = *t.world;
		const int w = c.width, h = c.height;
		std::unique_ptr<LogCapture> quiet(new LogCapture());
		TraversalMap probe(t.grid.get());
		std::vector<Point> standable;
		for(int y = 1; y < h - 1; ++y)
			for(int x = 1; x < w - 1; ++x)
				if(probe.canStand(x, y)) standable.push_back(Point(x, y));
		std::vector<Character*> workers;
		for(int i = 0; i < c.workers; ++i) {
			workers.push_back(world.spawnCharacter(standable[random() % standable.size()]));
			workers.back()->setJobFlags(0);
		}
		auto anyTile = [&] { return Point(1 + (int)(random() % (w - 2)), 1 + (int)(random() % (h - 2))); };
		std::vector<Point> orders;
		auto place = [&](int n) {
			for(int tries = 0; n > 0 && tries < 100000; ++tries) {
				const Point p = anyTile();
				if(!t.grid->isBlocked(p) || t.overlay->getOrder(p)) continue;
				t.overlay->setOrder(p, random() % 5 ? DigOverlay::ORDER_DIG : DigOverlay::ORDER_SLOPE);
				if(t.overlay->getOrder(p)) orders.push_back(p), --n;
			}
		};
		place(c.orders);
		size_t searches = 0, found = 0;
		for(int round = 0; round < 12; ++round) {
			// Orders taken away and placed, claims given and released, tiles dug and blocked
			for(int i = 0; i < c.orders / 10 && !orders.empty(); ++i) {
				const size_t k = random() % orders.size();
				t.overlay->setOrder(orders[k], 0);
				orders.erase(orders.begin() + k);
			}
			place(c.orders / 10);
			for(int i = 0; i < c.claims && !orders.empty(); ++i)
				world.reserveTile(orders[random() % orders.size()], random() % 4 ? workers[random() % workers.size()] : nullptr);
			for(int i = 0; i < 3; ++i) {
				const Point p = anyTile();
				t.grid->setTile(p, random() % 2 ? TileGrid::EMPTY : TileGrid::SOLID, 0);
				world.tileChanged(p);
			}
			if(round % 4 == 3) world.ordersChanged();
			quiet.reset();
			for(Character* worker : workers) {
				// Somewhere in its area, on the ground or partway up a step
				const TraversalMap* map = worker->getTraversalMap();
				if(!map) continue;
				Point to = worker->getTile();
				for(int tries = 0; tries < 200; ++tries) {
					const Point p = standable[random() % standable.size()];
					if(map->isAccessible(p)) {
						to = p;
						break;
					}
				}
				worker->setPosition(vec3(to.x + 0.5f, (float)to.y + (random() % 3) * 0.3f, -1));
				const Point here((int)std::floor(worker->getPosition().x), (int)std::floor(worker->getPosition().y));
				std::vector<Point> paths[2];
				World::OrderPath results[2];
				{
					LogCapture searching;
					for(int fast = 0; fast < 2; ++fast) {
						world.setFastRefresh(fast != 0);
						results[fast] = world.findOrderPath(worker, here, 5.0f, paths[fast]);
					}
				}
				ASSERT_EQ(results[0].found, results[1].found) << "round " << round;
				ASSERT_EQ(results[0].goalCount, results[1].goalCount) << "round " << round;
				if(results[0].found < 0) continue;
				ASSERT_EQ(results[0].goal, results[1].goal) << "round " << round;
				ASSERT_EQ(paths[0], paths[1]) << "round " << round;
				++searches;
				found += results[0].found == 1;
			}
			quiet.reset(new LogCapture());
		}
		quiet.reset();
		EXPECT_GT(searches, (size_t)(c.workers * 6));
		EXPECT_GT(found, (size_t)c.workers);
		LogCapture clearing;
		world.clear();
	}
}
