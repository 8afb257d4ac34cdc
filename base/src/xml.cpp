#include "base/src/xml.h"
#include "base/src/file.h"
#include "base/src/log.h"

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace base {

// ---------------------------------------------------------------------------------
// Storage. A string made on its own is one heap block: the count first, the text right
// after it. A reading puts all its texts, children and attributes into one block of its
// own whose header starts with the count that all of them share; its texts never sit right
// after that count, which tells the two kinds apart.

namespace {
	struct DocumentBlock {
		int count;
		// Set once anything read into the block may have changed: its arrays' hold counts
		// below are no longer to be trusted
		int changed;
		// Further chunks of the block, each starting with the link to the next
		void* more;
	};

	void freeDocumentBlock(DocumentBlock* block) {
		void* chunk = block->more;
		while(chunk) {
			void* next = *static_cast<void**>(chunk);
			::operator delete(chunk);
			chunk = next;
		}
		free(block);
	}

	// Children and attributes are arrays with this in front: the count of the document block
	// they live in, or null for an array of their own on the heap. holds is, for an array the
	// reader made, the number of holds on the block that the array and everything in it
	// have (the array's own, every string's, every array's below); 0 when not known.
	struct ArrayHeader {
		int* owner;
		unsigned capacity;
		unsigned holds;
	};

	ArrayHeader* headerOf(const void* data) { return (ArrayHeader*)data - 1; }

	template <typename T> T* newArray(unsigned capacity) {
		ArrayHeader* header = (ArrayHeader*)::operator new(sizeof(ArrayHeader) + capacity * sizeof(T));
		header->owner = nullptr;
		header->capacity = capacity;
		header->holds = 0;
		return reinterpret_cast<T*>(header + 1);
	}

	void markChanged(int* owner) {
		if(owner) ((DocumentBlock*)owner)->changed = 1;
	}

	// The holds that an array read into a block and everything in it have, when nothing read
	// into that block has changed since; 0 when the array has to be walked
	unsigned unchangedHolds(const void* data) {
		const ArrayHeader* header = headerOf(data);
		const DocumentBlock* block = (const DocumentBlock*)header->owner;
		return block && !block->changed ? header->holds : 0;
	}

} // namespace

// Frees the array's memory; its elements are already gone or moved elsewhere
void XMLElement::releaseArray(void* data) {
	if(!data) return;
	ArrayHeader* header = headerOf(data);
	if(header->owner)
		RefString::drop(nullptr, header->owner);
	else
		::operator delete(header);
}

// An array read into a block that has not changed lets go of all its holds, and those of
// everything in it, at once; false when it has to be walked
bool XMLElement::releaseUnchanged(const void* data) {
	const unsigned holds = unchangedHolds(data);
	if(!holds) return false;
	int* const owner = headerOf(data)->owner;
	*owner -= (int)holds - 1;
	RefString::drop(nullptr, owner);
	return true;
}

// ---------------------------------------------------------------------------------
// RefString

RefString::RefString(const char* text) : m_text(nullptr), m_count(nullptr) {
	if(text) assign(text, strlen(text));
}

RefString::RefString(const char* text, size_t length) : m_text(nullptr), m_count(nullptr) {
	if(text) assign(text, length);
}

RefString::RefString(const RefString& other) : m_text(other.m_text), m_count(other.m_count) {
	if(m_count) ++*m_count;
}

RefString::RefString(RefString&& other) noexcept : m_text(other.m_text), m_count(other.m_count) {
	other.m_text = nullptr;
	other.m_count = nullptr;
}

void RefString::assign(const char* text, size_t length) {
	char* block = (char*)malloc(sizeof(int) + length + 1);
	if(!block) {
		printf("Error: Out of memory for a string of %zu bytes\n", length);
		m_text = nullptr;
		m_count = nullptr;
		return;
	}
	m_count = (int*)block;
	*m_count = 1;
	m_text = block + sizeof(int);
	memcpy(m_text, text, length);
	m_text[length] = 0;
}

void RefString::drop(char* text, int* count) {
	if(!count) return;
	if(*count <= 0) {
		printf("Error: Invalid reference %p\n", (void*)text);
	} else if(--*count == 0) {
		if(text == (char*)(count + 1))
			free(count);
		else
			freeDocumentBlock((DocumentBlock*)count);
	}
}

void RefString::release() {
	drop(m_text, m_count);
	m_text = nullptr;
	m_count = nullptr;
}

RefString& RefString::operator=(const char* text) {
	// The new text may be the old one: copy before letting go
	RefString copy(text);
	return *this = static_cast<RefString&&>(copy);
}

RefString& RefString::operator=(const RefString& other) {
	if(other.m_count == m_count && other.m_text == m_text) return *this;
	// Holding the same block already: the old hold is the new one
	if(other.m_count && other.m_count == m_count) {
		m_text = other.m_text;
		return *this;
	}
	release();
	m_text = other.m_text;
	m_count = other.m_count;
	if(m_count) ++*m_count;
	return *this;
}

RefString& RefString::operator=(RefString&& other) noexcept {
	if(&other == this) return *this;
	release();
	m_text = other.m_text;
	m_count = other.m_count;
	other.m_text = nullptr;
	other.m_count = nullptr;
	return *this;
}

RefString& RefString::operator+=(const char* text) {
	if(!text || !text[0]) return *this;
	if(!m_text) return *this = text;
	const size_t a = strlen(m_text);
	const size_t b = strlen(text);
	RefString joined;
	char* block = (char*)malloc(sizeof(int) + a + b + 1);
	if(!block) {
		printf("Error: Out of memory for a string of %zu bytes\n", a + b);
		return *this;
	}
	joined.m_count = (int*)block;
	*joined.m_count = 1;
	joined.m_text = block + sizeof(int);
	memcpy(joined.m_text, m_text, a);
	memcpy(joined.m_text + a, text, b + 1);
	return *this = static_cast<RefString&&>(joined);
}

XMLAttribute::XMLAttribute(const XMLAttribute& other)
    : key(other.key), value(other.value), m_keyCount(other.m_keyCount) {
	if(m_keyCount) ++*m_keyCount;
}

// ---------------------------------------------------------------------------------
// Attribute order. An element's attributes stand in the slot order of an open-addressing
// map with linear probing that starts with 8 slots and grows by half when, before an
// insertion, one and a half times its count exceeds its slots; growing re-inserts the keys
// in slot order. Keys are hashed by rotating left by 7 and adding each signed byte.

namespace {
	inline unsigned keyHash(const char* key) {
		unsigned h = 0;
		for(; *key; ++key) h = (h << 7) + (unsigned)(int)(signed char)*key + (h >> 25);
		return h;
	}

	inline bool mustGrow(unsigned count, unsigned capacity) { return (float)count * 1.5f > (float)capacity; }

	// One size of the map on its way up: the slots, the count at which an insertion grows the
	// map to the next size, and the constant that turns the remainder into multiplications
	struct MapSize {
		unsigned capacity;
		unsigned growAt;
		uint64_t divisor;
	};

	const std::vector<MapSize>& mapSizes() {
		static const std::vector<MapSize> sizes = [] {
			std::vector<MapSize> list;
			for(unsigned capacity = 8; capacity < (1u << 30); capacity = (unsigned)((float)capacity * 1.5f)) {
				unsigned growAt = capacity / 3 * 2;
				while(growAt > 0 && mustGrow(growAt - 1, capacity)) --growAt;
				while(!mustGrow(growAt, capacity)) ++growAt;
				list.push_back(MapSize{capacity, growAt, ~(uint64_t)0 / capacity + 1});
			}
			return list;
		}();
		return sizes;
	}

	// The slots of the map, each holding the index of a key or -1
	class SlotTable {
	public:
		// An empty map of the size reached after count insertions of distinct keys
		void reset(unsigned count = 0) {
			const std::vector<MapSize>& sizes = mapSizes();
			m_size = &sizes[0];
			// The insertion of the key after growAt others grows the map
			while(m_size->growAt < count) ++m_size;
			clearSlots();
		}
		// Whether the insertion of a new key when count are present grows the map first
		bool full(unsigned count) const { return count >= m_size->growAt; }
		// h modulo the slot count, without a division
		unsigned home(unsigned h) const {
			return (unsigned)(((unsigned __int128)(m_size->divisor * h) * m_size->capacity) >> 64);
		}
		unsigned next(unsigned s) const { return s + 1 == m_size->capacity ? 0 : s + 1; }
		unsigned firstFree(unsigned h) const {
			unsigned s = home(h);
			while(m_slots[s] >= 0) s = next(s);
			return s;
		}
		// Before the insertion of a new key when count are present
		void growFor(unsigned count, const unsigned* hashes, size_t stride) {
			if(!full(count)) return;
			m_spare.swap(m_slots);
			const unsigned old = m_size->capacity;
			++m_size;
			clearSlots();
			for(unsigned i = 0; i < old; ++i) {
				const int e = m_spare[i];
				if(e >= 0) m_slots[firstFree(*(const unsigned*)((const char*)hashes + e * stride))] = e;
			}
		}
		// Takes count keys that stand in slot order in a map of the size reached with them.
		// Without erasure the occupied slots of linear probing do not depend on the order of
		// insertion, so the hashes alone give them; the keys fill them in their order.
		void rebuild(const unsigned* hashes, unsigned count) {
			reset(count);
			for(unsigned i = 0; i < count; ++i) m_slots[firstFree(hashes[i])] = 0;
			int index = 0;
			for(unsigned s = 0; s < m_size->capacity; ++s)
				if(m_slots[s] >= 0) m_slots[s] = index++;
		}
		unsigned capacity() const { return m_size->capacity; }
		int& operator[](unsigned s) { return m_slots[s]; }
		const int* begin() const { return m_slots.data(); }
		const int* end() const { return m_slots.data() + m_size->capacity; }

	private:
		void clearSlots() {
			if(m_slots.size() < m_size->capacity) m_slots.resize(m_size->capacity);
			memset(m_slots.data(), 0xff, m_size->capacity * sizeof(int));
		}

		std::vector<int> m_slots;
		std::vector<int> m_spare;
		const MapSize* m_size = nullptr;
	};
} // namespace

// ---------------------------------------------------------------------------------
// XMLElement

XMLElement::XMLElement()
    : m_type(XML::TAG), m_size(0), m_children(nullptr), m_attributes(nullptr), m_attributeCount(0), m_read(false) {}
XMLElement::XMLElement(int type)
    : m_type(type), m_size(0), m_children(nullptr), m_attributes(nullptr), m_attributeCount(0), m_read(false) {}
XMLElement::XMLElement(const char* name)
    : m_type(XML::TAG), m_size(0), m_name(name), m_children(nullptr), m_attributes(nullptr), m_attributeCount(0),
      m_read(false) {}

XMLElement::XMLElement(const XMLElement& other)
    : m_type(other.m_type), m_size(0), m_name(other.m_name), m_children(nullptr), m_attributes(nullptr),
      m_attributeCount(0), m_read(false) {
	if(other.m_attributeCount) {
		m_attributes = newArray<XMLAttribute>(other.m_attributeCount);
		for(; m_attributeCount < other.m_attributeCount; ++m_attributeCount)
			new(&m_attributes[m_attributeCount]) XMLAttribute(other.m_attributes[m_attributeCount]);
	}
	if(other.m_size) {
		m_children = newArray<XMLElement>(other.m_size);
		for(; m_size < other.m_size; ++m_size) new(&m_children[m_size]) XMLElement(other.m_children[m_size]);
	}
}

XMLElement::XMLElement(XMLElement&& other) noexcept
    : m_type(other.m_type), m_size(other.m_size), m_name(static_cast<RefString&&>(other.m_name)),
      m_children(other.m_children), m_attributes(other.m_attributes), m_attributeCount(other.m_attributeCount),
      m_read(false) {
	// What other held is here now: the blocks are found through it
	if(other.m_read) markBlocks();
	other.m_size = 0;
	other.m_children = nullptr;
	other.m_attributes = nullptr;
	other.m_attributeCount = 0;
}

// Both assignments build the new content first: the source may live inside this element
XMLElement& XMLElement::operator=(const XMLElement& other) {
	if(&other != this) {
		XMLElement copy(other);
		*this = static_cast<XMLElement&&>(copy);
	}
	return *this;
}

XMLElement& XMLElement::operator=(XMLElement&& other) noexcept {
	if(&other == this) return *this;
	changing();
	XMLElement taken(static_cast<XMLElement&&>(other));
	std::swap(m_type, taken.m_type);
	std::swap(m_size, taken.m_size);
	std::swap(m_children, taken.m_children);
	std::swap(m_attributes, taken.m_attributes);
	std::swap(m_attributeCount, taken.m_attributeCount);
	RefString name(static_cast<RefString&&>(taken.m_name));
	taken.m_name = static_cast<RefString&&>(m_name);
	m_name = static_cast<RefString&&>(name);
	return *this;
}

XMLElement::~XMLElement() {
	destroyAttributes();
	destroyChildren();
}

// Strings held on the block that holds the array itself are let go of in one subtraction:
// the array's own hold keeps the count above zero until releaseArray. The arrays go with
// their memory, so nothing in them is reset on the way.
void XMLElement::releaseAttributes(XMLAttribute* attributes, unsigned count) {
	if(releaseUnchanged(attributes)) return;
	int* const owner = headerOf(attributes)->owner;
	int same = 0;
	for(unsigned i = 0; i < count; ++i) {
		XMLAttribute& a = attributes[i];
		if(owner && a.m_keyCount == owner)
			++same;
		else
			RefString::drop(const_cast<char*>(a.key), a.m_keyCount);
		if(owner && a.value.m_count == owner)
			++same;
		else
			RefString::drop(a.value.m_text, a.value.m_count);
	}
	if(owner) *owner -= same;
	releaseArray(attributes);
}

void XMLElement::releaseChildren(XMLElement* children, unsigned count) {
	if(releaseUnchanged(children)) return;
	int* const owner = headerOf(children)->owner;
	int same = 0;
	for(unsigned i = 0; i < count; ++i) {
		const XMLElement& c = children[i];
		if(c.m_attributes) releaseAttributes(c.m_attributes, c.m_attributeCount);
		if(c.m_children) releaseChildren(c.m_children, c.m_size);
		if(owner && c.m_name.m_count == owner)
			++same;
		else
			RefString::drop(c.m_name.m_text, c.m_name.m_count);
	}
	if(owner) *owner -= same;
	releaseArray(children);
}

void XMLElement::destroyAttributes() {
	if(m_attributes) releaseAttributes(m_attributes, m_attributeCount);
	m_attributes = nullptr;
	m_attributeCount = 0;
}

void XMLElement::destroyChildren() {
	if(m_children) releaseChildren(m_children, m_size);
	m_children = nullptr;
	m_size = 0;
}

void XMLElement::clear() {
	changing();
	destroyChildren();
}

// An element the reader made may sit in an array whose hold count covers this element's
// strings and arrays as they were read: its block's arrays are walked from now on. Any of
// its strings and arrays leads to the block as long as none has changed.
void XMLElement::changing() {
	if(m_read) markBlocks();
}

void XMLElement::markBlocks() const {
	if(m_name.m_count && m_name.m_text != (char*)(m_name.m_count + 1)) markChanged(m_name.m_count);
	if(m_attributes) markChanged(headerOf(m_attributes)->owner);
	if(m_children) markChanged(headerOf(m_children)->owner);
}

void XMLElement::requireTag() const {
	if(m_type != XML::TAG) {
		fprintf(stderr, "base/src/xml.cpp: Assertion `m_type == XML::TAG' failed.\n");
		abort();
	}
}

const XMLAttribute* XMLElement::findAttribute(const char* name) const {
	for(unsigned i = 0; i < m_attributeCount; ++i) {
		const char* key = m_attributes[i].key;
		if(key[0] == name[0] && strcmp(key, name) == 0) return &m_attributes[i];
	}
	return nullptr;
}

const char* XMLElement::attribute(const char* name, const char* def) const {
	if(!name) return def;
	const XMLAttribute* a = findAttribute(name);
	return a ? a->value.c_str() : def;
}

float XMLElement::attribute(const char* name, float def) const {
	const char* value = attribute(name, (const char*)nullptr);
	return value ? (float)atof(value) : def;
}

double XMLElement::attribute(const char* name, double def) const {
	const char* value = attribute(name, (const char*)nullptr);
	return value ? atof(value) : def;
}

int XMLElement::attribute(const char* name, int def) const {
	const char* value = attribute(name, (const char*)nullptr);
	return value ? parseInt(value) : def;
}

unsigned XMLElement::attribute(const char* name, unsigned def) const {
	const char* value = attribute(name, (const char*)nullptr);
	return value ? parseUnsigned(value) : def;
}

bool XMLElement::hasAttribute(const char* name) const { return name && findAttribute(name); }

void XMLElement::setAttribute(const char* name, const char* value) {
	requireTag();
	if(!name) return;
	changing();
	if(const XMLAttribute* a = findAttribute(name)) {
		// The array's own count is off too, also where the element is a root
		headerOf(m_attributes)->holds = 0;
		const_cast<XMLAttribute*>(a)->value = value;
	} else
		insertAttribute(RefString(name), RefString(value));
}

void XMLElement::insertAttribute(RefString&& name, RefString&& value) {
	if(!name.c_str()) return;
	const unsigned count = m_attributeCount;
	std::vector<unsigned> hashes(count + 1);
	for(unsigned i = 0; i < count; ++i) hashes[i] = keyHash(m_attributes[i].key);
	hashes[count] = keyHash(name.c_str());
	SlotTable table;
	table.rebuild(hashes.data(), count);
	table.growFor(count, hashes.data(), sizeof(unsigned));
	table[table.firstFree(hashes[count])] = (int)count;

	XMLAttribute* attributes = newArray<XMLAttribute>(count + 1);
	unsigned out = 0;
	for(const int e : table) {
		if(e < 0) continue;
		if((unsigned)e < count) {
			memcpy((void*)&attributes[out++], (const void*)&m_attributes[e], sizeof(XMLAttribute));
		} else {
			XMLAttribute* a = new(&attributes[out++]) XMLAttribute();
			a->key = name.m_text;
			a->m_keyCount = name.m_count;
			name.m_text = nullptr;
			name.m_count = nullptr;
			a->value = static_cast<RefString&&>(value);
		}
	}
	releaseArray(m_attributes);
	m_attributes = attributes;
	m_attributeCount = count + 1;
}

void XMLElement::setAttribute(const char* name, double value) {
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "%g", value);
	setAttribute(name, buffer);
}

void XMLElement::setAttribute(const char* name, float value) { setAttribute(name, (double)value); }

void XMLElement::setAttribute(const char* name, int value, bool hex) {
	char buffer[32];
	if(hex)
		snprintf(buffer, sizeof(buffer), "#%x", (unsigned)value);
	else
		snprintf(buffer, sizeof(buffer), "%d", value);
	setAttribute(name, buffer);
}

const char* XMLElement::text() const {
	if(m_type == XML::TEXT || m_type == XML::COMMENT) return m_name.c_str();
	if(m_type == XML::TAG && m_size && m_children[0].m_type == XML::TEXT) return m_children[0].m_name.c_str();
	return nullptr;
}

const char* XMLElement::name() const { return m_type == XML::TAG ? m_name.c_str() : nullptr; }

void XMLElement::setText(const char* text) {
	changing();
	if(m_type == XML::TEXT || m_type == XML::COMMENT) {
		m_name = text;
	} else if(m_type == XML::TAG) {
		// The text may live in a child about to go
		const RefString keep(text);
		clear();
		addText(keep.c_str());
	}
}

// A new unnamed TAG at the end of the children. Children move as whole records when the
// array grows: nothing points into an element.
XMLElement& XMLElement::append() {
	changing();
	const unsigned capacity = m_children ? headerOf(m_children)->capacity : 0;
	if(m_size == capacity) {
		XMLElement* children = newArray<XMLElement>(capacity < 4 ? 4 : capacity * 2);
		if(m_size) memcpy((void*)children, (const void*)m_children, m_size * sizeof(XMLElement));
		releaseArray(m_children);
		m_children = children;
	}
	return *new(&m_children[m_size++]) XMLElement();
}

XMLElement& XMLElement::add(const XMLElement& child) {
	requireTag();
	// child may be one of our own children, which growing would move
	XMLElement copy(child);
	return append() = static_cast<XMLElement&&>(copy);
}

XMLElement& XMLElement::add(const char* name) {
	requireTag();
	XMLElement& e = append();
	e.m_name = name;
	return e;
}

XMLElement& XMLElement::addText(const char* text) {
	requireTag();
	XMLElement& e = append();
	e.m_type = XML::TEXT;
	e.m_name = text;
	return e;
}

bool XMLElement::operator==(const char* s) const {
	const char* own = m_name.c_str();
	return own && s && strcmp(own, s) == 0;
}

static XMLElement& sharedEmptyElement() {
	static XMLElement empty;
	return empty;
}

static const XMLElement& sharedEmptyConstElement() {
	static const XMLElement empty;
	return empty;
}

const XMLElement& XMLElement::child(const char* name, int index) const {
	for(const XMLElement& c : *this) {
		if(c == name && index-- == 0) return c;
	}
	return sharedEmptyConstElement();
}

XMLElement& XMLElement::child(const char* name, int index) {
	for(XMLElement& c : *this) {
		if(c == name && index-- == 0) return c;
	}
	return sharedEmptyElement();
}

bool XMLElement::isValid() const { return m_name.c_str() || m_type == 2; }

// ---------------------------------------------------------------------------------
// Reader

namespace {
	// Letters, digits, '-', '.', ':', '_' and 0x7F continue a name; every other byte ends it
	struct NameTable {
		bool table[256];
		NameTable() {
			for(int c = 0; c < 256; ++c) {
				table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
				           c == '.' || c == ':' || c == '_' || c == 0x7f;
			}
		}
	};
	const NameTable nameChars;

	inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
	inline const char* skipSpace(const char* p) {
		while(isSpace(*p)) ++p;
		return p;
	}
	inline const char* skipName(const char* p) {
		while(nameChars.table[(unsigned char)*p]) ++p;
		return p;
	}

	// strchr for the short runs between marks, which the library call would mostly spend
	// setting up; long texts still go to it
	inline const char* findChar(const char* p, char c) {
		for(int i = 0; i < 16; ++i, ++p) {
			if(*p == c) return p;
			if(!*p) return nullptr;
		}
		return strchr(p, c);
	}
	inline const char* findCommentEnd(const char* p) {
		while((p = findChar(p, '-'))) {
			if(p[1] == '-' && p[2] == '>') return p;
			++p;
		}
		return nullptr;
	}
	void parseError(const char* message, const char* position) {
		printf("XML Parse Error: %s [%.32s]\n", message, position);
	}

	bool startsWithIgnoringCase(const char* s, const char* prefix) {
		for(; *prefix; ++s, ++prefix)
			if(tolower((unsigned char)*s) != tolower((unsigned char)*prefix)) return false;
		return true;
	}

	// The reader ends at a "<!" construct it does not read; it says which and where, so that a
	// document cut short is never silent. p is just after the '<'.
	void unreadConstruct(const char* text, const char* p, bool inSubset) {
		int line = 1;
		for(const char* c = text; c < p; ++c) line += *c == '\n';
		const char* name = p + 1;
		const int length = (int)(skipName(name) - name);
		if(strncmp(p, "![CDATA[", 8) == 0)
			printf("Warning: XML: CDATA section on line %d is not read; the document ends there\n", line);
		else if(startsWithIgnoringCase(p, "!DOCTYPE"))
			printf("Warning: XML: Doctype not in capitals on line %d is not read; the document ends there\n", line);
		else if(inSubset)
			printf("Warning: XML: DOCTYPE internal subset ('<!%.*s') on line %d is not read; the document ends "
			       "there\n",
			       length, name, line);
		else
			printf("Warning: XML: Declaration '<!%.*s' on line %d is not read; the document ends there\n", length, name,
			       line);
	}
} // namespace

// One reading. It scans the caller's text and keeps a copy of it in a new document block,
// where it ends names, values and texts with zeros and hands them out in place. The children
// of the open elements wait on a stack of their own and move into an array of the block, of
// exactly their number, when their element closes (or reading ends).
class XMLReader {
public:
	XMLReader(XMLElement& root, const char* text, bool cut) : m_root(root), m_text(text), m_cut(cut) {
		for(KnownOrder& known : m_known) known.count = 0;
	}
	~XMLReader() {
		for(unsigned i = 0; i < m_stackSize; ++i) m_stack[i].~XMLElement();
		free(m_stack);
	}

	void read() {
		const size_t length = strlen(m_text);
		// Texts, then the first chunk of children and attributes
		const size_t textBytes = (length + 8) & ~(size_t)7;
		m_chunkSize = length / 2 < 1024 ? 1024 : length / 2 > 32768 ? 32768 : length / 2;
		m_block = (DocumentBlock*)malloc(sizeof(DocumentBlock) + textBytes + m_chunkSize);
		if(!m_block) {
			printf("Error: Out of memory for an XML document of %zu bytes\n", length);
			return;
		}
		m_block->count = 1;
		m_block->changed = 0;
		m_block->more = nullptr;
		m_count = &m_block->count;
		char* copy = (char*)(m_block + 1);
		m_delta = copy - m_text;
		m_copied = m_text;
		m_textEnd = m_text + length + 1;
		m_free = copy + textBytes;
		m_end = m_free + m_chunkSize;
		// The root's children wait on the stack until the end: room for as many as a document
		// of this size usually has spares copying the stack each time it would grow
		const size_t expected = length / 64 < 64 ? 64 : length / 64 > 65536 ? 65536 : length / 64;
		m_stack = (XMLElement*)malloc(expected * sizeof(XMLElement));
		if(m_stack) m_stackCapacity = (unsigned)expected;

		scan();
		while(!m_open.empty()) close();
		flushHolds();
		RefString::drop(nullptr, m_count);
	}

private:
	struct Open {
		// Position on the stack, -1 for the root
		int index;
		unsigned firstChild;
		// Holds on the block of the children so far and everything in them
		unsigned holds;
		const char* name;
		size_t length;
		// The name's first eight bytes, as nameWord gives them
		uint64_t word;
	};
	// An attribute read but not yet stored
	// The key and the value are apart so that nothing reads both in one wide load right
	// after they were written one by one, which would stall on the stores
	struct Pending {
		char* key;
		uint64_t word;
		unsigned length;
		unsigned hash;
		char* value;
	};

	char* own(const char* p) const { return const_cast<char*>(p) + m_delta; }
	// The text from begin to end, ended with a zero in the copy
	char* cutOut(const char* begin, const char* end) {
		copyUpTo(end);
		// Both places before the store: a byte stored may be any member, which would be read again
		char* const text = own(begin);
		own(end)[0] = 0;
		return text;
	}
	// The copy follows the reading a piece at a time, so the zeros land in lines that are
	// still in the cache
	void copyUpTo(const char* end) {
		if(end < m_copied) return;
		size_t bytes = (size_t)(end - m_copied) + 1;
		if(bytes < COPY_STEP) bytes = COPY_STEP;
		if(bytes > (size_t)(m_textEnd - m_copied)) bytes = m_textEnd - m_copied;
		memcpy(own(m_copied), m_copied, bytes);
		m_copied += bytes;
	}
	// Holds on the block are counted here and added to its count in one go: no release
	// can reach the block's count before flushHolds
	void hold(RefString& s, char* text) {
		s.m_text = text;
		s.m_count = m_count;
		++m_holds;
	}
	void flushHolds() {
		*m_count += m_holds;
		m_holds = 0;
	}

	void* allocate(size_t bytes) {
		bytes = (bytes + 7) & ~(size_t)7;
		if((size_t)(m_end - m_free) >= bytes) {
			void* p = m_free;
			m_free += bytes;
			return p;
		}
		// Large arrays get a chunk of their own; the current chunk goes on serving small ones
		const bool alone = bytes > m_chunkSize / 4;
		const size_t size = alone ? bytes : m_chunkSize;
		char* chunk = (char*)::operator new(size + 16);
		*(void**)chunk = m_block->more;
		m_block->more = chunk;
		char* data = chunk + 16;
		if(alone) return data;
		m_free = data + bytes;
		m_end = data + size;
		return data;
	}
	template <typename T> T* blockArray(unsigned count, unsigned holds) {
		ArrayHeader* header = (ArrayHeader*)allocate(sizeof(ArrayHeader) + count * sizeof(T));
		header->owner = m_count;
		header->capacity = count;
		header->holds = holds;
		++m_holds;
		return reinterpret_cast<T*>(header + 1);
	}

	XMLElement& push(int type) {
		if(m_stackSize == m_stackCapacity) {
			m_stackCapacity = m_stackCapacity ? m_stackCapacity * 2 : 64;
			void* grown = realloc((void*)m_stack, m_stackCapacity * sizeof(XMLElement));
			if(!grown) throw std::bad_alloc();
			m_stack = (XMLElement*)grown;
		}
		XMLElement* e = new(&m_stack[m_stackSize++]) XMLElement(type);
		e->m_read = true;
		// Its name is held on the block
		m_open.back().holds += 1;
		return *e;
	}

	// The innermost open element takes its children from the stack
	void close() {
		const Open& o = m_open.back();
		XMLElement& e = o.index < 0 ? m_root : m_stack[o.index];
		const unsigned count = m_stackSize - o.firstChild;
		if(count) {
			// Children of an earlier reading are not counted
			const unsigned holds = 1 + o.holds;
			XMLElement* children = blockArray<XMLElement>(e.m_size + count, e.m_size ? 0 : holds);
			if(o.index >= 0) m_open[m_open.size() - 2].holds += holds;
			if(e.m_size) memcpy((void*)children, (const void*)e.m_children, e.m_size * sizeof(XMLElement));
			memcpy((void*)(children + e.m_size), (const void*)(m_stack + o.firstChild), count * sizeof(XMLElement));
			flushHolds();
			XMLElement::releaseArray(e.m_children);
			e.m_children = children;
			e.m_size += count;
			m_stackSize = o.firstChild;
		}
		m_open.pop_back();
	}

	// An attribute of an element that had none before this tag. A name's first eight bytes
	// in one word stand for it: equal words and lengths are equal names up to eight bytes,
	// and longer ones compare the rest. A bit per word mix seen in this tag rules most
	// names out as repeats at once.
	void addPending(char* key, unsigned length, uint64_t word, char* value) {
		const uint64_t mixed = word * WORD_MIX;
		const uint64_t bit = (uint64_t)1 << (mixed >> 58);
		if(m_seen & bit) {
			for(Pending& p : m_pending) {
				if(p.word == word && p.length == length &&
				   (length <= 8 || memcmp(p.key + 8, key + 8, length - 8) == 0)) {
					// A repeated name replaces the earlier value
					p.value = value;
					return;
				}
			}
		}
		m_seen |= bit;
		m_signature = (m_signature ^ mixed) * WORD_MIX + length;
		m_longNames += length > 8;
		// Field by field: a whole record built on the stack and copied stalls on its own stores
		m_pending.emplace_back();
		Pending& p = m_pending.back();
		p.key = key;
		p.word = word;
		p.length = length;
		p.value = value;
	}

	// The bytes of a name up to the eighth in one word. Read from the caller's text before
	// anything is written near it: a load over a fresh store of a single byte waits for it.
	uint64_t nameWord(const char* key, unsigned length) const {
		uint64_t word = 0;
		if(m_textEnd - key >= 8)
			memcpy(&word, key, sizeof(word));
		else
			memcpy(&word, key, length < 8 ? length : 8);
		return length >= 8 ? word : word & (((uint64_t)1 << (length * 8)) - 1);
	}

	// Slots of up to 64 as the bits of a word: a probe for a free slot is a rotation and a
	// count of trailing ones instead of a branch per slot
	struct BitSlots {
		const MapSize* size;
		uint64_t used;
		unsigned char index[64];

		void place(unsigned e, unsigned hash) {
			const unsigned capacity = size->capacity;
			const unsigned home = (unsigned)(((unsigned __int128)(size->divisor * hash) * capacity) >> 64);
			unsigned s = home;
			// Most keys find their home slot free
			if(used & ((uint64_t)1 << home)) {
				const uint64_t all = ((uint64_t)1 << capacity) - 1;
				const uint64_t turned = ((used >> home) | (used << (capacity - home))) & all;
				s = home + (unsigned)__builtin_ctzll(~turned);
				if(s >= capacity) s -= capacity;
			}
			used |= (uint64_t)1 << s;
			index[s] = (unsigned char)e;
		}
	};

	// The order in which a map holds the pending names, by their positions among them
	void placePending(unsigned char* order) {
		const unsigned count = (unsigned)m_pending.size();
		for(Pending& p : m_pending) p.hash = keyHash(p.key);
		BitSlots slots;
		slots.size = m_sizes;
		slots.used = 0;
		for(unsigned k = 0; k < count; ++k) {
			if(k >= slots.size->growAt) {
				// Growing re-inserts the keys in slot order
				uint64_t old = slots.used;
				unsigned char oldIndex[64];
				memcpy(oldIndex, slots.index, sizeof(oldIndex));
				++slots.size;
				slots.used = 0;
				for(; old; old &= old - 1) {
					const unsigned i = oldIndex[__builtin_ctzll(old)];
					slots.place(i, m_pending[i].hash);
				}
			}
			slots.place(k, m_pending[k].hash);
		}
		for(uint64_t used = slots.used; used; used &= used - 1) *order++ = slots.index[__builtin_ctzll(used)];
	}

	// Elements with no attribute or one are most of many documents: they stay within the
	// scan's own code, the rest goes out to a function of its own
	void storePending(XMLElement& e) {
		const unsigned count = (unsigned)m_pending.size();
		if(!count) return;
		if(count > 1) return storePendings(e, count);
		XMLAttribute* a = new(blockArray<XMLAttribute>(1, 3)) XMLAttribute();
		a->key = m_pending[0].key;
		a->m_keyCount = m_count;
		hold(a->value, m_pending[0].value);
		if(&e != &m_root) m_open.back().holds += 3;
		m_holds += 1;
		e.m_attributes = a;
		e.m_attributeCount = 1;
		m_pending.clear();
		m_seen = 0;
		m_signature = 0;
		m_longNames = 0;
	}

	__attribute__((noinline)) void storePendings(XMLElement& e, unsigned count) {
		// The array, and a key and a value per attribute
		const unsigned holds = 1 + 2 * count;
		XMLAttribute* attributes = blockArray<XMLAttribute>(count, holds);
		if(&e != &m_root) m_open.back().holds += holds;
		XMLAttribute* out = attributes;
		auto store = [&](unsigned i) {
			XMLAttribute* a = new(out++) XMLAttribute();
			a->key = m_pending[i].key;
			a->m_keyCount = m_count;
			hold(a->value, m_pending[i].value);
		};
		if(count <= BIT_KEYS) {
			// Elements of a kind repeat the same names in the same order, so the order a
			// map gives them is remembered by the names
			unsigned char placed[BIT_KEYS];
			const unsigned char* order = placed;
			if(count <= KNOWN_KEYS && !m_longNames) {
				KnownOrder& known = m_known[m_signature >> (64 - KNOWN_BITS)];
				bool same = known.count == count;
				for(unsigned i = 0; same && i < count; ++i) same = known.words[i] == m_pending[i].word;
				if(!same) {
					placePending(known.order);
					known.count = count;
					for(unsigned i = 0; i < count; ++i) known.words[i] = m_pending[i].word;
				}
				order = known.order;
			} else {
				placePending(placed);
			}
			for(unsigned i = 0; i < count; ++i) store(order[i]);
		} else {
			for(Pending& p : m_pending) p.hash = keyHash(p.key);
			m_table.reset();
			for(unsigned k = 0; k < count; ++k) {
				m_table.growFor(k, &m_pending[0].hash, sizeof(Pending));
				m_table[m_table.firstFree(m_pending[k].hash)] = (int)k;
			}
			for(const int i : m_table)
				if(i >= 0) store((unsigned)i);
		}
		m_holds += count;
		e.m_attributes = attributes;
		e.m_attributeCount = count;
		m_pending.clear();
		m_seen = 0;
		m_signature = 0;
		m_longNames = 0;
	}

	// The root may have attributes already: from an earlier reading, or from an empty-element
	// root that a later top-level element renames
	void addToRoot(char* key, char* value) {
		flushHolds();
		RefString v;
		hold(v, value);
		if(const XMLAttribute* a = m_root.findAttribute(key)) {
			// The root sits in no array: only its own array's count is off
			headerOf(m_root.m_attributes)->holds = 0;
			const_cast<XMLAttribute*>(a)->value = static_cast<RefString&&>(v);
			return;
		}
		RefString k;
		hold(k, key);
		m_root.insertAttribute(static_cast<RefString&&>(k), static_cast<RefString&&>(v));
	}

	void scan();

	XMLElement& m_root;
	const char* const m_text;
	const bool m_cut;
	DocumentBlock* m_block = nullptr;
	int* m_count = nullptr;
	int m_holds = 0;
	ptrdiff_t m_delta = 0;
	// The caller's text is copied up to here; m_textEnd is just after its terminating zero
	const char* m_copied = nullptr;
	const char* m_textEnd = nullptr;
	static const size_t COPY_STEP = 4096;
	char* m_free = nullptr;
	char* m_end = nullptr;
	size_t m_chunkSize = 0;
	XMLElement* m_stack = nullptr;
	unsigned m_stackSize = 0;
	unsigned m_stackCapacity = 0;
	std::vector<Open> m_open;
	std::vector<Pending> m_pending;
	uint64_t m_seen = 0;
	uint64_t m_signature = 0;
	unsigned m_longNames = 0;
	static constexpr uint64_t WORD_MIX = 0x9e3779b97f4a7c15ull;
	// Keys that fit the bit slots: the map has at most 60 slots until the 41st key
	static const unsigned BIT_KEYS = 40;
	// Orders remembered for sequences of up to this many short names, by a mix of the names
	static const unsigned KNOWN_KEYS = 16;
	static const unsigned KNOWN_BITS = 5;
	struct KnownOrder {
		unsigned count;
		unsigned char order[KNOWN_KEYS];
		uint64_t words[KNOWN_KEYS];
	};
	KnownOrder m_known[1 << KNOWN_BITS];
	const MapSize* const m_sizes = mapSizes().data();
	SlotTable m_table;
};

// With m_cut set the reader also writes zeros into the caller's buffer behind itself, as an
// in-place reader does; messages and line numbers are taken from that buffer.
void XMLReader::scan() {
	const char* const text = m_text;
	const char* p = text;
	// Set by a DOCTYPE with a '[' before its first '>': the declarations of its internal
	// subset follow
	bool inSubset = false;
	while(*p) {
		p = findChar(p, '<');
		if(!p) break;
		if(m_cut) *const_cast<char*>(p) = 0;
		++p;

		if(*p == '?') {
			const char* end = strchr(p, '>');
			if(!end) return parseError("Extected '>'", p);
			p = end + 1;
			continue;
		}

		if(*p == '!') {
			if(p[1] == 'D' && strncmp(p, "!DOCTYPE", 8) == 0) {
				const char* end = strchr(p, '>');
				if(!end) return parseError("Extected '>'", p);
				inSubset = memchr(p, '[', end - p) != nullptr;
				p = end + 1;
			} else if(p[1] == '-' && p[2] == '-') {
				p += 3;
				const char* end = findCommentEnd(p);
				if(!end) return parseError("Extected '-->'", p);
				if(m_cut) *const_cast<char*>(end) = 0;
				if(m_open.empty())
					printf("Warning: Comment outside root element\n");
				else
					hold(push(XML::COMMENT).m_name, cutOut(p, end));
				p = end + 3;
			} else {
				// CDATA and other declarations are not read
				return unreadConstruct(text, p, inSubset && m_open.empty());
			}
			continue;
		}

		if(*p == '/') {
			const char* name = p + 1;
			const char* end = findChar(name, '>');
			if(!end) return parseError("Extected '>'", name);
			const int length = (int)(end - name);
			const uint64_t word = nameWord(name, (unsigned)length);
			if(m_cut) *const_cast<char*>(end) = 0;
			if(m_open.empty()) {
				// Nothing to close before the root element: the text cannot be a document
				printf("XML: Invalid closing tag '%.*s'. Expected nothing\n", length, name);
				return;
			}
			const Open& o = m_open.back();
			if(o.length != (size_t)length || o.word != word || (length > 8 && memcmp(o.name, name, length) != 0)) {
				printf("XML: Invalid closing tag '%.*s'. Expected %s\n", length, name, o.name);
				return;
			}
			close();
			if(m_open.empty()) return;
			p = end + 1;
			continue;
		}

		// Opening tag
		const char* name = p;
		p = skipName(p);
		const size_t nameLength = p - name;
		const uint64_t openWord = nameWord(name, (unsigned)nameLength);
		char* ownName = cutOut(name, p);
		XMLElement* element;
		int index = -1;
		if(m_open.empty()) {
			element = &m_root;
			RefString renamed;
			hold(renamed, ownName);
			flushHolds();
			m_root.m_name = static_cast<RefString&&>(renamed);
		} else if((int)m_open.size() >= XML::MAX_DEPTH) {
			return parseError("Elements nested too deep", name);
		} else {
			element = &push(XML::TAG);
			hold(element->m_name, ownName);
			index = (int)m_stackSize - 1;
		}

		const bool rootHadAttributes = element == &m_root && m_root.m_attributeCount;
		const char* error = nullptr;
		p = skipSpace(p);
		while(*p && *p != '>' && *p != '/') {
			const char* key = p;
			const char* keyEnd = skipName(p);
			const uint64_t word = nameWord(key, (unsigned)(keyEnd - key));
			p = skipSpace(keyEnd);
			if(*p != '=') {
				error = "Expected '='";
				break;
			}
			p = skipSpace(p + 1);
			if(*p != '"' && *p != '\'') {
				error = "Expected \"";
				break;
			}
			const char quote = *p++;
			const char* valueEnd = findChar(p, quote);
			if(!valueEnd) {
				error = "No end quote";
				break;
			}
			if(m_cut) {
				*const_cast<char*>(keyEnd) = 0;
				*const_cast<char*>(valueEnd) = 0;
			}
			char* ownKey = cutOut(key, keyEnd);
			char* ownValue = cutOut(p, valueEnd);
			if(rootHadAttributes)
				addToRoot(ownKey, ownValue);
			else
				addPending(ownKey, (unsigned)(keyEnd - key), word, ownValue);
			p = skipSpace(valueEnd + 1);
		}
		// Attributes read before an error stay
		storePending(*element);
		if(error) return parseError(error, p);

		if(*p == 0) return parseError("Expected '>'", p);
		if(*p == '/') {
			if(p[1] != '>') return parseError("Expected >", p);
			p += 2;
			continue;
		}

		// '>': the element stays open and may start with a text
		m_open.emplace_back();
		Open& opened = m_open.back();
		opened.index = index;
		opened.firstChild = m_stackSize;
		opened.holds = 0;
		opened.name = ownName;
		opened.length = nameLength;
		opened.word = openWord;
		p = skipSpace(p + 1);
		const char* next = findChar(p, '<');
		if(!next) return;
		const char* textEnd = next;
		while(textEnd > p && isSpace(textEnd[-1])) --textEnd;
		if(textEnd > p) hold(push(XML::TEXT).m_name, cutOut(p, textEnd));
		p = next;
	}
}

void XML::parseInPlace(char* buffer) { read(buffer, true); }

void XML::read(const char* text, bool cut) {
	if(!text) return;
	XMLReader reader(m_root, text, cut);
	reader.read();
}

XML XML::parse(const char* text) {
	XML document;
	document.read(text, false);
	return document;
}

XML XML::load(const char* path) {
	XML document;
	// Only regular files open; one too large to read is named in the log and read as nothing
	FILE* file = openRegularFile(path, "r");
	if(!file) return document;
	int64_t size = wholeReadSize(file, path);
	if(size < 0) size = 0;
	char* buffer = (char*)malloc((size_t)size + 1);
	if(!buffer) {
		fclose(file);
		return document;
	}
	const size_t got = fread(buffer, 1, (size_t)size, file);
	buffer[got] = 0;
	fclose(file);
	document.parseInPlace(buffer);
	free(buffer);
	return document;
}

// ---------------------------------------------------------------------------------
// Writer

namespace {
	class Output {
	public:
		Output() : m_data((char*)malloc(4096)), m_size(0), m_capacity(m_data ? 4096 : 0) {}
		~Output() { free(m_data); }
		void append(const char* text, size_t length) {
			if(!m_data) return;
			if(m_size + length + 1 > m_capacity) {
				size_t capacity = m_capacity * 2;
				while(m_size + length + 1 > capacity) capacity *= 2;
				char* grown = (char*)realloc(m_data, capacity);
				if(!grown) {
					free(m_data);
					m_data = nullptr;
					return;
				}
				m_data = grown;
				m_capacity = capacity;
			}
			memcpy(m_data + m_size, text, length);
			m_size += length;
		}
		void append(const char* text) {
			if(text) append(text, strlen(text));
		}
		void tabs(int count) {
			for(int i = 0; i < count; ++i) append("\t", 1);
		}
		// Hands the zero-terminated buffer to the caller
		char* take() {
			if(!m_data) return nullptr;
			m_data[m_size] = 0;
			char* data = m_data;
			m_data = nullptr;
			return data;
		}

	private:
		char* m_data;
		size_t m_size;
		size_t m_capacity;
	};

	void writeNode(Output& out, const XMLElement& e, int depth, bool indent) {
		if(e.type() == XML::TEXT) {
			if(indent) out.tabs(depth);
			out.append(e.text());
			if(indent) out.append("\n", 1);
			return;
		}
		if(e.type() == XML::COMMENT) {
			out.tabs(depth);
			out.append("<!--", 4);
			out.append(e.text());
			out.append("-->\n", 4);
			return;
		}
		if(e.type() != XML::TAG) return;

		// An unnamed element has no tag of its own to write; its children stand in its place
		if(!e.name()) {
			for(const XMLElement& c : e) writeNode(out, c, depth, true);
			return;
		}

		out.tabs(depth);
		out.append("<", 1);
		out.append(e.name());
		for(XMLElement::attribute_iterator a = e.attributeBegin(); a != e.attributeEnd(); ++a) {
			out.append(" ", 1);
			out.append(a->key);
			out.append("=\"", 2);
			out.append(a->value.c_str());
			out.append("\"", 1);
		}
		if(e.size() == 0) {
			out.append("/>\n", 3);
			return;
		}
		if(e.size() == 1 && e[0].type() == XML::TEXT) {
			out.append(">", 1);
			writeNode(out, e[0], 0, false);
		} else {
			out.append(">\n", 2);
			for(const XMLElement& c : e) writeNode(out, c, depth + 1, true);
			out.tabs(depth);
		}
		out.append("</", 2);
		out.append(e.name());
		out.append(">\n", 2);
	}
} // namespace

char* XML::toString() const {
	Output out;
	out.append("<?xml version=\"1.0\"?>\n");
	writeNode(out, m_root, 0, true);
	return out.take();
}

bool XML::save(const char* path) const {
	FILE* file = fopen(path, "w");
	if(!file) return false;
	char* text = toString();
	if(!text) {
		fclose(file);
		return false;
	}
	const size_t length = strlen(text);
	const size_t written = fwrite(text, 1, length, file);
	const bool closed = fclose(file) == 0;
	free(text);
	return written == length && closed;
}

} // namespace base
