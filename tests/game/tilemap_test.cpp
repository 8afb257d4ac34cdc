#include "game/tilemap.h"
#include "tests/game/worldpicture.h"

#include <gtest/gtest.h>

using testing_world::kindPicture;
using testing_world::makeGrid;

namespace {
void cleanChunks(TileGrid& grid) {
	for(int i = 0; i < grid.getChunkCount(); ++i) grid.getChunks()[i].dirty = false;
	grid.setMeshesDirty(false);
}

std::vector<int> dirtyChunks(TileGrid& grid) {
	std::vector<int> dirty;
	for(int i = 0; i < grid.getChunkCount(); ++i)
		if(grid.getChunks()[i].dirty) dirty.push_back(i);
	return dirty;
}

// Slopes at the four kinds of corner, in a room
const std::vector<std::string> SLOPES = {
    "#######", // y 5
    "##...##", // y 4
    "#/.../#", // y 3: solid above; left one has solid left, right one solid right
    "#.....#", // y 2
    "#/.../#", // y 1: solid below
    "#######", // y 0
};
} // namespace

TEST(TileGrid, FreshGridAndChunks) {
	EXPECT_STREQ(TileGrid(32, 33, 32).getName(), "TileGrid");
	struct Case {
		int width, height, chunkSize;
		int expectWidth, expectHeight, chunks;
	} cases[] = {
	    {64, 64, 32, 64, 64, 4},       {100, 40, 32, 100, 40, 8},
	    {512, 256, 32, 512, 256, 128}, {10, 5, 32, 32, 33, 2}, // below the minimum: raised
	    {0, 0, 32, 32, 33, 2},
	};
	for(const Case& c : cases) {
		testing::internal::CaptureStdout();
		TileGrid grid(c.width, c.height, c.chunkSize);
		testing::internal::GetCapturedStdout();
		ASSERT_EQ(grid.getWidth(), c.expectWidth);
		ASSERT_EQ(grid.getHeight(), c.expectHeight);
		ASSERT_EQ(grid.getChunkCount(), c.chunks);
		EXPECT_TRUE(grid.getMeshesDirty());
		EXPECT_FALSE(grid.isGenerating());
		int solid = 0, typed = 0;
		for(int y = 0; y < grid.getHeight(); ++y)
			for(int x = 0; x < grid.getWidth(); ++x)
				solid += grid.getKind(x, y) == TileGrid::SOLID, typed += grid.getType(x, y) != 0;
		EXPECT_EQ(solid, grid.getWidth() * grid.getHeight());
		EXPECT_EQ(typed, 0);
		const int perRow = (grid.getWidth() + 31) / 32;
		for(int i = 0; i < grid.getChunkCount(); ++i) {
			EXPECT_TRUE(grid.getChunks()[i].dirty);
			EXPECT_EQ(grid.getChunks()[i].origin, Point(i % perRow * 32, i / perRow * 32));
		}
	}

	TileGrid grid(64, 64, 32);
	struct ChunkCase {
		int x, y, index;
	} chunkCases[] = {{0, 0, 0},   {31, 31, 0}, {32, 0, 1}, {33, 40, 3},
	                  {-1, -1, 0}, {0, 64, 0},  {64, 0, 2}, {-40, 0, 0}};
	for(const ChunkCase& c : chunkCases) {
		EXPECT_EQ(grid.getChunkIndex(c.x, c.y), c.index) << c.x << "," << c.y;
		EXPECT_EQ(grid.getChunk(c.x, c.y), grid.getChunks() + c.index);
	}
}

TEST(TileGrid, ReadsOutsideTheGrid) {
	auto grid = makeGrid({"#..", "#.5"});
	struct Case {
		int x, y, kind, type;
		bool blocked;
	} cases[] = {
	    {1, 1, TileGrid::EMPTY, 0, false}, {2, 0, TileGrid::SOLID, 5, true},  {-1, 5, TileGrid::SOLID, 0, true},
	    {32, 0, TileGrid::SOLID, 0, true}, {0, 33, TileGrid::SOLID, 0, true}, {5, -1, TileGrid::SOLID, 0, true},
	};
	for(const Case& c : cases) {
		EXPECT_EQ(grid->getKind(c.x, c.y), c.kind) << c.x << "," << c.y;
		EXPECT_EQ(grid->getType(Point(c.x, c.y)), c.type) << c.x << "," << c.y;
		EXPECT_EQ(grid->isBlocked(c.x, c.y), c.blocked) << c.x << "," << c.y;
	}
	EXPECT_FALSE(grid->inBounds(-1, 0));
	EXPECT_TRUE(grid->inBounds(31, 32));
}

TEST(TileGrid, LoadChecksTheSize) {
	TileGrid grid(32, 33, 32);
	cleanChunks(grid);
	std::vector<uint8_t> kinds(32 * 33, TileGrid::EMPTY), types(32 * 33, 3);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(grid.load(32 * 32, kinds.data(), types.data()));
	const std::string log = testing::internal::GetCapturedStdout();
	EXPECT_NE(log.find("Error"), std::string::npos);
	EXPECT_EQ(grid.getKind(3, 3), TileGrid::SOLID);
	EXPECT_TRUE(dirtyChunks(grid).empty());
	EXPECT_TRUE(grid.load(32 * 33, kinds.data(), types.data()));
	EXPECT_EQ(grid.getKind(3, 3), TileGrid::EMPTY);
	EXPECT_EQ(grid.getType(3, 3), 3);
	EXPECT_EQ(dirtyChunks(grid), (std::vector<int>{0, 1}));
	EXPECT_TRUE(grid.getMeshesDirty());
}

TEST(TileGrid, CornersAndSlopeDirections) {
	auto grid = makeGrid(SLOPES);
	struct Case {
		int x, y;
		bool corner;
		int direction;
	} cases[] = {
	    {1, 1, true, 2},                    // solid left and below: the floor falls to the right
	    {5, 1, true, 1},                    // solid right and below
	    {1, 3, true, 4},                    // solid left and above
	    {5, 3, true, 3},                    // solid right and above
	    {1, 4, false, 0},                   // solid, open only to the right (the slope below is blocked)
	    {3, 2, false, 0}, {3, 0, false, 0}, // bottom row, open above only
	    {0, 0, false, 0},
	};
	for(const Case& c : cases) {
		EXPECT_EQ(grid->isCorner(Point(c.x, c.y)), c.corner) << c.x << "," << c.y;
		EXPECT_EQ(grid->isCorner((size_t)(c.x + c.y * 32)), c.corner) << c.x << "," << c.y;
		EXPECT_EQ(grid->getSlopeDirection(c.x, c.y), c.direction) << c.x << "," << c.y;
	}
	// The bottom and top rows are never corners, even with two perpendicular open neighbours
	auto edges = makeGrid({"#.", "..", "#."});
	EXPECT_FALSE(edges->isCorner(Point(0, 0)));
	EXPECT_TRUE(edges->isCorner(Point(0, 2)));
	EXPECT_FALSE(edges->isCorner((size_t)(32 * 33)));
}

TEST(TileGrid, SetTile) {
	auto grid = makeGrid(SLOPES, 64, 64);
	struct Case {
		const char* name;
		Point tile;
		int kind, type;
		bool result;
		int kindAfter;
	} cases[] = {
	    {"unchanged kind and type", Point(2, 2), TileGrid::EMPTY, 0, false, TileGrid::EMPTY},
	    {"outside", Point(-1, 2), TileGrid::EMPTY, 0, false, TileGrid::SOLID},
	    {"kind 0 is refused", Point(3, 2), 0, 0, false, TileGrid::EMPTY},
	    {"a slope without corner turns solid", Point(10, 10), TileGrid::SLOPE, 0, true, TileGrid::SOLID},
	    {"a slope at a corner stays", Point(2, 4), TileGrid::SLOPE, 4, true, TileGrid::SLOPE},
	    {"new type only", Point(6, 2), TileGrid::SOLID, 7, true, TileGrid::SOLID},
	};
	for(const Case& c : cases) {
		cleanChunks(*grid);
		testing::internal::CaptureStdout();
		EXPECT_EQ(grid->setTile(c.tile, c.kind, c.type), c.result) << c.name;
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(grid->getKind(c.tile), c.kindAfter) << c.name;
		EXPECT_EQ(grid->getMeshesDirty(), c.result) << c.name;
		EXPECT_EQ(dirtyChunks(*grid).empty(), !c.result) << c.name;
	}
	EXPECT_EQ(grid->getType(2, 4), 4);

	// Digging beside a slope leaves it without its corner: it turns solid in the same call
	EXPECT_TRUE(grid->setTile(0, 1, TileGrid::EMPTY, 0));
	EXPECT_EQ(grid->getKind(1, 1), TileGrid::SOLID);
	EXPECT_EQ(grid->getKind(5, 1), TileGrid::SLOPE);

	// The 3 x 3 tiles around an edit dirty their chunks, also across chunk borders
	cleanChunks(*grid);
	grid->setTile(32, 32, TileGrid::EMPTY, 0);
	EXPECT_EQ(dirtyChunks(*grid), (std::vector<int>{0, 1, 2, 3}));
	cleanChunks(*grid);
	grid->setTile(40, 40, TileGrid::EMPTY, 0);
	EXPECT_EQ(dirtyChunks(*grid), (std::vector<int>{3}));
}

TEST(TileGrid, FillClips) {
	TileGrid grid(64, 40, 32);
	cleanChunks(grid);
	EXPECT_TRUE(grid.fill(Rect(-5, 30, 10, 20), TileGrid::EMPTY, 2));
	EXPECT_EQ(grid.getKind(0, 30), TileGrid::EMPTY);
	EXPECT_EQ(grid.getKind(4, 39), TileGrid::EMPTY);
	EXPECT_EQ(grid.getType(4, 39), 2);
	EXPECT_EQ(grid.getKind(5, 30), TileGrid::SOLID);
	EXPECT_EQ(grid.getKind(4, 29), TileGrid::SOLID);
	EXPECT_EQ(dirtyChunks(grid), (std::vector<int>{0, 2}));
	// Slopes painted by a fill keep only their corners
	EXPECT_TRUE(grid.fill(Rect(20, 5, 3, 3), TileGrid::SLOPE, 0));
	EXPECT_EQ(grid.getKind(21, 6), TileGrid::SOLID);
}

TEST(TileGrid, StampStartTemplate) {
	TileGrid grid(32, 33, 32);
	const char* pattern = "*******/    /****/   /*        /*               *               *             11***/  "
	                      "       110****00000000001******0000000000*";
	EXPECT_FALSE(grid.stamp(Point(16, 3), Point(16, 8), pattern)); // the far corner on the last column
	EXPECT_FALSE(grid.stamp(Point(8, 25), Point(16, 8), pattern)); // the top row
	EXPECT_FALSE(grid.stamp(Point(-1, 3), Point(16, 8), pattern));
	testing::internal::CaptureStdout();
	EXPECT_FALSE(grid.stamp(Point(8, 3), Point(16, 8), "  //")); // too short a template
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(grid.getKind(8 + 8, 3 + 3), TileGrid::SOLID);

	cleanChunks(grid);
	EXPECT_TRUE(grid.stamp(Point(8, 3), Point(16, 8), pattern));
	const std::vector<std::string> expected = {
	    "#######/..../####", "#/.../#......../#", "#...............#", "#...............#",
	    "#.............###", "###/.........####", "#################", "#################",
	};
	std::vector<std::string> stamped;
	for(const std::string& row : kindPicture(grid, 25, 11)) stamped.push_back(row.substr(8, 17));
	stamped.resize(8);
	EXPECT_EQ(stamped, expected);
	EXPECT_EQ(grid.getType(8 + 14, 3 + 1), 1);
	EXPECT_EQ(grid.getType(8 + 13, 3 + 1), 0);
	EXPECT_EQ(grid.getType(8 + 15, 3 + 3), 1);
	EXPECT_FALSE(dirtyChunks(grid).empty());

	// A star keeps the tile, a slash keeps the type, a digit sets solid and its type
	TileGrid small(32, 33, 32);
	small.fill(Rect(1, 1, 3, 2), TileGrid::EMPTY, 6);
	small.setTile(2, 2, TileGrid::SOLID, 6);
	EXPECT_TRUE(small.stamp(Point(1, 1), Point(3, 2), "*/59* "));
	EXPECT_EQ(small.getKind(1, 2), TileGrid::EMPTY); // star
	EXPECT_EQ(small.getKind(2, 2), TileGrid::SLOPE); // slash at a corner (open left and below)
	EXPECT_EQ(small.getType(3, 2), 5);
	EXPECT_EQ(small.getType(2, 2), 6);
	EXPECT_EQ(small.getKind(1, 1), TileGrid::SOLID);
	EXPECT_EQ(small.getType(1, 1), 9);
	EXPECT_EQ(small.getKind(3, 1), TileGrid::EMPTY);
	// A space is open space with no rock type left behind, as a dig leaves it
	EXPECT_EQ(small.getType(3, 1), 0);

	// Stamped over a vein of ore (type 2), the open tiles keep nothing of it; slopes are rock
	// and keep their type
	TileGrid vein(32, 33, 32);
	vein.fill(Rect(0, 0, 32, 33), TileGrid::SOLID, 2);
	EXPECT_TRUE(vein.stamp(Point(8, 3), Point(16, 8), pattern));
	for(int dy = 0; dy < 8; ++dy)
		for(int dx = 0; dx < 16; ++dx) {
			const char c = pattern[dx + (7 - dy) * 16];
			const int type = c == ' ' ? 0 : c >= '0' && c <= '9' ? c - '0' : 2;
			EXPECT_EQ(vein.getType(8 + dx, 3 + dy), type) << dx << "," << dy << " '" << c << "'";
		}
}

TEST(TileGrid, GroundHeight) {
	auto grid = makeGrid(SLOPES);
	struct Case {
		vec2 p;
		float height;
	} cases[] = {
	    {vec2(3.5f, 4.5f), 1.0f},    // plain floor
	    {vec2(1.25f, 2.5f), 1.75f},  // slope falling to the right
	    {vec2(5.25f, 2.5f), 1.25f},  // slope rising to the right
	    {vec2(1.25f, 3.9f), 4.0f},   // on top of a slope hanging from the ceiling on the left
	    {vec2(1.25f, 3.1f), 1.75f},  // under it: the scan goes on below
	    {vec2(5.25f, 3.9f), 4.0f},   // hanging on the right
	    {vec2(5.25f, 3.5f), 1.25f},  // under it
	    {vec2(3.5f, 100.0f), 33.0f}, // from the top row, which is solid here
	    {vec2(-0.5f, 3.0f), 0.0f},   // no column
	    {vec2(32.5f, 3.0f), 0.0f},   {vec2(3.5f, -2.0f), 0.0f},
	};
	for(const Case& c : cases) EXPECT_FLOAT_EQ(grid->getGroundHeight(c.p), c.height) << c.p.x << "," << c.p.y;

	std::vector<std::string> column(33, "#.#");
	auto open = makeGrid(column);
	EXPECT_EQ(open->getGroundHeight(vec2(1.5f, 20.0f)), 0.0f);

	// A slope of direction 1 in row 10 at a quarter of its width
	auto row10 =
	    makeGrid({"#...", "#../", "####", "####", "####", "####", "####", "####", "####", "####", "####", "####"});
	ASSERT_EQ(row10->getSlopeDirection(3, 10), 1);
	EXPECT_FLOAT_EQ(row10->getGroundHeight(vec2(3.25f, 11.5f)), 10.25f);
}

TEST(TileGrid, Pick) {
	auto grid = makeGrid({"############", "############", "#..........#", "############"});
	// Straight down the view axis, onto an open tile: the back tile is the same
	EXPECT_EQ(grid->pick(Ray(vec3(5.5f, 1.5f, 10), vec3(0, 0, -1))), Point(5, 1));
	// A blocked tile at the front face is returned without walking
	EXPECT_EQ(grid->pick(Ray(vec3(5.5f, 2.5f, 10), vec3(0.6f, 0, -0.8f))), Point(13, 2));
	// Front and back tile side by side: the back one
	EXPECT_EQ(grid->pick(Ray(vec3(5.5f, 1.5f, 10), vec3(0.1f, 0, -1))), Point(6, 1));
	// An oblique ray along the open row walks to where it leaves the back face
	EXPECT_EQ(grid->pick(Ray(vec3(0.3f, 1.5f, 10), vec3(0.6f, 0, -0.8f))), Point(10, 1));
	// ... or stops at the first blocked tile on the way
	grid->setTile(9, 1, TileGrid::SOLID, 0);
	EXPECT_EQ(grid->pick(Ray(vec3(0.3f, 1.5f, 10), vec3(0.6f, 0, -0.8f))), Point(9, 1));
	// A ray parallel to the face picks the tile under its origin instead of dividing by zero
	EXPECT_EQ(grid->pick(Ray(vec3(4.5f, 1.5f, 10), vec3(1, 0, 0))), Point(4, 1));
}

TEST(TileGrid, TraceGridVisitsCrossedCells) {
	struct Case {
		float from[2], dir[2];
		std::vector<Point> cells;
	} cases[] = {
	    {{0.5f, 0.5f}, {1, 0}, {Point(0, 0), Point(1, 0), Point(2, 0), Point(3, 0)}},
	    {{0.5f, 0.5f}, {-1, 0}, {Point(0, 0), Point(-1, 0), Point(-2, 0), Point(-3, 0)}},
	    {{0.5f, 0.2f}, {1, 0.5f}, {Point(0, 0), Point(1, 0), Point(2, 0), Point(2, 1)}}, // y = 1 at x = 2.1
	    {{0.5f, 0.5f}, {0, 1}, {Point(0, 0), Point(0, 1), Point(0, 2), Point(0, 3)}},
	    {{0.5f, 0.8f}, {1, -0.5f}, {Point(0, 0), Point(1, 0), Point(2, 0), Point(2, -1)}},
	    {{0.5f, 0.5f}, {0.5f, 1}, {Point(0, 0), Point(0, 1), Point(1, 1), Point(1, 2)}}, // y major
	};
	for(const Case& c : cases) {
		std::vector<Point> cells;
		traceGrid(c.from, c.dir, 1, 100, [&](const Point& p, float tEnter, float tExit) {
			EXPECT_LE(tEnter, tExit);
			cells.push_back(p);
			return cells.size() < 4;
		});
		EXPECT_EQ(cells, c.cells) << c.dir[0] << "," << c.dir[1];
	}
	// The limit ends the walk
	std::vector<Point> cells;
	const float from[2] = {0.5f, 0.5f}, dir[2] = {1, 0};
	traceGrid(from, dir, 1, 2.0f, [&](const Point& p, float, float) {
		cells.push_back(p);
		return true;
	});
	EXPECT_EQ(cells, (std::vector<Point>{Point(0, 0), Point(1, 0), Point(2, 0)}));
}
