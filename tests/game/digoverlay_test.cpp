#include "game/digoverlay.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "src/model/mesh.h"
#include "src/scene/drawablemesh.h"
#include "tests/game/worldpicture.h"
#include "tests/support/log_capture.h"
#include "tests/support/testpaths.h"
#include "base/src/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using testing_log::contains;
using testing_log::LogCapture;
using testing_world::makeGrid;
using testing_world::quietFlood;

namespace {
using O = DigOverlay;

// A room with a two-high pillar whose top right is a slope; the worker stands at (1, 1)
const std::vector<std::string> ROOM = {
    "##########", // y 5
    "#........#", // y 4
    "#........#", // y 3
    "#...#/...#", // y 2
    "#...##...#", // y 1
    "##########", // y 0
};

// The order kinds of the room's rectangle, top row first ('.' for none)
std::vector<std::string> orderPicture(const DigOverlay& overlay) {
	std::vector<std::string> rows;
	for(int y = 5; y >= 0; --y) {
		std::string row;
		for(int x = 0; x < 10; ++x) {
			const int kind = overlay.getOrder(x, y);
			row += kind ? (char)('0' + kind) : '.';
		}
		rows.push_back(row);
	}
	return rows;
}

const float* quads(const DigOverlay::Chunk& chunk) {
	return static_cast<const float*>(chunk.mesh->getVertexBuffer()->getData());
}
} // namespace

TEST(DigOverlay, OrdersFitTheirTiles) {
	struct Case {
		const char* what;
		Point a, b;
		int kind;
		std::vector<std::string> orders;
	} cases[] = {
	    {"dig over rock and space orders only rock, never the border",
	     {6, 3},
	     {-3, -1},
	     O::ORDER_DIG,
	     {"..........", "..........", "..........", "....11....", "....11....", ".........."}},
	    {"block over space and the slope: only the space",
	     {3, 1},
	     {6, 2},
	     O::ORDER_BLOCK,
	     {"..........", "..........", "..........", "...2..2...", "...2..2...", ".........."}},
	    {"slope only on a rock corner that is no slope yet",
	     {0, 0},
	     {20, 20},
	     O::ORDER_SLOPE,
	     {"..........", "..........", "..........", "....3.....", "..........", ".........."}},
	    {"explore anywhere inside the border",
	     {8, 5},
	     {9, 4},
	     O::ORDER_EXPLORE,
	     {"........44", "........44", "..........", "..........", "..........", ".........."}},
	};
	for(const Case& c : cases) {
		std::unique_ptr<TileGrid> grid = makeGrid(ROOM);
		DigOverlay overlay(grid.get(), 32);
		overlay.setOrders(c.a, c.b, c.kind);
		EXPECT_EQ(orderPicture(overlay), c.orders) << c.what;
	}
}

TEST(DigOverlay, ReachableBitComesFromTheRegisteredMaps) {
	std::unique_ptr<TileGrid> grid = makeGrid(ROOM);
	DigOverlay overlay(grid.get(), 32);
	TraversalMap map(grid.get());
	quietFlood(map, 1, 1);
	overlay.addTraversalMap(&map);
	overlay.addTraversalMap(&map);
	EXPECT_EQ(overlay.getTraversalMaps().size(), 1u) << "registered once";

	struct Case {
		Point tile;
		int kind;
	} cases[] = {{{4, 1}, O::ORDER_DIG},     {{20, 20}, O::ORDER_DIG},   {{2, 3}, O::ORDER_BLOCK},
	             {{1, 1}, O::ORDER_EXPLORE}, {{1, 2}, O::ORDER_EXPLORE}, {{15, 15}, O::ORDER_EXPLORE}};
	int reachable = 0;
	for(const Case& c : cases) {
		overlay.setOrder(c.tile, c.kind);
		const bool expected = c.kind == O::ORDER_EXPLORE ? map.isWorkable(c.tile) : map.isReachable(c.tile);
		EXPECT_EQ(overlay.getOrderByte(c.tile.x, c.tile.y), c.kind | (expected ? O::ORDER_REACHABLE : 0))
		    << c.tile.x << "," << c.tile.y;
		reachable += expected;
	}
	EXPECT_EQ(reachable, 4) << "the cases cover both answers";

	// Clearing keeps the bit of a tile the map reaches; the tile draws nothing
	overlay.setOrder(Point(4, 1), 0);
	EXPECT_EQ(overlay.getOrderByte(4, 1), O::ORDER_REACHABLE);
	EXPECT_EQ(overlay.getOrder(4, 1), 0);

	// Without maps nothing is reachable
	overlay.removeTraversalMap(&map);
	overlay.setOrder(Point(3, 3), O::ORDER_BLOCK);
	EXPECT_EQ(overlay.getOrderByte(3, 3), O::ORDER_BLOCK);
}

TEST(DigOverlay, SameOrderAgainChangesNothing) {
	std::unique_ptr<TileGrid> grid = makeGrid(ROOM);
	DigOverlay overlay(grid.get(), 32);
	overlay.setOrder(Point(4, 1), O::ORDER_DIG);
	overlay.rebuildMeshes();
	ASSERT_FALSE(overlay.isDirty());
	overlay.setOrder(Point(4, 1), O::ORDER_DIG);
	EXPECT_FALSE(overlay.isDirty());
	EXPECT_FALSE(overlay.getChunks().at(Point(0, 0)).dirty);
}

TEST(DigOverlay, MeshesDrawEachOrderWithItsAtlasCell) {
	std::unique_ptr<TileGrid> grid = makeGrid(ROOM);
	DigOverlay overlay(grid.get(), 32);
	TraversalMap map(grid.get());
	quietFlood(map, 1, 1);
	overlay.addTraversalMap(&map);
	overlay.setOrder(Point(4, 1), O::ORDER_DIG);     // rock: on the front face
	overlay.setOrder(Point(2, 3), O::ORDER_BLOCK);   // space: on the back wall
	overlay.setOrder(Point(4, 2), O::ORDER_SLOPE);   // rock corner
	overlay.setOrder(Point(8, 4), O::ORDER_EXPLORE); // space
	overlay.setOrder(Point(20, 20), O::ORDER_DIG);   // rock nobody reaches
	overlay.rebuildMeshes();

	ASSERT_EQ(overlay.getChunks().size(), 1u);
	const DigOverlay::Chunk& chunk = overlay.getChunks().at(Point(0, 0));
	ASSERT_TRUE(chunk.mesh && chunk.drawable);
	EXPECT_FALSE(chunk.dirty);
	EXPECT_EQ(chunk.mesh->getVertexBuffer()->getStride(), 20u);
	ASSERT_EQ(chunk.mesh->getVertexCount(), 5 * 4);
	ASSERT_EQ(chunk.mesh->getIndexCount(), 5 * 6);

	// Tiles in x-outer, y-inner order
	const Point tiles[5] = {{2, 3}, {4, 1}, {4, 2}, {8, 4}, {20, 20}};
	const float* v = quads(chunk);
	for(int q = 0; q < 5; ++q) {
		const Point& t = tiles[q];
		const int byte = overlay.getOrderByte(t.x, t.y);
		const float u = ((byte & 7) - 1) / 4.0f, row = 0.25f + ((byte >> 4) & 3) / 4.0f;
		const float z = grid->isBlocked(t) ? 0.0f : -3.0f;
		const float expected[4][5] = {{(float)t.x, (float)t.y, z, u, row},
		                              {(float)t.x + 1, (float)t.y, z, u + 0.25f, row},
		                              {(float)t.x, (float)t.y + 1, z, u, row - 0.25f},
		                              {(float)t.x + 1, (float)t.y + 1, z, u + 0.25f, row - 0.25f}};
		for(int k = 0; k < 4; ++k)
			for(int f = 0; f < 5; ++f)
				EXPECT_EQ(v[(q * 4 + k) * 5 + f], expected[k][f]) << "quad " << q << " vertex " << k;
		const int base = q * 4;
		const int order[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
		for(int k = 0; k < 6; ++k) EXPECT_EQ(chunk.mesh->getIndexBuffer()->getIndex(q * 6 + k), (uint32_t)order[k]);
	}
	EXPECT_EQ(v[4 * 5 * 4 + 4], 0.25f) << "the unreachable order uses the upper row";
	EXPECT_EQ(v[1 * 5 * 4 + 4], 0.5f) << "the reachable dig uses the lower row";
}

TEST(DigOverlay, ReachabilityFollowsTheMapsAfterADig) {
	std::unique_ptr<TileGrid> grid = makeGrid(ROOM);
	DigOverlay overlay(grid.get(), 32);
	TraversalMap map(grid.get());
	quietFlood(map, 1, 1);
	overlay.addTraversalMap(&map);
	overlay.setOrder(Point(10, 1), O::ORDER_DIG);
	overlay.rebuildMeshes();
	ASSERT_EQ(overlay.getOrderByte(10, 1), O::ORDER_DIG) << "behind the wall";
	const float* before = quads(overlay.getChunks().at(Point(0, 0)));
	EXPECT_EQ(before[4], 0.25f);

	// Nothing changed: nothing to rebuild
	overlay.updateReachability();
	EXPECT_FALSE(overlay.isDirty());

	grid->setTile(9, 1, TileGrid::EMPTY, 0);
	grid->setTile(9, 2, TileGrid::EMPTY, 0);
	quietFlood(map, 1, 1);
	ASSERT_TRUE(map.isReachable(10, 1));
	overlay.updateReachability();
	EXPECT_EQ(overlay.getOrderByte(10, 1), O::ORDER_DIG | O::ORDER_REACHABLE);
	EXPECT_TRUE(overlay.isDirty());
	EXPECT_TRUE(overlay.getChunks().at(Point(0, 0)).dirty);
	overlay.rebuildMeshes();
	EXPECT_EQ(quads(overlay.getChunks().at(Point(0, 0)))[4], 0.5f);
}

TEST(DigOverlay, ChunkWithoutOrdersLosesItsDrawable) {
	std::unique_ptr<TileGrid> grid = makeGrid(ROOM, 70, 40);
	DigOverlay overlay(grid.get(), 32);
	overlay.setOrder(Point(4, 1), O::ORDER_DIG);
	overlay.setOrder(Point(68, 38), O::ORDER_DIG); // the last chunk column and row hold 6 x 8 tiles
	overlay.rebuildMeshes();
	ASSERT_EQ(overlay.getChunks().size(), 2u);
	EXPECT_EQ(overlay.getDrawableCount(), 2u);
	EXPECT_EQ(overlay.getChunks().at(Point(2, 1)).mesh->getVertexCount(), 4);

	overlay.setOrder(Point(4, 1), 0);
	overlay.rebuildMeshes();
	EXPECT_EQ(overlay.getChunks().count(Point(0, 0)), 0u);
	EXPECT_EQ(overlay.getDrawableCount(), 1u);

	overlay.clear();
	overlay.rebuildMeshes();
	EXPECT_TRUE(overlay.getChunks().empty());
	EXPECT_EQ(overlay.getDrawableCount(), 0u);
}

TEST(DigOverlay, CollectsWorkOrders) {
	// A corridor through three chunks under a ceiling the workers can dig
	std::vector<std::string> corridor(5, std::string(70, '#'));
	for(int y = 1; y <= 3; ++y)
		for(int x = 1; x < 69; ++x) corridor[4 - y][x] = '.';
	std::unique_ptr<TileGrid> grid = makeGrid(corridor, 70, 40);
	DigOverlay overlay(grid.get(), 32);
	TraversalMap map(grid.get());
	quietFlood(map, 1, 1);
	overlay.addTraversalMap(&map);

	const Point orders[] = {{65, 4}, {66, 2}, {10, 4}, {40, 30}, {66, 1}, {5, 4}, {40, 4}};
	for(const Point& p : orders) overlay.setOrder(p, grid->isBlocked(p) ? O::ORDER_DIG : O::ORDER_BLOCK);
	overlay.setOrder(Point(20, 2), O::ORDER_EXPLORE); // no work order
	std::vector<Point> reachable;
	overlay.collectReachableOrders(&map, reachable);
	// Chunk by chunk (column outer, row inner), then x outer and y inner; (40, 30) is out of reach
	EXPECT_EQ(reachable, std::vector<Point>({{5, 4}, {10, 4}, {40, 4}, {65, 4}, {66, 1}, {66, 2}}));

	// A worker standing at (65, 1) can work on these right away, in this order
	std::vector<Point> near;
	overlay.collectOrdersNear(&map, Point(65, 1), near);
	std::vector<Point> expected;
	const Point offsets[14] = {{0, 0}, {1, 1},  {-1, 1}, {1, 0},  {-1, 0}, {0, 2},   {0, 3},
	                           {1, 2}, {-1, 2}, {1, 3},  {-1, 3}, {1, -1}, {-1, -1}, {0, -1}};
	for(const Point& o : offsets) {
		const Point p(65 + o.x, 1 + o.y);
		if(DigOverlay::isWorkOrder(overlay.getOrderByte(p.x, p.y)) && map.canWorkOn(p, Point(65, 1)))
			expected.push_back(p);
	}
	EXPECT_EQ(near, expected);
	EXPECT_EQ(near, std::vector<Point>({{66, 2}, {66, 1}, {65, 4}}));
}

TEST(DigOverlay, LoadTakesOnlyAWholeMap) {
	std::unique_ptr<TileGrid> grid = makeGrid(ROOM);
	DigOverlay overlay(grid.get(), 32);
	std::vector<uint8_t> bytes(overlay.getSize(), 0);
	bytes[4 + 1 * 32] = O::ORDER_DIG | O::ORDER_REACHABLE;
	bytes.back() = O::ORDER_EXPLORE;
	{
		LogCapture log;
		EXPECT_FALSE(overlay.load(bytes.size() - 1, bytes.data()));
		EXPECT_TRUE(contains(log.text(), "Error: Order data of 1055 tiles does not fit a 32x33 map"));
	}
	EXPECT_EQ(overlay.getOrder(4, 1), 0);
	EXPECT_TRUE(overlay.load(bytes.size(), bytes.data()));
	EXPECT_EQ(overlay.getOrderByte(4, 1), O::ORDER_DIG | O::ORDER_REACHABLE);
	EXPECT_EQ(overlay.getOrder(31, 32), O::ORDER_EXPLORE);
	EXPECT_EQ(overlay.getChunks().size(), 2u);
	overlay.rebuildMeshes();
	EXPECT_EQ(overlay.getDrawableCount(), 2u);
}

// Many orders of every kind over a grid whose size is no multiple of the chunk size: the
// reachable work orders come chunk by chunk (column outer, row inner) and x outer, y inner
// within a chunk, and the reachable bits follow the maps as they are flooded again, exactly as
// a plain walk over the chunks' tiles gives them
TEST(DigOverlay, ManyOrdersCollectAndUpdateAsAPlainWalkOverTheChunks) {
	for(unsigned seed = 1; seed <= 4; ++seed) {
		std::mt19937 random(seed);
		std::unique_ptr<TileGrid> grid = testing_world::randomCave(random, 75, 45, 60);
		DigOverlay overlay(grid.get(), 32);
		TraversalMap a(grid.get()), b(grid.get());
		std::vector<Point> standable;
		for(int y = 1; y < 44; ++y)
			for(int x = 1; x < 74; ++x)
				if(a.canStand(x, y)) standable.push_back(Point(x, y));
		ASSERT_FALSE(standable.empty());
		overlay.addTraversalMap(&a);
		overlay.addTraversalMap(&b);
		auto plainCollect = [&](const TraversalMap& map) {
			std::vector<Point> out;
			for(const auto& entry : overlay.getChunks())
				for(int x = entry.first.x * 32; x < std::min(entry.first.x * 32 + 32, 75); ++x)
					for(int y = entry.first.y * 32; y < std::min(entry.first.y * 32 + 32, 45); ++y)
						if(DigOverlay::isWorkOrder(overlay.getOrderByte(x, y)) && map.isReachable(x, y))
							out.push_back(Point(x, y));
			return out;
		};
		for(int round = 0; round < 6; ++round) {
			// Orders of every kind, some cleared again, in runs along rows and alone
			for(int i = 0; i < 300; ++i) {
				const Point p(1 + (int)(random() % 73), 1 + (int)(random() % 43));
				const int kind = (int)(random() % 5);
				const int run = random() % 3 ? 1 : 1 + (int)(random() % 12);
				overlay.setOrders(p, Point(p.x + run - 1, p.y), kind);
			}
			quietFlood(a, standable[random() % standable.size()].x, standable[random() % standable.size()].y);
			const Point s = standable[random() % standable.size()];
			quietFlood(b, s.x, s.y);
			if(round == 3) b.clear();
			// What the bits become: every byte of a chunk with an entry that is not 0
			std::vector<uint8_t> expected(overlay.getData(), overlay.getData() + overlay.getSize());
			for(const auto& entry : overlay.getChunks())
				for(int x = entry.first.x * 32; x < std::min(entry.first.x * 32 + 32, 75); ++x)
					for(int y = entry.first.y * 32; y < std::min(entry.first.y * 32 + 32, 45); ++y) {
						uint8_t& byte = expected[x + (size_t)y * 75];
						if(!byte) continue;
						const int kind = byte & O::ORDER_KIND_MASK;
						bool reach = false;
						for(const TraversalMap* m : {&a, &b})
							reach = reach || (kind == O::ORDER_EXPLORE ? m->isWorkable(x, y) : m->isReachable(x, y));
						byte = (uint8_t)((reach ? O::ORDER_REACHABLE : 0) | kind);
					}
			overlay.updateReachability();
			EXPECT_EQ(0, memcmp(expected.data(), overlay.getData(), expected.size()))
			    << "seed " << seed << " round " << round;
			for(const TraversalMap* m : {&a, &b}) {
				std::vector<Point> collected;
				overlay.collectReachableOrders(const_cast<TraversalMap*>(m), collected);
				EXPECT_EQ(plainCollect(*m), collected) << "seed " << seed << " round " << round;
			}
			if(round % 2) overlay.rebuildMeshes(); // chunks left without orders lose their entry
		}
	}
}

namespace {
struct Texel {
	float r, g, b, a;
};

Texel texel(const base::Image& image, int x, int y) {
	const unsigned char* p = image.getData() + ((size_t)y * image.getWidth() + x) * image.getBytesPerPixel();
	const int n = image.getBytesPerPixel();
	return Texel{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, n == 4 ? p[3] / 255.f : 1.0f};
}

float luminance(const Texel& t) { return 0.299f * t.r + 0.587f * t.g + 0.114f * t.b; }
} // namespace

// An order's two states must be told apart on every tile it can lie on: the cell of each kind,
// laid over the mean colour of each tile type's rock face or back wall (where the kind can
// lie) as the shaders draw them, differs in its mean colour between the reachable and the unreachable row, and the
// unreachable one is striped (a look that does not hang on hue alone: the red of "unreachable"
// over gold ore is otherwise as orange as a reachable dig order)
TEST(DigOverlay, ReachableAndUnreachableOrdersDifferOnEveryTile) {
	const base::Image orders = base::Image::loadPNG(testing_paths::source("data/digoverlay.png").c_str());
	const base::Image tiles = base::Image::loadPNG(testing_paths::source("data/tiles.png").c_str());
	ASSERT_EQ(orders.getWidth(), 128);
	ASSERT_GE(orders.getHeight(), 64);
	ASSERT_EQ(tiles.getWidth() % 4, 0);
	const int cell = 32, types = 4, tw = tiles.getWidth() / types, th = tiles.getHeight() / 2;
	const char* const kinds[4] = {"dig", "block", "slope", "explore"};
	for(int type = 0; type < types; ++type)
		for(int wall = 0; wall < 2; ++wall) {
			Texel ground{0, 0, 0, 1};
			for(int y = wall * th; y < (wall + 1) * th; ++y)
				for(int x = type * tw; x < (type + 1) * tw; ++x) {
					const Texel t = texel(tiles, x, y);
					ground.r += t.r / (tw * th), ground.g += t.g / (tw * th), ground.b += t.b / (tw * th);
				}
			for(int kind = 0; kind < 4; ++kind) {
				// Dig and slope orders lie on rock, block orders in open space, explore on either
				if((kind == 0 || kind == 2) && wall) continue;
				if(kind == 1 && !wall) continue;
				SCOPED_TRACE(testing::Message() << kinds[kind] << " over type " << type << (wall ? " wall" : " face"));
				Texel mean[2] = {};
				std::vector<float> light[2];
				for(int row = 0; row < 2; ++row) // 0 unreachable, 1 reachable
					for(int y = 4; y < cell - 4; ++y)
						for(int x = 4; x < cell - 4; ++x) {
							const Texel o = texel(orders, kind * cell + x, row * cell + y);
							const Texel c{o.r * o.a + ground.r * (1 - o.a), o.g * o.a + ground.g * (1 - o.a),
							              o.b * o.a + ground.b * (1 - o.a), 1};
							const float n = (cell - 8) * (cell - 8);
							mean[row].r += c.r / n, mean[row].g += c.g / n, mean[row].b += c.b / n;
							light[row].push_back(luminance(c));
						}
				const float dr = mean[1].r - mean[0].r, dg = mean[1].g - mean[0].g, db = mean[1].b - mean[0].b;
				EXPECT_GT(std::sqrt(dr * dr + dg * dg + db * db), 0.3f);
				// Stripes: the lightest quarter of the unreachable fill stands well off its darkest
				std::sort(light[0].begin(), light[0].end());
				const size_t q = light[0].size() / 4;
				float dark = 0, bright = 0;
				for(size_t i = 0; i < q; ++i) dark += light[0][i] / q, bright += light[0][light[0].size() - 1 - i] / q;
				EXPECT_GT(bright - dark, 0.15f);
			}
		}
}

// A worker tries the work orders around the tile it stands on in a fixed order: up beside its
// head, beside its feet, above its head, two rows up beside it, three rows up beside it,
// beside and below its feet, under its feet. Every order here can be worked from (5, 2).
TEST(DigOverlay, OrdersAroundAWorkerComeInAFixedOrder) {
	std::unique_ptr<TileGrid> grid = makeGrid({
	    "##########", // y 6
	    "#####.####", // y 5
	    "#####.####", // y 4
	    "#####.####", // y 3
	    "####...###", // y 2
	    "##########", // y 1
	    "##########", // y 0
	});
	DigOverlay overlay(grid.get(), 32);
	TraversalMap map(grid.get());
	const Point expected[] = {{6, 3}, {4, 3}, {6, 2}, {4, 2}, {5, 4}, {5, 5}, {6, 4},
	                          {4, 4}, {6, 5}, {4, 5}, {6, 1}, {4, 1}, {5, 1}};
	// Placed in another order than they are found
	for(int i = 12; i >= 0; --i)
		overlay.setOrder(expected[i], grid->isBlocked(expected[i]) ? O::ORDER_DIG : O::ORDER_BLOCK);
	std::vector<Point> near;
	overlay.collectOrdersNear(&map, Point(5, 2), near);
	EXPECT_EQ(near, std::vector<Point>(std::begin(expected), std::end(expected)));

	// Standing on a slope the worker works its own tile first
	std::unique_ptr<TileGrid> corner = makeGrid({
	    "#######", // y 4
	    "#######", // y 3
	    "#####..", // y 2
	    "####/..", // y 1
	    "#######", // y 0
	});
	DigOverlay onSlope(corner.get(), 32);
	TraversalMap cornerMap(corner.get());
	onSlope.setOrder(Point(5, 2), O::ORDER_BLOCK);
	onSlope.setOrder(Point(4, 1), O::ORDER_DIG);
	onSlope.setOrder(Point(5, 1), O::ORDER_BLOCK);
	near.clear();
	onSlope.collectOrdersNear(&cornerMap, Point(4, 1), near);
	EXPECT_EQ(near, std::vector<Point>({{4, 1}, {5, 2}, {5, 1}}));
}

// The reachable bits brought up to date from the maps' lists of changed tiles are those of the
// walk over every order: two overlays take the same orders, one updating from the lists and
// one walking every order, while the maps change a tile at a time (an explore order also
// follows the ACCESSIBLE of the tile below it), are flooded again or cleared, and chunks lose
// their entries and get them back
TEST(DigOverlay, UpdatesFromTheMapsListsMatchTheWalkOverEveryOrder) {
	for(unsigned seed = 1; seed <= 4; ++seed) {
		std::mt19937 random(seed);
		std::unique_ptr<TileGrid> grid = testing_world::randomCave(random, 75, 45, 60);
		DigOverlay listed(grid.get(), 16), walked(grid.get(), 16);
		walked.setIncremental(false);
		TraversalMap a(grid.get()), b(grid.get());
		std::vector<Point> standable;
		for(int y = 1; y < 44; ++y)
			for(int x = 1; x < 74; ++x)
				if(a.canStand(x, y)) standable.push_back(Point(x, y));
		ASSERT_FALSE(standable.empty());
		for(DigOverlay* o : {&listed, &walked}) o->addTraversalMap(&a);
		auto anyTile = [&] { return Point(1 + (int)(random() % 73), 1 + (int)(random() % 43)); };
		for(int round = 0; round < 60; ++round) {
			switch(random() % 9) {
				case 0:
				case 1: {
					// Orders of every kind, explore orders most
					const Point p = anyTile();
					const int run = random() % 3 ? 1 : 1 + (int)(random() % 8);
					const int kind = random() % 2 ? (int)O::ORDER_EXPLORE : (int)(random() % 4);
					for(DigOverlay* o : {&listed, &walked}) o->setOrders(p, Point(p.x + run - 1, p.y), kind);
					break;
				}
				case 2: {
					const Point s = standable[random() % standable.size()];
					quietFlood(random() % 2 ? a : b, s.x, s.y);
					break;
				}
				case 3:
					(random() % 3 ? b : a).clear();
					break;
				case 4:
					for(DigOverlay* o : {&listed, &walked}) o->rebuildMeshes();
					break;
				case 5:
					if(round % 20 == 5)
						for(DigOverlay* o : {&listed, &walked}) o->addTraversalMap(&b);
					break;
				case 6: {
					// A chunk cleared of its orders, which loses its entry at the next rebuild
					const Point c((int)(random() % 5) * 16, (int)(random() % 3) * 16);
					for(DigOverlay* o : {&listed, &walked}) o->setOrders(c, Point(c.x + 15, c.y + 15), 0);
					break;
				}
				default:
					// A few tiles' flags at a time, as a refresh patches them, often right under an
					// explore order
					for(int i = 0; i < 6; ++i) {
						Point p = anyTile();
						for(int tries = 0; tries < 50 && random() % 2; ++tries) {
							const Point q = anyTile();
							if(listed.getOrder(q) == O::ORDER_EXPLORE) {
								p = Point(q.x, q.y - 1);
								break;
							}
						}
						(random() % 2 ? a : b).setFlagsAt(p.x + (size_t)p.y * 75, (uint8_t)(random() % 4));
					}
					break;
			}
			for(DigOverlay* o : {&listed, &walked}) o->updateReachability();
			ASSERT_EQ(0, memcmp(walked.getData(), listed.getData(), walked.getSize())) << "seed " << seed << " round " << round;
			ASSERT_EQ(walked.getChunks().size(), listed.getChunks().size());
			for(auto w = walked.getChunks().begin(), l = listed.getChunks().begin(); w != walked.getChunks().end(); ++w, ++l) {
				ASSERT_EQ(w->first, l->first);
				ASSERT_EQ(w->second.dirty, l->second.dirty) << "seed " << seed << " round " << round;
			}
		}
	}
}

// Bytes of a chunk without an entry keep their bits; when the chunk gets an entry again its
// cleared orders are brought up to date with the maps, whether the overlay updates from the
// maps' lists or walks every order
TEST(DigOverlay, AChunkThatGetsItsEntryBackCatchesUp) {
	for(bool incremental : {true, false}) {
		std::unique_ptr<TileGrid> grid = makeGrid(ROOM, 64, 33);
		DigOverlay overlay(grid.get(), 32);
		overlay.setIncremental(incremental);
		TraversalMap map(grid.get());
		quietFlood(map, 1, 1);
		overlay.addTraversalMap(&map);
		overlay.updateReachability();
		// Orders in the first chunk, cleared again: reachable tiles keep the bit
		overlay.setOrders(Point(1, 1), Point(3, 4), O::ORDER_BLOCK);
		overlay.setOrders(Point(1, 1), Point(3, 4), 0);
		EXPECT_EQ(O::ORDER_REACHABLE, overlay.getOrderByte(2, 2));
		overlay.rebuildMeshes();
		EXPECT_EQ(0u, overlay.getChunks().count(Point(0, 0))) << incremental;
		// The map loses those tiles; the chunk has no entry, so the bits stay
		for(int x = 1; x <= 3; ++x)
			for(int y = 1; y <= 4; ++y) map.setFlagsAt(x + (size_t)y * 64, 0);
		overlay.updateReachability();
		EXPECT_EQ(O::ORDER_REACHABLE, overlay.getOrderByte(2, 2)) << incremental;
		// An order elsewhere in the chunk brings its entry back, and the bits follow the map
		overlay.setOrder(Point(8, 3), O::ORDER_EXPLORE);
		overlay.updateReachability();
		EXPECT_EQ(0, overlay.getOrderByte(2, 2)) << incremental;
		EXPECT_EQ(0, overlay.getOrderByte(1, 4)) << incremental;
	}
}
