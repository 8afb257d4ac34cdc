// Syntax trees of the script language and their evaluation.
// Every node evaluates to a Variable against a Context, the stack of scopes of one run, and
// prints itself back as text. A Function is a node and also a value: Variables of type
// FUNCTION count it, and the last of them deletes it.
#pragma once

#include "script/string.h"
#include "script/variable.h"

namespace script {

class Expression;
class ArgumentList;
class Context;
class Function;

enum Flow { FLOW_NONE = 0, FLOW_RETURN = 1, FLOW_BREAK = 2, FLOW_CONTINUE = 3, FLOW_HALT = 4 };

// One operand of a node. A plain record: the owning node clears it.
struct Operand {
	enum Kind { NONE = 0, NAME = 1, PATH = 2, CONSTANT = 3, EXPRESSION = 4, ARGUMENTS = 5 };

	int kind;
	union {
		unsigned id;             // NAME
		int* path;               // PATH: ids ended by -1 (new[])
		Variable* constant;      // CONSTANT
		Expression* expression;  // EXPRESSION
		ArgumentList* arguments; // ARGUMENTS
		void* pointer;
	};

	Operand() : kind(NONE), pointer(nullptr) {}
	// Frees the payload by kind; the operand becomes NONE
	void clear();
	// Takes the other's payload; the other becomes NONE
	void take(Operand& other);
	bool empty() const { return kind == NONE; }
};

class Expression {
public:
	enum Op {
		NONE = 0,
		ASSIGN = 1,
		APPEND = 2,
		OR = 3,
		AND = 4,
		EQUAL = 5,
		NOT_EQUAL = 6,
		GREATER = 7,
		GREATER_EQUAL = 8,
		LESS = 9,
		LESS_EQUAL = 10,
		NOT = 11,
		ADD = 12,
		SUBTRACT = 13,
		NEGATE = 14,
		MULTIPLY = 15,
		DIVIDE = 16,
		INDEX = 17,
		MEMBER = 18,
		CALL = 19,
	};

	Expression() : m_op(NONE), m_depth(1) {}
	virtual ~Expression();
	virtual Variable evaluate(Context& context);
	virtual String toString() const;

	// Value of an operand: names are found in every scope, constants copied, nodes evaluated
	static Variable getOperand(const Operand& operand, Context& context);
	// Write target of an operand, created when missing; the read-only null Variable when the
	// operand is not assignable
	static Variable& resolveOperand(const Operand& operand, Context& context);
	static Variable callFunction(const ArgumentList* arguments, Function* function, Context& context);
	static String operandToString(const Operand& operand);

	Operand m_a;
	Operand m_b;
	int m_op;
	// Height of the tree below and including this node, kept by the parser so that deep trees
	// are refused before evaluation or printing could exhaust the stack
	int m_depth;
};

// c ? a : b. Operand A is the condition, operand B the true branch.
class Conditional : public Expression {
public:
	~Conditional() override;
	Variable evaluate(Context& context) override;
	String toString() const override;

	Operand m_c; // the false branch
};

// Statements run in order; a braced block builds an object in a scope of its own.
class Block : public Expression {
public:
	Block()
	    : m_statements(nullptr), m_count(0), m_newScope(true), m_boundary(false), m_flow(FLOW_NONE), m_capacity(0) {}
	~Block() override;
	Variable evaluate(Context& context) override;
	String toString() const override;
	void add(Expression* statement);
	// Hands the statements to another block and forgets them
	void moveStatementsTo(Block& other);

	Expression** m_statements;
	int m_count;
	bool m_newScope;
	bool m_boundary;
	int m_flow;

private:
	int m_capacity;
};

// Elements of an array literal, kept as the statements.
class ArrayBlock : public Block {
public:
	Variable evaluate(Context& context) override;
	String toString() const override;
};

class ArgumentList {
public:
	static constexpr int MAX_ARGUMENTS = 8;
	ArgumentList() : m_count(0), m_items(nullptr) {}
	~ArgumentList();
	void add(Expression* item);

	int m_count;
	Expression** m_items;
};

// A function value: the body and its parameter names. Owned by the Variables that hold it.
class Function : public Block {
public:
	static constexpr int MAX_PARAMETERS = 19;
	Function();
	~Function() override;
	Variable evaluate(Context& context) override { return call(context); }
	String toString() const override { return toString(true); }
	virtual String toString(bool withBody) const;
	Variable call(Context& context);
	void setParameters(int count, const int* ids);

	void addRef() { ++m_refCount; }
	void release() {
		if(--m_refCount <= 0) delete this;
	}
	int refCount() const { return m_refCount; }

	// A function whose body is the single node, returning its value
	static Function* fromExpression(Expression* node, int argc, const char* const* argv);

	int m_paramCount;
	int* m_params;
	int m_refCount;
};

// The evaluation state of one run: scope 0 is the caller's root, 1 to 14 nested scopes,
// slot 15 holds the returned value.
class Context {
public:
	static constexpr int SCOPE_SLOTS = 16;
	static constexpr int RETURN_SLOT = 15;
	static constexpr int MAX_DEPTH = 14;
	// Function calls one run may make before it is stopped
	static constexpr unsigned MAX_CALLS = 1000000;

	Context();
	Context(const Variable& root);
	~Context();
	Context(const Context&) = delete;
	Context& operator=(const Context&) = delete;

	Variable& find(unsigned id);
	Variable& find(const int* path);
	Variable& find(const VariablePath& path);
	Variable& find(const char* path);
	// Like find, but no scope outside the innermost boundary scope is searched
	Variable& lookup(unsigned id);
	Variable& lookup(const int* path);
	Variable& assign(unsigned id, const Variable& value);
	Variable& assign(const int* path, const Variable& value);
	Variable& assign(const char* path, const Variable& value);

	// False, changing nothing, when all nested scopes are in use
	bool push(const Variable& scope, bool boundary);
	void pop();
	Variable& scope() { return m_scopes[m_depth]; }
	int depth() const { return m_depth; }
	Variable& returnValue() { return m_scopes[RETURN_SLOT]; }
	int flow() const { return m_flow; }
	// A halt is never undone
	void setFlow(int code, const Variable& value = Variable());
	// Counts one call; false once the run has used up its calls
	bool countCall() { return ++m_calls <= MAX_CALLS; }

private:
	Variable* m_scopes;
	int m_depth;
	int m_flow;
	int m_boundaryMask;
	int m_currentBit;
	unsigned m_calls;
};

// 0 equal, 1 greater, -1 less, 2 incomparable
int compareValues(const Variable& a, const Variable& b);
// A string in double quotes, anything else as printed with depth 1
String quoteString(const Variable& value);

} // namespace script
