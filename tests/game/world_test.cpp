#include "tests/game/world_fixture.h"

#include "base/src/random.h"
#include "src/model/model.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
// Cave A (x 1-9) and a sealed pocket B (x 12-15); C (x 18-21) opens into A once the wall at
// x 10-11 is dug
const std::vector<std::string> TWO_CAVES = {
    "######################", // y 4
    "#.........##....##....", // y 3
    "#.........##....##....", // y 2
    "#.........##....##....", // y 1
    "######################", // y 0
};

int mapIndex(const World& world, const TraversalMap* map) {
	const auto& maps = world.getTraversalMaps();
	for(size_t i = 0; i < maps.size(); ++i)
		if(maps[i].map == map) return (int)i;
	return -1;
}

class WorldTest : public testing::Test {
protected:
	void SetUp() override { testing_world::defineItems(); }
	void TearDown() override { GameGlobals::reset(); }
};

// The same eight idle workers on random standable tiles and forty dig orders on random tiles
// in both worlds of a comparison
void populateAlike(TestWorld* worlds[2], std::mt19937& random) {
	const int w = worlds[0]->grid->getWidth(), h = worlds[0]->grid->getHeight();
	TraversalMap probe(worlds[0]->grid.get());
	std::vector<Point> standable;
	for(int y = 1; y < h - 1; ++y)
		for(int x = 1; x < w - 1; ++x)
			if(probe.canStand(x, y)) standable.push_back(Point(x, y));
	ASSERT_GT(standable.size(), 20u);
	for(int i = 0; i < 8; ++i) {
		const Point p = standable[random() % standable.size()];
		for(int k = 0; k < 2; ++k) worlds[k]->spawn(p)->setJobFlags(0);
	}
	for(int i = 0; i < 40; ++i) {
		const Point p(1 + (int)(random() % (w - 2)), 1 + (int)(random() % (h - 2)));
		for(int k = 0; k < 2; ++k) worlds[k]->overlay->setOrder(p, DigOverlay::ORDER_DIG);
	}
}

// Refreshes both worlds of a comparison after a change at p and expects what the player and
// the workers can tell apart to be equal: log text, maps with their users and flags, each
// worker's map and the orders' bytes
void expectSameRefresh(TestWorld* worlds[2], const Point& p, const std::string& where) {
	std::string logs[2];
	for(int k = 0; k < 2; ++k) {
		LogCapture log;
		worlds[k]->world->tileChanged(p);
		logs[k] = log.text();
	}
	ASSERT_EQ(logs[0], logs[1]) << where;
	const World& a = *worlds[0]->world;
	const World& b = *worlds[1]->world;
	const size_t cells = (size_t)worlds[0]->grid->getWidth() * worlds[0]->grid->getHeight();
	const auto& mapsA = a.getTraversalMaps();
	const auto& mapsB = b.getTraversalMaps();
	ASSERT_EQ(mapsA.size(), mapsB.size()) << where;
	for(size_t i = 0; i < mapsA.size(); ++i) {
		EXPECT_EQ(mapsA[i].users, mapsB[i].users) << where;
		EXPECT_EQ(mapsA[i].registered, mapsB[i].registered) << where;
		EXPECT_EQ(mapsA[i].map->getAccessibleCount(), mapsB[i].map->getAccessibleCount()) << where;
		ASSERT_EQ(0, memcmp(mapsA[i].map->getFlagData(), mapsB[i].map->getFlagData(), cells)) << where << " map " << i;
	}
	for(size_t i = 0; i < a.getCharacters().size(); ++i)
		EXPECT_EQ(mapIndex(a, a.getCharacters()[i]->getTraversalMap()),
		          mapIndex(b, b.getCharacters()[i]->getTraversalMap()))
		    << where;
	ASSERT_EQ(0, memcmp(worlds[0]->overlay->getData(), worlds[1]->overlay->getData(), cells)) << where;
}
} // namespace

TEST_F(WorldTest, WorkersInOneCaveShareAMapAndAPocketGetsItsOwn) {
	TestWorld w(TWO_CAVES);
	Character* a = w.spawn(Point(2, 1));
	Character* b = w.spawn(Point(7, 1));
	Character* c = w.spawn(Point(13, 1));
	const auto& maps = w.world->getTraversalMaps();
	ASSERT_EQ(2u, maps.size());
	EXPECT_EQ(2, maps[0].users);
	EXPECT_EQ(1, maps[1].users);
	EXPECT_TRUE(maps[0].registered && maps[1].registered);
	EXPECT_EQ(a->getTraversalMap(), b->getTraversalMap());
	EXPECT_EQ(maps[1].map, c->getTraversalMap());
	EXPECT_EQ(2u, w.overlay->getTraversalMaps().size());
}

TEST_F(WorldTest, AMapNoWorkerTookStaysEmptyAndIsReusedFirst) {
	TestWorld w(TWO_CAVES);
	w.spawn(Point(2, 1));
	w.spawn(Point(13, 1));
	// Open the wall between A and B: both workers now share the first map
	w.grid->fill(Rect(10, 1, 2, 3), TileGrid::EMPTY, 0);
	{
		LogCapture quiet;
		w.world->tileChanged(Point(10, 1));
	}
	const auto& maps = w.world->getTraversalMaps();
	ASSERT_EQ(2u, maps.size());
	EXPECT_EQ(2, maps[0].users);
	EXPECT_EQ(0, maps[1].users);
	EXPECT_EQ(0, maps[1].map->isAccessible(13, 1));
	TraversalMap* empty = maps[1].map;
	Character* c = w.spawn(Point(19, 1));
	EXPECT_EQ(2u, w.world->getTraversalMaps().size());
	EXPECT_EQ(empty, c->getTraversalMap());
	EXPECT_TRUE(empty->isAccessible(19, 1));
}

TEST_F(WorldTest, TheUnsetTileGetsNoMap) {
	TestWorld w(TWO_CAVES);
	EXPECT_EQ(nullptr, w.world->getTraversalMap(Point(0, 0), true, true));
	EXPECT_TRUE(w.world->getTraversalMaps().empty());
}

TEST_F(WorldTest, SpawnListRollsWalkTheWeights) {
	// The roll is rand() / 32767 * 100 of the engine's generator: find seeds for each roll
	struct Case {
		float low, high; // the roll's range
		int a, b;        // items spawned
	} cases[] = {{5, 15, 1, 2}, {35, 45, 0, 2}, {55, 65, 0, 0}};
	script::Variable list;
	list["gold"] = vec2(20, 1);
	list["axe0"] = vec2(30, 2);
	for(const Case& c : cases) {
		unsigned seed = 1;
		for(;; ++seed) {
			base::srand(seed);
			const float roll = (float)base::rand() / 32767 * 100;
			if(roll >= c.low && roll < c.high) break;
		}
		TestWorld w(TWO_CAVES);
		base::srand(seed);
		{
			LogCapture quiet;
			w.world->spawnFromList(Point(3, 1), list);
		}
		EXPECT_EQ((size_t)c.a, w.world->getGoldItems().size()) << c.low;
		EXPECT_EQ((size_t)c.b, w.world->getEquipmentItems().size()) << c.low;
	}
}

TEST_F(WorldTest, SpawnListPlainNumberIsWeightWithCountOneAndUnknownNamesAreLogged) {
	script::Variable list;
	list["nothing"] = 100.0;
	list["gold"] = 40.0;
	TestWorld w(TWO_CAVES);
	LogCapture log;
	w.world->spawnFromList(Point(3, 1), list);
	const std::string text = log.text();
	EXPECT_EQ(1u, w.world->getGoldItems().size());
	EXPECT_TRUE(testing_log::contains(text, "Error: Could not spawn item nothing\n")) << text;
}

TEST_F(WorldTest, ExploreMarkersToggleAndDropReplacedOrders) {
	TestWorld w(TWO_CAVES);
	Character* a = w.spawn(Point(2, 1));
	{
		LogCapture log;
		w.world->toggleExploreMarker(Point(5, 2));
		EXPECT_EQ("Explore 5,2\n", log.text());
	}
	EXPECT_EQ(DigOverlay::ORDER_EXPLORE, w.overlay->getOrder(Point(5, 2)));
	const std::pair<bool, Point> taken = w.world->takeExploreMarker(a);
	EXPECT_TRUE(taken.first);
	EXPECT_EQ(Point(5, 2), taken.second);
	EXPECT_EQ(a, w.world->getReservation(Point(5, 2)));
	// Toggling again removes marker, order and claim
	w.world->toggleExploreMarker(Point(5, 2));
	EXPECT_TRUE(w.world->getExploreMarkers().empty());
	EXPECT_EQ(0, w.overlay->getOrder(Point(5, 2)));
	EXPECT_EQ(nullptr, w.world->getReservation(Point(5, 2)));
	// A marker whose order was replaced goes when a worker next looks
	{
		LogCapture quiet;
		w.world->toggleExploreMarker(Point(6, 1));
	}
	w.overlay->setOrder(Point(6, 1), 0);
	EXPECT_FALSE(w.world->takeExploreMarker(a).first);
	EXPECT_TRUE(w.world->getExploreMarkers().empty());
}

TEST_F(WorldTest, AClaimPassesOnlyToAWorkerMoreThanFiveUnitsNearer) {
	const std::vector<std::string> hall = {
	    "##############################",
	    "#............................#",
	    "#............................#",
	    "##############################",
	};
	// The tile (10, 1) has its centre at (10.5, 1.5); workers stand at (x + 0.5, 1)
	struct Case {
		int holderX, workerX;
		bool takes;
	} cases[] = {
	    {20, 14, true},                                   // 10.01 - 5 > 4.03
	    {20, 15, false},                                  // 10.01 - 5 < 5.02
	    {20, 10, true},  {10, 20, false}, {16, 10, true}, // 6.02 - 5 > 0.5
	    {15, 10, false},                                  // 5.02 - 5 < 0.5
	};
	const Point tile(10, 1);
	for(const Case& c : cases) {
		TestWorld w(hall);
		Character* holder = w.spawn(Point(c.holderX, 1));
		Character* other = w.spawn(Point(c.workerX, 1));
		EXPECT_TRUE(w.world->isCloserThanHolder(tile, other, 5.0f)) << "a free tile";
		w.world->reserveTile(tile, holder);
		EXPECT_EQ(c.takes, w.world->isCloserThanHolder(tile, other, 5.0f)) << c.holderX << " " << c.workerX;
		EXPECT_TRUE(w.world->isCloserThanHolder(tile, holder, 5.0f));
	}
}

TEST_F(WorldTest, ReservingATakenTileCancelsTheHoldersJob) {
	TestWorld w(TWO_CAVES);
	Character* holder = w.spawn(Point(9, 1));
	Character* other = w.spawn(Point(2, 1));
	w.overlay->setOrder(Point(10, 1), DigOverlay::ORDER_DIG);
	{
		LogCapture quiet;
		holder->equip(w.world->spawnItem("axe0"));
		holder->think();
	}
	ASSERT_EQ(Character::DIGGING, holder->getJobState());
	ASSERT_EQ(holder, w.world->getReservation(Point(10, 1)));
	w.world->reserveTile(Point(10, 1), other);
	EXPECT_EQ(Character::IDLE, holder->getJobState());
	EXPECT_EQ(other, w.world->getReservation(Point(10, 1)));
	w.world->reserveTile(Point(10, 1), nullptr);
	EXPECT_EQ(nullptr, w.world->getReservation(Point(10, 1)));
}

TEST_F(WorldTest, ActiveListAppliesRemovalsBeforeAdditions) {
	TestWorld w(TWO_CAVES);
	scene::SceneNode a, b, c;
	std::vector<scene::SceneNode*> active = {&a, &b, &a, &c};
	w.world->deactivate(&a);
	w.world->activate(&a);
	w.world->activate(&b);
	w.world->syncActiveNodes(active);
	// Both a's overwritten by the last entry in turn, then a and b appended
	const std::vector<scene::SceneNode*> expected = {&c, &b, &a, &b};
	EXPECT_EQ(expected, active);
	w.world->syncActiveNodes(active);
	EXPECT_EQ(expected, active);
}

TEST_F(WorldTest, RemovingAnItemCancelsTheWorkerWalkingToIt) {
	TestWorld w(TWO_CAVES);
	Character* worker = w.spawn(Point(2, 1));
	worker->setJobFlags(0); // idle while the tool settles
	Item* tool;
	{
		LogCapture quiet;
		tool = w.world->spawnItem("axe0");
		tool->drop(w.grid.get(), Point(8, 1));
		for(int i = 0; i < 100; ++i) w.step(0.05f);
		ASSERT_FALSE(tool->isFalling());
		worker->setJobFlags(Character::JOB_DIG);
		worker->think();
	}
	ASSERT_EQ(tool, worker->getTarget());
	EXPECT_EQ(Character::FETCHING, worker->getJobState());
	tool->remove();
	EXPECT_EQ(nullptr, worker->getTarget());
	EXPECT_EQ(Character::IDLE, worker->getJobState());
	EXPECT_TRUE(w.world->getEquipmentItems().empty());
	delete tool;
}

// The fast refresh must give what re-flooding every map gives: the same map for each worker,
// the same flags, users, orders' reachable bits and log lines, over many random changes
TEST_F(WorldTest, FastRefreshMatchesTheFullRefreshOverRandomDigs) {
	for(unsigned seed = 1; seed <= 12; ++seed) {
		std::mt19937 random(seed);
		std::mt19937 caveRandom(seed);
		TestWorld full(testing_world::randomCave(caveRandom, 48, 40, 55));
		caveRandom.seed(seed);
		TestWorld fast(testing_world::randomCave(caveRandom, 48, 40, 55));
		full.world->setFastRefresh(false);
		TestWorld* worlds[2] = {&full, &fast};
		const int w = full.grid->getWidth(), h = full.grid->getHeight();
		ASSERT_NO_FATAL_FAILURE(populateAlike(worlds, random));

		for(int round = 0; round < 60; ++round) {
			// Change one tile to a random kind
			const Point p(1 + (int)(random() % (w - 2)), 1 + (int)(random() % (h - 2)));
			const int kind = 1 + (int)(random() % 3);
			for(TestWorld* t : worlds) t->grid->setTile(p, kind, 0);
			// Once a change of many cells at a time, as a load or a debug edit makes
			if(round == 30)
				for(int i = 0; i < 1200; ++i) {
					const Point q(1 + (int)(random() % (w - 2)), 1 + (int)(random() % (h - 2)));
					const int k = 1 + (int)(random() % 3);
					for(TestWorld* t : worlds) t->grid->setTile(q, k, 0);
				}
			// Some workers move to a tile of their area, then every worker takes a step
			const unsigned mover = random() % 8;
			const unsigned pick = random();
			for(TestWorld* t : worlds) {
				Character* c = t->world->getCharacters()[mover];
				if(const TraversalMap* map = c->getTraversalMap()) {
					std::vector<Point> area;
					for(int y = 1; y < h - 1; ++y)
						for(int x = 1; x < w - 1; ++x)
							if(map->isAccessible(x, y) && map->canStand(x, y)) area.push_back(Point(x, y));
					if(!area.empty()) {
						const Point to = area[pick % area.size()];
						c->setPosition(vec3(to.x + 0.5f, (float)to.y, -1));
					}
				}
				LogCapture quiet;
				for(Character* worker : t->world->getCharacters()) worker->update(0.25f);
			}
			ASSERT_NO_FATAL_FAILURE(
			    expectSameRefresh(worlds, p, "seed " + std::to_string(seed) + " round " + std::to_string(round)));
		}
		EXPECT_LT(fast.world->getFloodCount() * 2, full.world->getFloodCount()) << "seed " << seed;
	}
}

// A dig that only opens new ground grows the map where it stands, with the flags a new flood
// from the worker's tile gives and no new flood
TEST_F(WorldTest, ADigThatOnlyOpensGroundExtendsTheMapWithoutAFlood) {
	TestWorld w(TWO_CAVES);
	Character* a = w.spawn(Point(2, 1));
	{
		LogCapture quiet;
		w.world->tileChanged(Point(2, 1)); // the refresh now knows the grid
	}
	const size_t floods = w.world->getFloodCount();
	// A passage two rows high through the wall into pocket B
	for(const Point& p : {Point(10, 1), Point(10, 2), Point(11, 1), Point(11, 2)}) {
		w.grid->setTile(p, TileGrid::EMPTY, 0);
		LogCapture log;
		w.world->tileChanged(p);
		TraversalMap fresh(w.grid.get());
		fresh.flood(Point(2, 1));
		const std::string text = log.text();
		// The refresh's line and the fresh flood's line agree
		const size_t cut = text.find('\n') + 1;
		EXPECT_EQ(text.substr(0, cut), text.substr(cut)) << text;
		const int n = w.grid->getWidth() * w.grid->getHeight();
		EXPECT_EQ(0, memcmp(fresh.getFlagData(), a->getTraversalMap()->getFlagData(), (size_t)n)) << p.x << "," << p.y;
		EXPECT_EQ(fresh.getAccessibleCount(), a->getTraversalMap()->getAccessibleCount());
	}
	EXPECT_TRUE(a->getTraversalMap()->isAccessible(13, 1)); // pocket B joined
	EXPECT_EQ(floods, w.world->getFloodCount());
}

namespace {
// Galleries three rows high over the whole grid, their floors holed at alternating columns,
// as a dug-out colony looks; a few slopes on the floors
std::unique_ptr<TileGrid> galleries(int w, int h) {
	std::unique_ptr<TileGrid> grid(new TileGrid(w, h, 32));
	std::vector<uint8_t> kinds((size_t)w * h, TileGrid::SOLID), types((size_t)w * h, 0);
	for(int y = 1; y < h - 1; ++y)
		for(int x = 1; x < w - 1; ++x) {
			const bool floor = y % 3 == 0 && x % 6 != (y / 3 % 2) * 3;
			kinds[x + y * w] = floor ? TileGrid::SOLID : x % 11 == 5 && y % 3 == 1 ? TileGrid::SLOPE : TileGrid::EMPTY;
		}
	grid->load(kinds.size(), kinds.data(), types.data());
	grid->fixSlopes(Point(0, 0), Point(w, h));
	return grid;
}

// Tiles of the grid with the flag in any of the world's maps
std::vector<Point> flaggedTiles(const TestWorld& t, int flag) {
	std::vector<Point> out;
	for(int y = 1; y < t.grid->getHeight() - 1; ++y)
		for(int x = 1; x < t.grid->getWidth() - 1; ++x)
			for(const World::MapEntry& e : t.world->getTraversalMaps())
				if(e.map->getFlags(x, y) & flag) {
					out.push_back(Point(x, y));
					break;
				}
	return out;
}
} // namespace

// Edits where the areas are, as the workers make them: digs of rock the maps reach (floors
// under walkways included), blocks and slopes on tiles workers walk on (which can cut an area
// in two), each followed by the refresh. The refresh that reuses maps must give what
// re-flooding every map gives: the same log, map handed to each worker, flags and orders.
TEST_F(WorldTest, FastRefreshMatchesTheFullRefreshOverEditsAtTheAreas) {
	enum Edit { DIG_REACHABLE, BLOCK_ACCESSIBLE, SLOPE_REACHABLE, ANY_TILE };
	struct Case {
		const char* name;
		bool cave; // a random cave, else galleries
		int rounds;
		std::vector<Edit> edits; // taken in turn
	};
	const Case cases[] = {
	    {"cave digs", true, 80, {DIG_REACHABLE}},
	    {"cave blocks and digs", true, 80, {BLOCK_ACCESSIBLE, DIG_REACHABLE, DIG_REACHABLE}},
	    {"cave mixed", true, 80, {SLOPE_REACHABLE, DIG_REACHABLE, BLOCK_ACCESSIBLE, ANY_TILE}},
	    {"galleries digs", false, 120, {DIG_REACHABLE}},
	    {"galleries blocks and digs", false, 120, {BLOCK_ACCESSIBLE, DIG_REACHABLE, DIG_REACHABLE, SLOPE_REACHABLE}},
	};
	for(const Case& c : cases)
		for(unsigned seed = 1; seed <= 6; ++seed) {
			SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
			std::mt19937 random(seed);
			std::unique_ptr<TileGrid> grids[2];
			for(auto& g : grids) {
				std::mt19937 caveRandom(seed);
				g = c.cave ? testing_world::randomCave(caveRandom, 48, 40, 55) : galleries(60, 40);
			}
			TestWorld full(std::move(grids[0])), fast(std::move(grids[1]));
			full.world->setFastRefresh(false);
			TestWorld* worlds[2] = {&full, &fast};
			const int w = full.grid->getWidth(), h = full.grid->getHeight();
			ASSERT_NO_FATAL_FAILURE(populateAlike(worlds, random));

			for(int round = 0; round < c.rounds; ++round) {
				const Edit edit = c.edits[round % c.edits.size()];
				Point p(1 + (int)(random() % (w - 2)), 1 + (int)(random() % (h - 2)));
				int kind = 1 + (int)(random() % 3);
				std::vector<Point> tiles;
				if(edit == BLOCK_ACCESSIBLE) {
					tiles = flaggedTiles(full, TraversalMap::ACCESSIBLE);
					kind = TileGrid::SOLID;
				} else if(edit != ANY_TILE) {
					for(const Point& q : flaggedTiles(full, TraversalMap::REACHABLE))
						if(full.grid->isBlocked(q)) tiles.push_back(q);
					kind = edit == DIG_REACHABLE ? TileGrid::EMPTY : TileGrid::SLOPE;
				}
				const unsigned pick = random();
				if(!tiles.empty()) p = tiles[pick % tiles.size()];
				if(p.x < 1 || p.y < 1 || p.x > w - 2 || p.y > h - 2) continue;
				for(TestWorld* t : worlds) t->grid->setTile(p, kind, 0);

				// Workers take a step (falling ones land and take maps again)
				for(TestWorld* t : worlds) {
					LogCapture quiet;
					for(Character* worker : t->world->getCharacters()) worker->update(0.25f);
				}
				ASSERT_NO_FATAL_FAILURE(expectSameRefresh(worlds, p,
				                                          "round " + std::to_string(round) + " edit at " +
				                                              std::to_string(p.x) + "," + std::to_string(p.y)));
			}
			EXPECT_LT(fast.world->getFloodCount() * 2, full.world->getFloodCount());
		}
}

// A worker whose floor another worker digs out stands where no flood can start, yet its tile
// stays in the area's map through the long step from the ledge beside it (A on the left, the
// slope three rows above it). The plain refresh floods nothing from there: the worker gets an
// empty map, the digger below floods a map of its own and the dug order's reachable bit goes.
// The fast refresh must hand out the same maps and leave the same order bytes and save.
TEST_F(WorldTest, AWorkerWhoseFloorIsDugOutGetsTheMapOfThePlainRefresh) {
	const std::vector<std::string> LEDGE = {
	    "###########", // y 14
	    "###########", // y 13
	    "#####.....#", // y 12
	    "####./#...#", // y 11
	    "######....#", // y 10
	    "#####.....#", // y 9
	    "####......#", // y 8: the ledge's end (5, 8), then the worker's tile (6, 8)
	    "####.##...#", // y 7: (6, 7) is dug
	    "####......#", // y 6
	    "#####...###", // y 5
	    "######..###", // y 4: the digger at (6, 4)
	    "###########", // y 3
	    "###########", // y 2
	    "###########", // y 1
	    "###########", // y 0
	};

	const Point ledge(5, 8), tile(6, 8), floor(6, 7), digger(6, 4);
	std::unique_ptr<TestWorld> worlds[2];
	std::string saves[2], logs[2];
	base::bmodel::Model empty;
	for(int fast = 0; fast < 2; ++fast) {
		worlds[fast].reset(new TestWorld(LEDGE));
		TestWorld& t = *worlds[fast];
		t.world->setFastRefresh(fast != 0);
		{
			LogCapture quiet;
			script::Variable earth; // gives way at the first swing
			earth["hardness"] = 0.0;
			t.grid->addTileset(earth, &empty, nullptr);
		}
		// The first worker's map is flooded from the ledge; it then steps onto the tile
		Character* a = t.spawn(ledge);
		a->setJobFlags(0);
		Character* b = t.spawn(digger);
		b->setJobFlags(Character::JOB_DIG);
		{
			LogCapture quiet;
			b->equip(t.world->spawnItem("axe1"));
		}
		ASSERT_EQ(a->getTraversalMap(), b->getTraversalMap());
		a->setPosition(vec3(tile.x + 0.5f, (float)tile.y, -1));
		{
			LogCapture quiet;
			a->update(0); // takes note of the tile it stands on
		}
		ASSERT_EQ(a->getTile(), tile);
		t.overlay->setOrder(floor, DigOverlay::ORDER_DIG);
		t.world->ordersChanged();
		{
			LogCapture quiet;
			b->think();
		}
		ASSERT_EQ(b->getJobState(), Character::DIGGING);
		ASSERT_EQ(b->getJobTile(), floor);
		LogCapture log;
		ASSERT_EQ(b->digWork(), 0);
		logs[fast] = log.text();
		ASSERT_EQ(t.grid->getKind(floor), TileGrid::EMPTY);
		ASSERT_FALSE(a->isFalling());
		// The state: no flood starts on the tile, and the kept map still holds it
		TraversalMap probe(t.grid.get());
		ASSERT_FALSE(probe.canStand(tile));
		probe.flood(ledge);
		ASSERT_TRUE(probe.isAccessible(tile));
		const std::string path = testing_paths::scratch(fast ? "fast" : "plain") + "/ledge.sav";
		ASSERT_TRUE(t.world->save(path.c_str(), vec3(5, 8, 10)));
		std::ifstream in(path, std::ios::binary);
		saves[fast].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	const World& plain = *worlds[0]->world;
	const World& fast = *worlds[1]->world;
	// As the plain refresh gives them: the worker on the tile has an empty map, the digger one
	// of its own, and the dug order's byte is clear
	ASSERT_EQ(plain.getTraversalMaps().size(), 2u);
	EXPECT_FALSE(plain.getTraversalMaps()[0].map->intersects(Rect(0, 0, 32, 33)));
	EXPECT_EQ(plain.getCharacters()[0]->getTraversalMap(), plain.getTraversalMaps()[0].map);
	EXPECT_EQ(plain.getCharacters()[1]->getTraversalMap(), plain.getTraversalMaps()[1].map);
	EXPECT_EQ(worlds[0]->overlay->getOrderByte(floor.x, floor.y), 0);

	EXPECT_EQ(logs[0], logs[1]);
	const size_t cells = (size_t)worlds[0]->grid->getWidth() * worlds[0]->grid->getHeight();
	EXPECT_EQ(worlds[1]->overlay->getOrderByte(floor.x, floor.y), 0);
	EXPECT_EQ(0, memcmp(worlds[0]->overlay->getData(), worlds[1]->overlay->getData(), cells));
	EXPECT_FALSE(saves[0].empty());
	EXPECT_TRUE(saves[0] == saves[1]) << "the save files differ";
	for(size_t i = 0; i < plain.getCharacters().size(); ++i)
		EXPECT_EQ(mapIndex(plain, plain.getCharacters()[i]->getTraversalMap()),
		          mapIndex(fast, fast.getCharacters()[i]->getTraversalMap()))
		    << "worker " << i;
	ASSERT_EQ(plain.getTraversalMaps().size(), fast.getTraversalMaps().size());
	for(size_t i = 0; i < plain.getTraversalMaps().size(); ++i) {
		const World::MapEntry &p = plain.getTraversalMaps()[i], &f = fast.getTraversalMaps()[i];
		EXPECT_EQ(p.users, f.users) << "map " << i;
		EXPECT_EQ(p.map->getAccessibleCount(), f.map->getAccessibleCount()) << "map " << i;
		EXPECT_EQ(0, memcmp(p.map->getFlagData(), f.map->getFlagData(), cells)) << "map " << i;
	}
}

// The reachable orders the controller keeps for a map are what the overlay and the map give
// afresh after each kind of change: orders placed and cleared, a dig that opens new ground, a
// block that closes it, a new map for a worker in a pocket
TEST_F(WorldTest, KeptReachableOrdersFollowEveryChange) {
	TestWorld w(TWO_CAVES);
	Character* a = w.spawn(Point(2, 1));
	auto expectFresh = [&](const char* step) {
		for(const World::MapEntry& e : w.world->getTraversalMaps()) {
			std::vector<Point> orders, positions;
			std::vector<uint32_t> first;
			w.overlay->collectReachableOrders(e.map, orders);
			for(const Point& t : orders) {
				first.push_back((uint32_t)positions.size());
				e.map->getWorkPositions(t, positions);
			}
			first.push_back((uint32_t)positions.size());
			const World::ReachableOrders& kept = w.world->getReachableOrders(e.map);
			EXPECT_EQ(orders, kept.orders) << step;
			EXPECT_EQ(first, kept.firstPosition) << step;
			EXPECT_EQ(positions, kept.positions) << step;
		}
	};
	const std::function<void()> changes[] = {
	    [&] { w.overlay->setOrders(Point(10, 1), Point(10, 3), DigOverlay::ORDER_DIG); },
	    [&] { w.overlay->setOrder(Point(9, 4), DigOverlay::ORDER_DIG); },
	    [&] { w.overlay->setOrder(Point(10, 2), 0); },
	    [&] {
		    LogCapture quiet;
		    w.grid->setTile(Point(10, 1), TileGrid::EMPTY, 0);
		    w.world->tileChanged(Point(10, 1));
	    },
	    [&] { w.overlay->setOrder(Point(5, 2), DigOverlay::ORDER_BLOCK); },
	    [&] {
		    LogCapture quiet;
		    w.grid->setTile(Point(5, 2), TileGrid::SOLID, 0);
		    w.world->tileChanged(Point(5, 2));
	    },
	    [&] { w.spawn(Point(13, 1)); },
	    [&] { w.overlay->setOrder(Point(12, 2), DigOverlay::ORDER_DIG); },
	    [&] { w.overlay->clear(); },
	};
	int step = 0;
	for(const auto& change : changes) {
		expectFresh("before"); // fills what is kept
		change();
		expectFresh(std::to_string(step++).c_str());
	}
	EXPECT_NE(nullptr, a->getTraversalMap());
}

// A refresh wakes the lying items of its area, which fall when their ground went; a changed
// tile refreshes the 3 by 3 tiles around it
TEST_F(WorldTest, ARefreshWakesTheItemsOfItsArea) {
	TestWorld w(TWO_CAVES);
	Item* items[3];
	const Point tiles[3] = {Point(3, 1), Point(5, 1), Point(6, 1)};
	for(int i = 0; i < 3; ++i) {
		LogCapture quiet;
		items[i] = w.world->spawnItem("gold");
		items[i]->setTileGrid(w.grid.get());
		items[i]->setPosition(vec3(tiles[i].x + 0.5f, 1, -1));
		w.world->addItem(items[i]);
	}
	{
		LogCapture quiet;
		w.world->refreshArea(Rect(2, 0, 2, 2));
	}
	EXPECT_TRUE(items[0]->isFalling());
	EXPECT_FALSE(items[1]->isFalling());
	EXPECT_FALSE(items[2]->isFalling());
	{
		LogCapture quiet;
		w.world->tileChanged(Point(4, 0));
	}
	EXPECT_TRUE(items[1]->isFalling()) << "within one tile of the change";
	EXPECT_FALSE(items[2]->isFalling()) << "two tiles off";
}

// A new worker stands in the middle of its tile on the plane z = -1, takes the traversal map
// of its area and joins the updated objects with the next step
TEST_F(WorldTest, ANewWorkerStandsInTheMiddleOfItsTile) {
	TestWorld w(TWO_CAVES);
	Character* c = w.spawn(Point(4, 1));
	EXPECT_EQ(c->getPosition(), vec3(4.5f, 1, -1));
	EXPECT_EQ(c->getTile(), Point(4, 1));
	EXPECT_NE(c->getTraversalMap(), nullptr);
	EXPECT_TRUE(c->getTraversalMap()->isAccessible(4, 1));
	EXPECT_EQ(w.world->getCharacters(), std::vector<Character*>({c}));
	EXPECT_TRUE(w.active.empty());
	w.step(0);
	EXPECT_EQ(w.active, std::vector<scene::SceneNode*>({c}));
}

// Taking the marker of a worker on its way there away ends its trip; markers out of the
// worker's reach, or claimed by a worker not much farther away, are not handed out
TEST_F(WorldTest, ExploreMarkersAndTheirClaims) {
	TestWorld w(TWO_CAVES);
	Character* a = w.spawn(Point(2, 1));
	Character* b = w.spawn(Point(8, 1));
	a->setJobFlags(Character::JOB_EXPLORE);
	b->setJobFlags(0);
	{
		LogCapture quiet;
		w.world->toggleExploreMarker(Point(14, 2)); // in the sealed pocket
		w.world->toggleExploreMarker(Point(7, 1));
		a->think();
	}
	ASSERT_EQ(a->getJobState(), Character::EXPLORING);
	EXPECT_EQ(a->getJobTile(), Point(7, 1)) << "the pocket's marker is out of reach";
	EXPECT_EQ(w.world->getReservation(Point(14, 2)), nullptr);
	// b is 5.5 nearer: not enough to take it over... 6.5 nearer is
	EXPECT_FALSE(w.world->takeExploreMarker(b).first);
	b->setPosition(vec3(7.5f, 1, -1));
	a->setPosition(vec3(1.5f, 1, -1)); // 6 - 5 > 0 ... a at 6 from it, b at 0
	const std::pair<bool, Point> taken = w.world->takeExploreMarker(b);
	EXPECT_TRUE(taken.first);
	EXPECT_EQ(taken.second, Point(7, 1));
	EXPECT_EQ(a->getJobState(), Character::IDLE) << "the old holder's trip ends";
	EXPECT_EQ(w.world->getReservation(Point(7, 1)), b);
	// Toggling the marker away ends b's claim and job
	{
		LogCapture quiet;
		b->setJobFlags(Character::JOB_EXPLORE);
		w.world->reserveTile(Point(7, 1), nullptr);
		b->think();
	}
	ASSERT_EQ(b->getJobState(), Character::EXPLORING);
	w.world->toggleExploreMarker(Point(7, 1));
	EXPECT_EQ(b->getJobState(), Character::IDLE);
	EXPECT_EQ(w.world->getExploreMarkers(), std::vector<Point>({Point(14, 2)}));
}

// Clearing the world for a new game or a load leaves nothing of the old one
TEST_F(WorldTest, ClearingLeavesNothing) {
	TestWorld w(TWO_CAVES);
	Character* c = w.spawn(Point(2, 1));
	{
		LogCapture quiet;
		w.world->spawnItem("gold")->drop(w.grid.get(), Point(5, 2));
		w.world->spawnItem("axe0")->drop(w.grid.get(), Point(6, 2));
		w.world->toggleExploreMarker(Point(7, 1));
	}
	w.world->reserveTile(Point(7, 1), c);
	w.overlay->setOrder(Point(10, 1), DigOverlay::ORDER_DIG);
	w.world->clear();
	EXPECT_TRUE(w.world->getCharacters().empty());
	EXPECT_TRUE(w.world->getGoldItems().empty());
	EXPECT_TRUE(w.world->getEquipmentItems().empty());
	EXPECT_TRUE(w.world->getExploreMarkers().empty());
	EXPECT_TRUE(w.world->getTraversalMaps().empty());
	EXPECT_TRUE(w.overlay->getTraversalMaps().empty());
	EXPECT_EQ(w.world->getReservation(Point(7, 1)), nullptr);
	EXPECT_EQ(w.overlay->getOrder(10, 1), 0);
	EXPECT_EQ(w.overlay->getOrder(7, 1), 0);
	w.step(0); // nothing queued is left to join
	EXPECT_TRUE(w.active.empty());
}
