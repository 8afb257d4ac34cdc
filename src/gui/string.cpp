/*
 * Implements the owned-buffer string. Every constructor and copy goes through duplicate, which
 * turns null or empty text into a null buffer and otherwise copies it with strdup; the destructor
 * releases the buffer with free. Moves hand the buffer over and leave the source empty.
 */
#include "src/gui/string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {
	char* duplicate(const char* text) { return text && text[0] ? strdup(text) : nullptr; }
} // namespace

String::String(const char* text) : m_data(duplicate(text)) {}

String::String(const String& other) : m_data(duplicate(other.m_data)) {}

String::String(String&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }

String::~String() { free(m_data); }

String& String::operator=(const char* text) {
	if(text == m_data) return *this;
	// Duplicate first: the text may live inside the buffer being replaced
	char* copy = duplicate(text);
	free(m_data);
	m_data = copy;
	return *this;
}

String& String::operator=(const String& other) {
	if(&other == this) return *this;
	return *this = other.m_data;
}

String& String::operator=(String&& other) noexcept {
	if(&other == this) return *this;
	free(m_data);
	m_data = other.m_data;
	other.m_data = nullptr;
	return *this;
}

size_t String::length() const { return m_data ? strlen(m_data) : 0; }

String String::operator+(const char* text) const {
	if(!text || !text[0]) return *this;
	if(empty()) return String(text);
	// Both texts are non-empty here, and the size adds one byte for the terminator, so "ab" plus
	// "cd" allocates 5 bytes.
	const size_t size = strlen(m_data) + strlen(text) + 1;
	String result;
	result.m_data = static_cast<char*>(malloc(size));
	snprintf(result.m_data, size, "%s%s", m_data, text);
	return result;
}

bool String::operator==(const char* text) const {
	// Identical pointers, including two nulls, are equal without comparing the texts.
	if(text == m_data) return true;
	if(!text || !m_data) return false;
	return strcmp(text, m_data) == 0;
}

} // namespace gui
