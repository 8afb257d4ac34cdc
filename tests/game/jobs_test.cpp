// The workers' choice of job, without models (no animations: a pick-up is done at once and a
// dig only when the tile's hardness is 0): which job comes first, which items and orders are
// candidates, the claims, the job flags, the explorer's next marker, following a path and the
// end of a dig, with the log lines each of these writes.
#include "game/shop.h"
#include "tests/game/world_fixture.h"

#include "src/model/model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using testing_log::contains;
using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {

std::string format(const char* f, int a, int b, int c = 0) {
	char text[128];
	snprintf(text, sizeof text, f, a, b, c);
	return text;
}

class Jobs : public testing_world::WorkerWorld {
protected:
	void SetUp() override {
		WorkerWorld::SetUp();
		script::Variable& items = GameGlobals::variables["items"];
		items["axe2"]["type"] = 1;
		items["axe2"]["effect"] = 3;
		items["bag1"]["type"] = 2;
		items["bag1"]["capacity"] = 2;
		items["bag2"]["type"] = 2;
		items["bag2"]["capacity"] = 8;
		for(auto it = items.begin(); it != items.end(); ++it) (*it->value)["id"] = (int)it->key;
	}
};

// "Found path to <label> (x, y) Length: n Goals: g Time: ...ms" for the worker's path
testing::AssertionResult foundPath(const std::string& log, const char* label, const Point& goal, size_t length,
                                   int goals) {
	char start[160];
	snprintf(start, sizeof start, "Found path to %s (%d, %d) Length: %d Goals: %d Time: ", label, goal.x, goal.y,
	         (int)length, goals);
	const size_t at = log.find(start);
	if(at == std::string::npos) return testing::AssertionFailure() << "no \"" << start << "\" in:\n" << log;
	// The time in milliseconds follows as a number and "ms" straight after it
	const char* time = log.c_str() + at + strlen(start);
	char* end = nullptr;
	const double ms = strtod(time, &end);
	if(end == time || ms < 0 || strncmp(end, "ms\n", 3) != 0)
		return testing::AssertionFailure() << "no time in milliseconds at the end of:\n" << log.substr(at);
	return testing::AssertionSuccess();
}

} // namespace

// Gold carried onto the chest's tile is delivered before anything else, whatever the worker's
// jobs and its state
TEST_F(Jobs, DeliveringComesFirst) {
	make();
	placeChest(Point(5, 1));
	Character* c = worker(Point(5, 1), Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(6, 1), DigOverlay::ORDER_BLOCK); // work right beside it
	c->setCarriedGold(3);
	think(c);
	EXPECT_EQ(shop->getGold(), 3);
	EXPECT_EQ(c->getCarriedGold(), 0);
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	think(c);
	EXPECT_EQ(c->getJobState(), Character::DIGGING) << "then the work";
}

// A tool or bag lying in reach is fetched only when it beats what the worker has, and only
// for the job that uses it: tools for digging, bags for hauling
TEST_F(Jobs, EquipmentIsFetchedOnlyWhenStrictlyBetter) {
	const unsigned DIG = Character::JOB_DIG, HAUL = Character::JOB_HAUL;
	const struct {
		const char* own; // null: the slot is empty
		const char* lying;
		unsigned flags;
		bool fetched;
	} cases[] = {
	    {"axe1", "axe0", DIG, false},  {"axe1", "axe1", DIG, false}, {"axe1", "axe2", DIG, true},
	    {nullptr, "axe0", DIG, true},  {nullptr, "axe0", HAUL, false}, {"bag0", "bag0", HAUL, false},
	    {"bag0", "bag1", HAUL, false}, {"bag0", "bag2", HAUL, true},  {nullptr, "bag1", DIG, false},
	    {nullptr, "bag1", HAUL, true},
	};
	for(const auto& k : cases) {
		SCOPED_TRACE(testing::Message() << (k.own ? k.own : "nothing") << ", " << k.lying << " lying, flags " << k.flags);
		make();
		Character* c = worker(Point(3, 1), k.flags);
		if(k.own) c->equip(item(k.own));
		Item* e = lay(k.lying, Point(9, 1));
		const std::string log = think(c);
		EXPECT_EQ(c->getTarget() == e, k.fetched);
		EXPECT_EQ(c->getJobState() == Character::FETCHING, k.fetched);
		if(k.fetched) {
			EXPECT_EQ(e->getClaimer(), c);
			EXPECT_TRUE(foundPath(log, "item", Point(9, 1), c->getPath().size(), 1));
			EXPECT_TRUE(contains(log, format("Found path to item %d,%d (%d)\n", 9, 1, (int)c->getPath().size())));
		}
	}
}

// Equipment that falls, lies out of reach or is claimed by a worker not much farther away is
// no candidate; among candidates the path search picks, one goal each
TEST_F(Jobs, EquipmentCandidatesLieStillWithinReachAndUnclaimed) {
	make({
	    "##############################",
	    "#.........#..................#",
	    "#.........#..................#",
	    "#.........#..................#",
	    "##############################",
	});
	Character* c = worker(Point(3, 1), Character::JOB_DIG);
	Character* other = worker(Point(8, 1), 0);
	lay("axe0", Point(14, 1)); // behind the wall
	Item* claimed = lay("axe1", Point(7, 1));
	claimed->setClaimer(other);
	EXPECT_EQ(think(c).find("Found path"), std::string::npos);
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	Item* falling = item("axe2");
	{
		LogCapture quiet;
		falling->drop(w->grid.get(), Point(5, 2));
	}
	ASSERT_TRUE(falling->isFalling());
	think(c);
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	// The claimer walks away: more than 5 units farther than this worker, the claim passes
	other->setPosition(vec3(9.9f, 1, -1));
	EXPECT_FALSE(claimed->isCloserThanClaimer(c, 5.0f));
	other->setPosition(vec3(20.5f, 1, -1)); // 13 - 5 > 4
	const std::string log = think(c);
	EXPECT_EQ(c->getTarget(), claimed);
	EXPECT_EQ(claimed->getClaimer(), c);
	EXPECT_TRUE(foundPath(log, "item", Point(7, 1), c->getPath().size(), 1));
}

// The haul: one goal per tile with gold, the chest as the last goal while gold is carried,
// the chest alone once no more fits
TEST_F(Jobs, HaulingGoesForGoldOneTileAtATimeAndToTheChest) {
	make();
	placeChest(Point(7, 1));
	Character* c = worker(Point(8, 1), Character::JOB_HAUL);
	for(int i = 0; i < 3; ++i) lay("gold", Point(20, 1));
	Item* near = lay("gold", Point(12, 1));
	std::string log = think(c);
	EXPECT_TRUE(foundPath(log, "gold", Point(12, 1), c->getPath().size(), 2)) << "three pieces on one tile: one goal";
	EXPECT_EQ(c->getTarget(), near);
	EXPECT_EQ(near->getClaimer(), c);
	EXPECT_EQ(c->getJobState(), Character::FETCHING);

	// With a bag and gold in it: the chest is the third goal, and the nearest
	c->cancelJob();
	c->equip(item("bag0"));
	c->setCarriedGold(1);
	log = think(c);
	EXPECT_TRUE(foundPath(log, "shop", Point(7, 1), c->getPath().size(), 3));
	EXPECT_EQ(c->getJobState(), Character::DELIVERING);
	EXPECT_EQ(c->getTarget(), nullptr);

	// The bag full: straight to the chest
	c->cancelJob();
	c->setCarriedGold(4);
	log = think(c);
	EXPECT_TRUE(contains(log, format("Found path to shop %d,%d (%d)\n", 7, 1, (int)c->getPath().size())));
	EXPECT_EQ(c->getJobState(), Character::DELIVERING);

	// Without a bag a worker carrying gold takes no more
	c->cancelJob();
	c->drop(c->getBag());
	c->setCarriedGold(1);
	log = think(c);
	EXPECT_TRUE(contains(log, "Found path to shop 7,1 (")) << log;
	EXPECT_EQ(c->getJobState(), Character::DELIVERING);
}

// No haul without the job, or while the chest is out of reach
TEST_F(Jobs, NoHaulWithoutTheJobOrAWayToTheChest) {
	make();
	placeChest(Point(7, 1));
	lay("gold", Point(12, 1));
	Character* c = worker(Point(9, 1), Character::JOB_DIG | Character::JOB_EXPLORE | Character::JOB_FIGHT);
	c->setCarriedGold(1);
	think(c);
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	c->setJobFlags(Character::JOB_HAUL);
	shop->setPosition(vec3(7.5f, 4, -2)); // in the rock of the ceiling
	think(c);
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	shop->setPosition(vec3(7.5f, 1, -2));
	think(c);
	EXPECT_EQ(c->getJobState(), Character::DELIVERING);
}

// Two workers and one piece of gold: the first to think claims it; the other takes it over
// only when more than 5 units nearer, which cancels the first one's job
TEST_F(Jobs, AGoldClaimPassesOnlyToAWorkerMoreThanFiveUnitsNearer) {
	make();
	placeChest(Point(2, 1));
	Item* gold = lay("gold", Point(14, 1));
	Character* a = worker(Point(22, 1), Character::JOB_HAUL);
	Character* b = worker(Point(13, 1), 0);
	think(a);
	ASSERT_EQ(a->getTarget(), gold);
	b->setJobFlags(Character::JOB_HAUL);
	b->setPosition(vec3(18.5f, 1, -1)); // 4 nearer
	think(b);
	EXPECT_EQ(b->getTarget(), nullptr);
	EXPECT_EQ(a->getTarget(), gold);
	b->setPosition(vec3(14.5f, 1, -1)); // 8 nearer
	think(b);
	EXPECT_EQ(b->getTarget(), gold);
	EXPECT_EQ(gold->getClaimer(), b);
	EXPECT_EQ(a->getTarget(), nullptr);
	EXPECT_EQ(a->getJobState(), Character::IDLE);
}

// At its item the worker picks it up: gold adds to what it carries, a tool is equipped; an
// item that lies elsewhere by then ends the job
TEST_F(Jobs, AtItsItemTheWorkerPicksItUp) {
	make();
	placeChest(Point(2, 1));
	Character* c = worker(Point(10, 1), Character::JOB_HAUL);
	lay("gold", Point(10, 1));
	think(c);
	ASSERT_EQ(c->getJobState(), Character::FETCHING);
	think(c);
	EXPECT_EQ(c->getCarriedGold(), 1);
	EXPECT_TRUE(w->world->getGoldItems().empty());
	EXPECT_EQ(c->getTarget(), nullptr);
	EXPECT_EQ(c->getJobState(), Character::IDLE);

	Character* d = worker(Point(12, 1), Character::JOB_DIG);
	Item* tool = lay("axe0", Point(12, 1));
	think(d);
	ASSERT_EQ(d->getTarget(), tool);
	think(d);
	EXPECT_EQ(d->getTool(), tool);
	EXPECT_TRUE(w->world->getEquipmentItems().empty());

	Character* e = worker(Point(15, 1), Character::JOB_DIG);
	Item* moved = lay("axe2", Point(15, 1));
	think(e);
	ASSERT_EQ(e->getTarget(), moved);
	moved->setPosition(vec3(17.5f, 1.3f, -1));
	think(e);
	EXPECT_EQ(e->getTool(), nullptr);
	EXPECT_EQ(e->getTarget(), nullptr);
	EXPECT_EQ(e->getJobState(), Character::IDLE);
	EXPECT_EQ(moved->getClaimer(), nullptr);
}

// Clearing a job flag cancels the job of that flag only; a delivery goes on
TEST_F(Jobs, ClearingAFlagCancelsItsJobButNotADelivery) {
	const unsigned ALL = 15;
	const struct {
		const char* what;
		int state;
		unsigned cleared;
		bool cancelled;
	} cases[] = {
	    {"fetching gold without the haul", Character::FETCHING, Character::JOB_HAUL, true},
	    {"fetching gold without the dig", Character::FETCHING, Character::JOB_DIG, false},
	    {"delivering without the haul", Character::DELIVERING, Character::JOB_HAUL, false},
	    {"exploring without exploring", Character::EXPLORING, Character::JOB_EXPLORE, true},
	    {"exploring without the haul", Character::EXPLORING, Character::JOB_HAUL, false},
	};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.what);
		make();
		placeChest(Point(2, 1));
		Character* c = worker(Point(10, 1), ALL);
		w->visibility->fill(true);
		if(k.state == Character::FETCHING) lay("gold", Point(16, 1));
		if(k.state == Character::DELIVERING) c->setCarriedGold(1);
		if(k.state == Character::EXPLORING) {
			LogCapture quiet;
			w->world->toggleExploreMarker(Point(18, 1));
		}
		think(c);
		ASSERT_EQ(c->getJobState(), k.state);
		Item* target = c->getTarget();
		c->setJobFlags(ALL & ~k.cleared);
		EXPECT_EQ(c->getJobState(), k.cancelled ? Character::IDLE : k.state);
		EXPECT_EQ(c->hasPathStep(), !k.cancelled);
		if(target) {
			EXPECT_EQ(target->getClaimer(), k.cancelled ? nullptr : c);
		}
		if(k.state == Character::EXPLORING) {
			EXPECT_EQ(w->world->getReservation(Point(18, 1)), k.cancelled ? nullptr : c);
		}
	}
}

// Orders beside the worker: open tiles first (block orders), taken from the last of the
// fixed offsets; then any order it can work from where it stands, the first of the offsets;
// the tile under its feet last
TEST_F(Jobs, TheWorkerTakesOrdersBesideItBeforeOrdersElsewhere) {
	const std::vector<std::string> SHAFT = {
	    "##############################", // y 6
	    "#####.########################", // y 5
	    "#####.########################", // y 4
	    "#####.########################", // y 3
	    "#...........................##", // y 2
	    "#######...####################", // y 1
	    "##############################", // y 0
	};
	make(SHAFT);
	Character* c = worker(Point(5, 2), Character::JOB_DIG);
	c->equip(item("axe1"));
	DigOverlay& o = *w->overlay;
	for(const Point& p : {Point(6, 3), Point(4, 3), Point(6, 4), Point(4, 4), Point(5, 1), Point(4, 1)})
		o.setOrder(p, DigOverlay::ORDER_DIG);
	for(const Point& p : {Point(6, 2), Point(4, 2), Point(5, 4), Point(5, 5)}) o.setOrder(p, DigOverlay::ORDER_BLOCK);
	struct Step {
		Point taken;
		int found;
		Point clearAfter;
	};
	// Each order is taken in turn and then cleared, as a finished dig clears it
	const Step steps[] = {
	    {{5, 5}, 1, {5, 5}}, {{5, 4}, 1, {5, 4}}, {{4, 2}, 1, {4, 2}}, {{6, 2}, 1, {6, 2}},
	    {{6, 3}, 1, {6, 3}}, {{4, 3}, 1, {4, 3}}, {{6, 4}, 1, {6, 4}}, {{4, 4}, 1, {4, 4}},
	    {{4, 1}, 1, {4, 1}},
	};
	for(const Step& s : steps) {
		SCOPED_TRACE(testing::Message() << "taking (" << s.taken.x << "," << s.taken.y << ")");
		int found;
		{
			LogCapture quiet;
			found = c->findDigOrder();
		}
		EXPECT_EQ(found, s.found);
		EXPECT_EQ(c->getJobTile(), s.taken);
		EXPECT_EQ(c->getJobState(), Character::DIGGING);
		EXPECT_EQ(w->world->getReservation(s.taken), c);
		o.setOrder(s.clearAfter, 0);
		c->cancelJob();
	}
	// The order under its feet, with no side step in the shaft: it works from where it stands
	{
		LogCapture quiet;
		EXPECT_EQ(c->findDigOrder(), 1);
	}
	EXPECT_EQ(c->getJobTile(), Point(5, 1));
	EXPECT_FALSE(c->hasPathStep());
	// Nothing left beside it: orders it cannot reach stay where they are
	o.setOrder(Point(5, 1), 0);
	c->cancelJob();
	{
		LogCapture quiet;
		EXPECT_EQ(c->findDigOrder(), 0);
	}
}

// With nothing to do beside it, a worker walks to a place from which an order can be worked,
// the goals being every such place of every order not claimed by a nearer worker
TEST_F(Jobs, AWorkerWalksToOrdersElsewhere) {
	make();
	Character* c = worker(Point(3, 1), Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(20, 2), DigOverlay::ORDER_BLOCK);
	w->overlay->setOrder(Point(25, 3), DigOverlay::ORDER_BLOCK);
	std::vector<Point> places;
	c->getTraversalMap()->getWorkPositions(Point(20, 2), places);
	c->getTraversalMap()->getWorkPositions(Point(25, 3), places);
	ASSERT_FALSE(places.empty());
	LogCapture log;
	EXPECT_EQ(c->findDigOrder(), 2);
	const std::string text = log.text();
	EXPECT_EQ(c->getJobTile(), Point(20, 2));
	EXPECT_EQ(w->world->getReservation(Point(20, 2)), c);
	EXPECT_EQ(c->getPathIndex(), 1u);
	ASSERT_FALSE(c->getPath().empty());
	EXPECT_EQ(c->getPath()[0], Point(3, 1));
	EXPECT_TRUE(c->getTraversalMap()->canWorkOn(Point(20, 2), c->getPath().back()));
	EXPECT_TRUE(foundPath(text, "dig", c->getPath().back(), c->getPath().size(), (int)places.size()));
}

// A claimed order is left to its holder unless this worker is more than 5 units nearer
TEST_F(Jobs, AClaimedOrderIsLeftToAHolderNotMuchFartherAway) {
	make();
	Character* a = worker(Point(12, 1), Character::JOB_DIG);
	Character* b = worker(Point(9, 1), Character::JOB_DIG);
	a->equip(item("axe1"));
	b->equip(item("axe1"));
	w->overlay->setOrder(Point(10, 2), DigOverlay::ORDER_BLOCK);
	w->overlay->setOrder(Point(20, 2), DigOverlay::ORDER_BLOCK);
	w->world->reserveTile(Point(10, 2), a);
	think(b);
	EXPECT_EQ(b->getJobTile(), Point(20, 2)) << "2.1 nearer is not enough";
	EXPECT_EQ(w->world->getReservation(Point(10, 2)), a);
}

// When an explore trip ends, its marker goes and a new one is set on the first hidden tile
// found within 16 steps of the worker; none when there is none that near
TEST_F(Jobs, AnExplorerMarksTheNextHiddenTileWithinSixteenSteps) {
	const struct {
		std::vector<Point> hidden;
		bool marked;
		Point marker;
	} cases[] = {
	    {{Point(17, 1), Point(12, 1)}, true, Point(12, 1)},
	    {{Point(20, 1)}, false, Point()},
	    // Along the floor a tile costs its distance: 15 is within the budget of 16, 16 is not
	    {{Point(18, 1)}, true, Point(18, 1)},
	    {{Point(19, 1)}, false, Point()},
	    {{}, false, Point()},
	};
	for(const auto& k : cases) {
		make();
		Character* c = worker(Point(3, 1), Character::JOB_EXPLORE);
		w->visibility->fill(true);
		std::vector<uint8_t> seen(w->visibility->getData(), w->visibility->getData() + 32 * 33);
		for(const Point& h : k.hidden) seen[h.x + h.y * 32] = 0;
		w->visibility->load(seen.size(), seen.data());
		std::string log;
		{
			LogCapture capture;
			w->world->toggleExploreMarker(Point(3, 1)); // here: the trip ends at once
			c->think();
			EXPECT_EQ(c->getJobState(), Character::EXPLORING);
			c->think();
			log = capture.text();
		}
		EXPECT_EQ(w->overlay->getOrder(3, 1), 0);
		EXPECT_EQ(c->getJobState(), Character::IDLE);
		if(k.marked) {
			ASSERT_EQ(w->world->getExploreMarkers(), std::vector<Point>({k.marker}));
			EXPECT_EQ(w->overlay->getOrder(k.marker), DigOverlay::ORDER_EXPLORE);
			EXPECT_TRUE(contains(log, format("Explore %d,%d\n", k.marker.x, k.marker.y)));
		} else {
			EXPECT_TRUE(w->world->getExploreMarkers().empty());
		}
	}
}

// The first hidden tile already holds an order: a marker of the player's, or a block order.
// The explorer leaves it as it is (a toggle would take the marker away or turn the block order
// into a marker) and sets no marker further on.
TEST_F(Jobs, AnExplorerLeavesAnOrderOnTheNextHiddenTileAlone) {
	const struct {
		const char* what;
		int order;
		std::vector<Point> markers;
	} cases[] = {
	    {"a marker", DigOverlay::ORDER_EXPLORE, {Point(12, 1)}},
	    {"a block order", DigOverlay::ORDER_BLOCK, {}},
	};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.what);
		make();
		Character* c = worker(Point(3, 1), Character::JOB_EXPLORE);
		w->visibility->fill(true);
		std::vector<uint8_t> seen(w->visibility->getData(), w->visibility->getData() + 32 * 33);
		for(const Point& h : {Point(12, 1), Point(17, 1)}) seen[h.x + h.y * 32] = 0;
		w->visibility->load(seen.size(), seen.data());
		{
			LogCapture quiet;
			w->world->toggleExploreMarker(Point(3, 1)); // here: the trip ends at once
			c->think();
			ASSERT_EQ(c->getJobState(), Character::EXPLORING);
			if(k.order == DigOverlay::ORDER_EXPLORE)
				w->world->toggleExploreMarker(Point(12, 1));
			else
				w->overlay->setOrder(Point(12, 1), k.order);
		}
		const std::string log = think(c);
		EXPECT_EQ(c->getJobState(), Character::IDLE);
		EXPECT_EQ(w->overlay->getOrder(3, 1), 0);
		EXPECT_EQ(w->overlay->getOrder(12, 1), k.order);
		EXPECT_EQ(w->overlay->getOrder(17, 1), 0);
		EXPECT_EQ(w->world->getExploreMarkers(), k.markers);
		EXPECT_EQ(log.find("Explore "), std::string::npos) << log;
	}
}

// An idle explorer takes a marker it can reach and walks there
TEST_F(Jobs, AnIdleExplorerTakesAMarkerAndWalksToIt) {
	make();
	Character* c = worker(Point(3, 1), Character::JOB_EXPLORE | Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(4, 2), DigOverlay::ORDER_BLOCK); // work beside it comes after
	{
		LogCapture quiet;
		w->world->toggleExploreMarker(Point(15, 1));
	}
	const std::string log = think(c);
	EXPECT_EQ(c->getJobState(), Character::EXPLORING);
	EXPECT_EQ(c->getJobTile(), Point(15, 1));
	EXPECT_EQ(w->world->getReservation(Point(15, 1)), c);
	ASSERT_FALSE(c->getPath().empty());
	EXPECT_TRUE(foundPath(log, "explore", c->getPath().back(), c->getPath().size(), 3)) << "the marker, the tile "
	                                                                                         "below, work positions";
}

// A path that a change of the tiles breaks is dropped where the worker stands
TEST_F(Jobs, APathThatNoLongerFitsIsDropped) {
	make();
	placeChest(Point(20, 1));
	Character* c = worker(Point(5, 1), Character::JOB_HAUL);
	c->setCarriedGold(1);
	think(c);
	ASSERT_EQ(c->getJobState(), Character::DELIVERING);
	ASSERT_GT(c->getPath().size(), 2u);
	// A wall right in front of it
	for(int y = 1; y <= 3; ++y) w->grid->setTile(6, y, TileGrid::SOLID, 0);
	{
		LogCapture quiet;
		w->world->tileChanged(Point(6, 2));
	}
	LogCapture log;
	EXPECT_EQ(c->followPath(), 0);
	EXPECT_EQ(log.text(), "Path invalidated at (5,1)\n");
	EXPECT_FALSE(c->hasPathStep());
	EXPECT_EQ(c->getJobState(), Character::IDLE);
}

// A path without a job, or to an order that is gone, ends; a path that has run out ends with
// "Goal reached"
TEST_F(Jobs, APathEndsWithItsJob) {
	make();
	Character* c = worker(Point(5, 1), Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(20, 2), DigOverlay::ORDER_BLOCK);
	think(c);
	ASSERT_EQ(c->getJobState(), Character::DIGGING);
	ASSERT_TRUE(c->hasPathStep());
	w->overlay->setOrder(Point(20, 2), 0);
	LogCapture log;
	EXPECT_EQ(c->followPath(), 0);
	EXPECT_EQ(log.text(), "Goal reached\n");
	EXPECT_EQ(c->getJobState(), Character::IDLE);
	EXPECT_FALSE(c->hasPathStep());
}

// The end of a dig: the order's kind becomes the tile's kind, only a dig drops what the tile
// type spawns, the order is cleared and a worker whose ground went falls
TEST_F(Jobs, AFinishedDigChangesTheTileAndClearsTheOrder) {
	const std::vector<std::string> ROOM = {
	    "################", // y 4
	    "#..............#", // y 3
	    "#....#.........#", // y 2
	    "#....1.........#", // y 1
	    "################", // y 0
	};
	const struct {
		int order;
		Point tile;
		int kind, type;
		size_t gold;
	} cases[] = {
	    {DigOverlay::ORDER_DIG, {5, 1}, TileGrid::EMPTY, 0, 1},
	    {DigOverlay::ORDER_BLOCK, {7, 1}, TileGrid::SOLID, 0, 0},
	    {DigOverlay::ORDER_SLOPE, {5, 1}, TileGrid::SLOPE, 1, 0},
	};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.order);
		make(ROOM);
		// Type 1 drops one gold; both types give way at once
		base::bmodel::Model empty;
		script::Variable earth, ore;
		earth["hardness"] = 0.0;
		ore["hardness"] = 0.0;
		ore["spawn"]["gold"] = 100.0;
		{
			LogCapture quiet;
			w->grid->addTileset(earth, &empty, nullptr);
			w->grid->addTileset(ore, &empty, nullptr);
		}
		if(k.order == DigOverlay::ORDER_SLOPE) { // a corner: open above and to the right
			w->grid->setTile(5, 2, TileGrid::EMPTY, 0);
			w->grid->setTile(4, 1, TileGrid::SOLID, 0);
		}
		Character* c = worker(Point(6, 1), Character::JOB_DIG);
		c->equip(item("axe1"));
		w->overlay->setOrder(k.tile, k.order);
		ASSERT_EQ(w->overlay->getOrder(k.tile), k.order);
		think(c);
		ASSERT_EQ(c->getJobTile(), k.tile);
		LogCapture log;
		EXPECT_EQ(c->digWork(), 0);
		EXPECT_TRUE(contains(log.text(), format("Dig tile (%d, %d)\n", k.tile.x, k.tile.y)));
		EXPECT_EQ(w->grid->getKind(k.tile), k.kind);
		EXPECT_EQ(w->grid->getType(k.tile), k.type);
		EXPECT_EQ(w->world->getGoldItems().size(), k.gold);
		EXPECT_EQ(w->overlay->getOrder(k.tile), 0);
		EXPECT_EQ(c->getJobState(), Character::IDLE);
		EXPECT_EQ(w->world->getReservation(k.tile), nullptr);
	}
	// Digging out the ground under its own feet from a pit with no side step: the worker falls
	make({"#######", "###.###", "###.###", "#######", "#######"});
	Character* c = worker(Point(3, 2), Character::JOB_DIG);
	c->equip(item("axe1"));
	w->overlay->setOrder(Point(3, 1), DigOverlay::ORDER_DIG);
	think(c);
	ASSERT_EQ(c->getJobTile(), Point(3, 1));
	ASSERT_FALSE(c->hasPathStep());
	LogCapture log;
	EXPECT_EQ(c->digWork(), 0);
	EXPECT_TRUE(c->isFalling());
	EXPECT_EQ(log.text().find("Falling"), std::string::npos) << "no line of its own";
}
