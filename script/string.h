// Reference-counted text of the script library.
// Copies share one heap text and count it; a write through at() first takes a private copy.
// An empty text is never stored: a String made from "" is the same as one made from null,
// and c_str() of it gives a static "", never null.
#pragma once

#include <vector>

namespace script {

class String {
public:
	String() : m_text(nullptr), m_count(nullptr) {}
	String(const char* text);
	// The first min(length, strlen(text)) characters
	String(const char* text, int length);
	// The two texts one after the other; neither may be null
	String(const char* first, const char* second);
	String(const String& other);
	String(String&& other) noexcept;
	~String() { release(); }

	String& operator=(const String& other);
	String& operator=(String&& other) noexcept;
	String& operator=(const char* text);

	// Gives a shared text a private copy
	void detach();
	bool empty() const { return !m_text || !m_text[0]; }
	int length() const;
	const char* c_str() const;
	operator const char*() const { return c_str(); }
	// Equal when the text pointers match or both texts are set and equal: the empty String
	// equals only the null pointer
	bool operator==(const char* text) const;
	bool operator!=(const char* text) const { return !(*this == text); }
	char operator[](int i) const { return m_text[i]; }
	// Writable character after a detach
	char* at(int i);
	// Number of Strings sharing the text; 0 for the empty String
	int useCount() const { return m_count ? *m_count : 0; }

private:
	void release();
	char* m_text;
	int* m_count;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);

// Pieces of text cut at any of the delimiter characters. Empty pieces are kept when asked,
// except a trailing one.
std::vector<String> split(const char* text, const char* delimiters, bool keepEmpty);

} // namespace script
