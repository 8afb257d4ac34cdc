#include "tests/game/world_fixture.h"

#include "base/src/random.h"

#include <gtest/gtest.h>

#include <algorithm>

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
