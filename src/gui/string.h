// The GUI's string: one owned, heap-allocated C text. An empty string holds no buffer at all
// (a null pointer), so c_str() gives "" while the conversion to const char* gives null.
// Equality compares pointers first, then texts; a null text equals only another null text,
// so an empty but allocated text never equals an empty gui::String.
#pragma once

#include <cstddef>

namespace gui {

class String {
public:
	String() : m_data(nullptr) {}
	// Copies the text unless it is null or empty
	String(const char* text);
	String(const String& other);
	String(String&& other) noexcept;
	~String();

	String& operator=(const char* text);
	String& operator=(const String& other);
	String& operator=(String&& other) noexcept;

	// Never null: "" for an empty string
	const char* c_str() const { return m_data ? m_data : ""; }
	// The raw pointer, null when empty
	operator const char*() const { return m_data; }
	bool empty() const { return !m_data || !m_data[0]; }
	size_t length() const;

	// A new string of both texts
	String operator+(const char* text) const;

	bool operator==(const char* text) const;
	bool operator==(const String& other) const { return *this == other.m_data; }
	bool operator!=(const char* text) const { return !(*this == text); }
	bool operator!=(const String& other) const { return !(*this == other.m_data); }

private:
	char* m_data;
};

inline bool operator==(const char* text, const String& s) { return s == text; }
inline bool operator!=(const char* text, const String& s) { return !(s == text); }

} // namespace gui
