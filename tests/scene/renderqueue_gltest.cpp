// Render state caching, instanced and skinned mesh drawables, and debug lines, drawn into an
// off-screen target and read back.
#include "src/scene/autovariables.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/debuggeometry.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/loaders.h"
#include "src/scene/material.h"
#include "src/scene/renderqueue.h"
#include "src/scene/scene.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "src/model/mesh.h"
#include "base/src/framebuffer.h"
#include "tests/scene/render_helpers.h"
#include "tests/support/gl_environment.h"

#include <cstdlib>
#include <memory>

namespace {

using testing_scene::expectPixels;
using testing_scene::makeRectangle;
using testing_scene::Pixel;

// Side of the square target; the pixel reads below assume 64, where 0.5 in clip space is 16
// pixels.
const int SIZE = 64;

// Positions moved by the per-instance offset in the weights attribute
const char* const source = "#version 130\n"
                           "#pragma vertex_shader\n"
                           "in vec4 vertex;\nin vec4 weights;\nuniform mat4 transform;\n"
                           "void main() { gl_Position = transform * (vertex + vec4(weights.xy, 0.0, 0.0)); }\n"
                           "#pragma fragment_shader\n"
                           "uniform vec4 colour;\nout vec4 buf0;\n"
                           "void main() { buf0 = colour; }\n";

// Owns the shader parts, the shader and the material together, so each pass's pointers stay valid
// while the struct lives; the members are built in order, the parts before the shader that
// attaches them in the body.
struct SolidMaterial {
	explicit SolidMaterial(float r, float g, float b)
	    : vertex(scene::ShaderPart::VERTEX, source), fragment(scene::ShaderPart::FRAGMENT, source) {
		shader.attach(&vertex);
		shader.attach(&fragment);
		// Gives the vertex and weights inputs the standard locations that the drawables feed.
		ShaderLoader::bindStandardLocations(&shader);
		addPass(nullptr, r, g, b);
	}
	scene::Pass* addPass(const char* scheme, float r, float g, float b) {
		scene::Pass* pass = material.addPass(scheme);
		pass->setShader(&shader);
		pass->state.cull = scene::PassState::CULL_NONE;
		pass->getShaderVars()->setAuto("transform", scene::AutoVariableSource::MODELVIEWPROJECTION_MATRIX);
		pass->getShaderVars()->setVec4("colour", r, g, b, 1);
		// Compiled once both variables are set, so the pass is ready to bind.
		pass->compile();
		return pass;
	}
	scene::ShaderPart vertex, fragment;
	scene::Shader shader;
	scene::Material material;
};

class RenderQueueGL : public testing::Test {
protected:
	void SetUp() override {
		if(!testing_gl::hasContext()) return;
		queue.reset(new scene::RenderQueue());
		target = new base::FrameBuffer(SIZE, SIZE, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
		target->bind();
		glClearColor(0, 0, 0, 1);
		glClearDepth(1.0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
	void TearDown() override {
		if(!target) return;
		// The state is reset before the target is deleted, so no pass or target stays cached past
		// this test.
		queue->getState().reset();
		delete target;
	}
	std::unique_ptr<scene::RenderQueue> queue;
	base::FrameBuffer* target = nullptr;
};

TEST_F(RenderQueueGL, StateBindsPassesOnceAndFallsBackToTheDefaultPass) {
	GL_TEST_REQUIRE_CONTEXT();
	SolidMaterial red(1, 0, 0);
	scene::Pass* glow = red.addPass("r2glow", 0, 1, 0);
	base::bmodel::Mesh* left = makeRectangle(-1, -1, 0, 1);
	base::bmodel::Mesh* right = makeRectangle(0, -1, 1, 1);
	scene::DrawableMesh a(left, &red.material, 0), b(right, &red.material, 0);
	scene::RenderState& state = queue->getState();
	state.setTarget(target);

	struct Case {
		const char* scheme;
		Pixel pixel;
	} cases[] = {{"r2glow", {10, 10, 0, 255, 0}}, {"r2unknown", {10, 10, 255, 0, 0}}, {nullptr, {50, 50, 255, 0, 0}}};
	for(const Case& k : cases) {
		state.resetStats();
		state.setScheme(k.scheme);
		queue->clear();
		queue->add(&a, 0);
		queue->add(&b, 0);
		queue->render(0, 0);
		EXPECT_EQ(1u, state.getStats().passBinds) << "one full bind for the run of one material";
		EXPECT_EQ(1u, state.getStats().autoUploads) << "the second drawable only sends automatic values";
		// The glow pass is current only when the state's scheme id is the one for r2glow; every
		// other case leaves pass 0 current.
		EXPECT_EQ(k.scheme && state.getScheme() == scene::getSchemeId("r2glow") ? glow : red.material.getPass(0),
		          state.getCurrentPass());
		expectPixels(target, {k.pixel}, k.scheme ? k.scheme : "no scheme");
		state.reset();
		EXPECT_EQ(nullptr, state.getCurrentPass());
		EXPECT_EQ(0u, state.getScheme());
		// reset cleared the target, so it is set again before the next case.
		state.setTarget(target);
	}

	// After a reset the same pass is bound in full again
	state.resetStats();
	state.setMaterial(&red.material);
	EXPECT_EQ(1u, state.getStats().passBinds);
	// With an override set, even a null material binds the override's pass 0.
	state.setMaterialOverride(&red.material);
	state.setMaterial(nullptr);
	EXPECT_EQ(red.material.getPass(0), state.getCurrentPass()) << "the override replaces every material";
	state.setMaterialOverride(nullptr);
	// Each rectangle came with one reference held by the caller, and that reference is given up
	// here.
	left->release();
	right->release();
}

// Four overlapping strips, each drawn over the ones before: flushing between drawables hands the
// draws so far to the driver, and the picture is the one of drawing them unbroken; many
// drawables spread a limited number of flushes
TEST_F(RenderQueueGL, FlushesEveryIntervalOfDrawablesAndKeepsThePicture) {
	GL_TEST_REQUIRE_CONTEXT();
	SolidMaterial red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1);
	base::bmodel::Mesh* strips[4] = {makeRectangle(-1, -1, 0, 1), makeRectangle(-0.5f, -1, 0.5f, 1),
	                                 makeRectangle(0, -1, 1, 1), makeRectangle(-1, -1, -0.75f, 0)};
	scene::DrawableMesh a(strips[0], &red.material, 0), b(strips[1], &green.material, 0),
	    c(strips[2], &blue.material, 0), d(strips[3], &white.material, 0);
	struct Case {
		unsigned interval;
		unsigned flushes; // over two renders of the four drawables
	} cases[] = {{0, 0}, {1, 8}, {3, 2}, {5, 1}, {32, 0}};
	for(const Case& k : cases) {
		scene::RenderQueue local;
		EXPECT_EQ(32u, local.getFlushInterval()) << "the default";
		local.setFlushInterval(k.interval);
		scene::RenderState& state = local.getState();
		for(int run = 0; run < 2; ++run) {
			target->bind();
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
			state.setTarget(target);
			local.clear();
			for(scene::DrawableMesh* m : {&a, &b, &c, &d}) local.add(m, 0);
			local.render(0, 0);
		}
		EXPECT_EQ(k.flushes, state.getStats().flushes) << "interval " << k.interval;
		// x = 20 (clip -0.375) lies in red and green and shows green; x = 36 (0.125) lies in green
		// and blue and shows blue; (4,8) lies in the white strip drawn last. Every interval must
		// give this same picture.
		expectPixels(target,
		             {{4, 8, 255, 255, 255}, {4, 48, 255, 0, 0}, {20, 48, 0, 255, 0}, {36, 48, 0, 0, 255},
		              {60, 8, 0, 0, 255}},
		             "the later strip over the earlier");
		state.reset();
	}

	// Forty drawables flushed after each: a render call hands over at most sixteen times, so the
	// flushes fall every third drawable
	scene::RenderQueue many;
	many.setFlushInterval(1);
	many.getState().setTarget(target);
	for(int i = 0; i < 40; ++i) many.add(&a, 0);
	many.render(0, 0);
	// With at most sixteen flushes per call, forty drawables push the step from 1 to 3, since a
	// step of 2 would need 20; multiples of 3 up to 39 give 13.
	EXPECT_EQ(13u, many.getState().getStats().flushes);
	many.getState().reset();
	for(base::bmodel::Mesh* m : strips) m->release();
}

TEST_F(RenderQueueGL, TargetBindsAreSkippedOnlyWhileTargetAndViewportStay) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::RenderState& state = queue->getState();
	const Rect small(0, 0, 16, 16), full(0, 0, SIZE, SIZE);
	state.setTarget(target, small);
	state.resetStats();
	// Same target and same viewport, so no bind is counted.
	state.setTarget(target, small);
	EXPECT_EQ(0u, state.getStats().targetBinds);
	state.setTarget(target, full);
	EXPECT_EQ(1u, state.getStats().targetBinds);

	// A small viewport on the screen, then a reset that binds the screen at its full size:
	// asking for the small viewport again must bind it
	state.setTarget(nullptr, small);
	state.reset();
	// After reset the state's viewport is the screen's full size.
	EXPECT_FALSE(Rect(0, 0, base::FrameBuffer::screen.getWidth(), base::FrameBuffer::screen.getHeight()) !=
	             state.getViewport());
	state.setTarget(nullptr, small);
	GLint viewport[4];
	// Read back from GL, not from the state, to prove that the bind took place.
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(16, viewport[2]);
	EXPECT_EQ(16, viewport[3]);

	// Mask 0x5 enables arrays 0 and 2; getEnabledArrays reports it as 0x500, the same bits eight
	// places higher.
	state.setAttributeArrays(0x5);
	EXPECT_EQ(0x500u, state.getEnabledArrays());
	const auto getAttrib = (PFNGLGETVERTEXATTRIBIVPROC)base::getGLProcAddress("glGetVertexAttribiv");
	GLint enabled = 0;
	// Bit 2 of the mask is checked on attribute 2 in GL itself.
	getAttrib(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
	EXPECT_EQ(1, enabled);
	state.setAttributeArrays(0);
	getAttrib(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
	EXPECT_EQ(0, enabled);
}

TEST_F(RenderQueueGL, VertexAttributesAreFloatNormalisedOrInteger) {
	GL_TEST_REQUIRE_CONTEXT();
	const auto getAttrib = (PFNGLGETVERTEXATTRIBIVPROC)base::getGLProcAddress("glGetVertexAttribiv");
	// The zeroed bytes only supply a pointer; with stride 16 and offset 4, only the array's format
	// is read back.
	const unsigned char bytes[64] = {};
	struct Case {
		int semantic, type;
		int size, normalised, integer;
	} cases[] = {
	    {base::VA_VERTEX, base::VT_FLOAT3, 3, 0, 0},  {base::VA_COLOUR, base::VT_RGBA, 4, 1, 0},
	    {base::VA_INDICES, base::VT_UBYTE4, 4, 0, 1}, {base::VA_CUSTOM, base::VT_FLOAT2, 2, 0, 0},
	    {base::VA_CUSTOM, base::VT_INT2, 2, 0, 1},    {base::VA_WEIGHTS, base::VT_SHORT2, 2, 0, 0},
	};
	for(const Case& k : cases) {
		base::VertexAttribute attribute;
		attribute.semantic = (base::VertexSemantic)k.semantic;
		attribute.type = (base::VertexType)k.type;
		attribute.offset = 4;
		scene::setVertexAttribute(7, bytes, attribute, 16);
		GLint size = 0, normalised = -1, integer = -1;
		getAttrib(7, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
		getAttrib(7, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
		getAttrib(7, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
		EXPECT_EQ(k.size, size) << k.semantic << "/" << k.type;
		EXPECT_EQ(k.normalised, normalised) << k.semantic << "/" << k.type;
		EXPECT_EQ(k.integer, integer) << k.semantic << "/" << k.type;
	}
}

TEST_F(RenderQueueGL, InstancedAndSkinnedMeshDrawables) {
	GL_TEST_REQUIRE_CONTEXT();
	SolidMaterial blue(0, 0, 1);
	base::bmodel::Mesh* mesh = makeRectangle(-1, -1, -0.5f, 1);
	// Per-instance offsets in the weights attribute
	base::VertexBuffer* offsets = new base::VertexBuffer();
	offsets->attributes.addAttribute(base::VA_WEIGHTS, base::VT_FLOAT2, 1);
	const float data[4] = {0, 0, 1, 0};
	// Two records of two floats with an 8-byte stride, giving the offsets (0,0) and (1,0).
	offsets->copyData(data, 2, 8);
	offsets->createBuffer();
	// The test keeps its own reference, so the count reads 2 once the drawable holds one and 1
	// after it lets go.
	offsets->addRef();
	scene::DrawableMesh drawable(mesh, &blue.material, 0);
	drawable.setInstanceBuffer(offsets);
	EXPECT_EQ(2, offsets->getReferenceCount());

	struct Case {
		unsigned instances;
		int copyBlue;
	} cases[] = {{1, 0}, {2, 255}};
	for(const Case& k : cases) {
		target->bind();
		glClear(GL_COLOR_BUFFER_BIT);
		queue->getState().setTarget(target);
		drawable.setInstanceCount(k.instances);
		queue->clear();
		queue->add(&drawable, 0);
		queue->render(0, 0);
		expectPixels(target, {{4, 32, 0, 0, 255}, {36, 32, 0, 0, k.copyBlue}, {60, 32, 0, 0, 0}}, "instances");
	}

	// A skinned mesh drawn without a skeleton gets identities for at most 100 groups
	mesh->setSkinGroups(150, 1);
	drawable.setInstanceCount(1);
	// Drawn straight through the state, so the automatic values read next are the ones this draw
	// set.
	drawable.draw(queue->getState());
	int components = 0, count = 0;
	const float* values = nullptr;
	queue->getState().getAutoVariables()->getValue(scene::AutoVariableSource::SKIN_MATRICES, &components, &count,
	                                               &values);
	EXPECT_EQ(100, count);
	drawable.setInstanceBuffer(nullptr);
	EXPECT_EQ(1, offsets->getReferenceCount());
	offsets->release();
	mesh->release();
}

TEST_F(RenderQueueGL, DebugLinesDrawThroughTheQueues) {
	GL_TEST_REQUIRE_CONTEXT();
	scene::Scene world;
	// The 2 here is the queue the debug drawables report, as checked below.
	DebugGeometryManager::create(&world, 2, false);
	DebugGeometryManager* manager = DebugGeometryManager::getInstance();
	ASSERT_NE(nullptr, manager);
	ASSERT_TRUE(manager->getDefaultMaterial()->getPass(0)->hasValidShader());
	EXPECT_EQ(manager->getNode(), world.getRoot()->findChild("Debug Lines"));
	{
		// Added and destroyed before any update: dropped, never attached
		DebugGeometry gone(DebugGeometry::KEPT);
		gone.addLine(vec3(0, 0, 0), vec3(1, 1, 0), 0xffffff);
	}
	DebugGeometry kept(DebugGeometry::KEPT, 2.0f);
	DebugGeometry once(DebugGeometry::PER_FRAME);
	// Row 40 and column 20 in pixel centres of the 64 x 64 target
	kept.addLine(vec3(-1, 0.265625f, 0), vec3(1, 0.265625f, 0), 0xff0000);
	once.addLine(vec3(-0.359375f, -1, 0), vec3(-0.359375f, 1, 0), 0x00ff00);
	manager->update();
	// The destroyed geometry left nothing behind: two geometries and two drawables.
	EXPECT_EQ(2u, manager->getGeometryCount());
	EXPECT_EQ(2u, manager->getNode()->getDrawableCount());
	EXPECT_EQ(2, kept.getDrawable()->getRenderQueue());

	scene::CompositorChain* chain = scene::CompositorChain::getDefault();
	ASSERT_TRUE(chain->isBuilt());
	world.updateTransforms();
	// The default chain draws the world into target using this test's queue.
	chain->execute(target, &world, queue.get());
	expectPixels(target, {{50, 40, 255, 0, 0}, {20, 10, 0, 255, 0}, {50, 10, 0, 0, 0}}, "first frame");
	GLfloat width = 0;
	glGetFloatv(GL_LINE_WIDTH, &width);
	EXPECT_EQ(1.0f, width) << "a wide geometry restores the line width";

	// Nothing added: the per-frame lines are gone, the kept ones stay
	manager->update();
	// The per-frame geometry's vertices are cleared at the next update, while the kept line keeps
	// its two vertices.
	EXPECT_EQ(0u, once.getDrawable()->getVertexCount());
	EXPECT_EQ(2u, kept.getDrawable()->getVertexCount());
	chain->execute(target, &world, queue.get());
	expectPixels(target, {{50, 40, 255, 0, 0}, {20, 10, 0, 0, 0}}, "second frame");

	// New lines replace the kept ones
	kept.addLine(vec3(-1, -0.5f, 0), vec3(1, -0.5f, 0), 0x0000ff);
	manager->update();
	chain->execute(target, &world, queue.get());
	expectPixels(target, {{50, 40, 0, 0, 0}, {50, 16, 0, 0, 255}}, "third frame");
	queue->getState().reset();
	delete manager;
}

} // namespace
