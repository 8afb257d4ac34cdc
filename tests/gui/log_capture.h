// Captures what the GUI logs, without the colour escapes the log puts around errors.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace testing_gui {

inline void startLogCapture() { testing::internal::CaptureStdout(); }

inline std::string endLogCapture() {
	fflush(stdout);
	const std::string raw = testing::internal::GetCapturedStdout();
	std::string text;
	for(size_t i = 0; i < raw.size(); ++i) {
		if(raw[i] == '\x1b') {
			while(i < raw.size() && raw[i] != 'm') ++i;
			continue;
		}
		text += raw[i];
	}
	return text;
}

} // namespace testing_gui
