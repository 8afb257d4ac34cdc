// Main of the GL test program: one hidden window with a compatibility context for the
// whole process, made before the first test and destroyed after the last.
#include "tests/support/gl_environment.h"

#include "base/src/opengl.h"
#include "base/src/sdlwindow.h"

#include <cstdio>

namespace {
base::SDLWindow* window = nullptr;
bool contextReady = false;

class GLEnvironment : public testing::Environment {
public:
	void SetUp() override {
		window = new base::SDLWindow(256, 256, false, 32, 24, 0);
		window->setHidden(true);
		contextReady = window->create() && window->makeCurrent();
		if(contextReady)
			window->initGL();
		else
			printf("GL tests: no OpenGL context, GL tests are skipped\n");
	}
	void TearDown() override {
		delete window;
		window = nullptr;
		contextReady = false;
	}
};
} // namespace

namespace testing_gl {
bool hasContext() { return contextReady; }

void restoreContext() {
	if(window && contextReady) window->makeCurrent();
}

void readPixel(int x, int y, unsigned char rgba[4]) {
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
} // namespace testing_gl

// Mesa, the X client libraries and D-Bus keep allocations past exit, so leak detection is
// off in the GL test programs only (AddressSanitizer's other checks stay on).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
	testing::InitGoogleTest(&argc, argv);
	testing::AddGlobalTestEnvironment(new GLEnvironment);
	return RUN_ALL_TESTS();
}
