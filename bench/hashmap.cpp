// The engine's string-keyed map against std::unordered_map<std::string, T> on the same keys:
// filling a map from empty, and looking up names that are present and absent. Name registries
// hold from a handful to a few hundred names, so those are the sizes measured.
#include "base/src/hashmap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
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
		for(size_t i = 0; i < keys.size(); ++i) map[keys[i].c_str()] = (int)i;
		benchmark::DoNotOptimize(map.size());
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
}

// Half the lookups hit, half miss, as registries are asked for names they may not have
void Lookup_HashMap(benchmark::State& state) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	const std::vector<std::string> absent = makeKeys((int)state.range(0), "x/");
	base::HashMap<int> map(8);
	for(size_t i = 0; i < keys.size(); ++i) map[keys[i].c_str()] = (int)i;
	for(auto _ : state) {
		int sum = 0;
		for(size_t i = 0; i < keys.size(); ++i) {
			sum += map.get(keys[i].c_str(), -1);
			sum += map.get(absent[i].c_str(), -1);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * 2 * (int64_t)keys.size());
}

// Callers hold C strings, so each lookup pays for the std::string it needs
void Lookup_UnorderedMap(benchmark::State& state) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	const std::vector<std::string> absent = makeKeys((int)state.range(0), "x/");
	std::unordered_map<std::string, int> map;
	for(size_t i = 0; i < keys.size(); ++i) map[keys[i]] = (int)i;
	for(auto _ : state) {
		int sum = 0;
		for(size_t i = 0; i < keys.size(); ++i) {
			auto hit = map.find(keys[i].c_str());
			sum += hit == map.end() ? -1 : hit->second;
			auto miss = map.find(absent[i].c_str());
			sum += miss == map.end() ? -1 : miss->second;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * 2 * (int64_t)keys.size());
}

// The same with keys already held as std::string: the standard map's best case
void Lookup_UnorderedMapStringKeys(benchmark::State& state) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	const std::vector<std::string> absent = makeKeys((int)state.range(0), "x/");
	std::unordered_map<std::string, int> map;
	for(size_t i = 0; i < keys.size(); ++i) map[keys[i]] = (int)i;
	for(auto _ : state) {
		int sum = 0;
		for(size_t i = 0; i < keys.size(); ++i) {
			auto hit = map.find(keys[i]);
			sum += hit == map.end() ? -1 : hit->second;
			auto miss = map.find(absent[i]);
			sum += miss == map.end() ? -1 : miss->second;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * 2 * (int64_t)keys.size());
}
} // namespace

BENCHMARK(Insert_HashMap)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(Insert_UnorderedMap)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(Lookup_HashMap)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(Lookup_UnorderedMap)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(Lookup_UnorderedMapStringKeys)->Arg(8)->Arg(64)->Arg(512);
