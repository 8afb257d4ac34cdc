// World generation: the layers a "map" definition describes and the context the generation
// workers share. Each layer thresholds one sample of the shared fractal noise at a level that
// falls with depth; "clear" empties tiles, each "types" layer paints its tile type.
#pragma once

#include "base/src/math.h"
#include "game/noise.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace script {
class Variable;
}

struct GenerationLayer {
	int type = 0;
	vec2 scale;
	float threshold = 0;
	vec2 depth = vec2(0, 1); // x the factor, y the exponent
	float offset = 0;
	bool turbulent = false;
	bool special = false;

	// Reads a layer object; a missing "seed" takes position (mapdefinition.cpp)
	void load(const script::Variable& layer, int position);
	// offset = 321.23 * seed, computed in double precision
	void setSeed(int seed) { offset = (float)(321.23 * seed); }
	// Whether noise value n at depth d (1 at the bottom row) passes this layer's threshold
	bool passes(float n, float d) const;
	// The layer's noise at tile p; the clear layer ignores its offset
	float sample(const Fractal<float>& noise, const vec2& p, bool useOffset) const;
};

// The random slopes are drawn along this many interleaved lanes of tile indices, each lane with
// a sequence of its own started from seed 1, as if each lane had a worker of its own. The world
// then depends on the seed alone, not on the number of threads that generate it.
const int GENERATION_LANES = 2;

// Shared read-only by the workers of one generation; deleted by the last worker to finish
struct GenerationContext {
	GenerationLayer clear;
	std::vector<GenerationLayer> types;
	Perlin<float> perlin; // draws its tables from the calling thread's generator
	FBM<float> fbm;

	// Rows are handed out one at a time to whichever worker asks next, so a worker on a busy
	// core or on costlier rows simply takes fewer of them
	std::atomic<int> nextRow{0};
	// The slope lanes are handed out once every row is in. Each lane notes its draws in a
	// list of its own (a byte per tile of the lane) and the last lane to finish writes them all
	// into the grid: two lanes writing alternate bytes of the grid at once would fight over
	// every cache line of it.
	std::atomic<int> nextLane{0};
	std::atomic<int> lanesDone{0};
	std::vector<uint8_t> slopes[GENERATION_LANES];
	std::mutex lock;
	std::condition_variable rowsDone;
	int rowWorkers = 0; // workers still on rows, guarded by lock

	GenerationContext() : fbm(&perlin, 0.76f, 0.6f, 5.0f) {}
};

// Progress of a worker that has done `done` of its `total` tiles. It stays below 1 however
// large the share, because only the end of the whole run may report exactly 1: the game takes
// that as the sign that the world is ready for its start area.
float workerProgress(unsigned done, unsigned total);
