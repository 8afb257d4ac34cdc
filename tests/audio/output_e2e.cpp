// End to end through the audio thread into a real mixer: OpenAL Soft's wave driver records
// what is mixed into a WAV file, which is then read back. OpenAL Soft reads its configuration
// once per process, so these tests are a program of their own (tests/audio/extra.cmake sets
// the driver and the output file).
#include "audio/audio.h"
#include "base/src/thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Recording {
	unsigned rate = 0;
	std::vector<float> peak; // loudest sample of each 10 ms window, all channels
};

unsigned u16(const unsigned char* p) { return p[0] | p[1] << 8; }
unsigned u32(const unsigned char* p) { return u16(p) | u16(p + 2) << 16; }

// Reads PCM 16-bit or float 32-bit WAV, plain or extensible, chunk by chunk
Recording readRecording(const char* path) {
	Recording r;
	FILE* file = fopen(path, "rb");
	if(!file) return r;
	std::vector<unsigned char> bytes;
	unsigned char block[65536];
	size_t got;
	while((got = fread(block, 1, sizeof(block), file)) > 0) bytes.insert(bytes.end(), block, block + got);
	fclose(file);
	if(bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0) return r;

	unsigned channels = 0, bits = 0;
	bool isFloat = false;
	size_t pos = 12;
	while(pos + 8 <= bytes.size()) {
		const unsigned char* chunk = bytes.data() + pos;
		size_t length = u32(chunk + 4);
		const unsigned char* body = chunk + 8;
		if(memcmp(chunk, "fmt ", 4) == 0) {
			unsigned tag = u16(body);
			channels = u16(body + 2);
			r.rate = u32(body + 4);
			bits = u16(body + 14);
			if(tag == 0xfffe) tag = u16(body + 24);
			isFloat = tag == 3;
		} else if(memcmp(chunk, "data", 4) == 0) {
			// A writer that was not closed cleanly leaves the length unset
			if(length == 0 || pos + 8 + length > bytes.size()) length = bytes.size() - pos - 8;
			const unsigned frameBytes = channels * bits / 8;
			const unsigned window = r.rate / 100;
			if(!frameBytes || !window) return r;
			const size_t frames = length / frameBytes;
			for(size_t f = 0; f < frames; ++f) {
				if(f % window == 0) r.peak.push_back(0);
				for(unsigned c = 0; c < channels; ++c) {
					const unsigned char* s = body + f * frameBytes + c * bits / 8;
					float v;
					if(isFloat) {
						const unsigned word = u32(s);
						memcpy(&v, &word, 4);
					} else {
						v = (short)u16(s) / 32768.0f;
					}
					r.peak.back() = std::max(r.peak.back(), std::fabs(v));
				}
			}
			break;
		}
		pos += 8 + length + (length & 1);
	}
	return r;
}

struct Segment {
	int start, end; // 10 ms windows, end exclusive
};

// Runs of audible windows; gaps shorter than 30 ms join two runs
std::vector<Segment> audibleSegments(const Recording& r) {
	std::vector<Segment> segments;
	for(int w = 0; w < (int)r.peak.size(); ++w) {
		if(r.peak[w] < 0.01f) continue;
		if(!segments.empty() && w - segments.back().end < 3)
			segments.back().end = w + 1;
		else
			segments.push_back({w, w + 1});
	}
	return segments;
}

std::string writeBank() {
	const std::string path = testing_paths::scratch("audio_output") + "/bank.xml";
	FILE* file = fopen(path.c_str(), "w");
	fputs(R"(<bank>
			<source file="tests/data/audio/mono16.wav"/>
			<sound name="beep"><source file="tests/data/audio/mono.ogg"/></sound>
			<sound name="hum"><loop/></sound>
			<sound name="cut"><loop/></sound>
		</bank>)",
	      file);
	fclose(file);
	return path;
}

} // namespace

TEST(AudioOutput, PlayedSoundIsHeardAndStoppedOneIsNot) {
	const char* drivers = getenv("ALSOFT_DRIVERS");
	if(!drivers || strcmp(drivers, "wave") != 0) GTEST_SKIP() << "needs OpenAL Soft's wave driver";
	remove(AUDIO_WAVE_OUTPUT);

	const std::string bank = writeBank();
	ASSERT_EQ(audio::initialise(), 0);
	audio::loadBank(bank.c_str());
	const int object = (int)audio::createObject();
	// Played and stopped within one pass: never reaches the mixer's output
	audio::play(object, "cut");
	audio::stop(object, "cut");
	base::Thread::sleep(300);
	audio::play(object, "beep");
	base::Thread::sleep(700);
	audio::play(object, "hum");
	base::Thread::sleep(600);
	audio::stop(object, "hum");
	base::Thread::sleep(700);
	ASSERT_EQ(audio::shutdown(), 0);

	const Recording r = readRecording(AUDIO_WAVE_OUTPUT);
	ASSERT_GT(r.rate, 0u);
	ASSERT_GT(r.peak.size(), 150u);
	const std::vector<Segment> segments = audibleSegments(r);
	std::string found;
	for(const Segment& s : segments) found += std::to_string(s.start * 10) + "-" + std::to_string(s.end * 10) + "ms ";
	ASSERT_EQ(segments.size(), 2u) << found;

	// The beep lasts its 200 ms, or a little less when a mixer starved by a busy machine
	// catches up after the end event stopped it. The loop sounds well past one length of its
	// sound, until the stop 600 ms after its start by the wall clock.
	const Segment beep = segments[0], hum = segments[1];
	EXPECT_GE((beep.end - beep.start) * 10, 100) << found;
	EXPECT_LE((beep.end - beep.start) * 10, 230) << found;
	EXPECT_GE((hum.start - beep.end) * 10, 100) << found;
	EXPECT_GE((hum.end - hum.start) * 10, 250) << found;
	EXPECT_LE((hum.end - hum.start) * 10, 1200) << found;
	// Nothing after the stop, though the sound loops without end
	EXPECT_GE(((int)r.peak.size() - hum.end) * 10, 300) << found;
}

// A 16-bit mono tone of the given length at 8000 Hz
std::string writeTone(const std::string& path, int milliseconds) {
	const unsigned frames = 8 * milliseconds;
	std::vector<unsigned char> bytes;
	const auto put = [&bytes](unsigned v, int size) {
		for(int i = 0; i < size; ++i) bytes.push_back((unsigned char)(v >> (8 * i)));
	};
	bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
	put(36 + frames * 2, 4);
	bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
	put(16, 4);
	put(1, 2);
	put(1, 2);
	put(8000, 4);
	put(16000, 4);
	put(2, 2);
	put(16, 2);
	bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
	put(frames * 2, 4);
	for(unsigned i = 0; i < frames; ++i) put((unsigned)(short)(12000 * std::sin(i * 2 * M_PI * 440 / 8000)), 2);
	FILE* file = fopen(path.c_str(), "wb");
	fwrite(bytes.data(), 1, bytes.size(), file);
	fclose(file);
	return path;
}

TEST(AudioOutput, LoopCountsAreHeardOncePlusTheCount) {
	const char* drivers = getenv("ALSOFT_DRIVERS");
	if(!drivers || strcmp(drivers, "wave") != 0) GTEST_SKIP() << "needs OpenAL Soft's wave driver";
	remove(AUDIO_WAVE_OUTPUT);

	const std::string dir = testing_paths::scratch("audio_loops");
	// Sound file names are short in a bank: the tone goes where its full name fits
	const std::string tone = writeTone("/tmp/burrow_tone_" + std::to_string(getpid()) + ".wav", 250);
	const std::string bank = dir + "/bank.xml";
	FILE* file = fopen(bank.c_str(), "w");
	fprintf(file,
	        "<bank><source file=\"%s\"/><sound name=\"loops0\"/><sound name=\"loops1\"><loop count=\"1\"/></sound>"
	        "<sound name=\"loops2\"><loop count=\"2\"/></sound><sound name=\"loops3\"><loop count=\"3\"/></sound>"
	        "</bank>",
	        tone.c_str());
	fclose(file);

	testing_log::LogCapture log;
	ASSERT_EQ(audio::initialise(), 0);
	audio::loadBank(bank.c_str());
	const int object = (int)audio::createObject();
	// The audio thread decodes the bank before it plays anything; on a slow build or a busy
	// machine that takes long enough to shorten the first gap below the silence it needs, so
	// the schedule starts once the decoding has had ample time
	base::Thread::sleep(1000);
	for(int count = 0; count <= 3; ++count) {
		audio::play(object, ("loops" + std::to_string(count)).c_str());
		// The whole sound and a gap of silence before the next
		base::Thread::sleep(250 * (count + 1) + 400);
	}
	ASSERT_EQ(audio::shutdown(), 0);
	remove(tone.c_str());
	const std::string text = log.text();

	const Recording r = readRecording(AUDIO_WAVE_OUTPUT);
	ASSERT_GT(r.rate, 0u);
	const std::vector<Segment> segments = audibleSegments(r);
	std::string found;
	for(const Segment& s : segments) found += std::to_string(s.start * 10) + "-" + std::to_string(s.end * 10) + "ms ";
	ASSERT_EQ(segments.size(), 4u) << found << "\n" << text;
	for(int count = 0; count <= 3; ++count) {
		const int heard = (segments[count].end - segments[count].start) * 10;
		EXPECT_NEAR(heard, 250 * (count + 1), 20) << "loop count " << count << ": " << found;
	}
	size_t finished = 0;
	for(size_t at = text.find("Finished loop"); at != std::string::npos; at = text.find("Finished loop", at + 1))
		++finished;
	EXPECT_EQ(finished, 0u + 1 + 2 + 3) << text;
}

TEST(AudioNoDevice, GameStaysSilentAndShutsDown) {
	const char* drivers = getenv("ALSOFT_DRIVERS");
	if(!drivers || strcmp(drivers, "no_such_driver") != 0) GTEST_SKIP() << "needs a driver list with no driver";

	testing_log::LogCapture log;
	ASSERT_EQ(audio::initialise(), 0);
	// Commands sent to a thread that has given up are dropped
	for(int i = 0; i < 100; ++i) audio::play(0, "beep");
	// Once the thread has given up, no object is made either
	bool refused = false;
	for(int wait = 0; wait < 500 && !refused; ++wait) {
		refused = audio::createObject() == audio::INVALID_OBJECT;
		if(!refused) base::Thread::sleep(10);
	}
	EXPECT_TRUE(refused);
	for(int i = 0; i < 100; ++i) audio::play(0, "beep");
	EXPECT_EQ(audio::shutdown(), 0);
	const std::string text = log.text();
	EXPECT_TRUE(testing_log::contains(text, "Failed to open audio device\n"));
	EXPECT_FALSE(testing_log::contains(text, "Error"));
	EXPECT_TRUE(testing_log::contains(text, "Audio systems shut down\n"));
}
