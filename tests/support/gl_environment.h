// The GL test program's one hidden window and compatibility context.
// GL tests start with GL_TEST_REQUIRE_CONTEXT(); without a display they are skipped.
#pragma once
#include <gtest/gtest.h>

namespace testing_gl {
bool hasContext();
// Reads back the RGBA pixel at (x, y) of the current read buffer, y from the bottom.
void readPixel(int x, int y, unsigned char rgba[4]);
// Makes the shared context current again after a test made a window of its own
void restoreContext();
} // namespace testing_gl

#define GL_TEST_REQUIRE_CONTEXT()                                                                                      \
	do {                                                                                                               \
		if(!testing_gl::hasContext()) GTEST_SKIP() << "no OpenGL context (no display)";                                \
	} while(0)
