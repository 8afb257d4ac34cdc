// Expressions compiled and printed back, and the messages of malformed text.
#include "script_helpers.h"

#include <memory>

using script::Variable;
using script_testing::print;
using script_testing::run;

namespace {

// Checks the script parser in three ways. Expressions are compiled and printed back through
// toString, and the printed text shows which grouping the parser chose. Whole scripts go through
// the shared run helper, which compares the captured log and the resulting root. The lower-level
// scanners for keywords, line numbers, literals and name paths are called directly. Table rows
// feed gtest parameterised suites, and logs come from stdout with colour codes removed, so
// expected logs are plain text with one line per message. Each Printed row pairs source text with
// the exact text toString must return.
struct Printed {
	const char* text;
	const char* tree;
};

// The printer wraps a sub-expression only when its operator prints with lower precedence,
// so the printed text shows how the parser grouped
const Printed printed[] = {
    {"a-(b-c)", "a-b-c"},
    {"!x", "!x"},
    {"x = (c ? 1 : 2)", "x=((c ? 1 : 2))"},
    {"x = c ? 1 : 2", "(x=c ? 1 : 2)"},
    {"list[] = 5", "list[] =5"},
    {"list [ \t] \n = 5", "list[] =5"},
    {"f = function(a) { return a }", "f=function(a)"},
    {"(a*b)/c", "(a*b)/c"},
    {"a*(b+c)", "a*(b+c)"},
    {"a+b*c", "a+b*c"},
    {"-(a+b)", "-(a+b)"},
    {"-a*b", "-a*b"},
    {"!a==b", "!a==b"},
    {"f(a, b) + 1", "(f(a,b))+1"},
    {"f(x)(y)", "f(x)(y)"},
    {"a[i](x)", "a[i(x)]"},
    {"a[i][j]", "a[i][j]"},
    {"a[i].m", "a[i].m"},
    {"a .b", "a.b"},
    {"a.b.c", "a.b.c"},
    {"x = (1, 2)", "x=(1, 2)"},
    {"x = ( 1 , 2 , 3 )", "x=(1, 2, 3)"},
    {"(1)", "1"},
    {"x = [1, \"a\", [2]]", "x=([1, \"a\", [2]])"},
    {"x = [1,]", "x=([1])"},
    {"x = []", "x=([])"},
    {"x = { a = 1; b = 2 }", "x=({\na=1\nb=2\n})"},
    {"x = 1e3", "x=1000"},
    {"x = -2.5", "x=-2.5"},
    {"x = 1 - -y", "x=1--y"},
    {"true1", "true1"},
    {"x = True", "x=true"},
    {"x = 'q'", "x=\"q\""},
    {"a = b = c", "a=b=c"},
    {"a || b && c", "a||b&&c"},
    {"x = a >= b", "x=a>=b"},
    {"x = a <= b != c", "x=a<=b!=c"},
    {"x = 1 + ", "x=1+"},
    {"x = 1 // the rest", "x=1"},
    {"f = function(a, b) { c = a; return c }", "f=function(a, b)"},
};

// Parameter fixture: each row of printed becomes one test instance.
class Printing : public testing::TestWithParam<Printed> {};

TEST_P(Printing, PrintsTheTreeBack) {
	const Printed& p = GetParam();
	script_testing::startLog();
	// The log is captured around compilation alone, so any message logged while parsing an
	// accepted row makes the last check fail.
	std::unique_ptr<script::Expression> e(script::compileExpression(p.text, true));
	const std::string log = script_testing::endLog();
	ASSERT_NE(e, nullptr) << p.text;
	// toString returns a script String, and c_str turns it into std::string so gtest compares text
	// rather than pointers.
	EXPECT_EQ(std::string(e->toString().c_str()), p.tree) << p.text;
	EXPECT_EQ(log, "") << p.text;
}

// ValuesIn over the array yields one test per row.
INSTANTIATE_TEST_SUITE_P(Expressions, Printing, testing::ValuesIn(printed));

// Besides the printed body, a literal whose block ends in return must have m_flow set to
// FLOW_RETURN. Empty text and a null pointer both compile to no expression.
TEST(Printing, FunctionsPrintTheirBody) {
	std::unique_ptr<script::Function> f(script::compileFunctionLiteral("function(a, b) { return a + b }"));
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(std::string(f->toString().c_str()), "function(a, b){\na+b\n}");
	EXPECT_EQ(f->m_flow, script::FLOW_RETURN);
	EXPECT_EQ(script::compileExpression("", true), nullptr);
	EXPECT_EQ(script::compileExpression(nullptr, true), nullptr);
}

// One row per malformed script: the text, the exact log it must produce, and the one-line print of
// root after the script has run.
struct Malformed {
	const char* text;
	const char* log;
	const char* tree; // what the statements before the fault did
};

// An empty log with a filled tree marks text the parser accepts anyway. Examples are a list left
// open at the end of text, or a statement with no variable on its left, which is skipped while
// later statements still run. Line numbers count from zero, and a leading newline is not counted.
const Malformed malformed[] = {
    {"x = +1", "Error: Unexpected operator on line 0\n", "{}"},
    {"x = 1 = 2", "Error: Unexpected '=' on line 0\n", "{}"},
    {"x = (1, 2, 3, 4)", "Error: Missing ')' on line 0\n", "{}"},
    {"a = [1]; a[\n] = 5", "Error: Invalid subtext on line 0\n", "{ a = [1] }"},
    {"x = a[1", "Error: Expected ']' on line 0\n", "{}"},
    {"x = [ ]", "Error: Expected expression on line 0\n", "{}"},
    {"x = [1, ]", "Error: Expected expression on line 0\n", "{}"},
    {"x = [1 2]", "Error: Expected ] on line 0\n", "{}"},
    {"x = [1, 2", "", "{ x = [1, 2] }"},
    {"x = f(", "Error: - on line 0\n", "{}"},
    {"x = c ? 1", "Error: Expected a ':' on line 0\n", "{}"},
    {"x = c ? : 2", "Error: Unexpected ? on line 0\n", "{}"},
    {"x = c ? 1 :", "Error: Expected expression on line 0\n", "{}"},
    {"y = 1; x = { a = 1", "Error: Missing '}' on line 0\n", "{ y = 1 }"},
    {"y = 1; x = { a = { b = 1 } z = 2", "Error: Missing '}' on line 0\n", "{ y = 1 }"},
    {"x = 1\ny = 2\nz = +3", "Error: Unexpected operator on line 2\n", "{ x = 1 y = 2 }"},
    {"\nx = +3", "Error: Unexpected operator on line 0\n", "{}"},
    {"a = x .1", "Error: Expected variable name on line 0\n", "{}"},
    {"x = .b", "", "{ x = null }"},
    {"x = 1; [] = 5; y = 2", "", "{ x = 1 y = 2 }"},
    {"x = f(1, 2, 3, 4, 5, 6, 7, 8, 9)", "Error: Too many arguments on line 0\n", "{}"},
    {"f = function x", "Error: Function expects parameter list\n", "{ f = null }"},
    {"f = function(1) {}", "Error: Expected parameter name\n", "{ f = 1 }"},
    {"f = function(a b) {}", "Error: Expected ')'\nError: Missing ')' on line 0\n", "{}"},
    {"f = function(a", "Error: Expected ')'\nError: Missing ')' on line 0\n", "{}"},
    {"f = function(a)", "Error: Expected block\n", "{ f = null }"},
    {"f = function(a) { x = 1", "Error: Missing '}' on line 0\n", "{}"},
};

class Malformation : public testing::TestWithParam<Malformed> {};

// A fresh root per row, so what one script assigns never reaches another row.
TEST_P(Malformation, LogsAndKeepsWhatParsed) {
	const Malformed& m = GetParam();
	Variable root;
	// run compiles and runs in one go and returns the whole captured log, so running must not add
	// messages either.
	EXPECT_EQ(run(m.text, root), m.log) << m.text;
	EXPECT_EQ(print(root), m.tree) << m.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, Malformation, testing::ValuesIn(malformed));

// Builds a function literal with count parameters named p0, p1 and so on. For count 3 the text is
// f = function(p0, p1, p2) { return p0 }.
std::string parameters(int count) {
	std::string text = "f = function(";
	for(int i = 0; i < count; ++i) text += (i ? ", p" : "p") + std::to_string(i);
	return text + ") { return p0 }";
}

// 19 parameters are accepted and counted. The 20-parameter case checks only the start of the log,
// since more messages may follow, and checks that f was not left holding a function.
TEST(Malformation, NineteenParametersAtMost) {
	Variable root;
	EXPECT_EQ(run(parameters(19).c_str(), root), "");
	EXPECT_EQ(root.getChild("f").getFunction()->m_paramCount, 19);
	Variable other;
	const std::string log = run(parameters(20).c_str(), other);
	// rfind from position 0 can only match at the start, so a result of 0 means the log begins
	// with that text.
	EXPECT_EQ(log.rfind("Error: unction has too many arguments", 0), 0u) << log;
	EXPECT_FALSE(other.getChild("f").isFunction());
}

TEST(Malformation, DeepTextIsRefused) {
	// 150 opening parentheses exceed the nesting limit. The log must begin with the depth error,
	// and nothing is assigned, not even y after the semicolon.
	const std::string groups = "x = " + std::string(150, '(') + "1" + std::string(150, ')') + "; y = 1";
	Variable root;
	std::string log = run(groups.c_str(), root);
	EXPECT_EQ(log.rfind("Error: Nesting too deep on line 0\nError: - on line 0\n", 0), 0u);
	EXPECT_EQ(print(root), "{}");

	std::string sum = "x = 1";
	// 300 additions are refused as too complex even though their nesting stays shallow.
	for(int i = 0; i < 300; ++i) sum += " + 1";
	Variable root2;
	EXPECT_EQ(run(sum.c_str(), root2), "Error: Expression too complex on line 0\n");
	EXPECT_EQ(print(root2), "{}");

	std::string chain = "x = a";
	// Twenty products of negated operands are refused too, far short of the 300 plain additions
	// above.
	for(int i = 0; i < 20; ++i) chain += " * -a";
	Variable root3;
	EXPECT_EQ(run(chain.c_str(), root3), "Error: Expression too complex on line 0\n");

	// Unclosed braces nested deeply fail once, at once
	std::string unclosed = "y = 1;";
	// Each round opens one object and one function body, 30 unclosed braces in all. The log must
	// hold a single message, and y, set before them, survives.
	for(int i = 0; i < 15; ++i) unclosed += " a = { b = 1; f = function(p) {";
	Variable root5;
	EXPECT_EQ(run(unclosed.c_str(), root5), "Error: Missing '}' on line 0\n");
	EXPECT_EQ(print(root5), "{ y = 1 }");

	// A realistic nesting depth parses
	const std::string nested = "x = {a = {b = {c = {d = [[(1 + (2 * (3)))]]}}}}";
	// This depth stays within both limits, and the stored list holds 7, the value of 1 + (2 * 3).
	Variable root4;
	EXPECT_EQ(run(nested.c_str(), root4), "");
	EXPECT_EQ(print(root4), "{ x = { a = { b = { c = { d = [[7]] } } } } }");
}

TEST(Parsing, WordsAndLines) {
	const char* s = "true1";
	// matchKeyword moves the cursor only on a whole-word match: true1 leaves it where it was, and
	// return; leaves it on the semicolon.
	EXPECT_FALSE(script::matchKeyword(s, "true"));
	EXPECT_EQ(s, std::string("true1"));
	const char* t = "return;";
	EXPECT_TRUE(script::matchKeyword(t, "return"));
	EXPECT_EQ(*t, ';');
	const char* text = "\na\nb\nc";
	EXPECT_EQ(script::lineNumber(text, text), 0);
	// text + 4 is past the second newline, giving 1, because the newline at text[0] is not
	// counted.
	EXPECT_EQ(script::lineNumber(text, text + 2), 0); // the first character is never counted
	EXPECT_EQ(script::lineNumber(text, text + 4), 1);
	const char* c = "  // one\n /* two */ x";
	// Skips line comments, block comments and the spaces around them, stopping on the first code
	// character.
	script::skipWhitespaceAndComments(c);
	EXPECT_EQ(*c, 'x');
}

TEST(Parsing, Literals) {
	// Each row holds the text, the quoted print of the parsed value (or null where no literal may
	// be found), and how many characters a successful parse consumes.
	struct {
		const char* text;
		const char* value; // printed, or null for no literal
		int consumed;
	} literals[] = {
	    {"\"a b\"x", "\"a b\"", 5},
	    {"'it'", "\"it\"", 4},
	    {"\"open", nullptr, 0},
	    {"(1, 2)", "(1, 2)", 6},
	    {"(1,2,3)", "(1, 2, 3)", 7},
	    {"(1)", nullptr, 0},
	    {"(1, x)", nullptr, 0},
	    {"(1, 2, 3, 4)", nullptr, 0},
	    {"-2.5e1", "-25", 6},
	    {"0x10", "16", 4},
	    {".5", nullptr, 0},
	    {"- 1", nullptr, 0},
	    {"True", "true", 4},
	    {"false)", "false", 5},
	    {"truex", nullptr, 0},
	    {"1e99999", "inf", 7},
	    // Just below the largest float: still a finite value, not infinity
	    {"3.4028234663e38", "3.40282e+38", 15},
	    {"-3.4028234663e38", "-3.40282e+38", 16},
	};
	for(const auto& l : literals) {
		const char* cursor = l.text;
		std::unique_ptr<Variable> v(script::parseLiteral(cursor));
		// On failure the cursor must stay where it started, even when the leading characters
		// looked like a literal.
		if(!l.value) {
			EXPECT_EQ(v, nullptr) << l.text;
			EXPECT_EQ(cursor, l.text) << l.text;
			continue;
		}
		ASSERT_NE(v, nullptr) << l.text;
		EXPECT_EQ(std::string(script::quoteString(*v).c_str()), l.value) << l.text;
		EXPECT_EQ(cursor - l.text, l.consumed) << l.text;
		// Numeric literals, hexadecimal and exponent forms included, are stored as FLOAT. A value
		// above the float range prints inf, while one just below it stays finite.
		if(v->isNumber()) {
			EXPECT_EQ(v->getType(), Variable::FLOAT) << l.text;
		}
	}
}

TEST(Parsing, NamePaths) {
	const char* s = "a.b.c + 1";
	// Returns a new[] array of name ids ended by -1, which the caller frees with delete[].
	int* path = script::parseNamePath(s);
	ASSERT_NE(path, nullptr);
	EXPECT_EQ(path[0], (int)script::nameToId("a"));
	EXPECT_EQ(path[1], (int)script::nameToId("b"));
	EXPECT_EQ(path[2], (int)script::nameToId("c"));
	EXPECT_EQ(path[3], -1);
	EXPECT_EQ(*s, ' ');
	delete[] path;
	const char* trailing = "a..b";
	// The second dot ends the path after a and leaves the cursor on that dot, so the array holds
	// one id and then -1.
	path = script::parseNamePath(trailing);
	ASSERT_NE(path, nullptr);
	EXPECT_EQ(path[1], -1);
	EXPECT_EQ(*trailing, '.');
	delete[] path;
	const char* none = "1a";
	// Text that starts with a digit is no name, so no array is returned.
	EXPECT_EQ(script::parseNamePath(none), nullptr);
}

} // namespace
