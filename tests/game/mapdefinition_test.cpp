/*
 * Checks how tile-generation layers are read from script definitions and that a whole map
 * definition generates the same world as layers built by hand. LayerKeys feeds one layer object at
 * a time to GenerationLayer::load and compares the fields against layers filled directly.
 * GenerateFromDefinition runs TileGrid::generate on a definition object, waits while the grid is
 * writing, then calls finishGeneration. It checks the captured log and how the definition object
 * was changed. It finally compares every cell with a grid generated from an equivalent hand-built
 * clear layer and layer list.
 */
#include "game/generator.h"
#include "game/tilemap.h"

#include "base/src/thread.h"
#include "script/variable.h"

#include <gtest/gtest.h>

namespace {
// Builds a tile definition that holds only "index"; the generated grid's type data carries this
// index (4 or 6 below).
script::Variable tileDefinition(int index) {
	script::Variable def;
	def.makeObject();
	def.set("index", index);
	return def;
}

// A "types" entry naming a tile definition through "type"
script::Variable typeLayer(const script::Variable& tile, float threshold) {
	script::Variable layer;
	layer.makeObject();
	layer["type"] = tile;
	// A single number for scale; the hand-built layers match it with vec2(0.1f).
	layer.createPath("scale").setFloat(0.1f);
	layer.createPath("threshold").setFloat(threshold);
	return layer;
}
} // namespace

TEST(MapDefinition, LayerKeys) {
	struct Case {
		const char* name;
		void (*build)(script::Variable& layer);
		int position;
		GenerationLayer expected;
	};
	// The expected seed goes only through setSeed, so the loop checks it through offset rather
	// than a seed field.
	auto expect = [](vec2 scale, float threshold, vec2 depth, int seed, bool special, bool turbulent) {
		GenerationLayer l;
		l.scale = scale, l.threshold = threshold, l.depth = depth, l.special = special, l.turbulent = turbulent;
		l.setSeed(seed);
		return l;
	};
	// Each case's position is passed to load; with no "seed" key the expected seed is that
	// position (-3, -1, -2), and the "every key" case expects 7 from 7.9, so the read seed is
	// truncated.
	const Case cases[] = {
	    {"empty layer", [](script::Variable&) {}, -3, expect(vec2(0, 0), 0, vec2(0, 1), -3, false, false)},
	    {"every key",
	     [](script::Variable& l) {
		     l.createPath("seed").setFloat(7.9f);
		     l.createPath("scale").setVec2(vec2(0.25f, 0.5f));
		     l.createPath("threshold").setFloat(0.4f);
		     l.createPath("depth").setVec2(vec2(0.3f, 2));
		     l.createPath("special").setBool(true);
		     l.createPath("turbulent").setBool(true);
	     },
	     0, expect(vec2(0.25f, 0.5f), 0.4f, vec2(0.3f, 2), 7, true, true)},
	    {"numbers for vectors",
	     [](script::Variable& l) {
		     // A lone number for scale fills both components (0.2 gives (0.2, 0.2)), but for depth
		     // it sets only x and y keeps its default 1.
		     l.createPath("scale").setFloat(0.2f);
		     l.createPath("depth").setFloat(0.6f);
	     },
	     -1, expect(vec2(0.2f, 0.2f), 0, vec2(0.6f, 1), -1, false, false)},
	    {"an object for depth keeps exponent 1",
	     [](script::Variable& l) {
		     // An object for depth gives x = 0.5, but its y of 3 is not taken: the expected
		     // exponent stays 1.
		     l.createPath("depth.x").setFloat(0.5f);
		     l.createPath("depth.y").setFloat(3);
	     },
	     -2, expect(vec2(0, 0), 0, vec2(0.5f, 1), -2, false, false)},
	};
	for(const Case& c : cases) {
		script::Variable layer;
		layer.makeObject();
		c.build(layer);
		GenerationLayer l;
		l.load(layer, c.position);
		EXPECT_EQ(l.scale, c.expected.scale) << c.name;
		EXPECT_EQ(l.threshold, c.expected.threshold) << c.name;
		EXPECT_EQ(l.depth, c.expected.depth) << c.name;
		EXPECT_EQ(l.offset, c.expected.offset) << c.name;
		EXPECT_EQ(l.special, c.expected.special) << c.name;
		EXPECT_EQ(l.turbulent, c.expected.turbulent) << c.name;
	}
}

TEST(MapDefinition, GenerateFromDefinition) {
	script::Variable map;
	map.makeObject();
	// The "clear" entry becomes a layer of its own; the hand-built clear layer below copies its
	// scale and threshold.
	map.createPath("clear.scale").setVec2(vec2(0.05f, 0.05f));
	map.createPath("clear.threshold").setFloat(0.1f);
	script::Variable& types = map["types"];
	types.makeArray();
	script::Variable untyped;
	untyped.makeObject();
	untyped.createPath("threshold").setFloat(-100);
	types[0u] = untyped;                            // skipped, with its error line
	types[1u] = typeLayer(tileDefinition(4), -100); // paints everything: its seed is -1
	types[2u] = typeLayer(tileDefinition(6), 0.3f); // seed -2

	TileGrid grid(96, 64, 32);
	// Stdout is captured so the error line for the skipped entry can be searched for.
	testing::internal::CaptureStdout();
	ASSERT_TRUE(grid.generate(map, 31, 2));
	while(grid.isWriting()) base::Thread::sleep(1);
	// finishGeneration is called only once isWriting has turned false, polled every millisecond
	// above.
	ASSERT_TRUE(grid.finishGeneration());
	const std::string log = testing::internal::GetCapturedStdout();
	EXPECT_NE(log.find("Error: Map layer 0 has no type\n"), std::string::npos) << log;
	// The lookup creates: the untyped entry now holds a "type" object, still without an index
	const script::Variable& created = map.getChild("types").getChild(0u).getChild("type");
	EXPECT_TRUE(created.isObject());
	EXPECT_TRUE(created.getChild("index").isNull());
	EXPECT_EQ(map.getChild("types").getChild(1u).getPath("type.index").getInt(), 4);

	// A second run over the changed definition still skips the entry
	{
		// Only the log of this second run is checked, so its grid size and finishGeneration result
		// do not matter.
		TileGrid again(32, 33, 32);
		testing::internal::CaptureStdout();
		ASSERT_TRUE(again.generate(map, 31, 1));
		while(again.isWriting()) base::Thread::sleep(1);
		again.finishGeneration();
		const std::string secondLog = testing::internal::GetCapturedStdout();
		EXPECT_NE(secondLog.find("Error: Map layer 0 has no type\n"), std::string::npos) << secondLog;
	}

	// The same world from layers built by hand
	GenerationLayer clear;
	clear.scale = vec2(0.05f, 0.05f);
	clear.threshold = 0.1f;
	// Two layers, because the untyped entry produces none; their seeds -1 and -2 match the
	// definition's comments.
	std::vector<GenerationLayer> layers(2);
	layers[0].type = 4, layers[0].scale = vec2(0.1f), layers[0].threshold = -100, layers[0].setSeed(-1);
	layers[1].type = 6, layers[1].scale = vec2(0.1f), layers[1].threshold = 0.3f, layers[1].setSeed(-2);
	TileGrid expected(96, 64, 32);
	testing::internal::CaptureStdout();
	ASSERT_TRUE(expected.generate(clear, layers, 31, 2));
	while(expected.isWriting()) base::Thread::sleep(1);
	ASSERT_TRUE(expected.finishGeneration());
	// Ends the capture begun above; the output is discarded.
	testing::internal::GetCapturedStdout();

	// n = 96 * 64 = 6144 cells, the full grid.
	const size_t n = 96 * 64;
	EXPECT_TRUE(std::equal(grid.getKindData(), grid.getKindData() + n, expected.getKindData()));
	EXPECT_TRUE(std::equal(grid.getTypeData(), grid.getTypeData() + n, expected.getTypeData()));
	int fours = 0, sixes = 0;
	for(size_t i = 0; i < n; ++i) fours += grid.getTypeData()[i] == 4, sixes += grid.getTypeData()[i] == 6;
	EXPECT_GT(fours, 0);
	EXPECT_GT(sixes, 0);
	// The layer with threshold -100 paints everything, so every cell must hold 4 or 6.
	EXPECT_EQ(fours + sixes, (int)n);
}
