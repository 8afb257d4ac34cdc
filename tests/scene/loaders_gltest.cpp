/*
 * Exercises the resource loaders against a live GL context: textures, shader parts, shaders,
 * models and materials are loaded by name from one data folder through a Resources instance.
 * TestResources points every manager at that folder, and getQuietly captures stdout around a get
 * so that each case can check which error, if any, was printed. Each test skips when no GL context
 * is available. The cases cover name syntax (stage prefixes, define lists after '|',
 * comma-separated part lists) and how the managers register entries, reuse them, count references
 * and remember failures.
 */
#include "src/scene/loaders.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "base/src/texture.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using scene::ShaderPart;

namespace {

struct TestResources : Resources {
	// Queries the GLSL version once the context exists, then adds the same folder as the search
	// path for models, materials, textures and shaders.
	explicit TestResources(const std::string& dir = testing_paths::data("scene")) {
		scene::getGLSLVersion();
		models.addPath(dir.c_str());
		materials.addPath(dir.c_str());
		textures.addPath(dir.c_str());
		shaders.addPath(dir.c_str());
	}
};

// Only stdout written during manager.get reaches out, which is overwritten on each call.
template <class T> T* getQuietly(ResourceManager<T>& manager, const char* name, std::string& out) {
	testing::internal::CaptureStdout();
	T* resource = manager.get(name);
	out = testing::internal::GetCapturedStdout();
	return resource;
}

// Building a Resources makes it the current instance; destroying the inner one leaves no instance
// current, not the outer one, as the check after the inner scope expects.
TEST(LoadersGL, ResourcesIsTheCurrentInstanceWhileItLives) {
	GL_TEST_REQUIRE_CONTEXT();
	{
		TestResources first;
		EXPECT_EQ(Resources::getInstance(), &first);
		{
			TestResources second;
			EXPECT_EQ(Resources::getInstance(), &second);
		}
		EXPECT_EQ(Resources::getInstance(), nullptr);
	}
	EXPECT_EQ(Resources::getInstance(), nullptr);
}

TEST(LoadersGL, Textures) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	struct Case {
		const char* name;
		bool loads;
		int width;
		TextureFormat format;
		const char* message;
	} cases[] = {
	    {"checker.png", true, 2, RGBA8, ""},
	    {"mipmapped.dds", true, 2, RGBA8, ""},
	    {"unknown.dds", false, 0, RGBA8, ""},
	    {"broken.png", false, 0, RGBA8, "Resource Error: Invalid png file '"},
	    {"upper.PNG", false, 0, RGBA8, "Resource Error: Invalid image format '"},
	    {"notes.txt", false, 0, RGBA8, "Resource Error: Invalid image format '"},
	    {"nothere.png", false, 0, RGBA8, ""},
	};
	// Cases with a message expect that text and the file name in the output; the others expect no
	// "Resource Error" at all, so missing files and unknown.dds fail without one. upper.PNG counts
	// as an invalid format, so the extension is matched with its case.
	for(const Case& c : cases) {
		std::string out;
		base::Texture* t = getQuietly(r.textures, c.name, out);
		EXPECT_EQ(t != nullptr, c.loads) << c.name;
		if(t) {
			EXPECT_NE(t->getID(), 0u) << c.name;
			EXPECT_EQ(t->getWidth(), c.width) << c.name;
			EXPECT_EQ(t->getFormat(), c.format) << c.name;
		}
		if(c.message[0]) {
			EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
			EXPECT_NE(out.find(c.name), std::string::npos) << "the message names the path: " << out;
		} else {
			EXPECT_EQ(out.find("Resource Error"), std::string::npos) << c.name << ": " << out;
		}
	}
	// A mipmapped DDS samples trilinearly
	base::Texture* dds = r.textures.find("mipmapped.dds");
	ASSERT_NE(dds, nullptr);
	dds->bind();
	GLint filter = 0;
	// Reads the minification filter of the bound texture back from GL.
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
	EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
}

TEST(LoadersGL, ShaderPartsByPrefixExtensionAndVariant) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	struct Case {
		const char* name;
		bool loads;
		int stage;
		std::vector<std::string> defines;
	} cases[] = {
	    {"flat.vert", true, ShaderPart::VERTEX, {}},
	    {"VS:flat.frag", true, ShaderPart::VERTEX, {}},
	    {"GS:flat.vert", true, ShaderPart::GEOMETRY, {}},
	    {"flat.frag|RED=1.0", true, ShaderPart::FRAGMENT, {"RED=1.0"}},
	    {"FS:part.vert|SCALE=2.0;X", true, ShaderPart::FRAGMENT, {"SCALE=2.0", "X"}},
	    {"nothere.frag", false, 0, {}},
	    {"noextension", false, 0, {}},
	    {"XS:flat.vert", false, 0, {}},
	};
	for(const Case& c : cases) {
		std::string out;
		ShaderPart* part = getQuietly(r.shaderParts, c.name, out);
		EXPECT_EQ(part != nullptr, c.loads) << c.name;
		if(!part) continue;
		EXPECT_EQ(part->getStage(), c.stage) << c.name;
		EXPECT_EQ(part->getDefines(), c.defines) << c.name;
		EXPECT_NE(part->getSource(), nullptr);
	}
	std::string out;
	// "another" has no extension and no prefix, so no stage can be chosen and the message names
	// it.
	getQuietly(r.shaderParts, "another", out);
	EXPECT_NE(out.find("Error: Could not determine type of shader part 'another'\n"), std::string::npos) << out;
}

TEST(LoadersGL, PartVariantsShareTheRegisteredText) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	ShaderPart* original = r.shaderParts.get("flat.frag");
	ASSERT_NE(original, nullptr);
	ShaderPart* variant = r.shaderParts.get("flat.frag|RED=0.25");
	ASSERT_NE(variant, nullptr);
	EXPECT_NE(variant, original);
	// Equal pointers show the variant shares the registered text rather than copying it.
	EXPECT_EQ(variant->getSource(), original->getSource());
	EXPECT_EQ(variant->getStage(), ShaderPart::FRAGMENT);
	EXPECT_EQ(variant->getDefines(), std::vector<std::string>{"RED=0.25"});
	EXPECT_EQ(r.shaderParts.getEntry("flat.frag")->count, 1); // the variant took a reference
}

TEST(LoadersGL, ShadersFromOneFileRegisterTheirParts) {
	GL_TEST_REQUIRE_CONTEXT();
	// A private copy of the source, so that the second load can prove it does not read it
	const std::string dir = testing_paths::scratch("loaders_shader");
	// The file is copied into a scratch folder, which then becomes the only search path.
	std::filesystem::copy_file(testing_paths::data("scene/stages.glsl"), dir + "/stages.glsl");
	TestResources r(dir);

	scene::Shader* shader = r.shaders.get("stages.glsl");
	ASSERT_NE(shader, nullptr);
	ASSERT_EQ(shader->getParts().size(), 2u);
	// A single-file shader registers each of its stages as a part named by prefix and file name.
	ShaderPart* vertex = r.shaderParts.find("VS:stages.glsl");
	ShaderPart* fragment = r.shaderParts.find("FS:stages.glsl");
	EXPECT_EQ(shader->getParts()[0], vertex);
	EXPECT_EQ(shader->getParts()[1], fragment);
	// Both stages hold the whole file text, compared here as strings.
	EXPECT_EQ(vertex->getSource(), std::string(fragment->getSource()));
	EXPECT_FALSE(shader->isLinked()); // links when a pass first compiles
	ASSERT_TRUE(shader->link()) << shader->getInfoLog();
	struct Binding {
		const char* name;
		int location;
	} bindings[] = {{"vertex", 0}};
	// After linking, the attribute "vertex" is expected at location 0.
	for(const Binding& b : bindings) EXPECT_EQ(shader->getAttribLocation(b.name), b.location);

	std::filesystem::remove(dir + "/stages.glsl");
	// With the file deleted and the shader entry released, the next get can only build the shader
	// from the parts still registered as VS: and FS:stages.glsl.
	r.shaders.release(r.shaders.getEntry("stages.glsl"), true);
	scene::Shader* again = r.shaders.get("stages.glsl");
	ASSERT_NE(again, nullptr) << "the registered parts are found without the file";
	EXPECT_EQ(again->getParts()[0], vertex);
}

TEST(LoadersGL, ShadersFromPartLists) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	// Empty names and missing parts in the list are skipped without any output; the shader keeps
	// the two parts that load.
	scene::Shader* shader = getQuietly(r.shaders, "flat.vert,,nothere.frag,flat.frag|RED=1.0", out);
	ASSERT_NE(shader, nullptr);
	EXPECT_EQ(shader->getParts().size(), 2u);
	EXPECT_EQ(out, "");
	ASSERT_TRUE(shader->link()) << shader->getInfoLog();

	scene::Shader* missing = getQuietly(r.shaders, "nothere.glsl", out);
	EXPECT_EQ(missing, nullptr);
	EXPECT_EQ(out, "Failed to create shader nothere.glsl\n");
	EXPECT_EQ(r.shaderParts.size(), 3u); // the two list parts and the failed name
}

TEST(LoadersGL, ModelsRegisterTheirMaterialsFirst) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	base::bmodel::Model* model = getQuietly(r.models, "quad.bm", out);
	ASSERT_NE(model, nullptr) << out;
	EXPECT_NE(out.find("Loaded "), std::string::npos) << out;
	ASSERT_EQ(model->getMeshCount(), 1);
	base::bmodel::Mesh* mesh = model->getMesh(0);
	EXPECT_TRUE(mesh->getVertexBuffer()->isCreated());
	EXPECT_TRUE(mesh->getIndexBuffer()->isCreated());
	// The bounds come from the vertex data: the quad spans -0.5 to 0.5 in x and y and lies flat at
	// z = 0.
	EXPECT_EQ(mesh->getBounds().min, vec3(-0.5f, -0.5f, 0));
	EXPECT_EQ(mesh->getBounds().max, vec3(0.5f, 0.5f, 0));
	// Materials inside a model file are registered as "file:name"; only "skin" is used by the mesh
	// and so holds a count of 1, while "checker" and the separate textured.mat are registered too.
	EXPECT_STREQ(model->getMaterialName(0), "quad.bm:skin");
	ASSERT_NE(r.materials.getEntry("quad.bm:skin"), nullptr);
	EXPECT_EQ(r.materials.getEntry("quad.bm:skin")->count, 1);
	EXPECT_NE(r.materials.find("quad.bm:checker"), nullptr);
	EXPECT_NE(r.materials.find("textured.mat"), nullptr);

	// A file that is no model still leaves its materials registered
	EXPECT_EQ(getQuietly(r.models, "notmodel.bm", out), nullptr);
	EXPECT_NE(out.find("Failed to load "), std::string::npos) << out;
	ASSERT_NE(r.materials.getEntry("notmodel.bm:kept"), nullptr);
	EXPECT_EQ(r.materials.getEntry("notmodel.bm:kept")->count, 1);
	// The kept material's first pass reads its int "level" of 3 from the file.
	EXPECT_EQ(*r.materials.find("notmodel.bm:kept")->getPass(0)->getShaderVars()->getIntData("level"), 3);

	EXPECT_EQ(getQuietly(r.models, "nothere.bm", out), nullptr);
	EXPECT_EQ(out, "ModelLoader: File not found nothere.bm\n");
	// Asking again for the missing model prints nothing, so the manager remembers the failure.
	EXPECT_EQ(getQuietly(r.models, "nothere.bm", out), nullptr);
	EXPECT_EQ(out, "");
}

TEST(LoadersGL, MaterialFileWithoutAMaterialRoot) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources r;
	std::string out;
	EXPECT_EQ(getQuietly(r.materials, "notxml.mat", out), nullptr);
	// A failed load leaves an entry whose count is FAILED rather than removing the name.
	EXPECT_EQ(r.materials.getEntry("notxml.mat")->count, ResourceManager<scene::Material>::FAILED);
}

} // namespace
