/*
 * Decodes WAV and Ogg Vorbis files completely into one OpenAL buffer each and attaches the result
 * to a Sound. System::loadSource picks a decoder from the file name's last four characters and
 * keeps the source on the sound only when its load succeeds. Each loader reads the whole body,
 * passes it through upload, which drops any trailing partial frame, and records the duration in
 * microseconds. unloadSource deletes the OpenAL buffer itself before deleting the source.
 */
#include "audio/source.h"
#include "audio/system.h"
#include "base/src/file.h"
#include "base/src/log.h"

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace audio {

// Ordered by the SourceFormat index, so alFormats[i] and the sizes in frameSize describe the same
// format.
static const ALenum alFormats[4] = {AL_FORMAT_MONO8, AL_FORMAT_STEREO8, AL_FORMAT_MONO16, AL_FORMAT_STEREO16};

unsigned frameSize(int format) {
	static const unsigned sizes[4] = {1, 2, 2, 4};
	// An index outside 0 to 3 counts as one byte per frame, so trimming to whole frames changes
	// nothing.
	return format >= 0 && format < 4 ? sizes[format] : 1;
}

bool Source::stream() {
	logPrint("Streaming not supported by format\n");
	return false;
}

bool Source::createBuffer() {
	alGenBuffers(1, &m_buffer);
	return alGetError() != AL_NO_ERROR;
}

unsigned Source::upload(unsigned bytes, int format, unsigned rate, const void* data) {
	// For example, 1003 bytes of 16-bit stereo (4-byte frames) upload as 1000.
	bytes -= bytes % frameSize(format);
	alBufferData(m_buffer, alFormats[format], data, (ALsizei)bytes, (ALsizei)rate);
	const ALenum error = alGetError();
	if(error != AL_NO_ERROR) logPrint("OpenAL Error %x\n", error);
	return bytes;
}

// ---------------------------------------------------------------------------------

static unsigned readU16(const unsigned char* p) { return p[0] | p[1] << 8; }
static unsigned readU32(const unsigned char* p) {
	return (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

// Walks the RIFF chunks from the current position to the one with the given id, skipping
// others ("LIST", "fact" and whatever editors add); leaves the file at its body and gives
// its length. False when the file ends first.
static bool findChunk(FILE* file, const char* id, unsigned* length) {
	unsigned char header[8];
	// A short read at the end of the file ends the walk.
	while(fread(header, 1, sizeof(header), file) == sizeof(header)) {
		const unsigned size = readU32(header + 4);
		if(memcmp(header, id, 4) == 0) {
			*length = size;
			return true;
		}
		// Chunk bodies are padded to an even length
		const int64_t skip = (int64_t)size + (size & 1);
		// A 7-byte body is skipped as 8 bytes; widening to 64 bits first keeps a size of
		// 0xffffffff plus its pad byte from wrapping.
		if(fseeko(file, (off_t)skip, SEEK_CUR) != 0) return false;
	}
	return false;
}

bool WaveSource::load(const char* path) {
	FILE* file = base::openRegularFile(path, "rb");
	if(!file) return false;

	// RIFF header, then the format chunk somewhere before the data chunk
	unsigned char riff[12];
	unsigned char format[16];
	unsigned formatLength = 0;
	// Only the first 16 bytes of the format chunk are read: tag, channels, rate, byte rate, block
	// align and bits.
	if(fread(riff, 1, sizeof(riff), file) != sizeof(riff) || memcmp(riff, "RIFF", 4) != 0 ||
	   memcmp(riff + 8, "WAVE", 4) != 0 || !findChunk(file, "fmt ", &formatLength) || formatLength < sizeof(format) ||
	   fread(format, 1, sizeof(format), file) != sizeof(format)) {
		fclose(file);
		return false;
	}
	const unsigned formatTag = readU16(format);
	const unsigned channels = readU16(format + 2);
	const unsigned rate = readU32(format + 4);
	const unsigned bits = readU16(format + 14);

	if(bits > 16) {
		logPrint("%d bit wav files unsupported\n", (int)bits);
		fclose(file);
		return false;
	}
	// Skips any extension past those 16 bytes plus the pad byte, so the search for the data chunk
	// starts at the next chunk; an 18-byte format chunk skips 2.
	const int64_t formatRest = (int64_t)formatLength - (int64_t)sizeof(format) + (formatLength & 1);
	unsigned declared = 0;
	// Only format tag 1, uncompressed PCM, is accepted.
	if((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || formatTag != 1 || rate == 0 ||
	   fseeko(file, (off_t)formatRest, SEEK_CUR) != 0 || !findChunk(file, "data", &declared)) {
		fclose(file);
		return false;
	}

	// A header may promise more than the file holds; never allocate or upload past it
	unsigned length = declared;
	const int64_t available = base::remainingBytes(file);
	// A negative count means the remaining size could not be measured.
	if(available < 0) {
		fclose(file);
		return false;
	}
	if(length > (uint64_t)available) {
		logPrint("Warning: truncated\n");
		length = (unsigned)available;
	}
	// 8 bits give 0 and 16 bits give 1, so 16-bit stereo is 1 * 2 + 2 - 1 = 3, FORMAT_STEREO16.
	const int formatIndex = (int)(bits / 16) * 2 + (int)channels - 1;
	length -= length % frameSize(formatIndex);
	// A body that promises data but holds less than one frame fails, while a declared empty body
	// loads as an empty buffer.
	if(length == 0 && declared != 0) {
		fclose(file);
		return false;
	}

	// At least one byte, so an empty body still gets a block.
	unsigned char* data = (unsigned char*)malloc(length ? length : 1);
	if(!data) {
		fclose(file);
		return false;
	}
	// fread may return fewer bytes than asked, so the count is trimmed to whole frames again.
	length = (unsigned)fread(data, 1, length, file);
	length -= length % frameSize(formatIndex);

	createBuffer();
	upload(length, formatIndex, rate, data);
	// For example, 176400 bytes of 16-bit stereo at 44100 Hz give 176400 * 1000000 / 4 / 44100 =
	// 1000000 microseconds; the 64-bit product keeps length * 1000000 from overflowing.
	m_duration = (int64_t)((uint64_t)length * 1000000ull / (channels * bits / 8) / rate);

	free(data);
	fclose(file);
	return true;
}

// ---------------------------------------------------------------------------------

bool OggSource::load(const char* path) {
	FILE* file = base::openRegularFile(path, "rb");
	if(!file) return false;

	OggVorbis_File vf;
	// A failed ov_open leaves the file for us to close.
	if(ov_open(file, &vf, nullptr, 0) < 0) {
		fclose(file);
		return false;
	}
	// From here the decoder owns the file and ov_clear closes it

	const vorbis_info* info = ov_info(&vf, -1);
	const ogg_int64_t samples = ov_pcm_total(&vf, -1);
	if(!info || info->channels <= 0 || info->rate <= 0 || samples < 0) {
		ov_clear(&vf);
		return false;
	}
	const int channels = info->channels;
	const long rate = info->rate;
	const int format = channels == 1 ? FORMAT_MONO16 : FORMAT_STEREO16;

	// OpenAL takes a buffer size as an int; a stream claiming more is not a sound we can use
	const uint64_t expected = (uint64_t)samples * (uint64_t)channels * 2u;
	// The division catches a product that wrapped in 64 bits; for example, 10 s of stereo at 44100
	// Hz is 441000 samples * 4 = 1764000 bytes.
	if(expected > (uint64_t)INT_MAX || (samples > 0 && expected / (uint64_t)samples != (uint64_t)channels * 2u)) {
		logPrint("Error: Sound '%s' is too long\n", path);
		ov_clear(&vf);
		return false;
	}
	char* data = (char*)malloc(expected ? (size_t)expected : 1);
	if(!data) {
		ov_clear(&vf);
		return false;
	}

	uint64_t read = 0;
	int bitstream = 0;
	while(read < expected) {
		// Little-endian, 2-byte, signed samples, decoded in as many pieces as the library returns;
		// zero or a negative result ends the loop.
		const long got = ov_read(&vf, data + read, (int)(expected - read), 0, 2, 1, &bitstream);
		if(got <= 0) break;
		read += (uint64_t)got;
	}
	if(read < expected) logPrint("Warning: truncated\n");

	// When nothing was decoded, no buffer is made and the load fails.
	if(read > 0) {
		createBuffer();
		upload((unsigned)read, format, (unsigned)rate, data);
		m_duration = (int64_t)(expected * 1000000ull / (uint64_t)(channels * 2) / (uint64_t)rate);
	}

	free(data);
	ov_clear(&vf);
	return read > 0;
}

} // namespace audio

// ---------------------------------------------------------------------------------

namespace audio {

bool System::loadSource(Sound* sound) {
	if(!sound || !sound->file[0]) return false;
	// A source that is already loaded is reused.
	if(sound->source) return true;
	logPrint("Load %s\n", sound->file);

	const size_t length = strlen(sound->file);
	// The comparison is case-sensitive, and a name shorter than four characters matches neither
	// extension.
	const char* extension = length >= 4 ? sound->file + length - 4 : "";
	Source* source = nullptr;
	if(strcmp(extension, ".wav") == 0)
		source = new WaveSource();
	else if(strcmp(extension, ".ogg") == 0)
		source = new OggSource();
	else {
		logPrint("No plugin for source '%s'\n", sound->file);
		return false;
	}

	if(!source->load(sound->file)) {
		logPrint("Failed to load sound '%s'\n", sound->file);
		delete source;
		return false;
	}
	sound->source = source;
	return true;
}

void System::unloadSource(Sound* sound) {
	if(!sound || !sound->source) return;
	// The Source destructor leaves the buffer alone, so it is deleted here first.
	const ALuint buffer = sound->source->getBuffer();
	alDeleteBuffers(1, &buffer);
	delete sound->source;
	sound->source = nullptr;
}

} // namespace audio
