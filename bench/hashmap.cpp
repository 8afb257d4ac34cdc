// The engine's string-keyed map against std::unordered_map<std::string, int> on the same keys:
// filling a map from empty, looking up names that are present, and names that are absent.
// Name registries hold from a handful to a few thousand names, so those are the sizes measured.
//
// Each peer gets its keys ready-made in the form it takes them: the engine's map the C string
// of a std::string it is handed, the standard map the std::string itself. Neither pays for
// building a key inside the timed loop, so the figures compare the maps alone.
// On a shared machine compare them with
//   bench_hashmap --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
// and read the medians, or read the Paired_ cases, which time both maps in every iteration.
#include "base/src/hashmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// One round of each kind of work, for either map
struct EngineMap {
	base::HashMap<int> map{8};
	static int fill(const std::vector<std::string>& keys) {
		base::HashMap<int> filled(8);
		for(size_t i = 0; i < keys.size(); ++i) filled[keys[i].c_str()] = (int)i;
		return (int)filled.size();
	}
	void store(const std::vector<std::string>& keys) {
		for(size_t i = 0; i < keys.size(); ++i) map[keys[i].c_str()] = (int)i;
	}
	int lookUp(const std::vector<std::string>& asked) const {
		int sum = 0;
		for(const std::string& key : asked) sum += map.get(key.c_str(), -1);
		return sum;
	}
};

struct StandardMap {
	std::unordered_map<std::string, int> map;
	static int fill(const std::vector<std::string>& keys) {
		std::unordered_map<std::string, int> filled;
		for(size_t i = 0; i < keys.size(); ++i) filled[keys[i]] = (int)i;
		return (int)filled.size();
	}
	void store(const std::vector<std::string>& keys) {
		for(size_t i = 0; i < keys.size(); ++i) map[keys[i]] = (int)i;
	}
	int lookUp(const std::vector<std::string>& asked) const {
		int sum = 0;
		for(const std::string& key : asked) {
			const auto found = map.find(key);
			sum += found == map.end() ? -1 : found->second;
		}
		return sum;
	}
};

template <class Map> void insert(benchmark::State& state) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	for(auto _ : state) benchmark::DoNotOptimize(Map::fill(keys));
	state.SetItemsProcessed(state.iterations() * (int64_t)keys.size());
}

// Hits ask for the stored names; misses for names of the same shapes under another prefix
std::vector<std::string> lookupKeys(const benchmark::State& state, bool hits) {
	return makeKeys((int)state.range(0), hits ? "" : "x/");
}

template <class Map> void lookUp(benchmark::State& state, bool hits) {
	Map map;
	map.store(makeKeys((int)state.range(0), ""));
	const std::vector<std::string> asked = lookupKeys(state, hits);
	for(auto _ : state) benchmark::DoNotOptimize(map.lookUp(asked));
	state.SetItemsProcessed(state.iterations() * (int64_t)asked.size());
}

void Insert_HashMap(benchmark::State& state) { insert<EngineMap>(state); }
void Insert_UnorderedMap(benchmark::State& state) { insert<StandardMap>(state); }
void Hit_HashMap(benchmark::State& state) { lookUp<EngineMap>(state, true); }
void Hit_UnorderedMap(benchmark::State& state) { lookUp<StandardMap>(state, true); }
void Miss_HashMap(benchmark::State& state) { lookUp<EngineMap>(state, false); }
void Miss_UnorderedMap(benchmark::State& state) { lookUp<StandardMap>(state, false); }

// The same work for both maps in every iteration, in batches that take turns going first, so
// that a slow spell of a shared or virtual machine falls on both alike. The counter
// peer_over_ours is the standard map's time over the engine map's: above 1, ours is faster.
template <class Ours, class Peer> void paired(benchmark::State& state, const Ours& ours, const Peer& peer) {
	using Clock = std::chrono::steady_clock;
	// Enough rounds per batch that reading the clock, and the first round's cleaning up after
	// the other map (the allocator merges its freed blocks when a large one is asked for),
	// cost little beside them
	const int rounds = std::max(8, 32768 / (int)state.range(0));
	Clock::duration oursTime{};
	Clock::duration peerTime{};
	bool oursFirst = true;
	for(auto _ : state) {
		for(int side = 0; side < 2; ++side) {
			const bool runOurs = (side == 0) == oursFirst;
			const Clock::time_point start = Clock::now();
			if(runOurs) {
				for(int r = 0; r < rounds; ++r) benchmark::DoNotOptimize(ours());
			} else {
				for(int r = 0; r < rounds; ++r) benchmark::DoNotOptimize(peer());
			}
			(runOurs ? oursTime : peerTime) += Clock::now() - start;
		}
		oursFirst = !oursFirst;
	}
	const double perRound = 1.0 / ((double)state.iterations() * rounds);
	state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(oursTime).count() * perRound;
	state.counters["peer_ns"] = std::chrono::duration<double, std::nano>(peerTime).count() * perRound;
	state.counters["peer_over_ours"] =
	    std::chrono::duration<double>(peerTime).count() / std::chrono::duration<double>(oursTime).count();
}

void Paired_Insert(benchmark::State& state) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	paired(
	    state, [&] { return EngineMap::fill(keys); }, [&] { return StandardMap::fill(keys); });
}

void pairedLookUp(benchmark::State& state, bool hits) {
	const std::vector<std::string> keys = makeKeys((int)state.range(0), "");
	const std::vector<std::string> asked = lookupKeys(state, hits);
	EngineMap ours;
	StandardMap peer;
	ours.store(keys);
	peer.store(keys);
	paired(
	    state, [&] { return ours.lookUp(asked); }, [&] { return peer.lookUp(asked); });
}

void Paired_Hit(benchmark::State& state) { pairedLookUp(state, true); }
void Paired_Miss(benchmark::State& state) { pairedLookUp(state, false); }
} // namespace

BENCHMARK(Insert_HashMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Insert_UnorderedMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Hit_HashMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Hit_UnorderedMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Miss_HashMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Miss_UnorderedMap)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Paired_Insert)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Paired_Hit)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(Paired_Miss)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
