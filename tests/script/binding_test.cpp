// Binding to program storage, change handlers and printing.
#include "script_helpers.h"

#include <cstdlib>
#include <cstring>

using script::Variable;
using script_testing::print;

namespace {

// The second bind argument picks the direction of the copy. With 2, the variable's 1.5 is written
// into f. With 0, g's 4 is taken into the variable, and later reads and writes both go to g. With
// 1 the binding is read-only, so setFloat and assignment leave h at 2.
TEST(Binding, FlagsDecideTheDirectionOfTheFirstCopy) {
	Variable v;
	v.setFloat(1.5f);
	float f = 0;
	EXPECT_TRUE(v.bind(&f, 2));
	EXPECT_EQ(f, 1.5f);

	Variable w;
	w.setFloat(1.5f);
	float g = 4;
	EXPECT_TRUE(w.bind(&g, 0));
	EXPECT_EQ(g, 4.0f);
	EXPECT_EQ(w.getFloat(), 4.0f);
	g = 6;
	EXPECT_EQ(print(w), "6");
	w.setFloat(8);
	EXPECT_EQ(g, 8.0f);

	Variable r;
	float h = 2;
	EXPECT_TRUE(r.bind(&h, 1));
	r.setFloat(9);
	r = Variable(9);
	EXPECT_EQ(h, 2.0f);
	EXPECT_TRUE(r.isReadOnly());
}

// unbind copies the storage's latest value (5.5, not 3.25) into the variable and fixes its type.
// Rebinding to an int is then refused, while a float is accepted.
TEST(Binding, UnbindKeepsTheValueAndFixesTheType) {
	Variable v;
	float f = 3.25f;
	v.bind(&f);
	f = 5.5f;
	v.unbind();
	f = 0;
	EXPECT_FALSE(v.isBound());
	EXPECT_TRUE(v.isFixed());
	EXPECT_EQ(v.getFloat(), 5.5f);
	int i = 0;
	EXPECT_FALSE(v.bind(&i));
	EXPECT_TRUE(v.bind(&f, 2));
	EXPECT_EQ(f, 5.5f);
	EXPECT_TRUE(v.isBound());
	EXPECT_TRUE(v.isFixed());
}

// Printing lists children by name, not in binding order. Script arithmetic converts to the bound
// type: -4 * 2.5 stores -10 in the int and 0 stores false in the bool. After unbind, b keeps
// false.
TEST(Binding, EveryScalarType) {
	bool b = true;
	int i = -4;
	unsigned u = 7;
	double d = 0.25;
	Variable root;
	root["b"].bind(&b);
	root["i"].bind(&i);
	root["u"].bind(&u);
	root["d"].bind(&d);
	EXPECT_EQ(print(root), "{ b = true d = 0.25 i = -4 u = 7 }");
	script_testing::run("b = 0; i = i * 2.5; u = u + 1; d = d / 2", root);
	EXPECT_FALSE(b);
	EXPECT_EQ(i, -10);
	EXPECT_EQ(u, 8u);
	EXPECT_EQ(d, 0.125);
	root["b"].unbind();
	b = true;
	EXPECT_EQ(print(root.getChild("b")), "false");
}

// Writes through a bound string land in text, which the test later releases with free; after
// unbind the variable keeps "third" on its own. A null bound string prints and reads as empty.
// Flag 2 copies "moves" into a null target, which the test then frees.
TEST(Binding, Strings) {
	char* text = strdup("first");
	Variable v;
	ASSERT_TRUE(v.bind(&text));
	EXPECT_STREQ(v.getString(), "first");
	v.setString("second");
	EXPECT_STREQ(text, "second");
	v = Variable("third");
	EXPECT_STREQ(text, "third");
	EXPECT_EQ(v.size(), 5u);
	v.unbind();
	free(text);
	text = nullptr;
	EXPECT_STREQ(v.getString(), "third");

	char* empty = nullptr;
	Variable w;
	w.bind(&empty);
	EXPECT_EQ(print(w), "\"\"");
	w.unbind();
	EXPECT_STREQ(w.getString(), "");

	Variable owner("moves");
	char* target = nullptr;
	owner.bind(&target, 2);
	EXPECT_STREQ(target, "moves");
	owner.unbind();
	free(target);
}

// setVec2 on a bound VEC3 writes only the first two floats. bindVec2 with 2 copies (3, 4) out, and
// with 1 it is read-only.
TEST(Binding, Vectors) {
	float storage[3] = {1, 2, 3};
	Variable v;
	ASSERT_TRUE(v.bindVec3(storage));
	EXPECT_TRUE(v.isBound());
	EXPECT_EQ(v.getVec3(), vec3(1, 2, 3));
	v.setVec3(vec3(4, 5, 6));
	EXPECT_EQ(storage[2], 6.0f);
	v.setVec2(vec2(7, 8)); // a bound VEC3 keeps its type
	EXPECT_EQ(storage[0], 7.0f);
	EXPECT_EQ(v.getType(), Variable::VEC3);
	v.unbind();
	storage[0] = 0;
	EXPECT_EQ(print(v), "(7, 8, 6)");
	EXPECT_TRUE(v.getChild("x").isFixed());

	float flat[2] = {0, 0};
	Variable w(vec2(3, 4));
	ASSERT_TRUE(w.bindVec2(flat, 2));
	EXPECT_EQ(flat[1], 4.0f);
	Variable ro;
	float two[2] = {1, 1};
	ro.bindVec2(two, 1);
	ro.setVec2(vec2(5, 5));
	EXPECT_EQ(two[0], 1.0f);
}

// Record how often onChange ran and for which variable.
int handlerCalls = 0;
Variable* handlerTarget = nullptr;
void onChange(Variable* v) {
	++handlerCalls;
	handlerTarget = v;
}

// Notifying the child z reaches the handler set on v. Copies drop the handler, while moves keep it
// and report the new object.
TEST(Binding, ChangeHandlers) {
	Delegate<void(Variable*)> handler;
	handler.bind(&onChange);
	Variable v(vec3(1, 2, 3));
	v.setChangeHandler(handler);
	handlerCalls = 0;
	v["z"].notifyChanged();
	v.notifyChanged();
	EXPECT_EQ(handlerCalls, 2);
	EXPECT_EQ(handlerTarget, &v);
	Variable copy(v);
	copy.notifyChanged(); // copies start without a handler
	EXPECT_EQ(handlerCalls, 2);
	Variable moved(static_cast<Variable&&>(v));
	moved.notifyChanged(); // moves take it along
	EXPECT_EQ(handlerCalls, 3);
	EXPECT_EQ(handlerTarget, &moved);
	// A refused path yields the shared null, which takes no handler
	Variable fixed(1);
	int storage = 1;
	fixed.bind(&storage);
	fixed.unbind();
	fixed.createPath("a.b").setChangeHandler(handler);
	script::nullVariable.notifyChanged();
	EXPECT_EQ(handlerCalls, 3);
}

// toString expands one level, listing keys by name, and collapses deeper objects and lists to
// {...} and [...]. With these format arguments one more level is expanded and lines indent by two
// spaces per level. An unsigned value above the int range prints in full.
TEST(Printing, FormatsEveryType) {
	Variable root;
	script_testing::run(
	    "o = { b = 2; a = \"x\"; e = {}; n = { k = 1 }; l = [1, 2]; ll = [[1], []]; f = function(p, q) {} };"
	    "s = \"top\"; v = (1.5, 2); w = (1, 2, 3)",
	    root);
	EXPECT_EQ(std::string(root.getChild("o").toString().c_str()),
	          "{\n  a = \"x\"\n  b = 2\n  e = {}\n  f = function(p, q)\n  l = [...]\n  ll = [...]\n  n = {...}\n}");
	EXPECT_EQ(std::string(root.getChild("o").format(2, false, true, 1).c_str()),
	          "{\n    a = \"x\"\n    b = 2\n    e = {}\n    f = function(p, q)\n    l = [1, 2]\n    ll = [[...], []]\n"
	          "    n = {\n      k = 1\n    }\n  }");
	EXPECT_EQ(std::string(root.getChild("s").toString().c_str()), "top");
	EXPECT_EQ(std::string(root.getChild("v").toString().c_str()), "(1.5, 2)");
	EXPECT_EQ(std::string(root.getChild("w").toString().c_str()), "(1, 2, 3)");
	EXPECT_EQ(std::string(Variable().toString().c_str()), "null");
	EXPECT_EQ(std::string(root.getChild("o").format(0, false, true, 0).c_str()), "{...}");
	Variable u;
	u.setUInt(4000000000u);
	EXPECT_EQ(std::string(u.toString().c_str()), "4000000000");
	Variable d(1e-7);
	EXPECT_EQ(std::string(d.toString().c_str()), "1e-07");
}

} // namespace
