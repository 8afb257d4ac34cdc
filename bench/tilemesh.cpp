// The chunk meshes of a generated 512 x 256 world: building all 128 chunks (the first frame of
// a new world), rebuilding after one dig (the chunks the dug tile touches), and the memory the
// chunk meshes of a new world take per tile (what the heap grows by, with the GL buffers,
// which Mesa's software renderer keeps in the process's memory). With a display the buffers
// are uploaded to a hidden window's context as in the game; without one only the CPU work is
// measured (the counter "gl" says which).
#include "base/src/sdlwindow.h"
#include "base/src/thread.h"
#include "game/generator.h"
#include "game/tilemap.h"
#include "script/variable.h"
#include "src/model/mesh.h"
#include "src/scene/resources.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace {
const int WIDTH = 512, HEIGHT = 256;

GenerationLayer layer(int type, vec2 scale, float threshold, vec2 depth, int seed, bool special, bool turbulent) {
	GenerationLayer l;
	l.type = type, l.scale = scale, l.threshold = threshold, l.depth = depth;
	l.setSeed(seed);
	l.special = special, l.turbulent = turbulent;
	return l;
}

// Caves growing with depth, earth, stone patches and gold veins
const GenerationLayer CLEAR = layer(0, vec2(0.03f, 0.05f), 0.15f, vec2(0.5f, 2), 0, false, false);
const std::vector<GenerationLayer> TYPES = {
    layer(1, vec2(0.1f), -100, vec2(0, 1), -1, false, false),
    layer(3, vec2(0.08f), 0.2f, vec2(0.3f, 1), -2, false, false),
    layer(2, vec2(0.15f), 0.6f, vec2(0, 1), -3, true, true),
};

// A hidden window's context when there is a display, kept for the program's life
bool makeContext() {
	static bool made = false, tried = false;
	if(tried) return made;
	tried = true;
	if(!getenv("DISPLAY")) return false;
	static base::SDLWindow* window = new base::SDLWindow(64, 64, false, 32, 24, 0);
	window->setHidden(true);
	made = window->create() && window->makeCurrent();
	if(made) window->initGL();
	return made;
}

// The world with the game's four tilesets, generated once
struct World {
	Resources resources;
	std::unique_ptr<TileGrid> grid;
	bool gl;

	World() : gl(makeContext()) {
		resources.models.addPath(BURROW_SOURCE_DIR "/data");
		grid.reset(new TileGrid(WIDTH, HEIGHT, 32));
		for(const char* file : {"tileset_earth.bm", "tileset_stone.bm", "tileset_ore.bm", "tileset_granite.bm"}) {
			script::Variable definition;
			definition.makeObject();
			definition.createPath("tileset").setString(file);
			grid->addTileset(definition, resources.models.get(file), nullptr);
		}
		grid->generate(CLEAR, TYPES, 4242, 2);
		while(grid->isWriting()) base::Thread::sleep(1);
		grid->finishGeneration();
	}
};

World& world() {
	static World* w = nullptr;
	if(!w) {
		// Loading and generating log lines of their own
		fflush(stdout);
		w = new World();
	}
	return *w;
}

void BM_BuildEveryChunk(benchmark::State& state) {
	TileGrid& grid = *world().grid;
	std::vector<uint8_t> kinds(grid.getKindData(), grid.getKindData() + WIDTH * HEIGHT);
	std::vector<uint8_t> types(grid.getTypeData(), grid.getTypeData() + WIDTH * HEIGHT);
	size_t vertices = 0;
	for(auto _ : state) {
		state.PauseTiming();
		grid.load(kinds.size(), kinds.data(), types.data()); // every chunk dirty
		state.ResumeTiming();
		grid.updateMeshes();
	}
	for(int i = 0; i < grid.getChunkCount(); ++i)
		if(grid.getChunks()[i].mesh) vertices += grid.getChunks()[i].mesh->getVertexCount();
	state.counters["chunks"] = grid.getChunkCount();
	state.counters["vertices"] = (double)vertices;
	state.counters["gl"] = world().gl;
}
BENCHMARK(BM_BuildEveryChunk)->Unit(benchmark::kMillisecond);

// One tile dug and filled again by turns, in the middle of a chunk and on a chunk corner
void BM_RebuildAfterDig(benchmark::State& state) {
	TileGrid& grid = *world().grid;
	grid.updateMeshes();
	const Point tile = state.range(0) ? Point(256, 128) : Point(240, 112);
	const int kind = grid.getKind(tile), type = grid.getType(tile);
	bool dug = false;
	const unsigned before = grid.getMeshBuildCount();
	for(auto _ : state) {
		dug = !dug;
		grid.setTile(tile, dug ? (kind == TileGrid::EMPTY ? TileGrid::SOLID : TileGrid::EMPTY) : kind, type);
		grid.updateMeshes();
	}
	state.counters["chunks"] =
	    benchmark::Counter((double)(grid.getMeshBuildCount() - before), benchmark::Counter::kAvgIterations);
	state.counters["gl"] = world().gl;
}
BENCHMARK(BM_RebuildAfterDig)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Heap in use, the large blocks that malloc maps of their own included
size_t heapBytes() {
	const struct mallinfo2 m = mallinfo2();
	return m.uordblks + m.hblkhd;
}

// A new world's chunk meshes, from an empty grid to every chunk built, in bytes per tile
void BM_ChunkMemoryPerTile(benchmark::State& state) {
	World& w = world();
	const TileGrid& source = *w.grid;
	const int width = (int)state.range(0), height = (int)state.range(1);
	std::vector<uint8_t> kinds((size_t)width * height), types(kinds.size());
	// The generated world repeated to the size asked for
	for(int y = 0; y < height; ++y)
		for(int x = 0; x < width; ++x) {
			kinds[x + (size_t)y * width] = (uint8_t)source.getKind(x % WIDTH, y % HEIGHT);
			types[x + (size_t)y * width] = (uint8_t)source.getType(x % WIDTH, y % HEIGHT);
		}
	double perTile = 0;
	for(auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<TileGrid> grid(new TileGrid(width, height, 32));
		for(int type = 0; type < source.getTilesetCount(); ++type) {
			script::Variable definition;
			definition.makeObject();
			grid->addTileset(definition,
			                 w.resources.models.get(source.getTileDefinition(type).getChild("tileset").getString()),
			                 nullptr);
		}
		grid->load(kinds.size(), kinds.data(), types.data());
		const size_t before = heapBytes();
		state.ResumeTiming();
		grid->updateMeshes();
		state.PauseTiming();
		perTile = (double)(heapBytes() - before) / ((double)width * height);
		grid.reset();
		state.ResumeTiming();
	}
	state.counters["bytes_per_tile"] = perTile;
	state.counters["gl"] = w.gl;
}
BENCHMARK(BM_ChunkMemoryPerTile)
    ->Args({512, 256})
    ->Args({2048, 1024})
    ->ArgNames({"width", "height"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace
