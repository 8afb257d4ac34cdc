// The controller's, the items' and the workers' rules at their edges: claims exactly at the
// margin, the order markers are handed out in, and the rules of the job choice, the path
// following and the items that a player sees or the log records.
#include "game/shop.h"
#include "tests/game/world_fixture.h"

#include "src/model/model.h"

#include "base/src/game.h"
#include "base/src/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using testing_log::contains;
using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
class WorldRules : public testing_world::WorkerWorld {};

// The hall one row higher: rock under its floor that a test can take away
const std::vector<std::string> RAISED_HALL = {
    "##############################", // y 5
    "#............................#", // y 4
    "#............................#", // y 3
    "#............................#", // y 2
    "##############################", // y 1
    "##############################", // y 0
};
} // namespace

// A claim on a tile or an item passes only to a worker MORE than 5 units nearer: exactly 5
// nearer is not enough. Distances are measured to the tile's centre and to the item's
// position, in the x-y plane (z plays no part).
TEST_F(WorldRules, AClaimExactlyFiveUnitsNearerStays) {
	const struct {
		float workerX;
		bool takes;
	} cases[] = {
	    {15.5f, false}, // holder 10 from the centre, worker 5: 10 - 5 is not above 5
	    {15.25f, true},  // 4.75
	    {15.75f, false}, // 5.25
	};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.workerX);
		make();
		Character* holder = worker(Point(20, 1), 0);
		Character* other = worker(Point(15, 1), 0);
		// The tile (10, 1) has its centre at (10.5, 1.5)
		holder->setPosition(vec3(20.5f, 1.5f, -1));
		other->setPosition(vec3(k.workerX, 1.5f, -7));
		w->world->reserveTile(Point(10, 1), holder);
		EXPECT_EQ(w->world->isCloserThanHolder(Point(10, 1), other, 5.0f), k.takes);
		// The same distances from an item at the tile's centre
		Item* gold = lay("gold", Point(10, 1));
		gold->setPosition(vec3(10.5f, 1.5f, -1));
		gold->setClaimer(holder);
		EXPECT_EQ(gold->isCloserThanClaimer(other, 5.0f), k.takes);
	}
}

// Markers are handed out in the order they were placed: the first free one a worker can work
// on; a worker not 5 units nearer than the first one's holder gets the next
TEST_F(WorldRules, MarkersAreHandedOutInTheOrderOfPlacement) {
	make();
	Character* a = worker(Point(10, 1), 0);
	Character* b = worker(Point(11, 1), 0);
	{
		LogCapture quiet;
		w->world->toggleExploreMarker(Point(20, 1));
		w->world->toggleExploreMarker(Point(5, 1));
		w->world->toggleExploreMarker(Point(25, 1));
	}
	EXPECT_EQ(w->world->takeExploreMarker(a), std::make_pair(true, Point(20, 1)));
	EXPECT_EQ(w->world->takeExploreMarker(b), std::make_pair(true, Point(5, 1)));
	EXPECT_EQ(w->world->getReservation(Point(20, 1)), a);
	EXPECT_EQ(w->world->getReservation(Point(5, 1)), b);
	EXPECT_EQ(w->world->getReservation(Point(25, 1)), nullptr);
}

// The spawn roll is rand() / 32767 * 100: with one entry of weight 20 a roll just above 20
// spawns nothing and one just below spawns the entry
TEST_F(WorldRules, TheSpawnRollRunsFromZeroToAHundred) {
	const struct {
		float low, high; // the roll's range
		size_t spawned;
	} cases[] = {{20.5f, 21.5f, 0}, {18.5f, 19.5f, 1}};
	script::Variable list;
	list["gold"] = vec2(20, 1);
	for(const auto& k : cases) {
		SCOPED_TRACE(k.low);
		// Seeds of the engine's generator whose first draw gives a roll in the range
		unsigned seed = 1;
		for(;; ++seed) {
			base::srand(seed);
			const double roll = base::rand() / 32767.0 * 100;
			if(roll >= k.low && roll < k.high) break;
		}
		make();
		base::srand(seed);
		{
			LogCapture quiet;
			w->world->spawnFromList(Point(3, 1), list);
		}
		EXPECT_EQ(w->world->getGoldItems().size(), k.spawned);
	}
}

// An explorer's goals: the marker when it can stand there, the tile below it when it can
// stand there, then the places from which the marker can be worked. A marker in the air
// above the floor has the floor tile under it as a goal besides its work positions.
TEST_F(WorldRules, AnExplorerWalksToTheTileBelowAMarkerInTheAir) {
	make();
	Character* c = worker(Point(3, 1), Character::JOB_EXPLORE);
	{
		LogCapture quiet;
		w->world->toggleExploreMarker(Point(15, 2));
	}
	ASSERT_FALSE(c->getTraversalMap()->isAccessible(Point(15, 2)));
	ASSERT_TRUE(c->getTraversalMap()->isAccessible(Point(15, 1)));
	std::vector<Point> places;
	c->getTraversalMap()->getWorkPositions(Point(15, 2), places);
	const std::string log = think(c);
	EXPECT_EQ(c->getJobState(), Character::EXPLORING);
	EXPECT_EQ(c->getJobTile(), Point(15, 2));
	const std::string goals = "Goals: " + std::to_string(1 + places.size()) + " ";
	EXPECT_TRUE(contains(log, "Found path to explore (")) << log;
	EXPECT_TRUE(contains(log, goals)) << "the tile below and " << places.size() << " work positions";
}

// A marker handed out without a way to it stays claimed, and the worker goes on to its other
// jobs in the same step: here the gold on its side of a wall that the map does not know yet
TEST_F(WorldRules, AMarkerWithoutAWayLeavesTheWorkerToItsOtherJobs) {
	make();
	placeChest(Point(2, 1));
	Character* c = worker(Point(3, 1), Character::JOB_EXPLORE | Character::JOB_HAUL);
	Item* gold = lay("gold", Point(5, 1));
	{
		LogCapture quiet;
		w->world->toggleExploreMarker(Point(15, 1));
	}
	// Walled off in the grid; the refresh that would tell the map comes later in the step
	for(int y = 1; y <= 3; ++y) w->grid->setTile(8, y, TileGrid::SOLID, 0);
	ASSERT_TRUE(c->getTraversalMap()->isWorkable(Point(15, 1)));
	think(c);
	EXPECT_EQ(w->world->getReservation(Point(15, 1)), c) << "the marker stays claimed";
	EXPECT_EQ(c->getJobState(), Character::FETCHING);
	EXPECT_EQ(c->getTarget(), gold);
}

// Equipment or gold that still falls is no candidate, even while it passes through a tile the
// worker could walk to; once it lies there it is fetched
TEST_F(WorldRules, ItemsStillFallingAreNotFetched) {
	const struct {
		const char* name;
		unsigned flags;
	} cases[] = {{"axe0", Character::JOB_DIG}, {"bag0", Character::JOB_HAUL}, {"gold", Character::JOB_HAUL}};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.name);
		make();
		placeChest(Point(2, 1));
		Character* c = worker(Point(3, 1), k.flags);
		Item* thrown = item(k.name);
		{
			LogCapture quiet;
			thrown->drop(w->grid.get(), Point(12, 1));
		}
		ASSERT_TRUE(thrown->isFalling());
		ASSERT_TRUE(c->getTraversalMap()->isAccessible(thrown->getTile()));
		think(c);
		EXPECT_EQ(c->getTarget(), nullptr);
		EXPECT_EQ(c->getJobState(), Character::IDLE);
		{
			LogCapture quiet;
			for(int i = 0; i < 200 && thrown->isFalling(); ++i) w->step(0.02f);
		}
		ASSERT_FALSE(thrown->isFalling());
		think(c);
		EXPECT_EQ(c->getTarget(), thrown);
	}
}

// A worker that starts to dig beside it turns towards the tile: facing +x when the tile's
// centre lies to its right, -x otherwise
TEST_F(WorldRules, ADiggerFacesItsTile) {
	const struct {
		Point order;
		float w; // the orientation's w: 0.707107 faces +x, -0.707107 faces -x
	} cases[] = {{{4, 1}, -0.707107f}, {{6, 1}, 0.707107f}, {{4, 2}, -0.707107f}};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.order.x);
		make();
		Character* c = worker(Point(5, 1), Character::JOB_DIG);
		c->equip(item("axe1"));
		c->setOrientation(Quaternion(k.w < 0 ? 0.707107f : -0.707107f, 0, 0.707107f, 0)); // the other way
		w->overlay->setOrder(k.order, DigOverlay::ORDER_BLOCK);
		think(c);
		ASSERT_EQ(c->getJobTile(), k.order);
		EXPECT_NEAR(c->getOrientation().w, k.w, 1e-5);
		EXPECT_NEAR(c->getOrientation().y, 0.707107f, 1e-5);
	}
}

// No hauling while the chest lies out of the worker's reach, even with gold beside it; gold
// out of reach is no goal
TEST_F(WorldRules, NoGoldIsFetchedWhileTheChestIsOutOfReach) {
	make({
	    "##############################",
	    "#.............#..............#",
	    "#.............#..............#",
	    "#.............#..............#",
	    "##############################",
	});
	placeChest(Point(20, 1)); // behind the wall
	Character* c = worker(Point(3, 1), Character::JOB_HAUL);
	Item* near = lay("gold", Point(6, 1));
	lay("gold", Point(24, 1)); // behind the wall: never a goal
	think(c);
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	EXPECT_EQ(c->getTarget(), nullptr);
	shop->setPosition(vec3(10.5f, 1, -2)); // on this side
	const std::string log = think(c);
	EXPECT_EQ(c->getJobState(), Character::FETCHING);
	EXPECT_EQ(c->getTarget(), near);
	EXPECT_TRUE(contains(log, "Found path to gold (6, 1) Length: ")) << log;
	EXPECT_TRUE(contains(log, " Goals: 1 Time: ")) << "only the gold within reach";
}

// A digger that takes another order far off gives up the claim on its previous job tile
TEST_F(WorldRules, ADiggerTakingAnotherOrderReleasesItsPreviousTile) {
	make();
	Character* c = worker(Point(3, 1), Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(10, 2), DigOverlay::ORDER_BLOCK);
	w->overlay->setOrder(Point(26, 2), DigOverlay::ORDER_BLOCK);
	think(c);
	ASSERT_EQ(c->getJobTile(), Point(10, 2));
	ASSERT_EQ(w->world->getReservation(Point(10, 2)), c);
	// Carried off on its way (as a fall would), far from both orders, nearer the second
	c->setPosition(vec3(20.5f, 1, -1));
	think(c);
	EXPECT_EQ(c->getJobTile(), Point(26, 2));
	EXPECT_EQ(w->world->getReservation(Point(26, 2)), c);
	EXPECT_EQ(w->world->getReservation(Point(10, 2)), nullptr);
}

// A worker whose block order beside it was claimed by another keeps working it while it is
// its job tile: the open-tile pass returns the job tile before it looks at claims
TEST_F(WorldRules, AWorkerKeepsWorkingItsJobTileBesideIt) {
	make();
	Character* a = worker(Point(5, 1), Character::JOB_DIG);
	Character* b = worker(Point(8, 1), 0);
	a->equip(item("axe1"));
	w->overlay->setOrder(Point(6, 1), DigOverlay::ORDER_BLOCK);
	think(a);
	ASSERT_EQ(a->getJobTile(), Point(6, 1));
	w->world->reserveTile(Point(6, 1), b);
	ASSERT_EQ(a->getJobState(), Character::IDLE);
	int found;
	{
		LogCapture quiet;
		found = a->findDigOrder();
	}
	EXPECT_EQ(found, 1);
	EXPECT_EQ(a->getJobTile(), Point(6, 1));
	EXPECT_EQ(w->world->getReservation(Point(6, 1)), b) << "the claim stays with the other";
}

// The job code takes over a claim on gold, a tool or a dig order only when more than 5 units
// nearer than its holder: one worker 10 units from the claimed thing, the other 4 or 5
TEST_F(WorldRules, TheJobsTakeOverClaimsOnlyMoreThanFiveUnitsNearer) {
	const char* kinds[] = {"gold", "axe0", "order"};
	const struct {
		int otherX;
		bool takes;
	} cases[] = {{18, true}, {19, false}};
	for(const char* kind : kinds)
		for(const auto& k : cases) {
			SCOPED_TRACE(testing::Message() << kind << ", the other at " << k.otherX);
			make();
			placeChest(Point(2, 1));
			const bool order = strcmp(kind, "order") == 0;
			const unsigned flags = strcmp(kind, "gold") == 0 ? Character::JOB_HAUL : Character::JOB_DIG;
			Character* holder = worker(Point(24, 1), flags);
			Character* other = worker(Point(k.otherX, 1), 0);
			Item* thing = nullptr;
			if(order) {
				// A block order on the floor's tile 14: its centre (14.5, 1.5) lies as far from
				// the workers' feet as the items' positions do
				w->overlay->setOrder(Point(14, 1), DigOverlay::ORDER_BLOCK);
				holder->equip(item("axe1"));
				other->equip(item("axe1"));
			} else {
				thing = lay(kind, Point(14, 1));
				thing->setPosition(vec3(14.5f, 1, -1));
			}
			think(holder);
			if(order)
				ASSERT_EQ(w->world->getReservation(Point(14, 1)), holder);
			else
				ASSERT_EQ(thing->getClaimer(), holder);
			other->setJobFlags(flags);
			think(other);
			Character* now = order ? w->world->getReservation(Point(14, 1)) : thing->getClaimer();
			EXPECT_EQ(now, k.takes ? other : holder);
			EXPECT_EQ(holder->getJobState(), k.takes ? Character::IDLE : (order ? Character::DIGGING : Character::FETCHING));
		}
}

// The path log gives the search's time in milliseconds: a search begun a second ago
TEST_F(WorldRules, ThePathLogCountsMilliseconds) {
	const std::vector<Point> path = {Point(3, 1), Point(4, 1)}, goals = {Point(9, 9), Point(4, 1)};
	const uint64_t start = pathTimer() - base::Game::getTickFrequency();
	LogCapture log;
	logPathFound("dig", path, goals, 1, start);
	const std::string text = log.text();
	const std::string head = "Found path to dig (4, 1) Length: 2 Goals: 2 Time: ";
	ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
	char* end = nullptr;
	const double ms = strtod(text.c_str() + head.size(), &end);
	EXPECT_GE(ms, 1000.0);
	EXPECT_LT(ms, 60000.0);
	EXPECT_STREQ(end, "ms\n");
}

// Each job needs its flag, and digging a tool as well: a worker given everything but that
// does not start it
TEST_F(WorldRules, NoJobWithoutItsFlagOrTool) {
	const unsigned ALL = 15;
	const struct {
		const char* what;
		unsigned flags;
		bool tool;
		int state; // the job started
	} cases[] = {
	    {"dig", ALL, true, Character::DIGGING},
	    {"dig without the flag", ALL & ~Character::JOB_DIG, true, Character::IDLE},
	    {"dig without a tool", ALL, false, Character::IDLE},
	    {"explore", ALL, false, Character::EXPLORING},
	    {"explore without the flag", ALL & ~Character::JOB_EXPLORE, false, Character::IDLE},
	};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.what);
		make();
		Character* c = worker(Point(5, 1), k.flags);
		if(k.tool) c->equip(item("axe1"));
		if(strstr(k.what, "explore")) {
			LogCapture quiet;
			w->world->toggleExploreMarker(Point(15, 1));
		} else {
			w->overlay->setOrder(Point(6, 1), DigOverlay::ORDER_BLOCK);
		}
		think(c);
		EXPECT_EQ(c->getJobState(), k.state);
	}
}

// A step of one tile sideways on level ground has no action: the worker walks into the next
// tile, and nothing is missing from the table of actions
TEST_F(WorldRules, AStepSidewaysIsWalked) {
	make();
	placeChest(Point(6, 1));
	Character* c = worker(Point(5, 1), Character::JOB_HAUL);
	c->setCarriedGold(1);
	think(c);
	ASSERT_EQ(c->getJobState(), Character::DELIVERING);
	ASSERT_EQ(c->getPath(), std::vector<Point>({Point(5, 1), Point(6, 1)}));
	c->setPosition(vec3(5.95f, 1, -1)); // past the threshold of 0.4 beyond the centre
	LogCapture log;
	EXPECT_EQ(c->followPath(), 1);
	EXPECT_EQ(log.text(), "");
	EXPECT_TRUE(c->hasPathStep());
}

// A path without a job is dropped at the next step: the order search alone sets a path and
// leaves the job state to the job choice
TEST_F(WorldRules, APathWithoutAJobIsDropped) {
	make();
	Character* c = worker(Point(3, 1), Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(20, 2), DigOverlay::ORDER_BLOCK);
	{
		LogCapture quiet;
		ASSERT_EQ(c->findDigOrder(), 2);
	}
	ASSERT_EQ(c->getJobState(), Character::IDLE);
	ASSERT_TRUE(c->hasPathStep());
	LogCapture log;
	EXPECT_EQ(c->followPath(), 0);
	EXPECT_EQ(log.text(), "Goal reached\n");
	EXPECT_FALSE(c->hasPathStep());
	EXPECT_EQ(w->world->getReservation(Point(20, 2)), nullptr);
}

// A finished dig refreshes the maps around the tile at once: the block placed beside the
// worker is no longer walkable, the tile dug out behind it is
TEST_F(WorldRules, AFinishedDigRefreshesTheMaps) {
	const struct {
		int order;
		Point tile;
		bool accessible;
	} cases[] = {{DigOverlay::ORDER_BLOCK, {7, 1}, false}, {DigOverlay::ORDER_DIG, {5, 1}, true}};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.order);
		make({
		    "##########", // y 3
		    "#........#", // y 2
		    "#....#...#", // y 1
		    "##########", // y 0
		});
		base::bmodel::Model empty;
		script::Variable soft;
		soft["hardness"] = 0.0;
		{
			LogCapture quiet;
			w->grid->addTileset(soft, &empty, nullptr);
		}
		Character* c = worker(Point(6, 1), Character::JOB_DIG);
		c->equip(item("axe1"));
		w->overlay->setOrder(k.tile, k.order);
		ASSERT_EQ(c->getTraversalMap()->isAccessible(k.tile), !k.accessible);
		think(c);
		ASSERT_EQ(c->getJobTile(), k.tile);
		{
			LogCapture quiet;
			EXPECT_EQ(c->digWork(), 0);
		}
		EXPECT_EQ(c->getTraversalMap()->isAccessible(k.tile), k.accessible);
	}
}

// With an order directly below it the worker steps aside by the first move of its tile, in
// the order the moves are listed: the walk to the left (a row's mirrored destination comes
// before its forward one) when the order can be worked from there
TEST_F(WorldRules, TheStepAsideIsTheFirstMoveListed) {
	make({
	    "####################", // y 4
	    "#..................#", // y 3
	    "#..................#", // y 2
	    "####################", // y 1
	    "####################", // y 0
	});
	Character* c = worker(Point(10, 2), Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(10, 1), DigOverlay::ORDER_DIG);
	ASSERT_TRUE(c->getTraversalMap()->canWorkOn(Point(10, 1), Point(9, 2)));
	int found;
	{
		LogCapture quiet;
		found = c->findDigOrder();
	}
	EXPECT_EQ(found, 2);
	EXPECT_EQ(c->getPath(), std::vector<Point>({Point(10, 2), Point(9, 2)}));
	EXPECT_EQ(c->getPathIndex(), 0u);
}

// A refresh around a dug tile wakes what lay on it, gold and equipment alike
TEST_F(WorldRules, ARefreshWakesEveryKindOfItem) {
	for(const char* name : {"gold", "axe0", "bag0"}) {
		SCOPED_TRACE(name);
		make({
		    "##########", // y 4
		    "#........#", // y 3
		    "#........#", // y 2
		    "#....#...#", // y 1
		    "##########", // y 0
		});
		Item* lying = lay(name, Point(5, 2));
		ASSERT_FALSE(lying->isFalling());
		w->grid->setTile(5, 1, TileGrid::EMPTY, 0);
		{
			LogCapture quiet;
			w->world->tileChanged(Point(5, 1));
		}
		EXPECT_TRUE(lying->isFalling());
	}
}

// A dig stops as soon as its tile carries no work order: an explore marker placed over it
// ends the swinging as clearing it does
TEST_F(WorldRules, ADigEndsWhenItsOrderIsReplacedByAMarker) {
	for(int replaced : {0, (int)DigOverlay::ORDER_EXPLORE}) {
		SCOPED_TRACE(replaced);
		make();
		Character* c = worker(Point(5, 1), Character::JOB_DIG);
		c->equip(item("axe1"));
		w->overlay->setOrder(Point(6, 1), DigOverlay::ORDER_BLOCK);
		think(c);
		ASSERT_EQ(c->getJobTile(), Point(6, 1));
		w->overlay->setOrder(Point(6, 1), replaced);
		LogCapture log;
		EXPECT_EQ(c->digWork(), 0);
		EXPECT_EQ(log.text(), "Dig cancelled\n");
		EXPECT_EQ(w->grid->getKind(Point(6, 1)), TileGrid::EMPTY);
		EXPECT_EQ(c->getJobState(), Character::IDLE);
	}
}

// Waking an item that already falls changes nothing: it stays in the active list once, so it
// does not fall twice as fast
TEST_F(WorldRules, WakingAFallingItemChangesNothing) {
	make();
	Item* gold = item("gold");
	{
		LogCapture quiet;
		gold->drop(w->grid.get(), Point(5, 3));
	}
	w->step(0); // joins the active list
	ASSERT_EQ(std::count(w->active.begin(), w->active.end(), gold), 1);
	gold->wake();
	w->step(0.001f);
	EXPECT_EQ(std::count(w->active.begin(), w->active.end(), gold), 1);
}

// An item that falls again before the worker picks it up is left alone and the job ends,
// even while it passes the worker's own tile
TEST_F(WorldRules, AFallingTargetIsNotPickedUp) {
	make();
	placeChest(Point(2, 1));
	Character* c = worker(Point(5, 1), Character::JOB_HAUL);
	Item* gold = lay("gold", Point(5, 1));
	think(c);
	ASSERT_EQ(c->getTarget(), gold);
	gold->wake();
	ASSERT_EQ(gold->getTile(), Point(5, 1));
	think(c);
	EXPECT_EQ(c->getCarriedGold(), 0);
	EXPECT_EQ(c->getTarget(), nullptr);
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	EXPECT_EQ(w->world->getGoldItems().size(), 1u);
}

// A falling worker does not think: it takes no job on its way down, though gold lies in reach
// of the map it had
TEST_F(WorldRules, AFallingWorkerTakesNoJob) {
	make(RAISED_HALL);
	placeChest(Point(3, 2));
	Character* c = worker(Point(10, 2), Character::JOB_HAUL);
	lay("gold", Point(14, 2));
	w->grid->setTile(10, 1, TileGrid::EMPTY, 0); // the ground under it gone
	LogCapture quiet;
	for(int i = 0; i < 5; ++i) {
		c->update(0.01f);
		ASSERT_TRUE(c->isFalling());
		EXPECT_EQ(c->getJobState(), Character::IDLE);
		EXPECT_EQ(c->getTarget(), nullptr);
	}
}

// A worker whose ground goes starts to fall and gives up its job and its claim at once
TEST_F(WorldRules, AWorkerThatStartsToFallDropsItsJob) {
	make(RAISED_HALL);
	placeChest(Point(3, 2));
	Character* c = worker(Point(10, 2), Character::JOB_HAUL);
	Item* gold = lay("gold", Point(14, 2));
	think(c);
	ASSERT_EQ(c->getTarget(), gold);
	w->grid->setTile(10, 1, TileGrid::EMPTY, 0);
	LogCapture log;
	c->update(0.01f);
	EXPECT_TRUE(contains(log.text(), "Falling (Nameless)\n"));
	EXPECT_TRUE(c->isFalling());
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	EXPECT_EQ(c->getTarget(), nullptr);
	EXPECT_EQ(gold->getClaimer(), nullptr);
}

// The click capsule stands 1.6 units tall with a radius of 0.5: a click ray passing over the
// worker's axis hits it up to 0.5 above that height
TEST_F(WorldRules, ClicksHitAWorkerUpToItsHeight) {
	make();
	Character* c = worker(Point(3, 1), 0);
	const vec3 p = c->getPosition();
	const struct {
		float height; // above the feet
		bool hit;
	} cases[] = {{1.55f, true}, {2.0f, true}, {2.2f, false}, {-0.4f, true}, {-0.6f, false}};
	for(const auto& k : cases) {
		float distance = 7;
		vec3 point;
		const Ray ray(vec3(p.x, p.y + k.height, 10), vec3(0, 0, -1));
		EXPECT_EQ(c->hitTest(ray, distance, point), k.hit) << k.height;
	}
}
