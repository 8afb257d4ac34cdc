/*
 * Checks the traversal map's two searches, first on a small picture and then on generated caves
 * and galleries. findPath takes a start and a list of goals and returns the index of the goal it
 * reached, writing the path into the given vector, or returns -1. findWithin appends the tiles
 * reachable under a move-cost budget. Each map is flooded from one tile first, which sets the
 * accessible flags the path search reads. The randomized tests compare the map with reference
 * searches in this file that sort the whole open list each step and scan every goal, so any
 * difference in tie order, path or tile order fails them.
 */
#include "game/tilemap.h"
#include "game/traversal.h"
#include "tests/game/worldpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

using testing_world::makeGrid;
using testing_world::randomCave;

namespace {
// Floor walk, a two-high pillar to climb and a one-wide shaft behind it
const std::vector<std::string> PILLAR = {
    "#######", // y 5
    "#.....#", // y 4
    "#.....#", // y 3
    "#...#.#", // y 2
    "#...#.#", // y 1
    "#######", // y 0
};

// The map holds a raw pointer to the grid; grid is declared first, so it is destroyed after the
// map.
struct Flooded {
	std::unique_ptr<TileGrid> grid;
	std::unique_ptr<TraversalMap> map;
};

Flooded flooded(const std::vector<std::string>& picture, const Point& from) {
	Flooded f;
	f.grid = makeGrid(picture);
	f.map.reset(new TraversalMap(f.grid.get()));
	// flood prints to standard output; the capture keeps that out of the test log and is thrown
	// away.
	testing::internal::CaptureStdout();
	f.map->flood(from);
	testing::internal::GetCapturedStdout();
	return f;
}
} // namespace

TEST(PathSearch, FindPathToFirstFoundGoal) {
	Flooded f = flooded(PILLAR, Point(3, 1));
	// (9,9) lies outside the 7 by 6 picture, so it can never be part of a real path; cases
	// expecting it check that the path was not written.
	const std::vector<Point> untouched = {Point(9, 9)};
	struct Case {
		const char* name;
		Point start;
		std::vector<Point> goals;
		int result;
		std::vector<Point> path;
	} cases[] = {
	    {"over the pillar into the shaft",
	     Point(1, 1),
	     {Point(5, 1)},
	     0,
	     {Point(1, 1), Point(2, 1), Point(3, 1), Point(4, 3), Point(5, 1)}},
	    {"one move away", Point(3, 1), {Point(4, 3)}, 0, {Point(3, 1), Point(4, 3)}},
	    {"inaccessible goals are ignored",
	     Point(1, 1),
	     {Point(2, 2), Point(9, 9), Point(5, 1)},
	     2,
	     {Point(1, 1), Point(2, 1), Point(3, 1), Point(4, 3), Point(5, 1)}},
	    {"the goal generated first wins", Point(1, 1), {Point(5, 1), Point(2, 1)}, 1, {Point(1, 1), Point(2, 1)}},
	    {"start equal to the second goal", Point(3, 1), {Point(5, 1), Point(3, 1)}, 1, untouched},
	    {"only an inaccessible goal", Point(1, 1), {Point(2, 2)}, -1, untouched},
	    {"no goals", Point(1, 1), {}, -1, untouched},
	    {"start not accessible", Point(2, 2), {Point(5, 1)}, -1, untouched},
	    {"a goal outside the grid", Point(1, 1), {Point(-3, 40)}, -1, untouched},
	};
	for(const Case& c : cases) {
		// Reset before each case, since a successful search overwrites the vector.
		std::vector<Point> path = untouched;
		EXPECT_EQ(f.map->findPath(c.start, c.goals, path), c.result) << c.name;
		EXPECT_EQ(path, c.path) << c.name;
	}
	std::vector<Point> path;
	// The single-goal form returns a bool; (4,1) is inside the solid pillar, so no path leads
	// there.
	EXPECT_TRUE(f.map->findPath(Point(5, 1), Point(1, 1), path));
	EXPECT_EQ(path, (std::vector<Point>{Point(5, 1), Point(4, 3), Point(3, 1), Point(2, 1), Point(1, 1)}));
	EXPECT_TRUE(f.map->findPath(Point(5, 1), Point(5, 1), path));
	EXPECT_FALSE(f.map->findPath(Point(5, 1), Point(4, 1), path));
}

TEST(PathSearch, NoConnection) {
	// The flags still say the shaft is accessible, but a block now stops the climb onto the pillar
	Flooded f = flooded(PILLAR, Point(3, 1));
	// The map is not flooded again after this edit, so the flags go stale while the moves follow
	// the grid.
	f.grid->setTile(4, 3, TileGrid::SOLID, 0);
	std::vector<Point> path = {Point(0, 0)};
	EXPECT_TRUE(f.map->isAccessible(5, 1));
	EXPECT_EQ(f.map->findPath(Point(1, 1), std::vector<Point>{Point(5, 1)}, path), -1);
	EXPECT_EQ(path, std::vector<Point>(1, Point(0, 0)));
	EXPECT_EQ(f.map->findPath(Point(1, 1), std::vector<Point>{Point(5, 1), Point(3, 1)}, path), 1);
	EXPECT_EQ(path, (std::vector<Point>{Point(1, 1), Point(2, 1), Point(3, 1)}));
}

TEST(PathSearch, FindWithinBudget) {
	Flooded f = flooded(PILLAR, Point(3, 1));
	struct Case {
		Point start;
		int budget;
		std::vector<Point> tiles;
	} cases[] = {
	    // Costs: (2,1) 1, (4,3) 1 + 2 = 3, (1,1) 2, (5,1) 3 + 3 = 6
	    {Point(3, 1), 16, {Point(3, 1), Point(2, 1), Point(4, 3), Point(1, 1), Point(5, 1)}},
	    {Point(3, 1), 6, {Point(3, 1), Point(2, 1), Point(4, 3), Point(1, 1)}},
	    {Point(3, 1), 3, {Point(3, 1), Point(2, 1), Point(1, 1)}},
	    {Point(3, 1), 1, {Point(3, 1)}},
	    {Point(3, 1), 0, {Point(3, 1)}},
	    {Point(2, 2), 16, {}}, // nobody stands in the air
	    {Point(-1, 0), 16, {}},
	};
	for(const Case& c : cases) {
		// findWithin appends, and its result counts the whole vector, the (7,7) already there
		// included, or is 0 when nobody can stand on the start.
		std::vector<Point> out = {Point(7, 7)};
		const int n = f.map->findWithin(c.start, c.budget, out);
		std::vector<Point> expected = {Point(7, 7)};
		expected.insert(expected.end(), c.tiles.begin(), c.tiles.end());
		EXPECT_EQ(out, expected) << "budget " << c.budget;
		EXPECT_EQ(n, c.tiles.empty() ? 0 : (int)expected.size());
	}
}

// ------------------------------------------------------------------------------------------
// The searches written the straightforward way: an open list sorted completely before every
// expansion (equal costs ordered by creation, the order the map's search uses), a hash table of
// visited tiles and a scan of every goal for the distance.

namespace {
// id is the creation order and breaks ties between equal costs.
struct RefNode {
	Point position;
	RefNode* parent;
	float cost;
	int id;
};

// Mirrors findPath: a start that is one of the goals returns that goal's index without touching
// the path, and only accessible goals steer the heuristic.
int referencePath(const TraversalMap& map, const Point& start, const std::vector<Point>& goals,
                  std::vector<Point>& path) {
	if(!map.isAccessible(start)) return -1;
	std::vector<Point> candidates;
	for(size_t i = 0; i < goals.size(); ++i) {
		if(goals[i] == start) return (int)i;
		if(map.isAccessible(goals[i])) candidates.push_back(goals[i]);
	}
	if(candidates.empty()) return -1;
	std::vector<std::unique_ptr<RefNode>> owned;
	auto make = [&](const Point& p, RefNode* parent, float cost) {
		owned.emplace_back(new RefNode{p, parent, cost, (int)owned.size()});
		return owned.back().get();
	};
	std::vector<RefNode*> open = {make(start, nullptr, 0)};
	std::unordered_map<Point, RefNode*> visited;
	while(!open.empty()) {
		std::sort(open.begin(), open.end(), [](const RefNode* a, const RefNode* b) {
			return a->cost < b->cost || (a->cost == b->cost && a->id < b->id);
		});
		RefNode* n = open.front();
		// A node that lands on a goal gets cost -1 and sorts first; its reaching the front ends
		// the search. Among several goal nodes the earliest created wins, which is the "goal
		// generated first" rule.
		if(n->cost < 0) break;
		// Removal by moving the last node to the front is enough, since the list is sorted again
		// before the next expansion.
		open.front() = open.back();
		open.pop_back();
		std::vector<Point> moves;
		map.getMoves(n->position, moves);
		for(const Point& m : moves) {
			// The step cost is the move's horizontal plus vertical distance; the climb from (3,1)
			// to (4,3) costs 1 + 2 = 3.
			const float step = (float)(std::abs(n->position.x - m.x) + std::abs(n->position.y - m.y));
			float h = 1e16f;
			for(const Point& g : candidates) {
				const float dx = (float)(m.x - g.x), dy = (float)(m.y - g.y);
				h = std::min(h, std::sqrt(dx * dx + dy * dy));
			}
			// The new cost is added to the parent's whole cost, the parent's own heuristic
			// included, to match the map's ordering.
			const float cost = h == 0 ? -1.0f : n->cost + step + h;
			auto found = visited.find(m);
			if(found == visited.end()) {
				RefNode* node = make(m, n, cost);
				open.push_back(node);
				visited[m] = node;
			} else if(cost > found->second->cost) {
				found->second->cost = cost;
			}
		}
	}
	if(open.empty()) return -1;
	size_t count = 0;
	// Count the chain, then fill from the back so the path runs from the start to the goal.
	for(RefNode* n = open.front(); n; n = n->parent) ++count;
	path.resize(count);
	for(RefNode* n = open.front(); n; n = n->parent) path[--count] = n->position;
	// With repeated goals, the lowest index of the reached tile is returned.
	for(size_t i = 0; i < goals.size(); ++i)
		if(goals[i] == path.back()) return (int)i;
	return -1;
}

// Breadth-first in discovery order: each tile keeps the cost of the route that found it first and
// is expanded only when that cost is under the budget. The start is listed whenever a worker can
// stand there, even at budget 0.
int referenceWithin(const TraversalMap& map, const Point& start, int budget, std::vector<Point>& out) {
	if(!map.canStand(start)) return 0;
	std::unordered_set<Point> visited{start};
	std::deque<std::pair<Point, int>> queue{{start, 0}};
	while(!queue.empty()) {
		const auto e = queue.front();
		queue.pop_front();
		out.push_back(e.first);
		std::vector<Point> moves;
		map.getMoves(e.first, moves);
		for(const Point& m : moves) {
			// A tile is marked on discovery even when over budget, so no later route can add it.
			if(!visited.insert(m).second) continue;
			const int c = e.second + std::abs(e.first.x - m.x) + std::abs(e.first.y - m.y);
			if(c < budget) queue.push_back({m, c});
		}
	}
	return (int)out.size();
}

std::vector<Point> accessibleTiles(const TraversalMap& map, const TileGrid& grid) {
	std::vector<Point> tiles;
	for(int y = 0; y < grid.getHeight(); ++y)
		for(int x = 0; x < grid.getWidth(); ++x)
			if(map.isAccessible(x, y)) tiles.push_back(Point(x, y));
	return tiles;
}
} // namespace

TEST(PathSearch, SearchesEqualStraightforwardSearchesOnRandomCaves) {
	std::mt19937 random(99);
	int searches = 0, found = 0;
	for(int round = 0; round < 40; ++round) {
		auto grid = randomCave(random, 40 + round % 4 * 10, 36 + round % 3 * 6, 55 + round % 3 * 8);
		TraversalMap map(grid.get());
		const int w = grid->getWidth(), h = grid->getHeight();
		// Re-floods from random tiles (up to 500 tries) until at least 20 tiles are accessible; a
		// cave with fewer than 2 is skipped.
		for(int attempt = 0; attempt < 500 && accessibleTiles(map, *grid).size() < 20; ++attempt)
			testing_world::quietFlood(map, (int)(random() % w), (int)(random() % h));
		const std::vector<Point> tiles = accessibleTiles(map, *grid);
		if(tiles.size() < 2) continue;
		for(int search = 0; search < 25; ++search) {
			const Point start = tiles[random() % tiles.size()];
			// Goal counts on both sides of the switch from a distance scan to the goal columns, some
			// goals not accessible and some repeated
			const int goalCount = search % 5 == 0   ? 1 + (int)(random() % 3)
			                      : search % 5 == 1 ? 500 + (int)(random() % 2000)
			                                        : 1 + (int)(random() % 200);
			std::vector<Point> goals;
			for(int g = 0; g < goalCount; ++g) {
				// About a quarter of the goals are any tile, so some are blocked or lie outside
				// the flooded area.
				if(random() % 4 == 0)
					goals.push_back(Point((int)(random() % w), (int)(random() % h)));
				else
					goals.push_back(tiles[random() % tiles.size()]);
			}
			// The start itself is added, and its index must come back at once.
			if(search % 7 == 0) goals.push_back(start);
			std::vector<Point> path = {Point(-1, -1)}, expectedPath = {Point(-1, -1)};
			const int result = map.findPath(start, goals, path);
			ASSERT_EQ(result, referencePath(map, start, goals, expectedPath)) << "round " << round;
			ASSERT_EQ(path, expectedPath) << "round " << round;
			found += result >= 0;
			++searches;

			// Budgets run from 0 to 29.
			const int budget = (int)(random() % 30);
			std::vector<Point> within, expectedWithin;
			ASSERT_EQ(map.findWithin(start, budget, within), referenceWithin(map, start, budget, expectedWithin));
			ASSERT_EQ(within, expectedWithin);
		}
	}
	// Guards against caves so poor that too few searches ran or too few reached a goal.
	EXPECT_GT(searches, 500);
	EXPECT_GT(found, searches / 2);
}

// Galleries three rows apart joined by holes that alternate between floors: the regular layout
// gives many nodes of equal cost, so the order among them decides the path. Goals come in a few
// columns on one or both sides of the start, in one column, or scattered.
TEST(PathSearch, SearchesEqualStraightforwardSearchOnGalleries) {
	const int w = 72, h = 40;
	std::vector<std::string> picture(h, std::string(w, '#'));
	for(int y = 1; y < h - 1; ++y)
		for(int x = 1; x < w - 1; ++x)
			if(!(y % 3 == 0 && x % 6 != (y / 3 % 2) * 3)) picture[h - 1 - y][x] = '.';
	auto grid = makeGrid(picture, w, h);
	TraversalMap map(grid.get());
	// (2,1) is on the bottom gallery's floor.
	testing_world::quietFlood(map, 2, 1);
	const std::vector<Point> tiles = accessibleTiles(map, *grid);
	ASSERT_GT(tiles.size(), 500u);
	std::mt19937 random(4);
	// Loops until a random accessible tile falls in [x0, x1); it returns only if such a tile
	// exists.
	auto tileIn = [&](int x0, int x1) {
		for(;;) {
			const Point p = tiles[random() % tiles.size()];
			if(p.x >= x0 && p.x < x1) return p;
		}
	};
	struct Layout {
		const char* name;
		int columns; // goals lie in this many random columns; 0 anywhere
		int count;
	} layouts[] = {{"scattered", 0, 300}, {"one column", 1, 30}, {"three columns", 3, 60}, {"few", 0, 5}};
	int searches = 0, found = 0;
	for(const Layout& layout : layouts) {
		for(int search = 0; search < 60; ++search) {
			const Point start = tiles[random() % tiles.size()];
			std::vector<int> columns;
			// Each column is the x of an accessible tile, so tileIn(x, x + 1) below always finds
			// one.
			for(int c = 0; c < layout.columns; ++c) columns.push_back(tileIn(1, w - 1).x);
			std::vector<Point> goals;
			for(int g = 0; g < layout.count; ++g) {
				if(columns.empty()) {
					goals.push_back(tiles[random() % tiles.size()]);
					continue;
				}
				const int x = columns[random() % columns.size()];
				goals.push_back(tileIn(x, x + 1));
			}
			std::vector<Point> path = {Point(-1, -1)}, expectedPath = {Point(-1, -1)};
			const int result = map.findPath(start, goals, path);
			ASSERT_EQ(result, referencePath(map, start, goals, expectedPath)) << layout.name;
			ASSERT_EQ(path, expectedPath) << layout.name;
			found += result >= 0;
			++searches;
		}
	}
	// Every goal is an accessible tile of the single flooded area, so every search must reach one.
	EXPECT_EQ(found, searches);
}
