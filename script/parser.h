// Parser of the script language: one left-to-right pass over NUL-terminated text with a cursor
// that every routine advances past what it read. Names are interned, string literals copied;
// the text itself is never copied or changed. Errors are logged as
// "Error: <what> on line <n>\n" (lines counted from 0) and the failing routine returns null
// with the cursor where it started.
#pragma once

#include "script/expression.h"

namespace script {

// What may come next in an expression
enum ExpectFlags : unsigned char {
	OPERATOR = 0x01,
	UNARY = 0x02,
	OPERAND = 0x04,
	BLOCK = 0x08,
	ASSIGNMENT = 0x10,
	FUNCTION_LITERAL = 0x20,
	POSTFIX = 0x40,
	ARRAY_LITERAL = 0x80,
};

// Parse limits: deeper nesting or taller trees are refused with an error, so that no input
// can exhaust the stack of the parser, the evaluator or the printer.
const int MAX_PARSE_NESTING = 100;
const int MAX_TREE_DEPTH = 200;
const int OPERATOR_STACK_SIZE = 33;

void skipWhitespace(const char*& cursor);
void skipWhitespaceAndComments(const char*& cursor);
// Advances past an identifier; false (cursor unchanged) when none starts here
bool readIdentifier(const char*& cursor);
// The keyword, not followed by an identifier character; the cursor moves only on a match
bool matchKeyword(const char*& cursor, const char* keyword);
// Line feeds between the first character of the text and the position
int lineNumber(const char* text, const char* position);

Variable* makeConstant(vec2 value);
Variable* makeConstant(const vec3& value);
Variable* makeConstant(const String& value);
Variable* makeConstant(bool value);
Variable* makeConstant(float value);

// A string, vector, number or boolean literal as a new constant, or null
Variable* parseLiteral(const char*& cursor);
// new[] array of the ids of a.b.c, ended by -1, or null
int* parseNamePath(const char*& cursor);
Expression* parseExpression(const char* text, const char*& cursor, bool allowAssign, bool inArguments);
Block* parseBlock(const char* text, const char*& cursor, bool allowAssign, bool allowKeywords, bool needBraces);
Function* parseFunctionLiteral(const char* text, const char*& cursor);

// One expression from the start of the text
Expression* compileExpression(const char* text, bool allowAssign);
// A function literal at the start of the text
Function* compileFunctionLiteral(const char* text);
// The text, parsed like a script, as the body of a function with the given parameter names
Function* compileFunction(const char* text, int argc, const char* const* argv);

} // namespace script
