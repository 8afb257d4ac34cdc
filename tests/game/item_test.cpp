#include "tests/game/world_fixture.h"

#include "base/src/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
// A floor at y 1 (top of row 0) on the left, a one-wide shaft at x 10 and a ledge at x 14-16
// over a pit whose floor is row 1 (top at y 2)
const std::vector<std::string> GROUND = {
    "####################", // y 7
    "#.........#.#......#", // y 6
    "#.........#.#......#", // y 5
    "#.........#.#......#", // y 4
    "#.........#.#.###..#", // y 3
    "#.........#.#......#", // y 2
    "#.........#.#......#", // y 1
    "####################", // y 0
};

class ItemTest : public testing::Test {
protected:
	void SetUp() override { testing_world::defineItems(); }
	void TearDown() override { GameGlobals::reset(); }

	Item* dropped(TestWorld& w, const char* name, const Point& tile) {
		LogCapture quiet;
		Item* item = w.world->spawnItem(name);
		item->drop(w.grid.get(), tile);
		return item;
	}
	// Steps until nothing falls (at most 10 seconds of game time)
	void settle(TestWorld& w) {
		for(int i = 0; i < 500; ++i) {
			w.step(0.02f);
			if(w.active.empty()) return;
		}
	}
	bool isActive(TestWorld& w, Item* item) {
		return std::find(w.active.begin(), w.active.end(), item) != w.active.end();
	}
};
} // namespace

TEST_F(ItemTest, ItemsRestOnTheGroundWithTheirModelOffsets) {
	struct Case {
		const char* name;
		float offset;
	} cases[] = {{"gold", 0}, {"axe0", 0.3f}, {"bag0", -1.2f}};
	for(const Case& c : cases) {
		TestWorld w(GROUND);
		base::srand(7);
		Item* item = dropped(w, c.name, Point(5, 3));
		EXPECT_TRUE(item->isFalling());
		w.step(0.02f);
		EXPECT_TRUE(isActive(w, item)) << c.name;
		settle(w);
		EXPECT_FALSE(item->isFalling()) << c.name;
		EXPECT_FALSE(isActive(w, item)) << c.name;
		EXPECT_NEAR(1 + c.offset, item->getPosition().y, 1e-5) << c.name;
		EXPECT_EQ(1, item->getTile().y) << c.name;
		EXPECT_GE(item->getPosition().z, -1.5f);
		EXPECT_LE(item->getPosition().z, -0.5f);
	}
}

TEST_F(ItemTest, AWallStopsTheSidewaysThrow) {
	for(unsigned seed = 1; seed <= 8; ++seed) {
		TestWorld w(GROUND);
		base::srand(seed);
		Item* gold = dropped(w, "gold", Point(11, 5));
		const float thrown = gold->getVelocity().x;
		settle(w);
		EXPECT_EQ(11, gold->getTile().x) << seed;
		EXPECT_EQ(1, gold->getTile().y) << seed;
		// Any throw of more than half a tile's room sideways hits a wall of the shaft
		if(thrown > 0.5f || thrown < -0.5f) {
			EXPECT_EQ(0.0f, gold->getVelocity().x) << seed;
		}
	}
}

TEST_F(ItemTest, AnItemFallsAgainWhenItsSupportIsDugAway) {
	TestWorld w(GROUND);
	base::srand(3);
	Item* gold = dropped(w, "gold", Point(15, 5));
	// Keep it on the ledge: no sideways throw
	settle(w);
	const Point lying = gold->getTile();
	ASSERT_EQ(4, lying.y);
	w.grid->setTile(lying.x, 3, TileGrid::EMPTY, 0);
	{
		LogCapture quiet;
		w.world->tileChanged(Point(lying.x, 3));
	}
	EXPECT_TRUE(gold->isFalling());
	settle(w);
	EXPECT_EQ(1, gold->getTile().y);
}

// Wherever a throw carries it, an item comes to rest on the ground of the column it ends in:
// one that slides off the edge of a ledge in the step it would have landed falls on into the
// pit, instead of hanging in the air over it where no worker can reach it
TEST_F(ItemTest, AThrownItemRestsOnTheGroundUnderIt) {
	const struct {
		const char* where;
		Point tile;
	} cases[] = {{"on the floor", Point(5, 2)}, {"on the ledge", Point(15, 4)}, {"at the ledge's end", Point(16, 4)}};
	for(const auto& c : cases)
		for(unsigned seed = 1; seed <= 40; ++seed) {
			TestWorld w(GROUND);
			base::srand(seed);
			Item* gold = dropped(w, "gold", c.tile);
			settle(w);
			const vec3 p = gold->getPosition();
			EXPECT_FALSE(gold->isFalling()) << c.where << ", seed " << seed;
			EXPECT_FLOAT_EQ(w.grid->getGroundHeight(vec2(p.x, p.y + 0.01f)), p.y)
			    << c.where << ", seed " << seed << ": resting at (" << p.x << ", " << p.y << ")";
		}
}

TEST_F(ItemTest, ClaimsCancelOnlyTheReplacedClaimer) {
	TestWorld w(GROUND);
	Item* tool = dropped(w, "axe0", Point(4, 1));
	settle(w);
	Character* a = w.spawn(Point(8, 1));
	Character* b = w.spawn(Point(2, 1));
	b->setJobFlags(0);
	{
		LogCapture quiet;
		a->setJobFlags(Character::JOB_DIG);
		a->think();
	}
	ASSERT_EQ(Character::FETCHING, a->getJobState());
	tool->setClaimer(a);
	EXPECT_EQ(Character::FETCHING, a->getJobState());
	EXPECT_FALSE(tool->isCloserThanClaimer(b, 5.0f)); // b is nearer, but not by 5
	EXPECT_TRUE(tool->isCloserThanClaimer(a, 5.0f));
	tool->setClaimer(b);
	EXPECT_EQ(Character::IDLE, a->getJobState());
	EXPECT_EQ(nullptr, a->getTarget());
	EXPECT_EQ(b, tool->getClaimer());
}

TEST_F(ItemTest, DroppingAnItemClearsItsFormerClaimer) {
	TestWorld w(GROUND);
	Item* tool = dropped(w, "axe0", Point(4, 1));
	settle(w);
	Character* a = w.spawn(Point(8, 1));
	tool->setClaimer(a);
	tool->remove();
	{
		LogCapture quiet;
		tool->drop(w.grid.get(), Point(6, 1));
	}
	EXPECT_EQ(nullptr, tool->getClaimer());
}

TEST_F(ItemTest, AnItemWithoutAModelLogsOnceAndStillWorks) {
	TestWorld w(GROUND);
	Item* gold;
	{
		LogCapture log;
		gold = w.world->spawnItem("gold");
		EXPECT_EQ("Error: Failed to load model \n", log.text());
	}
	LogCapture log;
	gold->drop(w.grid.get(), Point(5, 1));
	settle(w);
	EXPECT_FALSE(gold->isFalling());
	gold->remove();
	EXPECT_TRUE(w.world->getGoldItems().empty());
	EXPECT_EQ(nullptr, gold->getParent());
	EXPECT_EQ("", log.text());
	delete gold;
}

// A dropped item starts in the middle of its tile, somewhere between 1.5 and 0.5 in front of
// the back wall, thrown sideways by up to 2.5 and upwards by up to 5 units a second, turned
// and lifted by its type; three random numbers in that order (a fourth turns gold)
TEST_F(ItemTest, ADroppedItemIsThrownFromTheMiddleOfItsTile) {
	const struct {
		const char* name;
		vec3 offset;
		Quaternion orientation; // w, x, y, z; for gold the turn about y comes from r4
	} cases[] = {
	    {"gold", vec3(0, 0, 0), Quaternion()},
	    {"axe0", vec3(0, 0.3f, 0), Quaternion(0.5f, 0.5f, 0.5f, -0.5f)},
	    {"bag0", vec3(0, -1.2f, 0), Quaternion(0, 0, 1, 0)},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.name);
		TestWorld w(GROUND);
		base::srand(11);
		float r[4];
		for(float& v : r) v = (float)base::rand() / 32767;
		base::srand(11);
		Item* item = dropped(w, c.name, Point(4, 3));
		const vec3 p = item->getPosition();
		EXPECT_FLOAT_EQ(p.x, 4.5f + c.offset.x);
		EXPECT_FLOAT_EQ(p.y, 3.5f + c.offset.y);
		EXPECT_FLOAT_EQ(p.z, r[0] - 1.5f);
		EXPECT_FLOAT_EQ(item->getVelocity().x, 5 * (r[1] - 0.5f));
		EXPECT_FLOAT_EQ(item->getVelocity().y, 5 * r[2]);
		EXPECT_EQ(item->getVelocity().z, 0.0f);
		EXPECT_EQ(item->getTile(), Point(4, 3));
		const Quaternion& q = item->getOrientation();
		const Quaternion expected =
		    std::string(c.name) == "gold" ? Quaternion(std::cos((float)M_PI * r[3]), 0, std::sin((float)M_PI * r[3]), 0)
		                                  : c.orientation;
		EXPECT_NEAR(q.w, expected.w, 1e-5);
		EXPECT_NEAR(q.x, expected.x, 1e-5);
		EXPECT_NEAR(q.y, expected.y, 1e-5);
		EXPECT_NEAR(q.z, expected.z, 1e-5);
		EXPECT_TRUE(item->isFalling());
		EXPECT_EQ(1u, w.world->getGoldItems().size() + w.world->getEquipmentItems().size());
	}
}

// Gravity pulls 9.81 units a second squared; a throw into a wall or the ceiling loses its
// sideways speed and any upward speed in the step it would enter the rock
TEST_F(ItemTest, AThrowIntoTheRockLosesItsSidewaysAndUpwardSpeed) {
	int risingHits = 0;
	for(unsigned seed = 1; seed <= 40; ++seed) {
		TestWorld w(GROUND);
		base::srand(seed);
		Item* gold = dropped(w, "gold", Point(11, 5));
		const float dt = 0.01f;
		w.step(dt); // activation
		for(int i = 0; i < 300 && gold->isFalling(); ++i) {
			const vec3 v = gold->getVelocity();
			const vec3 p = gold->getPosition();
			w.step(dt);
			const vec3 after = gold->getVelocity();
			const float vy = v.y - 9.81f * dt;
			const vec3 next = p + vec3(v.x, vy, 0) * dt;
			if(w.grid->isBlocked((int)next.x, (int)next.y)) {
				// Into the rock: no sideways speed, no upward speed
				EXPECT_EQ(after.x, 0.0f) << seed;
				EXPECT_EQ(after.y, vy > 0 ? 0.0f : vy) << seed;
				risingHits += vy > 0;
			} else if(gold->isFalling()) {
				EXPECT_EQ(after.x, v.x) << seed;
				EXPECT_FLOAT_EQ(after.y, vy) << seed;
				EXPECT_FLOAT_EQ(gold->getPosition().y, next.y) << seed;
			}
		}
		EXPECT_FALSE(gold->isFalling()) << seed;
	}
	EXPECT_GT(risingHits, 0) << "some throws hit a wall on their way up";
}

// A lying item that is woken falls again when it has no ground, and rests again at once when
// it has; a picked-up item leaves the world and the list of falling things
TEST_F(ItemTest, WakingAndRemoving) {
	TestWorld w(GROUND);
	base::srand(3);
	Item* gold = dropped(w, "gold", Point(5, 1));
	settle(w);
	ASSERT_FALSE(gold->isFalling());
	const vec3 lying = gold->getPosition();
	gold->wake();
	EXPECT_TRUE(gold->isFalling());
	w.step(0.02f);
	EXPECT_TRUE(isActive(w, gold));
	w.step(0.02f);
	EXPECT_FALSE(gold->isFalling());
	EXPECT_EQ(gold->getPosition(), lying);
	w.step(0.02f);
	EXPECT_FALSE(isActive(w, gold));
	// Removed while falling: out of the lists, and out of the active list with the next step
	gold->wake();
	w.step(0.02f);
	ASSERT_TRUE(isActive(w, gold));
	gold->remove();
	w.step(0.02f);
	EXPECT_FALSE(isActive(w, gold));
	EXPECT_TRUE(w.world->getGoldItems().empty());
	EXPECT_EQ(gold->getTileGrid(), nullptr);
	delete gold;
}
