// Sound sources: one sound file decoded completely into one OpenAL buffer.
// A source knows how long its decoded sound lasts (in microseconds), which playback uses to
// schedule end events. Nothing is streamed. Every call needs a current OpenAL context, so
// sources are only made and used on the audio thread.
#pragma once

#include <cstdint>

namespace audio {

// Indices into the OpenAL buffer formats: (bits / 16) * 2 + channels - 1
enum SourceFormat { FORMAT_MONO8 = 0, FORMAT_STEREO8 = 1, FORMAT_MONO16 = 2, FORMAT_STEREO16 = 3 };

class Source {
public:
	Source() : m_buffer(0), m_duration(0) {}
	// Leaves the buffer alone: whoever unloads the sound deletes it
	virtual ~Source() {}
	// Decodes the file into the buffer
	virtual bool load(const char* path) = 0;
	// Logs "Streaming not supported by format\n"; no format streams
	virtual bool stream();
	virtual void rewind() {}
	virtual void seek(int) {}

	unsigned getBuffer() const { return m_buffer; }
	// Microseconds of decoded sound
	int64_t getDuration() const { return m_duration; }

protected:
	// Returns true when OpenAL reported an error
	bool createBuffer();
	// Uploads whole frames only: a trailing partial frame is dropped, since OpenAL
	// refuses a size that is not a multiple of the frame size. Returns the bytes uploaded.
	unsigned upload(unsigned bytes, int format, unsigned rate, const void* data);

	unsigned m_buffer;
	int64_t m_duration;
};

// RIFF/WAVE with uncompressed 8- or 16-bit PCM, mono or stereo. The chunks are walked to the
// format chunk and then to the data chunk, so chunks before the samples ("LIST", "fact")
// are skipped rather than played; the canonical 44-byte header is the plainest case.
class WaveSource : public Source {
public:
	bool load(const char* path) override;
};

// Ogg Vorbis through libvorbisfile, decoded to 16-bit samples.
class OggSource : public Source {
public:
	bool load(const char* path) override;
};

// Bytes per frame of a format index
unsigned frameSize(int format);

} // namespace audio
