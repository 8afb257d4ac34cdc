// String-keyed hash map for name registries.
// Open addressing with linear probing over an array of pointers to heap entries. Each entry
// holds the map's own copy of its key and the value; entries never move while they are in
// the map, so key pointers and references to values stay valid across later insertions
// until that entry is erased or the map is cleared, assigned or destroyed.
// The plain operator[] inserts a value-initialised value for an absent key; get, contains,
// find and the const operator[] never insert. Walks visit the slots in ascending order.
// A map whose storage is all zero bytes (never constructed) is a valid empty map.
#pragma once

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
	bool checkIntegrity() const;
	// An entry and its copy of the key share one allocation: the key's bytes follow the
	// entry, so the key pointer lives exactly as long as the entry.
	static Entry* makeEntry(const char* key, const T& value) {
		const size_t length = strlen(key) + 1;
		void* block = ::operator new(sizeof(Entry) + length);
		char* copy = static_cast<char*>(block) + sizeof(Entry);
		memcpy(copy, key, length);
		return new(block) Entry{copy, value};
	}
	static void destroyEntry(Entry* entry) {
		entry->~Entry();
		::operator delete(entry);
	}
	// The full-table check walks every slot, so release builds leave it out: it can only
	// fire on a broken invariant, never change a result.
	void debugCheckIntegrity() const {
#ifndef NDEBUG
		checkIntegrity();
#endif
	}
	void copyFrom(const HashMap& other);
	bool isPresent(unsigned slot) const { return slot < m_capacity && m_slots[slot]; }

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
	delete[] m_slots;
}

template <typename T> HashMap<T>& HashMap<T>::operator=(const HashMap& other) {
	if(&other == this) return *this;
	clear();
	delete[] m_slots;
	m_slots = nullptr;
	m_capacity = 0;
	copyFrom(other);
	return *this;
}

template <typename T> HashMap<T>& HashMap<T>::operator=(HashMap&& other) noexcept {
	if(&other == this) return *this;
	clear();
	delete[] m_slots;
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
	m_slots = m_capacity ? new Entry*[m_capacity] : nullptr;
	for(unsigned i = 0; i < m_capacity; ++i) {
		const Entry* e = other.m_slots[i];
		m_slots[i] = e ? makeEntry(e->key, e->value) : nullptr;
	}
}

template <typename T> T& HashMap<T>::operator[](const char* key) {
	// A map that never got a slot array (zero-filled storage) starts one here
	if(!m_slots) rehash(8);
	unsigned s = indexOf(key, m_capacity);
	if(s == NO_SLOT || !m_slots[s]) {
		if(s == NO_SLOT || (float)m_count * 1.5f > (float)m_capacity) {
			unsigned n = (unsigned)((float)m_capacity * 1.5f);
			// Tiny tables would not grow by the factor alone
			if(n <= m_count + 1) n = m_count + 2;
			rehash(n);
			s = indexOf(key, n);
		}
		m_slots[s] = makeEntry(key, T());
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
	const unsigned s = indexOf(key, m_capacity);
	return isPresent(s) ? m_slots[s]->value : fallback;
}

template <typename T> bool HashMap<T>::contains(const char* key) const { return isPresent(indexOf(key, m_capacity)); }

template <typename T> typename HashMap<T>::iterator HashMap<T>::find(const char* key) {
	const unsigned s = indexOf(key, m_capacity);
	return isPresent(s) ? iterator(this, m_slots + s) : end();
}

template <typename T> typename HashMap<T>::const_iterator HashMap<T>::find(const char* key) const {
	const unsigned s = indexOf(key, m_capacity);
	return isPresent(s) ? const_iterator(this, m_slots + s) : end();
}

template <typename T> void HashMap<T>::erase(const char* key) {
	const unsigned k = indexOf(key, m_capacity);
	if(isPresent(k)) {
		destroyEntry(m_slots[k]);
		m_slots[k] = nullptr;
		--m_count;

		// Entries of the run after the gap may now belong nearer their home slot
		unsigned i = k + 1;
		for(; i < m_capacity && m_slots[i]; ++i) {
			const unsigned t = indexOf(m_slots[i]->key, m_capacity);
			if(t != i) {
				m_slots[t] = m_slots[i];
				m_slots[i] = nullptr;
			}
		}
		if(i == m_capacity) {
			for(unsigned j = 0; j < k && m_slots[j]; ++j) {
				const unsigned t = indexOf(m_slots[j]->key, m_capacity);
				if(t != j) {
					m_slots[t] = m_slots[j];
					m_slots[j] = nullptr;
				}
			}
		}
	}
	debugCheckIntegrity();
}

template <typename T> void HashMap<T>::clear() {
	for(unsigned i = 0; i < m_capacity; ++i) {
		if(m_slots[i]) {
			destroyEntry(m_slots[i]);
			m_slots[i] = nullptr;
		}
	}
	m_count = 0;
}

template <typename T> unsigned HashMap<T>::hash(const char* key) {
	unsigned h = 0;
	for(const char* c = key; *c; ++c) h = (h << 7) + (unsigned)(int)(signed char)*c + (h >> 25);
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

template <typename T> void HashMap<T>::rehash(unsigned n) {
	Entry** const old = m_slots;
	const unsigned oldCapacity = m_capacity;
	m_slots = new Entry*[n]();
	for(unsigned i = 0; i < oldCapacity; ++i) {
		if(old[i]) m_slots[indexOf(old[i]->key, n)] = old[i];
	}
	m_capacity = n;
	delete[] old;
	debugCheckIntegrity();
}

template <typename T> bool HashMap<T>::checkIntegrity() const {
	for(unsigned i = 0; i < m_capacity; ++i) {
		if(m_slots[i] && indexOf(m_slots[i]->key, m_capacity) != i) {
			hashMapTrap();
			return false;
		}
	}
	return true;
}

} // namespace base

using base::mapKeys;
