/*
 * Checks that logPrint colours a line with ANSI escapes according to the first word of its format
 * and returns the length of the message alone. Also checks that parseInt and parseUnsigned read
 * decimal, octal and hex texts and clamp on overflow.
 */
#include "base/src/log.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The flush puts buffered output into the capture before the capture ends.
std::string printed(const char* format, const char* argument) {
	testing::internal::CaptureStdout();
	logPrint(format, argument);
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

// Matching is case-sensitive and looks only at the start of the format. "Error" gives red even as
// "ErrorX", "Warning" gives yellow but "Warn" does not, and a leading '[' gives blue. A leading
// space or any other first word stays plain.
TEST(LogPrint, ColoursByTheFirstWordOfTheFormat) {
	const struct {
		const char* format;
		const char* expected;
	} cases[] = {
	    {"Error: %s\n", "\x1b[1;31mError: x\n\x1b[0m"},
	    {"ErrorX %s\n", "\x1b[1;31mErrorX x\n\x1b[0m"},
	    {"error: %s\n", "error: x\n"},
	    {"Warning%s", "\x1b[1;33mWarningx\x1b[0m"},
	    {"Warn: %s\n", "Warn: x\n"},
	    {"[Resized to %s]\n", "\x1b[1;34m[Resized to x]\n\x1b[0m"},
	    {" [Resized to %s]\n", " [Resized to x]\n"},
	    {"Material Error: %s\n", "Material Error: x\n"},
	};
	for(const auto& c : cases) EXPECT_EQ(printed(c.format, "x"), c.expected) << c.format;
}

TEST(LogPrint, ReturnsTheMessageLengthWithoutEscapes) {
	testing::internal::CaptureStdout();
	// "Error: 42\n" is 10 characters, and the colour escapes are not counted.
	EXPECT_EQ(logPrint("Error: %d\n", 42), 10);
	testing::internal::GetCapturedStdout();
}

// '#' and "0x" mean hex, and a leading 0 means octal. Leading spaces are skipped, and parsing
// stops at the first bad character. Out-of-range values clamp to the int limits, "#ffffffff"
// included.
TEST(ParseNumbers, SignedTexts) {
	const struct {
		const char* text;
		int expected;
	} cases[] = {
	    {"#10", 16},
	    {"010", 8},
	    {"10", 10},
	    {"0x10", 16},
	    {"0X1f", 31},
	    {"-5", -5},
	    {"#", 0},
	    {"", 0},
	    {"  42abc", 42},
	    {"#ff8000", 0xff8000},
	    {"#ffffffff", 2147483647},
	    {"99999999999", 2147483647},
	    {"-99999999999", -2147483647 - 1},
	    {"-2147483648", -2147483647 - 1},
	    {"abc", 0},
	    {"+7", 7},
	};
	for(const auto& c : cases) EXPECT_EQ(parseInt(c.text), c.expected) << '"' << c.text << '"';
}

// "-1" and "-2" wrap to the top of the unsigned range, while texts that are too large clamp to
// 4294967295.
TEST(ParseNumbers, UnsignedTexts) {
	const struct {
		const char* text;
		unsigned expected;
	} cases[] = {
	    {"#FF", 255u},
	    {"#ffffffff", 4294967295u},
	    {"4294967296", 4294967295u},
	    {"-1", 4294967295u},
	    {"-2", 4294967294u},
	    {"0x10", 16u},
	    {"", 0u},
	    {"017", 15u},
	    {"123456789012345678901234", 4294967295u},
	};
	for(const auto& c : cases) EXPECT_EQ(parseUnsigned(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
