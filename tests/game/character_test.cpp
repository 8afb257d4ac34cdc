// Workers without a model (no resources): their equipment, claims, job choice and the faults
// of digging and exploring. The animated walks and digs are in character_gltest.cpp.
#include "tests/game/world_fixture.h"

#include "base/src/geometry.h"

#include <gtest/gtest.h>

#include <cstdio>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
// Rows run top to bottom, so the last string is y 0 and the digit in row y 1 sits at column 7; the
// dig tests order (7, 1) dug and the step-aside test stands the worker on top of it.
const std::vector<std::string> ROOM = {
    "################", // y 4
    "#..............#", // y 3
    "#..............#", // y 2
    "#......1.......#", // y 1
    "################", // y 0
};

class CharacterTest : public testing::Test {
protected:
	// Item names such as "axe0", "bag0" and "gold" must be defined before a test spawns one, and
	// resetting GameGlobals after each test keeps one test's globals out of the next.
	void SetUp() override { testing_world::defineItems(); }
	void TearDown() override { GameGlobals::reset(); }

	Item* make(TestWorld& w, const char* name) {
		// Spawning runs under its own capture so spawn messages never reach a capture that a test
		// later inspects.
		LogCapture quiet;
		return w.world->spawnItem(name);
	}
};
} // namespace

// Ten updates of a tenth of a second each: the skeleton report must appear exactly once, because
// find and rfind agree only when "Error" occurs at most once and the next check requires it. The
// default job mask is 15, its low four bits.
TEST_F(CharacterTest, AWorkerWithoutAnimatedModelIsReportedOnceAndKeepsWorking) {
	TestWorld w(ROOM);
	LogCapture log;
	Character* c = w.world->spawnCharacter(Point(3, 1));
	for(int i = 0; i < 10; ++i) c->update(0.1f);
	const std::string text = log.text();
	EXPECT_EQ(text.find("Error"), text.rfind("Error")) << text;
	EXPECT_TRUE(testing_log::contains(text, "Error: Worker model \"character.bm\" has no animated skeleton\n"));
	EXPECT_EQ(nullptr, c->getAnimator());
	EXPECT_EQ(15u, c->getJobFlags());
	EXPECT_EQ(nullptr, c->getTool());
	EXPECT_EQ(nullptr, c->getBag());
	EXPECT_STREQ("Nameless", c->getName());
	EXPECT_EQ(Point(3, 1), c->getTile());
}

TEST_F(CharacterTest, EquippingASecondToolDropsTheFirst) {
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(3, 1));
	Item* first = make(w, "axe0");
	Item* second = make(w, "axe1");
	c->equip(first);
	EXPECT_EQ(first, c->getTool());
	EXPECT_EQ(c, first->getParent());
	Item* gold = make(w, "gold");
	// Lives to the end of the test, silencing whatever dropping the first tool logs.
	LogCapture quiet;
	c->equip(second);
	EXPECT_EQ(second, c->getTool());
	EXPECT_TRUE(first->isFalling());
	EXPECT_EQ(first, w.world->getEquipmentItems().at(0));
	EXPECT_NE(c, first->getParent());
	c->equip(gold); // no slot: nothing happens
	EXPECT_EQ(second, c->getTool());
	EXPECT_EQ(nullptr, gold->getParent());
	// equip left the gold unattached, so the test frees it itself.
	delete gold;
}

TEST_F(CharacterTest, UnequippingABagKeepsOneGoldAndDropsTheRest) {
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(3, 1));
	Item* bag = make(w, "bag0");
	c->equip(bag);
	// Five carried gold with a bag: dropping the bag keeps 1 and spawns the other 4 as gold items,
	// each falling from one unit above the worker, as the bag does.
	c->setCarriedGold(5);
	{
		LogCapture quiet;
		EXPECT_EQ(bag, c->drop(bag));
	}
	EXPECT_EQ(nullptr, c->getBag());
	EXPECT_EQ(1, c->getCarriedGold());
	const std::vector<Item*> gold = w.world->getGoldItems();
	ASSERT_EQ(4u, gold.size());
	for(Item* g : gold) {
		EXPECT_TRUE(g->isFalling());
		EXPECT_FLOAT_EQ(c->getPosition().y + 1, g->getPosition().y);
	}
	EXPECT_FLOAT_EQ(c->getPosition().y + 1, bag->getPosition().y);
	EXPECT_TRUE(bag->isFalling());
}

TEST_F(CharacterTest, ClicksWithinHalfAUnitOfTheAxisHit) {
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(3, 1));
	const vec3 p = c->getPosition();
	struct Case {
		float beside;
		bool hit;
	} cases[] = {{0.0f, true}, {0.4f, true}, {-0.4f, true}, {0.6f, false}, {-0.6f, false}};
	for(const Case& k : cases) {
		float distance = 7;
		vec3 point(1, 2, 3);
		const Ray ray(vec3(p.x + k.beside, p.y + 0.8f, 10), vec3(0, 0, -1));
		EXPECT_EQ(k.hit, c->hitTest(ray, distance, point)) << k.beside;
		EXPECT_EQ(7.0f, distance);
	}
}

TEST_F(CharacterTest, ClearingAJobFlagCancelsOnlyItsJob) {
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(3, 1));
	// With only dig and explore allowed, think picks the dig order at (7, 1) and reserves its tile
	// for this worker.
	c->setJobFlags(Character::JOB_DIG | Character::JOB_EXPLORE);
	Item* tool = make(w, "axe1");
	c->equip(tool);
	w.overlay->setOrder(Point(7, 1), DigOverlay::ORDER_DIG);
	{
		LogCapture quiet;
		c->think();
	}
	ASSERT_EQ(Character::DIGGING, c->getJobState());
	EXPECT_EQ(c, w.world->getReservation(c->getJobTile()));
	// Any mask that still holds JOB_DIG keeps the dig. The first mask without it drops the worker
	// to IDLE and releases the reservation.
	c->setJobFlags(Character::JOB_DIG | Character::JOB_HAUL);
	EXPECT_EQ(Character::DIGGING, c->getJobState());
	c->setJobFlags(Character::JOB_DIG);
	EXPECT_EQ(Character::DIGGING, c->getJobState());
	c->setJobFlags(Character::JOB_HAUL | Character::JOB_EXPLORE);
	EXPECT_EQ(Character::IDLE, c->getJobState());
	EXPECT_EQ(nullptr, w.world->getReservation(c->getJobTile()));
}

TEST_F(CharacterTest, AToolDroppedDuringADigCancelsIt) {
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(6, 1));
	Item* tool = make(w, "axe1");
	c->equip(tool);
	w.overlay->setOrder(Point(7, 1), DigOverlay::ORDER_DIG);
	{
		LogCapture quiet;
		c->think();
		// The tool is dropped after think has claimed the dig, so the job tile is set but the
		// worker has nothing to dig with.
		c->drop(tool);
	}
	ASSERT_EQ(Point(7, 1), c->getJobTile());
	LogCapture log;
	// digWork returns 0 and logs the cancel; the block and its order are both left in place.
	EXPECT_EQ(0, c->digWork());
	EXPECT_EQ("Dig cancelled\n", log.text());
	EXPECT_EQ(Character::IDLE, c->getJobState());
	EXPECT_TRUE(w.grid->isBlocked(7, 1));
	EXPECT_EQ(DigOverlay::ORDER_DIG, w.overlay->getOrder(Point(7, 1)));
}

TEST_F(CharacterTest, AnOrderDirectlyBelowMakesTheWorkerStepAsideFirst) {
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(7, 2)); // on the stone block at (7, 1)
	c->equip(make(w, "axe1"));
	w.overlay->setOrder(Point(7, 1), DigOverlay::ORDER_DIG);
	int found;
	{
		LogCapture quiet;
		found = c->findDigOrder();
	}
	// findDigOrder returns 2 here. The two-point path starts on the worker's own tile and ends
	// where canWorkOn(7, 1) holds, so the worker steps off the block before digging it.
	EXPECT_EQ(2, found);
	EXPECT_EQ(Point(7, 1), c->getJobTile());
	ASSERT_EQ(2u, c->getPath().size());
	EXPECT_EQ(Point(7, 2), c->getPath()[0]);
	EXPECT_TRUE(c->getTraversalMap()->canWorkOn(Point(7, 1), c->getPath()[1]));
}

TEST_F(CharacterTest, AnExplorerNeverErasesAnOrderPlacedOverItsMarker) {
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(3, 1));
	c->setJobFlags(Character::JOB_EXPLORE);
	// Held on the heap so it can be released before the checks; every result is stored in a local
	// and asserted only after quiet.reset().
	std::unique_ptr<LogCapture> quiet(new LogCapture);
	// A marker on the worker's own tile: the trip is over as soon as it starts
	w.world->toggleExploreMarker(Point(3, 1));
	c->think();
	const int started = c->getJobState();
	// A block order placed on the marker's tile after the trip started must survive the next
	// think.
	w.overlay->setOrder(Point(3, 1), DigOverlay::ORDER_BLOCK);
	c->think();
	const int blockKept = w.overlay->getOrder(Point(3, 1));
	// With the marker still live the arrival removes it
	w.overlay->setOrder(Point(3, 1), 0);
	w.world->toggleExploreMarker(Point(5, 1));
	// Setting the position and running a zero-length update is enough to start a fresh trip to the
	// marker at (5, 1); the following think arrives there.
	c->setPosition(vec3(5.5f, 1, -1));
	c->update(0);
	const int startedAgain = c->getJobState();
	c->think();
	quiet.reset();
	EXPECT_EQ(Character::EXPLORING, started);
	EXPECT_EQ(DigOverlay::ORDER_BLOCK, blockKept);
	EXPECT_EQ(Character::EXPLORING, startedAgain);
	EXPECT_NE(DigOverlay::ORDER_EXPLORE, w.overlay->getOrder(Point(5, 1)));
}

// A worker without ground falls 6 units a second, logged once, and on landing takes the
// traversal map of where it landed
TEST_F(CharacterTest, AWorkerWithoutGroundFallsAndLands) {
	// Worked numbers: from y 2.5 at 6 units a second, one 0.1 s update gives 1.9 and the next
	// gives 1.3. The third would pass the floor top at y 1, so the worker lands at exactly 1.0.
	// The traversal map is cleared before the landing to show that landing assigns a fresh one,
	// accessible at (3, 1).
	TestWorld w(ROOM);
	Character* c = w.spawn(Point(3, 1));
	c->setJobFlags(0);
	c->setPosition(vec3(3.5f, 2.5f, -1));
	std::string text;
	{
		LogCapture log;
		c->update(0.1f);
		text = log.text();
	}
	EXPECT_EQ(text, "Falling (Nameless)\n");
	EXPECT_TRUE(c->isFalling());
	EXPECT_FLOAT_EQ(c->getPosition().y, 1.9f);
	EXPECT_EQ(c->getPosition().z, -1.0f);
	{
		LogCapture log;
		c->update(0.1f);
		EXPECT_EQ(log.text(), "") << "logged once";
	}
	EXPECT_FLOAT_EQ(c->getPosition().y, 1.3f);
	c->setTraversalMap(nullptr);
	{
		LogCapture quiet;
		c->update(0.1f);
	}
	EXPECT_FALSE(c->isFalling());
	EXPECT_EQ(c->getPosition().y, 1.0f);
	EXPECT_NE(c->getTraversalMap(), nullptr);
	EXPECT_TRUE(c->getTraversalMap()->isAccessible(3, 1));
}

// A worker on ground whose tile cannot be stood on (no room for its head) is nudged a
// thousandth towards the middle of its tile instead of falling
TEST_F(CharacterTest, AWorkerOnGroundItCannotStandOnIsNudged) {
	// Column 6 of row y 2 is wall, so tile (6, 1) has no headroom and canStand fails there.
	const std::vector<std::string> LOW = {
	    "########", // y 4
	    "#......#", // y 3
	    "#.....##", // y 2
	    "#......#", // y 1
	    "########", // y 0
	};
	TestWorld w(LOW);
	Character* c = w.spawn(Point(3, 1));
	c->setJobFlags(0);
	ASSERT_FALSE(c->getTraversalMap()->canStand(6, 1));
	const struct {
		float x, nudge;
	} cases[] = {{6.25f, 0.001f}, {6.75f, -0.001f}};
	for(const auto& k : cases) {
		c->setPosition(vec3(k.x, 1, -1));
		LogCapture log;
		c->update(0.0f);
		char expected[128];
		snprintf(expected, sizeof expected, "Shifty hack fix of horribleness : Nameless at (%g,%g)\n", k.x, 1.0f);
		EXPECT_EQ(log.text(), expected);
		EXPECT_FLOAT_EQ(c->getPosition().x, k.x + k.nudge);
		EXPECT_FALSE(c->isFalling());
	}
}

// A worker records the tile it stands on and sees 8 tiles around it wherever it comes
TEST_F(CharacterTest, AWorkerSeesEightTilesAroundIt) {
	// From x 3, tile 10 (7 away) is seen and tile 12 (9 away) is not. After moving to x 14.5 the
	// tile becomes (14, 1) and the same bracket holds at 21 and 23, so visibility follows the
	// worker's new tile.
	const std::vector<std::string> LONG = {
	    "##############################",
	    "#............................#",
	    "#............................#",
	    "##############################",
	};
	TestWorld w(LONG);
	Character* c = w.spawn(Point(3, 1));
	c->setJobFlags(0);
	c->update(0);
	EXPECT_TRUE(w.visibility->isVisible(Point(10, 1)));
	EXPECT_FALSE(w.visibility->isVisible(Point(12, 1)));
	c->setPosition(vec3(14.5f, 1, -1));
	c->update(0);
	EXPECT_EQ(c->getTile(), Point(14, 1));
	EXPECT_TRUE(w.visibility->isVisible(Point(21, 1)));
	EXPECT_FALSE(w.visibility->isVisible(Point(23, 1)));
}
