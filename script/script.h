// A compiled script and the two entry points through which program code runs one.
// A text with errors still compiles: the statements before the first one that does not parse
// form the script. One Script may be compiled and run again and again.
#pragma once

#include "script/expression.h"

namespace script {

class Script {
public:
	Script() : m_block(nullptr) {}
	~Script();
	Script(const Script&) = delete;
	Script& operator=(const Script&) = delete;

	// False only for a null text
	bool compile(const char* text);
	// Runs the statements directly in the context, which becomes an object; false when
	// nothing is compiled or the context cannot be an object
	bool run(Variable& context);

	const Block* getBlock() const { return m_block; }

private:
	Block* m_block;
};

} // namespace script
