/*
 * Unit tests of the visibility map's byte buffer, with no GL needed: reveal writes a disc into a
 * buffer the size of the tile grid, fully seen inside and fading near the rim, never lowering a
 * byte and keeping the border tiles at zero. isVisible is checked against the grid bounds, and
 * load must refuse data that is not exactly width times height bytes. Each test wraps a fresh
 * TileGrid in a VisibilityMap and reads back getValue or the raw bytes.
 */
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <vector>

using testing_log::contains;
using testing_log::LogCapture;

namespace {
// Counts bytes at or above value: with 1 it counts every touched tile, with 255 only fully seen
// ones.
int countAtLeast(const VisibilityMap& map, int value) {
	int n = 0;
	for(size_t i = 0; i < map.getSize(); ++i) n += map.getData()[i] >= value;
	return n;
}
} // namespace

TEST(VisibilityMap, RevealFillsADiscThatFadesAtItsRim) {
	TileGrid grid(64, 64, 32);
	VisibilityMap map(&grid);
	map.reveal(Point(10, 10), 6);
	struct Case {
		Point tile;
		int value;
	} cases[] = {
	    {{10, 10}, 255}, {{14, 14}, 255}, {{15, 13}, 255}, // distance sqrt(34) < 6 - 1/6
	    {{16, 10}, 0},                                     // distance 6: the rim
	    {{4, 10}, 0},    {{10, 16}, 0},   {{15, 14}, 0},
	};
	for(const Case& c : cases) EXPECT_EQ(map.getValue(c.tile.x, c.tile.y), c.value) << c.tile.x << "," << c.tile.y;

	// A radius whose rim falls between whole distances: the ring within 1 / r of it fades
	VisibilityMap fading(&grid);
	fading.reveal(Point(30, 30), 5.1f);
	// The fade is r * (r - d), about 0.51 at distance 5, so the expected byte is about 130,
	// strictly between hidden and seen.
	const float e = 5.1f * (5.1f - 5.0f); // distance 5
	EXPECT_EQ(fading.getValue(35, 30), (int)(255 * e));
	EXPECT_GT(fading.getValue(35, 30), 0);
	EXPECT_LT(fading.getValue(35, 30), 255);
	EXPECT_EQ(fading.getValue(34, 33), fading.getValue(35, 30)) << "also at distance 5";
	EXPECT_EQ(fading.getValue(34, 34), 0) << "distance sqrt(32) is past the rim";
	EXPECT_EQ(fading.getValue(34, 32), 255) << "distance sqrt(20) is well inside";
}

TEST(VisibilityMap, RevealedTileCountsForTheGamesRadii) {
	// With radii 5, 6 and 8 every tile inside is fully seen: the count is the tiles at a
	// distance below the radius
	struct Case {
		float radius;
		int tiles;
	} cases[] = {{5, 69}, {6, 109}, {8, 193}, {1, 1}, {0.5f, 1}};
	TileGrid grid(64, 64, 32);
	for(const Case& c : cases) {
		VisibilityMap map(&grid);
		map.reveal(Point(32, 32), c.radius);
		EXPECT_EQ(countAtLeast(map, 1), c.tiles) << "radius " << c.radius;
		// For radii 1 and 0.5 only the centre at distance 0 is counted, and its byte is not
		// required to be 255.
		if(c.radius >= 5) {
			EXPECT_EQ(countAtLeast(map, 255), c.tiles) << "radius " << c.radius;
		}
	}
}

TEST(VisibilityMap, BordersStayHiddenAndBytesNeverFall) {
	TileGrid grid(40, 40, 32);
	VisibilityMap map(&grid);
	map.reveal(Point(1, 1), 8);
	map.reveal(Point(38, 38), 8);
	// A centre three tiles outside the grid still reaches column 1 at distance 4.
	map.reveal(Point(-3, 20), 8);
	for(int i = 0; i < 40; ++i) {
		EXPECT_EQ(map.getValue(i, 0), 0);
		EXPECT_EQ(map.getValue(i, 39), 0);
		EXPECT_EQ(map.getValue(0, i), 0);
		EXPECT_EQ(map.getValue(39, i), 0);
	}
	EXPECT_EQ(map.getValue(1, 1), 255);
	EXPECT_EQ(map.getValue(1, 20), 255) << "reached from outside the grid";

	// (2,2) and (5,5) lie well inside the disc around (1,1), so these smaller reveals must change
	// no byte.
	const std::vector<uint8_t> before(map.getData(), map.getData() + map.getSize());
	map.reveal(Point(2, 2), 2);
	map.reveal(Point(5, 5), 0.3f);
	EXPECT_EQ(std::vector<uint8_t>(map.getData(), map.getData() + map.getSize()), before);
}

TEST(VisibilityMap, VisibleOnlyInsideTheGrid) {
	TileGrid grid(32, 33, 32);
	VisibilityMap map(&grid);
	EXPECT_FALSE(map.isVisible(Point(5, 5)));
	map.fill(true);
	struct Case {
		Point tile;
		bool visible;
	} cases[] = {{{5, 5}, true},   {{0, 0}, true},   {{31, 32}, true},
	             {{-1, 5}, false}, {{32, 5}, false}, {{5, 33}, false}};
	for(const Case& c : cases) EXPECT_EQ(map.isVisible(c.tile), c.visible) << c.tile.x << "," << c.tile.y;
	map.fill(false);
	EXPECT_EQ(countAtLeast(map, 1), 0);
}

TEST(VisibilityMap, LoadTakesOnlyAWholeMap) {
	TileGrid grid(32, 33, 32);
	VisibilityMap map(&grid);
	std::vector<uint8_t> bytes(32 * 33, 0);
	bytes[5 + 6 * 32] = 200;
	{
		LogCapture log;
		// The grid holds 32 * 33 = 1056 tiles, so one byte more gives the 1057 in the message, and
		// the refused load leaves every byte hidden.
		EXPECT_FALSE(map.load(bytes.size() + 1, bytes.data()));
		EXPECT_TRUE(contains(log.text(), "Error: Visibility data of 1057 tiles does not fit a 32x33 map"));
	}
	EXPECT_FALSE(map.isVisible(Point(5, 6)));
	EXPECT_TRUE(map.load(bytes.size(), bytes.data()));
	EXPECT_EQ(map.getValue(5, 6), 200);
	EXPECT_TRUE(map.isDirty());
}
