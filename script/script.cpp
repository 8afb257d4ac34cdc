/*
 * Turns script text into one parsed block and evaluates that block in a Context built on a
 * caller's variable, which is first made an object.
 */
#include "script/script.h"

#include "base/src/log.h"
#include "script/parser.h"

namespace script {

Script::~Script() { delete m_block; }

bool Script::compile(const char* text) {
	// The old block goes first, so a failed or null compile leaves nothing for run() to execute.
	delete m_block;
	m_block = nullptr;
	if(!text) return false;
	const char* cursor = text;
	m_block = parseBlock(text, cursor, true, false, false);
	if(!m_block) return false;
	// The statements run in the caller's root scope
	m_block->m_newScope = false;
	return true;
}

bool Script::run(Variable& context) {
	if(!m_block) return false;
	if(!context.isValid() || !context.makeObject()) {
		logPrint("Script Error: Invalid context");
		return false;
	}
	Context scope(context);
	m_block->evaluate(scope);
	return true;
}

} // namespace script
