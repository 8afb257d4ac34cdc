/*
 * Compiles one GLSL source that declares every automatic variable and one uniform of each kind a
 * pass can set, then reads the uniforms back from the linked program with glGetUniformfv and
 * glGetUniformiv. The fixture gives that same source to a vertex and a fragment part, hangs the
 * shader on a material pass, and registers every automatic variable under its table name. It then
 * fills an AutoVariableSource from a camera, the GL viewport, a model matrix, two bones, a custom
 * vector and times. Each test compiles the pass before binding or uploading, because compile
 * resolves the uniform locations that upload uses.
 */
#include "src/scene/autovariables.h"
#include "src/scene/loaders.h"
#include "src/scene/material.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "base/src/camera.h"
#include "tests/support/gl_environment.h"

#include <string>
#include <vector>

using scene::AutoVariableSource;
using scene::Pass;
using scene::Shader;
using scene::ShaderPart;

namespace {

// Every automatic variable and one uniform of each kind the variables can send. Everything
// feeds the position so that the compiler keeps it.
const char* const everyUniform =
    "#version 330\n"
    "uniform float time, frame_time, far_clip, near_clip;\n"
    "uniform mat4 model_matrix, view_matrix, projection_matrix, modelview_matrix, viewprojection_matrix,\n"
    "  modelviewprojection_matrix, inverse_model_matrix, inverse_view_matrix, inverse_projection_matrix,\n"
    "  inverse_modelview_matrix, inverse_viewprojection_matrix, inverse_modelviewprojection_matrix;\n"
    "uniform vec4 viewport_size, custom;\n"
    "uniform vec3 camera_position, camera_direction;\n"
    "uniform mat4 skin_matrices[2];\n"
    "uniform float f; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4; uniform int i; uniform ivec3 i3;\n"
    "uniform mat4 m; uniform float arr[3]; uniform mat4 sixteen;\n"
    "#pragma vertex_shader\n"
    "in vec4 vertex;\n"
    "void main() {\n"
    "  vec4 s = vec4(time + frame_time + far_clip + near_clip + f + arr[0] + arr[1] + arr[2] + float(i)\n"
    "    + float(i3.x + i3.y + i3.z));\n"
    "  s += model_matrix * vertex + view_matrix * vertex + projection_matrix * vertex + modelview_matrix * vertex;\n"
    "  s += viewprojection_matrix * vertex + modelviewprojection_matrix * vertex + inverse_model_matrix * vertex;\n"
    "  s += inverse_view_matrix * vertex + inverse_projection_matrix * vertex + inverse_modelview_matrix * vertex;\n"
    "  s += inverse_viewprojection_matrix * vertex + inverse_modelviewprojection_matrix * vertex;\n"
    "  s += skin_matrices[0] * vertex + skin_matrices[1] * vertex + m * vertex + sixteen * vertex;\n"
    "  s += viewport_size + custom + v4 + vec4(camera_position, 0.0) + vec4(camera_direction, 0.0);\n"
    "  gl_Position = s + vec4(v3, 0.0) + vec4(v2, 0.0, 0.0);\n"
    "}\n"
    "#pragma fragment_shader\n"
    "out vec4 buf0;\n"
    "void main() { buf0 = vec4(1.0); }\n";

// Looked up through base::getGLProcAddress on each call; the result is only cast to the matching
// function-pointer type.
PFNGLGETUNIFORMFVPROC getUniformfv() { return (PFNGLGETUNIFORMFVPROC)base::getGLProcAddress("glGetUniformfv"); }
PFNGLGETUNIFORMIVPROC getUniformiv() { return (PFNGLGETUNIFORMIVPROC)base::getGLProcAddress("glGetUniformiv"); }

// Reads up to sixteen floats, enough for one mat4, and keeps the first n. Entries are prefilled
// with -12345 so any the driver did not write stand out in a failed comparison. An unknown name
// gives an empty vector, which never equals a non-empty expectation.
std::vector<float> readFloats(const Shader& shader, const char* name, int n) {
	std::vector<float> values(16, -12345.f);
	const int location = shader.getUniformLocation(name);
	// A negative location means the program has no active uniform of that name, either undeclared
	// or removed by the compiler.
	if(location < 0) return {};
	getUniformfv()(shader.getProgram(), location, values.data());
	values.resize((size_t)n);
	return values;
}

// setTranslation puts x, y and z in m[12], m[13] and m[14], where the checks look: translation(4,
// 5, 6) reads back as model_matrix[13] == 5.
Matrix translation(float x, float y, float z) {
	Matrix m;
	m.setTranslation(vec3(x, y, z));
	return m;
}

struct Fixture {
	ShaderPart vertex{ShaderPart::VERTEX, everyUniform};
	ShaderPart fragment{ShaderPart::FRAGMENT, everyUniform};
	Shader shader;
	scene::Material material;
	Pass* pass;
	AutoVariableSource autos;
	// 0.5 is the near clip read back at the end of the first test; 1.25 equals 200 / 160, the
	// ratio of the viewport set in the constructor.
	base::Camera camera{60.f, 1.25f, 0.5f, 90.f};
	Matrix bones[2] = {translation(1, 0, 0), translation(0, 2, 0)};
	float custom[4] = {0.25f, 0.5f, 0.75f, 1.f};

	Fixture() {
		scene::getGLSLVersion();
		shader.attach(&vertex);
		shader.attach(&fragment);
		ShaderLoader::bindStandardLocations(&shader);
		pass = material.addPass("default");
		pass->setShader(&shader);
		// Registers each automatic index under the name the source declares, so the pass's own set
		// holds all of them before compile looks up their locations.
		for(int a = 0; a < AutoVariableSource::COUNT; ++a)
			pass->getShaderVars()->setAuto(scene::autoVariableName(a), a);
		camera.setPosition(vec3(1, 2, 3));
		camera.setRotation(0.3f, 0.2f, 0.1f);
		// The source is never handed this size, yet the first test expects viewport_size as 200,
		// 160, 1/200 and 1/160.
		glViewport(0, 0, 200, 160);
		autos.setCamera(&camera);
		autos.setModelMatrix(translation(4, 5, 6));
		// A null index list makes the source use the bones array in place.
		autos.setSkinMatrices(2, bones, nullptr);
		autos.setCustom(custom);
		autos.setTime(3.5f, 0.25f);
	}
};

TEST(ShaderVarsGL, AllAutomaticVariablesReachTheProgram) {
	GL_TEST_REQUIRE_CONTEXT();
	Fixture fx;
	ASSERT_EQ(fx.pass->compile(), Pass::COMPILED) << fx.shader.getInfoLog();
	fx.pass->bind(&fx.autos);
	EXPECT_EQ(Shader::getCurrent(), &fx.shader);

	for(int a = 0; a < AutoVariableSource::COUNT; ++a) {
		int components = 0, count = 0;
		const float* expected = nullptr;
		// getValue returns 0 for an index outside the table, so a non-zero result proves each
		// index below COUNT is valid and fills expected.
		ASSERT_NE(fx.autos.getValue(a, &components, &count, &expected), 0);
		const char* name = scene::autoVariableName(a);
		// The plain array name reaches only element 0. The second bone is therefore read by its
		// element name, at an offset of 16 floats (one mat4) into the expected data. The common
		// check below then reads element 0.
		if(a == AutoVariableSource::SKIN_MATRICES) {
			EXPECT_EQ(readFloats(fx.shader, "skin_matrices[1]", 16), std::vector<float>(expected + 16, expected + 32));
			name = "skin_matrices[0]";
		}
		EXPECT_EQ(readFloats(fx.shader, name, components), std::vector<float>(expected, expected + components))
		    << scene::autoVariableName(a);
	}
	// Spot checks that the values are the scene's, not just whatever the source holds
	EXPECT_EQ(readFloats(fx.shader, "viewport_size", 4), (std::vector<float>{200, 160, 1 / 200.f, 1 / 160.f}));
	EXPECT_EQ(readFloats(fx.shader, "camera_position", 3), (std::vector<float>{1, 2, 3}));
	EXPECT_EQ(readFloats(fx.shader, "near_clip", 1), (std::vector<float>{0.5f}));
	EXPECT_EQ(readFloats(fx.shader, "custom", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
	EXPECT_EQ(readFloats(fx.shader, "model_matrix", 16)[13], 5);
	// Built as projection times view times model; exact equality requires the pass to multiply the
	// same matrices in the same order.
	const Matrix mvp = fx.camera.getProjection() * fx.camera.getViewMatrix() * translation(4, 5, 6);
	EXPECT_EQ(readFloats(fx.shader, "modelviewprojection_matrix", 16), std::vector<float>(mvp.m, mvp.m + 16));
}

// i3 is three ints as one element, while arr is one float component repeated three times.
TEST(ShaderVarsGL, EveryKindIsSentWithItsSetter) {
	GL_TEST_REQUIRE_CONTEXT();
	Fixture fx;
	scene::ShaderVars& vars = *fx.pass->getShaderVars();
	vars.setFloat("f", 1.5f);
	vars.setVec2("v2", 1, 2);
	vars.setVec3("v3", 3, 4, 5);
	vars.setVec4("v4", 6, 7, 8, 9);
	vars.setInt("i", -4);
	const int ints[3] = {7, 8, 9};
	vars.setIntArray("i3", 3, 1, ints);
	vars.setMatrix("m", translation(7, 8, 9));
	const float arr[3] = {0.5f, 1.5f, 2.5f};
	vars.setFloatArray("arr", 1, 3, arr);
	const float sixteen[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
	vars.setFloatArray("sixteen", 16, 1, sixteen); // no vector has 16 components: not sent
	ASSERT_EQ(fx.pass->compile(), Pass::COMPILED);
	// glUniform calls affect the program in use, so the shader must be current before upload.
	fx.shader.use();
	// Locations resolved by compile for the pass's own variables, indexed by each variable's slot.
	const std::vector<int>& locations = fx.pass->getLocations(0);
	const int sent = vars.upload(&fx.shader, locations.data(), (int)locations.size(), &fx.autos, false);
	// 21 automatic variables plus eight of the nine own variables; sixteen is the one left out.
	EXPECT_EQ(sent, 21 + 8);

	EXPECT_EQ(readFloats(fx.shader, "f", 1), (std::vector<float>{1.5f}));
	EXPECT_EQ(readFloats(fx.shader, "v2", 2), (std::vector<float>{1, 2}));
	EXPECT_EQ(readFloats(fx.shader, "v3", 3), (std::vector<float>{3, 4, 5}));
	EXPECT_EQ(readFloats(fx.shader, "v4", 4), (std::vector<float>{6, 7, 8, 9}));
	EXPECT_EQ(readFloats(fx.shader, "m", 16)[14], 9);
	EXPECT_EQ(readFloats(fx.shader, "arr[2]", 1), (std::vector<float>{2.5f}));
	// GL sets uniforms without an initializer to zero at link, so 0 shows nothing was written.
	EXPECT_EQ(readFloats(fx.shader, "sixteen", 16)[0], 0); // never sent
	int i[3] = {0, 0, 0};
	// i is reused as the buffer, which is large enough for the three ints of i3.
	getUniformiv()(fx.shader.getProgram(), fx.shader.getUniformLocation("i"), i);
	EXPECT_EQ(i[0], -4);
	getUniformiv()(fx.shader.getProgram(), fx.shader.getUniformLocation("i3"), i);
	EXPECT_EQ(std::vector<int>(i, i + 3), (std::vector<int>{7, 8, 9}));
}

// Bind sends f = 1. uploadVariables with true then sends only automatic values, so the later f = 2
// stays unsent while the new model translation arrives.
TEST(ShaderVarsGL, AutosOnlyAndOtherProgramsInUse) {
	GL_TEST_REQUIRE_CONTEXT();
	Fixture fx;
	fx.pass->getShaderVars()->setFloat("f", 1);
	ASSERT_EQ(fx.pass->compile(), Pass::COMPILED);
	fx.pass->bind(&fx.autos);

	fx.pass->getShaderVars()->setFloat("f", 2);
	fx.autos.setModelMatrix(translation(0, 0, 7));
	fx.pass->uploadVariables(&fx.autos, true);
	EXPECT_EQ(readFloats(fx.shader, "f", 1), (std::vector<float>{1})); // own value not sent again
	EXPECT_EQ(readFloats(fx.shader, "model_matrix", 16)[14], 7);

	// While another program is in use the pass sends nothing
	ShaderPart v(ShaderPart::VERTEX, everyUniform), f(ShaderPart::FRAGMENT, everyUniform);
	Shader other;
	other.attach(&v);
	other.attach(&f);
	ASSERT_TRUE(other.link());
	other.use();
	fx.autos.setModelMatrix(translation(0, 0, 8));
	// With another program in use even false sends nothing, leaving model_matrix at 7 and f at 1.
	// glGetUniformfv names the program explicitly, so the reads still target fx.shader.
	fx.pass->uploadVariables(&fx.autos, false);
	EXPECT_EQ(readFloats(fx.shader, "model_matrix", 16)[14], 7);
	EXPECT_EQ(readFloats(fx.shader, "f", 1), (std::vector<float>{1}));
}

// A shared variable the program lacks goes unreported. An own variable it lacks prints a message,
// changes the compile result and leaves -1 at its slot. The second compile reruns the lookup after
// that variable is added.
TEST(ShaderVarsGL, MissingUniformsOfTheOwnSetAreReported) {
	GL_TEST_REQUIRE_CONTEXT();
	Fixture fx;
	scene::ShaderVars shared;
	shared.setFloat("not_declared_shared", 1);
	fx.pass->addSharedVars(&shared);
	testing::internal::CaptureStdout();
	EXPECT_EQ(fx.pass->compile(), Pass::COMPILED);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

	fx.pass->getShaderVars()->setFloat("not_declared", 1);
	testing::internal::CaptureStdout();
	EXPECT_EQ(fx.pass->compile(), Pass::MISSING_VARIABLES);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Missing shader variable not_declared\n");
	EXPECT_EQ(fx.pass->getLocations(0)[fx.pass->getShaderVars()->getVariable("not_declared")->slot], -1);
}

// A vertex part that cannot compile makes compile return FAILED. Binding afterwards selects
// scene::nullShader and leaves GL with program 0 in use.
TEST(ShaderVarsGL, PassWithABrokenShaderFailsAndSelectsNoProgram) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::getGLSLVersion();
	ShaderPart broken(ShaderPart::VERTEX, "#version 130\nvoid main() { nonsense }\n");
	Shader shader;
	shader.attach(&broken);
	scene::Material material;
	Pass* pass = material.addPass();
	pass->setShader(&shader);
	pass->getShaderVars()->setFloat("f", 1);
	EXPECT_EQ(pass->compile(), Pass::FAILED);
	AutoVariableSource autos;
	pass->bind(&autos);
	EXPECT_EQ(Shader::getCurrent(), &scene::nullShader);
	GLint program = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ(program, 0);
}

} // namespace
