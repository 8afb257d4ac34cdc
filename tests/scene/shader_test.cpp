#include "src/scene/shader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using scene::ShaderPart;

namespace {

// findLineDirective returns the offset of the # and the version number. Only whitespace may
// precede it on its line, so a directive after code or after // is ignored. In the third case the
// second line starts at offset 16.
TEST(ShaderSource, FindsVersionOnlyAtLineStart) {
	struct Case {
		const char* source;
		int position;
		int version;
	} cases[] = {
	    {"#version 330\n", 0, 330},
	    {"  \t#version\t 130 core\n", 3, 130},
	    {"// #version 400\n#version 150\n", 16, 150},
	    {"void f(); #version 330\n", -1, 0},
	    {"no directive", -1, 0},
	};
	for(const Case& c : cases) {
		int version = 0;
		EXPECT_EQ(scene::findLineDirective(c.source, version), c.position) << c.source;
		EXPECT_EQ(version, c.version) << c.source;
	}
}

TEST(ShaderSource, SplitsStagesByPragmaLines) {
	const char* source = "#version 330 core\n"
	                     "uniform mat4 m;\n"
	                     "#pragma vertex_shader\n"
	                     "void main() { vertex(); }\n"
	                     "#pragma fragment_shader\n"
	                     "void main() { fragment(); }\n";
	struct Case {
		int stage;
		const char* body;
	} cases[] = {
	    {ShaderPart::VERTEX,
	     "//  --   330 core\nuniform mat4 m;\n#line 2\n// vertex_shader\nvoid main() { vertex(); }\n"},
	    {ShaderPart::FRAGMENT,
	     "//  --   330 core\nuniform mat4 m;\n#line 4\n// fragment_shader\nvoid main() { fragment(); }\n"},
	    {ShaderPart::GEOMETRY, "//  --   330 core\nuniform mat4 m;\n"},
	};
	for(const Case& c : cases) {
		ShaderPart part(c.stage, source);
		std::string body;
		int version = 0;
		ASSERT_TRUE(part.splitStages(body, version));
		EXPECT_EQ(version, 330);
		EXPECT_EQ(body, c.body) << c.stage;
		// The header starts with the version that splitStages found.
		EXPECT_EQ(part.buildHeader(version).substr(0, 13), "#version 330\n");
	}
}

TEST(ShaderSource, OtherPragmasStayInTheirSection) {
	const char* source = "#pragma\n"
	                     "#pragma optimize(off)\n"
	                     "#pragma vertex_shader\n"
	                     "#pragma debug(on)\n"
	                     "v\n"
	                     "#pragma  geometry_shader\n"
	                     "g\n"
	                     "#pragma vertex_shader again\n"
	                     "w\n";
	ShaderPart vertex(ShaderPart::VERTEX, source);
	std::string body;
	int version = -1;
	ASSERT_TRUE(vertex.splitStages(body, version));
	EXPECT_EQ(version, 0);
	EXPECT_EQ(body, "#pragma\n#pragma optimize(off)\n"
	                "#line 2\n// vertex_shader\n#pragma debug(on)\nv\n"
	                "#line 7\n// vertex_shader again\nw\n");
	ShaderPart geometry(ShaderPart::GEOMETRY, source);
	ASSERT_TRUE(geometry.splitStages(body, version));
	EXPECT_EQ(body, "#pragma\n#pragma optimize(off)\n#line 5\n//  geometry_shader\ng\n");
}

TEST(ShaderSource, PlainSourceCompilesUnchanged) {
	ShaderPart part(ShaderPart::FRAGMENT, "void main() {}\n", "A, B=2");
	std::string body = "x";
	int version = -1;
	EXPECT_FALSE(part.splitStages(body, version));
	EXPECT_EQ(part.buildHeader(version), "#define A\n#define B 2\n#define FRAGMENT_SHADER\n");
}

TEST(ShaderSource, VersionInsideAStageSectionBecomesAComment) {
	ShaderPart part(ShaderPart::VERTEX, "#pragma vertex_shader\n#version 130\nv\n");
	std::string body;
	int version = 0;
	ASSERT_TRUE(part.splitStages(body, version));
	EXPECT_EQ(version, 130);
	EXPECT_EQ(body, "#line 0\n// vertex_shader\n//  --   130\nv\n");
}

// Empty items from repeated separators are dropped and spaces around items are trimmed, while
// inner spaces stay. A non-empty list marks the part for compiling even when it yields no defines;
// an empty or null list does not.
TEST(ShaderDefines, ListsSplitAtCommasAndSemicolons) {
	struct Case {
		const char* list;
		std::vector<std::string> defines;
		bool needsCompile;
	} cases[] = {
	    {"ONE, TWO;THREE", {"ONE", "TWO", "THREE"}, true}, {",,,", {}, true}, {"", {}, false}, {nullptr, {}, false},
	    {"A=1;;  B = 2", {"A=1", "B = 2"}, true},
	};
	for(const Case& c : cases) {
		ShaderPart part(ShaderPart::VERTEX);
		EXPECT_FALSE(part.needsCompile());
		part.setDefines(c.list);
		EXPECT_EQ(part.getDefines(), c.defines) << (c.list ? c.list : "null");
		EXPECT_EQ(part.needsCompile(), c.needsCompile) << (c.list ? c.list : "null");
	}
}

TEST(ShaderDefines, FindAddRemove) {
	// Names match only whole words: a tab ends the name, so FOG finds "FOG\tx", while SKI and
	// LIGHTS find nothing.
	ShaderPart part(ShaderPart::VERTEX, nullptr, "SKIN=4,SKINNED,FOG\tx,LIGHT");
	struct Case {
		const char* name;
		int index;
	} cases[] = {{"SKIN", 0}, {"SKINNED", 1}, {"FOG", 2}, {"LIGHT", 3}, {"SKI", -1}, {"LIGHTS", -1}};
	for(const Case& c : cases) EXPECT_EQ(part.findDefine(c.name), c.index) << c.name;

	part.removeDefine("SKIN"); // the last define moves into the gap
	EXPECT_EQ(part.getDefines(), (std::vector<std::string>{"LIGHT", "SKINNED", "FOG\tx"}));
	// A value given for a name already defined replaces that define rather than repeating it
	part.addDefine("SKINNED=2");
	EXPECT_EQ(part.getDefines(), (std::vector<std::string>{"LIGHT", "FOG\tx", "SKINNED=2"}));
	// FOG replaces "FOG\tx" the same way. SKINNED=2, the last entry, moves into the freed slot,
	// and FOG is then appended.
	part.addDefine("FOG");
	EXPECT_EQ(part.getDefines(), (std::vector<std::string>{"LIGHT", "SKINNED=2", "FOG"}));
	EXPECT_TRUE(part.hasDefine("SKINNED"));
}

// A copy points at the same source text and the share count reaches 2. Deleting the original
// leaves the text readable with one share.
TEST(ShaderParts, CopiesShareTheSourceText) {
	ShaderPart* original = new ShaderPart(ShaderPart::FRAGMENT, "text", "A");
	{
		ShaderPart copy(*original);
		EXPECT_EQ(copy.getSource(), original->getSource());
		EXPECT_EQ(original->getSourceShares(), 2);
		EXPECT_TRUE(copy.needsCompile());
		EXPECT_EQ(copy.getStage(), ShaderPart::FRAGMENT);
		EXPECT_EQ(copy.getDefines(), original->getDefines());
		delete original;
		EXPECT_STREQ(copy.getSource(), "text");
		EXPECT_EQ(copy.getSourceShares(), 1);
	}
}

// A part with no source fails to compile. A tessellation part fails with no GL name and a fixed
// log, and the 8-byte buffer form copies 7 characters of that log and returns 7.
TEST(ShaderParts, CompileFailsWithoutSourceOrForTessellation) {
	ShaderPart empty(ShaderPart::VERTEX);
	EXPECT_FALSE(empty.compile());
	ShaderPart tess(ShaderPart::TESS_CONTROL, "void main() {}");
	EXPECT_FALSE(tess.compile());
	EXPECT_EQ(tess.getGLName(), 0u);
	EXPECT_EQ(tess.getInfoLog(), "Error: program not created\n");
	char buffer[8];
	EXPECT_EQ(tess.getInfoLog(buffer, sizeof(buffer)), 7);
	EXPECT_STREQ(buffer, "Error: ");
}

// With no parts, use returns nullShader and makes it current each time. Attaching a part makes a
// link pending.
TEST(Shaders, UnlinkedShaderSelectsNoProgram) {
	scene::Shader shader;
	for(int i = 0; i < 2; ++i) {
		EXPECT_EQ(shader.use(), &scene::nullShader);
		EXPECT_EQ(scene::Shader::getCurrent(), &scene::nullShader);
	}
	EXPECT_FALSE(shader.isLinked());
	EXPECT_FALSE(shader.needsLink());
	ShaderPart part(ShaderPart::VERTEX, "x");
	shader.attach(&part);
	EXPECT_TRUE(shader.needsLink());
	EXPECT_EQ(shader.getParts().size(), 1u);
}

// clone gives new part objects with the same source pointer and stage, and no program. The caller
// deletes those parts.
TEST(Shaders, CloneCopiesPartsSharingTheirText) {
	ShaderPart v(ShaderPart::VERTEX, "v"), f(ShaderPart::FRAGMENT, "f");
	scene::Shader shader;
	shader.attach(&v);
	shader.attach(&f);
	scene::Shader* copy = shader.clone();
	ASSERT_EQ(copy->getParts().size(), 2u);
	EXPECT_NE(copy->getParts()[0], &v);
	EXPECT_EQ(copy->getParts()[0]->getSource(), v.getSource());
	EXPECT_EQ(copy->getParts()[1]->getStage(), ShaderPart::FRAGMENT);
	EXPECT_EQ(copy->getProgram(), 0u);
	for(ShaderPart* p : copy->getParts()) delete p;
	delete copy;
}

} // namespace
