// Shared helpers of the script tests: run a script into a root, print trees on one line,
// capture the log without its colour codes.
#pragma once

#include "script/parser.h"
#include "script/script.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <string>

namespace script_testing {

// Printed on one line, deep enough for every fixture
inline std::string print(const script::Variable& v) { return v.format(16, true, false, 0).c_str(); }

inline std::string stripColours(const std::string& text) {
	std::string out;
	for(size_t i = 0; i < text.size(); ++i) {
		if(text[i] == '\x1b') {
			while(i < text.size() && text[i] != 'm') ++i;
			continue;
		}
		out += text[i];
	}
	return out;
}

inline void startLog() {
	fflush(stdout);
	testing::internal::CaptureStdout();
}

inline std::string endLog() {
	fflush(stdout);
	return stripColours(testing::internal::GetCapturedStdout());
}

// Compiles and runs the text in root; returns the log
inline std::string run(const char* text, script::Variable& root) {
	startLog();
	script::Script s;
	s.compile(text);
	s.run(root);
	return endLog();
}

} // namespace script_testing
