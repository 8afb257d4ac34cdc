// Log output and number parsing.
// logPrint is printf to standard output, coloured by the first word of its format:
// "Error" bold red, "Warning" bold yellow, "[" bold blue. parseInt and parseUnsigned
// read attribute texts, '#' selecting hexadecimal, and saturate at 32 bits.
#pragma once

int logPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

int parseInt(const char* text);
unsigned parseUnsigned(const char* text);
