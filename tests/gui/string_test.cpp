// gui::String: empty means null, copies are deep, equality treats null as only equal to null.
#include "src/gui/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using gui::String;

// A String built from null or from "" stores a null pointer, yet c_str still returns an empty C
// string that can go straight to EXPECT_STREQ or strlen.
TEST(GuiString, EmptyIsNullButCStrIsNeverNull) {
	const char* inputs[] = {nullptr, ""};
	for(const char* text : inputs) {
		const String s(text);
		EXPECT_EQ(nullptr, (const char*)s);
		EXPECT_STREQ("", s.c_str());
		EXPECT_TRUE(s.empty());
		EXPECT_EQ(0u, s.length());
	}
	const String abc("abc");
	EXPECT_FALSE(abc.empty());
	EXPECT_EQ(3u, abc.length());
}

TEST(GuiString, CopiesOwnTheirTextAndMovesEmptyTheSource) {
	char buffer[] = "name";
	String a(buffer);
	// Changing the caller's buffer after construction leaves the String unchanged, which shows the
	// constructor copied the text instead of keeping the pointer.
	buffer[0] = 'x'; // the string copied the text
	EXPECT_STREQ("name", a.c_str());

	String b(a);
	// The pointers differ while the contents compare equal, so the copy constructor made its own
	// buffer.
	EXPECT_NE((const char*)a, (const char*)b);
	EXPECT_TRUE(a == b);

	String c(std::move(b));
	// After the move the source holds null, and the text now lives only in c.
	EXPECT_EQ(nullptr, (const char*)b);
	EXPECT_STREQ("name", c.c_str());

	// The right side is c's own buffer, so the assignment must not free that buffer before reading
	// it; the check shows the text survives.
	c = (const char*)c; // its own pointer: nothing happens
	EXPECT_STREQ("name", c.c_str());
	c = c;
	EXPECT_STREQ("name", c.c_str());

	String d;
	d = std::move(c);
	EXPECT_STREQ("name", d.c_str());
	EXPECT_TRUE(c.empty());
	d = "";
	EXPECT_EQ(nullptr, (const char*)d);
}

TEST(GuiString, Concatenation) {
	const struct {
		const char* left;
		const char* right;
		const char* expected;
	} cases[] = {
	    {"ab", "cd", "abcd"}, {"ab", nullptr, "ab"}, {"ab", "", "ab"}, {nullptr, "cd", "cd"}, {"", "", ""},
	};
	for(const auto& c : cases) {
		const String result = String(c.left) + c.right;
		EXPECT_STREQ(c.expected, result.c_str()) << (c.left ? c.left : "null") << " + " << (c.right ? c.right : "null");
	}
	// Left operand unchanged
	const String left("x");
	const String sum = left + "y";
	EXPECT_STREQ("x", left.c_str());
	EXPECT_STREQ("xy", sum.c_str());
}

TEST(GuiString, Equality) {
	static char emptyText[] = "";
	const struct {
		const char* string;
		const char* text;
		bool equal;
	} cases[] = {
	    {"abc", "abc", true},     {"abc", "abd", false},       {"abc", nullptr, false},
	    {nullptr, nullptr, true}, {nullptr, emptyText, false}, // an allocated empty text is not null
	    {nullptr, "a", false},
	};
	for(const auto& c : cases) {
		const String s(c.string);
		EXPECT_EQ(c.equal, s == c.text) << (c.string ? c.string : "null");
		EXPECT_EQ(c.equal, c.text == s);
		EXPECT_EQ(!c.equal, s != c.text);
		// Only non-empty texts are wrapped in a String, because String("") stores null and would
		// turn the emptyText case from unequal into equal.
		if(c.text && c.text[0]) {
			EXPECT_EQ(c.equal, s == String(c.text));
		}
	}
	// Both sides store null, so they compare equal, unlike the String-against-allocated-"" case in
	// the table above.
	EXPECT_TRUE(String() == String(""));
	EXPECT_FALSE(String("a") == String());
}
