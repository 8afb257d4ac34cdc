/*
 * Builds, runs and prints the tree of a parsed script. Expression nodes pair two operands under an
 * operator code, and each operand owns a name id, a path, a constant, a subexpression or an
 * argument list. Conditional, Block, ArrayBlock and Function extend the node. A Context holds the
 * stack of scopes, with the root at slot 0, a boundary mask that limits lookups, and a flow code
 * that blocks set and callers read. Reads go through getOperand and return copies, while writes go
 * through resolveOperand, which returns a reference and creates missing entries. Calls bind
 * arguments into a new scope, push it, run the body and pop it. The toString methods rebuild
 * source text.
 */
#include "script/expression.h"

#include "base/src/log.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace script {

// Strings built by concatenation stop growing here: a few statements that double a string
// would otherwise ask for gigabytes.
static const int MAX_STRING_LENGTH = 1 << 16;

// Both tables are indexed by an operator code m_op, so entry i of each belongs to operator i, and
// the two must keep the same order and length.
static const char* const opText[] = {"",   "=", "[] =", "||", "&&", "==", "!=", ">", ">=", "<",
                                     "<=", "!", "+",    "-",  "-",  "*",  "/",  "[", ".",  ""};
// A lower number binds more loosely. A child printed under a parent with a higher number gets
// wrapped in parentheses: a child at 12 under a parent at 14 prints as "(...)".
static const int printPrecedence[] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 0};

// A message that names something never prints an empty or missing name as nothing
static const char* printableName(const String& name) { return name.empty() ? "(null)" : name.c_str(); }

// ---------------------------------------------------------------------------------------------
// Operands and nodes

void Operand::clear() {
	// Frees whatever the active kind owns; NAME owns nothing. Resetting to NONE and null makes a
	// second clear harmless.
	switch(kind) {
		case PATH:
			delete[] path;
			break;
		case CONSTANT:
			delete constant;
			break;
		case EXPRESSION:
			delete expression;
			break;
		case ARGUMENTS:
			delete arguments;
			break;
		default:
			break;
	}
	kind = NONE;
	pointer = nullptr;
}

// Moves ownership, so exactly one operand ends up owning the content. The self check matters
// because clear would free the content about to be taken. A NAME keeps its value in id rather than
// pointer, so id is copied on its own.
void Operand::take(Operand& other) {
	if(&other == this) return;
	clear();
	kind = other.kind;
	pointer = other.pointer;
	if(kind == NAME) id = other.id;
	other.kind = NONE;
	other.pointer = nullptr;
}

// Clearing the operands frees any owned subtrees recursively.
Expression::~Expression() {
	m_a.clear();
	m_b.clear();
}

Conditional::~Conditional() { m_c.clear(); }

// The statement array comes from realloc, so it is released with free, while each statement is
// deleted.
Block::~Block() {
	for(int i = 0; i < m_count; ++i) delete m_statements[i];
	free(m_statements);
}

void Block::add(Expression* statement) {
	// Capacity doubles from 4, going 4, 8, 16.
	if(m_count == m_capacity) {
		m_capacity = m_capacity ? m_capacity * 2 : 4;
		m_statements = (Expression**)realloc(m_statements, m_capacity * sizeof(Expression*));
	}
	m_statements[m_count++] = statement;
	// A block's depth is one more than its deepest statement: adding a statement of depth 2 raises
	// the block's depth to at least 3.
	if(statement->m_depth + 1 > m_depth) m_depth = statement->m_depth + 1;
}

void Block::moveStatementsTo(Block& other) {
	// Statements are re-added one by one so that other's capacity and depth update. They now
	// belong to other, so only this array is freed, not the statements.
	for(int i = 0; i < m_count; ++i) other.add(m_statements[i]);
	free(m_statements);
	m_statements = nullptr;
	m_count = 0;
	m_capacity = 0;
}

ArgumentList::~ArgumentList() {
	for(int i = 0; i < m_count; ++i) delete m_items[i];
	free(m_items);
}

void ArgumentList::add(Expression* item) {
	// This grows by one slot per item rather than by doubling.
	m_items = (Expression**)realloc(m_items, (m_count + 1) * sizeof(Expression*));
	m_items[m_count++] = item;
}

Function::Function() : m_paramCount(0), m_params(nullptr), m_refCount(0) { m_newScope = false; }

Function::~Function() { delete[] m_params; }

void Function::setParameters(int count, const int* ids) {
	delete[] m_params;
	m_paramCount = count;
	// A zero count leaves m_params null.
	m_params = count ? new int[count] : nullptr;
	for(int i = 0; i < count; ++i) m_params[i] = ids[i];
}

// Wraps a single node as a function body. Names past MAX_PARAMETERS are dropped, and a negative
// argc gives no parameters. Because m_flow is FLOW_RETURN, Block::evaluate passes the body's last
// value on as the return value.
Function* Function::fromExpression(Expression* node, int argc, const char* const* argv) {
	Function* f = new Function();
	int ids[MAX_PARAMETERS];
	if(argc > MAX_PARAMETERS) argc = MAX_PARAMETERS;
	for(int i = 0; i < argc; ++i) ids[i] = (int)nameToId(argv[i]);
	f->setParameters(argc < 0 ? 0 : argc, ids);
	if(node) f->add(node);
	f->m_flow = FLOW_RETURN;
	return f;
}

// ---------------------------------------------------------------------------------------------
// Context

Context::Context()
    : m_scopes(new Variable[SCOPE_SLOTS]), m_depth(0), m_flow(FLOW_NONE), m_boundaryMask(0), m_currentBit(1),
      m_calls(0) {}

// The given root becomes scope 0, the outermost and last searched.
Context::Context(const Variable& root) : Context() { m_scopes[0] = root; }

Context::~Context() { delete[] m_scopes; }

// Searches from the innermost scope outward to the root and ignores boundaries, unlike lookup. It
// returns nullVariable when no scope has the id.
Variable& Context::find(unsigned id) {
	for(int d = m_depth; d >= 0; --d) {
		if(m_scopes[d].containsId(id)) return *m_scopes[d].findChild(id);
	}
	return nullVariable;
}

Variable& Context::find(const int* path) {
	Variable* v = &find((unsigned)path[0]);
	// The path ends at the first negative id. The walk stops at the first invalid step and returns
	// that invalid variable.
	for(int i = 1; path[i] >= 0 && v->isValid(); ++i) v = const_cast<Variable*>(&v->getChild((unsigned)path[i]));
	return *v;
}

Variable& Context::find(const VariablePath& path) {
	// Each scope is tried with the whole path, so an inner scope holding only the first segment
	// does not hide an outer scope where the full path resolves.
	for(int d = m_depth; d >= 0; --d) {
		const Variable& v = m_scopes[d].getPath(path);
		if(v.isValid()) return const_cast<Variable&>(v);
	}
	return nullVariable;
}

Variable& Context::find(const char* path) {
	if(!path) return nullVariable;
	const char* rest;
	const unsigned id = Variable::parsePathSegment(path, &rest);
	// When no segment was read, rest stays at path and the result is null.
	if(rest == path) return nullVariable;
	Variable& first = find(id);
	if(*rest != '.' || !first.isValid()) return first;
	return const_cast<Variable&>(first.getPath(rest + 1));
}

Variable& Context::lookup(unsigned id) {
	for(int d = m_depth; d >= 0; --d) {
		if(m_scopes[d].containsId(id)) return *m_scopes[d].findChild(id);
		// The search stops after checking a scope marked as a boundary. With depth 3 and a
		// boundary at 2, scopes 3 and 2 are searched, while 1 and the root are not.
		if(m_boundaryMask & (1 << d)) break;
	}
	return nullVariable;
}

Variable& Context::lookup(const int* path) {
	Variable* v = &lookup((unsigned)path[0]);
	for(int i = 1; path[i] >= 0 && v->isValid(); ++i) v = const_cast<Variable*>(&v->getChild((unsigned)path[i]));
	return *v;
}

Variable& Context::assign(unsigned id, const Variable& value) {
	Variable* target = &lookup(id);
	// An existing visible variable is overwritten; otherwise the name is created in the innermost
	// scope.
	if(!target->isValid()) target = &m_scopes[m_depth][id];
	*target = value;
	return *target;
}

Variable& Context::assign(const int* path, const Variable& value) {
	Variable* target = &lookup((unsigned)path[0]);
	if(!target->isValid()) target = &m_scopes[m_depth][(unsigned)path[0]];
	// Missing intermediate members are created through operator[].
	for(int i = 1; path[i] >= 0; ++i) target = &(*target)[(unsigned)path[i]];
	*target = value;
	return *target;
}

Variable& Context::assign(const char* path, const Variable& value) {
	if(!path) return nullVariable;
	const char* rest;
	const unsigned id = Variable::parsePathSegment(path, &rest);
	if(rest == path) return nullVariable;
	Variable* target = &lookup(id);
	if(!target->isValid()) target = &m_scopes[m_depth][id];
	// The remainder after '.' is created as nested members under the first segment.
	if(*rest == '.') target = &target->createPath(rest + 1);
	*target = value;
	return *target;
}

bool Context::push(const Variable& scope, bool boundary) {
	// Returns false at MAX_DEPTH so that callers can halt the run instead of overflowing the fixed
	// slot array.
	if(m_depth >= MAX_DEPTH) return false;
	++m_depth;
	m_scopes[m_depth] = scope;
	m_currentBit = 1 << m_depth;
	if(boundary) m_boundaryMask |= m_currentBit;
	return true;
}

void Context::pop() {
	if(m_depth == 0) return;
	// Clears the leaving level's boundary bit, so a later push to the same depth without a
	// boundary is not treated as one. Depth 0 is never popped.
	m_boundaryMask &= ~(1 << m_depth);
	--m_depth;
	m_currentBit = 1 << m_depth;
}

void Context::setFlow(int code, const Variable& value) {
	// A halt is sticky: once set, no flow code replaces it, so it carries all the way out of
	// nested blocks and calls.
	if(m_flow == FLOW_HALT) return;
	// The return value is kept in a reserved scope slot until the caller reads it.
	if(code == FLOW_RETURN) m_scopes[RETURN_SLOT] = value;
	m_flow = code;
}

// Deep recursion ends the run instead of the program
static void stopTooDeep(Context& context) {
	logPrint("Error: Script nesting too deep\n");
	context.setFlow(FLOW_HALT);
}

// ---------------------------------------------------------------------------------------------
// Operand access

Variable Expression::getOperand(const Operand& operand, Context& context) {
	// Reads never create anything. Names and paths use find, which looks past boundaries, while
	// resolveOperand writes through lookup.
	switch(operand.kind) {
		case Operand::NAME:
			return context.find(operand.id);
		case Operand::PATH:
			return context.find(operand.path);
		case Operand::CONSTANT:
			return *operand.constant;
		case Operand::EXPRESSION:
			return operand.expression->evaluate(context);
		default:
			return Variable();
	}
}

// The writing walk: missing members along the path are created by operator[].
static Variable& stepMember(Variable& from, const Operand& names) {
	// Member access on an array has no meaning: its elements have no names
	if(from.isArray()) return nullVariable;
	if(names.kind == Operand::NAME) return from[names.id];
	if(names.kind != Operand::PATH) return nullVariable;
	Variable* v = &from;
	for(int i = 0; names.path[i] >= 0; ++i) {
		if(v->isArray()) return nullVariable;
		v = &(*v)[(unsigned)names.path[i]];
	}
	return *v;
}

// The reading counterpart of stepMember: creates nothing
static const Variable& readMember(const Variable& from, const Operand& names) {
	if(names.kind == Operand::NAME) return from.isArray() ? nullVariable : from.getChild(names.id);
	if(names.kind != Operand::PATH) return nullVariable;
	const Variable* v = &from;
	for(int i = 0; names.path[i] >= 0; ++i) {
		if(v->isArray()) return nullVariable;
		v = &v->getChild((unsigned)names.path[i]);
	}
	return *v;
}

// Returns a writable reference. A missing name is created in the current scope. Only INDEX and
// MEMBER expressions are assignable; any other expression gives nullVariable.
Variable& Expression::resolveOperand(const Operand& operand, Context& context) {
	switch(operand.kind) {
		case Operand::NAME: {
			Variable& found = context.lookup(operand.id);
			if(found.isValid()) return found;
			return context.scope()[operand.id];
		}
		case Operand::PATH: {
			Variable& found = context.lookup(operand.path);
			if(found.isValid()) return found;
			return context.assign(operand.path, Variable());
		}
		case Operand::EXPRESSION: {
			const Expression* node = operand.expression;
			if(node->m_op == INDEX) {
				// The key is computed before any reference into a container is taken: its
				// evaluation may add children and move the storage of the target
				const Variable key = getOperand(node->m_b, context);
				Variable& target = resolveOperand(node->m_a, context);
				// A null target indexed by a number becomes an array. A negative index gives
				// nullVariable, and any other key is used as a string member name.
				if(target.isNull() && key.isNumber()) target.makeArray();
				if(target.isArray() && key.isNumber()) {
					const int index = key.getInt();
					if(index < 0) return nullVariable;
					return target[(unsigned)index];
				}
				return target[key.toString().c_str()];
			}
			if(node->m_op == MEMBER) {
				Variable& target = resolveOperand(node->m_a, context);
				return stepMember(target, node->m_b);
			}
			return nullVariable;
		}
		default:
			return nullVariable;
	}
}

// ---------------------------------------------------------------------------------------------
// Evaluation

int compareValues(const Variable& a, const Variable& b) {
	// Returns -1, 0 or 1 for ordered values, or 2 when they have no order or differ in kind. Two
	// nulls are equal, and a null against anything else gives 2.
	if(a.isNull() || b.isNull()) return a.isNull() && b.isNull() ? 0 : 2;
	// The operand with the larger type code decides the comparison, and the other is converted by
	// the getter. Comparing an INT with a DOUBLE, for example, compares as doubles.
	const unsigned t = a.getType() > b.getType() ? a.getType() : b.getType();
	switch(t) {
		case Variable::OBJECT:
			return a == b ? 0 : 2;
		case Variable::BOOL: {
			const bool x = a.getBool(), y = b.getBool();
			return x < y ? -1 : x > y ? 1 : 0;
		}
		case Variable::INT: {
			const int x = a.getInt(), y = b.getInt();
			return x < y ? -1 : x > y ? 1 : 0;
		}
		case Variable::UINT: {
			const unsigned x = a.getUInt(), y = b.getUInt();
			return x < y ? -1 : x > y ? 1 : 0;
		}
		case Variable::FLOAT: {
			const float x = a.getFloat(), y = b.getFloat();
			return x < y ? -1 : x > y ? 1 : 0;
		}
		case Variable::DOUBLE: {
			const double x = a.getDouble(), y = b.getDouble();
			return x < y ? -1 : x > y ? 1 : 0;
		}
		case Variable::VEC2:
			return a.getVec2() == b.getVec2() ? 0 : 2;
		case Variable::VEC3:
			return a.getVec3() == b.getVec3() ? 0 : 2;
		case Variable::STRING: {
			const int c = strcmp(a.toString().c_str(), b.toString().c_str());
			return c < 0 ? -1 : c > 0 ? 1 : 0;
		}
		default:
			return 2;
	}
}

static Variable integerResult(int op, int x, int y) {
	// Wrap-around arithmetic, computed unsigned so that overflow is defined
	const unsigned ux = (unsigned)x, uy = (unsigned)y;
	switch(op) {
		case Expression::ADD:
			return Variable((int)(ux + uy));
		case Expression::SUBTRACT:
			return Variable((int)(ux - uy));
		case Expression::MULTIPLY:
			return Variable((int)(ux * uy));
		default:
			if(y == 0) {
				logPrint("Error: Division by zero\n");
				return Variable(0);
			}
			// INT_MIN / -1 cannot be represented, so it yields INT_MIN. For comparison, INT_MAX +
			// 1 wraps to INT_MIN above.
			if(x == INT_MIN && y == -1) return Variable(INT_MIN);
			return Variable(x / y);
	}
}

static Variable unsignedResult(int op, unsigned x, unsigned y) {
	Variable r;
	switch(op) {
		case Expression::ADD:
			r.setUInt(x + y);
			break;
		case Expression::SUBTRACT:
			r.setUInt(x - y);
			break;
		case Expression::MULTIPLY:
			r.setUInt(x * y);
			break;
		default:
			// Division by zero is logged and gives 0 instead of trapping.
			if(y == 0) {
				logPrint("Error: Division by zero\n");
				r.setUInt(0);
			} else {
				r.setUInt(x / y);
			}
			break;
	}
	return r;
}

template <class T> static T applyOp(int op, T x, T y) {
	switch(op) {
		case Expression::ADD:
			return x + y;
		case Expression::SUBTRACT:
			return x - y;
		case Expression::MULTIPLY:
			return x * y;
		default:
			// Float and vector division are not checked for zero here.
			return x / y;
	}
}

static Variable arithmetic(int op, const Variable& a, const Variable& b) {
	// The result takes the larger type code of the two operands, as in compareValues.
	const unsigned t = a.getType() > b.getType() ? a.getType() : b.getType();
	switch(t) {
		case Variable::INT:
			return integerResult(op, a.getInt(), b.getInt());
		case Variable::UINT:
			return unsignedResult(op, a.getUInt(), b.getUInt());
		case Variable::FLOAT: {
			Variable r;
			r.setFloat(applyOp(op, a.getFloat(), b.getFloat()));
			return r;
		}
		case Variable::DOUBLE:
			return Variable(applyOp(op, a.getDouble(), b.getDouble()));
		case Variable::VEC2: {
			const vec2 x = a.getVec2(), y = b.getVec2();
			return Variable(vec2(applyOp(op, x.x, y.x), applyOp(op, x.y, y.y)));
		}
		case Variable::VEC3: {
			const vec3 x = a.getVec3(), y = b.getVec3();
			return Variable(vec3(applyOp(op, x.x, y.x), applyOp(op, x.y, y.y), applyOp(op, x.z, y.z)));
		}
		case Variable::STRING: {
			if(op != Expression::ADD) return Variable();
			const String left = a.toString(), right = b.toString();
			// Two strings of 40000 characters make 80000, which is over 65536, so the result is
			// null.
			if(left.length() + right.length() > MAX_STRING_LENGTH) {
				logPrint("Error: String too long\n");
				return Variable();
			}
			return Variable(left + right);
		}
		default:
			return Variable();
	}
}

// Unary operators read only m_b and return early. Every other operator evaluates both sides before
// it switches.
Variable Expression::evaluate(Context& context) {
	switch(m_op) {
		case NONE:
			return getOperand(m_a, context);
		case NOT:
			return Variable(!getOperand(m_b, context).getBool());
		case NEGATE: {
			const Variable v = getOperand(m_b, context);
			switch(v.getType()) {
				case Variable::DOUBLE:
					return Variable(-v.getDouble());
				case Variable::FLOAT: {
					Variable r;
					r.setFloat(-v.getFloat());
					return r;
				}
				case Variable::BOOL:
				case Variable::INT:
				case Variable::UINT:
					// Negating through unsigned keeps INT_MIN as INT_MIN instead of overflowing.
					// Bools and unsigned values come out as int.
					return Variable((int)(0u - (unsigned)v.getInt()));
				default:
					return Variable();
			}
		}
		default:
			break;
	}

	// The left side of an assignment is read as a value too; a plain name has nothing to
	// show for it but the cost of a copy
	const bool plainTarget =
	    (m_op == ASSIGN || m_op == APPEND) && (m_a.kind == Operand::NAME || m_a.kind == Operand::PATH);
	const Variable a = plainTarget ? Variable() : getOperand(m_a, context);
	// The name part of a member access is no value; as a call it is made below on a's member
	const Variable b = m_op == MEMBER ? Variable() : getOperand(m_b, context);
	switch(m_op) {
		case ASSIGN: {
			// b was evaluated above, before this reference is taken, so nothing the right side
			// creates can move the target's storage afterwards.
			Variable& target = resolveOperand(m_a, context);
			target = b;
			return Variable(target);
		}
		case APPEND: {
			Variable& target = resolveOperand(m_a, context);
			// An array gets b at its end. A null becomes a one-element array. An object becomes
			// the array [previous, b]. Any other type is left unchanged, and b is returned in
			// every case.
			if(target.isArray()) {
				target[target.size()] = b;
			} else if(target.isNull()) {
				if(target.makeArray()) target[0u] = b;
			} else if(target.isObject()) {
				const Variable previous = target;
				if(target.setType(Variable::ARRAY)) {
					target[0u] = previous;
					target[1u] = b;
				}
			}
			return b;
		}
		case OR:
			// Both sides were already evaluated, so OR and AND do not short-circuit: calls on the
			// right still run.
			return Variable(a.getBool() || b.getBool());
		case AND:
			return Variable(a.getBool() && b.getBool());
		case EQUAL:
			return Variable(compareValues(a, b) == 0);
		case NOT_EQUAL:
			return Variable(compareValues(a, b) != 0);
		case GREATER:
			// Only a strict 1 counts as greater, so unordered values (2) are not greater.
			return Variable(compareValues(a, b) == 1);
		case GREATER_EQUAL:
			return Variable(compareValues(a, b) >= 0);
		case LESS:
			return Variable(compareValues(a, b) < 0);
		case LESS_EQUAL:
			return Variable(compareValues(a, b) <= 0);
		case ADD:
		case SUBTRACT:
		case MULTIPLY:
		case DIVIDE:
			return arithmetic(m_op, a, b);
		case INDEX:
			// A numeric key reads an array element. Any other key is read as a member path string,
			// so "a.b" descends two levels.
			if(a.isArray() && b.isNumber()) return a.getChild((unsigned)b.getInt());
			return a.getPath(b.toString().c_str());
		case MEMBER: {
			if(m_b.kind == Operand::EXPRESSION && m_b.expression->m_op == CALL) {
				// a.m(x): the name part of the access is a call of the member m
				const Expression* call = m_b.expression;
				const Variable function = readMember(a, call->m_a);
				if(!function.isFunction()) {
					logPrint("Error: %s is not a function\n", printableName(operandToString(call->m_a)));
					return Variable();
				}
				const ArgumentList* arguments = call->m_b.kind == Operand::ARGUMENTS ? call->m_b.arguments : nullptr;
				return callFunction(arguments, function.getFunction(), context);
			}
			return readMember(a, m_b);
		}
		case CALL:
			if(!a.isFunction()) {
				logPrint("Error: %s is not a function\n", printableName(operandToString(m_a)));
				return Variable();
			}
			return callFunction(m_b.kind == Operand::ARGUMENTS ? m_b.arguments : nullptr, a.getFunction(), context);
		default:
			return Variable();
	}
}

Variable Conditional::evaluate(Context& context) {
	const bool condition = getOperand(m_a, context).getBool();
	// Only the chosen branch is evaluated.
	return getOperand(condition ? m_b : m_c, context);
}

// When the block opens its own scope, the value returned is that scope object, holding the block's
// local variables. Otherwise it is null, and statement values serve only as the value handed to
// m_flow.
Variable Block::evaluate(Context& context) {
	Variable result;
	if(m_newScope) {
		result.makeObject();
		if(!context.push(result, m_boundary)) {
			stopTooDeep(context);
			return Variable();
		}
	}
	Variable last;
	for(int i = 0; i < m_count; ++i) {
		// A halt ends the run: nothing more is evaluated on the way out
		if(context.flow() == FLOW_HALT) break;
		last = m_statements[i]->evaluate(context);
		// Any flow code set by a statement, such as a return, stops the remaining statements.
		if(context.flow() != FLOW_NONE) break;
	}
	if(m_newScope) context.pop();
	// The block's own flow, for example FLOW_RETURN on a function body, is applied only if no
	// statement already set one.
	if(m_flow != FLOW_NONE && context.flow() == FLOW_NONE) context.setFlow(m_flow, last);
	return result;
}

Variable ArrayBlock::evaluate(Context& context) {
	Variable result;
	result.makeArray();
	// Each element is evaluated in order into index i. Flow codes are not checked here.
	for(int i = 0; i < m_count; ++i) result[(unsigned)i] = m_statements[i]->evaluate(context);
	return result;
}

Variable Expression::callFunction(const ArgumentList* arguments, Function* function, Context& context) {
	if(!function || context.flow() == FLOW_HALT) return Variable();
	// countCall limits the total number of calls, so runaway recursion halts the run.
	if(!context.countCall()) {
		logPrint("Error: Too many function calls\n");
		context.setFlow(FLOW_HALT);
		return Variable();
	}
	// The function stays alive through the call even when its body reassigns its name
	Variable keep;
	keep.setFunction(function);
	Variable scope;
	const int count = arguments ? arguments->m_count : 0;
	// Arguments are evaluated in the caller's scopes before the push. Arguments past the parameter
	// count are never evaluated, and parameters without an argument stay absent from the scope.
	for(int i = 0; i < count && i < function->m_paramCount; ++i) {
		const Variable value = arguments->m_items[i]->evaluate(context);
		scope[(unsigned)function->m_params[i]] = value;
	}
	if(!context.push(scope, false)) {
		stopTooDeep(context);
		return Variable();
	}
	Variable result = function->call(context);
	context.pop();
	return result;
}

Variable Function::call(Context& context) {
	// Resetting the flow afterwards keeps a return from escaping into the caller. A halt survives
	// the reset because setFlow ignores changes once halted.
	Block::evaluate(context);
	Variable result;
	if(context.flow() == FLOW_RETURN) result = context.returnValue();
	context.setFlow(FLOW_NONE);
	return result;
}

// ---------------------------------------------------------------------------------------------
// Printing

String quoteString(const Variable& value) {
	// String contents are wrapped in quotes as they are, without escaping.
	if(value.isString()) return String("\"", value.getString() ? value.getString() : "") + "\"";
	return value.format(1, false, true, 0);
}

String Expression::operandToString(const Operand& operand) {
	switch(operand.kind) {
		case Operand::NAME:
			return String(idToName(operand.id));
		case Operand::PATH: {
			std::string text;
			// Path ids are joined with dots, giving text such as "a.b.c".
			for(int i = 0; operand.path[i] >= 0; ++i) {
				if(i) text += '.';
				text += idToName((unsigned)operand.path[i]);
			}
			return String(text.c_str());
		}
		case Operand::CONSTANT:
			return quoteString(*operand.constant);
		case Operand::EXPRESSION:
			return operand.expression->toString();
		default:
			return String();
	}
}

String Expression::toString() const {
	switch(m_op) {
		case NONE:
			return operandToString(m_a);
		case NOT:
			return "!" + operandToString(m_b);
		case INDEX:
			return operandToString(m_a) + "[" + operandToString(m_b) + "]";
		case CALL: {
			std::string text = operandToString(m_a).c_str();
			text += '(';
			if(m_b.kind == Operand::ARGUMENTS) {
				for(int i = 0; i < m_b.arguments->m_count; ++i) {
					if(i) text += ',';
					text += m_b.arguments->m_items[i]->toString().c_str();
				}
			}
			text += ')';
			return String(text.c_str());
		}
		// Binary operators print infix. A side whose own operator binds more loosely is wrapped,
		// so a sum under a product prints as "(a+b)*c".
		default: {
			const int precedence = printPrecedence[m_op];
			std::string text;
			for(int side = 0; side < 2; ++side) {
				const Operand& operand = side ? m_b : m_a;
				if(side) text += opText[m_op];
				const bool wrap =
				    operand.kind == Operand::EXPRESSION && printPrecedence[operand.expression->m_op] < precedence;
				if(wrap) text += '(';
				text += operandToString(operand).c_str();
				if(wrap) text += ')';
			}
			return String(text.c_str());
		}
	}
}

String Conditional::toString() const {
	std::string text = "(";
	text += operandToString(m_a).c_str();
	text += " ? ";
	text += operandToString(m_b).c_str();
	text += " : ";
	text += operandToString(m_c).c_str();
	text += ')';
	return String(text.c_str());
}

String Block::toString() const {
	std::string text = "{\n";
	for(int i = 0; i < m_count; ++i) {
		text += m_statements[i]->toString().c_str();
		text += '\n';
	}
	text += '}';
	return String(text.c_str());
}

String ArrayBlock::toString() const {
	std::string text = "[";
	for(int i = 0; i < m_count; ++i) {
		if(i) text += ", ";
		text += m_statements[i]->toString().c_str();
	}
	text += ']';
	return String(text.c_str());
}

String Function::toString(bool withBody) const {
	std::string text = "function(";
	for(int i = 0; i < m_paramCount; ++i) {
		if(i) text += ", ";
		text += idToName((unsigned)m_params[i]);
	}
	text += ')';
	// The body text comes from Block::toString, so it prints as braces with one statement per
	// line.
	if(withBody) text += Block::toString().c_str();
	return String(text.c_str());
}

} // namespace script
