/*
 * Implements the dynamically typed Variable value. Scalars live in the value word or behind a
 * BOUND pointer into program memory, while objects, arrays and vectors share a reference-counted
 * Children container that maps interned name ids to positions through a byte index table.
 * Assignment takes a snapshot of the source before dropping the target's value, keeps the target's
 * type when it is BOUND or FIXED and converts numbers instead, and skips READONLY targets. Lookups
 * that miss return the shared read-only nullVariable, so reads and writes can be chained without
 * null checks.
 */
#include "script/variable.h"

#include "base/src/log.h"
#include "script/expression.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace script {

// The null Variable is made before anything reads it; its READONLY flag refuses every write.
Variable nullVariable;
// The bool only exists so that setReadOnly() runs as part of this file's static initialisation.
static const bool nullVariableReady = (nullVariable.setReadOnly(), true);

// ---------------------------------------------------------------------------------------------
// Child container

static const unsigned char NO_POSITION = 255;

// Holds the children of an object, array or vector: values and name ids in parallel arrays in
// insertion order, plus an index table that maps a name id straight to a position, so a lookup is
// one array read. Copying a container Variable shares this block and raises refs rather than
// copying elements.
struct Variable::Children {
	static const unsigned INLINE_INDEX = 32;
	static const unsigned INLINE_CHILDREN = 4;

	// One byte per name id below indexSize, so positions run from 0 to 254 and 255 marks an absent
	// name.
	unsigned char* index; // position by name id, NO_POSITION when absent
	unsigned indexSize;
	// ids[i] names values[i]; arrays push values without ids, so their idCount stays 0.
	unsigned* ids; // name ids in insertion order
	unsigned idCount = 0;
	unsigned idCapacity;
	Variable* values; // children in insertion order
	unsigned count = 0;
	unsigned capacity;
	// Starts at 1 for the creating Variable; the file-level release() deletes the container, and
	// every child with it, when this reaches 0.
	int refs = 1;
	// Small objects and vectors live in the container itself: one allocation each
	unsigned char inlineIndex[INLINE_INDEX];
	unsigned inlineIds[INLINE_CHILDREN];
	alignas(Variable) unsigned char inlineValues[INLINE_CHILDREN * sizeof(Variable)];

	Children()
	    : index(inlineIndex), indexSize(INLINE_INDEX), ids(inlineIds), idCapacity(INLINE_CHILDREN),
	      values(reinterpret_cast<Variable*>(inlineValues)), capacity(INLINE_CHILDREN) {
		// Every byte set to NO_POSITION marks each of the 32 ids absent.
		memset(inlineIndex, NO_POSITION, sizeof(inlineIndex));
	}

	~Children() {
		for(unsigned i = 0; i < count; ++i) values[i].~Variable();
		if(values != reinterpret_cast<Variable*>(inlineValues)) free(values);
		if(ids != inlineIds) free(ids);
		if(index != inlineIndex) free(index);
	}

	// Ids beyond the table were never added, so they read as absent without growing it.
	int positionOf(unsigned id) const { return id < indexSize && index[id] != NO_POSITION ? index[id] : -1; }

	void growIndex(unsigned id) {
		if(id < indexSize) return;
		// Grows by half, or straight to id + 1 when that is larger: id 40 on a 32-byte table gives
		// 48, id 100 gives 101.
		unsigned n = indexSize + indexSize / 2;
		if(n < id + 1) n = id + 1;
		unsigned char* grown = (unsigned char*)malloc(n);
		memcpy(grown, index, indexSize);
		memset(grown + indexSize, NO_POSITION, n - indexSize);
		if(index != inlineIndex) free(index);
		index = grown;
		indexSize = n;
	}

	// Every name forgotten: the container now holds unnamed values
	void clearNames() {
		// Only names are dropped; values and count stay, so an object turned array keeps its
		// elements in order.
		if(index != inlineIndex) free(index);
		index = inlineIndex;
		indexSize = INLINE_INDEX;
		memset(inlineIndex, NO_POSITION, sizeof(inlineIndex));
		idCount = 0;
	}

	void pushId(unsigned id) {
		if(idCount == idCapacity) {
			// Doubles from the inline 4: 4, 8, 16 and so on.
			idCapacity *= 2;
			unsigned* grown = (unsigned*)malloc(idCapacity * sizeof(unsigned));
			memcpy(grown, ids, idCount * sizeof(unsigned));
			if(ids != inlineIds) free(ids);
			ids = grown;
		}
		ids[idCount++] = id;
	}

	// Grows the value list bitwise: no copy constructors run, so no counts change and no
	// texts are copied. The old block is freed only after the new element has been copied,
	// because the value may be one of the children being relocated.
	Variable& pushValue(const Variable& value) {
		if(count == capacity) {
			Variable* old = values;
			relocate(capacity * 2);
			new(values + count) Variable(value);
			releaseBlock(old);
		} else {
			new(values + count) Variable(value);
		}
		// The reference holds only until the next growth moves the block.
		return values[count++];
	}

	void growElements(unsigned n) {
		if(n > capacity) {
			Variable* old = values;
			// Doubles the capacity unless n needs more: capacity 4 and n 10 gives 10, capacity 8
			// and n 10 gives 16.
			relocate(capacity * 2 > n ? capacity * 2 : n);
			releaseBlock(old);
		}
		while(count < n) new(values + count++) Variable();
	}

private:
	void relocate(unsigned n) {
		Variable* block = (Variable*)malloc(n * sizeof(Variable));
		// The Variables move as raw bytes, so the old block must be freed, never destroyed, or the
		// moved values would be released twice.
		if(count) memcpy((void*)block, (const void*)values, count * sizeof(Variable));
		values = block;
		capacity = n;
	}
	void releaseBlock(Variable* block) {
		// The inline block is part of the container and is freed with it.
		if(block != reinterpret_cast<Variable*>(inlineValues)) free(block);
	}
};

static void retain(Variable::Children* c) { ++c->refs; }
static void release(Variable::Children* c) {
	if(--c->refs == 0) delete c;
}

// Each component name is interned once, on first call, and the id cached for later calls.
static unsigned idX() {
	static const unsigned id = nameToId("x");
	return id;
}
static unsigned idY() {
	static const unsigned id = nameToId("y");
	return id;
}
static unsigned idZ() {
	static const unsigned id = nameToId("z");
	return id;
}
static unsigned idW() {
	static const unsigned id = nameToId("w");
	return id;
}

// ---------------------------------------------------------------------------------------------
// Number conversions. Out-of-range values take the results the x86 conversion instructions
// give, so no conversion is undefined.

static int truncToInt(double d) {
	// The negated test also catches NaN: any value outside int range, such as 3e9, becomes
	// INT_MIN.
	if(!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
	return (int)d;
}

static unsigned truncToUInt(double d) {
	// Going through int64 makes -1.0 give 4294967295 and 5e9 give 705032704 (wrapped modulo 2^32);
	// NaN and values beyond int64 give 0.
	if(!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
	return (unsigned)(uint64_t)(int64_t)d;
}

static float narrowToFloat(double d) {
	// Values past float range become infinity rather than overflowing the cast.
	if(d > FLT_MAX) return HUGE_VALF;
	if(d < -FLT_MAX) return -HUGE_VALF;
	return (float)d;
}

// ---------------------------------------------------------------------------------------------
// Construction

Variable::Variable(vec2 v) : m_type(NONE) {
	// Zeroing the value word first means the setter's releaseValue finds no pointer to free.
	m_value.bits = 0;
	setVec2(v);
}
Variable::Variable(const vec3& v) : m_type(NONE) {
	m_value.bits = 0;
	setVec3(v);
}
Variable::Variable(const String& text) : m_type(NONE) {
	m_value.bits = 0;
	setString(text);
}
Variable::Variable(const char* text) : m_type(NONE) {
	m_value.bits = 0;
	setString(text);
}
Variable::Variable(bool value) : m_type(NONE) {
	m_value.bits = 0;
	setBool(value);
}
Variable::Variable(double value) : m_type(NONE) {
	m_value.bits = 0;
	setDouble(value);
}
Variable::Variable(int value) : m_type(NONE) {
	m_value.bits = 0;
	setInt(value);
}

Variable::Variable(const Variable& other) : m_type(NONE) {
	// Starting as NONE lets setType inside the copy assignment take any source type.
	m_value.bits = 0;
	*this = other;
}

// Takes the value word, flags and handler as they are; the source is left NONE, so its destructor
// frees nothing.
Variable::Variable(Variable&& other) noexcept : m_type(other.m_type), m_value(other.m_value) {
	m_changeHandler = other.m_changeHandler;
	other.m_changeHandler.unbind();
	other.m_type = NONE;
	other.m_value.bits = 0;
}

Variable::~Variable() { releaseValue(); }

// Drops what the value word owns: a container reference, a function reference or an own text. A
// BOUND string's word points at program storage and is left alone.
void Variable::releaseValue() {
	switch(getType()) {
		case OBJECT:
		case ARRAY:
		case VEC2:
		case VEC3:
		case VEC4:
			if(m_value.children) release(m_value.children);
			break;
		case FUNCTION:
			if(m_value.function) m_value.function->release();
			break;
		case STRING:
			if(!(m_type & BOUND)) free(m_value.text);
			break;
		default:
			break;
	}
	// Zeroed so a later setType, storeText or destructor finds nothing to release.
	m_value.bits = 0;
}

Variable& Variable::operator=(Variable&& other) noexcept {
	if(&other == this) return *this;
	// A flagged target is program state (a binding, a fixed type, the null Variable): a
	// temporary assigned to it goes through the copy rules instead of replacing it
	if(m_type & (READONLY | FIXED | BOUND)) return *this = static_cast<const Variable&>(other);
	releaseValue();
	m_type = other.m_type;
	m_value = other.m_value;
	m_changeHandler = other.m_changeHandler;
	other.m_changeHandler.unbind();
	other.m_type = NONE;
	other.m_value.bits = 0;
	return *this;
}

Variable& Variable::operator=(const Variable& source) {
	// A READONLY target ignores the assignment; every write to nullVariable ends here.
	if(&source == this || (m_type & READONLY)) return *this;
	// Everything needed of the source is taken before the target lets go of its value: the
	// source may live inside the target's own container (a = a.b).
	const unsigned code = source.getType();
	Children* held = nullptr;
	Function* function = nullptr;
	char* copiedText = nullptr;
	int intValue = 0;
	unsigned uintValue = 0;
	float floatValue = 0;
	double doubleValue = 0;
	switch(code) {
		case OBJECT:
		case ARRAY:
		case VEC2:
		case VEC3:
		case VEC4:
			// Retained so the container outlives the target releasing its own value, which matters
			// when the source is a child of the target.
			held = source.m_value.children;
			retain(held);
			break;
		case FUNCTION:
			function = source.m_value.function;
			if(function) function->addRef();
			break;
		case STRING:
			// Copied now, before the target's text may be freed; a null text becomes "".
			copiedText = strdup(source.text() ? source.text() : "");
			break;
		case BOOL:
		case INT:
			intValue = source.getInt();
			break;
		case UINT:
			uintValue = source.getUInt();
			break;
		case FLOAT:
			floatValue = source.getFloat();
			break;
		case DOUBLE:
			doubleValue = source.getDouble();
			break;
		default:
			break;
	}

	// setType succeeds when the types already match or the target carries no BOUND or FIXED flag;
	// a flagged target of another type falls to the conversion branch below.
	if(setType(code)) {
		switch(code) {
			case OBJECT:
			case ARRAY:
				// Drops the target's previous container, either its own from before or the empty
				// one setType just made, in favour of the source's shared one.
				release(m_value.children);
				m_value.children = held;
				held = nullptr;
				break;
			case VEC2:
			case VEC3:
			case VEC4:
				// Vectors copy component by component into the target's own container, so a
				// flagged vector keeps its storage; the source container is let go at the end.
				for(unsigned i = 0; i < held->count; ++i) (*this)[held->ids[i]] = held->values[i];
				break;
			case STRING:
				// A FIXED string keeps its text; a BOUND one takes the copy through storeText.
				if(!(m_type & FIXED)) {
					storeText(copiedText);
					copiedText = nullptr;
				}
				break;
			case BOOL:
				if(m_type & BOUND)
					*m_value.boundBool = intValue != 0;
				else
					m_value.i = intValue != 0;
				break;
			case INT:
				if(m_type & BOUND)
					*m_value.boundInt = intValue;
				else
					m_value.i = intValue;
				break;
			case UINT:
				if(m_type & BOUND)
					*m_value.boundUInt = uintValue;
				else
					m_value.u = uintValue;
				break;
			case FLOAT:
				if(m_type & BOUND)
					*m_value.boundFloat = floatValue;
				else
					m_value.f = floatValue;
				break;
			case DOUBLE:
				if(m_type & BOUND)
					*m_value.boundDouble = doubleValue;
				else
					m_value.d = doubleValue;
				break;
			case FUNCTION:
				if(m_value.function) m_value.function->release();
				m_value.function = function;
				function = nullptr;
				break;
			default:
				break;
		}
	} else {
		// A number into a flagged target of another numeric type is stored in the target's type:
		// 2.7 into an INT target becomes 2. Containers, strings and functions are refused with a
		// log line.
		switch(code) {
			case BOOL:
			case INT:
				convertFrom(intValue);
				break;
			case UINT:
				convertFrom(uintValue);
				break;
			case FLOAT:
				convertFrom(floatValue);
				break;
			case DOUBLE:
				convertFrom(doubleValue);
				break;
			default:
				logPrint("Unsupported type conversion\n");
				break;
		}
	}

	// Releases only what was not handed to the target; free(nullptr) does nothing.
	if(held) release(held);
	if(function) function->release();
	free(copiedText);
	return *this;
}

// Takes ownership of a heap text: into the bound char* or the own value word
void Variable::storeText(const char* heapText) {
	// A BOUND string frees the program's previous char* and takes ownership of the new one.
	char* t = const_cast<char*>(heapText);
	if(m_type & BOUND) {
		free(*m_value.boundText);
		*m_value.boundText = t;
	} else {
		free(m_value.text);
		m_value.text = t;
	}
}

const char* Variable::text() const {
	if(getType() != STRING) return nullptr;
	return (m_type & BOUND) ? *m_value.boundText : m_value.text;
}

// depth counts the levels to copy: 0 shares the container as a plain copy does, 1 gives a new top
// container whose children still share theirs, and a negative depth never reaches 0, so every
// level is copied. Vectors and scalars go through the copy constructor.
Variable Variable::clone(const Variable& source, int depth) {
	if(depth != 0 && source.isObject()) {
		Variable result;
		result.setType(OBJECT);
		const Children* c = source.m_value.children;
		for(unsigned i = 0; i < c->count; ++i) result.addChild(c->ids[i], clone(c->values[i], depth - 1));
		return result;
	}
	if(depth != 0 && source.isArray()) {
		Variable result;
		result.setType(ARRAY);
		const Children* c = source.m_value.children;
		for(unsigned i = 0; i < c->count; ++i) result.m_value.children->pushValue(clone(c->values[i], depth - 1));
		return result;
	}
	return Variable(source);
}

// ---------------------------------------------------------------------------------------------
// Readers

bool Variable::isValid() const { return this != &nullVariable; }

// Each case pairs a type with its BOUND form. Containers are true even when empty, strings true
// when non-empty, functions and NONE false.
bool Variable::getBool() const {
	switch(readMode()) {
		case OBJECT:
		case ARRAY:
		case VEC2:
		case VEC3:
		case VEC4:
		case VEC2 | BOUND:
		case VEC3 | BOUND:
		case VEC4 | BOUND:
			return true;
		case BOOL:
		case INT:
			return m_value.i != 0;
		case UINT:
			return m_value.u != 0;
		case FLOAT:
			return m_value.f != 0;
		case DOUBLE:
			return m_value.d != 0;
		case BOOL | BOUND:
			return *m_value.boundBool;
		case INT | BOUND:
			return *m_value.boundInt != 0;
		case UINT | BOUND:
			return *m_value.boundUInt != 0;
		case FLOAT | BOUND:
			return *m_value.boundFloat != 0;
		case DOUBLE | BOUND:
			return *m_value.boundDouble != 0;
		case STRING:
		case STRING | BOUND: {
			const char* t = text();
			return t && t[0];
		}
		default:
			return false;
	}
}

int Variable::getInt() const {
	switch(readMode()) {
		case BOOL:
			return m_value.i != 0;
		case INT:
			return m_value.i;
		case UINT:
			return (int)m_value.u;
		case FLOAT:
			return truncToInt(m_value.f);
		case DOUBLE:
			return truncToInt(m_value.d);
		case BOOL | BOUND:
			return *m_value.boundBool ? 1 : 0;
		case INT | BOUND:
			return *m_value.boundInt;
		case UINT | BOUND:
			return (int)*m_value.boundUInt;
		case FLOAT | BOUND:
			return truncToInt(*m_value.boundFloat);
		case DOUBLE | BOUND:
			return truncToInt(*m_value.boundDouble);
		// A string reads as 1 when non-empty and 0 otherwise; its text is never parsed, so "42"
		// gives 1.
		case STRING:
		case STRING | BOUND: {
			const char* t = text();
			return t && t[0] ? 1 : 0;
		}
		default:
			return 0;
	}
}

unsigned Variable::getUInt() const {
	switch(readMode()) {
		case BOOL:
			return m_value.i != 0;
		case INT:
			return (unsigned)m_value.i;
		case UINT:
			return m_value.u;
		case FLOAT:
			return truncToUInt(m_value.f);
		case DOUBLE:
			return truncToUInt(m_value.d);
		case BOOL | BOUND:
			return *m_value.boundBool ? 1 : 0;
		case INT | BOUND:
			return (unsigned)*m_value.boundInt;
		case UINT | BOUND:
			return *m_value.boundUInt;
		case FLOAT | BOUND:
			return truncToUInt(*m_value.boundFloat);
		case DOUBLE | BOUND:
			return truncToUInt(*m_value.boundDouble);
		case STRING:
		case STRING | BOUND:
			return getInt();
		default:
			return 0;
	}
}

double Variable::getDouble() const {
	switch(readMode()) {
		case BOOL:
			return m_value.i != 0;
		case INT:
			return m_value.i;
		case UINT:
			return m_value.u;
		case FLOAT:
			return m_value.f;
		case DOUBLE:
			return m_value.d;
		case BOOL | BOUND:
			return *m_value.boundBool ? 1 : 0;
		case INT | BOUND:
			return *m_value.boundInt;
		case UINT | BOUND:
			return *m_value.boundUInt;
		case FLOAT | BOUND:
			return *m_value.boundFloat;
		case DOUBLE | BOUND:
			return *m_value.boundDouble;
		case STRING:
		case STRING | BOUND:
			return getInt();
		default:
			return 0;
	}
}

// INT, UINT and FLOAT are read directly; every other mode goes through getDouble and becomes
// infinity beyond float range.
float Variable::getFloat() const {
	switch(readMode()) {
		case FLOAT:
			return m_value.f;
		case FLOAT | BOUND:
			return *m_value.boundFloat;
		case INT:
			return (float)m_value.i;
		case UINT:
			return (float)m_value.u;
		case INT | BOUND:
			return (float)*m_value.boundInt;
		case UINT | BOUND:
			return (float)*m_value.boundUInt;
		default:
			return narrowToFloat(getDouble());
	}
}

vec2 Variable::getVec2() const {
	// A missing x or y comes back as nullVariable, which reads as 0.
	if(isObject() || isVector()) return vec2(getChild(idX()).getFloat(), getChild(idY()).getFloat());
	if(isNumber()) return vec2(getFloat());
	return vec2();
}

vec3 Variable::getVec3() const {
	if(isObject() || isVector())
		return vec3(getChild(idX()).getFloat(), getChild(idY()).getFloat(), getChild(idZ()).getFloat());
	if(isNumber()) return vec3(getFloat());
	return vec3();
}

const char* Variable::getString() const { return text(); }

Function* Variable::getFunction() const { return isFunction() ? m_value.function : nullptr; }

// Strings report their byte length; numbers, functions and NONE report 0.
unsigned Variable::size() const {
	switch(getType()) {
		case OBJECT:
		case ARRAY:
			return m_value.children->count;
		case VEC2:
			return 2;
		case VEC3:
			return 3;
		case VEC4:
			return 4;
		case STRING: {
			const char* t = text();
			return t ? (unsigned)strlen(t) : 0;
		}
		default:
			return 0;
	}
}

// Counts the sharers of an object's or vector's container; every other value reports 1.
int Variable::useCount() const { return isObject() || isVector() ? m_value.children->refs : 1; }

// Values of different types are unequal, so INT 1 and DOUBLE 1.0 differ. Objects and arrays
// compare by identity of the shared container, not contents; strings compare by text with a null
// text read as "".
bool Variable::operator==(const Variable& other) const {
	if(getType() != other.getType()) return false;
	switch(getType()) {
		case OBJECT:
		case ARRAY:
			return m_value.children == other.m_value.children;
		case FUNCTION:
			return m_value.function == other.m_value.function;
		case BOOL:
			return getBool() == other.getBool();
		case INT:
			return getInt() == other.getInt();
		case UINT:
			return getUInt() == other.getUInt();
		case FLOAT:
		case DOUBLE:
			return getDouble() == other.getDouble();
		case VEC2:
			return getVec2() == other.getVec2();
		case VEC3:
			return getVec3() == other.getVec3();
		case STRING:
			return strcmp(text() ? text() : "", other.text() ? other.text() : "") == 0;
		case VEC4:
			for(unsigned id : {idX(), idY(), idZ(), idW()}) {
				if(getChild(id).getFloat() != other.getChild(id).getFloat()) return false;
			}
			return true;
		default:
			return true; // two nulls
	}
}

// ---------------------------------------------------------------------------------------------
// Writers

bool Variable::setType(unsigned code) {
	// A matching type keeps its value untouched; flagged variables refuse any change, as do codes
	// past FUNCTION.
	if(getType() == code) return true;
	if(m_type & (BOUND | READONLY | FIXED)) return false;
	if(code > FUNCTION) return false;
	releaseValue();
	m_type = code;
	// Vectors get their x, y, z and w children at positions 0 to n - 1 up front, each a NONE
	// Variable.
	if(code == OBJECT || code == ARRAY || (code >= VEC2 && code <= VEC4)) {
		m_value.children = new Children();
		if(code >= VEC2) {
			Children* c = m_value.children;
			const unsigned components[4] = {idX(), idY(), idZ(), idW()};
			const unsigned n = code == VEC2 ? 2 : code == VEC3 ? 3 : 4;
			for(unsigned i = 0; i < n; ++i) {
				c->growIndex(components[i]);
				c->index[components[i]] = (unsigned char)c->count;
				c->pushId(components[i]);
				c->pushValue(Variable());
			}
		}
	}
	return true;
}

bool Variable::convertFrom(bool value) { return convertFrom((int)value); }

// Stores whichever of the five forms matches the current type, into the bound storage or the value
// word; false for READONLY and non-numeric types.
bool Variable::storeScalar(bool b, int i, unsigned u, float f, double d) {
	if(m_type & READONLY) return false;
	const bool bound = m_type & BOUND;
	switch(getType()) {
		case BOOL:
			if(bound)
				*m_value.boundBool = b;
			else
				m_value.i = b;
			return true;
		case INT:
			if(bound)
				*m_value.boundInt = i;
			else
				m_value.i = i;
			return true;
		case UINT:
			if(bound)
				*m_value.boundUInt = u;
			else
				m_value.u = u;
			return true;
		case FLOAT:
			if(bound)
				*m_value.boundFloat = f;
			else
				m_value.f = f;
			return true;
		case DOUBLE:
			if(bound)
				*m_value.boundDouble = d;
			else
				m_value.d = d;
			return true;
		default:
			return false;
	}
}

// Each target type takes its own form, so int 5 stored into a FLOAT variable becomes 5.0f and into
// a BOOL true.
bool Variable::convertFrom(int value) { return storeScalar(value != 0, value, (unsigned)value, (float)value, value); }

bool Variable::convertFrom(unsigned value) { return storeScalar(value != 0, (int)value, value, (float)value, value); }

bool Variable::convertFrom(float value) { return convertFrom((double)value); }

// 3.9 gives INT 3, UINT 3 and FLOAT 3.9f; 5e40 gives FLOAT infinity.
bool Variable::convertFrom(double value) {
	return storeScalar(value != 0, truncToInt(value), truncToUInt(value), narrowToFloat(value), value);
}

bool Variable::setBool(bool value) {
	// When the type change is refused, convertFrom stores into the existing numeric type, so a
	// bound INT set to true holds 1; the argument is returned either way.
	setType(BOOL);
	convertFrom(value);
	return value;
}
int Variable::setInt(int value) {
	setType(INT);
	convertFrom(value);
	return value;
}
unsigned Variable::setUInt(unsigned value) {
	setType(UINT);
	convertFrom(value);
	return value;
}
float Variable::setFloat(float value) {
	setType(FLOAT);
	convertFrom(value);
	return value;
}
double Variable::setDouble(double value) {
	setType(DOUBLE);
	convertFrom(value);
	return value;
}

const char* Variable::setString(const char* value) {
	setType(STRING);
	// A refused type change leaves the variable as it was; READONLY and FIXED strings keep their
	// text.
	if(getType() == STRING && !(m_type & (READONLY | FIXED))) storeText(strdup(value ? value : ""));
	return value;
}

const char* Variable::setString(const String& value) { return setString(value.c_str()); }

vec2 Variable::setVec2(vec2 v) {
	// A flagged VEC3 or VEC4 cannot become VEC2, so its x and y are written in place instead.
	const bool refusedWider = (getType() == VEC3 || getType() == VEC4) && (m_type & (BOUND | READONLY | FIXED));
	if(setType(VEC2) || refusedWider) {
		(*this)[idX()].setFloat(v.x);
		(*this)[idY()].setFloat(v.y);
	}
	return v;
}

const vec3& Variable::setVec3(const vec3& v) {
	const bool refusedWider = getType() == VEC4 && (m_type & (BOUND | READONLY | FIXED));
	if(setType(VEC3) || refusedWider) {
		(*this)[idX()].setFloat(v.x);
		(*this)[idY()].setFloat(v.y);
		(*this)[idZ()].setFloat(v.z);
	}
	return v;
}

Function* Variable::setFunction(Function* function) {
	if(setType(FUNCTION)) {
		// addRef before release keeps reassigning the same function from dropping its count to
		// zero.
		if(function) function->addRef();
		if(m_value.function) m_value.function->release();
		m_value.function = function;
	}
	return function;
}

Variable& Variable::setReadOnly() {
	m_type |= READONLY;
	return *this;
}

bool Variable::makeObject() {
	if(isArray() && m_value.children->count && !(m_type & (READONLY | FIXED))) {
		// Our reference to the element list goes once the object is built; other holders
		// of the array keep it
		Children* old = m_value.children;
		m_value.children = new Children();
		// Only the type code in the low four bits changes; the flag bits above it are kept.
		m_type = (m_type & ~0x0fu) | OBJECT;
		char name[16];
		for(unsigned i = 0; i < old->count; ++i) {
			snprintf(name, sizeof(name), "%u", i);
			// Elements become children named "0", "1" and so on, in their array order.
			addChild(nameToId(name), old->values[i]);
		}
		release(old);
		return true;
	}
	return setType(OBJECT);
}

bool Variable::makeArray() {
	if(isObject() && m_value.children->count && !(m_type & (READONLY | FIXED))) {
		// Names are cleared in the shared container itself, so every holder of it now sees unnamed
		// values.
		m_value.children->clearNames();
		m_type = (m_type & ~0x0fu) | ARRAY;
		return true;
	}
	return setType(ARRAY);
}

// ---------------------------------------------------------------------------------------------
// Children

bool Variable::containsId(unsigned id) const {
	const unsigned t = getType();
	// Arrays hold no names: their keys are positions, tested in hasChild(unsigned).
	if(t != OBJECT && (t < VEC2 || t > VEC4)) return false;
	return m_value.children->positionOf(id) >= 0;
}

bool Variable::hasChild(const char* name) const { return containsId(nameToId(name)); }

bool Variable::hasChild(unsigned key) const {
	if(isArray()) return key < m_value.children->count;
	return containsId(key);
}

const Variable& Variable::getChild(const char* name) const {
	// Arrays have no named children, so a name always misses.
	if(isArray()) return nullVariable;
	return getChild(nameToId(name));
}

const Variable& Variable::getChild(unsigned key) const {
	const unsigned t = getType();
	if(t == ARRAY) return key < m_value.children->count ? m_value.children->values[key] : nullVariable;
	if(t != OBJECT && (t < VEC2 || t > VEC4)) return nullVariable;
	const int p = m_value.children->positionOf(key);
	return p >= 0 ? m_value.children->values[p] : nullVariable;
}

Variable* Variable::findChild(unsigned key) {
	const Variable& child = getChild(key);
	// Gives nullptr in place of nullVariable on a miss.
	return child.isValid() ? const_cast<Variable*>(&child) : nullptr;
}

Variable& Variable::operator[](const char* name) {
	if(isArray()) return nullVariable;
	return (*this)[nameToId(name)];
}

Variable& Variable::operator[](unsigned key) {
	// On an array the key is a position, and missing positions up to it are filled with NONE
	// elements: key 5 on 2 elements grows the array to 6.
	if(isArray()) {
		Children* c = m_value.children;
		if(key >= c->count) {
			// A write far past the end would ask for absurd amounts of memory: refused
			if(key >= MAX_ELEMENTS) return nullVariable;
			c->growElements(key + 1);
		}
		return c->values[key];
	}
	if(isObject() || isVector()) {
		const int p = m_value.children->positionOf(key);
		if(p >= 0) return m_value.children->values[p];
	}
	// A key that is no name (a text with a '.') never reaches the index table
	if(key >= nameCount()) return nullVariable;
	// Otherwise the variable becomes an object, dropping any value it held, and gains a NONE child
	// under the key.
	if(!setType(OBJECT)) return nullVariable;
	return addChild(key, Variable());
}

// An existing name is overwritten through copy assignment and keeps its position; a new name is
// appended at the end.
Variable& Variable::addChild(unsigned id, const Variable& value) {
	if(!isObject() && !isVector()) return nullVariable;
	if(id >= nameCount()) return nullVariable;
	Children* c = m_value.children;
	const int p = c->positionOf(id);
	if(p >= 0) {
		c->values[p] = value;
		return c->values[p];
	}
	// Positions 0 to 253 only: the index table cannot hold a 255th child
	if(c->count >= MAX_CHILDREN) return nullVariable;
	// A container whose names were cleared by makeArray in another holder has no name to
	// give its elements; naming a new child would misalign names and values
	if(c->idCount != c->count) return nullVariable;
	c->growIndex(id);
	c->index[id] = (unsigned char)c->count;
	c->pushId(id);
	return c->pushValue(value);
}

// Reads up to the next '.' or the end, at most 127 characters; *rest points past what was read, so
// rest == text marks an empty segment.
unsigned Variable::parsePathSegment(const char* text, const char** rest) {
	char name[128];
	unsigned n = 0;
	while(n < 127 && text[n] && text[n] != '.') {
		name[n] = text[n];
		++n;
	}
	name[n] = 0;
	*rest = text + n;
	return n ? nameToId(name) : 0;
}

// Walks "a.b.c" one segment at a time, stopping with nullVariable at an empty segment, a missing
// child or a non-container, and returns whatever the last lookup gave.
const Variable& Variable::getPath(const char* path) const {
	if(!path) return nullVariable;
	const Variable* v = this;
	while(true) {
		if(!v->isObject() && !v->isVector()) return nullVariable;
		const char* rest;
		const unsigned id = parsePathSegment(path, &rest);
		if(rest == path) return nullVariable;
		const Variable& child = v->getChild(id);
		if(child.isValid() && *rest == '.') {
			v = &child;
			path = rest + 1;
			continue;
		}
		return child;
	}
}

// Like getPath but through operator[], so missing segments are created: "a.b" on an empty object
// makes a, turns it into an object and adds b. An array on the way ends at nullVariable.
Variable& Variable::createPath(const char* path) {
	if(!path) return nullVariable;
	Variable* v = this;
	while(true) {
		if(v->isArray()) return nullVariable;
		const char* rest;
		const unsigned id = parsePathSegment(path, &rest);
		if(rest == path) return nullVariable;
		Variable& child = (*v)[id];
		if(child.isValid() && *rest == '.') {
			v = &child;
			path = rest + 1;
			continue;
		}
		return child;
	}
}

const Variable& Variable::getPath(const VariablePath& path) const {
	if(!path) return nullVariable;
	const Variable* v = this;
	// A miss yields nullVariable, and every later getChild on it gives nullVariable again.
	for(unsigned i = 0; i < path.size(); ++i) v = &v->getChild(path[i]);
	return *v;
}

Variable& Variable::createPath(const VariablePath& path) {
	if(!path) return nullVariable;
	Variable* v = this;
	for(unsigned i = 0; i < path.size(); ++i) v = &(*v)[path[i]];
	return *v;
}

// Swap-remove: the last child moves into the hole and its index entry is updated, so order
// changes; erasing a from a, b, c leaves c, b.
void Variable::eraseChild(unsigned id) {
	if(!isObject() && !isVector()) return;
	Children* c = m_value.children;
	const int p = c->positionOf(id);
	if(p < 0) return;
	c->index[id] = NO_POSITION;
	// The removed value moves into a local, so its destructor runs at the end, after the container
	// is consistent again.
	Variable removed(static_cast<Variable&&>(c->values[p]));
	const unsigned last = c->count - 1;
	if((unsigned)p != last) {
		c->values[p] = static_cast<Variable&&>(c->values[last]);
		c->ids[p] = c->ids[last];
		c->index[c->ids[p]] = (unsigned char)p;
	}
	// The moved-from last slot holds nothing now, but still needs its destructor before count
	// drops.
	c->values[last].~Variable();
	--c->count;
	--c->idCount;
}

void Variable::erase(const char* name) {
	if(isObject() && !(m_type & FIXED)) eraseChild(nameToId(name));
}

void Variable::erase(unsigned key) {
	if(isObject() && !(m_type & FIXED))
		eraseChild(key);
	else if(isArray())
		removeElement(key, true);
}

// keepOrder shifts the tail down one slot as raw bytes; otherwise the last element is copied into
// the hole and the last slot dropped.
void Variable::removeElement(unsigned index, bool keepOrder) {
	if(!isArray()) return;
	Children* c = m_value.children;
	if(index >= c->count) return;
	const unsigned last = c->count - 1;
	if(keepOrder) {
		Variable removed(static_cast<Variable&&>(c->values[index]));
		c->values[index].~Variable();
		// The slot was destroyed already, so moving the tail's bytes over it neither frees nor
		// leaks anything.
		if(index < last)
			memmove((void*)(c->values + index), (const void*)(c->values + index + 1),
			        (last - index) * sizeof(Variable));
		--c->count;
	} else {
		if(index != last) c->values[index] = c->values[last];
		Variable removed(static_cast<Variable&&>(c->values[last]));
		c->values[last].~Variable();
		--c->count;
	}
}

// A path that cannot be created ends at nullVariable, whose READONLY flag drops the write.
void Variable::set(const char* path, const char* value) { createPath(path).setString(value); }
void Variable::set(const char* path, const Variable& value) { createPath(path) = value; }
void Variable::set(const char* path, int value) { createPath(path).setInt(value); }
void Variable::set(const char* path, unsigned value) { createPath(path).setUInt(value); }
void Variable::set(unsigned key, const Variable& value) { (*this)[key] = value; }

// ---------------------------------------------------------------------------------------------
// Iteration

Variable::Iterator Variable::begin() const {
	// Iterators index straight into the shared Children; arrays yield positions as keys, objects
	// and vectors their name ids.
	if(isObject() || isArray() || isVector()) return Iterator(m_value.children, 0, isArray());
	return Iterator();
}

Variable::Iterator Variable::end() const {
	if(isObject() || isArray() || isVector()) return Iterator(m_value.children, m_value.children->count, isArray());
	return Iterator();
}

Variable::Iterator Variable::Iterator::operator++(int) {
	Iterator old = *this;
	++m_index;
	return old;
}

Variable::Iterator& Variable::Iterator::operator++() {
	++m_index;
	return *this;
}

// Fills one reused Entry, so a reference from an earlier dereference changes on the next.
const Variable::Entry& Variable::Iterator::operator*() {
	m_entry.value = &m_children->values[m_index];
	if(m_array) {
		m_entry.name = nullptr;
		m_entry.key = m_index;
	} else if(m_index < m_children->idCount) {
		m_entry.key = m_children->ids[m_index];
		m_entry.name = idToName(m_entry.key);
	} else {
		// Seen through an object whose names another holder cleared
		m_entry.key = INVALID_NAME;
		m_entry.name = "";
	}
	return m_entry;
}

} // namespace script
