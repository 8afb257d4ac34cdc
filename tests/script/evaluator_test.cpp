// Scripts run into an empty root; the root is printed on one line, the log compared whole.
#include "script_helpers.h"

#include <climits>

using script::Variable;
using script_testing::print;
using script_testing::run;

namespace {

struct Case {
	const char* text;
	const char* tree;
	const char* log;
};

const Case cases[] = {
    // Literals: every number is a FLOAT
    {"x = 1", "{ x = 1 }", ""},
    {"x = 1.5; y = -2; z = 1e3; h = 0x10", "{ h = 16 x = 1.5 y = -2 z = 1000 }", ""},
    {"x = true; y = False; z = True", "{ x = true y = false z = true }", ""},
    // Blocks build objects; only a block after "=" keeps its names to itself
    {"x = { a = 1; b = a + 1 }", "{ x = { a = 1 b = 2 } }", ""},
    {"a = 5; { a = 1 }", "{ a = 1 }", ""},
    {"a = 5; x = { a = 1; b = a }", "{ a = 5 x = { a = 1 b = 1 } }", ""},
    {"a = 5; x = { b = a }", "{ a = 5 x = { b = 5 } }", ""},
    {"x = {}", "{ x = {} }", ""},
    // Precedence follows the operator codes
    {"x = 2 + 3 * 4; y = 2 * 3 + 4; z = 8 - 2 - 1; w = 1 - -2", "{ w = 3 x = 14 y = 10 z = 5 }", ""},
    {"x = 3 > 2 < 1", "{ x = true }", ""},
    {"x = 1 == 2 != 2", "{ x = false }", ""},
    {"x = !0 + 1", "{ x = false }", ""},
    // Conditionals: the assignment binds tighter unless the conditional is in parentheses
    {"c = true; x = c ? 1 : 2", "{ c = true x = true }", ""},
    {"c = false; x = (c ? 1 : 2); y = (!c ? \"yes\" : \"no\")", "{ c = false x = 2 y = \"yes\" }", ""},
    // Strings
    {"x = \"ab\" + 1; y = 1 + \"ab\"; z = \"ab\" - 1", "{ x = \"ab1\" y = \"1ab\" z = null }", ""},
    {"s = \"a\\nb\"", "{ s = \"a\\nb\" }", ""},
    {"s = 'say \"hi\"'; t = \"it's\"; e = ''", "{ e = \"\" s = \"say \"hi\"\" t = \"it's\" }", ""},
    {"m = \"two\nlines\"", "{ m = \"two\nlines\" }", ""},
    {"x = \"v\" + (1, 2)", "{ x = \"v(1, 2)\" }", ""},
    // Comparisons: mixed types compare in the larger type
    {"x = 10 == \"10\"; a = [1]; y = a == a; z = n == m; u = n >= 1; v = n <= 1",
     "{ a = [1] u = true v = false x = true y = false z = true }", ""},
    {"o = {}; p = o; x = o == p; y = o == {}", "{ o = {} p = {} x = true y = false }", ""},
    {"x = \"b\" > \"a\"; y = \"a\" < \"ab\"", "{ x = true y = true }", ""},
    {"x = true + true; y = true + 1", "{ x = null y = 2 }", ""},
    {"x = 1 && 0; y = 0 || \"a\"", "{ x = false y = true }", ""},
    // Appends
    {"list = []; list[] = 1; list[] = 2", "{ list = [1, 2] }", ""},
    {"fresh[] = 1", "{ fresh = [1] }", ""},
    {"n = 5; n[] = 1", "{ n = 5 }", ""},
    {"m = { a = 1 }; m[] = 2", "{ m = [{ a = 1 }, 2] }", ""},
    // Functions: arguments, returns, dynamic scopes
    {"f = function(p) { return p * 2 }; y = f(3); z = f()", "{ f = function(p) y = 6 z = 0 }", ""},
    {"f = function(a, b) { return a + b }; x = f(1, 2, 3)", "{ f = function(a, b) x = 3 }", ""},
    {"f = function(a, b) { return b }; b = 9; x = f(1)", "{ b = 9 f = function(a, b) x = 9 }", ""},
    {"f = function(v) { r = v }; x = f(4)", "{ f = function(v) x = null }", ""},
    {"f = function(a) { a + 1; return }; x = f(1)", "{ f = function(a) x = 2 }", ""},
    {"f = function() { return 1; 2; 3 }; x = f()", "{ f = function() x = 1 }", ""},
    {"f = function() { break; 5 }; x = f()", "{ f = function() x = null }", ""},
    {"f = function() { return k }; g = function(k) { return f() }; x = g(7)",
     "{ f = function() g = function(k) x = 7 }", ""},
    {"f = function(n) { return n > 1 ? \"big\" : \"small\" }; a = f(2); b = f(0)",
     "{ a = \"big\" b = \"small\" f = function(n) }", ""},
    {"f = function() { halt }; a = 1; f(); b = 2", "{ a = 1 f = function() }", ""},
    {"f = function() { returnValue = 3; return returnValue }; x = f()", "{ f = function() x = 3 }", ""},
    {"f = function(g) { return g(2) }; h = function(n) { return n + 1 }; x = f(h)",
     "{ f = function(g) h = function(n) x = 3 }", ""},
    {"log = {}; f = function() { log.hit = 1 }; y = (false ? f() : 2); f()",
     "{ f = function() log = { hit = 1 } y = 2 }", ""},
    {"x = g(1)", "{ x = null }", "Error: g is not a function\n"},
    {"o = { f = function(a) { return a + 1 } }; x = o .f(2)", "{ o = { f = function(a) } x = 3 }", ""},
    // Vectors
    {"v = (1, 2); w = ( 1 , 2 , 3 ); u = v + 1; t = v * (2, 3); s = w * 2; r = v + w",
     "{ r = (2, 4, 3) s = (2, 4, 6) t = (2, 6) u = (2, 3) v = (1, 2) w = (1, 2, 3) }", ""},
    {"v = (1, 2); u = v; u.x = 5", "{ u = (5, 2) v = (1, 2) }", ""},
    // Arrays, indices, members and paths
    {"a = [1, \"s\", (1, 2), [2], {k = 1}]", "{ a = [1, \"s\", (1, 2), [2], { k = 1 }] }", ""},
    {"a = [10, 20, 30]; x = a[1]; y = a[5]; o = { p = { q = 7 } }; z = o[\"p.q\"]",
     "{ a = [10, 20, 30] o = { p = { q = 7 } } x = 20 y = null z = 7 }", ""},
    {"o = {}; o[3] = 4; x = o[3]; o[\"k\"] = 5", "{ o = { 3 = 4 k = 5 } x = 4 }", ""},
    {"a[2] = 5", "{ a = [null, null, 5] }", ""},
    {"o = { a = { b = 1 } }; x = o .a.b; o .c = 3", "{ o = { a = { b = 1 } c = 3 } x = 1 }", ""},
    {"a.b.c = 1", "{ a = { b = { c = 1 } } }", ""},
    {"x = { y = 1 }; z = x; z.w = 2", "{ x = { w = 2 y = 1 } z = { w = 2 y = 1 } }", ""},
    {"a = [1, 2]; x = a .b", "{ a = [1, 2] x = null }", ""},
    // Types change freely on plain variables
    {"x = 1; x = \"s\"; y = \"s\"; y = (1, 2)", "{ x = \"s\" y = (1, 2) }", ""},
    // Comments
    {"x = 1 // note\ny = 2", "{ x = 1 y = 2 }", ""},
    {"x = 1 + // note\n2", "{ x = 1 }", ""},
    {"/* a */ x = 1 /* b */; y = 2 /* unclosed", "{ x = 1 y = 2 }", ""},
    // Text no rule accepts ends the script quietly
    {"x = .5; y = 1", "{ x = null }", ""},
    {"x = 1; # y = 2", "{ x = 1 }", ""},
    {"x = 1; } y = 2", "{ x = 1 }", ""},
    // An array literal needs a place that takes a value: alone it is no statement
    {"x = 1; [2, 3]; y = 4", "{ x = 1 }", ""},
    // A chained assignment writes only the inner one
    {"a = b = c", "{ a = null }", ""},
};

class Evaluation : public testing::TestWithParam<Case> {};

TEST_P(Evaluation, RunsIntoTheRoot) {
	const Case& c = GetParam();
	Variable root;
	const std::string log = run(c.text, root);
	EXPECT_EQ(print(root), c.tree) << c.text;
	EXPECT_EQ(log, c.log) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Evaluation, testing::ValuesIn(cases));

// Faults that must give a defined result instead of a crash or undefined behaviour
const Case mended[] = {
    {"x = -true / -false", "{ x = 0 }", "Error: Division by zero\n"},
    {"a = { b = { c = 1 } }; a = a.b", "{ a = { c = 1 } }", ""},
    {"a = [[1, 2]]; a = a[0]", "{ a = [1, 2] }", ""},
    {"o = {}; o[1.5] = 1; o[\"x.y\"] = 2", "{ o = {} }", ""},
    {"a = [1]; a[-1] = 5", "{ a = [1] }", ""},
    {"a = []; a[100000000] = 1", "{ a = [] }", ""},
    {"f = function() { return f() }; x = f()", "{ f = function() x = null }", "Error: Script nesting too deep\n"},
    {"f = function() { r = [f(), f(), f(), f(), f(), f(), f(), f()]; return r }; x = f(); y = 1",
     "{ f = function() x = null }", "Error: Script nesting too deep\n"},
};

INSTANTIATE_TEST_SUITE_P(Mended, Evaluation, testing::ValuesIn(mended));

TEST(Evaluation, StringsStopGrowingAtTheLimit) {
	std::string text = "s = \"abcdefgh\"";
	for(int i = 0; i < 13; ++i) text += "; s = s + s";
	text += "; t = s + s; u = s + \"!\"";
	Variable root;
	const std::string log = run(text.c_str(), root);
	EXPECT_EQ(root.getChild("s").size(), 1u << 16);
	EXPECT_TRUE(root.getChild("t").isNull());
	EXPECT_TRUE(root.getChild("u").isNull());
	EXPECT_EQ(log, "Error: String too long\nError: String too long\n");
}

// Integers come only from the program; their operators keep the code order of the parser
TEST(Evaluation, IntegerOperandsFromTheProgram) {
	Variable root;
	root.set("i2", 2);
	root.set("i3", 3);
	root.set("i4", 4);
	root.set("max", INT_MAX);
	root.set("min", INT_MIN);
	root.set("u5", 5u);
	root.set("u0", 0u);
	const std::string log = run("x = i2 * i3 / i4; y = i4 / i2 * i3; big = max + true; neg = -min; q = min / -true;"
	                            "d = u5 / u0; s = u0 - true",
	                            root);
	EXPECT_EQ(root.getChild("x").getType(), Variable::INT);
	EXPECT_EQ(root.getChild("x").getInt(), 0); // 2 * (3 / 4)
	EXPECT_EQ(root.getChild("y").getInt(), 6); // (4 / 2) * 3
	EXPECT_EQ(root.getChild("big").getInt(), INT_MIN);
	EXPECT_EQ(root.getChild("neg").getInt(), INT_MIN);
	EXPECT_EQ(root.getChild("q").getInt(), INT_MIN);
	EXPECT_EQ(root.getChild("d").getType(), Variable::UINT);
	EXPECT_EQ(root.getChild("d").getUInt(), 0u);
	EXPECT_EQ(root.getChild("s").getType(), Variable::UINT);
	EXPECT_EQ(root.getChild("s").getUInt(), 4294967295u);
	EXPECT_EQ(log, "Error: Division by zero\n");
}

TEST(Evaluation, BoundProgramValues) {
	float speed = 1, hardness = 2;
	int count = 0;
	Variable root;
	root["speed"].bind(&speed, 1);
	root["hardness"].bind(&hardness);
	root["count"].bind(&count);
	const std::string log = run("speed = 5; hardness = 3; count = 2.7; count = count * 2; r = (count = 7.9);"
	                            "hardness = \"hard\"; h2 = hardness; t = (count = true)",
	                            root);
	EXPECT_EQ(speed, 1.0f);
	EXPECT_EQ(hardness, 3.0f);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(root.getChild("r").getType(), Variable::INT);
	EXPECT_EQ(root.getChild("r").getInt(), 7);
	EXPECT_EQ(print(root.getChild("h2")), "3");
	EXPECT_EQ(log, "Unsupported type conversion\n");
}

TEST(Evaluation, BoundVectorTakesScriptValues) {
	vec3 position(0, 0, 0);
	Variable root;
	root.bind("camera.position", &position);
	run("camera.position = (4, 5, 6); camera.position.y = 9", root);
	EXPECT_EQ(position, vec3(4, 9, 6));
}

TEST(Evaluation, HaltEndsOnlyItsRun) {
	script::Script s;
	Variable root;
	ASSERT_TRUE(s.compile("n = n + 1; f = function() { halt }; f(); after = 1"));
	ASSERT_TRUE(s.run(root));
	ASSERT_TRUE(s.run(root));
	EXPECT_EQ(print(root), "{ f = function() n = 2 }");
}

TEST(Evaluation, RunNeedsAnObjectContext) {
	script::Script s;
	Variable root;
	EXPECT_FALSE(s.run(root)); // nothing compiled, nothing logged
	ASSERT_TRUE(s.compile("x = 1"));
	float f = 0;
	Variable bound;
	bound.bind(&f);
	script_testing::startLog();
	EXPECT_FALSE(s.run(script::nullVariable));
	EXPECT_FALSE(s.run(bound));
	EXPECT_EQ(script_testing::endLog(), "Script Error: Invalid contextScript Error: Invalid context");
	Variable list;
	list.makeArray();
	list[1u] = Variable(2);
	EXPECT_TRUE(s.run(list));
	EXPECT_EQ(print(list), "{ 0 = null 1 = 2 x = 1 }");
	EXPECT_FALSE(s.compile(nullptr));
	EXPECT_FALSE(s.run(root));
}

TEST(Evaluation, CompiledFunctionsTakeNamedParameters) {
	const char* names[] = {"a", "b"};
	script::Function* f = script::compileFunction("a * b", 2, names);
	ASSERT_NE(f, nullptr);
	Variable holder;
	holder.setFunction(f);
	Variable root;
	root["mul"] = holder;
	run("x = mul(3, 4)", root);
	EXPECT_EQ(print(root.getChild("x")), "null"); // a body without return yields null
	script::Function* g = script::Function::fromExpression(script::compileExpression("a * b", false), 2, names);
	root["mul2"].setFunction(g);
	run("y = mul2(3, 4)", root);
	EXPECT_EQ(print(root.getChild("y")), "12");
	EXPECT_EQ(script::compileFunction("", 0, nullptr), nullptr);
}

} // namespace

namespace {

TEST(Context, FindsThroughScopesAndStopsAtBoundaries) {
	Variable root;
	root["a"]["b"] = Variable(1);
	root["shadow"] = Variable(2);
	script::Context context(root);
	Variable inner;
	inner["shadow"] = Variable(3);
	ASSERT_TRUE(context.push(inner, true));
	EXPECT_EQ(context.find(script::nameToId("shadow")).getInt(), 3);
	EXPECT_EQ(context.find("a.b").getInt(), 1);
	EXPECT_EQ(context.find(script::VariablePath("a.b")).getInt(), 1);
	EXPECT_FALSE(context.find("a.c").isValid());
	EXPECT_FALSE(context.lookup(script::nameToId("a")).isValid()); // beyond the boundary
	context.assign("a.c", Variable(4));                            // so a new a is made inside
	EXPECT_EQ(print(inner), "{ a = { c = 4 } shadow = 3 }");
	context.pop();
	context.assign(script::nameToId("shadow"), Variable(5));
	EXPECT_EQ(print(root), "{ a = { b = 1 } shadow = 5 }");

	for(int i = 1; i <= script::Context::MAX_DEPTH; ++i) ASSERT_TRUE(context.push(Variable(), false)) << i;
	EXPECT_FALSE(context.push(Variable(), false));
	EXPECT_EQ(context.depth(), script::Context::MAX_DEPTH);
	context.setFlow(script::FLOW_HALT);
	context.setFlow(script::FLOW_NONE);
	EXPECT_EQ(context.flow(), script::FLOW_HALT);
}

TEST(Context, MissingNameInAMessagePrintsNull) {
	script::Expression call;
	call.m_op = script::Expression::CALL;
	script::Context context;
	script_testing::startLog();
	const Variable result = call.evaluate(context);
	EXPECT_EQ(script_testing::endLog(), "Error: (null) is not a function\n");
	EXPECT_TRUE(result.isNull());
}

} // namespace
