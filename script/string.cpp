/*
 * Implements a shared, reference-counted C string. Each non-empty text lives in one malloc block
 * with a heap int counting its holders. Copies raise the count, release() frees both when it
 * reaches zero, and detach() splits off a private copy before any write through at().
 * Concatenation builds a new text only when both sides are non-empty, and otherwise shares the
 * non-empty operand. split() walks the text once, cutting at delimiter characters.
 */
#include "script/string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace script {

static const char emptyText[1] = "";

// Stops the program at once when the two-text constructor gets a null pointer.
static void trap() { __builtin_trap(); }

String::String(const char* text) : m_text(nullptr), m_count(nullptr) {
	if(text && text[0]) {
		m_text = strdup(text);
		m_count = new int(1);
	}
}

String::String(const char* text, int length) : m_text(nullptr), m_count(nullptr) {
	if(!text || length <= 0 || !text[0]) return;
	// strnlen stops at the first NUL, so a length past the end copies only up to it: ("abc", 10)
	// yields "abc".
	const size_t n = strnlen(text, (size_t)length);
	m_text = (char*)malloc(n + 1);
	memcpy(m_text, text, n);
	m_text[n] = 0;
	m_count = new int(1);
}

String::String(const char* first, const char* second) : m_text(nullptr), m_count(nullptr) {
	if(!first || !second) trap();
	const size_t a = strlen(first), b = strlen(second);
	if(a + b == 0) return;
	m_text = (char*)malloc(a + b + 1);
	memcpy(m_text, first, a);
	memcpy(m_text + a, second, b + 1);
	m_count = new int(1);
}

String::String(const String& other) : m_text(other.m_text), m_count(other.m_count) {
	if(m_count) ++*m_count;
}

String::String(String&& other) noexcept : m_text(other.m_text), m_count(other.m_count) {
	other.m_text = nullptr;
	other.m_count = nullptr;
}

String& String::operator=(const String& other) {
	// The same text pointer means the same counter too, so nothing changes; two empty Strings also
	// end here, both pointers being null.
	if(&other == this || other.m_text == m_text) return *this;
	release();
	m_text = other.m_text;
	m_count = other.m_count;
	if(m_count) ++*m_count;
	return *this;
}

String& String::operator=(String&& other) noexcept {
	if(&other == this) return *this;
	release();
	m_text = other.m_text;
	m_count = other.m_count;
	other.m_text = nullptr;
	other.m_count = nullptr;
	return *this;
}

String& String::operator=(const char* text) {
	// The text may be our own: copy before letting go of it
	String copy(text);
	*this = static_cast<String&&>(copy);
	return *this;
}

void String::release() {
	if(!m_text) return;
	// The last holder frees both the text and its counter; other holders only lose one count.
	if(--*m_count == 0) {
		free(m_text);
		delete m_count;
	}
	m_text = nullptr;
	m_count = nullptr;
}

void String::detach() {
	// No text, or a text held by this String alone, needs no copy.
	if(!m_text || *m_count < 2) return;
	--*m_count;
	m_text = strdup(m_text);
	m_count = new int(1);
}

int String::length() const { return m_text ? (int)strlen(m_text) : 0; }

const char* String::c_str() const { return m_text ? m_text : emptyText; }

bool String::operator==(const char* text) const {
	if(m_text == text) return true;
	return m_text && text && strcmp(m_text, text) == 0;
}

char* String::at(int i) {
	detach();
	return m_text + i;
}

String operator+(const String& a, const String& b) {
	if(a.empty()) return b;
	if(b.empty()) return a;
	return String(a.c_str(), b.c_str());
}

String operator+(const String& a, const char* b) {
	if(!b) return a;
	if(a.empty()) return String(b);
	return String(a.c_str(), b);
}

String operator+(const char* a, const String& b) {
	if(!a) return b;
	if(b.empty()) return String(a);
	return String(a, b.c_str());
}

std::vector<String> split(const char* text, const char* delimiters, bool keepEmpty) {
	std::vector<String> pieces;
	if(!text || !delimiters || !delimiters[0]) return pieces;
	const char* start = text;
	for(const char* c = text; *c; ++c) {
		if(!strchr(delimiters, *c)) continue;
		// With keepEmpty, "a,,b" and "," give "a", "" and "b"; without it, "a" and "b".
		if(keepEmpty || c > start) pieces.push_back(String(start, (int)(c - start)));
		start = c + 1;
	}
	if(*start) pieces.push_back(String(start));
	return pieces;
}

} // namespace script
