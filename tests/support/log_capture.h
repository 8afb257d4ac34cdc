// Captures what the code under test prints to standard output, without the log's colour codes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace testing_log {

inline std::string stripColours(const std::string& text) {
	std::string plain;
	for(size_t i = 0; i < text.size(); ++i) {
		if(text[i] == '\x1b') {
			const size_t end = text.find('m', i);
			if(end != std::string::npos) {
				i = end;
				continue;
			}
		}
		plain += text[i];
	}
	return plain;
}

// Passes when text holds part; the failure shows both
inline testing::AssertionResult contains(const std::string& text, const std::string& part) {
	if(text.find(part) != std::string::npos) return testing::AssertionSuccess();
	return testing::AssertionFailure() << "\"" << part << "\" not in:\n" << text;
}

class LogCapture {
public:
	LogCapture() { testing::internal::CaptureStdout(); }
	~LogCapture() {
		if(!m_done) testing::internal::GetCapturedStdout();
	}
	// Ends the capture and returns what was printed
	std::string text() {
		fflush(stdout);
		m_done = true;
		return stripColours(testing::internal::GetCapturedStdout());
	}

private:
	bool m_done = false;
};

} // namespace testing_log
