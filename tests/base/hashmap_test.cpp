#include "base/src/hashmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using base::HashMap;

namespace {
template <class T> std::vector<std::string> walk(const HashMap<T>& map) {
	std::vector<std::string> keys;
	for(typename HashMap<T>::const_iterator it = map.begin(); it != map.end(); ++it) keys.push_back(it->key);
	return keys;
}

struct Record {
	int a;
	float b;
	void* c;
};
} // namespace

TEST(HashMap, HashValues) {
	const struct {
		const char* key;
		unsigned hash;
	} cases[] = {
	    {"", 0u},
	    {"a", 97u},
	    {"ab", 12514u},
	    {"abc", 1601891u},
	    {"\xff", 4294967295u},
	    // rotation by 7 plus a signed byte: 97 rotated is 12416, minus 1 for 0xff
	    {"a\xff", 12415u},
	};
	for(const auto& c : cases) EXPECT_EQ(HashMap<int>::hash(c.key), c.hash) << c.key;
}

TEST(HashMap, WalkFollowsSlotsNotInsertionOrder) {
	HashMap<int> map(8);
	// Home slots with 8 slots: "\xff" 7, "abc" 3, "a" 1, "ab" 2
	map["\xff"] = 4;
	map["abc"] = 3;
	map["a"] = 1;
	map["ab"] = 2;
	EXPECT_EQ(walk(map), (std::vector<std::string>{"a", "ab", "abc", "\xff"}));
}

TEST(HashMap, GrowthSchedule) {
	HashMap<int> map(8);
	// Capacity after inserting the n-th key
	const std::vector<std::pair<int, unsigned>> expected = {{6, 8},   {7, 12},   {9, 12},   {10, 18},
	                                                        {13, 18}, {14, 27},  {20, 40},  {28, 60},
	                                                        {42, 90}, {62, 135}, {92, 202}, {136, 303}};
	int inserted = 0;
	for(const auto& e : expected) {
		for(; inserted < e.first; ++inserted) map[("key" + std::to_string(inserted)).c_str()] = inserted;
		EXPECT_EQ(map.capacity(), e.second) << "after " << e.first << " keys";
		EXPECT_EQ(map.size(), (unsigned)e.first);
	}
}

TEST(HashMap, ClearKeepsSlots) {
	HashMap<int> map(8);
	for(int i = 0; i < 7; ++i) map[std::to_string(i).c_str()] = i;
	ASSERT_EQ(map.capacity(), 12u);
	map.clear();
	EXPECT_EQ(map.size(), 0u);
	EXPECT_EQ(map.capacity(), 12u);
	EXPECT_TRUE(map.begin() == map.end());
	for(int i = 0; i < 9; ++i) map[("n" + std::to_string(i)).c_str()] = i;
	EXPECT_EQ(map.capacity(), 12u);
	map["n9"] = 9;
	EXPECT_EQ(map.capacity(), 18u);
}

TEST(HashMap, EraseReplacesWrappedRun) {
	// "g", "o" and "w" all have home slot 7 of 8
	HashMap<int> map(8);
	map["g"] = 1;
	map["o"] = 2;
	map["w"] = 3;
	EXPECT_EQ(walk(map), (std::vector<std::string>{"o", "w", "g"}));
	map.erase("g");
	EXPECT_EQ(walk(map), (std::vector<std::string>{"w", "o"}));
	EXPECT_EQ(map.size(), 2u);
	EXPECT_EQ(map.get("o", 0), 2);
	EXPECT_EQ(map.get("w", 0), 3);

	map.erase("zzz");
	EXPECT_EQ(walk(map), (std::vector<std::string>{"w", "o"}));
	EXPECT_EQ(map.size(), 2u);
}

// Many random inserts, erases and reads against a reference map, over few enough keys that
// runs of colliding slots and wrap-around erasure happen often.
TEST(HashMap, MatchesReferenceMap) {
	std::mt19937 rng(1234);
	HashMap<int> map(8);
	std::unordered_map<std::string, int> reference;
	std::unordered_map<std::string, const int*> valueAddress;
	std::unordered_map<std::string, const char*> keyAddress;

	for(int step = 0; step < 20000; ++step) {
		const std::string key = "k" + std::to_string(rng() % 300);
		switch(rng() % 5) {
			case 0:
			case 1: {
				const int value = (int)(rng() % 1000);
				map.set(key.c_str(), value);
				reference[key] = value;
				if(!keyAddress.count(key)) {
					keyAddress[key] = map.find(key.c_str())->key;
					valueAddress[key] = &map.find(key.c_str())->value;
				}
				break;
			}
			case 2:
				map.erase(key.c_str());
				reference.erase(key);
				keyAddress.erase(key);
				valueAddress.erase(key);
				break;
			case 3: {
				const bool present = reference.count(key) != 0;
				ASSERT_EQ(map.contains(key.c_str()), present) << key;
				ASSERT_EQ(map.get(key.c_str(), -1), present ? reference[key] : -1) << key;
				ASSERT_EQ(map.find(key.c_str()) != map.end(), present) << key;
				break;
			}
			default: {
				// Reading through the plain operator[] inserts a zero value
				const int value = map[key.c_str()];
				const auto found = reference.find(key);
				ASSERT_EQ(value, found == reference.end() ? 0 : found->second) << key;
				if(found == reference.end()) {
					reference[key] = 0;
					keyAddress[key] = map.find(key.c_str())->key;
					valueAddress[key] = &map.find(key.c_str())->value;
				}
				break;
			}
		}
		ASSERT_EQ(map.size(), reference.size());
	}

	// Every entry once, with its value, at the address it had when it was inserted
	unsigned visited = 0;
	for(HashMap<int>::iterator it = map.begin(); it != map.end(); ++it) {
		++visited;
		const std::string key = it->key;
		ASSERT_EQ(reference.count(key), 1u) << key;
		EXPECT_EQ(it->value, reference[key]);
		EXPECT_EQ(it->key, keyAddress[key]) << key;
		EXPECT_EQ(&it->value, valueAddress[key]) << key;
	}
	EXPECT_EQ(visited, reference.size());
}

TEST(HashMap, ReadsThatNeverInsert) {
	HashMap<int> map(8);
	map["a"] = 1;
	map["b"] = 2;
	const HashMap<int>& view = map;
	const std::vector<std::string> before = walk(map);

	EXPECT_FALSE(map.contains("x"));
	EXPECT_EQ(map.get("x", 7), 7);
	EXPECT_TRUE(map.find("x") == map.end());
	EXPECT_TRUE(view.find("x") == view.end());
	EXPECT_EQ(view["x"], 0);
	EXPECT_EQ(view["a"], 1);
	EXPECT_EQ(map.size(), 2u);

	// An existing key read through the plain operator[] changes nothing either
	EXPECT_EQ(map["b"], 2);
	EXPECT_EQ(map.size(), 2u);
	EXPECT_EQ(walk(map), before);

	// The plain operator[] with an absent key adds it
	EXPECT_EQ(map["x"], 0);
	EXPECT_EQ(map.size(), 3u);
	EXPECT_TRUE(map.contains("x"));
}

TEST(HashMap, ConstReadOfAbsentKeyGivesEmptyValue) {
	const HashMap<Record> records(8);
	const Record& r = records["none"];
	EXPECT_EQ(r.a, 0);
	EXPECT_EQ(r.b, 0.0f);
	EXPECT_EQ(r.c, nullptr);
	const HashMap<const char*> names(8);
	EXPECT_EQ(names["none"], nullptr);
	const HashMap<std::string> texts(8);
	EXPECT_EQ(texts["none"], "");
	EXPECT_EQ(records.size() + names.size() + texts.size(), 0u);
}

TEST(HashMap, CopyWalksAlikeWithOwnKeys) {
	HashMap<std::string> source(8);
	for(const char* k : {"w", "g", "o", "alpha", "beta", "gamma", "delta", "\xff"}) source[k] = std::string(k) + "!";
	source.erase("g");
	const HashMap<std::string> copy(source);
	EXPECT_EQ(walk(copy), walk(source));
	EXPECT_EQ(copy.size(), source.size());
	for(const char* k : {"w", "o", "alpha", "\xff"}) {
		EXPECT_NE(copy.find(k)->key, source.find(k)->key) << k;
		EXPECT_EQ(copy[k], std::string(k) + "!");
	}

	HashMap<std::string> assigned(8);
	assigned["stale"] = "x";
	assigned = source;
	EXPECT_EQ(walk(assigned), walk(source));
	EXPECT_FALSE(assigned.contains("stale"));

	assigned = assigned;
	EXPECT_EQ(walk(assigned), walk(source));
	EXPECT_EQ(assigned["alpha"], "alpha!");
}

// Tables that hold maps in zero-filled storage, never constructed, assign them and read them
TEST(HashMap, ZeroFilledStorageIsAnEmptyMap) {
	alignas(HashMap<unsigned>) unsigned char storage[sizeof(HashMap<unsigned>)];
	memset(storage, 0, sizeof(storage));
	HashMap<unsigned>& zeroed = *reinterpret_cast<HashMap<unsigned>*>(storage);

	EXPECT_EQ(zeroed.size(), 0u);
	EXPECT_TRUE(zeroed.empty());
	EXPECT_TRUE(zeroed.begin() == zeroed.end());
	EXPECT_FALSE(zeroed.contains("a"));
	EXPECT_EQ(zeroed.get("a", 5u), 5u);
	EXPECT_TRUE(zeroed.find("a") == zeroed.end());
	zeroed.erase("a");
	zeroed.clear();

	HashMap<unsigned> source(8);
	source["red"] = 1;
	source["green"] = 2;
	zeroed = source;
	EXPECT_EQ(walk(zeroed), walk(source));
	EXPECT_EQ(zeroed.get("green", 0), 2u);
	zeroed.~HashMap<unsigned>();

	// An insertion gives a map without slots its first 8
	memset(storage, 0, sizeof(storage));
	HashMap<unsigned>& fresh = *new(storage) HashMap<unsigned>(0);
	EXPECT_EQ(fresh.capacity(), 0u);
	fresh["a"] = 3;
	EXPECT_EQ(fresh.capacity(), 8u);
	EXPECT_EQ(fresh.get("a", 0), 3u);
	fresh.~HashMap<unsigned>();
}

TEST(HashMap, MapKeysListsNonNullValues) {
	int x = 0;
	HashMap<int*> map(8);
	map["a"] = &x;
	map["b"] = nullptr;
	map["c"] = &x;
	const std::vector<const char*> keys = mapKeys(map);
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0], map.find("a")->key);
	EXPECT_EQ(keys[1], map.find("c")->key);
}

TEST(HashMap, EmptyKeyIsOrdinary) {
	HashMap<int> map(8);
	map[""] = 5;
	EXPECT_TRUE(map.contains(""));
	EXPECT_EQ(map.get("", 0), 5);
	EXPECT_EQ(walk(map), (std::vector<std::string>{""}));
	map.erase("");
	EXPECT_TRUE(map.empty());
}

// Maps smaller than any user makes can fill every slot; they grow instead of losing a key
TEST(HashMap, TinyMapsGrowWhenFull) {
	for(int capacity : {1, 2, 3}) {
		HashMap<int> map(capacity);
		for(int i = 0; i < 20; ++i) map[("t" + std::to_string(i)).c_str()] = i;
		EXPECT_EQ(map.size(), 20u) << capacity;
		EXPECT_GT(map.capacity(), 20u) << capacity;
		for(int i = 0; i < 20; ++i) EXPECT_EQ(map.get(("t" + std::to_string(i)).c_str(), -1), i) << capacity;
		EXPECT_FALSE(map.contains("absent"));
	}
}

// The slot layout after a random mix of inserts and erases equals that of a plain model of
// the map: linear probing from hash % capacity, growth by half when more than two thirds
// full, and erasure that moves each later entry of the run to the first free slot of its own
// probe. Walk order, growth sizes and which key sits where all follow from that layout.
TEST(HashMap, SlotsEqualPlainModel) {
	struct Model {
		std::vector<std::string> slots = std::vector<std::string>(8);
		std::vector<bool> used = std::vector<bool>(8, false);
		unsigned count = 0;
		unsigned probe(const std::string& key, unsigned capacity) const {
			const unsigned start = HashMap<int>::hash(key.c_str()) % capacity;
			for(unsigned i = 0; i < capacity; ++i) {
				const unsigned s = (start + i) % capacity;
				if(!used[s] || slots[s] == key) return s;
			}
			return ~0u;
		}
		void insert(const std::string& key) {
			unsigned s = probe(key, (unsigned)slots.size());
			if(s != ~0u && used[s]) return;
			if(s == ~0u || (float)count * 1.5f > (float)slots.size()) {
				unsigned n = (unsigned)((float)slots.size() * 1.5f);
				if(n <= count + 1) n = count + 2;
				Model grown;
				grown.slots.assign(n, "");
				grown.used.assign(n, false);
				for(size_t i = 0; i < slots.size(); ++i)
					if(used[i]) {
						const unsigned t = grown.probe(slots[i], n);
						grown.slots[t] = slots[i];
						grown.used[t] = true;
					}
				slots = grown.slots;
				used = grown.used;
				s = probe(key, n);
			}
			slots[s] = key;
			used[s] = true;
			++count;
		}
		void erase(const std::string& key) {
			const unsigned capacity = (unsigned)slots.size();
			const unsigned k = probe(key, capacity);
			if(k == ~0u || !used[k]) return;
			used[k] = false;
			--count;
			auto settle = [&](unsigned i) {
				const unsigned t = probe(slots[i], capacity);
				if(t != i) {
					slots[t] = slots[i];
					used[t] = true;
					used[i] = false;
				}
			};
			unsigned i = k + 1;
			for(; i < capacity && used[i]; ++i) settle(i);
			if(i == capacity)
				for(unsigned j = 0; j < k && used[j]; ++j) settle(j);
		}
		std::vector<std::string> walk() const {
			std::vector<std::string> keys;
			for(size_t i = 0; i < slots.size(); ++i)
				if(used[i]) keys.push_back(slots[i]);
			return keys;
		}
	};

	std::mt19937 rng(99);
	for(int round = 0; round < 20; ++round) {
		HashMap<int> map(8);
		Model model;
		const unsigned range = 8u << (round % 6);
		for(int step = 0; step < 3000; ++step) {
			const std::string key = (rng() % 2 ? "name" : "textures/tile_") + std::to_string(rng() % range);
			if(rng() % 3 == 0) {
				map.erase(key.c_str());
				model.erase(key);
			} else {
				map[key.c_str()] = step;
				model.insert(key);
			}
			ASSERT_EQ(map.capacity(), (unsigned)model.slots.size()) << step;
		}
		EXPECT_EQ(walk(map), model.walk()) << round;
		for(const std::string& key : model.walk()) EXPECT_TRUE(map.contains(key.c_str())) << key;
	}
}

namespace {
// The hash as defined: rotate left by 7, add the byte as a signed char
unsigned plainHash(const std::string& key) {
	unsigned h = 0;
	for(char c : key) h = (h << 7) + (unsigned)(int)(signed char)c + (h >> 25);
	return h;
}

// A key of the given length from bytes of the whole range, the high ones included
std::string randomKey(std::mt19937& rng, size_t length) {
	std::string key;
	for(size_t i = 0; i < length; ++i) key += (char)(1 + rng() % 255);
	return key;
}
} // namespace

// Keys of every length at every position within a 16-byte block, each in a buffer that ends
// with its terminator, so the sanitizer build sees any read past it
TEST(HashMap, HashOfEveryLengthAndAlignment) {
	std::mt19937 rng(7);
	for(size_t length = 0; length <= 40; ++length) {
		for(size_t offset = 0; offset < 16; ++offset) {
			const std::string key = randomKey(rng, length);
			std::vector<char> buffer(offset + length + 1);
			memcpy(buffer.data() + offset, key.c_str(), length + 1);
			EXPECT_EQ(HashMap<int>::hash(buffer.data() + offset), plainHash(key)) << length << " at " << offset;
		}
	}
}

// Names that differ from stored ones in one byte (first, middle, last), by a byte more or less,
// or only beyond the first and last eight bytes, at every length, in small maps searched by
// tag and in larger maps searched by hash; erased keys come back when inserted again
TEST(HashMap, LookupsAcrossLengthClasses) {
	std::mt19937 rng(11);
	std::vector<std::string> keys;
	for(size_t length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 33, 253, 254, 255, 300}) {
		keys.push_back(randomKey(rng, length));
	}
	// Long keys equal in their first and last eight bytes
	keys.push_back(std::string(10, 'a') + "x" + std::string(10, 'b'));
	keys.push_back(std::string(10, 'a') + "y" + std::string(10, 'b'));
	keys.push_back(std::string(300, 'q') + "1" + std::string(300, 'q'));
	keys.push_back(std::string(300, 'q') + "2" + std::string(300, 'q'));

	auto nearMisses = [](const std::string& key) {
		std::vector<std::string> near = {key + "z", "z" + key};
		if(!key.empty()) {
			near.push_back(key.substr(0, key.size() - 1));
			for(size_t at : {(size_t)0, key.size() / 2, key.size() - 1}) {
				std::string changed = key;
				changed[at] = (char)(changed[at] == 'Q' ? 'R' : 'Q');
				near.push_back(changed);
			}
		}
		return near;
	};
	auto check = [&](const HashMap<int>& map, size_t present, const char* when) {
		for(size_t i = 0; i < keys.size(); ++i) {
			std::vector<char> exact(keys[i].begin(), keys[i].end());
			exact.push_back(0);
			ASSERT_EQ(map.get(exact.data(), -1), i < present ? (int)i : -1) << when << " key " << i;
			for(const std::string& near : nearMisses(keys[i])) {
				bool stored = false;
				for(size_t j = 0; j < present; ++j) stored = stored || keys[j] == near;
				if(!stored) {
					ASSERT_FALSE(map.contains(near.c_str())) << when << " near key " << i;
				}
			}
		}
	};

	// Filled one key at a time: capacities 8 and 12 are searched by tag, 18 and above by hash
	HashMap<int> map(8);
	for(size_t i = 0; i < keys.size(); ++i) {
		map[keys[i].c_str()] = (int)i;
		check(map, i + 1, "filling");
	}
	ASSERT_GT(map.capacity(), 16u);

	// Erasing every other key, then inserting them again, in a small map and in a large one
	for(size_t small : {1, 0}) {
		HashMap<int> m(8);
		const size_t count = small ? 6 : keys.size();
		for(size_t i = 0; i < count; ++i) m[keys[i].c_str()] = (int)i;
		ASSERT_EQ(m.capacity() <= 16, small == 1);
		for(size_t i = 0; i < count; i += 2) m.erase(keys[i].c_str());
		for(size_t i = 0; i < count; ++i) ASSERT_EQ(m.get(keys[i].c_str(), -1), i % 2 ? (int)i : -1) << i;
		for(size_t i = 0; i < count; i += 2) m[keys[i].c_str()] = (int)i;
		for(size_t i = 0; i < count; ++i) ASSERT_EQ(m.get(keys[i].c_str(), -1), (int)i) << i;
		EXPECT_EQ(m.size(), (unsigned)count);
	}
}

// Keys whose lengths differ by 256 share the length bits of a small map's tags. The map still
// tells them apart, also when the longer begins with the shorter, and asking for either reads
// nothing past the other: every key sits in a buffer that ends with its terminator. Nor does a
// small map take a key that differs from a stored one in a single byte for it.
TEST(HashMap, SmallMapsTellApartKeysThatShareTheirTags) {
	std::mt19937 rng(5);
	auto exact = [](const std::string& key) { return std::vector<char>(key.c_str(), key.c_str() + key.size() + 1); };
	for(size_t length : {0, 4, 7, 15, 16, 20, 31, 44}) {
		for(int trial = 0; trial < 600; ++trial) {
			const std::string shortKey = randomKey(rng, length);
			const std::string longKey = trial % 2 ? shortKey + randomKey(rng, 256) : randomKey(rng, length + 256);
			const std::vector<char> shortCopy = exact(shortKey), longCopy = exact(longKey);
			HashMap<int> map(8);
			map[longKey.c_str()] = 1;
			ASSERT_FALSE(map.contains(shortCopy.data())) << length << " trial " << trial;
			map[shortKey.c_str()] = 2;
			ASSERT_EQ(map.get(longCopy.data(), 0), 1) << length << " trial " << trial;
			ASSERT_EQ(map.get(shortCopy.data(), 0), 2) << length << " trial " << trial;
			map.erase(longCopy.data());
			ASSERT_FALSE(map.contains(longCopy.data())) << length << " trial " << trial;
			ASSERT_EQ(map.get(shortCopy.data(), 0), 2) << length << " trial " << trial;
		}
	}
	// A key that differs in one byte, wherever it is, is another key
	for(size_t length = 1; length <= 40; ++length) {
		const std::string key = randomKey(rng, length);
		HashMap<int> map(8);
		map[key.c_str()] = 1;
		ASSERT_TRUE(map.contains(exact(key).data()));
		for(size_t at = 0; at < length; ++at) {
			std::string changed = key;
			changed[at] = (char)(changed[at] == 'Q' ? 'R' : 'Q');
			ASSERT_FALSE(map.contains(exact(changed).data())) << length << " at " << at;
		}
	}
}

// A large map and its copy live apart: erasing, clearing and refilling one leaves the other's
// keys, values and walk as they were
TEST(HashMap, LargeCopiesLiveApart) {
	HashMap<std::string> source(8);
	for(int i = 0; i < 200; ++i) source[("name" + std::to_string(i)).c_str()] = std::string(i % 50, 'v');
	HashMap<std::string> copy(source);
	const std::vector<std::string> walked = walk(source);

	for(int i = 0; i < 200; i += 3) copy.erase(("name" + std::to_string(i)).c_str());
	for(int i = 0; i < 200; i += 3) copy[("other" + std::to_string(i)).c_str()] = "new";
	EXPECT_EQ(walk(source), walked);
	for(int i = 0; i < 200; ++i) {
		ASSERT_EQ(source.get(("name" + std::to_string(i)).c_str(), "-"), std::string(i % 50, 'v')) << i;
		ASSERT_EQ(copy.get(("name" + std::to_string(i)).c_str(), "-"), i % 3 ? std::string(i % 50, 'v') : "-") << i;
	}

	const unsigned capacity = source.capacity();
	source.clear();
	EXPECT_TRUE(source.empty());
	EXPECT_EQ(source.capacity(), capacity);
	EXPECT_EQ(copy.size(), 200u);
	for(int i = 0; i < 100; ++i) source[("again" + std::to_string(i)).c_str()] = "x";
	EXPECT_EQ(source.size(), 100u);
	EXPECT_EQ(source.get("again99", "-"), "x");
	EXPECT_FALSE(source.contains("name1"));
	EXPECT_EQ(copy.get("other3", "-"), "new");
}

// The first entry of a fresh map may be of any size, however small the map's first block of
// entry memory; entries erased and inserted again, the later ones kept where they were
TEST(HashMap, FirstEntryOfAnySize) {
	for(size_t length : {0, 40, 100, 200, 230, 238, 239, 240, 500}) {
		HashMap<std::string> map(8);
		const std::string first(length, 'f');
		map[first.c_str()] = "first";
		std::vector<const std::string*> values;
		for(int i = 0; i < 12; ++i) values.push_back(&(map[("n" + std::to_string(i)).c_str()] = std::to_string(i)));
		map.erase(first.c_str());
		map[(first + "g").c_str()] = "again";
		for(int i = 0; i < 12; ++i) {
			ASSERT_EQ(&map[("n" + std::to_string(i)).c_str()], values[i]) << length;
			EXPECT_EQ(*values[i], std::to_string(i)) << length;
		}
		EXPECT_FALSE(map.contains(first.c_str())) << length;
		EXPECT_EQ(map.get((first + "g").c_str(), "-"), "again") << length;
	}
}
