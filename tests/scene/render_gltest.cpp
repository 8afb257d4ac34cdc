// A mesh from a model file drawn with materials from files into an off-screen framebuffer.
#include "src/scene/autovariables.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "base/src/camera.h"
#include "base/src/framebuffer.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"

#include <cstdlib>
#include <string>

namespace {

struct TestResources : Resources {
	// Same setup as the material tests, so quad.bm and the materials it names are found in one
	// directory.
	TestResources() {
		scene::getGLSLVersion();
		const std::string dir = testing_paths::data("scene");
		models.addPath(dir.c_str());
		materials.addPath(dir.c_str());
		textures.addPath(dir.c_str());
		shaders.addPath(dir.c_str());
	}
};

// Draws the mesh's positions (and texture coordinates when present) with the pass bound
void drawMesh(const base::bmodel::Mesh* mesh) {
	base::VertexBuffer* vb = mesh->getVertexBuffer();
	// bind() returns the base pointer that attribute offsets are added to, to form the pointers
	// handed to GL.
	const char* data = static_cast<const char*>(vb->bind());
	const int stride = (int)vb->getStride();
	// Locations 0 and 3 must match where the materials' shaders read position and texture
	// coordinates.
	scene::Shader::enableAttribute(0);
	scene::Shader::setAttributePointer(0, 3, GL_FLOAT, stride, 0, data + vb->getAttributeOffset(base::VA_VERTEX));
	// A negative offset means the mesh has no texture coordinates, and attribute 3 is then left
	// off.
	const int uv = vb->getAttributeOffset(base::VA_TEXCOORD);
	if(uv >= 0) {
		scene::Shader::enableAttribute(3);
		scene::Shader::setAttributePointer(3, 2, GL_FLOAT, stride, 0, data + uv);
	}
	const base::IndexBuffer* ib = mesh->getIndexBuffer();
	const void* indices = ib->bind();
	glDrawElements(GL_TRIANGLES, (GLsizei)ib->getIndexCount(), ib->getGLType(), indices);
	// Both arrays are disabled even when 3 was never enabled, so no array stays enabled into the
	// next draw.
	scene::Shader::disableAttribute(0);
	scene::Shader::disableAttribute(3);
	GL_CHECK_ERROR();
}

struct Pixel {
	int x, y;
	int r, g, b;
};

// Each channel may differ by up to tolerance; 1 absorbs rounding such as 0.2 × 255 = 51, and the
// textured test allows 24.
void expectPixels(const Pixel* pixels, int count, int tolerance) {
	for(int i = 0; i < count; ++i) {
		const Pixel& p = pixels[i];
		unsigned char rgba[4];
		testing_gl::readPixel(p.x, p.y, rgba);
		EXPECT_LE(std::abs(rgba[0] - p.r), tolerance) << p.x << "," << p.y << " red " << (int)rgba[0];
		EXPECT_LE(std::abs(rgba[1] - p.g), tolerance) << p.x << "," << p.y << " green " << (int)rgba[1];
		EXPECT_LE(std::abs(rgba[2] - p.b), tolerance) << p.x << "," << p.y << " blue " << (int)rgba[2];
	}
}

class RenderGL : public testing::Test {
protected:
	void SetUp() override {
		// Without a context the fixture does nothing and target stays null, so TearDown does
		// nothing as well.
		if(!testing_gl::hasContext()) return;
		target = new base::FrameBuffer(64, 64, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
		ASSERT_TRUE(target->bind());
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		autos.setCamera(&camera); // identity view and projection; the 64 x 64 viewport
	}
	void TearDown() override {
		if(!target) return;
		// The screen is bound again before the framebuffer is deleted, so the deleted one is not
		// left bound.
		base::FrameBuffer::screen.bind();
		delete target;
	}
	// The caller must set model before calling; this binds the scheme's pass and draws mesh 0.
	void draw(scene::Material* material, const char* scheme) {
		scene::Pass* pass = material->getPass(scheme);
		ASSERT_NE(pass, nullptr);
		ASSERT_TRUE(pass->hasValidShader());
		pass->bind(&autos);
		drawMesh(model->getMesh(0));
	}

	TestResources resources;
	base::FrameBuffer* target = nullptr;
	base::Camera camera;
	scene::AutoVariableSource autos;
	base::bmodel::Model* model = nullptr;
};

TEST_F(RenderGL, MeshWithItsEmbeddedMaterial) {
	GL_TEST_REQUIRE_CONTEXT();
	model = resources.models.get("quad.bm");
	ASSERT_NE(model, nullptr);
	scene::Material* material = resources.materials.get(model->getMaterialName(0));
	ASSERT_NE(material, nullptr);
	EXPECT_EQ(autos.getName(14), std::string("viewport_size"));
	draw(material, "default");
	// The centre and two inner points show 0.2, 0.4, 0.6 as 51, 102, 153; (4,4), (60,32) and
	// (32,12) lie outside the quad and stay black.
	const Pixel pixels[] = {
	    {32, 32, 51, 102, 153}, // 0.2, 0.4, 0.6
	    {20, 44, 51, 102, 153}, {44, 20, 51, 102, 153}, {4, 4, 0, 0, 0}, {60, 32, 0, 0, 0}, {32, 12, 0, 0, 0},
	};
	expectPixels(pixels, sizeof(pixels) / sizeof(pixels[0]), 1);
}

TEST_F(RenderGL, ModelMatrixMovesTheMesh) {
	GL_TEST_REQUIRE_CONTEXT();
	model = resources.models.get("quad.bm");
	ASSERT_NE(model, nullptr);
	Matrix right;
	// A shift of 0.5 in clip space is 16 of the 64 pixels: after it, x = 20 is empty while x = 36
	// and x = 60 are covered.
	right.setTranslation(vec3(0.5f, 0, 0));
	autos.setModelMatrix(right);
	// The name picks a material stored inside the model file.
	draw(resources.materials.get("quad.bm:skin"), "default");
	const Pixel pixels[] = {{20, 32, 0, 0, 0}, {36, 32, 51, 102, 153}, {60, 32, 51, 102, 153}};
	expectPixels(pixels, 3, 1);
}

TEST_F(RenderGL, TexturedMaterialSamplesItsUnit) {
	GL_TEST_REQUIRE_CONTEXT();
	model = resources.models.get("quad.bm");
	ASSERT_NE(model, nullptr);
	scene::Material* material = resources.materials.get("quad.bm:checker");
	ASSERT_NE(material, nullptr);
	draw(material, "default");
	// Texture row 0 (the image's top row: red, green) lies at v = 0, the top of the quad
	const Pixel pixels[] = {
	    {24, 40, 255, 0, 0}, {40, 40, 0, 255, 0}, {24, 24, 0, 0, 255}, {40, 24, 255, 255, 255}, {4, 60, 0, 0, 0},
	};
	// The tolerance of 24 allows for sampled colours near the texel borders.
	expectPixels(pixels, 5, 24);
}

TEST_F(RenderGL, SchemesDrawTheSameMeshDifferently) {
	GL_TEST_REQUIRE_CONTEXT();
	model = resources.models.get("quad.bm");
	ASSERT_NE(model, nullptr);
	scene::Material* material = resources.materials.get("child.mat");
	ASSERT_NE(material, nullptr);
	// Culling is turned off in both passes so the quad is drawn whichever way it faces; the change
	// touches only this test's resources.
	material->getPass("default")->state.cull = scene::PassState::CULL_NONE;
	material->getPass("outline")->state.cull = scene::PassState::CULL_NONE;
	draw(material, "default");
	const Pixel green[] = {{32, 32, 0, 255, 0}};
	expectPixels(green, 1, 1);
	// The second draw over the same pixels replaces green with the outline's yellow.
	draw(material, "outline");
	const Pixel yellow[] = {{32, 32, 255, 255, 0}};
	expectPixels(yellow, 1, 1);
}

} // namespace
