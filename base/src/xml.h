// XML documents: a tolerant reader and a tab-indented writer for the engine's data files.
// The reader accepts elements, attributes in single or double quotes, text directly after an
// opening tag and comments; a declaration and a DOCTYPE are skipped. It decodes no entities
// and the writer escapes nothing. Names, texts and attribute values are shared
// reference-counted strings, so copying a tree copies no characters.
// Parse errors print one line and keep everything read up to that point.
// A document that was read keeps its names, values and texts in one block per reading and its
// children and attributes in arrays beside them; every string and array taken from the block
// holds it, so the block lives exactly as long as anything read from it, in this document or
// copied out of it. A tree that nobody changed after reading lets go of all its holds at once
// when it is destroyed; a change to anything in it makes its block's trees be walked instead.
#pragma once

#include "base/src/hashmap.h"
#include <cstddef>
#include <vector>

namespace base {
class XML;
class XMLElement;
class XMLReader;
struct XMLAttribute;

// Shared C string with a plain reference count. Null text is the empty string.
// A string read from a document shares the count of the block that holds the document's
// texts, so references() then counts every holder of that block.
class RefString {
public:
	RefString() : m_text(nullptr), m_count(nullptr) {}
	RefString(const char* text);
	// A copy of the first length bytes of text, zero-terminated
	RefString(const char* text, size_t length);
	RefString(const RefString& other);
	RefString(RefString&& other) noexcept;
	~RefString() { release(); }

	RefString& operator=(const char* text);
	RefString& operator=(const RefString& other);
	RefString& operator=(RefString&& other) noexcept;
	// Appending makes a new text; other holders keep the old one
	RefString& operator+=(const char* text);

	void release();
	const char* c_str() const { return m_text; }
	// Number of holders of the text, 0 when empty
	int references() const { return m_count ? *m_count : 0; }

private:
	friend class XMLElement;
	friend class XMLReader;
	friend struct XMLAttribute;
	void assign(const char* text, size_t length);
	// Lets go of one hold on a text and its count; frees them with the last one
	static void drop(char* text, int* count);

	char* m_text;
	int* m_count;
};

// One attribute of an element: its name and its value text
struct XMLAttribute {
	const char* key;
	RefString value;

	XMLAttribute(const XMLAttribute& other);
	~XMLAttribute() { RefString::drop(const_cast<char*>(key), m_keyCount); }
	XMLAttribute& operator=(const XMLAttribute&) = delete;

private:
	friend class XMLElement;
	friend class XMLReader;
	XMLAttribute() : key(nullptr), m_keyCount(nullptr) {}
	// The hold on the key's text, as a RefString holds its text
	int* m_keyCount;
};

// One node of a document: an element (TAG), a text or a comment.
// Children are held by value: adding a child may move its earlier siblings.
// Attributes are kept in the order of the slots a string-keyed hash map with the same
// history of insertions would give them, and walks meet them in that order.
class XMLElement {
public:
	typedef XMLElement* iterator;
	typedef const XMLElement* const_iterator;
	typedef const XMLAttribute* attribute_iterator;

	// An unnamed TAG
	XMLElement();
	explicit XMLElement(int type);
	// A TAG with that name
	explicit XMLElement(const char* name);
	XMLElement(const XMLElement& other);
	XMLElement(XMLElement&& other) noexcept;
	XMLElement& operator=(const XMLElement& other);
	XMLElement& operator=(XMLElement&& other) noexcept;
	~XMLElement();

	// Stored value text, or def when the attribute is absent
	const char* attribute(const char* name, const char* def = nullptr) const;
	float attribute(const char* name, float def) const;
	double attribute(const char* name, double def) const;
	// '#' prefix reads hexadecimal, otherwise C notation
	int attribute(const char* name, int def) const;
	unsigned attribute(const char* name, unsigned def) const;
	bool hasAttribute(const char* name) const;

	void setAttribute(const char* name, const char* value);
	void setAttribute(const char* name, double value);
	void setAttribute(const char* name, float value);
	// Written as "#%x" when hex is set
	void setAttribute(const char* name, int value, bool hex = false);

	// Text of a TEXT or COMMENT node, or of a TAG's first child when that is a TEXT node
	const char* text() const;
	// Tag name of a TAG; null for every other node
	const char* name() const;
	// A TAG loses all children and gets one TEXT child
	void setText(const char* text);

	XMLElement& add(const XMLElement& child);
	XMLElement& add(const char* name);
	XMLElement& addText(const char* text);

	// Compares the name field (tag name, or the text of a TEXT or COMMENT node)
	bool operator==(const char* s) const;
	bool operator!=(const char* s) const { return !(*this == s); }

	// The index-th child whose name field equals name; a shared empty TAG when none.
	// Never modify the shared element.
	const XMLElement& child(const char* name, int index = 0) const;
	XMLElement& child(const char* name, int index = 0);

	bool isValid() const;
	void clear();

	size_t size() const { return m_size; }
	iterator begin() { return m_children; }
	iterator end() { return m_children ? m_children + m_size : m_children; }
	const_iterator begin() const { return m_children; }
	const_iterator end() const { return m_children ? m_children + m_size : m_children; }
	XMLElement& operator[](unsigned i) { return m_children[i]; }
	const XMLElement& operator[](unsigned i) const { return m_children[i]; }
	int type() const { return m_type; }
	attribute_iterator attributeBegin() const { return m_attributes; }
	attribute_iterator attributeEnd() const { return m_attributes ? m_attributes + m_attributeCount : m_attributes; }

private:
	friend class XML;
	friend class XMLReader;
	void requireTag() const;
	XMLElement& append();
	const XMLAttribute* findAttribute(const char* name) const;
	// Adds a new attribute (the name is not present) where a hash map would put it
	void insertAttribute(RefString&& name, RefString&& value);
	void destroyChildren();
	void destroyAttributes();
	// Before a change to an element that may sit in an array read from a document
	void changing();
	void markBlocks() const;
	static void releaseArray(void* data);
	static bool releaseUnchanged(const void* data);
	static void releaseAttributes(XMLAttribute* attributes, unsigned count);
	static void releaseChildren(XMLElement* children, unsigned count);

	int m_type;
	unsigned m_size;
	RefString m_name;
	XMLElement* m_children;
	XMLAttribute* m_attributes;
	unsigned m_attributeCount;
	// Set for the elements a reader makes: they live in arrays whose release counts on them
	// being as they were read
	bool m_read;
};

// A document: one root TAG. A document whose root has no name is empty.
class XML {
public:
	enum NodeType { TAG = 0, TEXT = 1, COMMENT = 3 };

	// Deepest element nesting the reader accepts; deeper input is a parse error, so no
	// copy, destruction or write of a document can run out of stack.
	static constexpr int MAX_DEPTH = 1000;

	XML() {}
	explicit XML(const char* name) : m_root(name) {}
	XML(const XML& other) = default;
	XML(XML&& other) noexcept = default;
	XML& operator=(const XML& other) = default;
	XML& operator=(XML&& other) noexcept = default;

	XMLElement& getRoot() { return m_root; }
	const XMLElement& getRoot() const { return m_root; }

	// A file that cannot be opened gives an empty document without a message
	static XML load(const char* path);
	// Parses text; the caller's text is left unchanged
	static XML parse(const char* text);
	// True when every byte was written
	bool save(const char* path) const;
	// Serialised document in a malloc buffer that the caller frees
	char* toString() const;
	// Reads a writable zero-terminated buffer into this document, cutting it with zeros
	void parseInPlace(char* buffer);

private:
	void read(const char* text, bool cut);

	XMLElement m_root;
};

} // namespace base
