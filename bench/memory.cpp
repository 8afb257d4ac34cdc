// The game's memory as a player starts it: the game state with its window, GUI, sounds and
// resources, a new world of the game's own map (with a fixed seed) generated behind the menu
// and its start area with the first worker, and ten drawn frames; optionally more workers in
// the start room. Each case runs in a process of its own (this program started again), so no
// case inherits another's heap. "ready" is the resident set then, "peak" the highest resident
// set the process reached, "heap" what malloc has handed out (Mesa's software renderer keeps
// its GL buffers and textures there too). Needs a display (Xvfb).
#include "audio/audio.h"
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/opengl.h"
#include "base/src/window.h"
#include "game/character.h"
#include "game/demo.h"
#include "game/world.h"
#include "bench/gamefolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

// Mesa and the X client libraries keep allocations past exit
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Resident and peak resident kilobytes from the kernel's account of this process
void residentKilobytes(long& resident, long& peak) {
	resident = peak = 0;
	std::ifstream status("/proc/self/status");
	std::string line;
	while(std::getline(status, line)) {
		if(line.compare(0, 6, "VmRSS:") == 0) resident = atol(line.c_str() + 6);
		if(line.compare(0, 6, "VmHWM:") == 0) peak = atol(line.c_str() + 6);
	}
}

void frame(Demo* demo) {
	base::Game::getInput()->update();
	demo->update();
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	demo->draw();
	glFinish();
	base::Game::getWindow()->swapBuffers();
}

// One case, in the child process: prints "resident peak heap" in kilobytes
int runCase(int width, int height, int workers) {
	const std::filesystem::path folder = enterGameFolder(
	    "bench_memory_", "map.seed = 4242\nmap.size = (" + std::to_string(width) + ", " + std::to_string(height) + ")\n");
	if(folder.empty()) return 1;
	// The game's log is not the figures
	if(!freopen("/dev/null", "w", stdout)) return 1;
	base::Game::create(1280, 1024, 32, false, 60, 0);
	audio::initialise();
	Demo* demo = new Demo();
	for(int i = 0; i < 100000 && demo->isGenerating(); ++i) {
		usleep(2000);
		frame(demo);
	}
	World* world = demo->getWorld();
	const Point start = world->getCharacters().empty() ? Point(0, 0) : world->getCharacters()[0]->getTile();
	for(int i = (int)world->getCharacters().size(); i < workers; ++i) {
		if(Character* c = world->spawnCharacter(start + Point(i % 7 - 3, 0))) {
			c->equip(world->spawnItem("axe0"));
			c->equip(world->spawnItem("bag0"));
		}
	}
	for(int i = 0; i < 10; ++i) frame(demo);
	long resident, peak;
	residentKilobytes(resident, peak);
	const struct mallinfo2 heap = mallinfo2();
	fprintf(stderr, "figures %ld %ld %ld\n", resident, peak, (long)((heap.uordblks + heap.hblkhd) / 1024));
	fflush(stderr);
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	_exit(0); // the figures are out; tearing the game down adds nothing to them
}

// Arguments: the map's width and height, and the workers in the start room
void BM_MemoryAfterStartUp(benchmark::State& state) {
	if(!getenv("DISPLAY")) {
		state.SkipWithError("no display");
		return;
	}
	long figures[3] = {0, 0, 0};
	for(auto _ : state) {
		const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --case " +
		                            std::to_string(state.range(0)) + " " + std::to_string(state.range(1)) + " " +
		                            std::to_string(state.range(2)) + " 2>&1 >/dev/null";
		FILE* child = popen(command.c_str(), "r");
		if(!child) {
			state.SkipWithError("cannot start the case");
			return;
		}
		char line[512];
		bool found = false;
		while(fgets(line, sizeof(line), child))
			if(sscanf(line, "figures %ld %ld %ld", &figures[0], &figures[1], &figures[2]) == 3) found = true;
		if(pclose(child) != 0 || !found) {
			state.SkipWithError("the case did not finish");
			return;
		}
	}
	state.counters["ready_MB"] = (double)figures[0] / 1024;
	state.counters["peak_MB"] = (double)figures[1] / 1024;
	state.counters["heap_MB"] = (double)figures[2] / 1024;
}
BENCHMARK(BM_MemoryAfterStartUp)
    ->Args({512, 256, 1})
    ->Args({512, 256, 1000})
    ->Args({2048, 1024, 1})
    ->ArgNames({"width", "height", "workers"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

// The cases run through this program started again with "--case width height workers"
int main(int argc, char** argv) {
	if(argc == 5 && strcmp(argv[1], "--case") == 0) return runCase(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
	benchmark::Initialize(&argc, argv);
	if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
