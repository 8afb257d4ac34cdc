// Running a folder of definition scripts, and the game's definition scripts in data/ run as the
// game runs them: every key the game reads is there with a usable value, and the map they
// describe generates a world whose start area lies on ground near the top with gold a short
// dig away.
#include "game/tilemap.h"
#include "base/src/file.h"
#include "game/demo.h"
#include "script/variable.h"

#include "base/src/thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <queue>
#include <string>

namespace {
struct Definitions {
	script::Variable root;
	std::vector<std::string> files;
	std::string log;

	Definitions() {
		testing::internal::CaptureStdout();
		runScriptDirectory(root, "data", "def");
		log = testing::internal::GetCapturedStdout();
		// The files run, from their log lines
		const std::string run = "Running script data/";
		for(size_t at = log.find(run); at != std::string::npos; at = log.find(run, at + 1))
			files.push_back(log.substr(at + run.size(), log.find('\n', at) - at - run.size()));
		// What adding the tilesets writes back: each tile definition's type index
		int index = 0;
		script::Variable tiles = root.getChild("tiles");
		for(auto i = tiles.begin(); i != tiles.end(); ++i) i->value->set("index", index++);
	}
	const script::Variable& items() const { return root.getChild("items"); }
	const script::Variable& tiles() const { return root.getChild("tiles"); }
	const script::Variable& map() const { return root.getChild("map"); }
};

bool isWhole(const script::Variable& v) { return v.getFloat() == std::floor(v.getFloat()); }

// The start template the game stamps into a new world, and where
const char* const START_AREA = "*******/    /****/   /*        /*               *               *             11***/"
                               "         110****00000000001******0000000000*";

struct GeneratedWorld {
	TileGrid grid{512, 256, 32};
	Point start;

	GeneratedWorld(const script::Variable& map, int seed) {
		testing::internal::CaptureStdout();
		grid.generate(map, seed, 2);
		while(grid.isWriting()) base::Thread::sleep(1);
		const int w = grid.getWidth(), h = grid.getHeight();
		int ground = (int)grid.getGroundHeight(vec2(w / 2 + 0.5f, (float)(h - 30)));
		if(ground <= 1) ground = 2;
		start = Point(w / 2, ground);
		grid.stamp(Point(w / 2 - 8, ground - 2), Point(16, 8), START_AREA);
		grid.finishGeneration();
		testing::internal::GetCapturedStdout();
	}

	int count(int type) const {
		int n = 0;
		for(int y = 0; y < grid.getHeight(); ++y)
			for(int x = 0; x < grid.getWidth(); ++x) n += grid.isBlocked(x, y) && grid.getType(x, y) == type;
		return n;
	}

	// Fewest strength-1 swings to open a way from the start area to any tile of the type and dig
	// it, through open tiles for free and solid ones at their hardness
	float swingsTo(int type, const TileGrid& g, const std::vector<float>& hardness) const {
		const int w = g.getWidth(), h = g.getHeight();
		std::vector<float> cost((size_t)w * h, 1e9f);
		typedef std::pair<float, int> Item;
		std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
		cost[start.x + start.y * w] = 0;
		open.push(Item(0.f, start.x + start.y * w));
		while(!open.empty()) {
			const Item top = open.top();
			open.pop();
			const int x = top.second % w, y = top.second / w;
			if(top.first > cost[top.second]) continue;
			if(g.isBlocked(x, y) && g.getType(x, y) == type) return top.first;
			const Point sides[4] = {Point(1, 0), Point(-1, 0), Point(0, 1), Point(0, -1)};
			for(const Point& s : sides) {
				const int nx = x + s.x, ny = y + s.y;
				if(nx <= 0 || ny <= 0 || nx >= w - 1 || ny >= h - 1) continue;
				const float step = g.isBlocked(nx, ny) ? hardness[g.getType(nx, ny)] : 0.f;
				const int n = nx + ny * w;
				if(top.first + step < cost[n]) {
					cost[n] = top.first + step;
					open.push(Item(cost[n], n));
				}
			}
		}
		return 1e9f;
	}
};
} // namespace

namespace {
void write(const std::string& path, const char* text) {
	FILE* f = fopen(path.c_str(), "w");
	ASSERT_NE(f, nullptr) << path;
	fputs(text, f);
	fclose(f);
}
} // namespace

// Every file of the folder whose extension is exactly the one asked for runs on the one root,
// in the listing's order (names compared without case), each announced in the log; other
// files and folders are passed over without a line. A script with an error runs the
// statements before it.
TEST(Definitions, AFolderOfScriptsRunsInNameOrderOnOneRoot) {
	const std::string folder = testing_paths::scratch("defs");
	write(folder + "/b.def", "b = 2\nlast = \"b\"\n");
	write(folder + "/A.def", "a = 1\nlast = \"a\"\nfromA = b\n");
	write(folder + "/c.DEF", "c = 3\n");
	write(folder + "/d.def", "early = 4\nd = = (\nlate = 5\n");
	write(folder + "/e.defx", "e = 5\n");
	write(folder + "/f.txt", "f = 6\n");
	write(folder + "/zed.def", "z = b + a\nlast = \"z\"\n");
	std::filesystem::create_directory(folder + "/g.def");
	write(folder + "/g.def/h.def", "h = 8\n");
	script::Variable root;
	testing_log::LogCapture capture;
	runScriptDirectory(root, folder.c_str(), "def");
	const std::string log = capture.text();
	// The parser reports the error in d.def in a line of its own before d.def is announced
	const size_t error = log.find("\nError: ");
	ASSERT_NE(error, std::string::npos) << log;
	const size_t errorEnd = log.find('\n', error + 1);
	EXPECT_EQ(log.substr(0, error + 1) + log.substr(errorEnd + 1),
	          "Running script " + folder + "/A.def\nRunning script " + folder + "/b.def\nRunning script " + folder +
	              "/d.def\nRunning script " + folder + "/zed.def\n");
	EXPECT_EQ(root.getChild("early").getInt(), 4);
	EXPECT_TRUE(root.getChild("late").isNull());
	EXPECT_EQ(root.getChild("a").getInt(), 1);
	EXPECT_EQ(root.getChild("b").getInt(), 2);
	EXPECT_EQ(root.getChild("z").getInt(), 3) << "later files see what earlier ones set";
	EXPECT_STREQ(root.getChild("last").getString(), "z");
	EXPECT_FALSE(root.getChild("fromA").isNumber()) << "b was not set yet when A ran";
	for(const char* skipped : {"c", "d", "e", "f", "h"}) EXPECT_TRUE(root.getChild(skipped).isNull()) << skipped;
	// The extension asked for is matched exactly
	script::Variable upper;
	testing_log::LogCapture again;
	runScriptDirectory(upper, folder.c_str(), "DEF");
	EXPECT_EQ(again.text(), "Running script " + folder + "/c.DEF\n");
	EXPECT_EQ(upper.getChild("c").getInt(), 3);
}

TEST(Definitions, RunInOrderWithoutErrors) {
	Definitions d;
	const std::vector<std::string> expected = {"1items.def", "2tiles.def", "3map.def"};
	EXPECT_EQ(d.files, expected);
	EXPECT_EQ(d.log.find("Error"), std::string::npos) << d.log;
}

TEST(Definitions, ItemsHaveTheKeysTheGameReads) {
	Definitions d;
	const struct {
		const char* name;
		int type;
	} expected[] = {{"gold", 0}, {"axe0", 1}, {"axe1", 1}, {"axe2", 1}, {"bag0", 2}, {"bag1", 2}, {"bag2", 2}};
	ASSERT_EQ(d.items().size(), sizeof(expected) / sizeof(expected[0]));
	float lastCost[3] = {0, 0, 0}, lastStat[3] = {0, 0, 0};
	for(const auto& e : expected) {
		SCOPED_TRACE(e.name);
		const script::Variable& item = d.items().getChild(e.name);
		ASSERT_TRUE(item.isObject());
		EXPECT_EQ(item.getChild("type").getInt(), e.type);
		EXPECT_TRUE(isWhole(item.getChild("type")));
		EXPECT_STREQ(item.getChild("icon").getString(), e.name);
		EXPECT_TRUE(base::File(("data/" + std::string(item.getChild("model").getString())).c_str()).isOpen());
		EXPECT_TRUE(item.getChild("id").isNull()) << "the game writes the id";
		// Tooltips are built in a 1024-byte buffer
		const std::string name = item.getChild("name").getString(), text = item.getChild("description").getString();
		EXPECT_FALSE(name.empty());
		EXPECT_FALSE(text.empty());
		EXPECT_LT(name.size() + text.size(), 200u);
		const char* statKey[] = {"value", "effect", "capacity"};
		const script::Variable& stat = item.getChild(statKey[e.type]);
		EXPECT_GE(stat.getFloat(), 1.f) << statKey[e.type];
		EXPECT_TRUE(isWhole(stat));
		if(e.type == 2) {
			EXPECT_LE(stat.getFloat(), 255.f) << "a save stores carried gold in a byte";
		}
		const float cost = item.getChild("cost").getFloat();
		if(e.type == 0) {
			EXPECT_EQ(cost, 0.f) << "gold is not for sale";
			continue;
		}
		// Every tool and bag is sold, better ones for more
		EXPECT_TRUE(isWhole(item.getChild("cost")));
		EXPECT_GT(cost, lastCost[e.type]);
		EXPECT_GT(stat.getFloat(), lastStat[e.type]);
		lastCost[e.type] = cost;
		lastStat[e.type] = stat.getFloat();
	}
}

TEST(Definitions, TilesComeInTypeOrder) {
	Definitions d;
	const struct {
		const char* key;
		const char* name;
		const char* tileset;
	} expected[] = {{"earth", "Earth", "tileset_earth.bm"},
	                {"stone", "Stone", "tileset_stone.bm"},
	                {"ore", "Gold ore", "tileset_ore.bm"},
	                {"granite", "Granite", "tileset_granite.bm"}};
	ASSERT_EQ(d.tiles().size(), 4u);
	auto it = d.tiles().begin();
	for(const auto& e : expected) {
		SCOPED_TRACE(e.key);
		EXPECT_STREQ(it->name, e.key);
		const script::Variable& tile = *it->value;
		EXPECT_STREQ(tile.getChild("name").getString(), e.name);
		EXPECT_STREQ(tile.getChild("tileset").getString(), e.tileset);
		EXPECT_GT(tile.getChild("hardness").getFloat(), 0.f);
		++it;
	}
	// Only ore drops anything, and what it drops is an item
	const script::Variable& spawn = d.tiles().getPath("ore.spawn");
	ASSERT_GT(spawn.size(), 0u);
	for(auto i = spawn.begin(); i != spawn.end(); ++i) {
		EXPECT_TRUE(d.items().getChild(i->name).isObject()) << i->name;
		EXPECT_GT(i->value->getVec2().x, 0.f);
	}
	EXPECT_GE(spawn.begin()->value->getVec2().x, 100.f) << "every ore tile drops gold";
	for(const char* plain : {"earth", "stone", "granite"})
		EXPECT_TRUE(d.tiles().getPath(plain).getChild("spawn").isNull());
	// Granite is the hard one, earth the soft one
	EXPECT_LT(d.tiles().getPath("earth.hardness").getFloat(), d.tiles().getPath("stone.hardness").getFloat());
	EXPECT_GT(d.tiles().getPath("granite.hardness").getFloat(), 2 * d.tiles().getPath("stone.hardness").getFloat());
}

TEST(Definitions, MapLayersNameTileTypes) {
	Definitions d;
	EXPECT_EQ(d.map().getChild("size").getVec2(), vec2(512, 256));
	EXPECT_TRUE(d.map().getChild("clear").isObject());
	const script::Variable& types = d.map().getChild("types");
	ASSERT_GT(types.size(), 0u);
	bool ore = false;
	for(auto i = types.begin(); i != types.end(); ++i) {
		// A reference, so the index written after the definitions ran is seen
		const script::Variable& index = i->value->getPath("type.index");
		ASSERT_FALSE(index.isNull()) << "layer " << i->key;
		EXPECT_GE(index.getInt(), 0);
		EXPECT_LT(index.getInt(), 4);
		ore |= index.getInt() == 2;
	}
	EXPECT_TRUE(ore);
}

TEST(Definitions, WorldsStartOnGroundWithGoldNearby) {
	Definitions d;
	std::vector<float> hardness;
	for(auto i = d.tiles().begin(); i != d.tiles().end(); ++i)
		hardness.push_back(i->value->getChild("hardness").getFloat());
	for(int seed : {1, 2, 3, 4, 5, 6}) {
		SCOPED_TRACE(seed);
		GeneratedWorld world(d.map(), seed);
		const int h = world.grid.getHeight();
		// Open sky above the ground the start area is stamped into
		EXPECT_GT(world.start.y, h - 45);
		EXPECT_LE(world.start.y, h - 29);
		EXPECT_GT(world.count(2), 1000);
		EXPECT_GT(world.count(3), 500);
		// Digging to the first ore with the starting pick: a swing takes a second, and the
		// walk and the haul back to the chest fill the rest of the first two minutes
		EXPECT_LE(world.swingsTo(2, world.grid, hardness), 40.f);
	}
}
