// The tile world's costs: generating a 512 x 256 world on one and two threads, the game's own
// map on one and two threads beside a control of two one-thread runs at once, one traversal
// flood over its accessible tiles, path searches to 1, 100 and 5000 goals, and the refresh of
// 1 and 10 traversal maps after a dig. The flood logs a line each time: run with stdout sent to
// /dev/null and --benchmark_out for the figures.
#include "game/demo.h"
#include "game/generator.h"
#include "game/tilemap.h"
#include "game/traversal.h"

#include "base/src/thread.h"
#include "script/variable.h"
#include "src/model/model.h"
#include "src/scene/resources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <random>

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

void generate(TileGrid& grid, int threads) {
	grid.generate(CLEAR, TYPES, 4242, threads);
	grid.waitForWorkers();
	grid.finishGeneration();
}

// A generated world and the standable tiles of its largest areas, made once. Fresh worlds
// have small caves; the dug-out variant is the same world after the player has opened it
// into galleries three rows apart, with holes that alternate between floors, so one area
// spans the whole map: the upper bound of a flood.
struct Caves {
	std::unique_ptr<TileGrid> grid;
	std::vector<Point> starts; // standable tiles, the one with the largest area first
	std::vector<Point> accessible;

	explicit Caves(bool dugOut) : grid(new TileGrid(WIDTH, HEIGHT, 32)) {
		generate(*grid, 2);
		if(dugOut) {
			std::vector<uint8_t> kinds(grid->getKindData(), grid->getKindData() + WIDTH * HEIGHT);
			for(int y = 1; y < HEIGHT - 1; ++y)
				for(int x = 1; x < WIDTH - 1; ++x) {
					const bool floor = y % 3 == 0 && x % 6 != (y / 3 % 2) * 3;
					kinds[x + y * WIDTH] = floor ? TileGrid::SOLID : TileGrid::EMPTY;
				}
			grid->load(kinds.size(), kinds.data(), grid->getTypeData());
		}
		TraversalMap map(grid.get());
		std::mt19937 random(7);
		std::vector<std::pair<int64_t, Point>> found;
		for(int attempt = 0; attempt < 20000 && found.size() < 40; ++attempt) {
			const Point p((int)(random() % WIDTH), (int)(random() % HEIGHT));
			if(!map.canStand(p) || (found.size() && map.isAccessible(p))) continue;
			map.flood(p);
			found.push_back({map.getAccessibleCount(), p});
		}
		std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
		for(const auto& f : found) starts.push_back(f.second);
		map.flood(starts[0]);
		for(int y = 0; y < HEIGHT; ++y)
			for(int x = 0; x < WIDTH; ++x)
				if(map.isAccessible(x, y)) accessible.push_back(Point(x, y));
	}
};

Caves& world(bool dugOut) {
	static Caves fresh(false), dug(true);
	return dugOut ? dug : fresh;
}
} // namespace

static void BM_GenerateWorld(benchmark::State& state) {
	TileGrid grid(WIDTH, HEIGHT, 32);
	for(auto _ : state) generate(grid, (int)state.range(0));
	state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_GenerateWorld)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
// The game's definitions and a grid of the map's size with the game's tile types
struct GameMap {
	Resources resources;
	script::Variable definitions;
	std::unique_ptr<TileGrid> grids[2];

	GameMap() {
		fflush(stdout);
		const int out = dup(1);
		if(!freopen("/dev/null", "w", stdout)) return;
		if(chdir(BURROW_SOURCE_DIR) == 0) {
			resources.models.addPath("data");
			runScriptDirectory(definitions, "data", "def");
			const vec2 size = definitions.createPath("map.size").getVec2();
			for(auto& grid : grids) {
				grid.reset(new TileGrid((int)size.x, (int)size.y, 32));
				for(const script::Variable::Entry& entry : definitions["tiles"]) grid->addTileset(*entry.value);
			}
		}
		fflush(stdout);
		dup2(out, 1);
		close(out);
	}
};

double secondsSince(const std::chrono::steady_clock::time_point& start) {
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
	std::sort(v.begin(), v.end());
	return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

// The game's own map (data/3map.def) as a new game generates it, with one seed throughout:
// each iteration times the workers of one run on one thread and of one on two threads, and as
// the control two one-thread runs on two grids at once, which take as long as one alone only
// when two cores are free. "speedup" is one thread's time over two threads' (the workers'
// part, which is what threads can share), "with_finish" the same with the main thread's finish
// (slope repair, chunk dirtying, gold count) added to both, and "free_cores" is twice one
// run's time over the pair's. Medians over the iterations.
static void BM_GenerateGameMap(benchmark::State& state) {
	static GameMap game;
	const script::Variable& map = game.definitions.getChild("map");
	std::vector<double> one, two, pair, finish;
	fflush(stdout);
	const int out = dup(1); // the generation's log lines go nowhere meanwhile
	const int null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	close(null);
	for(auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		game.grids[0]->generate(map, 4242, 1);
		game.grids[0]->waitForWorkers();
		one.push_back(secondsSince(start));
		start = std::chrono::steady_clock::now();
		game.grids[0]->finishGeneration();
		finish.push_back(secondsSince(start));

		start = std::chrono::steady_clock::now();
		game.grids[0]->generate(map, 4242, 2);
		game.grids[0]->waitForWorkers();
		two.push_back(secondsSince(start));
		game.grids[0]->finishGeneration();

		start = std::chrono::steady_clock::now();
		game.grids[0]->generate(map, 4242, 1);
		game.grids[1]->generate(map, 4242, 1);
		game.grids[0]->waitForWorkers();
		game.grids[1]->waitForWorkers();
		pair.push_back(secondsSince(start));
		game.grids[0]->finishGeneration();
		game.grids[1]->finishGeneration();
	}
	fflush(stdout);
	dup2(out, 1);
	close(out);
	const double t1 = median(one), t2 = median(two), f = median(finish);
	state.counters["one_ms"] = t1 * 1000;
	state.counters["two_ms"] = t2 * 1000;
	state.counters["finish_ms"] = f * 1000;
	state.counters["pair_ms"] = median(pair) * 1000;
	state.counters["speedup"] = t1 / t2;
	state.counters["with_finish"] = (t1 + f) / (t2 + f);
	state.counters["free_cores"] = 2 * t1 / median(pair);
}
BENCHMARK(BM_GenerateGameMap)->Unit(benchmark::kMillisecond)->Iterations(15);

static void BM_Flood(benchmark::State& state) {
	Caves& w = world(state.range(0) != 0);
	TraversalMap map(w.grid.get());
	for(auto _ : state) map.flood(w.starts[0]);
	state.counters["accessible"] = (double)map.getAccessibleCount();
	state.SetItemsProcessed(state.iterations() * map.getAccessibleCount());
}
BENCHMARK(BM_Flood)->Arg(0)->Arg(1)->ArgName("dugOut")->Unit(benchmark::kMicrosecond);

// From the left quarter of the dug-out world to goals in its right half, as a worker looks for
// the work positions of far orders
static void BM_FindPath(benchmark::State& state) {
	Caves& w = world(true);
	TraversalMap map(w.grid.get());
	map.flood(w.starts[0]);
	std::vector<Point> left, right;
	for(const Point& p : w.accessible) (p.x < WIDTH / 4 ? left : p.x >= WIDTH / 2 ? right : left).push_back(p);
	left.erase(std::remove_if(left.begin(), left.end(), [](const Point& p) { return p.x >= WIDTH / 4; }), left.end());
	std::mt19937 random(11);
	std::vector<Point> goals;
	for(int i = 0; i < state.range(0); ++i) goals.push_back(right[random() % right.size()]);
	std::vector<Point> starts;
	for(int i = 0; i < 64; ++i) starts.push_back(left[random() % left.size()]);
	std::vector<Point> path;
	size_t i = 0, found = 0, length = 0;
	for(auto _ : state) {
		const int goal = map.findPath(starts[i++ % starts.size()], goals, path);
		found += goal >= 0;
		length += goal >= 0 ? path.size() : 0;
		benchmark::DoNotOptimize(goal);
	}
	state.counters["found"] = (double)found / (double)state.iterations();
	state.counters["length"] = found ? (double)length / (double)found : 0;
}
BENCHMARK(BM_FindPath)->Arg(1)->Arg(100)->Arg(5000)->ArgName("goals")->Unit(benchmark::kMicrosecond);

// A worker digs a tile at the edge of its area; every traversal map is cleared and flooded again
// from its worker's tile, as the world controller does after any change. In the fresh world the
// maps cover ten separate caves; in the dug-out world they all cover the one big area.
static void BM_RefreshAfterDig(benchmark::State& state) {
	Caves& w = world(state.range(1) != 0);
	const int count = (int)state.range(0);
	std::vector<std::unique_ptr<TraversalMap>> maps;
	for(int i = 0; i < count; ++i) maps.emplace_back(new TraversalMap(w.grid.get()));
	// A rock tile beside the largest area: dug out, then filled again, one change per iteration
	TraversalMap first(w.grid.get());
	first.flood(w.starts[0]);
	Point dig(0, 0);
	for(const Point& p : w.accessible)
		if(w.grid->getKind(p.x + 1, p.y) == TileGrid::SOLID && p.x + 2 < WIDTH) {
			dig = Point(p.x + 1, p.y);
			break;
		}
	const int type = w.grid->getType(dig);
	bool dug = false;
	for(auto _ : state) {
		dug = !dug;
		w.grid->setTile(dig, dug ? TileGrid::EMPTY : TileGrid::SOLID, dug ? 0 : type);
		for(int i = 0; i < count; ++i) {
			maps[i]->clear();
			maps[i]->flood(w.starts[i % w.starts.size()]);
		}
	}
	if(dug) w.grid->setTile(dig, TileGrid::SOLID, type);
}
BENCHMARK(BM_RefreshAfterDig)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->ArgNames({"maps", "dugOut"})
    ->Unit(benchmark::kMicrosecond);
