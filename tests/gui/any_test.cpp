// gui::Any: exact type queries, equality by held type and value, deep copies, and the text
// shown for a value in a cell.
#include "src/gui/any.h"
#include "src/gui/string.h"

#include "base/src/math.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using gui::Any;

namespace {
// Its values look equal, but the "type without equality" case expects two Any holding Opaque{1} to
// compare unequal.
struct Opaque {
	int v;
}; // no operator==
} // namespace

// Any values that hold different types compare unequal even when their values would convert to
// each other (1 against 1.0f, String against "ab"), while two empty Any compare equal.
TEST(GuiAny, Equality) {
	int worker = 0, other = 0;
	const struct {
		Any a, b;
		bool equal;
		const char* what;
	} cases[] = {
	    {Any(Point(3, 4)), Any(Point(3, 4)), true, "same point"},
	    {Any(Point(3, 4)), Any(Point(3, 5)), false, "other point"},
	    {Any(Point(3, 4)), Any(true), false, "point and bool"},
	    {Any(Point(3, 4)), Any(), false, "held and empty"},
	    {Any(), Any(Point(3, 4)), false, "empty and held"},
	    {Any(), Any(), true, "both empty"},
	    {Any(gui::String("ab")), Any(gui::String("ab")), true, "equal strings"},
	    {Any(gui::String("ab")), Any(gui::String("ac")), false, "other string"},
	    {Any(gui::String("ab")), Any("ab"), false, "String and const char*"},
	    {Any(&worker), Any(&worker), true, "same pointer"},
	    {Any(&worker), Any(&other), false, "other pointer"},
	    {Any(1), Any(1.0f), false, "int and float"},
	    {Any(false), Any(false), true, "bools"},
	    {Any(std::vector<Any>{Any(1), Any(true)}), Any(std::vector<Any>{Any(1), Any(true)}), true, "vectors"},
	    {Any(std::vector<Any>{Any(1), Any(true)}), Any(std::vector<Any>{Any(1), Any(false)}), false, "vector element"},
	    {Any(std::vector<Any>{Any(1)}), Any(std::vector<Any>{Any(1), Any(1)}), false, "vector length"},
	    {Any(Opaque{1}), Any(Opaque{1}), false, "type without equality"},
	};
	// Both operators are checked so that a != which is not the exact negation of == fails too.
	for(const auto& c : cases) {
		EXPECT_EQ(c.equal, c.a == c.b) << c.what;
		EXPECT_EQ(!c.equal, c.a != c.b) << c.what;
	}
}

// Type queries match only the exact held type, with no conversion: a held bool is not an int, and
// a held double is not a float.
TEST(GuiAny, TypeQueriesAreExact) {
	const Any b(true);
	EXPECT_TRUE(b.isType<bool>());
	EXPECT_FALSE(b.isType<int>());
	// When the held type differs, getValue returns the fallback it was given, and cast returns
	// null.
	EXPECT_EQ(-1, b.getValue<int>(-1));
	EXPECT_EQ(nullptr, b.cast<int>());
	ASSERT_NE(nullptr, b.cast<bool>());
	EXPECT_TRUE(*b.cast<bool>());

	const Any empty;
	EXPECT_TRUE(empty.empty());
	EXPECT_FALSE(empty.isType<bool>());
	// An empty Any also yields the fallback.
	EXPECT_EQ(7, empty.getValue<int>(7));

	EXPECT_TRUE(Any("text").isType<const char*>());
	char buffer[] = "text";
	// The explicit cast makes the buffer be held as char*, which is a type distinct from the const
	// char* of a literal.
	EXPECT_TRUE(Any(static_cast<char*>(buffer)).isType<char*>());
	EXPECT_TRUE(Any(2.5).isType<double>());
	EXPECT_FALSE(Any(2.5).isType<float>());
}

// Editing an element inside the copy's vector must leave the original's vector untouched, so the
// copy needs its own nested Any values.
TEST(GuiAny, CopiesAreDeep) {
	Any first(std::vector<Any>{Any(Point(1, 2)), Any(gui::String("x"))});
	Any copy(first);
	copy.cast<std::vector<Any>>()->at(0) = Any(Point(9, 9));
	EXPECT_EQ(Point(1, 2), *first.cast<std::vector<Any>>()->at(0).cast<Point>());
	EXPECT_FALSE(first == copy);

	Any assigned;
	assigned = first;
	EXPECT_TRUE(assigned == first);
	*assigned.cast<std::vector<Any>>()->at(1).cast<gui::String>() = "y";
	EXPECT_STREQ("x", first.cast<std::vector<Any>>()->at(1).cast<gui::String>()->c_str());

	Any& self = assigned;
	assigned = self; // self-assignment keeps the value
	// Reading the element after the self-assignment shows that the "y" written through assigned
	// survived.
	EXPECT_STREQ("y", anyToString(assigned.cast<std::vector<Any>>()->at(1)));

	assigned = Any();
	EXPECT_TRUE(assigned.empty());
	// Moving out of an Any leaves the source empty and gives the target its type.
	Any moved(std::move(first));
	EXPECT_TRUE(first.empty());
	EXPECT_TRUE(moved.isType<std::vector<Any>>());
}

TEST(GuiAny, AnyToString) {
	const char* literal = "literal";
	char buffer[] = "mutable";
	const struct {
		Any value;
		const char* expected; // null: the result must be null
	} cases[] = {
	    {Any(true), "True"},
	    {Any(false), "False"},
	    {Any(42), "42"},
	    {Any(-7), "-7"},
	    {Any(0.5f), "0.5"},
	    {Any(1e20), "1e+20"},
	    {Any(gui::String("name")), "name"},
	    {Any(gui::String()), nullptr},
	    {Any(literal), "literal"},
	    {Any(static_cast<char*>(buffer)), "mutable"},
	    {Any(), "??"},
	    {Any(Point(1, 2)), "??"},
	    {Any(std::vector<Any>()), "??"},
	};
	for(const auto& c : cases) {
		const char* text = anyToString(c.value);
		if(!c.expected)
			EXPECT_EQ(nullptr, text);
		else
			EXPECT_STREQ(c.expected, text);
	}
	EXPECT_EQ(literal, anyToString(Any(literal))); // the pointer itself, not a copy
}
