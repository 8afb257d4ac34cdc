/*
 * Tests audio::WaveSource and audio::OggSource loading files into OpenAL buffers. Each case loads
 * one file, captures the log and reads the buffer's format back from OpenAL. It then compares
 * rate, bits, channels, byte size and duration with the expected values. Fixture files cover
 * plain, truncated and unsupported inputs. Other cases write wave files byte by byte into a
 * scratch directory, either with one canonical header or from free-form chunks, to reach header
 * and chunk-order paths the fixtures don't. A valid OpenAL context must exist before any buffer is
 * created or queried.
 */
#include "audio/source.h"
#include "tests/support/log_capture.h"
#include "tests/audio/openal_context.h"
#include "tests/support/testpaths.h"
#include "tests/support/watched_fifo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Format of one OpenAL buffer as reported by alGetBufferi; size is in bytes.
struct BufferInfo {
	ALint frequency, bits, channels, size;
};

BufferInfo bufferInfo(unsigned buffer) {
	// Zero-initialised so that any query OpenAL refuses leaves 0 rather than garbage.
	BufferInfo info{};
	alGetBufferi(buffer, AL_FREQUENCY, &info.frequency);
	alGetBufferi(buffer, AL_BITS, &info.bits);
	alGetBufferi(buffer, AL_CHANNELS, &info.channels);
	alGetBufferi(buffer, AL_SIZE, &info.size);
	return info;
}

struct LoadResult {
	bool loaded;
	BufferInfo info;
	int64_t duration;
	std::string log;
};

// Loads one path with source type S and gathers everything a case compares: the result of load,
// the duration, the log text and the buffer's format.
template <class S> LoadResult loadWith(const std::string& path) {
	S source;
	// Started after the source is constructed, so the text holds only what load and the getters
	// log.
	testing_log::LogCapture log;
	const bool loaded = source.load(path.c_str());
	// Duration and log are taken even when load fails, so failing cases can expect 0 and their
	// exact message.
	LoadResult result{loaded, {}, source.getDuration(), log.text()};
	// Buffer name 0 means no buffer was made. Any buffer is deleted once read so that no case
	// leaves buffers in the shared context.
	if(source.getBuffer()) {
		result.info = bufferInfo(source.getBuffer());
		const ALuint buffer = source.getBuffer();
		alDeleteBuffers(1, &buffer);
	}
	return result;
}

LoadResult load(const std::string& path) {
	// The decoder is chosen by suffix alone; any name not ending in ".ogg" goes to WaveSource,
	// including "missing.wav" and "text.wav".
	if(path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0) return loadWith<audio::OggSource>(path);
	return loadWith<audio::WaveSource>(path);
}

// Little-endian, low byte first, as RIFF stores every integer.
void put16(std::vector<unsigned char>& out, unsigned v) {
	out.push_back(v & 0xff);
	out.push_back((v >> 8) & 0xff);
}
void put32(std::vector<unsigned char>& out, unsigned v) {
	put16(out, v & 0xffff);
	put16(out, v >> 16);
}

struct WaveHeader {
	// declaredLength goes into the data chunk's size field, while actualLength is how many sample
	// bytes follow it, so the two can differ to model truncated files.
	unsigned tag, channels, rate, bits, declaredLength, actualLength;
};

// Writes a 44-byte canonical PCM wave header followed by actualLength sample bytes, and returns
// the path written.
std::string writeWave(const std::string& dir, const std::string& name, const WaveHeader& h) {
	std::vector<unsigned char> bytes;
	bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
	// The RIFF size counts everything after itself: 4 for "WAVE", 24 for the fmt chunk and 8 for
	// the data chunk's id and size, hence 36 plus the data.
	put32(bytes, 36 + h.declaredLength);
	bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
	put32(bytes, 16);
	put16(bytes, h.tag);
	put16(bytes, h.channels);
	put32(bytes, h.rate);
	// Byte rate and block align are derived from the other fields, e.g. 44100 Hz, 2 channels, 16
	// bits gives 176400 bytes per second and 4 bytes per frame.
	put32(bytes, h.rate * h.channels * h.bits / 8);
	put16(bytes, h.channels * h.bits / 8);
	put16(bytes, h.bits);
	bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
	put32(bytes, h.declaredLength);
	// Filler sample bytes that vary from byte to byte; their values are never checked.
	for(unsigned i = 0; i < h.actualLength; ++i) bytes.push_back((unsigned char)(i * 37));
	const std::string path = dir + "/" + name;
	FILE* file = fopen(path.c_str(), "wb");
	fwrite(bytes.data(), 1, bytes.size(), file);
	fclose(file);
	return path;
}

} // namespace

TEST(SoundSource, DecodesFixtureFiles) {
	testing_audio::ScopedContext context;
	ASSERT_TRUE(context.valid());

	// Expected durations are in microseconds, e.g. mono16.wav: 1600 bytes / 2 bytes per frame =
	// 800 frames at 8000 Hz = 100000. For six.ogg, 9600 = 800 frames × 6 channels × 2 bytes, and
	// its duration is the same 0.1 s.
	struct Case {
		const char* file;
		bool loaded;
		ALint bits, channels, size;
		int64_t duration;
		const char* log;
	} cases[] = {
	    {"mono16.wav", true, 16, 1, 1600, 100000, ""},
	    {"stereo16.wav", true, 16, 2, 3200, 100000, ""},
	    {"mono8.wav", true, 8, 1, 800, 100000, ""},
	    {"stereo8.wav", true, 8, 2, 1600, 100000, ""},
	    // The header promises 1600 bytes; the file holds 756
	    {"truncated.wav", true, 16, 1, 756, 47250, "Warning: truncated\n"},
	    {"mono24.wav", false, 0, 0, 0, 0, "24 bit wav files unsupported\n"},
	    {"text.wav", false, 0, 0, 0, 0, ""},
	    {"missing.wav", false, 0, 0, 0, 0, ""},
	    {"mono.ogg", true, 16, 1, 3200, 200000, ""},
	    {"stereo.ogg", true, 16, 2, 6400, 200000, ""},
	    // Any channel count other than one is uploaded as 16-bit stereo
	    {"six.ogg", true, 16, 2, 9600, 100000, ""},
	    // Opens, but the pages that would hold samples are cut off
	    {"truncated.ogg", false, 0, 0, 0, 0, ""},
	    {"text.ogg", false, 0, 0, 0, 0, ""},
	    {"missing.ogg", false, 0, 0, 0, 0, ""},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.file);
		const LoadResult r = load(testing_paths::data(std::string("audio/") + c.file));
		EXPECT_EQ(r.loaded, c.loaded);
		EXPECT_EQ(r.log, c.log);
		// Failed loads are checked only for their result and log; their buffer fields would be the
		// zeroes set by LoadResult.
		if(!c.loaded) continue;
		// Every fixture is recorded at 8000 Hz, so the rate is fixed rather than part of each
		// case.
		EXPECT_EQ(r.info.frequency, 8000);
		EXPECT_EQ(r.info.bits, c.bits);
		EXPECT_EQ(r.info.channels, c.channels);
		EXPECT_EQ(r.info.size, c.size);
		EXPECT_EQ(r.duration, c.duration);
	}
}

TEST(SoundSource, ChecksWaveHeaders) {
	testing_audio::ScopedContext context;
	ASSERT_TRUE(context.valid());
	const std::string dir = testing_paths::scratch("audio_wave_headers");

	// Worked examples: absurd.wav declares 0xffffffff bytes but holds 40, giving 20 frames = 2500
	// µs; odd_stereo.wav's 43 bytes hold ten 4-byte frames = 40 bytes = 1250 µs.
	struct Case {
		const char* name;
		WaveHeader header;
		bool loaded;
		ALint size;
		int64_t duration;
		const char* log;
	} cases[] = {
	    {"second.wav", {1, 2, 44100, 16, 176400, 176400}, true, 176400, 1000000, ""},
	    {"float.wav", {3, 1, 8000, 16, 16, 16}, false, 0, 0, ""},
	    {"three.wav", {1, 3, 8000, 16, 18, 18}, false, 0, 0, ""},
	    {"four_bit.wav", {1, 1, 8000, 4, 16, 16}, false, 0, 0, ""},
	    {"zero_bit.wav", {1, 1, 8000, 0, 16, 16}, false, 0, 0, ""},
	    {"rate0.wav", {1, 1, 0, 16, 16, 16}, false, 0, 0, ""},
	    {"absurd.wav", {1, 1, 8000, 16, 0xffffffffu, 40}, true, 40, 2500, "Warning: truncated\n"},
	    {"empty_data.wav", {1, 1, 8000, 16, 100, 0}, false, 0, 0, "Warning: truncated\n"},
	    // Partial frames at the end are dropped rather than refused by OpenAL
	    {"odd_stereo.wav", {1, 2, 8000, 16, 43, 43}, true, 40, 1250, ""},
	    {"odd_mono.wav", {1, 1, 8000, 16, 41, 41}, true, 40, 2500, ""},
	    {"odd_stereo8.wav", {1, 2, 8000, 8, 41, 41}, true, 40, 2500, ""},
	    {"no_data.wav", {1, 1, 8000, 16, 0, 0}, true, 0, 0, ""},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Each case writes its own file into the scratch directory, so the names must stay
		// distinct.
		const LoadResult r = load(writeWave(dir, c.name, c.header));
		EXPECT_EQ(r.loaded, c.loaded);
		EXPECT_EQ(r.log, c.log);
		// Size and duration are compared for failures too, where both must stay 0.
		EXPECT_EQ(r.info.size, c.size);
		EXPECT_EQ(r.duration, c.duration);
	}

	// Files shorter than the header, and ones with the wrong magic
	const std::string shortPath = dir + "/short.wav";
	// Sixteen bytes: the RIFF id, a zero size and the start of the fmt chunk id, with nothing
	// after it.
	FILE* file = fopen(shortPath.c_str(), "wb");
	fwrite("RIFF\0\0\0\0WAVEfmt ", 1, 16, file);
	fclose(file);
	EXPECT_FALSE(load(shortPath).loaded);
}

// A RIFF file from chunks given as id and body; odd bodies get their pad byte
std::string writeChunks(const std::string& path, const std::vector<std::pair<std::string, std::string>>& chunks) {
	// The chunk size field counts only the body; the pad byte added for odd bodies is counted in
	// the RIFF size but not here.
	std::vector<unsigned char> body;
	for(const auto& c : chunks) {
		body.insert(body.end(), c.first.begin(), c.first.end());
		put32(body, (unsigned)c.second.size());
		body.insert(body.end(), c.second.begin(), c.second.end());
		if(c.second.size() & 1) body.push_back(0);
	}
	std::vector<unsigned char> bytes = {'R', 'I', 'F', 'F'};
	// 4 for the "WAVE" id plus every chunk with its pad.
	put32(bytes, 4 + (unsigned)body.size());
	bytes.insert(bytes.end(), {'W', 'A', 'V', 'E'});
	bytes.insert(bytes.end(), body.begin(), body.end());
	FILE* file = fopen(path.c_str(), "wb");
	fwrite(bytes.data(), 1, bytes.size(), file);
	fclose(file);
	return path;
}

// Builds a 16-byte PCM fmt body. A nonzero extra appends a 16-bit zero extension size and then
// extra − 2 more zero bytes, so extra 2 gives 18 bytes and extra 6 gives 22.
std::string formatBody(unsigned channels, unsigned rate, unsigned bits, unsigned extra = 0) {
	std::vector<unsigned char> f;
	put16(f, 1);
	put16(f, channels);
	put32(f, rate);
	put32(f, rate * channels * bits / 8);
	put16(f, channels * bits / 8);
	put16(f, bits);
	if(extra) put16(f, 0);
	f.resize(f.size() + (extra > 2 ? extra - 2 : 0), 0);
	return std::string(f.begin(), f.end());
}

TEST(SoundSource, WaveChunksBeforeTheSamplesAreSkipped) {
	testing_audio::ScopedContext context;
	ASSERT_TRUE(context.valid());
	const std::string dir = testing_paths::scratch("audio_wave_chunks");
	const std::string samples(800, '\x11');
	// An INFO list naming the software, as sox and many editors write before the samples
	const std::string list("INFOISFT\x0e\0\0\0Lavf58.76.100\0", 26);
	// Body of a fact chunk; only its presence before the data chunk matters here.
	const std::string fact = std::string("\x90\x01\0\0", 4);
	// Three bytes, so writeChunks pads it and the reader must skip the pad to find the data chunk.
	const std::string odd = "abc";

	// 800 sample bytes: 16-bit mono is 400 frames = 50000 µs, 8-bit stereo is also 400 frames, and
	// 8-bit mono in long_format.wav is 800 frames = 100000 µs.
	struct Case {
		const char* name;
		std::vector<std::pair<std::string, std::string>> chunks;
		bool loaded;
		ALint size;
		int64_t duration;
	} cases[] = {
	    {"canonical.wav", {{"fmt ", formatBody(1, 8000, 16)}, {"data", samples}}, true, 800, 50000},
	    {"list.wav", {{"fmt ", formatBody(1, 8000, 16)}, {"LIST", list}, {"data", samples}}, true, 800, 50000},
	    {"fact.wav", {{"fmt ", formatBody(1, 8000, 16, 2)}, {"fact", fact}, {"data", samples}}, true, 800, 50000},
	    {"list_first.wav", {{"LIST", list}, {"fmt ", formatBody(2, 8000, 8)}, {"data", samples}}, true, 800, 50000},
	    {"odd_chunk.wav", {{"fmt ", formatBody(1, 8000, 16)}, {"junk", odd}, {"data", samples}}, true, 800, 50000},
	    {"long_format.wav", {{"fmt ", formatBody(1, 8000, 8, 6)}, {"data", samples}}, true, 800, 100000},
	    {"data_first.wav", {{"data", samples}, {"fmt ", formatBody(1, 8000, 16)}}, false, 0, 0},
	    {"no_data.wav", {{"fmt ", formatBody(1, 8000, 16)}, {"LIST", list}}, false, 0, 0},
	    {"short_format.wav", {{"fmt ", formatBody(1, 8000, 16).substr(0, 14)}, {"data", samples}}, false, 0, 0},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const LoadResult r = load(writeChunks(dir + "/" + c.name, c.chunks));
		EXPECT_EQ(r.loaded, c.loaded);
		// None of these inputs, failing or not, should log anything.
		EXPECT_EQ(r.log, "");
		EXPECT_EQ(r.info.size, c.size);
		EXPECT_EQ(r.duration, c.duration);
	}
}

// Opening a FIFO for reading blocks until a writer appears, so load must refuse a named pipe
// without opening it; the watched FIFO reports whether anyone did.
TEST(SoundSource, NamedPipesAreNotOpened) {
	testing_audio::ScopedContext context;
	ASSERT_TRUE(context.valid());
	const std::string dir = testing_paths::scratch("audio_fifo");
	for(const char* name : {"pipe.wav", "pipe.ogg"}) {
		testing_fifo::WatchedFifo fifo(dir + "/" + name);
		ASSERT_TRUE(fifo.made());
		EXPECT_FALSE(load(fifo.path()).loaded) << name;
		EXPECT_FALSE(fifo.opened()) << name;
	}
}

// Needs no OpenAL context, since stream fails before any buffer is touched.
TEST(SoundSource, StreamIsNotSupported) {
	audio::WaveSource source;
	testing_log::LogCapture log;
	EXPECT_FALSE(source.stream());
	EXPECT_EQ(log.text(), "Streaming not supported by format\n");
}
