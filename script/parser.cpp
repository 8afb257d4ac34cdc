/*
 * Turns script text into the Expression, Block and Function trees declared in expression.h.
 * parseExpression reads one expression left to right on an operator stack, and calls itself,
 * parseBlock and parseFunctionLiteral for brackets, braces, argument lists and function literals;
 * parseBlock collects statements and one flow keyword; the compile functions start these at the
 * beginning of a text. Two globals are shared by all routines: parseNesting, kept by NestingGuard,
 * limits recursion, and parseAborted, cleared when the outermost routine starts, makes every
 * enclosing routine give up after an unclosed brace. On error a message with its line is logged,
 * any partial tree is deleted and null is returned.
 */
#include "script/parser.h"

#include "base/src/log.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace script {

namespace {

	// ASCII letters and '_' only; digits may follow but not start, so text such as "2x" is first
	// tried as a number literal.
	bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
	bool isIdentifierChar(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }
	bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

	// Nesting of the parse routines now running; refused beyond MAX_PARSE_NESTING
	int parseNesting = 0;

	// Set by an unclosed brace: the text up to the end was taken into that block, so every
	// enclosing routine fails at once and quietly. Without it each enclosing level would try
	// the same unclosed text again in another way, twice per level.
	bool parseAborted = false;

	// Clearing the flag only at the outermost level lets an abort from one compile reach all its
	// enclosing routines but never the next compile. The destructor runs on every return path, so
	// early returns keep the count right.
	struct NestingGuard {
		NestingGuard() {
			if(parseNesting++ == 0) parseAborted = false;
		}
		~NestingGuard() { --parseNesting; }
		bool tooDeep() const { return parseNesting > MAX_PARSE_NESTING; }
	};

	// Suppressed once aborted: the innermost "Missing '}'" is logged before the flag is set, and
	// the same message from each enclosing block is then silent.
	void reportError(const char* text, const char* position, const char* what) {
		if(!parseAborted) logPrint("Error: %s on line %d\n", what, lineNumber(text, position));
	}

	// Short names are copied into the stack buffer to avoid a heap string; names of 128 bytes or
	// more take the std::string path. Either way nameToId interns the copy.
	unsigned internRange(const char* start, const char* end) {
		char buffer[128];
		const size_t n = (size_t)(end - start);
		if(n < sizeof(buffer)) {
			memcpy(buffer, start, n);
			buffer[n] = 0;
			return nameToId(buffer);
		}
		return nameToId(std::string(start, n).c_str());
	}

	// Reads one binary operator; 0 when none starts here
	int readOperator(const char*& s) {
		// Two-character forms are checked first so that "==" is not read as ASSIGN followed by
		// '='. A lone '|' or '&', or '!' without '=', gives 0 and ends the expression; the cursor
		// moves only when an operator is returned.
		switch(s[0]) {
			case '|':
				if(s[1] == '|') return s += 2, Expression::OR;
				return 0;
			case '&':
				if(s[1] == '&') return s += 2, Expression::AND;
				return 0;
			case '=':
				if(s[1] == '=') return s += 2, Expression::EQUAL;
				return s += 1, Expression::ASSIGN;
			case '!':
				if(s[1] == '=') return s += 2, Expression::NOT_EQUAL;
				return 0;
			case '>':
				if(s[1] == '=') return s += 2, Expression::GREATER_EQUAL;
				return s += 1, Expression::GREATER;
			case '<':
				if(s[1] == '=') return s += 2, Expression::LESS_EQUAL;
				return s += 1, Expression::LESS;
			case '+':
				return s += 1, Expression::ADD;
			case '-':
				return s += 1, Expression::SUBTRACT;
			case '*':
				return s += 1, Expression::MULTIPLY;
			case '/':
				return s += 1, Expression::DIVIDE;
			default:
				return 0;
		}
	}

	// The exact type is compared because Block, ArrayBlock and Function also carry op NONE and
	// must not be taken for the root that place() makes for a first operand.
	bool isPlaceholder(const Expression* node) {
		return node->m_op == Expression::NONE && typeid(*node) == typeid(Expression);
	}

	// The operator stack of one expression. Entry 0 is the root of the tree built so far; the
	// entries above it are the right-hand spine into which the next operand goes.
	struct OperatorStack {
		Expression* entries[OPERATOR_STACK_SIZE] = {};
		int count = 0;
		// Nodes this expression has put on its spine: an upper bound of the tree's height
		// above its operands
		int chain = 0;
		// Deepest m_depth among operands and nested subexpressions placed so far.
		int operandDepth = 0;

		Expression* top() const { return entries[count - 1]; }
		bool full() const { return count >= OPERATOR_STACK_SIZE; }
		int height() const { return chain + operandDepth; }

		// False when the stack has no room
		bool insert(Expression* node, int priority) {
			++chain;
			// After a first operand the top is the placeholder root: the operator takes its
			// operand as left side and replaces it, so "a + b" is one ADD node. The node is pushed
			// again below, so entry 0 and entry 1 are then the same node.
			if(count && isPlaceholder(top())) {
				node->m_a.take(top()->m_a);
				delete top();
				entries[count - 1] = node;
			} else {
				while(count && top()->m_op >= priority) --count;
				if(count == 0) {
					// An append at the very start of a statement has no left side at all
					if(entries[0]) {
						node->m_a.kind = Operand::EXPRESSION;
						node->m_a.expression = entries[0];
					}
					entries[0] = node;
					count = 1;
				} else {
					// Otherwise the new node takes the right operand of the remaining top and
					// becomes that operand's parent, e.g. MULTIPLY under ADD in "a + b * c".
					node->m_a.take(top()->m_b);
					top()->m_b.kind = Operand::EXPRESSION;
					top()->m_b.expression = node;
				}
			}
			// The node is already linked into the tree here, so a failing caller frees it through
			// deleteTree.
			if(full()) return false;
			entries[count++] = node;
			return true;
		}

		// With an empty stack the operand is wrapped in a placeholder root; otherwise it fills the
		// right side of the innermost spine node. take leaves the operand NONE.
		void place(Operand& operand, int depth) {
			if(depth > operandDepth) operandDepth = depth;
			if(count == 0) {
				Expression* root = new Expression();
				root->m_a.take(operand);
				entries[count++] = root;
				++chain;
			} else {
				top()->m_b.take(operand);
			}
		}

		// Entries above 0 are nodes inside the root's tree, so only the root is deleted.
		void deleteTree() {
			if(count) delete entries[0];
			count = 0;
		}
	};

	// A name path as an operand; a plain name needs no heap array
	void parseNameOrPath(const char*& s, Operand& operand) {
		// The identifier is read once only to look ahead: a '.' followed by an identifier start
		// makes a path, parsed again from the start. "a.b" gives PATH [a, b, -1]; "a." gives NAME
		// a with the cursor left on the dot.
		const char* start = s;
		const char* end = s;
		readIdentifier(end);
		operand.clear();
		if(end[0] == '.' && isIdentifierStart(end[1])) {
			operand.kind = Operand::PATH;
			operand.path = parseNamePath(s);
			return;
		}
		operand.kind = Operand::NAME;
		operand.id = internRange(start, end);
		s = end;
	}

	void setExpression(Operand& operand, Expression* node) {
		// Frees whatever the operand held before it is overwritten.
		operand.clear();
		operand.kind = Operand::EXPRESSION;
		operand.expression = node;
	}

	void setConstant(Operand& operand, Variable* value) {
		operand.clear();
		operand.kind = Operand::CONSTANT;
		operand.constant = value;
	}

} // namespace

// ---------------------------------------------------------------------------------------------
// Characters and words

void skipWhitespace(const char*& s) {
	while(isSpace(*s)) ++s;
}

void skipWhitespaceAndComments(const char*& s) {
	while(true) {
		skipWhitespace(s);
		if(s[0] == '/' && s[1] == '/') {
			while(*s && *s != '\n') ++s;
		} else if(s[0] == '/' && s[1] == '*') {
			const char* end = strstr(s + 2, "*/");
			s = end ? end + 2 : s + strlen(s);
		} else {
			return;
		}
	}
}

bool readIdentifier(const char*& s) {
	if(!isIdentifierStart(*s)) return false;
	++s;
	while(isIdentifierChar(*s)) ++s;
	return true;
}

// The character after the keyword must not continue an identifier, so "returned" does not match
// "return". The cursor moves only on a match.
bool matchKeyword(const char*& s, const char* keyword) {
	if(*s != *keyword) return false;
	const size_t n = strlen(keyword);
	if(strncmp(s, keyword, n) != 0 || isIdentifierChar(s[n])) return false;
	s += n;
	return true;
}

// Counts the '\n' characters from the second character of text up to, not including, position.
int lineNumber(const char* text, const char* position) {
	int line = 0;
	for(const char* c = text + 1; c < position; ++c) line += *c == '\n';
	return line;
}

// ---------------------------------------------------------------------------------------------
// Literals and names

Variable* makeConstant(vec2 value) { return new Variable(value); }
Variable* makeConstant(const vec3& value) { return new Variable(value); }
Variable* makeConstant(const String& value) { return new Variable(value); }
Variable* makeConstant(bool value) { return new Variable(value); }
Variable* makeConstant(float value) {
	Variable* v = new Variable();
	v->setFloat(value);
	return v;
}

// Only values beyond the float range become infinite; everything up to FLT_MAX keeps a value
static float narrow(double d) {
	// E.g. 1e39 becomes +infinity instead of an out-of-range conversion.
	if(d > FLT_MAX) return HUGE_VALF;
	if(d < -FLT_MAX) return -HUGE_VALF;
	return (float)d;
}

// Strings end at the next quote of the same kind, with no escapes; an unclosed string gives null.
// The cursor changes only on success.
Variable* parseLiteral(const char*& cursor) {
	const char* s = cursor;
	if(*s == '"' || *s == '\'') {
		const char* end = strchr(s + 1, *s);
		if(!end) return nullptr;
		cursor = end + 1;
		return makeConstant(String(s + 1, (int)(end - s - 1)));
	}
	if(*s == '(') {
		++s;
		float components[4];
		int count = 0;
		// A tuple takes two or three numbers: "(1, 2)" gives a vec2, "(1,2,3)" a vec3, while
		// "(5)", "(x)" or four numbers give null, and parseExpression then reads the parenthesis
		// as a group.
		while(count < 4) {
			char* end;
			const double value = strtod(s, &end);
			if(end == s) return nullptr;
			components[count++] = narrow(value);
			s = end;
			skipWhitespace(s);
			if(*s != ',') break;
			++s;
		}
		if(*s != ')' || count < 2 || count > 3) return nullptr;
		cursor = s + 1;
		if(count == 2) return makeConstant(vec2(components[0], components[1]));
		return makeConstant(vec3(components[0], components[1], components[2]));
	}
	// A leading '-' is tried as a number first; "-x" fails strtod and is left for the unary minus.
	if(*s == '-' || (*s >= '0' && *s <= '9')) {
		char* end;
		const double value = strtod(s, &end);
		if(end == s) return nullptr;
		cursor = end;
		return makeConstant(narrow(value));
	}
	if(matchKeyword(s, "true") || matchKeyword(s, "True")) {
		cursor = s;
		return makeConstant(true);
	}
	if(matchKeyword(s, "false") || matchKeyword(s, "False")) {
		cursor = s;
		return makeConstant(false);
	}
	return nullptr;
}

// Returns a new[] array of ids ended by -1, owned by the caller, e.g. "a.b.c" gives three ids and
// -1; null when no identifier starts here.
int* parseNamePath(const char*& cursor) {
	const char* s = cursor;
	const char* start = s;
	if(!readIdentifier(s)) return nullptr;
	if(!(s[0] == '.' && isIdentifierStart(s[1]))) {
		int* single = new int[2];
		single[0] = (int)internRange(start, s);
		single[1] = -1;
		cursor = s;
		return single;
	}
	std::vector<int> ids;
	ids.push_back((int)internRange(start, s));
	// A dot that no identifier follows is not part of the path
	while(s[0] == '.' && isIdentifierStart(s[1])) {
		start = ++s;
		readIdentifier(s);
		ids.push_back((int)internRange(start, s));
	}
	int* path = new int[ids.size() + 1];
	for(size_t i = 0; i < ids.size(); ++i) path[i] = ids[i];
	path[ids.size()] = -1;
	cursor = s;
	return path;
}

// ---------------------------------------------------------------------------------------------
// Expressions

Expression* parseExpression(const char* text, const char*& cursor, bool allowAssign, bool inArguments) {
	// The guard comes first so that even the early returns are counted in the nesting.
	NestingGuard guard;
	const char* s = cursor;
	if(parseAborted) return nullptr;
	if(guard.tooDeep()) {
		reportError(text, s, "Nesting too deep");
		return nullptr;
	}
	// bits holds what may come next (operand, unary, block, assignment, array literal, operator,
	// postfix) and is reset after every token.
	unsigned bits = OPERAND | UNARY | BLOCK;
	if(allowAssign) bits |= ASSIGNMENT;
	if(inArguments) bits |= ARRAY_LITERAL;
	OperatorStack stack;
	Operand pending;
	int pendingDepth = 0;

	// The cursor is not written on failure, so the caller still sees its own position.
	auto fail = [&](const char* what) -> Expression* {
		if(what) reportError(text, s, what);
		pending.clear();
		stack.deleteTree();
		return nullptr;
	};

	while(true) {
		skipWhitespace(s);
		char c = *s;
		// Terminators are left unconsumed for the caller to check, e.g. ')' after a group, ']'
		// after an index, ':' inside a conditional.
		if(!c || c == ';' || c == ',' || c == ')' || c == '}' || c == ':' || c == ']') break;
		if(c == '/' && (s[1] == '/' || s[1] == '*')) break;

		bool havePending = false;
		Variable* literal = nullptr;
		Function* function = nullptr;

		// A function literal that fails leaves the cursor after its keyword, and the later
		// rules look at the text from there
		auto tryFunctionLiteral = [&]() -> Function* {
			// c is refreshed because a failed literal may have moved s past its keyword.
			Function* f = parseFunctionLiteral(text, s);
			c = *s;
			return f;
		};

		// Literals are tried only when an operand is expected, so in "a -1" the '-' is
		// subtraction.
		if((bits & OPERAND) && (literal = parseLiteral(s))) {
			setConstant(pending, literal);
			pendingDepth = 0;
			bits = OPERATOR;
			havePending = true;
		} else if((bits & FUNCTION_LITERAL) && (function = tryFunctionLiteral())) {
			Variable* value = new Variable();
			value->setFunction(function);
			setConstant(pending, value);
			pendingDepth = 0;
			bits = 0;
			havePending = true;
		} else if((bits & OPERAND) && isIdentifierStart(c)) {
			parseNameOrPath(s, pending);
			pendingDepth = 0;
			// A name keeps the assignment and array-literal rights of its position and allows
			// postfix access after it.
			bits = OPERATOR | POSTFIX | (bits & (ASSIGNMENT | ARRAY_LITERAL));
			havePending = true;
		} else if((bits & ASSIGNMENT) && c == '[' && [&] {
			          // The append operator: "[", blanks, "]", any white space, "="
			          const char* p = s + 1;
			          while(*p == ' ' || *p == '\t') ++p;
			          if(*p != ']') return false;
			          ++p;
			          skipWhitespace(p);
			          if(*p != '=') return false;
			          s = p + 1;
			          return true;
		          }()) {
			// The append is inserted like an operator, so the tree built so far becomes its left
			// side.
			Expression* node = new Expression();
			node->m_op = Expression::APPEND;
			if(!stack.insert(node, Expression::APPEND)) return fail("Expression too complex");
			bits = 0xbe;
		} else if((bits & POSTFIX) && c == '.') {
			++s;
			int* names = parseNamePath(s);
			if(!names) return fail("Expected variable name");
			Expression* node = new Expression();
			node->m_op = Expression::MEMBER;
			node->m_b.kind = Operand::PATH;
			node->m_b.path = names;
			// Priority 17 is above every binary operator, so in "a + b.c" only b is taken; bits
			// stay unchanged, allowing chains such as "a.b[0](x)".
			if(!stack.insert(node, 17)) return fail("Expression too complex");
		} else if((bits & POSTFIX) && c == '[') {
			++s;
			// The index is parsed with assignment and array literals off.
			Expression* index = parseExpression(text, s, false, false);
			if(!index) return fail("Invalid subtext");
			if(*s != ']') {
				delete index;
				return fail("Expected ']'");
			}
			++s;
			Expression* node = new Expression();
			node->m_op = Expression::INDEX;
			setExpression(node->m_b, index);
			if(index->m_depth > stack.operandDepth) stack.operandDepth = index->m_depth;
			if(!stack.insert(node, 17)) return fail("Expression too complex");
		} else if((bits & POSTFIX) && c == '(') {
			++s;
			ArgumentList* arguments = new ArgumentList();
			int deepest = 0;
			while(true) {
				skipWhitespace(s);
				if(*s == ')') break;
				// Refused when a ninth argument starts.
				if(arguments->m_count == ArgumentList::MAX_ARGUMENTS) {
					delete arguments;
					return fail("Too many arguments");
				}
				// Arguments are parsed with inArguments set, so array literals and conditionals
				// may appear in them.
				Expression* argument = parseExpression(text, s, false, true);
				if(!argument) {
					delete arguments;
					return fail("-");
				}
				if(argument->m_depth > deepest) deepest = argument->m_depth;
				arguments->add(argument);
				if(*s == ',') ++s;
			}
			++s;
			Expression* node = new Expression();
			node->m_op = Expression::CALL;
			node->m_b.kind = Operand::ARGUMENTS;
			node->m_b.arguments = arguments;
			// A call node is one level deeper than its deepest argument.
			if(deepest + 1 > stack.operandDepth) stack.operandDepth = deepest + 1;
			if(!stack.insert(node, Expression::CALL)) return fail("Expression too complex");
			// A call result is not assignable, so a following '=' is rejected.
			bits &= ~ASSIGNMENT;
		} else if((bits & BLOCK) && c == '{') {
			Block* block = parseBlock(text, s, true, false, true);
			if(!block) {
				if(parseAborted) return fail(nullptr);
				break;
			}
			// A block on the right of an assignment becomes a boundary, so Context::lookup does
			// not search the scopes outside it.
			if(stack.count && stack.top()->m_op == Expression::ASSIGN) block->m_boundary = true;
			setExpression(pending, block);
			pendingDepth = block->m_depth;
			bits = 0;
			havePending = true;
		} else if((bits & ARRAY_LITERAL) && c == '[') {
			// Each element is parsed like an argument, so arrays can nest.
			++s;
			ArrayBlock* elements = new ArrayBlock();
			while(true) {
				// An array that runs into the end of the text is closed there
				if(!*s) break;
				if(*s == ']') {
					++s;
					break;
				}
				Expression* element = parseExpression(text, s, false, true);
				if(!element) {
					delete elements;
					return fail("Expected expression");
				}
				elements->add(element);
				if(*s == ',') {
					++s;
				} else if(*s == ']') {
					++s;
					break;
				} else if(*s) {
					delete elements;
					return fail("Expected ]");
				}
			}
			setExpression(pending, elements);
			pendingDepth = elements->m_depth;
			bits = 0;
			havePending = true;
		} else if(c == '(') {
			++s;
			// The group keeps allowAssign, so "(a = 1)" is accepted where the outer expression
			// allows assignment.
			Expression* group = parseExpression(text, s, allowAssign, false);
			if(!group) return fail("-");
			if(*s != ')') {
				delete group;
				return fail("Missing ')'");
			}
			++s;
			setExpression(pending, group);
			pendingDepth = group->m_depth;
			bits = OPERATOR;
			havePending = true;
		} else if((bits & OPERATOR) && c == '?') {
			// The true branch stops at ':', which is then required.
			++s;
			Expression* whenTrue = parseExpression(text, s, false, true);
			if(!whenTrue) return fail("Unexpected ?");
			if(*s != ':') {
				delete whenTrue;
				return fail("Expected a ':'");
			}
			++s;
			Expression* whenFalse = parseExpression(text, s, false, true);
			if(!whenFalse) {
				delete whenTrue;
				return fail("Expected expression");
			}
			Conditional* node = new Conditional();
			setExpression(node->m_b, whenTrue);
			setExpression(node->m_c, whenFalse);
			const int deepest = whenTrue->m_depth > whenFalse->m_depth ? whenTrue->m_depth : whenFalse->m_depth;
			if(deepest > stack.operandDepth) stack.operandDepth = deepest;
			// Priority 1 pops every binary operator, so in "a > b ? x : y" the whole left side a >
			// b becomes the condition; bits 0 then refuses any further operator.
			if(!stack.insert(node, 1)) return fail("Expression too complex");
			bits = 0;
		} else if((bits & UNARY) && (c == '-' || (c == '!' && s[1] != '='))) {
			++s;
			Expression* node = new Expression();
			node->m_op = c == '-' ? Expression::NEGATE : Expression::NOT;
			if(stack.full()) {
				delete node;
				return fail("Expression too complex");
			}
			if(stack.count) setExpression(stack.top()->m_b, node);
			stack.entries[stack.count++] = node;
			++stack.chain;
			bits = OPERAND;
		} else {
			const char* at = s;
			const int op = readOperator(s);
			if(!op) break;
			// The cursor is reset to the operator so the error line points at it.
			if(op == Expression::ASSIGN && !(bits & ASSIGNMENT)) {
				s = at;
				return fail("Unexpected '='");
			}
			if(!(bits & OPERATOR)) {
				s = at;
				return fail("Unexpected operator");
			}
			Expression* node = new Expression();
			node->m_op = op;
			if(!stack.insert(node, op)) return fail("Expression too complex");
			// After a binary operator an operand or a unary operator must follow.
			bits = op == Expression::ASSIGN ? 0xbe : (OPERAND | UNARY);
		}

		// Literals, names, blocks, arrays and groups all enter the tree here, on the current
		// spine.
		if(havePending) stack.place(pending, pendingDepth);
		// Checked after every token, before the tree can grow further.
		if(stack.height() > MAX_TREE_DEPTH) return fail("Expression too complex");
	}

	// An empty expression gives null without a message and leaves the cursor alone.
	if(!stack.count) return nullptr;
	Expression* root = stack.entries[0];
	root->m_depth = stack.height();
	cursor = s;
	return root;
}

// ---------------------------------------------------------------------------------------------
// Blocks and function literals

Block* parseBlock(const char* text, const char*& cursor, bool allowAssign, bool allowKeywords, bool needBraces) {
	NestingGuard guard;
	const char* s = cursor;
	// With needBraces a missing '{' gives null quietly, with the cursor unchanged.
	skipWhitespaceAndComments(s);
	if(needBraces) {
		if(*s != '{') return nullptr;
		++s;
	}
	Block* block = new Block();
	bool flowSeen = false;
	bool returnKept = false;
	while(true) {
		skipWhitespaceAndComments(s);
		// Empty statements are skipped.
		while(*s == ';') {
			++s;
			skipWhitespaceAndComments(s);
		}
		if(!*s || *s == '}') break;
		// Only one flow keyword is taken, and only where keywords are allowed; it sets m_flow and
		// is not itself a statement.
		if(allowKeywords && !flowSeen) {
			static const struct {
				const char* word;
				int flow;
			} keywords[] = {
			    {"continue", FLOW_CONTINUE}, {"return", FLOW_RETURN}, {"break", FLOW_BREAK}, {"halt", FLOW_HALT}};
			bool matched = false;
			for(const auto& k : keywords) {
				if(matchKeyword(s, k.word)) {
					block->m_flow = k.flow;
					flowSeen = true;
					matched = true;
					break;
				}
			}
			if(matched) continue;
		}
		Expression* statement = parseExpression(text, s, allowAssign, false);
		// A failed statement ends the list; the brace check below decides whether the block
		// stands.
		if(!statement) break;
		// After a flow keyword only the value of a return is kept
		if(!flowSeen || (block->m_flow == FLOW_RETURN && !returnKept)) {
			block->add(statement);
			if(flowSeen) returnKept = true;
		} else {
			delete statement;
		}
	}
	skipWhitespaceAndComments(s);
	if(needBraces) {
		// Reached also when the text ends inside the block. Setting parseAborted makes every
		// enclosing routine fail at once.
		if(*s != '}' || parseAborted) {
			delete block;
			reportError(text, s, "Missing '}'");
			parseAborted = true;
			return nullptr;
		}
		++s;
	}
	// Without braces a '}' is left for the caller.
	cursor = s;
	return block;
}

// Expects "function", optional spaces or tabs, a parameter list, then a braced body in which flow
// keywords are allowed. A failure after the keyword leaves the cursor just after it; a missing
// keyword leaves it unchanged.
Function* parseFunctionLiteral(const char* text, const char*& cursor) {
	NestingGuard guard;
	const char* s = cursor;
	if(!matchKeyword(s, "function")) return nullptr;
	const char* afterKeyword = s;
	auto fail = [&](const char* message) -> Function* {
		if(message && !parseAborted) logPrint("%s", message);
		cursor = afterKeyword;
		return nullptr;
	};
	while(*s == ' ' || *s == '\t') ++s;
	if(*s != '(') return fail("Error: Function expects parameter list\n");
	++s;
	// The count is checked before each store, so the array never overflows; a trailing comma such
	// as "(a,)" is accepted.
	int params[Function::MAX_PARAMETERS];
	int count = 0;
	while(true) {
		skipWhitespace(s);
		if(*s == ')') {
			++s;
			break;
		}
		if(!*s) return fail("Error: Expected ')'\n");
		const char* start = s;
		if(!readIdentifier(s)) return fail("Error: Expected parameter name\n");
		if(count == Function::MAX_PARAMETERS) return fail("Error: unction has too many arguments");
		params[count++] = (int)internRange(start, s);
		skipWhitespace(s);
		if(*s == ')') {
			++s;
			break;
		}
		if(*s == ',') {
			++s;
			continue;
		}
		return fail("Error: Expected ')'\n");
	}
	skipWhitespace(s);
	Block* body = parseBlock(text, s, true, true, true);
	if(!body) return fail("Error: Expected block\n");
	Function* function = new Function();
	function->setParameters(count, params);
	// The statements and flow code move into the Function and the emptied body block is deleted.
	body->moveStatementsTo(*function);
	function->m_flow = body->m_flow;
	delete body;
	cursor = s;
	return function;
}

// ---------------------------------------------------------------------------------------------
// Entry points

Expression* compileExpression(const char* text, bool allowAssign) {
	if(!text) return nullptr;
	const char* cursor = text;
	// The cursor is local, so text left after the expression is not reported.
	return parseExpression(text, cursor, allowAssign, false);
}

Function* compileFunctionLiteral(const char* text) {
	if(!text) return nullptr;
	const char* cursor = text;
	return parseFunctionLiteral(text, cursor);
}

// The whole text is the body, without braces and without flow keywords. The argument count is
// clamped to 0..MAX_PARAMETERS, so extra names are dropped; a Function is returned even when
// parsing stopped early, and null only for null or empty text.
Function* compileFunction(const char* text, int argc, const char* const* argv) {
	if(!text || !text[0]) return nullptr;
	const char* cursor = text;
	Block* body = parseBlock(text, cursor, true, false, false);
	Function* function = new Function();
	int params[Function::MAX_PARAMETERS];
	if(argc > Function::MAX_PARAMETERS) argc = Function::MAX_PARAMETERS;
	if(argc < 0) argc = 0;
	for(int i = 0; i < argc; ++i) params[i] = (int)nameToId(argv[i]);
	function->setParameters(argc, params);
	if(body) {
		body->moveStatementsTo(*function);
		function->m_flow = body->m_flow;
		delete body;
	}
	return function;
}

} // namespace script
