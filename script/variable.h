// Dynamic value of the script system: the tree in which every definition and setting travels.
// A Variable is a type word, a value word and a change handler. Objects and arrays keep their
// children in a reference-counted container that copies share, so an assigned object names the
// same tree in both places; vectors are copied component by component. Reads never create
// anything: whatever is missing reads as the one static read-only null Variable. Refused
// writes are silent; the only message is "Unsupported type conversion\n".
#pragma once

#include "base/src/delegate.h"
#include "base/src/math.h"
#include "script/names.h"
#include "script/string.h"

#include <cstdint>

namespace script {

class Function;

class Variable {
public:
	enum Type : unsigned {
		NONE = 0,
		OBJECT = 1,
		ARRAY = 2,
		BOOL = 3,
		INT = 4,
		UINT = 5,
		FLOAT = 6,
		DOUBLE = 7,
		VEC2 = 8,
		VEC3 = 9,
		VEC4 = 10,
		STRING = 11,
		FUNCTION = 12,
	};
	enum Flag : unsigned { FIXED = 0x20, READONLY = 0x40, BOUND = 0x80 };
	// An object holds at most this many children
	static constexpr unsigned MAX_CHILDREN = 254;
	// Arrays refuse to grow to this many elements or more
	static constexpr unsigned MAX_ELEMENTS = 1u << 16;

	struct Children;
	struct Entry {
		const char* name; // interned name, null for array elements
		unsigned key;     // name id, or the index of an array element
		Variable* value;
	};
	class Iterator {
	public:
		Iterator() : m_children(nullptr), m_index(0), m_array(false) {}
		Iterator(Children* children, unsigned index, bool array)
		    : m_children(children), m_index(index), m_array(array) {}
		Iterator operator++(int);
		Iterator& operator++();
		const Entry& operator*();
		const Entry* operator->() { return &**this; }
		bool operator!=(const Iterator& o) const { return m_index != o.m_index; }
		bool operator==(const Iterator& o) const { return m_index == o.m_index; }

	private:
		Children* m_children;
		unsigned m_index;
		bool m_array;
		Entry m_entry;
	};

	Variable() : m_type(NONE) { m_value.bits = 0; }
	Variable(vec2 v);
	Variable(const vec3& v);
	Variable(const String& text);
	Variable(const char* text);
	Variable(bool value);
	Variable(double value);
	Variable(int value);
	Variable(const Variable& other);
	Variable(Variable&& other) noexcept;
	~Variable();
	// Copy assignment: shares objects and arrays, copies vectors and texts, converts scalars
	// into a fixed type; refused by READONLY
	Variable& operator=(const Variable& other);
	// Takes the other's value, flags and handler, leaving it null. A target with flags (a
	// binding, a fixed type, the null Variable) is assigned by the copy rules instead.
	Variable& operator=(Variable&& other) noexcept;

	// A copy whose objects and arrays are rebuilt down to depth levels
	static Variable clone(const Variable& source, int depth);

	// Type tests
	unsigned getType() const { return m_type & 0x0f; }
	bool isObject() const { return getType() == OBJECT; }
	bool isArray() const { return getType() == ARRAY; }
	bool isVector() const { return getType() >= VEC2 && getType() <= VEC4; }
	bool isNumber() const { return getType() >= INT && getType() <= DOUBLE; }
	bool isBool() const { return getType() == BOOL; }
	bool isString() const { return getType() == STRING; }
	bool isFunction() const { return getType() == FUNCTION; }
	bool isNull() const { return (m_type & 0x1f) == 0; }
	bool isReadOnly() const { return m_type & READONLY; }
	bool isBound() const { return m_type & BOUND; }
	bool isFixed() const { return m_type & FIXED; }
	// False only for the static null Variable
	bool isValid() const;

	// Readers; none of them creates or changes anything
	bool getBool() const;
	int getInt() const;
	unsigned getUInt() const;
	float getFloat() const;
	double getDouble() const;
	vec2 getVec2() const;
	vec3 getVec3() const;
	const char* getString() const;
	Function* getFunction() const;
	unsigned size() const;
	int useCount() const;
	bool operator==(const Variable& other) const;
	bool operator!=(const Variable& other) const { return !(*this == other); }

	// Printing: toString is format(1, false, true, 0)
	String toString() const;
	String format(int depth, bool quoteStrings, bool multiLine, unsigned indent) const;

	// Writers
	bool setType(unsigned code);
	bool setBool(bool value);
	int setInt(int value);
	unsigned setUInt(unsigned value);
	float setFloat(float value);
	double setDouble(double value);
	const char* setString(const char* text);
	const char* setString(const String& text);
	vec2 setVec2(vec2 v);
	const vec3& setVec3(const vec3& v);
	Function* setFunction(Function* function);
	Variable& setReadOnly();
	bool makeObject();
	bool makeArray();

	// Conversion of a scalar into the current type; false when refused or not a scalar type
	bool convertFrom(bool value);
	bool convertFrom(int value);
	bool convertFrom(unsigned value);
	bool convertFrom(float value);
	bool convertFrom(double value);

	// Children
	bool hasChild(const char* name) const;
	bool hasChild(unsigned key) const;
	bool containsId(unsigned id) const;
	const Variable& getChild(const char* name) const;
	const Variable& getChild(unsigned key) const;
	// The child for writing without creating it, or null
	Variable* findChild(unsigned key);
	// Creating access: a missing child is added as null, a non-object without flags becomes
	// an empty object first. The null Variable when that is refused: a flagged non-object, a
	// key that is no name, a 255th child, an array index of MAX_ELEMENTS or more.
	Variable& operator[](const char* name);
	Variable& operator[](unsigned key);
	const Variable& getPath(const char* path) const;
	const Variable& getPath(const VariablePath& path) const;
	Variable& createPath(const char* path);
	Variable& createPath(const VariablePath& path);
	// Id of the path's first segment (up to 127 characters); rest is where the segment ended
	static unsigned parsePathSegment(const char* text, const char** rest);
	Variable& addChild(unsigned id, const Variable& value);
	void erase(const char* name);
	void erase(unsigned key);
	void eraseChild(unsigned id);
	void removeElement(unsigned index, bool keepOrder);
	void set(const char* path, const char* text);
	void set(const char* path, const Variable& value);
	void set(const char* path, int value);
	void set(const char* path, unsigned value);
	void set(unsigned key, const Variable& value);

	Iterator begin() const;
	Iterator end() const;

	// Binding to program storage. flags: 1 also sets READONLY, 2 first copies the current
	// value into the storage.
	bool bind(bool* storage, int flags = 0);
	bool bind(int* storage, int flags = 0);
	bool bind(unsigned* storage, int flags = 0);
	bool bind(float* storage, int flags = 0);
	bool bind(double* storage, int flags = 0);
	bool bind(char** storage, int flags = 0);
	bool bindVec2(float* storage, int flags = 0);
	bool bindVec3(float* storage, int flags = 0);
	// createPath(path), then bind (float) or bindVec3 (vec3) on it
	template <class T> bool bind(const char* path, T* storage, int flags = 0);
	// Copies the bound value back in, then the type stays FIXED
	void unbind();

	// Stored on the Variable and on a vector's components
	void setChangeHandler(const Delegate<void(Variable*)>& handler);
	void notifyChanged();

private:
	// Stores one number, given already converted to each scalar type, as the type this
	// variable holds (through its binding when bound); false for read-only and non-scalars
	bool storeScalar(bool b, int i, unsigned u, float f, double d);

	union Value {
		int i;
		unsigned u;
		float f;
		double d;
		Children* children;
		char* text;
		Function* function;
		bool* boundBool;
		int* boundInt;
		unsigned* boundUInt;
		float* boundFloat;
		double* boundDouble;
		char** boundText;
		uint64_t bits;
	};

	unsigned readMode() const { return m_type & 0x9f; }
	void releaseValue();
	const char* text() const;
	void storeText(const char* text);
	int addElementSlots(unsigned count);

	unsigned m_type;
	Value m_value;
	Delegate<void(Variable*)> m_changeHandler;
};

template <> bool Variable::bind<float>(const char* path, float* storage, int flags);
template <> bool Variable::bind<vec3>(const char* path, vec3* storage, int flags);

// The static read-only null Variable that every failed read returns
extern Variable nullVariable;

} // namespace script
