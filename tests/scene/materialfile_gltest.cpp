/*
 * Loads material fixtures through a Resources whose managers all look in the scene test data
 * directory, and checks what the loader builds: passes, render state, shader variables, textures,
 * schemes, inheritance between material files, and the messages printed on bad input. Each test
 * builds its own TestResources, so materials cached by one test's managers are never seen by
 * another. Loads go through load(), which captures standard output so a test can match expected
 * error text or require that nothing was printed. Values are read back two ways: floats() reads
 * what the pass stores, and uniform() reads the linked GL program after bind(), which shows that
 * the values reached OpenGL.
 */
#include "src/scene/autovariables.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "base/src/texture.h"
#include "base/src/xml.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"

#include <string>
#include <vector>

using scene::Material;
using scene::Pass;

namespace {

// Managers looking in the material fixtures, as the game's look in "data"
struct TestResources : Resources {
	TestResources() {
		// The result is discarded; the call is made before any manager is given a path or asked to
		// load a shader.
		scene::getGLSLVersion();
		// One directory serves all four managers, so a material file and the models, textures and
		// shaders it names are all found side by side.
		const std::string dir = testing_paths::data("scene");
		models.addPath(dir.c_str());
		materials.addPath(dir.c_str());
		textures.addPath(dir.c_str());
		shaders.addPath(dir.c_str());
	}
};

// Returns an empty vector when the variable is absent or getFloatData gives null, so a comparison
// with expected numbers fails instead of dereferencing null; otherwise it copies v->size() floats.
std::vector<float> floats(const Pass* pass, const char* name) {
	const scene::ShaderVars::Variable* v = pass->getShaderVars()->getVariable(name);
	if(!v) return {};
	const float* f = pass->getShaderVars()->getFloatData(name);
	return f ? std::vector<float>(f, f + v->size()) : std::vector<float>();
}

std::vector<float> uniform(const Pass* pass, const char* name, int n) {
	// The function pointer is looked up once and kept in the static for every later call.
	static PFNGLGETUNIFORMFVPROC get = (PFNGLGETUNIFORMFVPROC)base::getGLProcAddress("glGetUniformfv");
	// Sixteen floats is room for a mat4; the -1 fill makes entries that GL did not write stand
	// out. n must be at most 16, because resize would pad a larger size with zeros.
	std::vector<float> values(16, -1);
	get(pass->getShader()->getProgram(), pass->getShader()->getUniformLocation(name), values.data());
	// Cut to the n values the caller asked for, such as 4 for a vec4.
	values.resize((size_t)n);
	return values;
}

// Loads a material and returns it with what was printed meanwhile
Material* load(Resources& r, const char* name, std::string& out) {
	// Capture spans the whole get call, so messages printed while parents, textures and shaders
	// load inside it are caught as well.
	testing::internal::CaptureStdout();
	Material* m = r.materials.get(name);
	out = testing::internal::GetCapturedStdout();
	return m;
}

TEST(MaterialFileGL, DefaultPassFromTheRootElement) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "solid.mat", out);
	ASSERT_NE(m, nullptr) << out;
	// An empty capture means the file loaded without printing a single message.
	EXPECT_EQ(out, "");
	ASSERT_EQ(m->size(), 1);
	Pass* pass = m->getPass(0);
	// The pass taken from the root element is found under the scheme name "default".
	EXPECT_EQ(m->getPass("default"), pass);
	EXPECT_TRUE(pass->hasValidShader());
	EXPECT_FALSE(pass->needsCompile());
	// The second state element names only cull: the rest returns to the defaults
	EXPECT_EQ(pass->state.cull, scene::PassState::CULL_NONE);
	EXPECT_EQ(pass->state.depth, scene::PassState::DEPTH_LEQUAL);
	EXPECT_TRUE(pass->state.depthWrite);
	EXPECT_FALSE(pass->state.wireframe);
	EXPECT_FALSE(pass->blend.enabled);
	EXPECT_EQ(floats(pass, "colour"), (std::vector<float>{0.2f, 0.4f, 0.6f, 1}));
	// The transform is stored as an automatic variable whose int value selects the
	// model-view-projection source, not as float data.
	EXPECT_EQ(pass->getShaderVars()->getVariable("transform")->value.i,
	          scene::AutoVariableSource::MODELVIEWPROJECTION_MATRIX);

	scene::AutoVariableSource autos;
	Matrix model;
	// The test expects the z translation of 0.5 to survive into element 14 of the uploaded matrix,
	// which is the fourth column's z in column-major order.
	model.setTranslation(vec3(0, 0, 0.5f));
	autos.setModelMatrix(model);
	pass->bind(&autos);
	EXPECT_EQ(uniform(pass, "colour", 4), (std::vector<float>{0.2f, 0.4f, 0.6f, 1}));
	EXPECT_EQ(uniform(pass, "transform", 16)[14], 0.5f);
	// A second get returns the cached object instead of loading the file again.
	EXPECT_EQ(r.materials.get("solid.mat"), m);
}

TEST(MaterialFileGL, BlendAndStateReachOpenGL) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "styled.mat", out);
	ASSERT_NE(m, nullptr) << out;
	Pass* pass = m->getPass(0);
	// The last blend element wins; "alpha" changes nothing
	EXPECT_EQ(pass->blend, scene::BlendState(scene::BlendState::MULTIPLY));
	EXPECT_EQ(pass->state.cull, scene::PassState::CULL_FRONT);
	EXPECT_EQ(pass->state.depth, scene::PassState::DEPTH_GREATER);
	EXPECT_FALSE(pass->state.depthWrite);
	EXPECT_TRUE(pass->state.wireframe);

	scene::AutoVariableSource autos;
	// Binding is what applies the pass's blend and state to OpenGL; the queries below read the
	// context directly.
	pass->bind(&autos);
	// Two ints, because the GL_POLYGON_MODE query writes a front mode and a back mode.
	GLint value[2] = {0, 0};
	GLboolean flag = GL_TRUE;
	// MULTIPLY appears as source factor GL_DST_COLOR and destination GL_ZERO, so each drawn colour
	// is the source times the colour already there.
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	glGetIntegerv(GL_BLEND_SRC, value);
	EXPECT_EQ(value[0], GL_DST_COLOR);
	glGetIntegerv(GL_BLEND_DST, value);
	EXPECT_EQ(value[0], GL_ZERO);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	glGetIntegerv(GL_CULL_FACE_MODE, value);
	EXPECT_EQ(value[0], GL_FRONT);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	glGetIntegerv(GL_DEPTH_FUNC, value);
	EXPECT_EQ(value[0], GL_GREATER);
	glGetBooleanv(GL_DEPTH_WRITEMASK, &flag);
	EXPECT_EQ(flag, GL_FALSE);
	glGetIntegerv(GL_POLYGON_MODE, value);
	EXPECT_EQ(value[0], GL_LINE);

	// Back to the defaults for the tests that follow
	scene::Material plain;
	// A fresh pass carries the default state, and binding it is what turns these settings off
	// again; GL state stays in the context after a test ends.
	plain.addPass()->bind(&autos);
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	glGetIntegerv(GL_POLYGON_MODE, value);
	EXPECT_EQ(value[0], GL_FILL);
	glGetBooleanv(GL_DEPTH_WRITEMASK, &flag);
	EXPECT_EQ(flag, GL_TRUE);
}

TEST(MaterialFileGL, TexturesFromFilesOnTheirUnits) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "textured.mat", out);
	ASSERT_NE(m, nullptr) << out;
	// A texture that cannot be found is reported but does not stop the material from loading; the
	// message is searched for, because other output may surround it.
	EXPECT_NE(out.find("Error: Texture 'nothere.png' not found\n"), std::string::npos) << out;
	Pass* pass = m->getPass(0);
	base::Texture* checker = pass->getTexture("diffuse");
	ASSERT_NE(checker, nullptr);
	// The pass holds the texture manager's own instance, not a separate copy.
	EXPECT_EQ(checker, r.textures.find("checker.png"));
	EXPECT_EQ(checker->getWidth(), 2);
	// The sampler uniform holds the texture unit number, which is 0 for the first texture.
	EXPECT_EQ(*pass->getShaderVars()->getIntData("diffuse"), 0);
	// The texture that failed leaves no sampler variable behind.
	EXPECT_FALSE(pass->getShaderVars()->contains("missing"));
	EXPECT_TRUE(pass->hasValidShader());
}

TEST(MaterialFileGL, OneSchemePassIsRead) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "schemes.mat", out);
	ASSERT_NE(m, nullptr) << out;
	// Two passes: the default pass and the outline scheme.
	ASSERT_EQ(m->size(), 2);
	Pass* outline = m->getPass("outline");
	ASSERT_EQ(outline, m->getPass(1));
	EXPECT_TRUE(outline->state.wireframe);
	EXPECT_FALSE(m->getPass(0)->state.wireframe);
	EXPECT_EQ(floats(outline, "colour"), (std::vector<float>{0, 0, 1, 1}));
	EXPECT_TRUE(outline->hasValidShader());
	EXPECT_FALSE(outline->needsCompile());
	// Asking for a scheme the material lacks returns null here, with no fallback to pass 0.
	EXPECT_EQ(m->getPass("ignored"), nullptr);
}

TEST(MaterialFileGL, ExtendingCopiesEveryPassAndReplacesItsOwnSchemes) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	// Loading the child also loads its parent, schemes.mat, into the same manager, which is why
	// find succeeds below without a second load.
	Material* child = load(r, "child.mat", out);
	ASSERT_NE(child, nullptr) << out;
	Material* parent = r.materials.find("schemes.mat");
	ASSERT_NE(parent, nullptr);
	ASSERT_EQ(child->size(), 2); // the child's outline replaced the inherited one
	// The child's passes are separate objects that share the parent's shader, so the child's
	// colour changes only its own copy and the parent stays red.
	EXPECT_NE(child->getPass(0), parent->getPass(0));
	EXPECT_EQ(child->getPass(0)->getShader(), parent->getPass(0)->getShader());
	EXPECT_EQ(floats(child->getPass(0), "colour"), (std::vector<float>{0, 1, 0, 1}));
	EXPECT_EQ(floats(parent->getPass(0), "colour"), (std::vector<float>{1, 0, 0, 1}));
	Pass* outline = child->getPass("outline");
	ASSERT_EQ(outline, child->getPass(1));
	EXPECT_EQ(floats(outline, "colour"), (std::vector<float>{1, 1, 0, 1}));
	// The child's outline replaced the parent's wireframe outline outright instead of merging with
	// it.
	EXPECT_FALSE(outline->state.wireframe);
}

TEST(MaterialFileGL, InheritedSchemePassesUploadTheirUniforms) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "grandchild.mat", out);
	ASSERT_NE(m, nullptr) << out;
	ASSERT_EQ(m->size(), 2);
	// The child's own texture lands on a unit of pass 0 only
	EXPECT_NE(m->getPass(0)->getTexture("colourmap"), nullptr);
	EXPECT_EQ(m->getPass(1)->getTexture("colourmap"), nullptr);
	Pass* outline = m->getPass(1);
	EXPECT_FALSE(outline->needsCompile());
	scene::AutoVariableSource autos;
	Matrix model;
	// A y translation of 3 is expected in element 13, the fourth column's y.
	model.setTranslation(vec3(0, 3, 0));
	autos.setModelMatrix(model);
	outline->bind(&autos);
	// After bind, the inherited outline's colour is present in the program, so its uniforms are
	// wired to its shader.
	EXPECT_EQ(uniform(outline, "colour", 4), (std::vector<float>{0, 0, 1, 1}));
	EXPECT_EQ(uniform(outline, "transform", 16)[13], 3);
}

TEST(MaterialFileGL, SchemeCopiedFromAnotherMaterial) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "copyscheme.mat", out);
	ASSERT_NE(m, nullptr) << out;
	ASSERT_EQ(m->size(), 2);
	Material* solid = r.materials.find("solid.mat");
	ASSERT_NE(solid, nullptr);
	Pass* shadow = m->getPass("shadow");
	ASSERT_NE(shadow, nullptr);
	// The copied scheme pass uses solid.mat's shader and its colour.
	EXPECT_EQ(shadow->getShader(), solid->getPass(0)->getShader());
	EXPECT_EQ(floats(shadow, "colour"), (std::vector<float>{0.2f, 0.4f, 0.6f, 1}));
	EXPECT_FALSE(shadow->needsCompile());

	// The same out string is reused; load overwrites it with this material's output.
	Material* bad = load(r, "badscheme.mat", out);
	ASSERT_NE(bad, nullptr);
	// The bad reference costs only the copied scheme: the material still loads with its one pass.
	EXPECT_EQ(bad->size(), 1);
	EXPECT_NE(out.find("Could not locate material nothere.mat referenced by material badscheme\n"), std::string::npos)
	    << out;
}

TEST(MaterialFileGL, MissingParentsAndCyclesFail) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	// For loop_a, loading its parent loop_b asks for loop_a again, which is reported as depending
	// on itself; loop_b then fails for lacking loop_a, and loop_a for lacking loop_b.
	struct Case {
		const char* name;
		std::vector<const char*> messages;
	} cases[] = {
	    {"orphan.mat",
	     {"MaterialLoader: File not found nothere.mat\n",
	      "Error: Failed to find material 'nothere.mat' for material 'orphan'\n"}},
	    {"self.mat",
	     {"'self.mat' depends on itself\n", "Error: Failed to find material 'self.mat' for material 'self'\n"}},
	    {"loop_a.mat",
	     {"'loop_a.mat' depends on itself\n", "Error: Failed to find material 'loop_a.mat' for material 'loop_b'\n",
	      "Error: Failed to find material 'loop_b.mat' for material 'loop_a'\n"}},
	    {"absent.mat", {"MaterialLoader: File not found absent.mat\n"}},
	};
	for(const Case& c : cases) {
		std::string out;
		EXPECT_EQ(load(r, c.name, out), nullptr) << c.name;
		for(const char* message : c.messages) EXPECT_NE(out.find(message), std::string::npos) << c.name << ": " << out;
		// The entry is kept and marked FAILED, which is what lets the second request return null
		// without loading or printing again.
		EXPECT_EQ(r.materials.getEntry(c.name)->count, ResourceManager<scene::Material>::FAILED) << c.name;
		// Reported once: asking again prints nothing
		EXPECT_EQ(load(r, c.name, out), nullptr);
		EXPECT_EQ(out, "") << c.name;
	}
	// loop_b was marked FAILED while loop_a was loading, although the test never asked for it
	// directly.
	EXPECT_EQ(r.materials.getEntry("loop_b.mat")->count, ResourceManager<scene::Material>::FAILED);
}

TEST(MaterialFileGL, ShaderSourcesAndTheirErrors) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "sources.mat", out);
	ASSERT_NE(m, nullptr) << out;
	// An unknown attachment type and a missing fragment file are each reported, and the shader is
	// still built from its two remaining parts.
	EXPECT_NE(out.find("Invalid shader attachment type tessellation\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Error: Shader file not found: nothere.frag\n"), std::string::npos) << out;
	scene::Shader* shader = m->getPass(0)->getShader();
	ASSERT_NE(shader, nullptr);
	ASSERT_EQ(shader->getParts().size(), 2u);
	// Defines given on an element stay with that part as "NAME=value" strings.
	EXPECT_EQ(shader->getParts()[1]->getDefines(), std::vector<std::string>{"RED=0.5"});
	EXPECT_TRUE(shader->isLinked()) << shader->getInfoLog();
	EXPECT_EQ(shader->getAttribLocation("vertex"), 0); // the standard bindings
	EXPECT_EQ(r.shaders.size(), 0u);                   // not registered by name

	Material* broken = load(r, "broken.mat", out);
	ASSERT_NE(broken, nullptr);
	EXPECT_NE(out.find("Error: Missing shared shadervars nothere\n"), std::string::npos) << out;
	// The pass still loads, and it ends with a block count of one.
	EXPECT_EQ(broken->getPass(0)->getBlockCount(), 1);
}

TEST(MaterialFileGL, ElementsReadInPlace) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	// A registered shader is reused and the element's file is never read
	scene::Shader* registered = r.shaders.get("stages.glsl");
	ASSERT_NE(registered, nullptr);
	// The same shader object is added under "byname", the name that the inline shader element
	// uses.
	r.shaders.add("byname", registered, nullptr, 1);
	scene::ShaderVars* block = new scene::ShaderVars();
	block->setFloat("fog", 0.5f);
	// The block is given to the shaderVars manager, not to the material.
	r.shaderVars.add("fog", block, nullptr, 1);

	// The XML is parsed from a string so that readMaterial gets an element directly, with no file;
	// the unknown element and the repeated shared element show what the reader accepts.
	const base::XML xml = base::XML::parse("<material name='inline'>"
	                                       "<shader name='byname' file='nothere.glsl'/>"
	                                       "<shared name='fog'/><shared name='fog'/>"
	                                       "<unknown/>"
	                                       "<variable name='level' type='int' value='2'/>"
	                                       "</material>");
	testing::internal::CaptureStdout();
	Material* m = r.readMaterial(xml.getRoot());
	const std::string out = testing::internal::GetCapturedStdout();
	ASSERT_NE(m, nullptr);
	Pass* pass = m->getPass(0);
	EXPECT_EQ(pass->getShader(), registered);
	// The count is two when the same shared block is named twice.
	EXPECT_EQ(pass->getBlockCount(), 2);
	EXPECT_TRUE(pass->usesSharedVars(block));
	EXPECT_EQ(*pass->getShaderVars()->getIntData("level"), 2);
	// No message names "nothere", so the shader's file attribute was never used.
	EXPECT_EQ(out.find("nothere"), std::string::npos) << out;
	// This material came from readMaterial and not from a manager, so the test deletes it itself.
	delete m;
	// The shared block outlives the material in its manager
	EXPECT_EQ(r.shaderVars.find("fog"), block);
}

} // namespace

namespace {

TEST(MaterialFileGL, CompositorBuffersThroughTheirProxies) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "buffers.mat", out);
	ASSERT_NE(m, nullptr) << out;
	Pass* pass = m->getPass(0);
	scene::CompositorBufferRegistry* registry = scene::CompositorBufferRegistry::getInstance();
	struct Case {
		const char* uniform;
		const char* buffer;
		int attachment;
	} cases[] = {{"sceneColour", "scene", 0}, {"sceneDepth", "scene", -1}, {"glow", "glow", 1}};
	for(const Case& c : cases) {
		base::Texture* proxy = pass->getTexture(c.uniform);
		ASSERT_NE(proxy, nullptr) << c.uniform;
		// The pass holds the very proxy pointer that the registry returns for that buffer and
		// attachment.
		EXPECT_EQ(proxy, registry->getTexture(c.buffer, c.attachment)) << c.uniform;
	}
	// Three textures, one for each uniform and no others.
	EXPECT_EQ(pass->getTextureCount(), 3);
}

TEST(MaterialFileGL, MaterialFileHoldingAResourceFile) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	Material* m = load(r, "library.mat", out);
	ASSERT_NE(m, nullptr) << out;
	// The file's first material answers for the file's name, as an alias of its entry
	EXPECT_EQ(m, r.materials.find("libfirst"));
	// Both names resolve to one entry, so they share its reference count and its state.
	EXPECT_EQ(r.materials.getEntry("library.mat"), r.materials.getEntry("libfirst"));
	EXPECT_EQ(*m->getPass(0)->getShaderVars()->getIntData("level"), 1);
	ASSERT_NE(r.materials.find("libsecond"), nullptr);
}

} // namespace
