// Looks at the windows of an X server from outside the program that made them.
#pragma once

#include <string>

namespace testing_x {
// The size of the first window of that name (WM_NAME) on the display; false when the display
// cannot be opened or no window has the name
bool windowSize(const std::string& display, const char* name, int& width, int& height);
} // namespace testing_x
