// Global name table of the script system.
// Every name (a child of a Variable, an identifier, a parameter, a path segment) is interned
// once and afterwards handled as an unsigned id, counted from 0 in order of first use.
// Nothing is ever removed. Names hold no '.': such a text is a path, not a name, and is
// given the id INVALID_NAME, which every child access refuses.
#pragma once

#include "script/string.h"

#include <vector>

namespace script {

const unsigned INVALID_NAME = 0xffffffffu;

// Id of the name, interning it when new; INVALID_NAME for a null name or one with a '.'
unsigned nameToId(const char* name);
// The interned name, or "" for an id that was never given
const char* idToName(unsigned id);
// The id, or -1 when the name was never interned; never interns
int findNameId(const char* name);
// Number of interned names
unsigned nameCount();

// A dotted path interned once, for repeated walks without hashing.
class VariablePath {
public:
	VariablePath() {}
	// Cut at every '.'; empty pieces are skipped
	VariablePath(const char* text);

	String toString() const;
	explicit operator bool() const { return !m_ids.empty(); }
	bool operator==(const VariablePath& other) const { return m_ids == other.m_ids; }
	bool operator!=(const VariablePath& other) const { return m_ids != other.m_ids; }

	unsigned size() const { return (unsigned)m_ids.size(); }
	unsigned operator[](unsigned i) const { return m_ids[i]; }

private:
	std::vector<unsigned> m_ids;
};

} // namespace script
