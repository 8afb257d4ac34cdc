// Binding of Variables to program storage, change handlers and printing.
#include "script/expression.h"
#include "script/variable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace script {

// ---------------------------------------------------------------------------------------------
// Binding

bool Variable::bind(bool* storage, int flags) {
	// Unbinding first writes any earlier binding's current value back into the variable, so
	// getBool reads the value as it stands before setType changes the type. Flag 1 adds READONLY.
	// Flag 2 copies that value into storage; otherwise storage keeps its own. Example: an INT
	// variable holding 5, bound with flags 2, sets *storage to true.
	unbind();
	const bool value = getBool();
	if(!setType(BOOL)) return false;
	m_type |= BOUND;
	m_value.boundBool = storage;
	if(flags & 1) m_type |= READONLY;
	if(flags & 2) *storage = value;
	return true;
}

bool Variable::bind(int* storage, int flags) {
	// Same steps as the bool binding: the old value is read before the type becomes INT.
	unbind();
	const int value = getInt();
	if(!setType(INT)) return false;
	m_type |= BOUND;
	m_value.boundInt = storage;
	if(flags & 1) m_type |= READONLY;
	if(flags & 2) *storage = value;
	return true;
}

bool Variable::bind(unsigned* storage, int flags) {
	unbind();
	const unsigned value = getUInt();
	if(!setType(UINT)) return false;
	m_type |= BOUND;
	m_value.boundUInt = storage;
	if(flags & 1) m_type |= READONLY;
	if(flags & 2) *storage = value;
	return true;
}

bool Variable::bind(float* storage, int flags) {
	unbind();
	const float value = getFloat();
	if(!setType(FLOAT)) return false;
	m_type |= BOUND;
	m_value.boundFloat = storage;
	if(flags & 1) m_type |= READONLY;
	if(flags & 2) *storage = value;
	return true;
}

bool Variable::bind(double* storage, int flags) {
	unbind();
	const double value = getDouble();
	if(!setType(DOUBLE)) return false;
	m_type |= BOUND;
	m_value.boundDouble = storage;
	if(flags & 1) m_type |= READONLY;
	if(flags & 2) *storage = value;
	return true;
}

bool Variable::bind(char** storage, int flags) {
	unbind();
	if(!setType(STRING)) return false;
	// The own text either passes to the program's variable or goes
	char* own = m_value.text;
	m_type |= BOUND;
	// This overwrites the union member that held the text, which is why the pointer was saved in
	// own just above.
	m_value.boundText = storage;
	if(flags & 1) m_type |= READONLY;
	if(flags & 2)
		*storage = own;
	else
		free(own);
	return true;
}

// Binds the x and y children to two consecutive floats, so storage must point at two floats; flags
// reach each component.
bool Variable::bindVec2(float* storage, int flags) {
	unbind();
	if(!setType(VEC2)) return false;
	m_type |= BOUND;
	(*this)["x"].bind(storage, flags);
	(*this)["y"].bind(storage + 1, flags);
	return true;
}

bool Variable::bindVec3(float* storage, int flags) {
	unbind();
	if(!setType(VEC3)) return false;
	m_type |= BOUND;
	(*this)["x"].bind(storage, flags);
	(*this)["y"].bind(storage + 1, flags);
	(*this)["z"].bind(storage + 2, flags);
	return true;
}

template <> bool Variable::bind<float>(const char* path, float* storage, int flags) {
	return createPath(path).bind(storage, flags);
}

// x, y and z are bound as three consecutive floats starting at storage->x. createPath makes the
// path's missing objects first.
template <> bool Variable::bind<vec3>(const char* path, vec3* storage, int flags) {
	return createPath(path).bindVec3(&storage->x, flags);
}

// Copies the value out of program storage into the variable's own slot, so the variable no longer
// depends on storage. The value type stays; BOUND gives way to FIXED.
void Variable::unbind() {
	if(!(m_type & BOUND)) return;
	switch(getType()) {
		case BOOL: {
			const int v = *m_value.boundBool ? 1 : 0;
			// bits is cleared before the narrower member is written, so no bytes of the old
			// pointer stay behind; a bool is kept as the int 0 or 1.
			m_value.bits = 0;
			m_value.i = v;
			break;
		}
		case INT: {
			const int v = *m_value.boundInt;
			m_value.bits = 0;
			m_value.i = v;
			break;
		}
		case UINT: {
			const unsigned v = *m_value.boundUInt;
			m_value.bits = 0;
			m_value.u = v;
			break;
		}
		case FLOAT: {
			const float v = *m_value.boundFloat;
			m_value.bits = 0;
			m_value.f = v;
			break;
		}
		case DOUBLE: {
			const double v = *m_value.boundDouble;
			m_value.d = v;
			break;
		}
		case STRING: {
			const char* t = *m_value.boundText;
			// A null string in storage becomes an owned empty copy.
			m_value.text = strdup(t ? t : "");
			break;
		}
		case VEC2:
		case VEC3:
		case VEC4:
			// Vector components were bound one by one, so each one is unbound in turn.
			for(Iterator i = begin(); i != end(); ++i) i->value->unbind();
			break;
		default:
			break;
	}
	m_type = (m_type & ~BOUND) | FIXED;
}

// ---------------------------------------------------------------------------------------------
// Change notification

void Variable::setChangeHandler(const Delegate<void(Variable*)>& handler) {
	// The static null stands for every missing value: a handler on it would answer for all of them
	if(!isValid()) return;
	m_changeHandler = handler;
	if(!isVector()) return;
	// findChild gives null for components a vector lacks, such as z and w of a VEC2; each
	// component present gets the same handler.
	for(const char* name : {"w", "z", "y", "x"}) {
		if(Variable* component = findChild(nameToId(name))) component->m_changeHandler = handler;
	}
}

void Variable::notifyChanged() {
	if(m_changeHandler) m_changeHandler(this);
}

// ---------------------------------------------------------------------------------------------
// Printing

static void appendFormat(std::string& out, const char* format, double value) {
	char buffer[64];
	// snprintf cuts anything longer than 63 characters.
	snprintf(buffer, sizeof(buffer), format, value);
	out += buffer;
}

// Depth 1 shows one level of children, so deeper objects print as {...}. Strings print unquoted,
// over several lines, from indent 0.
String Variable::toString() const { return format(1, false, true, 0); }

String Variable::format(int depth, bool quoteStrings, bool multiLine, unsigned indent) const {
	char buffer[128];
	// The cases include the BOUND forms, so bound values print like owned ones.
	switch(readMode()) {
		case NONE:
			return String("null");
		case OBJECT: {
			if(size() == 0) return String("{}");
			if(depth == 0) return String("{...}");
			std::vector<std::pair<const char*, const Variable*>> children;
			for(Iterator i = begin(); i != end(); ++i) children.push_back(std::make_pair(i->name, i->value));
			// Children are sorted by name with strcmp. Example: b = 1, a = 2 prints single-line as
			// "{ a = 2 b = 1 }", and nested strings are quoted.
			std::sort(children.begin(), children.end(),
			          [](const std::pair<const char*, const Variable*>& a,
			             const std::pair<const char*, const Variable*>& b) { return strcmp(a.first, b.first) < 0; });
			std::string out = "{";
			for(const auto& child : children) {
				if(multiLine) {
					out += '\n';
					// Each child gets two spaces per level, one level deeper than the closing
					// brace.
					out.append(2 * indent + 2, ' ');
				} else {
					out += ' ';
				}
				out += child.first;
				out += " = ";
				out += child.second->format(depth - 1, true, multiLine, indent + 1).c_str();
			}
			if(multiLine) {
				out += '\n';
				out.append(2 * indent, ' ');
				out += '}';
			} else {
				out += " }";
			}
			return String(out.c_str());
		}
		case ARRAY: {
			if(size() == 0) return String("[]");
			if(depth == 0) return String("[...]");
			std::string out = "[";
			for(Iterator i = begin(); i != end(); ++i) {
				// Arrays always print on one line with quoted elements. Example: 1 and "a" give
				// [1, "a"].
				out += i->value->format(depth - 1, true, false, 0).c_str();
				out += ", ";
			}
			// size() > 0 was checked, so at least one trailing ", " is there to remove.
			out.resize(out.size() - 2);
			out += ']';
			return String(out.c_str());
		}
		case BOOL:
		case BOOL | BOUND:
			return String(getBool() ? "true" : "false");
		case INT:
		case INT | BOUND:
			snprintf(buffer, sizeof(buffer), "%d", getInt());
			return String(buffer);
		case UINT:
		case UINT | BOUND:
			snprintf(buffer, sizeof(buffer), "%u", getUInt());
			return String(buffer);
		case FLOAT:
		case FLOAT | BOUND:
		case DOUBLE:
		case DOUBLE | BOUND:
			// FLOAT values are read through getDouble too. %g keeps six significant digits, e.g.
			// 1234567 prints 1.23457e+06.
			snprintf(buffer, sizeof(buffer), "%g", getDouble());
			return String(buffer);
		case VEC2:
		case VEC2 | BOUND:
		case VEC3:
		case VEC3 | BOUND:
		case VEC4:
		case VEC4 | BOUND: {
			static const char* const components[4] = {"x", "y", "z", "w"};
			// The child count picks the names: a VEC2 prints its x and y as (1, 2.5).
			const unsigned n = size();
			std::string out = "(";
			for(unsigned i = 0; i < n; ++i) {
				if(i) out += ", ";
				appendFormat(out, "%g", getChild(components[i]).getFloat());
			}
			out += ')';
			return String(out.c_str());
		}
		case STRING:
		case STRING | BOUND: {
			const char* t = text();
			if(!quoteStrings) return String(t);
			// A null text prints as "".
			return String("\"", t ? t : "") + "\"";
		}
		case FUNCTION: {
			const Function* f = getFunction();
			// Without a function the result is an empty String.
			return f ? f->toString(false) : String();
		}
		default:
			return String();
	}
}

} // namespace script
