// The engine's string-keyed map against std::unordered_map<std::string, int> on the same keys:
// filling a map from empty, looking up names that are present, and names that are absent.
// Name registries hold from a handful to a few thousand names, so those are the sizes measured.
//
// Each peer gets its keys ready-made in the form it takes them: the engine's map the C string
// of a std::string it is handed, the standard map the std::string itself. Neither pays for
// building a key inside the timed loop, so the figures compare the maps alone.
// On a shared machine compare them with
//   bench_hashmap --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
// and read the medians.
#include "base/src/hashmap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Keep freed memory in the process: otherwise the larger fills pay the kernel for fresh pages
// in every iteration, which on a busy machine swamps the maps' own differences.
const int keepFreedMemory = mallopt(M_MMAP_THRESHOLD, 64 << 20) + mallopt(M_TRIM_THRESHOLD, 256 << 20);

// Names shaped like the engine's: resource paths, uniforms, widget names
std::vector<std::string> makeKeys(int count, const char* prefix) {
	static const char* const shapes[] = {"%stextures/tile_%d.png", "%su_light%d", "%sbutton%d", "%sanim_walk_%d"};
	std::vector<std::string> keys;
	char buffer[64];
	for(int i = 0; i < count; ++i) {
		snprintf(buffer, sizeof(buffer), shapes[i % 4], prefix, i);
		keys.push_back(buffer);
	}
	return keys;
}

void Insert_HashMap(benchmark::State& state) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	for(auto _ : state) {
		base::HashMap<int> map(8);
		for(size_t i = 0; i < keys.size(); ++i) map[keys[i].c_str()] = (int)i;
		benchmark::DoNotOptimize(map.size());
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
}

void Insert_UnorderedMap(benchmark::State& state) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	for(auto _ : state) {
		std::unordered_map<std::string, int> map;
		for(size_t i = 0; i < keys.size(); ++i) map[keys[i]] = (int)i;
		benchmark::DoNotOptimize(map.size());
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
}

// Hits ask for the stored names; misses for names of the same shapes under another prefix
std::vector<std::string> lookupKeys(const benchmark::State& state, bool hits) {
	return makeKeys((int)state.range(0), hits ? "" : "x/");
}

void lookupHashMap(benchmark::State& state, bool hits) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	const std::vector<std::string> asked = lookupKeys(state, hits);
	base::HashMap<int> map(8);
	for(size_t i = 0; i < keys.size(); ++i) map[keys[i].c_str()] = (int)i;
	for(auto _ : state) {
		int sum = 0;
		for(const std::string& key : asked) sum += map.get(key.c_str(), -1);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)asked.size());
}

void lookupUnorderedMap(benchmark::State& state, bool hits) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	const std::vector<std::string> asked = lookupKeys(state, hits);
	std::unordered_map<std::string, int> map;
	for(size_t i = 0; i < keys.size(); ++i) map[keys[i]] = (int)i;
	for(auto _ : state) {
		int sum = 0;
		for(const std::string& key : asked) {
			const auto found = map.find(key);
			sum += found == map.end() ? -1 : found->second;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)asked.size());
}

void Hit_HashMap(benchmark::State& state) { lookupHashMap(state, true); }
void Hit_UnorderedMap(benchmark::State& state) { lookupUnorderedMap(state, true); }
void Miss_HashMap(benchmark::State& state) { lookupHashMap(state, false); }
void Miss_UnorderedMap(benchmark::State& state) { lookupUnorderedMap(state, false); }
} // namespace

BENCHMARK(Insert_HashMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Insert_UnorderedMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Hit_HashMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Hit_UnorderedMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Miss_HashMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Miss_UnorderedMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
