// Fuzz target: the GUI's CPU image work over arbitrary numbers. The first bytes choose
// between cutting an image font out of the remaining bytes as pixels and drawing a
// generated skin image from a description read out of them.
#include "src/gui/font.h"
#include "src/gui/renderer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	if(!freopen("/dev/null", "w", stdout)) return 0;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if(size < 4) return 0;
	const int mode = data[0] & 1;
	if(mode == 0) {
		// Image font: width from byte 1, bytes per pixel 1..4, an optional order text
		const int width = data[1] % 64 + 1;
		const int bytes = data[2] % 4 + 1;
		const bool ordered = data[3] & 1;
		const std::string order = ordered ? std::string((const char*)data + 4, std::min<size_t>(size - 4, 8)) : "";
		const size_t offset = 4 + (ordered ? order.size() : 0);
		const size_t pixelBytes = size - offset;
		const int height = (int)(pixelBytes / (size_t)(width * bytes));
		if(height <= 0) return 0;
		gui::Font font;
		font.loadImageFont(data + offset, width, height, bytes, ordered ? order.c_str() : nullptr);
		font.measure("The quick\nbrown fox", 0, -1);
		font.measure("abc", 40, 2);
		return 0;
	}
	if(size < 12) return 0;
	gui::GeneratedImageDesc desc;
	desc.selected = data[1] & 1;
	desc.glyphSize = (int8_t)data[2] % 40;
	desc.radius = (int8_t)data[3] % 40;
	desc.lineWidth = (int8_t)data[4] % 50;
	desc.core = Point((int8_t)data[5] % 40, (int8_t)data[6] % 40);
	for(int c = 0; c < 4; ++c) desc.corners[c] = (gui::CornerStyle)((data[7] >> (c * 2)) & 3);
	for(int s = 0; s < 8; ++s) {
		desc.states[s].line = 0xff000000u | data[8] * (s + 1);
		desc.states[s].back = 0x80000000u | data[9] * (s + 1);
	}
	int w = 0, h = 0;
	const std::vector<unsigned char> pixels = gui::drawGeneratedImage(desc, w, h);
	if(pixels.size() != (size_t)w * h * 4) __builtin_trap();
	return 0;
}
