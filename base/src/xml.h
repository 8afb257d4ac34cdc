// XML documents: a tolerant reader and a tab-indented writer for the engine's data files.
// The reader accepts elements, attributes in single or double quotes, text directly after an
// opening tag and comments; a declaration and a DOCTYPE are skipped. It decodes no entities
// and the writer escapes nothing. Names, texts and attribute values are shared
// reference-counted strings, so copying a tree copies no characters.
// Parse errors print one line and keep everything read up to that point.
#pragma once

#include "base/src/hashmap.h"
#include <cstddef>
#include <vector>

namespace base {
class XML;

// Shared C string with a plain reference count. Null text is the empty string.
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
	void assign(const char* text, size_t length);

	char* m_text;
	int* m_count;
};

// One node of a document: an element (TAG), a text or a comment.
// Children are held by value: adding a child may move its earlier siblings.
class XMLElement {
public:
	typedef std::vector<XMLElement>::iterator iterator;
	typedef std::vector<XMLElement>::const_iterator const_iterator;
	typedef HashMap<RefString>::const_iterator attribute_iterator;

	// An unnamed TAG
	XMLElement();
	explicit XMLElement(int type);
	// A TAG with that name
	explicit XMLElement(const char* name);
	XMLElement(const XMLElement& other) = default;
	XMLElement(XMLElement&& other) noexcept = default;
	XMLElement& operator=(const XMLElement& other) = default;
	XMLElement& operator=(XMLElement&& other) noexcept = default;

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
	void clear() { m_children.clear(); }

	size_t size() const { return m_children.size(); }
	iterator begin() { return m_children.begin(); }
	iterator end() { return m_children.end(); }
	const_iterator begin() const { return m_children.begin(); }
	const_iterator end() const { return m_children.end(); }
	XMLElement& operator[](unsigned i) { return m_children[i]; }
	const XMLElement& operator[](unsigned i) const { return m_children[i]; }
	int type() const { return m_type; }
	attribute_iterator attributeBegin() const { return m_attributes.begin(); }
	attribute_iterator attributeEnd() const { return m_attributes.end(); }

private:
	friend class XML;
	void requireTag() const;
	XMLElement& addNode(int type, const RefString& text);

	int m_type;
	RefString m_name;
	std::vector<XMLElement> m_children;
	HashMap<RefString> m_attributes;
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
