// The colony's per-step costs on worlds dug out into galleries: one game step with 50, 200 and
// 1,000 workers and ten dig orders each on 512 x 256 and 2048 x 1024 (median, 99th percentile,
// worst and first step over a run, in CPU time), and the refresh after a completed dig with 1
// and 10 traversal maps, fast and as the full re-flood of every map. The workers use the
// game's own models from data/ (no GL is needed to animate them). Log lines go to /dev/null
// while the game code runs.
#include "game/character.h"
#include "game/digoverlay.h"
#include "game/gameglobals.h"
#include "game/generator.h"
#include "game/item.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "game/visibilitymap.h"
#include "game/world.h"

#include "base/src/game.h"
#include "base/src/random.h"
#include "base/src/thread.h"
#include "src/model/model.h"
#include "src/scene/resources.h"
#include "game/demo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

// Sends standard output to /dev/null for its lifetime
class Quiet {
public:
	Quiet() {
		fflush(stdout);
		m_saved = dup(1);
		const int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		close(null);
	}
	~Quiet() {
		fflush(stdout);
		dup2(m_saved, 1);
		close(m_saved);
	}

private:
	int m_saved;
};

GenerationLayer layer(int type, vec2 scale, float threshold, vec2 depth, int seed, bool special, bool turbulent) {
	GenerationLayer l;
	l.type = type, l.scale = scale, l.threshold = threshold, l.depth = depth;
	l.setSeed(seed);
	l.special = special, l.turbulent = turbulent;
	return l;
}

// The resources, item definitions and tile types every world shares, made once
struct Content {
	std::unique_ptr<Resources> resources;
	std::unique_ptr<base::bmodel::Model> tileset;
	Content() {
		Quiet quiet;
		if(chdir(BURROW_SOURCE_DIR) != 0) perror(BURROW_SOURCE_DIR);
		resources.reset(new Resources());
		resources->models.addPath("data");
		GameGlobals::resources = resources.get();
		script::Variable definitions;
		runScriptDirectory(definitions, "data", "def");
		GameGlobals::variables["items"] = definitions["items"];
		tileset.reset(new base::bmodel::Model());
	}
};

Content& content() {
	static Content c;
	return c;
}

// A generated world opened into galleries three rows apart, with holes alternating between
// floors, so that one area spans the map; walls cut it into sections when asked
struct Colony {
	std::unique_ptr<TileGrid> grid;
	std::unique_ptr<DigOverlay> overlay;
	std::unique_ptr<VisibilityMap> visibility;
	std::unique_ptr<World> world;
	std::unique_ptr<Shop> shop;
	std::vector<scene::SceneNode*> active;

	int width, height;

	Colony(int sections, int w = 512, int h = 256) : width(w), height(h) {
		content();
		Quiet quiet;
		grid.reset(new TileGrid(width, height, 32));
		grid->generate(layer(0, vec2(0.03f, 0.05f), 0.15f, vec2(0.5f, 2), 0, false, false),
		               {layer(1, vec2(0.1f), -100, vec2(0, 1), -1, false, false),
		                layer(3, vec2(0.08f), 0.2f, vec2(0.3f, 1), -2, false, false),
		                layer(2, vec2(0.15f), 0.6f, vec2(0, 1), -3, true, true)},
		               4242, 1);
		while(grid->isWriting()) base::Thread::sleep(1);
		grid->finishGeneration();
		std::vector<uint8_t> kinds(grid->getKindData(), grid->getKindData() + width * height);
		const int sectionWidth = width / sections;
		for(int y = 1; y < height - 1; ++y)
			for(int x = 1; x < width - 1; ++x) {
				const bool floor = y % 3 == 0 && x % 6 != (y / 3 % 2) * 3;
				const bool wall = sections > 1 && x % sectionWidth == 0;
				kinds[x + y * width] = floor || wall ? TileGrid::SOLID : TileGrid::EMPTY;
			}
		grid->load(kinds.size(), kinds.data(), grid->getTypeData());
		for(int type = 0; type < 4; ++type) {
			script::Variable definition;
			definition["hardness"] = 1.0 + type;
			definition["spawn"]["gold"] = type == 2 ? 100.0 : 10.0;
			grid->addTileset(definition, content().tileset.get(), nullptr);
		}
		overlay.reset(new DigOverlay(grid.get(), 32));
		visibility.reset(new VisibilityMap(grid.get()));
		world.reset(new World(grid.get(), overlay.get(), visibility.get()));
	}
	~Colony() {
		Quiet quiet;
		world->clear();
		shop.reset();
	}

	// Standable tiles of the section of column x, from a flood of its first standable tile
	std::vector<Point> area(int section, int sections) {
		const int sectionWidth = width / sections;
		TraversalMap map(grid.get());
		for(int y = 1; y < height - 1; ++y)
			for(int x = section * sectionWidth + 1; x < (section + 1) * sectionWidth - 1; ++x)
				if(map.canStand(x, y)) {
					map.flood(x, y);
					std::vector<Point> out;
					for(int yy = 0; yy < height; ++yy)
						for(int xx = 0; xx < width; ++xx)
							if(map.isAccessible(xx, yy) && map.canStand(xx, yy)) out.push_back(Point(xx, yy));
					return out;
				}
		return {};
	}

	void step(float dt) {
		for(scene::SceneNode* node : active) static_cast<Object*>(node)->update(dt);
		world->syncActiveNodes(active);
	}
};

// CPU time of the calling thread in milliseconds: the machine is shared, so wall time would
// count other programs' turns
double threadMilliseconds() {
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return (double)t.tv_sec * 1000 + (double)t.tv_nsec / 1e6;
}

// What a run of the game looks like from outside, folded step by step: two builds that play
// the same game give the same digest
struct Digest {
	uint64_t value = 1469598103934665603ull;
	void add(uint64_t v) { value = (value ^ v) * 1099511628211ull; }
	void add(float f) {
		uint32_t bits;
		memcpy(&bits, &f, sizeof(bits));
		add((uint64_t)bits);
	}
	void step(const World& world) {
		for(const Character* c : world.getCharacters()) {
			add(c->getPosition().x);
			add(c->getPosition().y);
			add((uint64_t)c->getJobState() << 32 | (uint32_t)c->getCarriedGold());
			add((uint64_t)(uint32_t)c->getJobTile().x << 32 | (uint32_t)c->getJobTile().y);
			add((uint64_t)c->getPath().size() << 32 | c->getPathIndex());
		}
		add((uint64_t)world.getGoldItems().size());
	}
};
} // namespace

// One game step (every active worker and falling item, then the active-list merge) with the
// given number of digging and hauling workers, ten dig orders each, in the one big area of a
// world of galleries 512 x 256 or 2048 x 1024. Each benchmark iteration runs 600 steps of
// 1/60 s, the first of them the one in which every worker looks for work at once; the
// counters give the CPU time of the median, 99th percentile and worst step and of that first
// step, and a digest of the run (workers' positions, jobs, paths and the orders) that any
// change to what the game does would change.
static void BM_GameStep(benchmark::State& state) {
	const int width = (int)state.range(0), height = width / 2, workers = (int)state.range(1);
	Colony colony(1, width, height);
	std::vector<double> times;
	double first = 0;
	Digest digest;
	{
		Quiet quiet;
		base::srand(5);
		std::mt19937 random(5);
		std::vector<Point> area = colony.area(0, 1);
		colony.shop.reset(new Shop(nullptr, colony.world.get(), script::Variable()));
		const Point chest = area[random() % area.size()];
		colony.shop->setPosition(vec3(chest.x + 0.5f, (float)chest.y, -2));
		colony.world->setShop(colony.shop.get());
		for(int i = 0; i < workers; ++i) {
			Character* c = colony.world->spawnCharacter(area[random() % area.size()]);
			c->equip(colony.world->spawnItem(i % 2 ? "axe1" : "axe2"));
			c->setJobFlags(Character::JOB_DIG | Character::JOB_HAUL);
		}
		// Orders on the rock of the galleries' floors that the area can reach
		TraversalMap* map = colony.world->getTraversalMaps()[0].map;
		int orders = 0;
		while(orders < 10 * workers) {
			const Point p(1 + (int)(random() % (width - 2)), 1 + (int)(random() % (height - 2)));
			if(!colony.grid->isBlocked(p) || !map->isReachable(p) || colony.overlay->getOrder(p)) continue;
			colony.overlay->setOrder(p, DigOverlay::ORDER_DIG);
			++orders;
		}
		colony.world->ordersChanged();
		// The workers join the active list
		colony.world->syncActiveNodes(colony.active);
	}
	for(auto _ : state) {
		Quiet quiet;
		for(int i = 0; i < 600; ++i) {
			const double start = threadMilliseconds();
			colony.step(1.0f / 60);
			times.push_back(threadMilliseconds() - start);
			state.PauseTiming();
			digest.step(*colony.world);
			state.ResumeTiming();
		}
	}
	first = times[0];
	const uint8_t* orders = colony.overlay->getData();
	for(size_t i = 0; i < colony.overlay->getSize(); ++i)
		if(orders[i]) digest.add((uint64_t)i << 8 | orders[i]);
	std::sort(times.begin(), times.end());
	state.counters["median_ms"] = times[times.size() / 2];
	state.counters["p99_ms"] = times[times.size() * 99 / 100];
	state.counters["worst_ms"] = times.back();
	state.counters["first_ms"] = first;
	state.counters["gold_lying"] = (double)colony.world->getGoldItems().size();
	state.counters["delivered"] = colony.shop->getGold();
	state.counters["floods"] = (double)colony.world->getFloodCount();
	// 32 bits, which a double holds exactly
	state.counters["digest"] = (double)(uint32_t)(digest.value ^ digest.value >> 32);
}
BENCHMARK(BM_GameStep)
    ->ArgsProduct({{512, 2048}, {50, 200, 1000}})
    ->ArgNames({"width", "workers"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A worker finishes a dig at the edge of its area: the tile opens and the world controller
// refreshes. maps = 1: one worker in the one big area; maps = 10: the world cut into ten
// sealed sections with a worker each, the dig in the first. fast = 0 re-floods every map.
static void BM_RefreshAfterDig(benchmark::State& state) {
	const int sections = (int)state.range(0);
	Colony colony(sections);
	Point dig(0, 0);
	{
		Quiet quiet;
		for(int s = 0; s < sections; ++s) {
			std::vector<Point> area = colony.area(s, sections);
			colony.world->spawnCharacter(area[area.size() / 2]);
		}
		colony.world->setFastRefresh(state.range(1) != 0);
		TraversalMap* map = colony.world->getTraversalMaps()[0].map;
		for(int y = 1; y < colony.height - 1 && dig.x == 0; ++y)
			for(int x = 1; x < colony.width - 1; ++x)
				if(colony.grid->isBlocked(x, y) && map->isReachable(x, y) && map->isAccessible(x, y + 1)) {
					dig = Point(x, y);
					break;
				}
		// The first refresh after building floods everything
		colony.world->tileChanged(dig);
	}
	const int type = colony.grid->getType(dig);
	const size_t floods = colony.world->getFloodCount();
	for(auto _ : state) {
		Quiet quiet;
		colony.grid->setTile(dig, TileGrid::EMPTY, 0);
		colony.world->tileChanged(dig);
		state.PauseTiming();
		colony.grid->setTile(dig, TileGrid::SOLID, type);
		colony.world->tileChanged(dig);
		state.ResumeTiming();
	}
	state.counters["floods_per_refresh"] =
	    (double)(colony.world->getFloodCount() - floods) / (double)(2 * state.iterations());
}
BENCHMARK(BM_RefreshAfterDig)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->ArgNames({"maps", "fast"})
    ->Unit(benchmark::kMicrosecond);

// What one finished dig costs the world controller where many workers stand and many orders
// wait: the tile opens, its order is cleared, the maps are brought up to date and the kept
// orders learn of it, as Character::digWork does it. The dig is undone between iterations,
// untimed. Arguments: the world's width (height half of it), the workers, the orders.
static void BM_DigInACrowd(benchmark::State& state) {
	const int width = (int)state.range(0), workers = (int)state.range(1), orders = (int)state.range(2);
	Colony colony(1, width, width / 2);
	Point dig(0, 0);
	{
		Quiet quiet;
		std::mt19937 random(3);
		std::vector<Point> area = colony.area(0, 1);
		for(int i = 0; i < workers; ++i) colony.world->spawnCharacter(area[random() % area.size()])->setJobFlags(0);
		TraversalMap* map = colony.world->getTraversalMaps()[0].map;
		for(int placed = 0; placed < orders;) {
			const Point p(1 + (int)(random() % (width - 2)), 1 + (int)(random() % (width / 2 - 2)));
			if(!colony.grid->isBlocked(p) || !map->isReachable(p) || colony.overlay->getOrder(p)) continue;
			colony.overlay->setOrder(p, DigOverlay::ORDER_DIG);
			++placed;
		}
		// A floor tile in the middle of the world under a gallery, with no order yet
		for(int y = width / 4; dig.x == 0; ++y)
			for(int x = width / 2; x < width / 2 + 40; ++x)
				if(colony.grid->isBlocked(x, y) && map->isAccessible(x, y + 1) && !colony.overlay->getOrder(x, y)) {
					dig = Point(x, y);
					break;
				}
		colony.overlay->setOrder(dig, DigOverlay::ORDER_DIG);
		colony.world->tileChanged(dig);
		colony.world->ordersChanged();
	}
	const int type = colony.grid->getType(dig);
	const size_t floods = colony.world->getFloodCount();
	Quiet quiet;
	for(auto _ : state) {
		colony.grid->setTile(dig, TileGrid::EMPTY, 0);
		colony.overlay->setOrders(dig, dig, 0);
		colony.world->tileChanged(dig);
		colony.world->ordersChanged();
		state.PauseTiming();
		colony.grid->setTile(dig, TileGrid::SOLID, type);
		colony.overlay->setOrder(dig, DigOverlay::ORDER_DIG);
		colony.world->tileChanged(dig);
		colony.world->ordersChanged();
		state.ResumeTiming();
	}
	state.counters["floods_per_dig"] =
	    (double)(colony.world->getFloodCount() - floods) / (double)(2 * state.iterations());
}
BENCHMARK(BM_DigInACrowd)
    ->Args({512, 1, 0})
    ->Args({512, 1000, 10000})
    ->Args({2048, 1, 0})
    ->Args({2048, 1000, 10000})
    ->ArgNames({"width", "workers", "orders"})
    ->Unit(benchmark::kMicrosecond);
