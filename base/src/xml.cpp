#include "base/src/xml.h"
#include "base/src/file.h"
#include "base/src/log.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace base {

// ---------------------------------------------------------------------------------
// RefString. The count and the characters share one heap block: the count first, the
// text right after it, so a string costs one allocation.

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

void RefString::release() {
	if(!m_count) return;
	if(*m_count <= 0) {
		printf("Error: Invalid reference %p\n", (void*)m_text);
	} else if(--*m_count == 0) {
		free(m_count);
	}
	m_text = nullptr;
	m_count = nullptr;
}

RefString& RefString::operator=(const char* text) {
	// The new text may be the old one: copy before letting go
	RefString copy(text);
	return *this = static_cast<RefString&&>(copy);
}

RefString& RefString::operator=(const RefString& other) {
	if(other.m_count == m_count) return *this;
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

// ---------------------------------------------------------------------------------
// XMLElement

// The attribute map takes its first 8 slots with the first attribute: texts, comments and
// most elements have none, and a document has thousands of nodes.
XMLElement::XMLElement() : m_type(XML::TAG), m_attributes(0) {}
XMLElement::XMLElement(int type) : m_type(type), m_attributes(0) {}
XMLElement::XMLElement(const char* name) : m_type(XML::TAG), m_name(name), m_attributes(0) {}

void XMLElement::requireTag() const {
	if(m_type != XML::TAG) {
		fprintf(stderr, "base/src/xml.cpp: Assertion `m_type == XML::TAG' failed.\n");
		abort();
	}
}

const char* XMLElement::attribute(const char* name, const char* def) const {
	if(!name) return def;
	const attribute_iterator it = m_attributes.find(name);
	return it != m_attributes.end() ? it->value.c_str() : def;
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

bool XMLElement::hasAttribute(const char* name) const { return name && m_attributes.contains(name); }

void XMLElement::setAttribute(const char* name, const char* value) {
	requireTag();
	if(name) m_attributes[name] = value;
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
	if(m_type == XML::TAG && !m_children.empty() && m_children[0].m_type == XML::TEXT) {
		return m_children[0].m_name.c_str();
	}
	return nullptr;
}

const char* XMLElement::name() const { return m_type == XML::TAG ? m_name.c_str() : nullptr; }

void XMLElement::setText(const char* text) {
	if(m_type == XML::TEXT || m_type == XML::COMMENT) {
		m_name = text;
	} else if(m_type == XML::TAG) {
		// The text may live in a child about to go
		const RefString keep(text);
		m_children.clear();
		addText(keep.c_str());
	}
}

XMLElement& XMLElement::add(const XMLElement& child) {
	requireTag();
	// child may be one of our own children, which push_back could move
	XMLElement copy(child);
	m_children.push_back(static_cast<XMLElement&&>(copy));
	return m_children.back();
}

XMLElement& XMLElement::add(const char* name) {
	requireTag();
	m_children.emplace_back(XML::TAG);
	m_children.back().m_name = name;
	return m_children.back();
}

XMLElement& XMLElement::addText(const char* text) {
	requireTag();
	m_children.emplace_back(XML::TEXT);
	m_children.back().m_name = text;
	return m_children.back();
}

XMLElement& XMLElement::addNode(int type, const RefString& text) {
	// Small families are the rule; skip the first reallocations of the child list
	if(m_children.empty()) m_children.reserve(4);
	m_children.emplace_back(type);
	XMLElement& node = m_children.back();
	node.m_name = text;
	return node;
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
	for(const XMLElement& c : m_children) {
		if(c == name && index-- == 0) return c;
	}
	return sharedEmptyConstElement();
}

XMLElement& XMLElement::child(const char* name, int index) {
	for(XMLElement& c : m_children) {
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

	// Tag names, short values and short texts repeat all through a file. The reader hands out
	// one shared string per repeated piece instead of a new copy each time, which spares most
	// of a document's allocations. Shared texts are never changed in place, so this is safe.
	class StringCache {
	public:
		RefString get(const char* text, size_t length) {
			if(length > MAX_LENGTH) return RefString(text, length);
			unsigned hash = 2166136261u;
			for(size_t i = 0; i < length; ++i) hash = (hash ^ (unsigned char)text[i]) * 16777619u;
			Slot& slot = m_slots[hash % SLOTS];
			if(slot.length != length || slot.hash != hash || !slot.text.c_str() ||
			   memcmp(slot.text.c_str(), text, length) != 0) {
				slot.text = RefString(text, length);
				slot.length = length;
				slot.hash = hash;
			}
			return slot.text;
		}

	private:
		static const size_t MAX_LENGTH = 32;
		static const unsigned SLOTS = 256;
		struct Slot {
			RefString text;
			size_t length = 0;
			unsigned hash = 0;
		};
		Slot m_slots[SLOTS];
	};
} // namespace

void XML::parseInPlace(char* buffer) { read(buffer, true); }

// The reader proper. With cut set it writes zeros into the buffer behind itself as the
// in-place reader does; without, it leaves the text untouched, so parse() needs no copy.
// Names, values and texts are taken by length either way.
void XML::read(const char* text, bool cut) {
	if(!text) return;
	std::vector<XMLElement*> open;
	StringCache strings;
	char shortKey[64];
	std::string longKey;
	const char* p = text;
	// Set by a DOCTYPE with a '[' before its first '>': the declarations of its internal
	// subset follow
	bool inSubset = false;
	while(*p) {
		p = strchr(p, '<');
		if(!p) break;
		if(cut) *const_cast<char*>(p) = 0;
		++p;

		if(*p == '?') {
			const char* end = strchr(p, '>');
			if(!end) return parseError("Extected '>'", p);
			p = end + 1;
			continue;
		}

		if(*p == '!') {
			if(strncmp(p, "!DOCTYPE", 8) == 0) {
				const char* end = strchr(p, '>');
				if(!end) return parseError("Extected '>'", p);
				inSubset = memchr(p, '[', end - p) != nullptr;
				p = end + 1;
			} else if(strncmp(p, "!--", 3) == 0) {
				p += 3;
				const char* end = strstr(p, "-->");
				if(!end) return parseError("Extected '-->'", p);
				if(cut) *const_cast<char*>(end) = 0;
				if(open.empty())
					printf("Warning: Comment outside root element\n");
				else
					open.back()->addNode(XML::COMMENT, RefString(p, end - p));
				p = end + 3;
			} else {
				// CDATA and other declarations are not read
				return unreadConstruct(text, p, inSubset && open.empty());
			}
			continue;
		}

		if(*p == '/') {
			const char* name = p + 1;
			const char* end = strchr(name, '>');
			if(!end) return parseError("Extected '>'", name);
			if(cut) *const_cast<char*>(end) = 0;
			const int length = (int)(end - name);
			if(open.empty()) {
				// Nothing to close before the root element: the text cannot be a document
				printf("XML: Invalid closing tag '%.*s'. Expected nothing\n", length, name);
				return;
			}
			const char* expected = open.back()->m_name.c_str();
			if(!expected || strlen(expected) != (size_t)length || memcmp(expected, name, length) != 0) {
				printf("XML: Invalid closing tag '%.*s'. Expected %s\n", length, name, expected ? expected : "");
				return;
			}
			open.pop_back();
			if(open.empty()) return;
			p = end + 1;
			continue;
		}

		// Opening tag
		const char* name = p;
		p = skipName(p);
		XMLElement* element;
		if(open.empty()) {
			element = &m_root;
			element->m_name = strings.get(name, p - name);
		} else if((int)open.size() >= MAX_DEPTH) {
			return parseError("Elements nested too deep", name);
		} else {
			element = &open.back()->addNode(XML::TAG, strings.get(name, p - name));
		}

		p = skipSpace(p);
		while(*p && *p != '>' && *p != '/') {
			const char* key = p;
			const char* keyEnd = skipName(p);
			p = skipSpace(keyEnd);
			if(*p != '=') return parseError("Expected '='", p);
			p = skipSpace(p + 1);
			if(*p != '"' && *p != '\'') return parseError("Expected \"", p);
			const char quote = *p++;
			const char* valueEnd = strchr(p, quote);
			if(!valueEnd) return parseError("No end quote", p);
			// The attribute map wants its key zero-terminated
			if(cut) {
				*const_cast<char*>(keyEnd) = 0;
				*const_cast<char*>(valueEnd) = 0;
			} else if((size_t)(keyEnd - key) < sizeof(shortKey)) {
				memcpy(shortKey, key, keyEnd - key);
				shortKey[keyEnd - key] = 0;
				key = shortKey;
			} else {
				longKey.assign(key, keyEnd - key);
				key = longKey.c_str();
			}
			element->m_attributes[key] = strings.get(p, valueEnd - p);
			p = skipSpace(valueEnd + 1);
		}

		if(*p == 0) return parseError("Expected '>'", p);
		if(*p == '/') {
			if(p[1] != '>') return parseError("Expected >", p);
			p += 2;
			continue;
		}

		// '>': the element stays open and may start with a text
		open.push_back(element);
		p = skipSpace(p + 1);
		const char* next = strchr(p, '<');
		if(!next) return;
		const char* textEnd = next;
		while(textEnd > p && isSpace(textEnd[-1])) --textEnd;
		if(textEnd > p) element->addNode(XML::TEXT, strings.get(p, textEnd - p));
		p = next;
	}
}

XML XML::parse(const char* text) {
	XML document;
	document.read(text, false);
	return document;
}

static const long MAX_FILE_SIZE = 1l << 30;

XML XML::load(const char* path) {
	XML document;
	FILE* file = openRegularFile(path, "r");
	if(!file) return document;
	long size = 0;
	if(fseek(file, 0, SEEK_END) == 0) size = ftell(file);
	// Directories and special files report no size or an absurd one: read nothing from them
	if(size < 0 || size > MAX_FILE_SIZE) size = 0;
	fseek(file, 0, SEEK_SET);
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
