// The order overlay on a generated 512 x 256 world dug out into galleries: the reachability
// update with 500 orders over 1 and 10 registered traversal maps (what the world controller
// runs after refreshing its maps), and the rebuild of every order chunk. The floods log a line
// each: run with stdout sent to /dev/null and --benchmark_out for the figures.
#include "base/src/thread.h"
#include "game/digoverlay.h"
#include "game/generator.h"
#include "game/tilemap.h"
#include "game/traversal.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {
const int WIDTH = 512, HEIGHT = 256, ORDERS = 500;

GenerationLayer layer(int type, vec2 scale, float threshold, vec2 depth, int seed, bool special, bool turbulent) {
	GenerationLayer l;
	l.type = type, l.scale = scale, l.threshold = threshold, l.depth = depth;
	l.setSeed(seed);
	l.special = special, l.turbulent = turbulent;
	return l;
}

const GenerationLayer CLEAR = layer(0, vec2(0.03f, 0.05f), 0.15f, vec2(0.5f, 2), 0, false, false);
const std::vector<GenerationLayer> TYPES = {
    layer(1, vec2(0.1f), -100, vec2(0, 1), -1, false, false),
    layer(3, vec2(0.08f), 0.2f, vec2(0.3f, 1), -2, false, false),
};

// Galleries three rows apart joined by holes, and the world's own caves below them: the maps
// start in different galleries so that each reaches a different share of the orders
struct World {
	std::unique_ptr<TileGrid> grid;
	std::unique_ptr<DigOverlay> overlay;
	std::vector<std::unique_ptr<TraversalMap>> maps;

	World() : grid(new TileGrid(WIDTH, HEIGHT, 32)) {
		grid->generate(CLEAR, TYPES, 4242, 2);
		while(grid->isWriting()) base::Thread::sleep(1);
		grid->finishGeneration();
		std::vector<uint8_t> kinds(grid->getKindData(), grid->getKindData() + WIDTH * HEIGHT);
		std::vector<uint8_t> types(grid->getTypeData(), grid->getTypeData() + WIDTH * HEIGHT);
		for(int y = HEIGHT / 2; y < HEIGHT - 1; ++y)
			for(int x = 1; x < WIDTH - 1; ++x) {
				const bool floor = y % 3 == 0 && x % 6 != (y / 3 % 2) * 3;
				kinds[x + y * WIDTH] = floor ? TileGrid::SOLID : TileGrid::EMPTY;
			}
		grid->load(kinds.size(), kinds.data(), types.data());
		overlay.reset(new DigOverlay(grid.get(), 32));

		std::mt19937 random(7);
		for(int placed = 0; placed < ORDERS;) {
			const Point p(1 + (int)(random() % (WIDTH - 2)), 1 + (int)(random() % (HEIGHT - 2)));
			if(overlay->getOrder(p) || !grid->isBlocked(p)) continue;
			overlay->setOrder(p, DigOverlay::ORDER_DIG);
			++placed;
		}
		for(int i = 0; i < 10; ++i) {
			TraversalMap* map = new TraversalMap(grid.get());
			// Standable tiles spread over the world: the galleries and the caves
			std::mt19937 pick(100 + i);
			for(int tries = 0; tries < 100000 && !map->getAccessibleCount(); ++tries) {
				const Point p(1 + (int)(pick() % (WIDTH - 2)), 1 + (int)(pick() % (HEIGHT - 2)));
				if(map->canStand(p)) map->flood(p);
			}
			maps.emplace_back(map);
		}
	}
};

World& world() {
	static World* w = new World();
	return *w;
}

void BM_UpdateReachability(benchmark::State& state) {
	World& w = world();
	const int count = (int)state.range(0);
	for(int i = 0; i < count; ++i) w.overlay->addTraversalMap(w.maps[i].get());
	// The first update brings the bits up to date; later ones find nothing to change, as
	// between two refreshes of the maps
	w.overlay->updateReachability();
	for(auto _ : state) w.overlay->updateReachability();
	int reachable = 0;
	for(size_t i = 0; i < w.overlay->getSize(); ++i)
		reachable += (w.overlay->getData()[i] & DigOverlay::ORDER_REACHABLE) != 0;
	state.counters["reachable"] = reachable;
	state.counters["chunks"] = (double)w.overlay->getChunks().size();
	for(int i = 0; i < count; ++i) w.overlay->removeTraversalMap(w.maps[i].get());
}
BENCHMARK(BM_UpdateReachability)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Each pass over the 500 orders flips every reachable bit: every chunk with orders is redrawn
void BM_RebuildEveryOrderChunk(benchmark::State& state) {
	World& w = world();
	std::vector<uint8_t> orders(w.overlay->getData(), w.overlay->getData() + w.overlay->getSize());
	for(auto _ : state) {
		state.PauseTiming();
		for(uint8_t& o : orders) o ^= o ? DigOverlay::ORDER_REACHABLE : 0;
		w.overlay->load(orders.size(), orders.data());
		state.ResumeTiming();
		w.overlay->rebuildMeshes();
	}
	state.counters["chunks"] = (double)w.overlay->getChunks().size();
}
BENCHMARK(BM_RebuildEveryOrderChunk)->Unit(benchmark::kMicrosecond);
} // namespace
