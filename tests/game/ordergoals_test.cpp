// The orders a traversal map can reach with their work positions, kept between searches, and
// the goals of one worker among them: always what the overlay, the map and the claims give
// afresh.
#include "game/ordergoals.h"
#include "tests/game/world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
// Galleries over a random cave's lower half, so that there are long floors and ragged pockets
std::unique_ptr<TileGrid> mixedWorld(std::mt19937& random, int w, int h) {
	std::unique_ptr<TileGrid> grid = testing_world::randomCave(random, w, h, 60);
	std::vector<uint8_t> kinds(grid->getKindData(), grid->getKindData() + (size_t)w * h);
	for(int y = 1; y < h / 2; ++y)
		for(int x = 1; x < w - 1; ++x) kinds[x + (size_t)y * w] = y % 3 == 0 && x % 7 != 3 ? TileGrid::SOLID : TileGrid::EMPTY;
	grid->load(kinds.size(), kinds.data(), grid->getTypeData());
	grid->fixSlopes(Point(0, 0), Point(w, h));
	return grid;
}

struct Fixture {
	std::mt19937 random;
	TestWorld t;
	std::vector<Point> standable;
	std::vector<Character*> workers;

	Fixture(unsigned seed, int w, int h, int workerCount) : random(seed), t(mixedWorld(random, w, h)) {
		TraversalMap probe(t.grid.get());
		for(int y = 1; y < h - 1; ++y)
			for(int x = 1; x < w - 1; ++x)
				if(probe.canStand(x, y)) standable.push_back(Point(x, y));
		for(int i = 0; i < workerCount; ++i) {
			workers.push_back(t.spawn(standable[random() % standable.size()]));
			workers.back()->setJobFlags(0);
		}
	}
	Point anyTile() {
		return Point(1 + (int)(random() % (t.grid->getWidth() - 2)), 1 + (int)(random() % (t.grid->getHeight() - 2)));
	}
	void placeOrders(int n) {
		for(int i = 0; i < n; ++i) {
			const Point p = anyTile();
			const int kinds[] = {DigOverlay::ORDER_DIG, DigOverlay::ORDER_DIG, DigOverlay::ORDER_BLOCK,
			                     DigOverlay::ORDER_SLOPE, DigOverlay::ORDER_EXPLORE, 0};
			t.overlay->setOrder(p, kinds[random() % 6]);
		}
	}
};
} // namespace

// After every kind of change (orders placed and cleared, tiles dug, blocked and sloped with or
// before the refresh that follows, a whole refresh, claims) the kept orders are those collected
// afresh, in the same order and with the same positions
TEST(OrderGoals, KeptOrdersAreTheOrdersAndPositionsCollectedAfresh) {
	for(unsigned seed = 1; seed <= 3; ++seed) {
		Fixture f(seed, 70, 48, 6);
		World& world = *f.t.world;
		f.placeOrders(300);
		for(int round = 0; round < 150; ++round) {
			{
				LogCapture quiet;
				switch(f.random() % 7) {
					case 0:
					case 1:
						f.placeOrders(1 + (int)(f.random() % 8));
						break;
					case 2:
					case 3: {
						const Point p = f.anyTile();
						f.t.grid->setTile(p, 1 + (int)(f.random() % 3), 0);
						world.tileChanged(p);
						break;
					}
					case 4:
						world.reserveTile(f.anyTile(), f.workers[f.random() % f.workers.size()]);
						break;
					case 5:
						if(round % 10 == 5) world.refreshArea(Rect(0, 0, f.t.grid->getWidth(), f.t.grid->getHeight()));
						break;
					case 6:
						// A tile edited before the refresh: the positions already follow the kinds
						f.t.grid->setTile(f.anyTile(), 1 + (int)(f.random() % 3), 0);
						break;
				}
				if(round % 3 == 0) world.ordersChanged();
			}
			for(const World::MapEntry& e : world.getTraversalMaps()) {
				std::vector<Point> orders, positions;
				std::vector<uint32_t> first;
				f.t.overlay->collectReachableOrders(e.map, orders);
				for(const Point& o : orders) {
					first.push_back((uint32_t)positions.size());
					e.map->getWorkPositions(o, positions);
				}
				first.push_back((uint32_t)positions.size());
				const World::ReachableOrders kept = world.getReachableOrders(e.map);
				ASSERT_EQ(orders, kept.orders) << "seed " << seed << " round " << round;
				ASSERT_EQ(first, kept.firstPosition) << "seed " << seed << " round " << round;
				ASSERT_EQ(positions, kept.positions) << "seed " << seed << " round " << round;
			}
		}
	}
}

// A worker's goals are the positions of the orders it may claim: each tile answers whether it
// is one of them and how far the nearest of them lies, with and without a goal to start from,
// whoever holds which order
TEST(OrderGoals, AWorkersGoalsAreThePositionsOfTheOrdersItMayClaim) {
	struct Case {
		const char* name;
		int width, height;
		int orders;
		int claims;
	};
	const Case cases[] = {
	    {"few orders, far apart", 96, 64, 6, 2},
	    {"many orders", 70, 48, 400, 40},
	    {"most orders held", 70, 48, 120, 200},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Fixture f(11, c.width, c.height, 12);
		World& world = *f.t.world;
		// The largest area
		TraversalMap* map = nullptr;
		for(const World::MapEntry& e : world.getTraversalMaps())
			if(!map || e.map->getAccessibleCount() > map->getAccessibleCount()) map = e.map;
		ASSERT_NE(nullptr, map);
		// Dig and slope orders the area reaches, and orders of every kind anywhere
		for(int placed = 0, tries = 0; placed < c.orders && tries < 100000; ++tries) {
			const Point p = f.anyTile();
			if(!map->isReachable(p) || !f.t.grid->isBlocked(p) || f.t.overlay->getOrder(p)) continue;
			f.t.overlay->setOrder(p, f.random() % 4 ? DigOverlay::ORDER_DIG : DigOverlay::ORDER_SLOPE);
			placed += f.t.overlay->getOrder(p) != 0;
		}
		f.placeOrders(c.orders / 2);
		OrderGoals goals(&world, map);
		size_t tested = 0;
		for(int round = 0; round < 8; ++round) {
			// Claims on orders and on other tiles, handed in as the world controller does
			for(int i = 0; i < c.claims; ++i) {
				const Point p = f.anyTile();
				world.reserveTile(p, f.random() % 5 ? f.workers[f.random() % f.workers.size()] : nullptr);
				goals.setHolder(p, world.getReservation(p));
			}
			goals.update();
			Character* worker = f.workers[f.random() % f.workers.size()];
			const Point to = f.standable[f.random() % f.standable.size()];
			worker->setPosition(vec3(to.x + 0.5f, (float)to.y, -1));

			// The worker's list of goals, as the plain search makes it
			std::vector<Point> orders, list;
			f.t.overlay->collectReachableOrders(map, orders);
			for(const Point& o : orders)
				if(world.isCloserThanHolder(o, worker, 5.0f)) map->getWorkPositions(o, list);
			ASSERT_EQ(list.size(), goals.setWorker(worker, 5.0f)) << "round " << round;
			ASSERT_FALSE(list.empty());
			tested += list.size();
			for(int y = 0; y < c.height; ++y)
				for(int x = 0; x < c.width; ++x) {
					const Point p(x, y);
					int64_t best = INT64_MAX;
					for(const Point& g : list)
						best = std::min(best, (int64_t)(g.x - x) * (g.x - x) + (int64_t)(g.y - y) * (g.y - y));
					ASSERT_EQ(std::find(list.begin(), list.end(), p) != list.end(), goals.isGoal(p))
					    << "round " << round << " at " << x << "," << y;
					Point nearest(-1, -1);
					ASSERT_EQ(best, goals.nearestSquared(p, nearest)) << "round " << round << " at " << x << "," << y;
					ASSERT_NE(list.end(), std::find(list.begin(), list.end(), nearest));
					ASSERT_EQ(best, (int64_t)(nearest.x - x) * (nearest.x - x) + (int64_t)(nearest.y - y) * (nearest.y - y));
					// Starting from any goal gives the same
					Point from = list[f.random() % list.size()];
					ASSERT_EQ(best, goals.nearestSquared(p, from)) << "round " << round << " at " << x << "," << y;
				}
		}
		EXPECT_GT(tested, (size_t)c.orders);
	}
}
