// Growable array of plain records on the C heap.
// No element constructor or destructor ever runs: new slots are zero-filled, an element is
// stored with its own copy assignment onto an all-zero slot, and elements move as raw bytes.
// A full array grows by 12 slots. A slot that leaves use is zeroed again, so the next element
// assigned onto it always meets an all-zero record. An all-zero Array is a valid empty array.
// Owners whose elements hold heap data free that data before they clear, shrink or destroy.
#pragma once

#include <cstdlib>
#include <cstring>

template <typename T> class Array {
public:
	Array(int capacity = 0);
	Array(const Array& other);
	Array(Array&& other) noexcept;
	~Array();
	Array& operator=(const Array& other);

	// Sets the capacity to n; the size is cut to n when larger
	void resize(unsigned n);
	void reserve(int n) { resize((unsigned)n); }

	// The value must not be an element of this array (growth frees the old block first)
	T& push_back(const T& value);
	T& push_front(const T& value);
	T& insert(const T& value, unsigned index);
	void pop_back();
	void pop_front();
	// Moves the last element into the gap: order is not kept
	void removeAt(unsigned index);
	void remove(const T& value);
	// First index >= from whose element equals value, else size()
	unsigned indexOf(const T& value, unsigned from = 0) const;
	// Moves the elements from index to the end by delta slots; the size is unchanged
	void shift(unsigned index, int delta);
	void swap(unsigned a, unsigned b);
	// Ascending byte order of C strings (only arrays of C strings sort)
	template <class U = T> void sort();
	template <class Less> void quicksort(int lo, int hi, Less less);
	static bool defaultLess(const char* a, const char* b) { return strcmp(a, b) < 0; }
	void clear();

	T& operator[](int index) { return m_items[index]; }
	const T& operator[](int index) const { return m_items[index]; }
	T& front() { return m_items[0]; }
	const T& front() const { return m_items[0]; }
	T& back() { return m_items[m_size - 1]; }
	const T& back() const { return m_items[m_size - 1]; }
	T* begin() { return m_items; }
	T* end() { return m_items + m_size; }
	const T* begin() const { return m_items; }
	const T* end() const { return m_items + m_size; }
	unsigned size() const { return m_size; }
	unsigned capacity() const { return m_capacity; }
	bool empty() const { return m_size == 0; }

private:
	void zeroSlots(unsigned from, unsigned count) {
		if(count) memset((void*)(m_items + from), 0, count * sizeof(T));
	}
	void growIfFull() {
		if(m_size == m_capacity) resize(m_size + 12);
	}

	T* m_items;
	unsigned m_size;
	unsigned m_capacity;
};

// ---------------------------------------------------------------------------------

template <typename T> Array<T>::Array(int capacity) : m_items(nullptr), m_size(0), m_capacity(0) {
	if(capacity != 0) reserve(capacity);
}

// Shares nothing with the source: a copy is an assignment onto an empty array.
template <typename T> Array<T>::Array(const Array& other) : m_items(nullptr), m_size(0), m_capacity(0) {
	*this = other;
}

template <typename T>
Array<T>::Array(Array&& other) noexcept : m_items(other.m_items), m_size(other.m_size), m_capacity(other.m_capacity) {
	other.m_items = nullptr;
	other.m_size = 0;
	other.m_capacity = 0;
}

template <typename T> Array<T>::~Array() {
	if(m_items) free(m_items);
}

template <typename T> Array<T>& Array<T>::operator=(const Array& other) {
	if(&other == this) return *this;
	clear();
	reserve((int)other.m_size);
	if(other.m_size) memcpy((void*)m_items, (const void*)other.m_items, other.m_size * sizeof(T));
	m_size = other.m_size;
	return *this;
}

template <typename T> void Array<T>::resize(unsigned n) {
	if(n == m_capacity) return;
	if(n == 0) {
		free(m_items);
		m_items = nullptr;
	} else {
		T* const items = (T*)calloc(n, sizeof(T));
		if(!items) abort(); // nothing sensible can go on without the block
		if(m_items) {
			// Only slots in use carry over; cut or unused slots of the old block go with it
			const unsigned keep = m_size < n ? m_size : n;
			if(keep) memcpy((void*)items, (const void*)m_items, keep * sizeof(T));
			free(m_items);
		}
		m_items = items;
	}
	m_capacity = n;
	if(m_size > n) m_size = n;
}

template <typename T> T& Array<T>::push_back(const T& value) {
	growIfFull();
	T& slot = m_items[m_size++];
	slot = value;
	return slot;
}

template <typename T> T& Array<T>::push_front(const T& value) { return insert(value, 0); }

template <typename T> T& Array<T>::insert(const T& value, unsigned index) {
	growIfFull();
	if(index < m_size) {
		shift(index, 1);
		// The slot's old bytes now belong to the element moved up; assign onto zeros instead
		zeroSlots(index, 1);
	}
	++m_size;
	m_items[index] = value;
	return m_items[index];
}

template <typename T> void Array<T>::pop_back() {
	if(m_size == 0) return;
	--m_size;
	zeroSlots(m_size, 1);
}

template <typename T> void Array<T>::pop_front() {
	if(m_size == 0) return;
	shift(1, -1);
	--m_size;
	zeroSlots(m_size, 1);
}

template <typename T> void Array<T>::removeAt(unsigned index) {
	if(index >= m_size) return;
	const unsigned last = m_size - 1;
	if(index != last) memcpy((void*)(m_items + index), (const void*)(m_items + last), sizeof(T));
	--m_size;
	zeroSlots(m_size, 1);
}

template <typename T> void Array<T>::remove(const T& value) { removeAt(indexOf(value, 0)); }

template <typename T> unsigned Array<T>::indexOf(const T& value, unsigned from) const {
	for(unsigned i = from; i < m_size; ++i) {
		if(m_items[i] == value) return i;
	}
	return m_size;
}

template <typename T> void Array<T>::shift(unsigned index, int delta) {
	if(index >= m_size || delta == 0) return;
	const unsigned count = m_size - index;
	// Overlapping ranges: memmove gives the same bytes as moving element by element
	memmove((void*)(m_items + index + delta), (const void*)(m_items + index), count * sizeof(T));
}

template <typename T> void Array<T>::swap(unsigned a, unsigned b) {
	if(a >= m_size || b >= m_size || a == b) return;
	alignas(T) unsigned char temp[sizeof(T)];
	memcpy(temp, (const void*)(m_items + a), sizeof(T));
	memcpy((void*)(m_items + a), (const void*)(m_items + b), sizeof(T));
	memcpy((void*)(m_items + b), temp, sizeof(T));
}

template <typename T> template <class U> void Array<T>::sort() {
	if(m_size < 2) return;
	quicksort(0, (int)m_size - 1, defaultLess);
}

template <typename T> template <class Less> void Array<T>::quicksort(int lo, int hi, Less less) {
	int i = lo, j = hi;
	const T pivot = m_items[(lo + hi) / 2];
	while(i <= j) {
		while(less(m_items[i], pivot)) ++i;
		while(less(pivot, m_items[j])) --j;
		if(i <= j) {
			swap((unsigned)i, (unsigned)j);
			++i;
			--j;
		}
	}
	if(lo < j) quicksort(lo, j, less);
	if(i < hi) quicksort(i, hi, less);
}

template <typename T> void Array<T>::clear() {
	zeroSlots(0, m_size);
	m_size = 0;
}
