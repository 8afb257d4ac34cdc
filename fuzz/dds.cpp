// Fuzz target: the DDS reader over arbitrary bytes, then flipping, decompressing and writing
// what it read.
#include "base/src/dds.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

static int s_output = -1;
static std::string s_outputPath;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	if(!freopen("/dev/null", "w", stdout)) return 0;
	s_output = memfd_create("fuzz_dds", 0);
	s_outputPath = "/proc/self/fd/" + std::to_string(s_output);
	return 0;
}

static uint32_t field(const uint8_t* data, size_t size, size_t offset) {
	if(offset + 4 > size) return 0;
	return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 | (uint32_t)data[offset + 3] << 24;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// Headers the reader accepts may still promise up to a gigabyte of zero-filled levels;
	// those cost time without reaching new code, so keep the pictures small here.
	const uint64_t width = field(data, size, 16), height = field(data, size, 12), depth = field(data, size, 24);
	const uint64_t pixels = width * height * (depth ? depth : 1);
	if(width <= 16384 && height <= 16384 && depth <= 16384 && pixels > (1u << 16)) return 0;

	if(size == 0) return 0;
	FILE* file = fmemopen((void*)data, size, "rb");
	if(!file) return 0;
	base::DDSImage image = base::DDSImage::read(file);
	fclose(file);
	if(!image.m_format) return 0;

	image.flip();
	if(s_output >= 0 && ftruncate(s_output, 0) == 0) image.save(s_outputPath.c_str());
	image.decompress();
	image.flip();
	return 0;
}
