/*
 * Exercises shader building against a live GL context, and each test starts with
 * GL_TEST_REQUIRE_CONTEXT. It covers parts cut from one source holding both stages, bound
 * attribute and output locations, defines reaching the compiler, and error reporting. It also
 * checks tessellation parts that get no GL object, cloning into separate programs, and the
 * current-shader tracking kept by use() and by destruction.
 */
#include "src/scene/shader.h"
#include "tests/support/gl_environment.h"

#include <string>

using scene::Shader;
using scene::ShaderPart;

namespace {

// One file for both stages; the common head is compiled into each
const char* const twoStages = "#version 330 core\n"
                              "uniform vec4 tint;\n"
                              "#pragma vertex_shader\n"
                              "in vec4 vertex;\n"
                              "void main() { gl_Position = vertex; }\n"
                              "#pragma fragment_shader\n"
                              "out vec4 buf0;\n"
                              "void main() { buf0 = tint; }\n";

// Starts at -1 so a query that writes nothing is visible.
int currentProgram() {
	GLint program = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	return program;
}

TEST(ShaderGL, EntryPointsAndVersion) {
	GL_TEST_REQUIRE_CONTEXT();
	EXPECT_GE(scene::getGLSLVersion(), 1);
	EXPECT_TRUE(scene::loadGLExtensions());
	EXPECT_NE(scene::glCreateShader, nullptr);
	EXPECT_NE(scene::glUniformMatrix3x4fv, nullptr);
	EXPECT_NE(scene::glDeleteVertexArrays, nullptr);
}

TEST(ShaderGL, StagesFromOneSourceLinkWithBoundLocations) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::getGLSLVersion();
	ShaderPart vertex(ShaderPart::VERTEX, twoStages), fragment(ShaderPart::FRAGMENT, twoStages);
	Shader shader;
	shader.attach(&vertex);
	shader.attach(&fragment);
	shader.bindAttribute("vertex", 3);
	shader.bindFragData("buf0", 0);
	EXPECT_TRUE(shader.needsLink());
	// compileAndReport compiles both parts and links. Afterwards both parts are compiled, no link
	// is pending, and the bound attribute location 3 holds.
	ASSERT_TRUE(scene::compileAndReport(&shader, "twoStages")) << shader.getInfoLog();
	EXPECT_TRUE(vertex.isCompiled());
	EXPECT_TRUE(fragment.isCompiled());
	EXPECT_FALSE(shader.needsLink());
	EXPECT_EQ(shader.getAttribLocation("vertex"), 3);
	EXPECT_GE(shader.getUniformLocation("tint"), 0);
	EXPECT_EQ(shader.getUniformLocation("absent"), -1);
	EXPECT_EQ(shader.getInfoLog(), "");

	EXPECT_EQ(shader.use(), &shader);
	EXPECT_EQ(Shader::getCurrent(), &shader);
	EXPECT_EQ(currentProgram(), (int)shader.getProgram());

	// New defines on a part of a linked shader call for a new link, which keeps the program
	const unsigned program = shader.getProgram();
	// A new define on a part makes the shader need a link again. Relinking keeps the same program
	// name.
	vertex.addDefine("UNUSED=1");
	EXPECT_TRUE(shader.needsLink());
	EXPECT_TRUE(shader.link());
	EXPECT_EQ(shader.getProgram(), program);

	// An unlinked shader's use selects program 0 and returns nullShader, both on the first call
	// and on a repeated one.
	Shader unlinked;
	EXPECT_EQ(unlinked.use(), &scene::nullShader);
	EXPECT_EQ(currentProgram(), 0);
	EXPECT_EQ(unlinked.use(), &scene::nullShader);
	EXPECT_EQ(currentProgram(), 0);
	EXPECT_EQ(Shader::getCurrent(), &scene::nullShader);
}

TEST(ShaderGL, DefinesReachTheCompiler) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::getGLSLVersion();
	const char* source = "#version 130\n"
	                     "#ifdef VERTEX_SHADER\n"
	                     "in vec4 vertex;\n"
	                     "void main() { gl_Position = vertex; }\n"
	                     "#else\n"
	                     "uniform float values[SIZE];\n"
	                     "#ifdef TINTED\n"
	                     "uniform vec4 tint;\n"
	                     "#endif\n"
	                     "void main() { float s = 0.0; for(int i = 0; i < SIZE; ++i) s += values[i];\n"
	                     "#ifdef TINTED\n"
	                     "  s += tint.x;\n"
	                     "#endif\n"
	                     "  gl_FragColor = vec4(s); }\n"
	                     "#endif\n";
	struct Case {
		const char* defines;
		bool third;  // values[2] exists
		bool fourth; // values[3] exists
		bool tint;
	} cases[] = {
	    {"SIZE=3", true, false, false},
	    {"SIZE=4; TINTED", true, true, true},
	    {"TINTED,SIZE=2", false, false, true},
	};
	// Each define list mixes separators. SIZE sets the array length, so values[2] exists only when
	// SIZE is 3 or more and values[3] only when it is 4.
	for(const Case& c : cases) {
		ShaderPart vertex(ShaderPart::VERTEX, source, c.defines), fragment(ShaderPart::FRAGMENT, source, c.defines);
		Shader shader;
		shader.attach(&vertex);
		shader.attach(&fragment);
		ASSERT_TRUE(shader.link()) << c.defines << shader.getInfoLog();
		EXPECT_EQ(shader.getUniformLocation("values[2]") >= 0, c.third) << c.defines;
		EXPECT_EQ(shader.getUniformLocation("values[3]") >= 0, c.fourth) << c.defines;
		EXPECT_EQ(shader.getUniformLocation("tint") >= 0, c.tint) << c.defines;
	}
}

TEST(ShaderGL, CompileErrorsAreReportedAndNotRetried) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::getGLSLVersion();
	ShaderPart vertex(ShaderPart::VERTEX, twoStages);
	ShaderPart broken(ShaderPart::FRAGMENT, "#version 130\nvoid main() { this is not glsl; }\n");
	Shader shader;
	shader.attach(&vertex);
	shader.attach(&broken);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(scene::compileAndReport(&shader, "broken.glsl"));
	const std::string out = testing::internal::GetCapturedStdout();
	// The report begins with the given name, and the compiler's log, expected to contain "error",
	// follows after that header.
	const size_t at = out.find("Errors compiling broken.glsl:\n");
	ASSERT_NE(at, std::string::npos) << out;
	EXPECT_NE(out.find("error", at + 20), std::string::npos) << "the compiler's log follows: " << out;
	EXPECT_FALSE(broken.isCompiled());
	EXPECT_TRUE(vertex.isCompiled());
	EXPECT_FALSE(shader.isLinked());
	// A failed link is not retried until the shader changes. setSource on a part does not count,
	// but setDefines on the shader does.
	EXPECT_FALSE(shader.needsLink()); // a failed link waits for a change
	EXPECT_NE(broken.getInfoLog(), "");
	char small[5];
	// A 5-byte buffer takes 4 characters and the terminator, and the return value is that count.
	EXPECT_EQ(shader.getInfoLog(small, sizeof(small)), 4);

	broken.setSource("#version 130\nvoid main() { gl_FragColor = vec4(1.0); }\n");
	EXPECT_FALSE(shader.needsLink()); // the shader itself did not change
	shader.setDefines("");
	EXPECT_TRUE(shader.needsLink());
	EXPECT_TRUE(shader.link()) << shader.getInfoLog();
}

TEST(ShaderGL, TessellationStagesFailWithoutAGLShader) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::getGLSLVersion();
	ShaderPart vertex(ShaderPart::VERTEX, twoStages);
	ShaderPart control(ShaderPart::TESS_CONTROL, "#version 400\nlayout(vertices=3) out;\nvoid main() {}\n");
	Shader shader;
	shader.attach(&vertex);
	shader.attach(&control);
	// The tessellation part gets no GL name, and the shader's log says the program was not
	// created. The vertex part is still compiled.
	EXPECT_FALSE(shader.link());
	EXPECT_EQ(control.getGLName(), 0u);
	EXPECT_TRUE(vertex.isCompiled()); // every part was still tried
	EXPECT_NE(shader.getInfoLog().find("Error: program not created\n"), std::string::npos);
}

TEST(ShaderGL, CloneLinksItsOwnProgram) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::getGLSLVersion();
	ShaderPart vertex(ShaderPart::VERTEX, twoStages), fragment(ShaderPart::FRAGMENT, twoStages);
	Shader shader;
	shader.attach(&vertex);
	shader.attach(&fragment);
	ASSERT_TRUE(shader.link());
	// The clone's parts are new objects, and linking the copy creates a program distinct from the
	// original's. The caller deletes the copy's parts and then the copy.
	Shader* copy = shader.clone();
	ASSERT_TRUE(copy->link()) << copy->getInfoLog();
	EXPECT_NE(copy->getProgram(), shader.getProgram());
	EXPECT_NE(copy->getParts()[0]->getGLName(), vertex.getGLName());
	for(ShaderPart* p : copy->getParts()) delete p;
	delete copy;
}

} // namespace

namespace {

TEST(ShaderGL, ADestroyedShaderIsNoLongerCurrent) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::getGLSLVersion();
	ShaderPart vertex(ShaderPart::VERTEX, twoStages), fragment(ShaderPart::FRAGMENT, twoStages);
	unsigned first = 0;
	{
		Shader shader;
		shader.attach(&vertex);
		shader.attach(&fragment);
		ASSERT_TRUE(shader.link());
		shader.use();
		first = shader.getProgram();
	}
	// Destroying the current shader clears getCurrent and puts program 0 in use, so a later
	// shader's use still issues its own program.
	EXPECT_EQ(Shader::getCurrent(), nullptr);
	// Nor is its program: what is drawn next without a shader uses the fixed pipeline
	EXPECT_EQ(currentProgram(), 0);
	// A new shader, likely at the same address, must still put its own program in use
	Shader again;
	again.attach(&vertex);
	again.attach(&fragment);
	ASSERT_TRUE(again.link());
	again.use();
	EXPECT_NE(again.getProgram(), first);
	EXPECT_EQ(currentProgram(), (int)again.getProgram());
}

} // namespace
