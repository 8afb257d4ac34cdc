/*
 * Runs without a GL context and covers two objects. ShaderVars stores named shader values in
 * numbered slots, reads them back by type, copies them between sets and parses them from XML
 * variable elements. AutoVariableSource maps each automatic-variable index to a name and a value
 * shape, derives matrices on demand and arranges skin matrices. Every test starts from fresh
 * default objects, so the expected values also show the defaults: identity matrices, zero clips
 * and zero-count skins.
 */
#include "src/scene/autovariables.h"
#include "src/scene/shadervars.h"
#include "base/src/xml.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using scene::AutoVariableSource;
using scene::ShaderVars;

namespace {

// Slots follow the order of first set, so a gets 0 and b gets 1. Changing a from one float to a
// vec4 and back keeps slot 0. One float is stored in place and four are not, and the slot count
// stays 2.
TEST(ShaderVars, ReshapingKeepsTheSlot) {
	ShaderVars vars;
	vars.setFloat("a", 1.5f);
	vars.setInt("b", 7);
	const int slot = vars.getVariable("a")->slot;
	EXPECT_EQ(slot, 0);
	EXPECT_EQ(vars.getVariable("b")->slot, 1);

	vars.setVec4("a", 1, 2, 3, 4);
	EXPECT_EQ(vars.getVariable("a")->slot, slot);
	EXPECT_EQ(vars.getSize("a"), 4);
	EXPECT_FALSE(vars.getVariable("a")->isInPlace());
	EXPECT_EQ(std::vector<float>(vars.getFloatData("a"), vars.getFloatData("a") + 4), (std::vector<float>{1, 2, 3, 4}));

	vars.setFloat("a", 9);
	EXPECT_TRUE(vars.getVariable("a")->isInPlace());
	EXPECT_EQ(*vars.getFloatData("a"), 9);
	EXPECT_EQ(vars.getSlotCount(), 2);
}

// Removing a frees its name, but slot 0 is not handed out again: re-adding a takes slot 2 and the
// count grows to 3. A second remove of the same name returns false.
TEST(ShaderVars, RemovedSlotsAreNeverReused) {
	ShaderVars vars;
	vars.setInt("a", 1);
	vars.setInt("b", 2);
	EXPECT_TRUE(vars.remove("a"));
	EXPECT_FALSE(vars.remove("a"));
	EXPECT_FALSE(vars.contains("a"));
	vars.setInt("a", 3);
	EXPECT_EQ(vars.getVariable("a")->slot, 2);
	EXPECT_EQ(vars.getSlotCount(), 3);
}

// Each case gives the expected size, which is components times count (i3 is 3 × 2 = 6). It also
// says which views are non-null: ints for int and int-array variables, floats for matrices and
// vectors, and neither for an auto or an absent name.
TEST(ShaderVars, TypedReads) {
	ShaderVars vars;
	vars.setInt("i", 4);
	const int ints[6] = {1, 2, 3, 4, 5, 6};
	vars.setIntArray("i3", 3, 2, ints);
	vars.setAuto("auto", AutoVariableSource::CUSTOM);
	vars.setMatrix("m", Matrix());
	vars.setVec2("v2", vec2(1, 2));
	vars.setVec3("v3", vec3(1, 2, 3));
	struct Case {
		const char* name;
		int size;
		bool ints;
		bool floats;
	} cases[] = {
	    {"i", 1, true, false},  {"i3", 6, true, false}, {"auto", 0, false, false},   {"m", 16, false, true},
	    {"v2", 2, false, true}, {"v3", 3, false, true}, {"absent", 0, false, false},
	};
	for(const Case& c : cases) {
		EXPECT_EQ(vars.getSize(c.name), c.size) << c.name;
		EXPECT_EQ(vars.getIntData(c.name) != nullptr, c.ints) << c.name;
		EXPECT_EQ(vars.getFloatData(c.name) != nullptr, c.floats) << c.name;
	}
	EXPECT_EQ(vars.getIntData("i3")[5], 6);
	// An auto variable keeps the automatic index in value.i instead of data.
	EXPECT_EQ(vars.getVariable("auto")->value.i, AutoVariableSource::CUSTOM);
	// The const overload also answers null for an unknown name.
	const ShaderVars& constVars = vars;
	EXPECT_EQ(constVars.getIntData("nothing"), nullptr);
	EXPECT_FALSE(vars.contains("nothing"));
}

// copyFrom carries type, components, count and data. A name both sets share takes the source's
// value (9 becomes 1), and target-only names such as own survive.
TEST(ShaderVars, CopyFromKeepsTypesAndShapes) {
	ShaderVars source, target;
	Matrix m;
	// A non-identity entry shows that the data itself was copied, not just the shape.
	m.m[12] = 5;
	source.setMatrix("m", m);
	source.setAuto("mvp", AutoVariableSource::MODELVIEWPROJECTION_MATRIX);
	const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	source.setFloatArray("f", 2, 4, f);
	source.setInt("shared", 1);
	target.setInt("shared", 9);
	target.setFloat("own", 2);
	target.copyFrom(source);

	const ShaderVars::Variable* v = target.getVariable("m");
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v->type, scene::MATRIX);
	EXPECT_EQ(v->components, 16);
	EXPECT_EQ(v->count, 1);
	EXPECT_EQ(target.getFloatData("m")[12], 5);
	EXPECT_EQ(target.getVariable("mvp")->type, scene::AUTO);
	EXPECT_EQ(target.getVariable("mvp")->value.i, AutoVariableSource::MODELVIEWPROJECTION_MATRIX);
	EXPECT_EQ(target.getVariable("f")->components, 2);
	EXPECT_EQ(target.getVariable("f")->count, 4);
	EXPECT_EQ(target.getFloatData("f")[7], 8);
	EXPECT_EQ(*target.getIntData("shared"), 1);
	EXPECT_TRUE(target.contains("own"));
}

// Each case parses one XML element. A named case expects that variable with its type and values; a
// null name expects an error message and no slot at all.
TEST(ShaderVars, ReadVariableElements) {
	struct Case {
		const char* xml;
		const char* name;
		int type;
		std::vector<float> floats;
		const char* message;
	} cases[] = {
	    {"<variable name='i' type='int' value='#10'/>", "i", scene::INT, {16}, ""},
	    {"<variable name='f' type='float' value='0.25'/>", "f", scene::FLOAT, {0.25f}, ""},
	    {"<variable name='v' type='vec4' value='1 2\n3'/>", "v", scene::FLOAT, {1, 2, 3, 0}, ""},
	    {"<variable name='c' type='vec3' x='1' r='5' y='2'/>", "c", scene::FLOAT, {5, 2, 0}, ""},
	    {"<variable name='c' type='vec2' value='' g='3'/>", "c", scene::FLOAT, {0, 3}, ""},
	    {"<variable name='m' type='mat4' value='1 0 0 0 0 1 0 0 0 0 1 0 4 5 6'/>",
	     "m",
	     scene::MATRIX,
	     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 0},
	     ""},
	    {"<variable name='a' type='auto' value='modelview_matrix'/>", "a", scene::AUTO, {}, ""},
	    {"<variable name='a' type='auto' value='modelveiw_matrix'/>",
	     nullptr,
	     0,
	     {},
	     "Material Error: No such auto variable 'modelveiw_matrix'\n"},
	    {"<variable name='x' type='vec1'/>", nullptr, 0, {}, "Material Error: Invalid variable type 'vec1'\n"},
	    {"<variable name='x' type='vec5'/>", nullptr, 0, {}, "Material Error: Invalid variable type 'vec5'\n"},
	    {"<variable name='x' type='vecA'/>", nullptr, 0, {}, "Material Error: Invalid variable type 'vecA'\n"},
	    {"<variable name='x' type='vec44'/>", nullptr, 0, {}, "Error: Invalid shader variable type vec44 for x\n"},
	    {"<variable name='x'/>", nullptr, 0, {}, "Error: Invalid shader variable type  for x\n"},
	};
	// '#10' reads as 16, and whitespace including a newline separates numbers. A short list leaves
	// the rest zero: the vec4 ends in 0, as does the mat4 given fifteen numbers. In the vec3 case
	// r and x both address the first component and r's 5 remains; an empty value plus g sets only
	// the second. vec1, vec5 and vecA fail as a Material Error, while vec44 and a missing type get
	// the other message, the missing type printed as empty.
	for(const Case& c : cases) {
		ShaderVars vars;
		const base::XML xml = base::XML::parse(c.xml);
		testing::internal::CaptureStdout();
		vars.readVariable(xml.getRoot());
		const std::string out = testing::internal::GetCapturedStdout();
		// An empty expected message is found at position 0 in any output, so the successful cases
		// accept whatever is printed.
		EXPECT_NE(out.find(c.message), std::string::npos) << c.xml << " printed " << out;
		if(!c.name) {
			EXPECT_EQ(vars.getSlotCount(), 0) << c.xml;
			continue;
		}
		const ShaderVars::Variable* v = vars.getVariable(c.name);
		ASSERT_NE(v, nullptr) << c.xml;
		EXPECT_EQ(v->type, c.type) << c.xml;
		// The only auto case that succeeds names modelview_matrix, so the expected index is fixed
		// here.
		if(c.type == scene::AUTO) {
			EXPECT_EQ(v->value.i, AutoVariableSource::MODELVIEW_MATRIX);
		} else if(c.type == scene::INT) {
			EXPECT_EQ(*vars.getIntData(c.name), (int)c.floats[0]) << c.xml;
		} else {
			// Checking the size first makes the components the parser left at zero count toward
			// the comparison, as in the vec4 and mat4 cases.
			ASSERT_EQ(vars.getSize(c.name), (int)c.floats.size()) << c.xml;
			const float* data = vars.getFloatData(c.name);
			EXPECT_EQ(std::vector<float>(data, data + c.floats.size()), c.floats) << c.xml;
		}
	}
}

// parseFloatList splits on spaces, tabs, CR and LF and stops at the first token that is not a
// number. Here x ends the list after 1.5, -2 and 30, leaving values[3] at -1. The limit caps a
// longer list at 2, and null text gives 0. indexOfName matches case-sensitively, and parseEnum
// falls back to its default, here 1, for an unknown name.
TEST(ShaderVars, ParseHelpers) {
	float values[4] = {-1, -1, -1, -1};
	EXPECT_EQ(scene::parseFloatList(" 1.5\t-2\r\n3e1 x 4", values, 4), 3);
	EXPECT_EQ(values[2], 30);
	EXPECT_EQ(values[3], -1);
	EXPECT_EQ(scene::parseFloatList("1 2 3", values, 2), 2);
	EXPECT_EQ(scene::parseFloatList(nullptr, values, 2), 0);
	static const char* const names[] = {"none", "back", "front"};
	EXPECT_EQ(scene::indexOfName("front", 3, names), 2);
	EXPECT_EQ(scene::indexOfName("Front", 3, names), -1);
	EXPECT_EQ(scene::parseEnum("sideways", 3, names, 1), 1);
	EXPECT_EQ(scene::parseEnum("none", 3, names, 1), 0);
}

// ---------------------------------------------------------------------------------

Matrix translation(float x, float y, float z) {
	// setTranslation fills m[12] to m[14], the entries the matrix checks below read.
	Matrix m;
	m.setTranslation(vec3(x, y, z));
	return m;
}

// The table has 21 names in index order. 21 and -1 both fall outside it, giving a null name and a
// getValue result of 0 that leaves components and data untouched.
TEST(AutoVariables, NamesInTableOrder) {
	const char* expected[] = {"time",
	                          "frame_time",
	                          "model_matrix",
	                          "view_matrix",
	                          "projection_matrix",
	                          "modelview_matrix",
	                          "viewprojection_matrix",
	                          "modelviewprojection_matrix",
	                          "inverse_model_matrix",
	                          "inverse_view_matrix",
	                          "inverse_projection_matrix",
	                          "inverse_modelview_matrix",
	                          "inverse_viewprojection_matrix",
	                          "inverse_modelviewprojection_matrix",
	                          "viewport_size",
	                          "far_clip",
	                          "near_clip",
	                          "camera_position",
	                          "camera_direction",
	                          "skin_matrices",
	                          "custom"};
	AutoVariableSource source;
	for(int i = 0; i < 21; ++i) EXPECT_STREQ(source.getName(i), expected[i]);
	EXPECT_EQ(source.getName(21), nullptr);
	EXPECT_EQ(scene::autoVariableName(-1), nullptr);
	int components = -7, count = -7;
	const float* data = nullptr;
	EXPECT_EQ(source.getValue(21, &components, &count, &data), 0);
	EXPECT_EQ(source.getValue(-1, &components, &count, &data), 0);
	EXPECT_EQ(components, -7);
	EXPECT_EQ(data, nullptr);
}

// Only custom, time and viewport are set, and each case lists the kind, components, count and
// first value that getValue reports. The unset model and derived matrices start as identity, far
// clip and camera direction read 0, and skins have count 0.
TEST(AutoVariables, ValuesShapesAndKinds) {
	AutoVariableSource source;
	const float custom[4] = {1, 2, 3, 4};
	source.setCustom(custom);
	source.setTime(2.5f, 0.5f);
	source.setViewport(200, 100);
	struct Case {
		int index;
		int kind;
		int components;
		int count;
		float first;
	} cases[] = {
	    {AutoVariableSource::TIME, scene::FLOAT, 1, 1, 2.5f},
	    {AutoVariableSource::FRAME_TIME, scene::FLOAT, 1, 1, 0.5f},
	    {AutoVariableSource::MODEL_MATRIX, scene::MATRIX, 16, 1, 1},
	    {AutoVariableSource::INVERSE_MODELVIEWPROJECTION_MATRIX, scene::MATRIX, 16, 1, 1},
	    {AutoVariableSource::VIEWPORT_SIZE, scene::FLOAT, 4, 1, 200},
	    {AutoVariableSource::FAR_CLIP, scene::FLOAT, 1, 1, 0},
	    {AutoVariableSource::CAMERA_DIRECTION, scene::FLOAT, 3, 1, 0},
	    {AutoVariableSource::SKIN_MATRICES, scene::MATRIX, 16, 0, 0},
	    {AutoVariableSource::CUSTOM, scene::FLOAT, 4, 1, 1},
	};
	for(const Case& c : cases) {
		int components = 0, count = 0;
		const float* data = nullptr;
		EXPECT_EQ(source.getValue(c.index, &components, &count, &data), c.kind) << c.index;
		EXPECT_EQ(components, c.components) << c.index;
		EXPECT_EQ(count, c.count) << c.index;
		if(c.count) {
			ASSERT_NE(data, nullptr) << c.index;
			EXPECT_EQ(data[0], c.first) << c.index;
		}
	}
	int components = 0, count = 0;
	const float* data = nullptr;
	source.getValue(AutoVariableSource::VIEWPORT_SIZE, &components, &count, &data);
	// The fourth viewport component is 1 / height, here 1 / 100.
	EXPECT_EQ(data[3], 0.01f);
	// A null custom pointer makes CUSTOM read zeros.
	source.setCustom(nullptr);
	source.getValue(AutoVariableSource::CUSTOM, &components, &count, &data);
	EXPECT_EQ(data[0], 0);
}

// getComputeCount counts derived-matrix computations, and asking twice for the same matrix
// computes it once. With no camera, view and projection act as identity, so the MVP of
// translation(1, 2, 3) carries 1 and 3 at m[12] and m[14]. A new model matrix costs one MVP
// computation and none for the view-projection.
TEST(AutoVariables, DerivedMatricesAreComputedLazily) {
	AutoVariableSource source;
	source.setModelMatrix(translation(1, 2, 3));
	int components, count;
	const float* data = nullptr;
	source.getValue(AutoVariableSource::MODELVIEWPROJECTION_MATRIX, &components, &count, &data);
	const int afterFirst = source.getComputeCount();
	source.getValue(AutoVariableSource::MODELVIEWPROJECTION_MATRIX, &components, &count, &data);
	EXPECT_EQ(source.getComputeCount(), afterFirst);
	EXPECT_EQ(data[12], 1);
	EXPECT_EQ(data[14], 3);

	source.getValue(AutoVariableSource::VIEWPROJECTION_MATRIX, &components, &count, &data);
	const int before = source.getComputeCount();
	source.setModelMatrix(translation(4, 0, 0));
	source.getValue(AutoVariableSource::VIEWPROJECTION_MATRIX, &components, &count, &data);
	EXPECT_EQ(source.getComputeCount(), before); // does not depend on the model
	source.getValue(AutoVariableSource::MODELVIEWPROJECTION_MATRIX, &components, &count, &data);
	EXPECT_EQ(source.getComputeCount(), before + 1);
	EXPECT_EQ(data[12], 4);

	// With identity view, inverting translation(4, 0, 0) gives -4 for both the inverse model and
	// the inverse modelview.
	const Matrix& inverse = source.getDerived(AutoVariableSource::INVERSE_MODEL_MATRIX);
	EXPECT_EQ(inverse.m[12], -4);
	const Matrix& inverseMV = source.getDerived(AutoVariableSource::INVERSE_MODELVIEW_MATRIX);
	EXPECT_EQ(inverseMV.m[12], -4);
}

// An all-zero model has no inverse, so getDerived returns the matrix as constructed, identity.
TEST(AutoVariables, SingularInverseKeepsThePreviousValue) {
	AutoVariableSource source;
	Matrix singular;
	for(float& f : singular.m) f = 0;
	source.setModelMatrix(singular);
	const Matrix& inverse = source.getDerived(AutoVariableSource::INVERSE_MODELVIEWPROJECTION_MATRIX);
	EXPECT_EQ(inverse.m[0], 1); // identity from construction
	EXPECT_EQ(inverse.m[5], 1);
}

// Without indices the source points at the caller's array. With indices it copies
// bones[indices[k]] into its own buffer, so the x translations 3, 1 and 2 show at offsets 12, 28
// and 44. A smaller set reuses that buffer and overwrites only its first matrix, so the second
// still holds bones[1].
TEST(AutoVariables, SkinMatricesWithAndWithoutIndices) {
	AutoVariableSource source;
	Matrix bones[4] = {translation(0, 0, 0), translation(1, 0, 0), translation(2, 0, 0), translation(3, 0, 0)};
	int components, count;
	const float* data = nullptr;

	source.setSkinMatrices(4, bones, nullptr);
	source.getValue(AutoVariableSource::SKIN_MATRICES, &components, &count, &data);
	EXPECT_EQ(data, bones[0].m); // used in place
	EXPECT_EQ(count, 4);

	const int grow[3] = {3, 1, 2};
	source.setSkinMatrices(3, bones, grow);
	source.getValue(AutoVariableSource::SKIN_MATRICES, &components, &count, &data);
	EXPECT_NE(data, bones[0].m);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(data[12], 3);
	EXPECT_EQ(data[16 + 12], 1);
	EXPECT_EQ(data[32 + 12], 2);

	const int shrink[1] = {2};
	const float* own = data;
	source.setSkinMatrices(1, bones, shrink);
	source.getValue(AutoVariableSource::SKIN_MATRICES, &components, &count, &data);
	EXPECT_EQ(data, own); // the larger array is kept
	EXPECT_EQ(count, 1);
	EXPECT_EQ(data[12], 2);
	EXPECT_EQ(data[16 + 12], 1); // beyond the count nothing was copied
}

} // namespace
