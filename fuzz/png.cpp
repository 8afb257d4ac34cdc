// Fuzz target: the PNG reader over arbitrary bytes, handed over as an in-memory file.
#include "base/src/image.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

static int s_file = -1;
static std::string s_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	if(!freopen("/dev/null", "w", stdout)) return 0;
	s_file = memfd_create("fuzz_png", 0);
	s_path = "/proc/self/fd/" + std::to_string(s_file);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if(s_file < 0 || ftruncate(s_file, 0) != 0) return 0;
	if(pwrite(s_file, data, size, 0) != (ssize_t)size) return 0;

	const base::Image image = base::Image::loadPNG(s_path.c_str());
	if(image.m_data) {
		// Every byte of the promised buffer must be readable
		unsigned sum = 0;
		const unsigned long bytes = image.getSize();
		for(unsigned long i = 0; i < bytes; ++i) sum += image.m_data[i];
		if(sum == 0xffffffffu) printf("%u\n", sum);
	}
	return 0;
}
