// Captures what the GUI logs, without the colour escapes the log puts around errors.
#pragma once

#include "tests/support/log_capture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace testing_gui {

inline void startLogCapture() { testing::internal::CaptureStdout(); }

inline std::string endLogCapture() {
	fflush(stdout);
	return testing_log::stripColours(testing::internal::GetCapturedStdout());
}

} // namespace testing_gui
