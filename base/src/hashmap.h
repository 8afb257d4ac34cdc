// String-keyed hash map for name registries.
// Open addressing with linear probing over an array of pointers to heap entries. Each entry
// holds the map's own copy of its key and the value; entries never move while they are in
// the map, so key pointers and references to values stay valid across later insertions
// until that entry is erased or the map is cleared, assigned or destroyed.
// The plain operator[] inserts a value-initialised value for an absent key; get, contains,
// find and the const operator[] never insert. Walks visit the slots in ascending order.
// A map whose storage is all zero bytes (never constructed) is a valid empty map.
// Where keys sit follows from the hash and the history of insertions and erasures alone;
// how a search finds them is the map's own business: small maps compare a short tag of every
// slot at once, larger ones keep an index from a quicker mix of the key to the slot, and
// neither computes the slot hash to look a key up.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
	bool checkIntegrity() const;
	void copyFrom(const HashMap& other);

	// Beside the slot array, in the same block, each slot keeps its key's hash and length, so
	// growing never reads a key again; the length of an empty slot is EMPTY.
	struct KeyInfo {
		unsigned hash;
		unsigned length;
	};
	static const unsigned EMPTY = 0xffffffffu;
	// Searches do not follow the probe of the slots' own hash, which costs a step per byte
	// and runs long at two thirds full. Maps of at most SCAN_LIMIT slots compare a tag of
	// every slot at once (the length's low bits and a mix of the key's first eight bytes and
	// the eight that end with its terminator). Larger ones give each key a word-at-a-time mix
	// of its bytes (its mark) and look the mark up in an index of their own, a power-of-two
	// table at most a third full that maps marks to slots.
	static const unsigned SCAN_LIMIT = 16;
	static const uint16_t NO_TAG = 0xffff;
	// An index record: the slot in the low bits that the capacity needs, the mark's other bits
	// above; all bits set where the record is free, which is no slot of the map
	static const uint32_t NO_RECORD = 0xffffffffu;
	// Block layout: Header, then the KeyInfo of each slot, then the slots themselves. After
	// them a map of at most SCAN_LIMIT slots keeps SCAN_LIMIT tags, NO_TAG where empty; a
	// larger one the mark of each slot and the index.
	// An entry and its copy of the key share one allocation: the key's bytes follow the
	// entry, so the key pointer lives exactly as long as the entry, and a search finds the
	// bytes without first reading the pointer. The byte after the key's terminator tells
	// whether the entry came from the map's pool.
	//
	// Entries that a map inserts come from a pool of its own: chunks that double as the map
	// grows, carved in steps of POOL_STEP bytes, and lists of freed entries per size for reuse.
	// A heap block per entry would cost a call to the allocator for each insertion and again
	// for each entry when the map goes. The first chunk holds about one entry, so a map of one
	// or two names costs about what separate blocks would. Entries never move, so key pointers
	// and values stay where they are; the memory of erased entries is kept for later ones
	// until the map is cleared or destroyed. Copies take their entries from the heap.
	static const size_t POOL_STEP = 16;
	static const size_t POOL_SIZES = 16;
	static const size_t FIRST_CHUNK = 64;
	static const size_t LAST_CHUNK = 64 * 1024;
	// Lives in the slot block's header and moves to the new block when the map grows; all
	// zero is an empty pool
	struct Pool {
		char* next;
		char* end;
		// Each chunk starts with a pointer to the one before
		void* chunks;
		// Freed entries by size, linked through their first bytes; made with the first one
		void** freed;
		size_t chunkSize;

		static size_t sizeIndex(size_t bytes) { return (bytes - 1) / POOL_STEP; }
		void* take(size_t bytes) {
			const size_t i = sizeIndex(bytes);
			if(freed && freed[i]) {
				void* entry = freed[i];
				memcpy(&freed[i], entry, sizeof(void*));
				return entry;
			}
			const size_t rounded = (i + 1) * POOL_STEP;
			if((size_t)(end - next) < rounded) {
				chunkSize = chunkSize ? chunkSize * 2 : FIRST_CHUNK;
				if(chunkSize > LAST_CHUNK) chunkSize = LAST_CHUNK;
				// A chunk fits at least the entry it is made for
				while(chunkSize < rounded + POOL_STEP) chunkSize *= 2;
				char* chunk = static_cast<char*>(::operator new(chunkSize));
				memcpy(chunk, &chunks, sizeof(void*));
				chunks = chunk;
				next = chunk + POOL_STEP;
				end = chunk + chunkSize;
			}
			void* entry = next;
			next += rounded;
			return entry;
		}
		void give(void* entry, size_t bytes) {
			if(!freed) {
				freed = static_cast<void**>(::operator new(POOL_SIZES * sizeof(void*)));
				for(size_t k = 0; k < POOL_SIZES; ++k) freed[k] = nullptr;
			}
			const size_t i = sizeIndex(bytes);
			memcpy(entry, &freed[i], sizeof(void*));
			freed[i] = entry;
		}
		// Back to empty, the memory of all its entries returned
		void release() {
			while(chunks) {
				void* previous;
				memcpy(&previous, chunks, sizeof(void*));
				::operator delete(chunks);
				chunks = previous;
			}
			::operator delete(freed);
			*this = Pool();
		}
	};
	struct Header {
		// The constant that turns the remainder by the capacity into two multiplications
		uint64_t divisor;
		// Where the map's entries come from
		Pool pool;
		// The slot bits of an index record; a record's or mark's other bits shifted right by
		// indexShift give its home in the index of indexSize records
		uint32_t slotMask;
		uint8_t indexShift;
		uint32_t indexSize;
	};
	static Entry** allocateSlots(unsigned n) {
		uint32_t slotMask = 0;
		uint32_t indexSize = 0;
		unsigned indexShift = 32;
		size_t extra = SCAN_LIMIT * sizeof(uint16_t);
		if(n > SCAN_LIMIT) {
			while(slotMask < n) slotMask = slotMask << 1 | 1;
			indexSize = 1;
			while(indexSize < 2 * n) {
				indexSize <<= 1;
				--indexShift;
			}
			extra = n * sizeof(uint32_t) + indexSize * sizeof(uint32_t);
		}
		char* block =
		    static_cast<char*>(::operator new(sizeof(Header) + n * (sizeof(KeyInfo) + sizeof(Entry*)) + extra));
		Header* header = new(block) Header;
		header->divisor = ~(uint64_t)0 / n + 1;
		header->pool = Pool();
		header->slotMask = slotMask;
		header->indexShift = (uint8_t)indexShift;
		header->indexSize = indexSize;
		KeyInfo* keys = reinterpret_cast<KeyInfo*>(block + sizeof(Header));
		Entry** slots = reinterpret_cast<Entry**>(keys + n);
		for(unsigned i = 0; i < n; ++i) {
			keys[i] = KeyInfo{0, EMPTY};
			slots[i] = nullptr;
		}
		if(n <= SCAN_LIMIT) {
			memset(slots + n, 0xff, extra);
		} else {
			memset(recordsOf(slots, n), 0xff, indexSize * sizeof(uint32_t));
		}
		return slots;
	}
	static KeyInfo* infoOf(Entry** slots, unsigned capacity) { return reinterpret_cast<KeyInfo*>(slots) - capacity; }
	static Header* headerOf(Entry** slots, unsigned capacity) {
		return reinterpret_cast<Header*>(reinterpret_cast<char*>(infoOf(slots, capacity)) - sizeof(Header));
	}
	static uint16_t* tagsOf(Entry** slots, unsigned capacity) { return reinterpret_cast<uint16_t*>(slots + capacity); }
	static uint32_t* marksOf(Entry** slots, unsigned capacity) { return reinterpret_cast<uint32_t*>(slots + capacity); }
	static uint32_t* recordsOf(Entry** slots, unsigned capacity) { return marksOf(slots, capacity) + capacity; }
	static void releaseSlots(Entry** slots, unsigned capacity) { ::operator delete(headerOf(slots, capacity)); }
	KeyInfo* info() const { return infoOf(m_slots, m_capacity); }
	Header* header() const { return headerOf(m_slots, m_capacity); }
	// The index position where the search for a mark starts
	static unsigned indexHome(const Header* h, uint32_t mark) { return (mark & ~h->slotMask) >> h->indexShift; }
	// h modulo the capacity of a slot block
	static unsigned home(Entry** slots, unsigned capacity, unsigned h) {
		const uint64_t divisor = headerOf(slots, capacity)->divisor;
		return (unsigned)(((unsigned __int128)(divisor * h) * capacity) >> 64);
	}

	// The key, its terminator and the pool flag; at least a word for the key, which searches
	// read whole
	static size_t entryBytes(size_t length) { return sizeof(Entry) + (length + 2 > 8 ? length + 2 : 8); }
	static bool poolable(size_t length) {
		return alignof(Entry) <= POOL_STEP && entryBytes(length) <= POOL_SIZES * POOL_STEP;
	}
	static Entry* makeEntry(const char* key, size_t length, const T& value, Pool* pool = nullptr) {
		const bool pooled = pool && poolable(length);
		void* block = pooled ? pool->take(entryBytes(length)) : ::operator new(entryBytes(length));
		char* copy = static_cast<char*>(block) + sizeof(Entry);
		memcpy(copy, key, length + 1);
		copy[length + 1] = pooled;
		return new(block) Entry{copy, value};
	}
	// Destroys the entry; its memory goes back to the pool it came from, or to the heap
	static void destroyEntry(Entry* entry, size_t length, Pool* pool) {
		const bool pooled = keyOf(entry)[length + 1];
		entry->~Entry();
		if(pooled) {
			pool->give(entry, entryBytes(length));
		} else {
			::operator delete(entry);
		}
	}
	static const char* keyOf(const Entry* entry) { return reinterpret_cast<const char*>(entry) + sizeof(Entry); }

	// Reads of whole words run only where the length allows them; the compiler cannot see that
	// for constant keys shorter than a word
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
	static uint64_t load64(const char* p) {
		uint64_t w;
		memcpy(&w, p, 8);
		return w;
	}
	static uint32_t load32(const char* p) {
		uint32_t w;
		memcpy(&w, p, 4);
		return w;
	}
#if defined(__SSE2__)
	static bool sameBlock(const char* a, const char* b) {
		const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
		const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
		return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xffff;
	}
#endif
#pragma GCC diagnostic pop
	static size_t keyLength(const char* key);
	// The bytes of a key shorter than 8 in the low end of a word, the rest zero
	static uint64_t shortKeyWord(const char* key, size_t length);
	// The same near the end of a page, byte by byte; out of line, as it is rare
	__attribute__((noinline)) static uint64_t wordAtPageEnd(const char* key, size_t length) {
		uint64_t word = 0;
		memcpy(&word, key, length);
		return word;
	}
	static unsigned hashBytes(const char* key, size_t length);
	static uint32_t markOf(const char* key, size_t length);
	// A key as the small maps' search sees it: its first eight bytes and the eight that end
	// with its terminator (one word of the key and its terminator, the rest zero, for a key
	// shorter than seven bytes), and which bytes of those words count. For a key of at most
	// 15 bytes the two words hold it whole, terminator included, so equal words make a stored
	// key the same key without its length being looked up.
	struct Probe {
		size_t length;
		size_t lastAt;
		uint64_t first;
		uint64_t last;
		uint64_t mask;
	};
	static Probe probeOf(const char* key, size_t length) {
		Probe p;
		p.length = length;
		if(length >= 7) {
			p.lastAt = length - 7;
			p.first = load64(key);
			p.last = load64(key + p.lastAt);
			p.mask = ~(uint64_t)0;
		} else {
			p.lastAt = 0;
			p.first = p.last = shortKeyWord(key, length + 1);
			p.mask = ((uint64_t)1 << (8 * (length + 1))) - 1;
		}
		return p;
	}
	// The length's low eight bits in the low byte, a mix of the two words in the high byte;
	// never NO_TAG
	static uint16_t tagOf(const Probe& p) {
		const uint64_t mixed = (p.first ^ (p.last >> 29 | p.last << 35)) * 0x9e3779b97f4a7c15ull;
		return (uint16_t)((p.length & 0xff) | ((mixed >> 56) << 8));
	}
	// The tag of a stored key, out of line: growing keeps its loop compact
	__attribute__((noinline)) static uint16_t tagOf(const char* key, size_t length) {
		return tagOf(probeOf(key, length));
	}
	// The reads follow the key's length, which the compiler's copies of these for a constant
	// key cannot see
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
	// Whether the key stored in slot i, whose tag is the probe's, is the probe's key. The tag
	// holds the low eight bits of the length, so for a probe of at most 255 bytes the stored
	// key is at least as long and every read below stays within it.
	bool sameKey(unsigned i, const char* key, const Probe& p) const {
		const char* const stored = keyOf(m_slots[i]);
		if(__builtin_expect(p.length <= 15, 1))
			return (((load64(stored) ^ p.first) | (load64(stored + p.lastAt) ^ p.last)) & p.mask) == 0;
#if defined(__SSE2__)
		// Up to 31 bytes, the first 16 and the 16 that end with the terminator
		if(p.length < 32) return sameBlock(stored, key) && sameBlock(stored + p.length - 15, key + p.length - 15);
#endif
		return sameLongKey(i, key, p.length, p.first, p.last);
	}
	// Keys of 32 bytes and more compare the bytes between the words too, out of line so that
	// the short keys' search keeps its registers; from 256 bytes on, once the stored length
	// is the same.
	__attribute__((noinline)) bool sameLongKey(unsigned i, const char* key, size_t length, uint64_t first,
	                                           uint64_t last) const {
		if(length > 255 && info()[i].length != length) return false;
		const char* const stored = keyOf(m_slots[i]);
		return ((load64(stored) ^ first) | (load64(stored + length - 7) ^ last)) == 0 &&
		       sameBytes(stored + 8, key + 8, length - 15);
	}
#pragma GCC diagnostic pop
	// Whether n bytes at a and b are equal; both are keys of length n, so no read goes
	// past their terminators
	// (up to 16 bytes with two overlapping reads and no loop: most names are that short)
	static bool sameBytes(const char* a, const char* b, size_t n) {
		if(n > 16) {
#if defined(__SSE2__)
			for(size_t i = 0; i + 16 < n; i += 16) {
				if(!sameBlock(a + i, b + i)) return false;
			}
			return sameBlock(a + n - 16, b + n - 16);
#else
			return memcmp(a, b, n) == 0;
#endif
		}
		if(n >= 8) return ((load64(a) ^ load64(b)) | (load64(a + n - 8) ^ load64(b + n - 8))) == 0;
		if(n >= 4) return ((load32(a) ^ load32(b)) | (load32(a + n - 4) ^ load32(b + n - 4))) == 0;
		if(n == 0) return true;
		return ((a[0] ^ b[0]) | (a[n / 2] ^ b[n / 2]) | (a[n - 1] ^ b[n - 1])) == 0;
	}
	bool isSmall() const { return m_capacity <= SCAN_LIMIT; }
	// Size of what follows the slots
	size_t extraBytes() const {
		return isSmall() ? SCAN_LIMIT * sizeof(uint16_t) : (m_capacity + header()->indexSize) * sizeof(uint32_t);
	}
	// Slot of a present key, NO_SLOT otherwise, by tags in a map of at most SCAN_LIMIT slots
	// and by the index in a larger one
	// Lookups take the scan inline, where it is a few instructions; insertion calls it out of
	// line, which keeps its own code compact
	__attribute__((always_inline)) unsigned scanInline(const char* key, const Probe& probe, uint16_t tag) const;
	__attribute__((noinline)) unsigned scan(const char* key, const Probe& probe, uint16_t tag) const {
		return scanInline(key, probe, tag);
	}
	unsigned lookUp(const char* key, size_t length, uint32_t mark) const;
	// Index maintenance in a block of more than SCAN_LIMIT slots
	static void indexAdd(Entry** slots, unsigned capacity, uint32_t mark, unsigned slot);
	static void indexRemove(Entry** slots, unsigned capacity, uint32_t mark, unsigned slot);
	static void indexMove(Entry** slots, unsigned capacity, uint32_t mark, unsigned from, unsigned to);
	// Position in the index of the record of a key with this mark in this slot, which is there
	static uint32_t findRecord(const uint32_t* records, const Header* h, uint32_t mark, unsigned slot) {
		const uint32_t indexMask = h->indexSize - 1;
		const uint32_t wanted = (mark & ~h->slotMask) | slot;
		uint32_t r = indexHome(h, mark);
		while(records[r] != wanted) r = (r + 1) & indexMask;
		return r;
	}
	// Whether the index of a block finds exactly its occupied slots
	bool indexIsRight() const;
	// First empty slot of the probe for hash h in a block (h's key is absent)
	static unsigned firstFree(Entry** slots, unsigned capacity, unsigned h) {
		const KeyInfo* const keys = infoOf(slots, capacity);
		unsigned s = home(slots, capacity, h);
		for(unsigned i = 0; i < capacity; ++i) {
			if(keys[s].length == EMPTY) return s;
			if(++s == capacity) s = 0;
		}
		return NO_SLOT;
	}
	// Record the key information and mark of a key just stored in slot s, and its tag or
	// index record
	// (the mark only matters to larger maps, a tag other than NO_TAG saves making it again in
	// small ones)
	static void describe(Entry** slots, unsigned capacity, unsigned s, const KeyInfo& k, uint32_t mark,
	                     uint16_t tag = NO_TAG) {
		infoOf(slots, capacity)[s] = k;
		if(capacity <= SCAN_LIMIT) {
			tagsOf(slots, capacity)[s] = tag != NO_TAG ? tag : tagOf(keyOf(slots[s]), k.length);
		} else {
			marksOf(slots, capacity)[s] = mark;
			indexAdd(slots, capacity, mark, s);
		}
	}
	// The full-table check walks every slot, so release builds leave it out: it can only
	// fire on a broken invariant, never change a result.
	void debugCheckIntegrity() const {
#ifndef NDEBUG
		checkIntegrity();
#endif
	}
	// Slot of a present key, NO_SLOT otherwise
	unsigned slotOf(const char* key) const {
		if(!m_slots) return NO_SLOT;
		const size_t length = keyLength(key);
		if(!isSmall()) return lookUp(key, length, markOf(key, length));
		const Probe probe = probeOf(key, length);
		return scanInline(key, probe, tagOf(probe));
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
	if(m_slots) releaseSlots(m_slots, m_capacity);
}

template <typename T> HashMap<T>& HashMap<T>::operator=(const HashMap& other) {
	if(&other == this) return *this;
	clear();
	if(m_slots) releaseSlots(m_slots, m_capacity);
	m_slots = nullptr;
	m_capacity = 0;
	copyFrom(other);
	return *this;
}

template <typename T> HashMap<T>& HashMap<T>::operator=(HashMap&& other) noexcept {
	if(&other == this) return *this;
	clear();
	if(m_slots) releaseSlots(m_slots, m_capacity);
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
	// Everything beside the slots describes positions, which the copy keeps
	memcpy(info(), other.info(), m_capacity * sizeof(KeyInfo));
	memcpy(m_slots + m_capacity, other.m_slots + m_capacity, extraBytes());
	const KeyInfo* keys = info();
	for(unsigned i = 0; i < m_capacity; ++i) {
		const Entry* e = other.m_slots[i];
		if(e) m_slots[i] = makeEntry(e->key, keys[i].length, e->value);
	}
}

template <typename T> T& HashMap<T>::operator[](const char* key) {
	// A map that never got a slot array (zero-filled storage) starts one here
	if(!m_slots) rehash(8);
	const size_t length = keyLength(key);
	const bool small = isSmall();
	uint32_t mark = 0;
	uint16_t tag = NO_TAG;
	unsigned s;
	if(small) {
		const Probe probe = probeOf(key, length);
		tag = tagOf(probe);
		s = scan(key, probe, tag);
	} else {
		mark = markOf(key, length);
		s = lookUp(key, length, mark);
	}
	if(s == NO_SLOT) {
		const unsigned h = hashBytes(key, length);
		s = firstFree(m_slots, m_capacity, h);
		if(s == NO_SLOT || (float)m_count * 1.5f > (float)m_capacity) {
			unsigned n = (unsigned)((float)m_capacity * 1.5f);
			// Tiny tables would not grow by the factor alone
			if(n <= m_count + 1) n = m_count + 2;
			rehash(n);
			s = firstFree(m_slots, m_capacity, h);
		}
		m_slots[s] = makeEntry(key, length, T(), &header()->pool);
		// A map that just outgrew the tags needs the mark after all
		describe(m_slots, m_capacity, s, KeyInfo{h, (unsigned)length}, small && !isSmall() ? markOf(key, length) : mark,
		         tag);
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
		KeyInfo* const keys = info();
		uint32_t* const marks = marksOf(m_slots, m_capacity);
		const bool small = isSmall();
		destroyEntry(m_slots[k], keys[k].length, &header()->pool);
		m_slots[k] = nullptr;
		keys[k].length = EMPTY;
		if(small) {
			tagsOf(m_slots, m_capacity)[k] = NO_TAG;
		} else {
			indexRemove(m_slots, m_capacity, marks[k], k);
		}
		--m_count;

		// Entries of the run after the gap may now belong nearer their home slot: the first
		// slot of their probe that is empty or their own
		auto settle = [this, keys, marks, small](unsigned i) {
			unsigned t = home(m_slots, m_capacity, keys[i].hash);
			while(m_slots[t] && t != i) t = t + 1 == m_capacity ? 0 : t + 1;
			if(t != i) {
				m_slots[t] = m_slots[i];
				keys[t] = keys[i];
				m_slots[i] = nullptr;
				keys[i].length = EMPTY;
				if(small) {
					uint16_t* const tags = tagsOf(m_slots, m_capacity);
					tags[t] = tags[i];
					tags[i] = NO_TAG;
				} else {
					marks[t] = marks[i];
					indexMove(m_slots, m_capacity, marks[t], i, t);
				}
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
	if(!m_slots) return;
	KeyInfo* const keys = info();
	for(unsigned i = 0; i < m_capacity; ++i) {
		if(Entry* e = m_slots[i]) {
			// Pooled entries go with the pool as a whole
			const bool pooled = keyOf(e)[keys[i].length + 1];
			e->~Entry();
			if(!pooled) ::operator delete(e);
			m_slots[i] = nullptr;
			keys[i].length = EMPTY;
		}
	}
	header()->pool.release();
	if(isSmall()) {
		memset(tagsOf(m_slots, m_capacity), 0xff, SCAN_LIMIT * sizeof(uint16_t));
	} else {
		memset(recordsOf(m_slots, m_capacity), 0xff, header()->indexSize * sizeof(uint32_t));
	}
	m_count = 0;
}

template <typename T> unsigned HashMap<T>::hash(const char* key) { return hashBytes(key, keyLength(key)); }

// Reads whole aligned 16-byte blocks, which never cross into another page, so the bytes
// after the terminator that it reads are always mapped. They may belong to freed memory or to
// another thread's data; only the bytes up to the terminator count, so neither the address
// nor the thread sanitizer is to check them.
template <typename T> __attribute__((no_sanitize("address", "thread"))) size_t HashMap<T>::keyLength(const char* key) {
#if defined(__SSE2__)
	const uintptr_t address = reinterpret_cast<uintptr_t>(key);
	const char* block = reinterpret_cast<const char*>(address & ~(uintptr_t)15);
	const __m128i zero = _mm_setzero_si128();
	unsigned mask = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i*)block), zero));
	mask >>= address & 15;
	if(mask) return (size_t)__builtin_ctz(mask);
	for(;;) {
		block += 16;
		mask = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i*)block), zero));
		if(mask) return (size_t)(block - key) + (size_t)__builtin_ctz(mask);
	}
#else
	return strlen(key);
#endif
}

// One read of eight bytes unless that could cross into the next page; the bytes past the
// key are masked off, so the sanitizers are not to check them either.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
template <typename T>
__attribute__((no_sanitize("address", "thread"))) uint64_t HashMap<T>::shortKeyWord(const char* key, size_t length) {
	if((reinterpret_cast<uintptr_t>(key) & 4095) <= 4096 - 8) {
		uint64_t word;
		memcpy(&word, key, 8);
		return word & ((uint64_t(1) << (8 * length)) - 1);
	}
	return wordAtPageEnd(key, length);
}
#pragma GCC diagnostic pop

template <typename T> uint32_t HashMap<T>::markOf(const char* key, size_t length) {
	uint64_t m = (length + 1) * 0x9e3779b97f4a7c15ull;
	uint64_t last;
	if(length >= 8) {
		for(size_t i = 0; i + 8 < length; i += 8) m = (m ^ load64(key + i)) * 0xff51afd7ed558ccdull;
		last = load64(key + length - 8);
	} else {
		last = shortKeyWord(key, length);
	}
	m = (m ^ last) * 0xc4ceb9fe1a85ec53ull;
	return (uint32_t)((m ^ (m << 29)) >> 32);
}

template <typename T> unsigned HashMap<T>::hashBytes(const char* key, size_t length) {
	unsigned h = 0;
	size_t i = 0;
	for(; i + 4 <= length; i += 4) {
		h = (h << 7) + (unsigned)(int)(signed char)key[i] + (h >> 25);
		h = (h << 7) + (unsigned)(int)(signed char)key[i + 1] + (h >> 25);
		h = (h << 7) + (unsigned)(int)(signed char)key[i + 2] + (h >> 25);
		h = (h << 7) + (unsigned)(int)(signed char)key[i + 3] + (h >> 25);
	}
	for(; i < length; ++i) h = (h << 7) + (unsigned)(int)(signed char)key[i] + (h >> 25);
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

template <typename T> inline unsigned HashMap<T>::scanInline(const char* key, const Probe& probe, uint16_t tag) const {
	const uint16_t* const tags = tagsOf(m_slots, m_capacity);
#if defined(__SSE2__)
	const __m128i wanted = _mm_set1_epi16((short)tag);
	const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128((const __m128i*)tags), wanted);
	const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128((const __m128i*)(tags + 8)), wanted);
	// One bit per slot
	unsigned candidates = (unsigned)_mm_movemask_epi8(_mm_packs_epi16(low, high));
	while(candidates) {
		const unsigned i = (unsigned)__builtin_ctz(candidates);
		if(sameKey(i, key, probe)) return i;
		candidates &= candidates - 1;
	}
#else
	for(unsigned i = 0; i < m_capacity; ++i) {
		if(tags[i] == tag && sameKey(i, key, probe)) return i;
	}
#endif
	return NO_SLOT;
}

template <typename T> unsigned HashMap<T>::lookUp(const char* key, size_t length, uint32_t mark) const {
	const uint32_t* const records = recordsOf(m_slots, m_capacity);
	const Header* const h = header();
	const uint32_t indexMask = h->indexSize - 1;
	const uint32_t slotMask = h->slotMask;
	for(uint32_t r = indexHome(h, mark);; r = (r + 1) & indexMask) {
		const uint32_t record = records[r];
		if(record == NO_RECORD) return NO_SLOT;
		if(((record ^ mark) & ~slotMask) == 0) {
			const unsigned s = record & slotMask;
			if(info()[s].length == length && sameBytes(keyOf(m_slots[s]), key, length)) return s;
		}
	}
}

template <typename T> void HashMap<T>::indexAdd(Entry** slots, unsigned capacity, uint32_t mark, unsigned slot) {
	uint32_t* const records = recordsOf(slots, capacity);
	const Header* const h = headerOf(slots, capacity);
	const uint32_t indexMask = h->indexSize - 1;
	uint32_t r = indexHome(h, mark);
	while(records[r] != NO_RECORD) r = (r + 1) & indexMask;
	records[r] = (mark & ~h->slotMask) | slot;
}

// The records after the freed one move back into the gap when their home allows, so every
// record stays reachable from its home without a break
template <typename T> void HashMap<T>::indexRemove(Entry** slots, unsigned capacity, uint32_t mark, unsigned slot) {
	uint32_t* const records = recordsOf(slots, capacity);
	const Header* const h = headerOf(slots, capacity);
	const uint32_t indexMask = h->indexSize - 1;
	uint32_t gap = findRecord(records, h, mark, slot);
	for(uint32_t r = (gap + 1) & indexMask; records[r] != NO_RECORD; r = (r + 1) & indexMask) {
		const uint32_t homeOfR = indexHome(h, records[r]);
		// The record may fill the gap unless its home lies after the gap, up to r
		if(((r - homeOfR) & indexMask) >= ((r - gap) & indexMask)) {
			records[gap] = records[r];
			gap = r;
		}
	}
	records[gap] = NO_RECORD;
}

template <typename T>
void HashMap<T>::indexMove(Entry** slots, unsigned capacity, uint32_t mark, unsigned from, unsigned to) {
	uint32_t* const records = recordsOf(slots, capacity);
	const Header* const h = headerOf(slots, capacity);
	records[findRecord(records, h, mark, from)] = (mark & ~h->slotMask) | to;
}

// Keys are unique, so each entry goes to the first empty slot of its probe sequence
template <typename T> void HashMap<T>::rehash(unsigned n) {
	Entry** const old = m_slots;
	const unsigned oldCapacity = m_capacity;
	Entry** const slots = allocateSlots(n);
	if(old) {
		const KeyInfo* const oldKeys = infoOf(old, oldCapacity);
		const uint32_t* const oldMarks = oldCapacity > SCAN_LIMIT ? marksOf(old, oldCapacity) : nullptr;
		for(unsigned i = 0; i < oldCapacity; ++i) {
			if(!old[i]) continue;
			const unsigned s = firstFree(slots, n, oldKeys[i].hash);
			slots[s] = old[i];
			// Small maps keep no marks; they are made again once, as the map outgrows them
			describe(slots, n, s, oldKeys[i],
			         oldMarks || n <= SCAN_LIMIT ? (oldMarks ? oldMarks[i] : 0)
			                                     : markOf(keyOf(old[i]), oldKeys[i].length));
		}
		headerOf(slots, n)->pool = headerOf(old, oldCapacity)->pool;
		releaseSlots(old, oldCapacity);
	}
	m_slots = slots;
	m_capacity = n;
	debugCheckIntegrity();
}

template <typename T> bool HashMap<T>::indexIsRight() const {
	if(!m_slots) return true;
	if(isSmall()) {
		for(unsigned i = 0; i < SCAN_LIMIT; ++i) {
			const uint16_t expected = i < m_capacity && m_slots[i] ? tagOf(m_slots[i]->key, info()[i].length) : NO_TAG;
			if(tagsOf(m_slots, m_capacity)[i] != expected) return false;
		}
		return true;
	}
	unsigned records = 0;
	for(unsigned r = 0; r < header()->indexSize; ++r) records += recordsOf(m_slots, m_capacity)[r] != NO_RECORD;
	if(records != m_count) return false;
	for(unsigned i = 0; i < m_capacity; ++i) {
		if(!m_slots[i]) continue;
		const uint32_t mark = marksOf(m_slots, m_capacity)[i];
		if(mark != markOf(m_slots[i]->key, info()[i].length)) return false;
		if(lookUp(m_slots[i]->key, info()[i].length, mark) != i) return false;
	}
	return true;
}

template <typename T> bool HashMap<T>::checkIntegrity() const {
	bool ok = indexIsRight();
	for(unsigned i = 0; ok && i < m_capacity; ++i) {
		const Entry* e = m_slots[i];
		ok = e ? indexOf(e->key, m_capacity) == i && info()[i].hash == hash(e->key) &&
		             info()[i].length == strlen(e->key) && e->key == keyOf(e)
		       : info()[i].length == EMPTY;
	}
	if(!ok) hashMapTrap();
	return ok;
}

} // namespace base

using base::mapKeys;
