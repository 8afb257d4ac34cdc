#include "game/generator.h"
#include "game/tilemap.h"

#include "base/src/random.h"
#include "base/src/thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {
enum { EARTH = 1, GOLD = 2, STONE = 3 };

GenerationLayer layer(int type, vec2 scale, float threshold, vec2 depth, int seed, bool special, bool turbulent) {
	GenerationLayer l;
	l.type = type;
	l.scale = scale;
	l.threshold = threshold;
	l.depth = depth;
	l.setSeed(seed);
	l.special = special;
	l.turbulent = turbulent;
	return l;
}

// Caves that grow with depth, earth everywhere, stone in patches, gold veins
struct Map {
	GenerationLayer clear = layer(0, vec2(0.03f, 0.05f), 0.15f, vec2(0.5f, 2), 0, false, false);
	std::vector<GenerationLayer> types = {
	    layer(EARTH, vec2(0.1f), -100, vec2(0, 1), -1, false, false),
	    layer(STONE, vec2(0.08f), 0.2f, vec2(0.3f, 1), -2, false, false),
	    layer(GOLD, vec2(0.15f), 0.6f, vec2(0, 1), -3, true, true),
	};
};

// Runs a whole generation; returns the log
std::string generate(TileGrid& grid, int seed, int threads, const Map& map = Map()) {
	testing::internal::CaptureStdout();
	const bool started = grid.generate(map.clear, map.types, seed, threads);
	while(grid.isWriting()) base::Thread::sleep(1);
	const float progress = grid.getProgress();
	const bool generating = grid.isGenerating();
	const bool finished = grid.finishGeneration();
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(started);
	EXPECT_EQ(progress, 1.0f);
	EXPECT_TRUE(generating);
	EXPECT_TRUE(finished);
	EXPECT_FALSE(grid.isGenerating());
	return log;
}

std::vector<uint8_t> layers(const TileGrid& grid) {
	const size_t n = (size_t)grid.getWidth() * grid.getHeight();
	std::vector<uint8_t> all(grid.getKindData(), grid.getKindData() + n);
	all.insert(all.end(), grid.getTypeData(), grid.getTypeData() + n);
	return all;
}
} // namespace

TEST(WorldGeneration, GeneratedWorldInvariants) {
	TileGrid grid(512, 256, 32);
	for(int i = 0; i < grid.getChunkCount(); ++i) grid.getChunks()[i].dirty = false;
	const std::string log = generate(grid, 1234, 2);
	EXPECT_NE(log.find("[Generating world (1234)]\n"), std::string::npos) << log;
	size_t finished = 0;
	for(size_t at = log.find("Warning: Finished generating\n"); at != std::string::npos;
	    at = log.find("Warning: Finished generating\n", at + 1))
		++finished;
	EXPECT_EQ(finished, 2u); // once per worker

	const int w = grid.getWidth(), h = grid.getHeight();
	int empty = 0, slopes = 0, gold = 0, stone = 0;
	for(int y = 0; y < h; ++y)
		for(int x = 0; x < w; ++x) {
			const int kind = grid.getKind(x, y), type = grid.getType(x, y);
			const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
			ASSERT_TRUE(!border || kind == TileGrid::SOLID) << x << "," << y;
			ASSERT_TRUE(kind != TileGrid::SLOPE || grid.isCorner(Point(x, y))) << x << "," << y;
			// The special gold layer never paints open ground or the border
			ASSERT_TRUE(type != GOLD || (kind != TileGrid::EMPTY && !border)) << x << "," << y;
			ASSERT_TRUE(type == EARTH || type == GOLD || type == STONE) << x << "," << y;
			empty += kind == TileGrid::EMPTY;
			slopes += kind == TileGrid::SLOPE;
			gold += type == GOLD;
			stone += type == STONE;
		}
	EXPECT_NE(log.find("Gold on map: " + std::to_string(gold) + "\n"), std::string::npos) << log;
	// A world worth playing: caves, slopes at their corners, some stone and some gold
	EXPECT_GT(empty, w * h / 20);
	EXPECT_LT(empty, w * h * 9 / 10);
	EXPECT_GT(slopes, 100);
	EXPECT_GT(gold, 50);
	EXPECT_GT(stone, 1000);
	// The threshold falls with depth: more caves deep down
	int emptyTop = 0, emptyBottom = 0;
	for(int x = 0; x < w; ++x)
		for(int y = 0; y < h / 4; ++y)
			emptyBottom += grid.getKind(x, y) == TileGrid::EMPTY,
			    emptyTop += grid.getKind(x, h - 1 - y) == TileGrid::EMPTY;
	EXPECT_GT(emptyBottom, emptyTop);
	for(int i = 0; i < grid.getChunkCount(); ++i) ASSERT_TRUE(grid.getChunks()[i].dirty);
	EXPECT_TRUE(grid.getMeshesDirty());
}

TEST(WorldGeneration, SameSeedSameWorldOnAnyThreadCount) {
	TileGrid a(512, 256, 32), b(512, 256, 32), c(512, 256, 32);
	generate(a, 777, 2);
	generate(b, 777, 1);
	EXPECT_TRUE(layers(a) == layers(b));
	generate(b, 777, 2); // twice on the same grid
	EXPECT_TRUE(layers(a) == layers(b));
	generate(c, 778, 2);
	EXPECT_FALSE(layers(a) == layers(c));
	generate(c, 777, 5);
	EXPECT_TRUE(layers(a) == layers(c));
}

TEST(WorldGeneration, EqualsTileByTileGenerationOfTwoWorkers) {
	// Straight from the rules: worker i of two takes tiles i, i + 2, ... in order, with a
	// random sequence of its own from seed 1; the noise tables come from the seeded caller
	const int w = 160, h = 96, seed = 4321;
	const Map map;
	base::srand(seed);
	GenerationContext context;
	std::vector<uint8_t> kinds(w * h), types(w * h);
	for(int worker = 0; worker < 2; ++worker) {
		base::srand(1);
		for(int idx = worker; idx < w * h; idx += 2) {
			const int x = idx % w, y = idx / w;
			const vec2 p((float)x, (float)y);
			const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
			const float d = 1 - (float)y / (float)h;
			int kind = TileGrid::SOLID, type = 0;
			if(map.clear.passes(map.clear.sample(context.fbm, p, false), d)) kind = TileGrid::EMPTY;
			if(kind == TileGrid::SOLID && (double)((float)base::rand() / 32767.0f) > 0.6) kind = TileGrid::SLOPE;
			if(border) kind = TileGrid::SOLID;
			for(const GenerationLayer& l : map.types) {
				if(l.special && (border || kind <= TileGrid::EMPTY)) continue;
				if(l.passes(l.sample(context.fbm, p, true), d)) type = l.type;
			}
			kinds[idx] = (uint8_t)kind, types[idx] = (uint8_t)type;
		}
	}
	TileGrid expected(w, h, 32);
	expected.load(kinds.size(), kinds.data(), types.data());
	expected.fixSlopes(Point(0, 0), Point(w, h));

	for(int threads : {1, 2, 3}) {
		TileGrid grid(w, h, 32);
		generate(grid, seed, threads, map);
		EXPECT_TRUE(layers(grid) == layers(expected)) << threads << " threads";
	}
}

TEST(WorldGeneration, LayerRules) {
	// Threshold 0, depth factor 1 and exponent 1: cleared when n > -d
	GenerationLayer l = layer(0, vec2(1), 0, vec2(1, 1), 0, false, false);
	struct Case {
		float n, d;
		bool passes;
	} cases[] = {
	    {-0.4f, 0.5f, true}, {-0.6f, 0.5f, false}, {-0.5f, 0.5f, false}, {0.0f, 0.0f, false}, {0.1f, 0.0f, true}};
	for(const Case& c : cases) EXPECT_EQ(l.passes(c.n, c.d), c.passes) << c.n << " at " << c.d;
	// The depth exponent shapes how fast the threshold falls
	GenerationLayer squared = layer(0, vec2(1), 0.5f, vec2(1, 2), 0, false, false);
	EXPECT_TRUE(squared.passes(0.3f, 0.5f));  // 0.3 > 0.5 - 0.25
	EXPECT_FALSE(squared.passes(0.2f, 0.5f)); // 0.2 < 0.25

	l.setSeed(-2);
	EXPECT_EQ(l.offset, (float)(321.23 * -2));

	// Turbulence folds the noise; the clear layer ignores its offset
	base::srand(9);
	Perlin<float> perlin;
	GenerationLayer plain = layer(0, vec2(0.1f, 0.2f), 0, vec2(0, 1), 5, false, false);
	GenerationLayer folded = plain;
	folded.turbulent = true;
	const vec2 p(13, 7);
	const float at[2] = {13 * 0.1f, 7 * 0.2f}, shifted[2] = {(13 + plain.offset) * 0.1f, (7 + plain.offset) * 0.2f};
	EXPECT_EQ(plain.sample(perlin, p, false), perlin.evaluate(at, 2));
	EXPECT_EQ(plain.sample(perlin, p, true), perlin.evaluate(shifted, 2));
	EXPECT_EQ(folded.sample(perlin, p, false), 1 - 2 * std::fabs(perlin.evaluate(at, 2)));
}

TEST(WorldGeneration, WorkerProgressStaysBelowOne) {
	struct Case {
		unsigned done, total;
		float progress;
	} cases[] = {
	    {0, 100, 0.0f},
	    {50, 100, 0.5f},
	    {99, 100, 0.99f},
	    {0, 0, 0.0f},
	    // Shares so large that the float quotient of the last tile rounds up to 1
	    {(1u << 25), (1u << 25) + 1, 0.99999994f},
	    {4000000000u, 4000000001u, 0.99999994f},
	};
	for(const Case& c : cases) {
		const float progress = workerProgress(c.done, c.total);
		EXPECT_FLOAT_EQ(progress, c.progress) << c.done << " of " << c.total;
		EXPECT_LT(progress, 1.0f) << c.done << " of " << c.total;
	}
}

TEST(WorldGeneration, MissingClearLayerClearsNothing) {
	TileGrid grid(64, 64, 32);
	Map map;
	map.clear = GenerationLayer();
	map.types.clear();
	generate(grid, 5, 2, map);
	for(int y = 0; y < 64; ++y)
		for(int x = 0; x < 64; ++x) {
			ASSERT_NE(grid.getKind(x, y), TileGrid::EMPTY);
			ASSERT_EQ(grid.getType(x, y), 0);
		}
}

TEST(WorldGeneration, SeedZeroTakesTheTime) {
	TileGrid grid(64, 64, 32);
	const long before = (long)time(nullptr);
	const std::string log = generate(grid, 0, 2);
	const long after = (long)time(nullptr);
	long seed = 0;
	const size_t at = log.find("[Generating world (");
	ASSERT_NE(at, std::string::npos) << log;
	ASSERT_EQ(sscanf(log.c_str() + at, "[Generating world (%ld)]", &seed), 1) << log;
	EXPECT_GE(seed, before);
	EXPECT_LE(seed, after);
}

TEST(WorldGeneration, StatesAndRefusals) {
	TileGrid grid(512, 512, 32);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(grid.finishGeneration()); // nothing to finish
	Map map;
	EXPECT_TRUE(grid.generate(map.clear, map.types, 11, 2));
	EXPECT_TRUE(grid.isGenerating());
	const bool writing = grid.isWriting();
	// A second run is refused while the first one's workers still write
	EXPECT_EQ(grid.generate(map.clear, map.types, 12, 2), !writing);
	while(grid.isWriting()) {
		// The pick does not read layers the workers write: it gives the tile at the front face
		EXPECT_EQ(grid.pick(Ray(vec3(10.3f, 20.5f, 10), vec3(0.6f, 0, -0.8f))), Point(17, 20));
		const float progress = grid.getProgress();
		EXPECT_GE(progress, 0.0f);
		EXPECT_LT(progress, 1.0f + 1e-6f);
		base::Thread::sleep(1);
	}
	EXPECT_EQ(grid.getProgress(), 1.0f);
	EXPECT_TRUE(grid.isGenerating()); // until finished, also after the progress reached 1
	EXPECT_TRUE(grid.finishGeneration());
	EXPECT_FALSE(grid.isGenerating());
	testing::internal::GetCapturedStdout();
}

TEST(WorldGeneration, DestroyedWhileGenerating) {
	// The grid stops its workers before freeing the layers they write
	testing::internal::CaptureStdout();
	for(int i = 0; i < 3; ++i) {
		TileGrid* grid = new TileGrid(2048, 1024, 32);
		Map map;
		EXPECT_TRUE(grid->generate(map.clear, map.types, 21 + i, 2));
		if(i > 0) base::Thread::sleep(5 * i);
		delete grid;
	}
	testing::internal::GetCapturedStdout();
}
