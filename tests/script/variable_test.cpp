// The value type: reads that never create, creating writes, flags, conversions, removal.
#include "script_helpers.h"

#include <climits>
#include <cmath>
#include <string>

using script::nullVariable;
using script::Variable;
using script_testing::print;

namespace {

// Checks script::Variable through values built directly and through object, which runs "v =
// <text>" in a fresh root and returns v, so objects, arrays and functions come from the real
// parser. Reads by name or path never create: a missing child yields the shared read-only
// nullVariable, which the checks compare by address. Writes through operator[], createPath and
// addChild do create, turning a scalar into an object, unless a fixed or read-only flag, an array
// target or a limit refuses them, again returning nullVariable. Assignment shares objects between
// holders but copies vectors.
Variable object(const char* text) {
	Variable root;
	script_testing::run((std::string("v = ") + text).c_str(), root);
	return root.getChild("v");
}

TEST(VariableReads, MissingThingsReadAsTheNullVariable) {
	Variable v = object("{ a = 1 }");
	const Variable& c = v;
	EXPECT_EQ(&c.getChild("nobody_has_this"), &nullVariable);
	EXPECT_NE(script::findNameId("nobody_has_this"), -1); // interned all the same
	EXPECT_FALSE(c.getChild("nobody_has_this").isValid());
	// A path fails as a whole when any step is missing, when it is empty, or when its text starts
	// with a dot.
	EXPECT_EQ(&c.getPath("b.c"), &nullVariable);
	EXPECT_EQ(&c.getPath(""), &nullVariable);
	EXPECT_EQ(&c.getPath(".a"), &nullVariable);
	EXPECT_EQ(&c.getPath("a.x"), &nullVariable);
	EXPECT_EQ(c.getPath("a").getFloat(), 1.0f);
	EXPECT_EQ(print(v), "{ a = 1 }");
	EXPECT_TRUE(v.isValid());
	EXPECT_TRUE(nullVariable.isReadOnly());
	EXPECT_TRUE(nullVariable.isNull());
	// A copy of nullVariable does not keep the read-only flag, so it can be written.
	Variable copy(nullVariable);
	EXPECT_FALSE(copy.isReadOnly());
}

TEST(VariableReads, ScalarReadingTable) {
	struct {
		Variable value;
		bool b;
		int i;
		unsigned u;
		float f;
	} rows[] = {
	    {Variable(true), true, 1, 1, 1},
	    {Variable(-3), true, -3, 4294967293u, -3},
	    {Variable(2.75), true, 2, 2, 2.75f},
	    {Variable(-1.0), true, -1, 4294967295u, -1},
	    {Variable(1e10), true, INT_MIN, 1410065408u, 1e10f},
	    {Variable("abc"), true, 1, 1, 1},
	    {Variable(""), false, 0, 0, 0},
	    {Variable(), false, 0, 0, 0},
	    {object("{}"), true, 0, 0, 0},
	    {object("[]"), true, 0, 0, 0},
	    {Variable(vec2(0, 0)), true, 0, 0, 0},
	    {object("function() {}"), false, 0, 0, 0},
	};
	// Each value is read four ways. Numbers truncate toward zero, and negatives wrap modulo 2^32
	// as unsigned, so -3 gives 4294967293. 1e10 gives INT_MIN as int but 1410065408 as unsigned,
	// which is 1e10 minus 2·2^32. A non-empty string reads as true and 1, and objects, arrays and
	// vectors read as true and 0. Null, the empty string and a function read as false and 0.
	for(const auto& r : rows) {
		EXPECT_EQ(r.value.getBool(), r.b) << print(r.value);
		EXPECT_EQ(r.value.getInt(), r.i) << print(r.value);
		EXPECT_EQ(r.value.getUInt(), r.u) << print(r.value);
		EXPECT_EQ(r.value.getFloat(), r.f) << print(r.value);
	}
	Variable u;
	u.setUInt(4294967295u);
	// 4294967295 stored as UINT reads back as -1 through getInt but keeps its full value as a
	// double.
	EXPECT_EQ(u.getInt(), -1);
	EXPECT_EQ(u.getDouble(), 4294967295.0);
}

TEST(VariableReads, VectorsAndSizes) {
	// A scalar fills every component, and a string gives zeros. An object's x and z children fill
	// those components, with a missing y read as 0.
	EXPECT_EQ(Variable(3).getVec2(), vec2(3, 3));
	EXPECT_EQ(Variable("s").getVec2(), vec2(0, 0));
	EXPECT_EQ(Variable(vec2(1, 2)).getVec3(), vec3(1, 2, 0));
	EXPECT_EQ(object("{ x = 4; z = 6 }").getVec3(), vec3(4, 0, 6));
	// size counts a vector's components, a string's characters and an array's elements, and is 0
	// for a plain number.
	EXPECT_EQ(Variable(vec3(1, 2, 3)).size(), 3u);
	EXPECT_EQ(Variable("four").size(), 4u);
	EXPECT_EQ(object("[1, 2]").size(), 2u);
	EXPECT_EQ(Variable(1).size(), 0u);
	Variable v4;
	// setType on a null variable gives a zeroed four-component vector.
	v4.setType(Variable::VEC4);
	EXPECT_EQ(print(v4), "(0, 0, 0, 0)");
	EXPECT_EQ(v4.size(), 4u);
}

TEST(VariableWrites, CreatingAccess) {
	Variable o;
	o.makeObject();
	// createPath makes each missing step an object and leaves the last one null.
	Variable& b = o.createPath("a.b");
	EXPECT_TRUE(b.isValid());
	EXPECT_TRUE(b.isNull());
	EXPECT_TRUE(o.getChild("a").isObject());
	EXPECT_EQ(print(o), "{ a = { b = null } }");

	Variable i(5);
	// A plain scalar is replaced by an object when a path is created in it.
	EXPECT_TRUE(i.createPath("a.b").isValid());
	EXPECT_EQ(print(i), "{ a = { b = null } }");

	Variable fixed(5);
	int storage = 5;
	// bind followed by unbind leaves the variable fixed, so its type may not change, no path is
	// created, and 5 remains.
	fixed.bind(&storage);
	fixed.unbind();
	EXPECT_EQ(&fixed.createPath("a.b"), &nullVariable);
	EXPECT_EQ(print(fixed), "5");

	Variable array;
	array.makeArray();
	EXPECT_EQ(&array.createPath("a"), &nullVariable);
	EXPECT_EQ(&array["a"], &nullVariable);
	// Arrays take no names. Indexing by number grows the array with nulls up to that index, so
	// index 5 gives six elements, while MAX_ELEMENTS is refused.
	array[5u];
	EXPECT_EQ(print(array), "[null, null, null, null, null, null]");
	EXPECT_EQ(&array[Variable::MAX_ELEMENTS], &nullVariable);
	EXPECT_EQ(array.size(), 6u);

	Variable v(vec2(1, 2));
	// Naming a child of a vector turns it into an object, and its components are dropped.
	v["z"] = Variable(3);
	EXPECT_EQ(print(v), "{ z = 3 }");

	// A text with a dot is no name: nothing changes
	Variable n(7);
	EXPECT_EQ(&n["a.b"], &nullVariable);
	EXPECT_EQ(print(n), "7");
	Variable obj = object("{}");
	// INVALID_NAME and an id past the name table are both refused, and the object stays unchanged.
	EXPECT_EQ(&obj.addChild(script::INVALID_NAME, Variable(1)), &nullVariable);
	EXPECT_EQ(&obj[script::nameCount() + 5], &nullVariable);
	EXPECT_EQ(print(obj), "{}");

	Variable paths;
	const script::VariablePath path("p.q");
	// The VariablePath overloads behave like the text ones.
	paths.createPath(path).setInt(3);
	EXPECT_EQ(paths.getPath(path).getInt(), 3);
}

TEST(VariableWrites, ObjectsAreSharedVectorsCopied) {
	Variable a = object("{ k = 1 }");
	Variable b;
	// Assignment shares the object, so the child added through b appears in a, and the count is
	// two.
	b = a;
	b["added"] = Variable(2);
	EXPECT_EQ(print(a), "{ added = 2 k = 1 }");
	EXPECT_EQ(a.useCount(), 2);

	Variable v(vec2(1, 2));
	Variable w;
	w = v;
	// Vectors are copied on assignment, so writing x through w leaves v as it was, and v's count
	// stays one.
	w["x"].setFloat(9);
	EXPECT_EQ(print(v), "(1, 2)");
	EXPECT_EQ(print(w), "(9, 2)");
	EXPECT_EQ(v.useCount(), 1);
	// The object returned by object has one holder once the root it came from is gone.
	EXPECT_EQ(object("[1]").useCount(), 1);
}

TEST(VariableWrites, AssignmentFromInsideTheTarget) {
	Variable a;
	a["b"]["c"] = Variable(1);
	a["b"]["s"] = Variable("text");
	// The source is a child of the target, so it must stay alive while the target's old content is
	// released. The string and array cases check the same for other types.
	a = a.getChild("b");
	EXPECT_EQ(print(a), "{ c = 1 s = \"text\" }");
	Variable v;
	v["s"] = Variable("inner");
	v = v.getChild("s");
	EXPECT_EQ(print(v), "\"inner\"");
	Variable list = object("[[1, 2]]");
	list = list.getChild(0u);
	EXPECT_EQ(print(list), "[1, 2]");
	// Appending a child that is itself a child of the same object, across growth
	Variable o;
	o["first"] = Variable("keep");
	// Each argument refers to o's own child while o takes forty more children, so the value must
	// survive any reallocation in between.
	for(int i = 0; i < 40; ++i) o.addChild(script::nameToId(("n" + std::to_string(i)).c_str()), o.getChild("first"));
	EXPECT_STREQ(o.getChild("n39").getString(), "keep");
}

TEST(VariableWrites, FlagsRefuseOrConvert) {
	float storage = 1.5f;
	Variable fixed;
	fixed.bind(&storage);
	fixed.unbind();
	// The fixed flag makes later writes convert into FLOAT instead of changing the type.
	EXPECT_TRUE(fixed.isFixed());
	const Variable emptyObject = object("{}");

	script_testing::startLog();
	fixed = Variable(3);
	EXPECT_EQ(fixed.getType(), Variable::FLOAT);
	EXPECT_EQ(fixed.getFloat(), 3.0f);
	// The string assignment and the object assignment are the two writes that cannot convert, each
	// logging one line. setInt converts 7 to 7.0.
	fixed = Variable("text");
	fixed.setInt(7);
	EXPECT_EQ(fixed.getType(), Variable::FLOAT);
	EXPECT_EQ(fixed.getFloat(), 7.0f);
	fixed = emptyObject;
	EXPECT_EQ(script_testing::endLog(), "Unsupported type conversion\nUnsupported type conversion\n");

	Variable ro("old");
	// A read-only variable ignores setString, assignment and setInt. setType succeeds only when it
	// asks for the type the variable already has.
	ro.setReadOnly();
	ro.setString("new");
	ro = Variable("new");
	ro.setInt(1);
	EXPECT_EQ(print(ro), "\"old\"");
	EXPECT_FALSE(ro.setType(Variable::INT));
	EXPECT_TRUE(ro.setType(Variable::STRING));

	char* text = strdup("old");
	Variable fs;
	fs.bind(&text);
	fs.unbind();
	// A fixed string variable ignores setString and keeps the old text.
	fs.setString("new");
	EXPECT_STREQ(fs.getString(), "old");
	free(text);

	Variable s;
	// A null text gives an empty string rather than null.
	s.setString((const char*)nullptr);
	EXPECT_TRUE(s.isString());
	EXPECT_STREQ(s.getString(), "");

	// Children of a read-only object stay writable
	Variable o = object("{ a = 1 }");
	// The flag guards only the object's own value, so children may still be added and erased.
	o.setReadOnly();
	o["b"] = Variable(2);
	o.erase("a");
	EXPECT_EQ(print(o), "{ b = 2 }");
}

TEST(VariableWrites, ConversionTable) {
	struct {
		Variable::Type target;
		Variable source;
		const char* result;
	} rows[] = {
	    {Variable::INT, Variable(2.9), "2"},
	    {Variable::INT, Variable(-2.9), "-2"},
	    {Variable::INT, Variable(true), "1"},
	    {Variable::INT, Variable(1e300), "-2147483648"},
	    {Variable::UINT, Variable(-1.0), "4294967295"},
	    {Variable::UINT, Variable(-1), "4294967295"},
	    {Variable::BOOL, Variable(0.5), "true"},
	    {Variable::BOOL, Variable(0), "false"},
	    {Variable::FLOAT, Variable(1e300), "inf"},
	    {Variable::FLOAT, Variable(3), "3"},
	    {Variable::DOUBLE, Variable(0.1), "0.1"},
	    {Variable::INT, object("1.5"), "1"},
	};
	// Each target gets a type, is bound to a local of that type and is unbound so it stays fixed,
	// and assigning the source then converts into that type. Doubles truncate toward zero, 1e300
	// gives INT_MIN as int and inf as float, -1 wraps to 4294967295 as unsigned, and any nonzero
	// value is true.
	for(const auto& r : rows) {
		Variable target;
		target.setType(r.target);
		double d = 0;
		float f = 0;
		int i = 0;
		unsigned u = 0;
		bool b = false;
		switch(r.target) {
			case Variable::INT:
				target.bind(&i);
				break;
			case Variable::UINT:
				target.bind(&u);
				break;
			case Variable::BOOL:
				target.bind(&b);
				break;
			case Variable::FLOAT:
				target.bind(&f);
				break;
			default:
				target.bind(&d);
				break;
		}
		target.unbind(); // FIXED: the value is converted instead of the type changing
		target = r.source;
		EXPECT_EQ(target.getType(), (unsigned)r.target) << print(r.source);
		EXPECT_EQ(print(target), r.result) << print(r.source);
	}
}

TEST(VariableWrites, ObjectsAndArraysConvert) {
	Variable a = object("[10, 20]");
	// An array becomes an object whose names are its indices.
	EXPECT_TRUE(a.makeObject());
	EXPECT_EQ(print(a), "{ 0 = 10 1 = 20 }");
	Variable o = object("{ a = 1; b = 2 }");
	Variable shared = o;
	// makeArray converts the shared object in place. The other holder sees the same children
	// without names, so lookups and additions by name fail there, while elements appended through
	// o do appear.
	EXPECT_TRUE(o.makeArray());
	EXPECT_EQ(print(o), "[1, 2]");
	// The other holder still has an object, now without names
	EXPECT_TRUE(shared.isObject());
	EXPECT_EQ(shared.size(), 2u);
	EXPECT_FALSE(shared.hasChild("a"));
	EXPECT_EQ(&shared["c"], &nullVariable);
	o[2u] = Variable(3);
	// Children with no name print with an empty name.
	EXPECT_EQ(print(shared), "{  = 1  = 2  = 3 }");
	Variable empty = object("[]");
	EXPECT_TRUE(empty.makeObject());
	EXPECT_EQ(print(empty), "{}");
	Variable ro = object("[1]");
	ro.setReadOnly();
	// A read-only variable refuses conversion.
	EXPECT_FALSE(ro.makeObject());
}

TEST(VariableWrites, Removal) {
	Variable o = object("{ a = 1; b = 2; c = 3 }");
	o.eraseChild(script::nameToId("a"));
	std::string order;
	// After erasing a, iteration gives c then b, so erasing a child does not keep the order of the
	// rest.
	for(Variable::Iterator i = o.begin(); i != o.end(); ++i) order += i->name;
	EXPECT_EQ(order, "cb");
	EXPECT_FALSE(o.hasChild("a"));
	EXPECT_TRUE(o.hasChild("c"));

	Variable list = object("[1, 2, 3, 4]");
	list.erase(0u);
	EXPECT_EQ(print(list), "[2, 3, 4]");
	// With false, removeElement moves the last element into the gap, so 4 takes the place of 2,
	// whereas erase keeps order. An index past the end changes nothing.
	list.removeElement(0, false);
	EXPECT_EQ(print(list), "[4, 3]");
	list.removeElement(9, true);
	EXPECT_EQ(print(list), "[4, 3]");

	// Array iteration yields numeric keys and no name. A scalar has no children, so begin equals
	// end.
	EXPECT_EQ(list.begin()->key, 0u);
	EXPECT_EQ(list.begin()->name, nullptr);
	Variable scalar(1);
	EXPECT_TRUE(scalar.begin() == scalar.end());
}

TEST(VariableWrites, ObjectChildLimit) {
	Variable o;
	o.makeObject();
	// An object takes 254 named children at most. The next name is refused with nullVariable,
	// while existing children stay reachable.
	for(int i = 0; i < 254; ++i) {
		const std::string name = "limit" + std::to_string(i);
		EXPECT_TRUE(o[name.c_str()].isValid()) << i;
	}
	EXPECT_EQ(&o["limit254"], &nullVariable);
	EXPECT_EQ(o.size(), 254u);
	EXPECT_TRUE(o["limit0"].isValid()); // existing children stay reachable
}

TEST(VariableWrites, CloneAndEquality) {
	Variable o = object("{ inner = { k = 1 }; n = 2 }");
	// Depth 2 copies the inner object too, so the write through deep leaves o alone. Depth 1
	// copies only the top level, so n is separate, but inner is still shared with o and gains m.
	Variable deep = Variable::clone(o, 2);
	Variable shallow = Variable::clone(o, 1);
	deep["inner"]["k"] = Variable(5);
	shallow["n"] = Variable(3);
	shallow["inner"]["m"] = Variable(4);
	EXPECT_EQ(print(o), "{ inner = { k = 1 m = 4 } n = 2 }");

	struct {
		Variable a, b;
		bool equal;
	} rows[] = {
	    {Variable(1), Variable(1), true},     {Variable(1), Variable(1.0), false},
	    {Variable("a"), Variable("a"), true}, {Variable(vec2(1, 2)), Variable(vec2(1, 2)), true},
	    {object("{}"), object("{}"), false},  {o, o, true},
	    {Variable(), Variable(), true},       {Variable(true), Variable(false), false},
	};
	// Values of different types are never equal, so 1 and 1.0 differ. Scalars and vectors compare
	// by value and objects by identity, so two empty objects differ while o equals itself.
	for(const auto& r : rows) EXPECT_EQ(r.a == r.b, r.equal) << print(r.a) << " " << print(r.b);
}

} // namespace
