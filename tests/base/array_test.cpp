/*
 * Tests Array<T>, a growable array that adds twelve slots at a time, keeps slots past its size
 * zeroed and removes by moving the last element into the gap. Each container test builds an array,
 * applies one operation and compares contents, capacity and the raw bytes of slots beyond size.
 * The last two tests store records that own an Array or a base::HashMap. They show the rule
 * callers keep: elements are assigned onto zeroed slots, so a record's own storage is released by
 * its owner before its slot is given up.
 */
#include "base/src/array.h"
#include "base/src/hashmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Two fields so that a slot spans more than one int when checked byte by byte.
struct Pair {
	int a;
	int b;
};

// True when every byte of the slot is zero, read as raw bytes so padding counts too.
template <class T> bool slotIsZero(const T* slot) {
	const unsigned char* bytes = (const unsigned char*)slot;
	for(size_t i = 0; i < sizeof(T); ++i)
		if(bytes[i]) return false;
	return true;
}

std::vector<int> items(const Array<int>& a) { return std::vector<int>(a.begin(), a.end()); }

Array<int> make(std::initializer_list<int> values) {
	Array<int> a;
	for(int v : values) a.push_back(v);
	return a;
}

// Records that own containers and assign member by member, as the audio tables keep them
struct Voice {
	// Record owning an Array, to check that stored copies don't share its block.
	int id;
	Array<int> steps;
};
struct Enumeration {
	// Record owning a HashMap, stored and copied by assignment.
	int defaultValue;
	base::HashMap<unsigned> names;
};
} // namespace

TEST(Array, GrowsByTwelveWithZeroSlots) {
	Array<Pair> a;
	EXPECT_EQ(a.capacity(), 0u);
	EXPECT_EQ(a.begin(), nullptr);
	a.push_back({1, 2});
	EXPECT_EQ(a.size(), 1u);
	// The first push allocates twelve slots at once.
	EXPECT_EQ(a.capacity(), 12u);
	for(unsigned i = 1; i < 12; ++i) EXPECT_TRUE(slotIsZero(a.begin() + i)) << i;
	for(int i = 1; i < 12; ++i) a.push_back({i, -i});
	EXPECT_EQ(a.capacity(), 12u);
	a.push_back({12, -12});
	// The thirteenth push grows by another twelve, to 24.
	EXPECT_EQ(a.capacity(), 24u);
	EXPECT_EQ(a.size(), 13u);
	for(int i = 1; i < 13; ++i) EXPECT_EQ(a[i].b, -i);
	for(unsigned i = 13; i < 24; ++i) EXPECT_TRUE(slotIsZero(a.begin() + i)) << i;

	Array<int> b(5);
	EXPECT_EQ(b.capacity(), 5u);
	for(int i = 0; i < 5; ++i) b.push_back(i);
	b.push_back(5);
	// Growth adds twelve to any capacity, so 5 becomes 17.
	EXPECT_EQ(b.capacity(), 17u);
}

TEST(Array, ResizeAndReserve) {
	Array<int> a = make({1, 2, 3, 4, 5});
	a.resize(3);
	EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3}));
	// Resize sets capacity, not size: shrinking to 3 cuts both, growing to 10 keeps the three
	// elements and zeroes slots 3 to 9.
	EXPECT_EQ(a.capacity(), 3u);
	a.resize(10);
	EXPECT_EQ(items(a), (std::vector<int>{1, 2, 3}));
	for(unsigned i = 3; i < 10; ++i) EXPECT_EQ(a.begin()[i], 0);
	// Capacity 0 drops every element and the block, leaving begin null.
	a.reserve(0);
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.capacity(), 0u);
	EXPECT_EQ(a.begin(), nullptr);
}

TEST(Array, RemovalAndInsertion) {
	const struct {
		const char* what;
		std::vector<int> start;
		void (*op)(Array<int>&);
		std::vector<int> expected;
	} cases[] = {
	    {"removeAt 0 moves the last in", {1, 2, 3}, [](Array<int>& a) { a.removeAt(0); }, {3, 2}},
	    {"removeAt last", {1, 2, 3}, [](Array<int>& a) { a.removeAt(2); }, {1, 2}},
	    {"removeAt past the end", {1, 2, 3}, [](Array<int>& a) { a.removeAt(3); }, {1, 2, 3}},
	    {"remove first equal", {4, 5, 4}, [](Array<int>& a) { a.remove(4); }, {4, 5}},
	    {"remove absent", {4, 5}, [](Array<int>& a) { a.remove(9); }, {4, 5}},
	    {"pop_back", {1, 2}, [](Array<int>& a) { a.pop_back(); }, {1}},
	    {"pop_back empty", {}, [](Array<int>& a) { a.pop_back(); }, {}},
	    {"pop_front", {1, 2, 3}, [](Array<int>& a) { a.pop_front(); }, {2, 3}},
	    {"pop_front single", {1}, [](Array<int>& a) { a.pop_front(); }, {}},
	    {"pop_front empty", {}, [](Array<int>& a) { a.pop_front(); }, {}},
	    {"push_front empty", {}, [](Array<int>& a) { a.push_front(7); }, {7}},
	    {"push_front", {1, 2}, [](Array<int>& a) { a.push_front(7); }, {7, 1, 2}},
	    {"insert middle", {1, 2, 3}, [](Array<int>& a) { a.insert(9, 1); }, {1, 9, 2, 3}},
	    {"insert at size appends", {1, 2}, [](Array<int>& a) { a.insert(9, 2); }, {1, 2, 9}},
	    {"swap", {1, 2, 3}, [](Array<int>& a) { a.swap(0, 2); }, {3, 2, 1}},
	    {"swap same index", {1, 2, 3}, [](Array<int>& a) { a.swap(1, 1); }, {1, 2, 3}},
	    {"swap out of range", {1, 2, 3}, [](Array<int>& a) { a.swap(1, 3); }, {1, 2, 3}},
	    {"clear", {1, 2, 3}, [](Array<int>& a) { a.clear(); }, {}},
	};
	// Each case starts from pushes, so capacity is 12 for any nonempty start.
	for(const auto& c : cases) {
		Array<int> a;
		for(int v : c.start) a.push_back(v);
		const unsigned capacity = a.capacity();
		const unsigned before = a.size();
		c.op(a);
		EXPECT_EQ(items(a), c.expected) << c.what;
		// Slots given up are zero again; none are handed back to the heap
		if(a.size() < before) {
			// Removal keeps the block; only size falls.
			EXPECT_EQ(a.capacity(), capacity) << c.what;
			for(unsigned i = a.size(); i < before; ++i) EXPECT_EQ(a.begin()[i], 0) << c.what << " slot " << i;
		}
	}
}

TEST(Array, IndexOf) {
	const Array<int> a = make({5, 6, 5});
	const struct {
		int value;
		unsigned from;
		unsigned expected;
	} cases[] = {{5, 0, 0}, {5, 1, 2}, {6, 0, 1}, {7, 0, 3}, {5, 3, 3}, {5, 10, 3}};
	// indexOf returns size, here 3, when the value is absent or the start index is at or past the
	// end.
	for(const auto& c : cases) EXPECT_EQ(a.indexOf(c.value, c.from), c.expected) << c.value << " from " << c.from;
}

TEST(Array, Shift) {
	// Moves the elements from index to the end; the size stays and the slots left behind
	// keep their old bytes until the caller overwrites them
	const struct {
		unsigned index;
		int delta;
		std::vector<int> slots;
	} cases[] = {
	    {1, 1, {1, 2, 2, 3}},  {0, 1, {1, 1, 2, 3}}, {1, -1, {2, 3, 3, 0}},
	    {2, -1, {1, 3, 3, 0}}, {3, 1, {1, 2, 3, 0}}, {1, 0, {1, 2, 3, 0}},
	};
	// make gives capacity 12, so reading slot 3 past size is within the block; it is zero from
	// growth unless the shift wrote there.
	for(const auto& c : cases) {
		Array<int> a = make({1, 2, 3});
		a.shift(c.index, c.delta);
		EXPECT_EQ(a.size(), 3u);
		// E.g. index 1 by 1: 2 and 3 move up to slots 2 and 3, and slot 1 still holds 2.
		EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 4), c.slots) << c.index << " by " << c.delta;
	}
}

TEST(Array, SortsNames) {
	const struct {
		std::vector<const char*> start;
		std::vector<std::string> expected;
	} cases[] = {
	    {{"c", "d", "b", "a"}, {"a", "b", "c", "d"}},
	    {{"b", "a", "b", "a"}, {"a", "a", "b", "b"}},
	    {{"beta", "Beta", "alpha", "", "b"}, {"", "Beta", "alpha", "b", "beta"}},
	    {{"x"}, {"x"}},
	    {{}, {}},
	};
	// Sorting compares byte by byte, so the empty string comes first and upper case sorts before
	// lower case.
	for(const auto& c : cases) {
		Array<const char*> a;
		for(const char* s : c.start) a.push_back(s);
		a.sort();
		EXPECT_EQ(std::vector<std::string>(a.begin(), a.end()), c.expected);
	}
}

TEST(Array, Assignment) {
	const Array<int> three = make({1, 2, 3});
	Array<int> target = make({9, 9, 9, 9, 9});
	target = three;
	EXPECT_EQ(items(target), (std::vector<int>{1, 2, 3}));
	// Capacity after assignment matches the source's size, not the target's old capacity of 12.
	EXPECT_EQ(target.capacity(), 3u);
	EXPECT_NE(target.begin(), three.begin());

	// Self-assignment must keep the contents rather than freeing them first.
	target = target;
	EXPECT_EQ(items(target), (std::vector<int>{1, 2, 3}));

	const Array<int> none;
	target = none;
	EXPECT_TRUE(target.empty());
	EXPECT_EQ(target.capacity(), 0u);
	// Assigning an empty array frees the block, leaving it like a new array.
	EXPECT_EQ(target.begin(), nullptr);

	// The copy constructor also allocates its own block.
	const Array<int> copy(three);
	EXPECT_EQ(items(copy), (std::vector<int>{1, 2, 3}));
	EXPECT_NE(copy.begin(), three.begin());
}

// Elements that own arrays are stored by assignment onto zeroed slots, whatever was in the
// slot before; a stale copy of a moved element must never be assigned over (that would free
// the block the moved element still uses).
TEST(Array, RecordsWithOwnArraysStayIndependent) {
	// One record reused for every insert, so each stored copy must own a separate steps block.
	Voice v{};
	Array<Voice> voices;
	for(int id = 1; id <= 3; ++id) {
		v.id = id;
		v.steps.clear();
		for(int s = 0; s < id; ++s) v.steps.push_back(id * 10 + s);
		if(id == 3)
			voices.push_front(v);
		else
			voices.push_back(v);
	}
	v.id = 4;
	v.steps.clear();
	v.steps.push_back(40);
	// Insert at 1 shifts the later records up; the order becomes 3, 4, 1, 2.
	voices.insert(v, 1);

	const std::vector<std::pair<int, std::vector<int>>> expected = {
	    {3, {30, 31, 32}}, {4, {40}}, {1, {10}}, {2, {20, 21}}};
	ASSERT_EQ(voices.size(), expected.size());
	for(unsigned i = 0; i < expected.size(); ++i) {
		EXPECT_EQ(voices[i].id, expected[i].first);
		EXPECT_EQ(std::vector<int>(voices[i].steps.begin(), voices[i].steps.end()), expected[i].second);
		// No two stored records share a steps block.
		for(unsigned j = 0; j < i; ++j) EXPECT_NE(voices[i].steps.begin(), voices[j].steps.begin());
	}

	// The owner frees what a record holds before the record's slot is given up; the next
	// record assigned there finds zeros
	voices.back().steps.reserve(0);
	voices.pop_back();
	voices.front().steps.reserve(0);
	voices.pop_front();
	// Lands in the slot popped earlier.
	voices.push_back(v);
	EXPECT_EQ(voices.size(), 3u);
	EXPECT_EQ(voices[2].id, 4);
	// Every record's steps are released before clear gives up the slots.
	for(Voice& voice : voices) voice.steps.reserve(0);
	voices.clear();
	voices.push_back(v);
	EXPECT_EQ(voices[0].steps[0], 40);
	// Released so that the array can be dropped without a record still holding a block.
	voices[0].steps.reserve(0);
}

TEST(Array, RecordsWithOwnMapsAssignOntoZeroedSlots) {
	Enumeration e;
	e.defaultValue = 2;
	e.names["low"] = 0;
	e.names["high"] = 1;
	Array<Enumeration> enums;
	enums.push_back(e);
	// Added after the first copy, so only the second stored record sees it.
	e.names["mid"] = 5;
	enums.push_back(e);
	EXPECT_EQ(enums[0].names.size(), 2u);
	EXPECT_EQ(enums[1].names.get("mid", 99), 5u);
	EXPECT_FALSE(enums[0].names.contains("mid"));
	// Each stored map is replaced with an empty one, the map counterpart of reserve(0) in the
	// voices test, before the array goes away.
	for(Enumeration& en : enums) en.names = base::HashMap<unsigned>(0);
}
