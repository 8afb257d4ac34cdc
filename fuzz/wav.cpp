// Fuzz target: the WAV reader, decoding into an OpenAL buffer on the null driver.
#include "audio/source.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The file name includes the process id, so parallel fuzzing processes that share /tmp each write
// their own file.
static std::string s_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	// The null driver lets OpenAL open a device and create buffers without sound hardware; it has
	// to be chosen before the device opens.
	setenv("ALSOFT_DRIVERS", "null", 1);
	ALCdevice* device = alcOpenDevice(nullptr);
	if(device) alcMakeContextCurrent(alcCreateContext(device, nullptr));
	s_path = "/tmp/fuzz_wav_" + std::to_string(getpid()) + ".wav";
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FILE* file = fopen(s_path.c_str(), "wb");
	if(!file) return 0;
	fwrite(data, 1, size, file);
	fclose(file);

	audio::WaveSource source;
	// A buffer is deleted only after a successful load, so no input leaves a buffer behind.
	if(source.load(s_path.c_str())) {
		const ALuint buffer = source.getBuffer();
		alDeleteBuffers(1, &buffer);
	}
	return 0;
}
