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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// The reader refuses a header that promises much more than the input holds, so even the
	// largest pictures cost memory only in proportion to the input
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
