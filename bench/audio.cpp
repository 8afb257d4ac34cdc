// Latency of the audio command queue: from queuing a PLAY on the game thread to the OpenAL
// source playing, through the audio thread and its 1 ms sleep, on OpenAL Soft's null driver.
// Each iteration's time is that latency alone (manual time); the median and the 90th
// percentile over all iterations are reported as counters.
#include "audio/audio.h"
#include "audio/system.h"

#include <AL/al.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

void put16(FILE* f, unsigned v) {
	fputc(v & 0xff, f);
	fputc((v >> 8) & 0xff, f);
}
void put32(FILE* f, unsigned v) {
	put16(f, v & 0xffff);
	put16(f, v >> 16);
}

// 30 ms of 16-bit mono at 8000 Hz: long enough to be seen playing, short enough for the
// voice to be free again soon after each play
std::string writeTick(const std::string& dir) {
	const std::string path = dir + "/tick.wav";
	const unsigned samples = 240;
	FILE* f = fopen(path.c_str(), "wb");
	fwrite("RIFF", 1, 4, f);
	put32(f, 36 + samples * 2);
	fwrite("WAVEfmt ", 1, 8, f);
	put32(f, 16);
	put16(f, 1);
	put16(f, 1);
	put32(f, 8000);
	put32(f, 16000);
	put16(f, 2);
	put16(f, 16);
	fwrite("data", 1, 4, f);
	put32(f, samples * 2);
	for(unsigned i = 0; i < samples; ++i) put16(f, (i & 1) ? 0x2000 : 0xe000);
	fclose(f);
	return path;
}

std::string writeBank(const std::string& dir, const std::string& tick) {
	const std::string path = dir + "/bank.xml";
	FILE* f = fopen(path.c_str(), "w");
	fprintf(f, "<bank><source file=\"%s\"/><sound name=\"tick\"/></bank>\n", tick.c_str());
	fclose(f);
	return path;
}

// The voice table belongs to the audio thread; between plays it is idle, and the reads
// below are separated by calls the compiler cannot see through
const audio::PlayingSound* firstVoice(unsigned object) {
	const audio::System* system = audio::getSystem();
	const audio::AudioObject* o = system ? system->getObject(object) : nullptr;
	return o && !o->getVoices().empty() ? &o->getVoices()[0] : nullptr;
}

ALint sourceState(unsigned source) {
	ALint state = 0;
	alGetSourcei(source, AL_SOURCE_STATE, &state);
	return state;
}

void BM_PlayLatency(benchmark::State& state) {
	setenv("ALSOFT_DRIVERS", "null", 1);
	const std::string dir = "/tmp";
	const std::string bank = writeBank(dir, writeTick(dir));

	audio::initialise();
	audio::loadBank(bank.c_str());
	const unsigned object = audio::createObject();
	audio::play((int)object, "tick");
	// Wait for the first voice and its source to exist and end
	const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	const audio::PlayingSound* voice = nullptr;
	while(std::chrono::steady_clock::now() < give_up) {
		voice = firstVoice(object);
		if(voice && voice->source && !voice->sound) break;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	if(!voice || !voice->source) {
		state.SkipWithError("the audio thread did not play the sound (no device?)");
		audio::shutdown();
		return;
	}
	const unsigned source = voice->source;

	std::vector<double> latencies;
	for(auto _ : state) {
		// The end event frees the voice, so the next play reuses its source
		while(firstVoice(object)->sound || sourceState(source) == AL_PLAYING) std::this_thread::yield();
		const auto start = std::chrono::steady_clock::now();
		audio::play((int)object, "tick");
		while(sourceState(source) != AL_PLAYING && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
			std::this_thread::yield();
		const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
		if(sourceState(source) != AL_PLAYING && elapsed.count() >= 1.0) {
			state.SkipWithError("the source was not seen playing");
			break;
		}
		state.SetIterationTime(elapsed.count());
		latencies.push_back(elapsed.count() * 1e6);
	}
	audio::shutdown();

	std::sort(latencies.begin(), latencies.end());
	if(!latencies.empty()) {
		state.counters["median_us"] = latencies[latencies.size() / 2];
		state.counters["p90_us"] = latencies[latencies.size() * 9 / 10];
		state.counters["max_us"] = latencies.back();
	}
}

} // namespace

BENCHMARK(BM_PlayLatency)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
