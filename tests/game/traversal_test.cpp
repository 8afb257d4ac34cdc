#include "game/tilemap.h"
#include "game/traversal.h"
#include "tests/game/worldpicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <unordered_set>

using testing_world::makeGrid;
using testing_world::randomCave;

namespace {
// A room with a two-high pillar: the worker walks on the floor, climbs the pillar and drops
// into the one-wide shaft behind it
const std::vector<std::string> PILLAR = {
    "#######", // y 5
    "#.....#", // y 4
    "#.....#", // y 3
    "#...#.#", // y 2
    "#...#.#", // y 1
    "#######", // y 0
};

std::vector<Point> movesFrom(const TraversalMap& map, const Point& p) {
	std::vector<Point> out;
	map.getMoves(p, out);
	return out;
}

// What a worker's flags look like over a rectangle: 'A' both flags, 'r' reachable only,
// 'a' accessible only, '.' neither
std::vector<std::string> flagPicture(const TraversalMap& map, int width, int height) {
	std::vector<std::string> rows;
	for(int y = height - 1; y >= 0; --y) {
		std::string row;
		for(int x = 0; x < width; ++x) {
			const bool a = map.isAccessible(x, y), r = map.isReachable(x, y);
			row += a && r ? 'A' : r ? 'r' : a ? 'a' : '.';
		}
		rows.push_back(row);
	}
	return rows;
}
} // namespace

TEST(TraversalMap, StandableTiles) {
	struct Case {
		std::vector<std::string> picture; // the tested tile is (1, 1)
		bool standable;
	} cases[] = {
	    {{"###", "#.#", "#.#", "###"}, true},  // empty on solid, empty above
	    {{"###", "#/#", "#.#", "###"}, true},  // a slope above
	    {{"###", "###", "#.#", "###"}, false}, // solid above
	    {{"###", "#.#", "#.#", "#.#"}, false}, // nothing below
	    {{"###", "#.#", "#/#", "#.#"}, true},  // slope with empty above, whatever is below
	    {{"###", "#/#", "#/#", "###"}, false}, // slope under a slope
	    {{"###", "#.#", "#.#", "#/#"}, false}, // a slope below is no floor
	    {{"###", "###", "###", "###"}, false}, // solid
	};
	for(const Case& c : cases) {
		auto grid = makeGrid(c.picture);
		TraversalMap map(grid.get());
		EXPECT_EQ(map.canStand(1, 1), c.standable) << c.picture[1] << "/" << c.picture[2] << "/" << c.picture[3];
	}
	auto grid = makeGrid(PILLAR);
	TraversalMap map(grid.get());
	EXPECT_FALSE(map.canStand(-1, 1));
	EXPECT_FALSE(map.canStand(3, grid->getHeight()));
}

TEST(TraversalMap, MoveTableHasTheRowsDestinations) {
	const TraversalMove* moves = TraversalMap::getMoveTable();
	const int expected[TraversalMap::MOVE_COUNT][2] = {
	    {1, 0},  {1, 0},  {1, 0},  {1, 0},  {1, 0},  {1, -1}, {1, -1}, {1, -1}, {1, -1}, {2, 0},  {2, 0},
	    {3, 0},  {3, 0},  {3, 0},  {3, 0},  {1, -2}, {1, -2}, {1, -2}, {1, -2}, {1, -3}, {1, -3}, {1, -3},
	    {1, -3}, {1, -4}, {1, -4}, {1, 1},  {1, 1},  {1, 2},  {1, 2},  {1, 3},  {1, 3},  {1, 4},  {1, 4},
	    {2, -1}, {2, -1}, {2, -1}, {2, -1}, {2, 1},  {2, 1},  {2, 1},  {2, 2},  {2, 2},  {2, -2}, {2, -2},
	    {3, -1}, {3, -1}, {3, 1},  {3, 1},  {1, 0},  {2, -2}, {2, -2}, {1, 1},  {1, 1}};
	for(int i = 0; i < TraversalMap::MOVE_COUNT; ++i) {
		EXPECT_EQ(moves[i].dx, expected[i][0]) << "row " << i;
		EXPECT_EQ(moves[i].dy, expected[i][1]) << "row " << i;
		// Every row's value only sets bits its mask covers, and the destination is constrained
		EXPECT_EQ(moves[i].value & ~moves[i].mask, 0u) << "row " << i;
	}
	// Row 0: (0,1) not solid, (1,1) and (1,0) empty, (1,-1) solid; cells 3, 9, 10, 11
	EXPECT_EQ(moves[0].mask, (1ull << 6) | (3ull << 18) | (3ull << 20) | (1ull << 22));
	EXPECT_EQ(moves[0].value, 1ull << 22);
}

TEST(TraversalMap, MovesFromHandMadeTiles) {
	struct Case {
		std::vector<std::string> picture;
		Point from;
		std::vector<Point> moves;
	} cases[] = {
	    // Floor walk left, climb onto the pillar two tiles up
	    {PILLAR, Point(3, 1), {Point(2, 1), Point(4, 3)}},
	    // From the pillar top: drop two rows to either side
	    {PILLAR, Point(4, 3), {Point(3, 1), Point(5, 1)}},
	    // From the shaft: climb back onto the pillar
	    {PILLAR, Point(5, 1), {Point(4, 3)}},
	    // Flat corridor: one walk to each side, the mirrored one first
	    {{"#########", "#.......#", "#.......#", "#########"}, Point(4, 1), {Point(3, 1), Point(5, 1)}},
	    // A hole ahead: drop into it or jump over it
	    {{"#########", "#.......#", "#.......#", "###.#####", "#########"},
	     Point(2, 2),
	     {Point(1, 2), Point(3, 1), Point(4, 2)}},
	    // One step up onto a block; from its edge a walk on and a step back down
	    {{"######", "#....#", "#....#", "#..###", "######"}, Point(2, 1), {Point(1, 1), Point(3, 2)}},
	    {{"######", "#....#", "#....#", "#..###", "######"}, Point(3, 2), {Point(4, 2), Point(2, 1)}},
	    // A slope ahead is walked onto; the tile above it is no floor
	    {{"######", "#....#", "#....#", "#../##", "######"}, Point(2, 1), {Point(1, 1), Point(3, 1)}},
	};
	for(const Case& c : cases) {
		auto grid = makeGrid(c.picture);
		TraversalMap map(grid.get());
		EXPECT_EQ(movesFrom(map, c.from), c.moves) << "from " << c.from.x << "," << c.from.y;
	}
}

TEST(TraversalMap, FloodFlagsAccessibleAndReachableTiles) {
	{
		auto grid = makeGrid({"#######", "#.....#", "#.....#", "#.....#", "#######"});
		TraversalMap map(grid.get());
		map.flood(3, 1);
		const std::vector<std::string> expected = {
		    ".......", // y 5: three rows above the floor is out of reach
		    ".rrrrr.", // y 4
		    "rrrrrrr", // y 3
		    "rrrrrrr", // y 2
		    "rAAAAAr", // y 1: the floor row, walls beside it
		    ".rrrrr.", // y 0: under the floor
		};
		EXPECT_EQ(flagPicture(map, 7, 6), expected);
		EXPECT_EQ(map.getAccessibleCount(), 5);
	}
	{
		auto grid = makeGrid(PILLAR);
		TraversalMap map(grid.get());
		testing::internal::CaptureStdout();
		map.flood(Point(3, 1));
		const std::string log = testing::internal::GetCapturedStdout();
		EXPECT_EQ(map.getAccessibleCount(), 5);
		int reachable = 0;
		for(int y = 0; y < grid->getHeight(); ++y)
			for(int x = 0; x < grid->getWidth(); ++x) reachable += map.isReachable(x, y);
		EXPECT_NE(log.find("Traversal: 5 accessible, " + std::to_string(reachable) + " reachable\n"), std::string::npos)
		    << log;
		for(const Point& p : {Point(1, 1), Point(2, 1), Point(3, 1), Point(4, 3), Point(5, 1)})
			EXPECT_TRUE(map.isAccessible(p)) << p.x << "," << p.y;
		// Only the start and tiles flagged from a neighbour are reachable: nobody works on the
		// shaft's floor tile from elsewhere
		EXPECT_TRUE(map.isReachable(1, 1));
		EXPECT_TRUE(map.isReachable(3, 1));
		EXPECT_FALSE(map.isReachable(5, 1));
		EXPECT_FALSE(map.isAccessible(2, 2));
		EXPECT_TRUE(map.isReachable(4, 2)); // the pillar's top, under the worker standing on it
		EXPECT_TRUE(map.isReachable(3, 0)); // the solid tile under an accessible tile
		EXPECT_TRUE(map.isWorkable(3, 2));  // above an accessible tile
		EXPECT_TRUE(map.isWorkable(3, 5));  // the ceiling, from the pillar top
		EXPECT_FALSE(map.isWorkable(2, 5)); // the ceiling, four rows above the floor
		EXPECT_TRUE(map.intersects(Rect(4, 3, 1, 1)));
		EXPECT_FALSE(map.intersects(Rect(10, 10, 5, 5)));
		EXPECT_TRUE(map.intersects(Rect(-5, -5, 7, 7)));
	}
}

TEST(TraversalMap, FloodFromUnstandableTileKeepsOldFlags) {
	auto grid = makeGrid(PILLAR);
	TraversalMap map(grid.get());
	map.flood(3, 1);
	const std::vector<uint8_t> before(map.getFlagData(), map.getFlagData() + 32 * 33);
	for(const Point& p : {Point(3, 2), Point(0, 0), Point(-1, 1), Point(4, 1), Point(100, 100)}) {
		map.flood(p);
		EXPECT_EQ(std::vector<uint8_t>(map.getFlagData(), map.getFlagData() + 32 * 33), before);
		EXPECT_EQ(map.getAccessibleCount(), 5);
	}
	map.clear();
	EXPECT_FALSE(map.isAccessible(3, 1));
	EXPECT_EQ(map.getAccessibleCount(), 5);
}

TEST(TraversalMap, FloodStaysInsideAGridWithoutSolidBorder) {
	// A damaged save: the floor runs to both side edges and the two top rows are open
	const int w = 32, h = 33;
	std::vector<std::string> rows(h, std::string(w, '.'));
	rows[h - 1 - (h - 3)] = std::string(w, '#'); // floor at row h - 3
	rows[h - 1] = std::string(w, '#');           // and the bottom row
	auto grid = makeGrid(rows);
	TraversalMap map(grid.get());
	map.flood(0, h - 2);
	EXPECT_EQ(map.getAccessibleCount(), w);
	EXPECT_TRUE(map.isReachable(0, h - 1));
	EXPECT_TRUE(map.isReachable(w - 1, h - 1));
	EXPECT_FALSE(map.isReachable(-1, h - 2));
	EXPECT_FALSE(map.isAccessible(w, h - 2));
	std::vector<Point> out;
	EXPECT_EQ(map.findWithin(Point(0, h - 2), 100, out), w);
}

TEST(TraversalMap, WorkRule) {
	auto grid = makeGrid(PILLAR);
	TraversalMap map(grid.get());
	struct Case {
		Point target, from;
		bool workable;
	} cases[] = {
	    {Point(4, 1), Point(3, 1), true},  // beside
	    {Point(4, 2), Point(3, 1), true},  // diagonal up
	    {Point(3, 0), Point(3, 1), true},  // below
	    {Point(2, 0), Point(3, 1), true},  // diagonal down, open beside
	    {Point(3, 1), Point(3, 1), false}, // its own tile is no slope
	    {Point(3, 2), Point(3, 1), false}, // open tile above
	    {Point(3, 5), Point(3, 1), false}, // four rows up
	    {Point(5, 1), Point(3, 1), false}, // two columns away
	    {Point(4, 4), Point(3, 1), true},  // three rows up, through the open column
	    {Point(4, 2), Point(4, 3), true},  // the pillar under the worker
	};
	for(const Case& c : cases)
		EXPECT_EQ(map.canWorkOn(c.target, c.from), c.workable)
		    << c.target.x << "," << c.target.y << " from " << c.from.x << "," << c.from.y;

	// A worker on a slope works its own tile, but neither the tile below nor the wall beside
	auto slope = makeGrid({"####", "#..#", "#./#", "####"});
	TraversalMap onSlope(slope.get());
	const Case slopeCases[] = {
	    {Point(2, 1), Point(2, 1), true},  {Point(2, 0), Point(2, 1), false},
	    {Point(3, 1), Point(2, 1), false}, {Point(1, 1), Point(2, 1), true}, // open beside
	    {Point(2, 2), Point(2, 1), false},
	};
	for(const Case& c : slopeCases)
		EXPECT_EQ(onSlope.canWorkOn(c.target, c.from), c.workable) << c.target.x << "," << c.target.y;
}

TEST(TraversalMap, WorkPositions) {
	auto grid = makeGrid(PILLAR);
	TraversalMap map(grid.get());
	map.flood(3, 1);
	std::vector<Point> out;
	EXPECT_TRUE(map.getWorkPositions(4, 2, out));
	EXPECT_EQ(out, (std::vector<Point>{Point(5, 1), Point(3, 1), Point(4, 3)}));
	out.assign(1, Point(7, 7));
	EXPECT_TRUE(map.getWorkPositions(Point(4, 1), out)); // the pillar's foot, worked from either side
	EXPECT_EQ(out, (std::vector<Point>{Point(7, 7), Point(5, 1), Point(3, 1)}));
	out.assign(1, Point(7, 7));
	EXPECT_FALSE(map.getWorkPositions(10, 10, out)); // not reachable
	EXPECT_EQ(out, std::vector<Point>(1, Point(7, 7)));
}

// ------------------------------------------------------------------------------------------
// The flood as the straightforward queue over a hash set of visited tiles; the map's own flood
// must give the same flags on any world.

namespace {
void referenceFlood(const TileGrid& grid, const TraversalMap& moves, int sx, int sy, std::vector<uint8_t>& flags,
                    int64_t& count) {
	const int w = grid.getWidth();
	auto open = [&](int x, int y) { return !grid.isBlocked(x, y); };
	auto slope = [&](int x, int y) { return grid.getKind(x, y) == TileGrid::SLOPE; };
	auto flag = [&](int x, int y) {
		if(grid.inBounds(x, y)) flags[x + y * w] |= TraversalMap::REACHABLE;
	};
	if(!moves.canStand(sx, sy)) return;
	std::fill(flags.begin(), flags.end(), 0);
	flags[sx + sy * w] = 3;
	std::unordered_set<Point> visited{Point(sx, sy)};
	std::deque<Point> queue{Point(sx, sy)};
	while(!queue.empty()) {
		const Point t = queue.front();
		queue.pop_front();
		const int x = t.x, y = t.y;
		flags[x + y * w] |= TraversalMap::ACCESSIBLE;
		if(slope(x, y)) flag(x, y);
		if(!slope(x, y) || open(x + 1, y)) flag(x + 1, y);
		if(!slope(x, y) || open(x - 1, y)) flag(x - 1, y);
		if(!slope(x, y + 1) || open(x + 1, y + 1)) flag(x + 1, y + 1);
		if(!slope(x, y + 1) || open(x - 1, y + 1)) flag(x - 1, y + 1);
		if(slope(x, y + 1)) flag(x, y + 1);
		if(open(x, y)) flag(x, y - 1);
		if(open(x - 1, y)) flag(x - 1, y - 1);
		if(open(x + 1, y)) flag(x + 1, y - 1);
		if(open(x, y + 1)) {
			flag(x, y + 2);
			if(open(x + 1, y + 2) && (slope(x, y + 2) || slope(x - 1, y + 1))) flag(x + 1, y + 2);
			if(open(x - 1, y + 2) && (slope(x, y + 2) || slope(x + 1, y + 1))) flag(x - 1, y + 2);
			if(open(x, y + 2) || open(x - 1, y + 1)) flag(x - 1, y + 2);
			if(open(x, y + 2) || open(x + 1, y + 1)) flag(x + 1, y + 2);
			if(open(x, y + 2)) {
				flag(x, y + 3);
				if(open(x + 1, y + 3) && (slope(x, y + 3) || slope(x - 1, y + 2))) flag(x + 1, y + 3);
				if(open(x - 1, y + 3) && (slope(x, y + 3) || slope(x + 1, y + 2))) flag(x - 1, y + 3);
				if(open(x, y + 3) || open(x - 1, y + 2)) flag(x - 1, y + 3);
				if(open(x, y + 3) || open(x + 1, y + 2)) flag(x + 1, y + 3);
			}
		}
		std::vector<Point> next;
		moves.getMoves(t, next);
		for(const Point& m : next)
			if(visited.insert(m).second) queue.push_back(m);
	}
	count = (int64_t)visited.size();
}
} // namespace

TEST(TraversalMap, NeighbourhoodCodes) {
	// Every tile of a cave, the edges and the outside included, against the cells read one by one
	std::mt19937 random(5);
	auto grid = randomCave(random, 40, 36, 60);
	TraversalMap map(grid.get());
	const int cells[28][2] = {{0, 4},  {0, 3},  {0, 2},  {0, 1},  {0, 0},  {1, 5}, {1, 4},  {1, 3}, {1, 2}, {1, 1},
	                          {1, 0},  {1, -1}, {1, -2}, {1, -3}, {1, -4}, {2, 3}, {2, 2},  {2, 1}, {2, 0}, {2, -1},
	                          {2, -2}, {2, -3}, {2, -4}, {3, 2},  {3, 1},  {3, 0}, {3, -1}, {3, -2}};
	auto code = [&](int x, int y) {
		const int kind = grid->getKind(x, y);
		return kind == TileGrid::EMPTY ? 0ull : kind == TileGrid::SLOPE ? 2ull : 1ull;
	};
	for(int y = -2; y < 38; ++y)
		for(int x = -2; x < 42; ++x) {
			uint64_t forward = 0, mirrored = 0, f, m;
			for(int k = 0; k < 28; ++k) {
				forward |= code(x + cells[k][0], y + cells[k][1]) << (2 * k);
				mirrored |= code(x - cells[k][0], y + cells[k][1]) << (2 * k);
			}
			map.getNeighbourhood(x, y, f, m);
			ASSERT_EQ(f, forward) << x << "," << y;
			ASSERT_EQ(m, mirrored) << x << "," << y;
		}
}

TEST(TraversalMap, FloodEqualsStraightforwardFloodOnRandomCaves) {
	std::mt19937 random(1234);
	int floods = 0;
	for(int round = 0; round < 60; ++round) {
		auto grid = randomCave(random, 48 + round % 5 * 7, 40 + round % 3 * 5, 45 + round % 4 * 8);
		const int w = grid->getWidth(), h = grid->getHeight();
		TraversalMap map(grid.get());
		std::vector<uint8_t> expected((size_t)w * h, 0);
		int64_t count = 0;
		for(int attempt = 0; attempt < 200; ++attempt) {
			const int x = (int)(random() % w), y = (int)(random() % h);
			if(!map.canStand(x, y)) continue;
			testing_world::quietFlood(map, x, y);
			referenceFlood(*grid, map, x, y, expected, count);
			ASSERT_EQ(std::vector<uint8_t>(map.getFlagData(), map.getFlagData() + expected.size()), expected)
			    << "round " << round << " from " << x << "," << y;
			ASSERT_EQ(map.getAccessibleCount(), count);
			++floods;
			if(floods % 4 == 0) break;
		}
	}
	EXPECT_GT(floods, 50);
}

// The moves of every tile, edges and outside included, against the 53 rows of the table tested
// one by one on the neighbourhood codes, in table order with the mirrored destination first
TEST(TraversalMap, MovesEqualTableTestedRowByRow) {
	std::mt19937 random(77);
	for(int round = 0; round < 4; ++round) {
		auto grid = randomCave(random, 40, 36, 40 + 10 * round);
		TraversalMap map(grid.get());
		const TraversalMove* table = TraversalMap::getMoveTable();
		for(int y = -2; y < 38; ++y)
			for(int x = -2; x < 42; ++x) {
				uint64_t forward, mirrored;
				map.getNeighbourhood(x, y, forward, mirrored);
				std::vector<Point> expected;
				for(int i = 0; i < TraversalMap::MOVE_COUNT; ++i) {
					if((mirrored & table[i].mask) == table[i].value)
						expected.push_back(Point(x - table[i].dx, y + table[i].dy));
					if((forward & table[i].mask) == table[i].value)
						expected.push_back(Point(x + table[i].dx, y + table[i].dy));
				}
				ASSERT_EQ(movesFrom(map, Point(x, y)), expected) << x << "," << y;
			}
	}
}

// One map flooded again and again while tiles change between the floods, as the world
// controller does after each dig: every flood sees the tiles as they are then, and its log
// line counts what the flags hold
TEST(TraversalMap, RepeatedFloodsFollowChangedTiles) {
	std::mt19937 random(4321);
	auto grid = randomCave(random, 60, 44, 70);
	const int w = grid->getWidth(), h = grid->getHeight();
	TraversalMap map(grid.get());
	std::vector<uint8_t> expected((size_t)w * h, 0);
	int floods = 0;
	for(int step = 0; step < 4000 && floods < 40; ++step) {
		const int x = (int)(random() % w), y = (int)(random() % h);
		if(step % 2) {
			const int kind = (int)(random() % 3) + TileGrid::EMPTY;
			grid->setTile(x, y, kind, 0);
			continue;
		}
		if(!map.canStand(x, y)) continue;
		int64_t count = 0;
		testing::internal::CaptureStdout();
		map.flood(x, y);
		const std::string line = testing::internal::GetCapturedStdout();
		referenceFlood(*grid, map, x, y, expected, count);
		ASSERT_EQ(std::vector<uint8_t>(map.getFlagData(), map.getFlagData() + expected.size()), expected)
		    << "step " << step;
		ASSERT_EQ(map.getAccessibleCount(), count);
		int64_t reachable = 0;
		for(uint8_t f : expected) reachable += (f & TraversalMap::REACHABLE) != 0;
		EXPECT_EQ(line,
		          "Traversal: " + std::to_string(count) + " accessible, " + std::to_string(reachable) + " reachable\n");
		++floods;
	}
	EXPECT_GT(floods, 20);
}

// A reader that keeps what it saw of a map and catches up from the listed changes sees the
// map's flags after every kind of change: floods again (the tiles a flood changed are listed),
// tiles patched one at a time, clears, and flood after flood without looking in between
TEST(TraversalMap, ReadersCatchUpFromTheListedChanges) {
	std::mt19937 random(99);
	auto grid = randomCave(random, 60, 44, 70);
	const int w = grid->getWidth(), h = grid->getHeight();
	const size_t n = (size_t)w * h;
	TraversalMap map(grid.get());
	std::vector<Point> standable;
	for(int y = 1; y < h - 1; ++y)
		for(int x = 1; x < w - 1; ++x)
			if(map.canStand(x, y)) standable.push_back(Point(x, y));
	ASSERT_FALSE(standable.empty());
	std::vector<uint8_t> seen(n, 0);
	uint64_t revision = map.getRevision();
	int listed = 0;
	for(int step = 0; step < 600; ++step) {
		testing::internal::CaptureStdout();
		const int action = (int)(random() % 10);
		if(action < 4) {
			const Point s = standable[random() % standable.size()];
			map.flood(s.x, s.y);
		} else if(action < 8) {
			for(int i = 0; i < 1 + (int)(random() % 5); ++i) map.setFlagsAt(random() % n, (uint8_t)(random() % 4));
		} else if(action == 8) {
			map.clear();
		} else {
			grid->setTile((int)(random() % w), (int)(random() % h), TileGrid::EMPTY + (int)(random() % 3), 0);
			const Point s = standable[random() % standable.size()];
			map.flood(s.x, s.y);
		}
		testing::internal::GetCapturedStdout();
		if(random() % 3 == 0) continue; // the reader looks now and then
		const uint32_t *begin, *end;
		if(map.getChangesSince(revision, begin, end)) {
			for(const uint32_t* c = begin; c != end; ++c) seen[*c] = map.getFlagData()[*c];
			++listed;
		} else {
			seen.assign(map.getFlagData(), map.getFlagData() + n);
		}
		revision = map.getRevision();
		ASSERT_EQ(0, memcmp(seen.data(), map.getFlagData(), n)) << "step " << step;
	}
	EXPECT_GT(listed, 200);
}
