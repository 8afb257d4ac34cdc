// The game's own frames under a display (Xvfb and Mesa's software renderer in the runs noted):
// start-up of the game state to its first drawn menu frame (the world generating behind the
// menu does not count, nor does the window, which one process makes once), and a full frame,
// step and draw, at 1280 x 1024 with 50 workers.
#include "audio/audio.h"
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/opengl.h"
#include "base/src/window.h"
#include "game/character.h"
#include "game/demo.h"
#include "game/tilemap.h"
#include "game/world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Mesa and the X client libraries keep allocations past exit
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// One window per process, and a working folder of its own that sees the game's data, so that
// no "exit.sav" of a real game is read
bool prepare() {
	static bool ready = false;
	if(ready) return true;
	if(!getenv("DISPLAY")) return false;
	const std::filesystem::path folder =
	    std::filesystem::temp_directory_path() / ("bench_frame_" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	std::error_code ignored;
	std::filesystem::create_directory_symlink(std::filesystem::path(BURROW_SOURCE_DIR) / "data", folder / "data",
	                                          ignored);
	if(chdir(folder.c_str()) != 0) return false;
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

double median(std::vector<double> values) {
	if(values.empty()) return 0;
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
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
	state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_StartUpToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FullFrame50Workers(benchmark::State& state) {
	if(!prepare()) {
		state.SkipWithError("no display");
		return;
	}
	Demo* demo = new Demo();
	for(int i = 0; i < 20000 && demo->isGenerating(); ++i) {
		usleep(5000);
		step(demo);
	}
	demo->onNewGame(nullptr);
	World* world = demo->getWorld();
	const Point start = world->getCharacters().empty() ? Point(0, 0) : world->getCharacters()[0]->getTile();
	for(int i = 1; i < 50; ++i) world->spawnCharacter(start + Point(i % 7 - 3, 0));
	for(int i = 0; i < 120; ++i) frame(demo); // the bars slide in, the workers start their jobs
	std::vector<double> times, steps, draws;
	for(auto _ : state) {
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
	}
	// The frame's parts: the fixed step (world, workers, meshes) and the drawing with the swap
	state.counters["median_ms"] = median(times);
	state.counters["step_ms"] = median(steps);
	state.counters["draw_ms"] = median(draws);
	state.counters["workers"] = (double)world->getCharacters().size();
	delete demo;
}
BENCHMARK(BM_FullFrame50Workers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
