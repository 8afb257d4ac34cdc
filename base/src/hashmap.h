// String-keyed hash map for name registries.
// Open addressing with linear probing over an array of pointers to heap entries. Each entry
// holds the map's own copy of its key and the value; entries never move while they are in
// the map, so key pointers and references to values stay valid across later insertions
// until that entry is erased or the map is cleared, assigned or destroyed.
// The plain operator[] inserts a value-initialised value for an absent key; get, contains,
// find and the const operator[] never insert. Walks visit the slots in ascending order.
// A map whose storage is all zero bytes (never constructed) is a valid empty map.
// Beside the slot array, in the same block, each occupied slot keeps its key's hash and
// length: probes skip other keys without reading their entries, small maps are searched by
// length without hashing at all, and growing never hashes a key again.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace base {

template <typename T> class HashMap {
public:
	struct Entry {
		char* key;
		T value;
	};

	class iterator;
	class const_iterator;

	HashMap(int capacity = 8);
	HashMap(const HashMap& other);
	HashMap(HashMap&& other) noexcept;
	~HashMap();
	HashMap& operator=(const HashMap& other);
	HashMap& operator=(HashMap&& other) noexcept;

	// Find or insert: an absent key gets a value-initialised value
	T& operator[](const char* key);
	T& set(const char* key, const T& value);
	// Never inserts: an absent key gives one shared value-initialised T
	const T& operator[](const char* key) const;
	const T& get(const char* key, const T& fallback) const;
	bool contains(const char* key) const;
	iterator find(const char* key);
	const_iterator find(const char* key) const;
	void erase(const char* key);
	void clear();

	unsigned size() const { return m_count; }
	bool empty() const { return m_count == 0; }
	// Number of slots; 0 for a map without a slot array
	unsigned capacity() const { return m_capacity; }

	iterator begin() { return iterator(this, m_slots); }
	iterator end() { return iterator(this, m_slots + m_capacity); }
	const_iterator begin() const { return const_iterator(this, m_slots); }
	const_iterator end() const { return const_iterator(this, m_slots + m_capacity); }

	static unsigned hash(const char* key);
	static bool keyEquals(const char* a, const char* b) { return strcmp(a, b) == 0; }

	// Probe result meaning "no slot"
	static const unsigned NO_SLOT = 0xffffffffu;

	class iterator {
	public:
		iterator(HashMap* map, Entry** slot) : m_slot(slot), m_map(map) {
			if(!isValid()) advance();
		}
		iterator operator++() {
			advance();
			return *this;
		}
		Entry* operator->() const { return *m_slot; }
		Entry& operator*() const { return **m_slot; }
		bool operator==(const iterator& o) const { return m_slot == o.m_slot; }
		bool operator!=(const iterator& o) const { return m_slot != o.m_slot; }
		bool isValid() const { return m_slot >= m_map->m_slots + m_map->m_capacity || *m_slot; }
		void advance() {
			do ++m_slot;
			while(!isValid());
		}

	private:
		friend class const_iterator;
		Entry** m_slot;
		HashMap* m_map;
	};

	class const_iterator {
	public:
		const_iterator() : m_slot(nullptr), m_map(nullptr) {}
		const_iterator(const HashMap* map, Entry* const* slot) : m_slot(slot), m_map(map) {
			if(!isValid()) advance();
		}
		const_iterator(const iterator& it) : m_slot(it.m_slot), m_map(it.m_map) {}
		const_iterator operator++() {
			advance();
			return *this;
		}
		const Entry* operator->() const { return *m_slot; }
		const Entry& operator*() const { return **m_slot; }
		bool operator==(const const_iterator& o) const { return m_slot == o.m_slot; }
		bool operator!=(const const_iterator& o) const { return m_slot != o.m_slot; }
		bool isValid() const { return m_slot >= m_map->m_slots + m_map->m_capacity || *m_slot; }
		void advance() {
			do ++m_slot;
			while(!isValid());
		}

	private:
		Entry* const* m_slot;
		const HashMap* m_map;
	};

private:
	void rehash(unsigned n);
	// Slot of key, or the first empty slot of its probe sequence; NO_SLOT when none
	unsigned indexOf(const char* key, unsigned capacity) const;
	// The same over the current slots for a key whose hash and length are known
	unsigned probe(const char* key, unsigned h, size_t length) const;
	bool checkIntegrity() const;
	// The hash and the length of key in one pass over its bytes
	static unsigned hashAndLength(const char* key, size_t& length);
	// Whether the stored key of that length equals key, whose length is the same
	// The compiler cannot see that the word reads only run for keys of 8 bytes or more
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
	static bool sameKey(const char* stored, const char* key, size_t length) {
		// Names of 8 to 16 bytes, the common ones, compare as two overlapping words
		if(length >= 8 && length <= 16) {
			uint64_t a0, a1, b0, b1;
			memcpy(&a0, stored, 8);
			memcpy(&b0, key, 8);
			memcpy(&a1, stored + length - 8, 8);
			memcpy(&b1, key + length - 8, 8);
			return ((a0 ^ b0) | (a1 ^ b1)) == 0;
		}
		return memcmp(stored, key, length) == 0;
	}
#pragma GCC diagnostic pop
	// An entry and its copy of the key share one allocation: the key's bytes follow the
	// entry, so the key pointer lives exactly as long as the entry.
	static Entry* makeEntry(const char* key, size_t length, const T& value) {
		void* block = ::operator new(sizeof(Entry) + length + 1);
		char* copy = static_cast<char*>(block) + sizeof(Entry);
		memcpy(copy, key, length + 1);
		return new(block) Entry{copy, value};
	}
	static void destroyEntry(Entry* entry) {
		entry->~Entry();
		::operator delete(entry);
	}
	// The length of an empty slot is EMPTY, so probes read this array alone until a hash
	// matches
	struct KeyInfo {
		unsigned hash;
		unsigned length;
	};
	static const unsigned EMPTY = 0xffffffffu;
	// One block: n slots, then the key information of each slot, then the constant that
	// turns the remainder by n into two multiplications
	static Entry** allocateSlots(unsigned n) {
		void* block = ::operator new(n*(sizeof(Entry*) + sizeof(KeyInfo)) + sizeof(uint64_t));
		Entry** slots = static_cast<Entry**>(block);
		KeyInfo* keys = infoOf(slots, n);
		for(unsigned i = 0; i < n; ++i) {
			slots[i] = nullptr;
			keys[i].length = EMPTY;
		}
		const uint64_t divisor = ~(uint64_t)0 / n + 1;
		memcpy(keys + n, &divisor, sizeof(divisor));
		return slots;
	}
	static void releaseSlots(Entry** slots) { ::operator delete(slots); }
	static KeyInfo* infoOf(Entry** slots, unsigned capacity) { return reinterpret_cast<KeyInfo*>(slots + capacity); }
	KeyInfo* info() const { return infoOf(m_slots, m_capacity); }
	// h modulo the capacity of a slot block
	static unsigned home(Entry** slots, unsigned capacity, unsigned h) {
		uint64_t divisor;
		memcpy(&divisor, infoOf(slots, capacity) + capacity, sizeof(divisor));
		return (unsigned)(((unsigned __int128)(divisor * h) * capacity) >> 64);
	}
	// Up to this many slots a search compares lengths slot by slot instead of hashing
	static const unsigned SCAN_LIMIT = 16;
	// The full-table check walks every slot, so release builds leave it out: it can only
	// fire on a broken invariant, never change a result.
	void debugCheckIntegrity() const {
#ifndef NDEBUG
		checkIntegrity();
#endif
	}
	void copyFrom(const HashMap& other);
	bool isPresent(unsigned slot) const { return slot < m_capacity && m_slots[slot]; }
	// Slot of a present key, NO_SLOT otherwise
	unsigned slotOf(const char* key) const {
		if(!m_slots || m_capacity == 0) return NO_SLOT;
		if(m_capacity <= SCAN_LIMIT) {
			const size_t length = strlen(key);
			const KeyInfo* const keys = info();
			for(unsigned i = 0; i < m_capacity; ++i) {
				if(keys[i].length == length && sameKey(m_slots[i]->key, key, length)) return i;
			}
			return NO_SLOT;
		}
		size_t length;
		const unsigned h = hashAndLength(key, length);
		const unsigned s = probe(key, h, length);
		return s != NO_SLOT && m_slots[s] ? s : NO_SLOT;
	}

	Entry** m_slots;
	unsigned m_capacity;
	unsigned m_count;
};

// Names of the entries whose pointer value is not null, in walk order. The strings are
// the map's own keys, valid while those entries stay in the map.
template <class U> std::vector<const char*> mapKeys(const HashMap<U*>& map) {
	std::vector<const char*> keys;
	for(typename HashMap<U*>::const_iterator it = map.begin(); it != map.end(); ++it) {
		if(it->value) keys.push_back(it->key);
	}
	return keys;
}

// A broken map invariant is a programming error; stop where a debugger can look at it.
inline void hashMapTrap() {
#if defined(__x86_64__) || defined(__i386__)
	__asm__ volatile("int3");
#else
	__builtin_trap();
#endif
}

// ---------------------------------------------------------------------------------

template <typename T> HashMap<T>::HashMap(int capacity) : m_slots(nullptr), m_capacity(0), m_count(0) {
	if(capacity > 0) rehash((unsigned)capacity);
}

template <typename T> HashMap<T>::HashMap(const HashMap& other) : m_slots(nullptr), m_capacity(0), m_count(0) {
	copyFrom(other);
}

template <typename T>
HashMap<T>::HashMap(HashMap&& other) noexcept
    : m_slots(other.m_slots), m_capacity(other.m_capacity), m_count(other.m_count) {
	other.m_slots = nullptr;
	other.m_capacity = 0;
	other.m_count = 0;
}

template <typename T> HashMap<T>::~HashMap() {
	clear();
	if(m_slots) releaseSlots(m_slots);
}

template <typename T> HashMap<T>& HashMap<T>::operator=(const HashMap& other) {
	if(&other == this) return *this;
	clear();
	if(m_slots) releaseSlots(m_slots);
	m_slots = nullptr;
	m_capacity = 0;
	copyFrom(other);
	return *this;
}

template <typename T> HashMap<T>& HashMap<T>::operator=(HashMap&& other) noexcept {
	if(&other == this) return *this;
	clear();
	if(m_slots) releaseSlots(m_slots);
	m_slots = other.m_slots;
	m_capacity = other.m_capacity;
	m_count = other.m_count;
	other.m_slots = nullptr;
	other.m_capacity = 0;
	other.m_count = 0;
	return *this;
}

// Slot positions are taken over unchanged so the copy walks in the same order.
template <typename T> void HashMap<T>::copyFrom(const HashMap& other) {
	m_capacity = other.m_capacity;
	m_count = other.m_count;
	m_slots = m_capacity ? allocateSlots(m_capacity) : nullptr;
	if(!m_slots) return;
	const KeyInfo* theirs = other.info();
	KeyInfo* ours = info();
	for(unsigned i = 0; i < m_capacity; ++i) {
		const Entry* e = other.m_slots[i];
		if(!e) continue;
		m_slots[i] = makeEntry(e->key, theirs[i].length, e->value);
		ours[i] = theirs[i];
	}
}

template <typename T> T& HashMap<T>::operator[](const char* key) {
	// A map that never got a slot array (zero-filled storage) starts one here
	if(!m_slots) rehash(8);
	size_t length;
	const unsigned h = hashAndLength(key, length);
	unsigned s = probe(key, h, length);
	if(s == NO_SLOT || !m_slots[s]) {
		if(s == NO_SLOT || (float)m_count * 1.5f > (float)m_capacity) {
			unsigned n = (unsigned)((float)m_capacity * 1.5f);
			// Tiny tables would not grow by the factor alone
			if(n <= m_count + 1) n = m_count + 2;
			rehash(n);
			s = probe(key, h, length);
		}
		m_slots[s] = makeEntry(key, length, T());
		info()[s] = KeyInfo{h, (unsigned)length};
		++m_count;
	}
	debugCheckIntegrity();
	return m_slots[s]->value;
}

template <typename T> T& HashMap<T>::set(const char* key, const T& value) {
	T& stored = (*this)[key];
	stored = value;
	return stored;
}

template <typename T> const T& HashMap<T>::operator[](const char* key) const {
	static const T emptyValue = T();
	return get(key, emptyValue);
}

template <typename T> const T& HashMap<T>::get(const char* key, const T& fallback) const {
	const unsigned s = slotOf(key);
	return s != NO_SLOT ? m_slots[s]->value : fallback;
}

template <typename T> bool HashMap<T>::contains(const char* key) const { return slotOf(key) != NO_SLOT; }

template <typename T> typename HashMap<T>::iterator HashMap<T>::find(const char* key) {
	const unsigned s = slotOf(key);
	return s != NO_SLOT ? iterator(this, m_slots + s) : end();
}

template <typename T> typename HashMap<T>::const_iterator HashMap<T>::find(const char* key) const {
	const unsigned s = slotOf(key);
	return s != NO_SLOT ? const_iterator(this, m_slots + s) : end();
}

template <typename T> void HashMap<T>::erase(const char* key) {
	const unsigned k = slotOf(key);
	if(k != NO_SLOT) {
		destroyEntry(m_slots[k]);
		m_slots[k] = nullptr;
		info()[k].length = EMPTY;
		--m_count;

		// Entries of the run after the gap may now belong nearer their home slot: the first
		// slot of their probe that is empty or their own
		KeyInfo* const h = info();
		auto settle = [this, h](unsigned i) {
			unsigned t = home(m_slots, m_capacity, h[i].hash);
			while(m_slots[t] && t != i) t = t + 1 == m_capacity ? 0 : t + 1;
			if(t != i) {
				m_slots[t] = m_slots[i];
				h[t] = h[i];
				m_slots[i] = nullptr;
				h[i].length = EMPTY;
			}
		};
		unsigned i = k + 1;
		for(; i < m_capacity && m_slots[i]; ++i) settle(i);
		if(i == m_capacity) {
			for(unsigned j = 0; j < k && m_slots[j]; ++j) settle(j);
		}
	}
	debugCheckIntegrity();
}

template <typename T> void HashMap<T>::clear() {
	for(unsigned i = 0; i < m_capacity; ++i) {
		if(m_slots[i]) {
			destroyEntry(m_slots[i]);
			m_slots[i] = nullptr;
			info()[i].length = EMPTY;
		}
	}
	m_count = 0;
}

template <typename T> unsigned HashMap<T>::hash(const char* key) {
	size_t length;
	return hashAndLength(key, length);
}

template <typename T> unsigned HashMap<T>::hashAndLength(const char* key, size_t& length) {
	// Knowing the length first, whole groups of eight bytes need no test per byte, and the
	// last few are taken without a branch that depends on the length: a step past the end
	// reads the terminating zero and is not kept.
	length = strlen(key);
	unsigned h = 0;
	size_t i = 0;
	for(; i + 8 <= length; i += 8) {
		for(size_t j = 0; j < 8; ++j) h = (h << 7) + (unsigned)(int)(signed char)key[i + j] + (h >> 25);
	}
	const size_t rest = length - i;
	for(size_t j = 0; j < 7; ++j) {
		const unsigned next = (h << 7) + (unsigned)(int)(signed char)key[i + (j < rest ? j : rest)] + (h >> 25);
		h = j < rest ? next : h;
	}
	return h;
}

template <typename T> unsigned HashMap<T>::indexOf(const char* key, unsigned capacity) const {
	if(capacity == 0 || !m_slots) return NO_SLOT;
	const unsigned start = hash(key) % capacity;
	for(unsigned i = 0; i < capacity; ++i) {
		const unsigned s = (start + i) % capacity;
		if(!m_slots[s] || keyEquals(m_slots[s]->key, key)) return s;
	}
	return NO_SLOT;
}

// indexOf over the current slots; the stored hashes spare reading the entries of other keys
template <typename T> unsigned HashMap<T>::probe(const char* key, unsigned h, size_t length) const {
	const unsigned capacity = m_capacity;
	Entry* const* const slots = m_slots;
	const KeyInfo* const stored = info();
	unsigned s = home(m_slots, capacity, h);
	for(unsigned i = 0; i < capacity; ++i) {
		const KeyInfo k = stored[s];
		if(k.length == EMPTY || (k.hash == h && k.length == length && sameKey(slots[s]->key, key, length))) return s;
		if(++s == capacity) s = 0;
	}
	return NO_SLOT;
}

// Keys are unique, so each entry goes to the first empty slot of its probe sequence
template <typename T> void HashMap<T>::rehash(unsigned n) {
	Entry** const old = m_slots;
	const unsigned oldCapacity = m_capacity;
	Entry** const slots = allocateSlots(n);
	KeyInfo* const keys = infoOf(slots, n);
	if(old) {
		const KeyInfo* const oldKeys = infoOf(old, oldCapacity);
		for(unsigned i = 0; i < oldCapacity; ++i) {
			if(!old[i]) continue;
			unsigned s = home(slots, n, oldKeys[i].hash);
			while(keys[s].length != EMPTY) s = s + 1 == n ? 0 : s + 1;
			slots[s] = old[i];
			keys[s] = oldKeys[i];
		}
		releaseSlots(old);
	}
	m_slots = slots;
	m_capacity = n;
	debugCheckIntegrity();
}

template <typename T> bool HashMap<T>::checkIntegrity() const {
	for(unsigned i = 0; i < m_capacity; ++i) {
		if(m_slots[i] && (indexOf(m_slots[i]->key, m_capacity) != i || info()[i].hash != hash(m_slots[i]->key) ||
		                  info()[i].length != strlen(m_slots[i]->key))) {
			hashMapTrap();
			return false;
		}
	}
	return true;
}

} // namespace base

using base::mapKeys;
