// Fuzz target: the GUI definition-file reader over arbitrary XML text. Every widget kind is
// registered and every section taken. Parsing needs no window: the renderer here keeps its
// image table without textures and reads no files, so a definition naming any path (a device,
// a huge file) cannot stall the run. Nothing is drawn.
#include "src/gui/registry.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TableOnlyRenderer : public gui::Renderer {
public:
	int addImage(const char* name, int w, int h, int channels, const uint8_t* pixels, bool clamp) override {
		(void)pixels;
		(void)clamp;
		if(w <= 0 || h <= 0 || channels < 1 || channels > 4) return -1;
		return gui::Renderer::addImage(name, w, h, 0u);
	}
	// The only image file there is: a 4 by 4 image
	int loadImage(const char* file) override {
		if(!file || strcmp(file, "seed.png") != 0) return -1;
		const unsigned char pixels[4 * 4 * 4] = {};
		return addImage(file, 4, 4, 4, pixels, false);
	}
	int generateImage(const char* name, const gui::GeneratedImageDesc& desc) override {
		int w = 0, h = 0;
		const std::vector<unsigned char> pixels = gui::drawGeneratedImage(desc, w, h);
		if(pixels.size() != (size_t)w * h * 4) __builtin_trap();
		const int index = findImage(name);
		if(index >= 0) {
			replaceImage(index, w, h, 0u);
			return index;
		}
		return gui::Renderer::addImage(name, w, h, 0u);
	}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	// The reader logs every font, skin and fault it meets
	if(!freopen("/dev/null", "w", stdout)) return 0;
	gui::registerWidgetClasses();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const std::string text((const char*)data, size);
	gui::Root root(640, 480, new TableOnlyRenderer());
	root.loadString(text.c_str());
	// A second load over the first replaces skins, fonts, icon lists and templates by name
	root.loadString(text.c_str(), root.getRootWidget());
	return 0;
}
