#include "base/src/log.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int logPrint(const char* format, ...) {
	const char* colour = nullptr;
	if(strncmp(format, "Error", 5) == 0)
		colour = "\x1b[1;31m";
	else if(strncmp(format, "Warning", 7) == 0)
		colour = "\x1b[1;33m";
	else if(format[0] == '[')
		colour = "\x1b[1;34m";

	// Another thread's print between the colour and its reset would take on the colour
	flockfile(stdout);
	if(colour) fputs(colour, stdout);
	va_list args;
	va_start(args, format);
	const int count = vprintf(format, args);
	va_end(args);
	if(colour) fputs("\x1b[0m", stdout);
	funlockfile(stdout);
	return count;
}

// strtoull with the sign split off, so both readers can saturate at 32 bits
// themselves whatever the width of long.
static unsigned long long readMagnitude(const char* text, int base, bool& negative) {
	while(isspace((unsigned char)*text)) ++text;
	negative = false;
	if(*text == '-' || *text == '+') {
		negative = *text == '-';
		++text;
	}
	// A second sign is not a number
	if(*text == '-' || *text == '+') return 0;
	errno = 0;
	const unsigned long long value = strtoull(text, nullptr, base);
	if(errno == ERANGE) return ULLONG_MAX;
	return value;
}

int parseInt(const char* text) {
	bool negative;
	const unsigned long long m =
	    text[0] == '#' ? readMagnitude(text + 1, 16, negative) : readMagnitude(text, 0, negative);
	if(negative) return m > 2147483648ull ? INT_MIN : (int)(-(long long)m);
	return m > 2147483647ull ? INT_MAX : (int)m;
}

unsigned parseUnsigned(const char* text) {
	bool negative;
	const unsigned long long m =
	    text[0] == '#' ? readMagnitude(text + 1, 16, negative) : readMagnitude(text, 0, negative);
	if(m > 4294967295ull) return 4294967295u;
	return negative ? (unsigned)(0u - (unsigned)m) : (unsigned)m;
}
