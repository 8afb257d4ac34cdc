// The game's own frames under a display (Xvfb and Mesa's software renderer in the runs noted):
// start-up of the game state to its first drawn menu frame (the world generating behind the
// menu does not count, nor does the window, which one process makes once), and full frames,
// step and draw, at 1280 x 1024 with 50, 200 and 1,000 workers that each carry a pick and a
// bag. The workers stand in the start room and the camera looks at them from the game's own
// distance ("in view"), or the camera looks at rock 150 tiles away ("out of view"), so the
// pair shows what a worker costs on the screen and off it. The world is the game's own map
// with a fixed seed. The counters give the median, 99th percentile and worst frame, the
// median step and draw, and the median CPU time of the process per frame (the renderer's
// threads included), which a busy machine disturbs less than the wall clock.
#include "audio/audio.h"
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/opengl.h"
#include "base/src/window.h"
#include "base/src/camera.h"
#include "game/character.h"
#include "game/demo.h"
#include "game/tilemap.h"
#include "game/world.h"
#include "bench/gamefolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Mesa and the X client libraries keep allocations past exit
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// One window per process, and a working folder of its own whose "data" links every file of
// the game's data and adds a definition that fixes the map's seed, so every run plays on one
// world and no "exit.sav" of a real game is read
bool prepare() {
	static bool ready = false;
	if(ready) return true;
	if(!getenv("DISPLAY")) return false;
	if(enterGameFolder("bench_frame_", "map.seed = 4242\n").empty()) return false;
	base::Game::create(1280, 1024, 32, false, 60, 0);
	audio::initialise();
	ready = true;
	return true;
}

void step(Demo* demo) {
	base::Game::getInput()->update();
	demo->update();
}

void frame(Demo* demo) {
	step(demo);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	demo->draw();
	glFinish();
	base::Game::getWindow()->swapBuffers();
}

double cpuSeconds() {
	timespec t;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The value below which the given share of the sorted values lies
double quantile(std::vector<double> values, double share) {
	if(values.empty()) return 0;
	std::sort(values.begin(), values.end());
	return values[std::min(values.size() - 1, (size_t)(share * (double)values.size()))];
}

void BM_StartUpToFirstMenuFrame(benchmark::State& state) {
	if(!prepare()) {
		state.SkipWithError("no display");
		return;
	}
	std::vector<double> times;
	for(auto _ : state) {
		const auto start = std::chrono::steady_clock::now();
		Demo* demo = new Demo();
		frame(demo);
		const auto end = std::chrono::steady_clock::now();
		const double seconds = std::chrono::duration<double>(end - start).count();
		state.SetIterationTime(seconds);
		times.push_back(seconds * 1000);
		delete demo; // stops the generation behind the menu
	}
	state.counters["median_ms"] = quantile(times, 0.5);
}
BENCHMARK(BM_StartUpToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Arguments: the number of workers, and whether the camera looks at them
void BM_Frame(benchmark::State& state) {
	if(!prepare()) {
		state.SkipWithError("no display");
		return;
	}
	const int workers = (int)state.range(0);
	const bool inView = state.range(1) != 0;
	Demo* demo = new Demo();
	for(int i = 0; i < 20000 && demo->isGenerating(); ++i) {
		usleep(5000);
		step(demo);
	}
	demo->onNewGame(nullptr);
	World* world = demo->getWorld();
	const Point start = world->getCharacters().empty() ? Point(0, 0) : world->getCharacters()[0]->getTile();
	for(int i = (int)world->getCharacters().size(); i < workers; ++i) {
		if(Character* c = world->spawnCharacter(start + Point(i % 7 - 3, 0))) {
			c->equip(world->spawnItem("axe0"));
			c->equip(world->spawnItem("bag0"));
		}
	}
	if(!inView) {
		base::Camera* camera = demo->getCamera();
		camera->setPosition(camera->getPosition() + vec3(150, 0, 0));
	}
	for(int i = 0; i < 120; ++i) frame(demo); // the bars slide in, the workers settle
	std::vector<double> times, steps, draws, cpu;
	for(auto _ : state) {
		const double cpuStart = cpuSeconds();
		const auto begin = std::chrono::steady_clock::now();
		step(demo);
		const auto stepped = std::chrono::steady_clock::now();
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		demo->draw();
		glFinish();
		base::Game::getWindow()->swapBuffers();
		const auto end = std::chrono::steady_clock::now();
		const double seconds = std::chrono::duration<double>(end - begin).count();
		state.SetIterationTime(seconds);
		times.push_back(seconds * 1000);
		steps.push_back(std::chrono::duration<double>(stepped - begin).count() * 1000);
		draws.push_back(std::chrono::duration<double>(end - stepped).count() * 1000);
		cpu.push_back((cpuSeconds() - cpuStart) * 1000);
	}
	// The frame's parts: the fixed step (world, workers, meshes) and the drawing with the swap
	state.counters["median_ms"] = quantile(times, 0.5);
	state.counters["p99_ms"] = quantile(times, 0.99);
	state.counters["worst_ms"] = quantile(times, 1);
	state.counters["step_ms"] = quantile(steps, 0.5);
	state.counters["draw_ms"] = quantile(draws, 0.5);
	state.counters["cpu_ms"] = quantile(cpu, 0.5);
	state.counters["workers"] = (double)world->getCharacters().size();
	delete demo;
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{50, 200, 1000}, {1, 0}})
    ->ArgNames({"workers", "inView"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

} // namespace
