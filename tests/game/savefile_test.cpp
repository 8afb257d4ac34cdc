// The save file's byte form: what is written is read back, the empty world has the size the
// format gives, and damaged or cut files are refused at every point.
#include "game/savefile.h"
#include "game/tilemap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Width and height differ (32 by 33), so a reader that swapped them, or sized a layer by one
// twice, would not reproduce the sample's bytes.
constexpr int W = 32, H = 33;

// A small world: solid border, an open cave with a slope at its corner, orders of every kind,
// two item types, a worker and two items
SavedGame sampleGame() {
	SavedGame g;
	g.camera = vec3(16, 20, 8);
	g.chest = vec3(10, 12, -2);
	g.gold = 42;
	g.width = W;
	g.height = H;
	g.kinds.assign(W * H, 2);
	g.types.assign(W * H, 0);
	g.visibility.assign(W * H, 0);
	g.orders.assign(W * H, 0);
	// Tiles x 5 to 24, y 12 to 19 become kind 1; every other tile keeps kind 2, including the
	// outer ring that the border rule checks.
	for(int y = 12; y < 20; ++y)
		for(int x = 5; x < 25; ++x) g.kinds[x + y * W] = 1;
	g.kinds[5 + 12 * W] = 3; // open right and above: a corner
	// Each visibility byte gets the low byte of i*7; for example, i = 40 gives 280, stored as 24.
	// Neighbouring bytes differ, so a layer read from the wrong offset would not compare equal.
	for(int i = 0; i < W * H; ++i) g.visibility[i] = (uint8_t)(i * 7);
	// Tile (3, 3) uses type 1; all other tiles keep type 0.
	g.types[3 + 3 * W] = 1;
	// 1 | 16 is 17. LayoutOfTheBytes reads this value back from the order layer.
	g.orders[6 + 12 * W] = 1 | 16;
	g.orders[7 + 12 * W] = 2;
	g.orders[8 + 11 * W] = 3;
	g.orders[9 + 13 * W] = 4;
	// Type numbers in workers and items count from 1 into this table, so 1 is "gold" and 2 is
	// "axe0". A 0 in a slot means empty, as the bag below shows.
	g.typeNames = {"gold", "axe0"};
	SavedWorker w;
	w.name = "Digger";
	w.position = vec3(12.5f, 12, -1);
	// 1 | 2 | 8 is 11, the value the round trip expects back.
	w.jobFlags = 1 | 2 | 8;
	w.tool = 2;
	w.bag = 0;
	w.gold = 3;
	g.workers.push_back(w);
	SavedItem gold;
	gold.type = 1;
	gold.position = vec3(14.25f, 12.5f, -1.5f);
	gold.orientation = Quaternion(vec3(0, 0, 1), 0.5f);
	g.items.push_back(gold);
	// The second item copies the first one's type and orientation and moves only its position.
	gold.position = vec3(15, 12, -1);
	g.items.push_back(gold);
	return g;
}

// Every decode in this file goes through here with 4 as the third argument. The other files pass
// 1.
savefile::Status decode(const std::vector<uint8_t>& bytes, SavedGame& out, std::string& problem) {
	return savefile::decode(bytes.data(), bytes.size(), 4, out, problem);
}

TEST(SaveFile, WhatIsWrittenIsReadBack) {
	const SavedGame g = sampleGame();
	const std::vector<uint8_t> bytes = savefile::encode(g);
	SavedGame r;
	std::string problem;
	ASSERT_EQ(decode(bytes, r, problem), savefile::VALID) << problem;
	EXPECT_EQ(r.camera, g.camera);
	EXPECT_EQ(r.chest, g.chest);
	EXPECT_EQ(r.gold, 42);
	EXPECT_EQ(r.kinds, g.kinds);
	EXPECT_EQ(r.types, g.types);
	EXPECT_EQ(r.visibility, g.visibility);
	EXPECT_EQ(r.orders, g.orders);
	EXPECT_EQ(r.typeNames, g.typeNames);
	ASSERT_EQ(r.workers.size(), 1u);
	EXPECT_EQ(r.workers[0].name, "Digger");
	EXPECT_EQ(r.workers[0].position, g.workers[0].position);
	EXPECT_EQ(r.workers[0].jobFlags, 11);
	EXPECT_EQ(r.workers[0].tool, 2);
	EXPECT_EQ(r.workers[0].bag, 0);
	EXPECT_EQ(r.workers[0].gold, 3);
	ASSERT_EQ(r.items.size(), 2u);
	EXPECT_EQ(r.items[0].position, g.items[0].position);
	EXPECT_EQ(r.items[0].orientation.z, g.items[0].orientation.z);
	EXPECT_EQ(r.items[0].orientation.w, g.items[0].orientation.w);
	// Encoding what was read gives the same bytes
	EXPECT_EQ(savefile::encode(r), bytes);
}

TEST(SaveFile, LayoutOfTheBytes) {
	SavedGame g = sampleGame();
	// With the tables emptied, the tail after the four layers is three counts: a 1-byte type
	// count, a 2-byte worker count and a 2-byte item count. That tail is the 1 + 2 + 2 in the size
	// check.
	g.typeNames.clear();
	g.workers.clear();
	g.items.clear();
	const std::vector<uint8_t> bytes = savefile::encode(g);
	// The 40-byte header is the 4-byte magic, camera (12), chest (12), gold, width and height (4
	// each). Four one-byte-per-tile layers follow. For 32 by 33 that gives 40 + 4224 + 5 = 4269.
	ASSERT_EQ(bytes.size(), 4u + 12 + 12 + 4 + 4 + 4 + 4 * W * H + 1 + 2 + 2);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TQM2");
	float cameraZ;
	// The camera's x, y and z floats sit at bytes 4, 8 and 12, so bytes 12 to 15 hold z.
	memcpy(&cameraZ, &bytes[12], 4);
	EXPECT_EQ(cameraZ, 8.0f);
	EXPECT_EQ(bytes[28], 42); // gold, little-endian
	EXPECT_EQ(bytes[32], W);
	EXPECT_EQ(bytes[36], H);
	// Kinds are the first layer and start at 40. The slope at (5, 12) is at index 5 + 12*32 = 389.
	EXPECT_EQ(bytes[40 + 5 + 12 * W], 3);              // the slope in the kind layer
	// Orders are the fourth layer, at 40 + 3*W*H. Tile (6, 12) there holds 17.
	EXPECT_EQ(bytes[40 + 3 * W * H + 6 + 12 * W], 17); // a reachable dig order in the order layer

	// One worker with an item type: name length, name, position, flags, tool, bag, gold
	g = sampleGame();
	g.items.clear();
	const std::vector<uint8_t> one = savefile::encode(g);
	// The table is the count byte plus, for each of "gold" and "axe0", one length byte and 4 name
	// bytes.
	const size_t table = 1 + (1 + 4) + (1 + 4);
	// The worker record is a length byte, "Digger" (6), position (12), 2 flag bytes, and tool, bag
	// and gold (1 each): 24 bytes. The total is 4264 + 11 + 2 + 24 + 2 = 4303.
	EXPECT_EQ(one.size(), 40u + 4 * W * H + table + 2 + (1 + 6 + 12 + 2 + 3) + 2);
}

TEST(SaveFile, WritingCutsWhatTheFormatCannotHold) {
	SavedGame g = sampleGame();
	// Name lengths take one byte, so 300 and 400 characters come back as 255.
	g.workers[0].name = std::string(300, 'n');
	g.typeNames[0] = std::string(400, 'g');
	g.workers[0].tool = 9; // past the table: none
	SavedItem stray = g.items[0];
	// Only two types exist, so type 7 names nothing. This third item is dropped and two are read
	// back.
	stray.type = 7; // past the table: not written
	g.items.push_back(stray);
	SavedGame r;
	std::string problem;
	ASSERT_EQ(decode(savefile::encode(g), r, problem), savefile::VALID) << problem;
	EXPECT_EQ(r.workers[0].name, std::string(255, 'n'));
	EXPECT_EQ(r.typeNames[0], std::string(255, 'g'));
	EXPECT_EQ(r.workers[0].tool, 0);
	EXPECT_EQ(r.items.size(), 2u);
}

TEST(SaveFile, NotASave) {
	SavedGame r;
	std::string problem;
	// "TQM1rest" has only the magic's last character wrong, yet it counts as foreign, the same as
	// plain text.
	const std::string texts[] = {"TQM1rest", "hello world", "<xml/>"};
	for(const std::string& text : texts) {
		const std::vector<uint8_t> bytes(text.begin(), text.end());
		EXPECT_EQ(decode(bytes, r, problem), savefile::NOT_A_SAVE) << text;
	}
	// Zero bytes give TRUNCATED, not NOT_A_SAVE, even though no magic can be seen.
	EXPECT_EQ(savefile::decode(nullptr, 0, 4, r, problem), savefile::TRUNCATED);
}

TEST(SaveFile, RefusedAtEveryShorterLength) {
	const std::vector<uint8_t> bytes = savefile::encode(sampleGame());
	for(size_t n = 0; n < bytes.size(); ++n) {
		SavedGame r;
		std::string problem;
		const savefile::Status s = savefile::decode(bytes.data(), n, 4, r, problem);
		// Each prefix must be refused with a reason. Which of the two statuses comes back depends
		// on where the cut falls.
		ASSERT_TRUE(s == savefile::TRUNCATED || s == savefile::DAMAGED) << "length " << n;
		ASSERT_FALSE(problem.empty());
	}
	// A single trailing zero byte must also be refused: the item count has to end the file
	// exactly.
	std::vector<uint8_t> longer = bytes;
	longer.push_back(0);
	SavedGame r;
	std::string problem;
	EXPECT_EQ(decode(longer, r, problem), savefile::DAMAGED);
	EXPECT_EQ(problem, "there are bytes after the items");
}

// Offsets of the fields after the layers in the sample
struct Offsets {
	// Unlike the header offsets above, these depend on the sample's names. workerCount skips the
	// type count and the two 5-byte names, and workerTool skips the 2 flag bytes after the
	// position.
	size_t layers = 40;
	size_t kinds = 40, types = 40 + W * H, orders = 40 + 3 * W * H;
	size_t typeCount = 40 + 4 * W * H;
	size_t firstNameLength = typeCount + 1;
	size_t workerCount = typeCount + 1 + 5 + 5;
	size_t workerName = workerCount + 2;
	size_t workerX = workerName + 1 + 6;
	size_t workerTool = workerX + 12 + 2;
	size_t itemCount = workerTool + 3;
	size_t itemType = itemCount + 2;
	size_t itemX = itemType + 1;
	size_t itemW = itemX + 12;
};

void putFloat(std::vector<uint8_t>& b, size_t at, float f) { memcpy(&b[at], &f, 4); }
void putInt(std::vector<uint8_t>& b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); }

TEST(SaveFile, EachRuleRefusesItsDamage) {
	const Offsets o;
	struct Case {
		const char* problem;
		void (*damage)(std::vector<uint8_t>&, const Offsets&);
	};
	// Each damage changes the sample at one offset. For example, 32.0f at byte 16 puts the chest's
	// x at W, one past the last column. 20 at (31, 9) is an order in the right border column.
	const Case cases[] = {
	    {"the map size is not positive", [](std::vector<uint8_t>& b, const Offsets&) { putInt(b, 32, 0); }},
	    {"the tile layers are cut short", [](std::vector<uint8_t>& b, const Offsets&) { putInt(b, 36, 1 << 30); }},
	    {"the camera position is not a number",
	     [](std::vector<uint8_t>& b, const Offsets&) { putFloat(b, 8, std::numeric_limits<float>::quiet_NaN()); }},
	    {"the chest's gold is negative", [](std::vector<uint8_t>& b, const Offsets&) { putInt(b, 28, -5); }},
	    {"the chest is not on the map", [](std::vector<uint8_t>& b, const Offsets&) { putFloat(b, 16, 32.0f); }},
	    {"a tile kind is not 1 to 3", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.kinds + 20 + 15 * W] = 0; }},
	    {"a tile kind is not 1 to 3", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.kinds + 20 + 15 * W] = 4; }},
	    {"the border is not solid", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.kinds + 5] = 1; }},
	    {"the border is not solid", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.kinds + W - 1 + 7 * W] = 3; }},
	    {"a slope is not at a corner", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.kinds + 10 + 5 * W] = 3; }},
	    {"a tile type has no definition", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.types + 40] = 4; }},
	    {"an order byte is not valid", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.orders + 50] = 5; }},
	    {"an order byte is not valid", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.orders + 50] = 8; }},
	    {"an order byte is not valid", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.orders + 50] = 0x41; }},
	    {"an order lies on the border", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.orders + 7] = 1; }},
	    {"an order lies on the border", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.orders + 31 + 9 * W] = 20; }},
	    {"an item type name is not valid", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.firstNameLength + 2] = 0; }},
	    {"a worker's name is not valid", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.workerName + 3] = 0; }},
	    {"a worker is not on the map", [](std::vector<uint8_t>& b, const Offsets& o) { putFloat(b, o.workerX, -0.5f); }},
	    {"a worker is not on the map",
	     [](std::vector<uint8_t>& b, const Offsets& o) { putFloat(b, o.workerX + 8, std::numeric_limits<float>::infinity()); }},
	    {"a worker's equipment has no item type", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.workerTool] = 3; }},
	    {"a worker's equipment has no item type", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.workerTool + 1] = 200; }},
	    {"an item has no item type", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.itemType] = 0; }},
	    {"an item has no item type", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.itemType] = 3; }},
	    {"an item is not on the map", [](std::vector<uint8_t>& b, const Offsets& o) { putFloat(b, o.itemX + 4, 33.0f); }},
	    {"an item's orientation is not a rotation",
	     [](std::vector<uint8_t>& b, const Offsets& o) {
		     // A quaternion of four zeros has no length, so it can't be a rotation.
		     for(int i = 0; i < 4; ++i) putFloat(b, o.itemW + 4 * i, 0.0f);
	     }},
	    {"an item's orientation is not a rotation",
	     [](std::vector<uint8_t>& b, const Offsets& o) { putFloat(b, o.itemW, std::numeric_limits<float>::quiet_NaN()); }},
	    {"the items are cut short", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.itemCount] = 3; }},
	    {"there are bytes after the items", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.itemCount] = 1; }},
	    {"a worker is cut short", [](std::vector<uint8_t>& b, const Offsets& o) { b[o.workerName] = 255; }},
	};
	const std::vector<uint8_t> good = savefile::encode(sampleGame());
	for(const Case& c : cases) {
		// Each case damages a fresh copy, so exactly one rule is broken at a time.
		std::vector<uint8_t> bytes = good;
		c.damage(bytes, o);
		SavedGame r;
		std::string problem;
		EXPECT_EQ(decode(bytes, r, problem), savefile::DAMAGED) << c.problem;
		EXPECT_EQ(problem, c.problem);
	}
	// An empty type name can be encoded but not decoded. The writer does not check this rule, so
	// the reader must catch it.
	SavedGame unnamed = sampleGame();
	unnamed.typeNames[1] = "";
	SavedGame r;
	std::string problem;
	EXPECT_EQ(decode(savefile::encode(unnamed), r, problem), savefile::DAMAGED);
	EXPECT_EQ(problem, "an item type name is not valid");
}

// A flipped byte is either refused, or what it gives is a game that obeys every rule: then
// writing it again gives the flipped bytes exactly (nothing was read differently from what
// the file holds)
TEST(SaveFile, FlippedBytesAreRefusedOrReadExactly) {
	const std::vector<uint8_t> good = savefile::encode(sampleGame());
	int refused = 0;
	for(size_t i = 0; i < good.size(); ++i) {
		// 0x01 flips the lowest bit, 0x80 the highest (the sign bit when it hits a float's last
		// byte), and 0xff all eight bits.
		for(uint8_t mask : {0x01, 0x80, 0xff}) {
			std::vector<uint8_t> bytes = good;
			bytes[i] ^= mask;
			SavedGame r;
			std::string problem;
			const savefile::Status s = decode(bytes, r, problem);
			if(s != savefile::VALID) {
				++refused;
				continue;
			}
			// An accepted flip must re-encode to the flipped bytes exactly. Otherwise decode would
			// have changed a value it accepted.
			ASSERT_EQ(savefile::encode(r), bytes) << "byte " << i;
		}
	}
	// At least one of the flips must be caught, or the test would pass for a decoder that accepts
	// anything.
	EXPECT_GT(refused, 0);
}

// The corner rule is the tile grid's
TEST(SaveFile, CornersAsTheTileGridSeesThem) {
	TileGrid grid(W, H, 32);
	std::vector<uint8_t> kinds(W * H), types(W * H, 0);
	// A fixed linear congruential sequence, so each round's random map of kinds 1 and 2 is the
	// same on every run.
	unsigned seed = 12345;
	for(int round = 0; round < 4; ++round) {
		for(uint8_t& k : kinds) {
			seed = seed * 1103515245u + 12345u;
			// Bits from 16 upward are used because the low bits of this generator repeat with a
			// short period.
			k = (uint8_t)(1 + (seed >> 16) % 2);
		}
		ASSERT_TRUE(grid.load(kinds.size(), kinds.data(), types.data()));
		// The loop also covers one ring of positions outside the map (-1 and W or H), so the two
		// corner checks must also agree off the grid.
		for(int y = -1; y <= H; ++y)
			for(int x = -1; x <= W; ++x)
				ASSERT_EQ(savefile::isCorner(kinds.data(), W, H, x, y), grid.isCorner(Point(x, y))) << x << "," << y;
	}
}

} // namespace
