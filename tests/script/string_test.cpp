// Script strings, splitting, the name table and interned paths.
#include "script/names.h"
#include "script/string.h"

#include <gtest/gtest.h>

#include <string>

using script::String;

namespace {

// Checks the script String type, split, the name table and VariablePath. Copies of a String share
// one buffer, counted by useCount, and a write through at detaches the writer first, so the other
// copy is untouched. Concatenation with an empty or null side returns the other side's buffer
// itself. The name table interns each name once and gives ids in order of first use, which the
// checks read through nameCount taken before and after. Empty, null and default strings all behave
// alike, each with a non-null empty c_str that compares equal to a null pointer but not to "".
TEST(ScriptString, EmptyAndShared) {
	const String fromEmpty(""), fromNull((const char*)nullptr), fromDefault;
	for(const String* s : {&fromEmpty, &fromNull, &fromDefault}) {
		EXPECT_TRUE(s->empty());
		EXPECT_EQ(s->length(), 0);
		ASSERT_NE(s->c_str(), nullptr);
		EXPECT_STREQ(s->c_str(), "");
		EXPECT_TRUE(*s == (const char*)nullptr);
		EXPECT_FALSE(*s == "");
	}
	String a("abc");
	String b = a;
	// A copy shares the buffer: the same pointer, and a count of two.
	EXPECT_EQ(a.c_str(), b.c_str());
	EXPECT_EQ(a.useCount(), 2);
	*b.at(0) = 'x';
	// The write through at made b detach first, so a keeps its text and its count falls back to
	// one.
	EXPECT_STREQ(a.c_str(), "abc");
	EXPECT_STREQ(b.c_str(), "xbc");
	EXPECT_EQ(a.useCount(), 1);
	// Self-assignment and assigning the string's own buffer must both keep the text, so the old
	// buffer may not be released before it is read.
	a = a;
	EXPECT_STREQ(a.c_str(), "abc");
	a = a.c_str(); // assigning its own text
	EXPECT_STREQ(a.c_str(), "abc");
	EXPECT_TRUE(a == "abc");
	EXPECT_TRUE(a != "abd");
	EXPECT_EQ(a[1], 'b');
	// The moved-from string is left empty.
	String moved(static_cast<String&&>(a));
	EXPECT_TRUE(a.empty());
	EXPECT_STREQ(moved.c_str(), "abc");
}

TEST(ScriptString, Lengths) {
	struct {
		const char* text;
		int length;
		const char* result;
	} rows[] = {{"abc", 2, "ab"}, {"abc", 10, "abc"}, {"abc", 0, ""}, {"", 5, ""}, {nullptr, 3, ""}, {"abc", -1, ""}};
	for(const auto& r : rows) {
		// The length caps how many characters are copied: 2 of abc gives ab, and a length above
		// the text keeps all of it. Zero, a negative length, empty text and null text all give an
		// empty string.
		const String s(r.text, r.length);
		EXPECT_STREQ(s.c_str(), r.result);
		EXPECT_EQ(s.empty(), r.result[0] == 0);
	}
}

TEST(ScriptString, Concatenation) {
	const String empty, ab("ab"), cd("cd");
	const String shared = empty + ab;
	// Adding an empty string returns the other operand's buffer without copying and raises its
	// count to two.
	EXPECT_EQ(shared.c_str(), ab.c_str());
	EXPECT_EQ(ab.useCount(), 2);
	EXPECT_STREQ((ab + cd).c_str(), "abcd");
	EXPECT_EQ((ab + empty).c_str(), ab.c_str());
	EXPECT_STREQ((ab + "x").c_str(), "abx");
	EXPECT_EQ((ab + (const char*)nullptr).c_str(), ab.c_str());
	EXPECT_STREQ((empty + "x").c_str(), "x");
	EXPECT_STREQ(("x" + cd).c_str(), "xcd");
	EXPECT_EQ(((const char*)nullptr + cd).c_str(), cd.c_str());
	EXPECT_STREQ(("x" + empty).c_str(), "x");
	// The two-argument constructor joins both texts.
	EXPECT_STREQ(String("a", "b").c_str(), "ab");
}

TEST(ScriptString, Split) {
	struct {
		const char* text;
		const char* delimiters;
		bool keepEmpty;
		const char* pieces; // joined by '|'
	} rows[] = {
	    {"a,,b", ",", true, "a||b"}, {"a,,b", ",", false, "a|b"}, {"a,", ",", true, "a"},
	    {"a,", ",", false, "a"},     {",a", ",", true, "|a"},     {"a b;c", " ;", false, "a|b|c"},
	    {"abc", "", true, ""},       {nullptr, ",", true, ""},    {"abc", nullptr, true, ""},
	    {"", ",", true, ""},
	};
	for(const auto& r : rows) {
		std::string joined;
		// Any character of the delimiter set splits. With keepEmpty, adjacent delimiters give an
		// empty piece and a leading one gives an empty first piece, but a trailing delimiter adds
		// nothing. Null or empty text or delimiters join to an empty result.
		const std::vector<String> pieces = script::split(r.text, r.delimiters, r.keepEmpty);
		for(size_t i = 0; i < pieces.size(); ++i) joined += (i ? "|" : "") + std::string(pieces[i].c_str());
		EXPECT_EQ(joined, r.pieces) << (r.text ? r.text : "(null)");
	}
	// Confirms the leading empty piece is counted as a piece of its own.
	EXPECT_EQ(script::split(",a", ",", true).size(), 2u);
}

TEST(NameTable, InternsOnce) {
	const unsigned before = script::nameCount();
	// findNameId only looks up: a miss returns -1 and leaves the table size unchanged.
	EXPECT_EQ(script::findNameId("name_table_fresh"), -1);
	EXPECT_EQ(script::nameCount(), before);
	const unsigned id = script::nameToId("name_table_fresh");
	// A new name is appended, so its id equals the count before it.
	EXPECT_EQ(id, before);
	EXPECT_EQ(script::nameToId("name_table_next"), before + 1);
	EXPECT_EQ(script::nameToId("name_table_fresh"), id);
	EXPECT_EQ(script::findNameId("name_table_fresh"), (int)id);
	EXPECT_STREQ(script::idToName(id), "name_table_fresh");
	// An id past the end reads as empty text.
	EXPECT_STREQ(script::idToName(script::nameCount()), "");
	// A name containing a dot is refused with INVALID_NAME and not added, so the table grows by
	// the two valid names only.
	EXPECT_EQ(script::nameToId("with.dot"), script::INVALID_NAME);
	EXPECT_EQ(script::findNameId("with.dot"), -1);
	EXPECT_EQ(script::nameCount(), before + 2);
}

TEST(NameTable, Paths) {
	// Empty segments before, between and after dots are dropped, so a..b and .a.b. give the same
	// two ids and print back as a.b.
	const script::VariablePath path("a..b");
	ASSERT_EQ(path.size(), 2u);
	EXPECT_EQ(path[0], script::nameToId("a"));
	EXPECT_EQ(path[1], script::nameToId("b"));
	EXPECT_STREQ(path.toString().c_str(), "a.b");
	EXPECT_TRUE(path == script::VariablePath(".a.b."));
	EXPECT_TRUE(path != script::VariablePath("a.c"));
	// A path with no names tests false, whether it comes from empty text, null or dots alone.
	EXPECT_FALSE(script::VariablePath(""));
	EXPECT_FALSE(script::VariablePath(nullptr));
	EXPECT_FALSE(script::VariablePath(".."));
	EXPECT_TRUE(script::VariablePath("").toString().empty());
}

} // namespace
