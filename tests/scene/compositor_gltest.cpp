// Frames rendered through compositor chains into an off-screen target and read back.
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/loaders.h"
#include "src/scene/material.h"
#include "src/scene/renderqueue.h"
#include "src/scene/resources.h"
#include "src/scene/scene.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "src/scene/autovariables.h"
#include "src/model/mesh.h"
#include "base/src/camera.h"
#include "base/src/framebuffer.h"
#include "base/src/xml.h"
#include "tests/support/log_capture.h"
#include "tests/scene/render_helpers.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"

#include <cstdlib>
#include <memory>
#include <string>

using scene::Compositor;
using scene::CompositorBufferRegistry;
using scene::CompositorChain;
using scene::CompositorGraph;
using testing_log::contains;
using testing_log::LogCapture;

namespace {

using testing_scene::expectPixels;
using testing_scene::makeRectangle;
using testing_scene::Pixel;

const int SIZE = 64;

const char* const solidSource = "#version 130\n"
                                "#pragma vertex_shader\n"
                                "in vec4 vertex;\nuniform mat4 transform;\n"
                                "void main() { gl_Position = transform * vertex; }\n"
                                "#pragma fragment_shader\n"
                                "uniform vec4 colour;\nout vec4 buf0;\n"
                                "void main() { buf0 = colour; }\n";

// A one-colour material made in code
struct SolidMaterial {
	SolidMaterial(float r, float g, float b)
	    : vertex(scene::ShaderPart::VERTEX, solidSource), fragment(scene::ShaderPart::FRAGMENT, solidSource) {
		shader.attach(&vertex);
		shader.attach(&fragment);
		ShaderLoader::bindStandardLocations(&shader);
		scene::Pass* pass = material.addPass();
		pass->setShader(&shader);
		pass->state.cull = scene::PassState::CULL_NONE;
		pass->getShaderVars()->setAuto("transform", scene::AutoVariableSource::MODELVIEWPROJECTION_MATRIX);
		pass->getShaderVars()->setVec4("colour", r, g, b, 1);
		pass->compile();
	}
	scene::ShaderPart vertex, fragment;
	scene::Shader shader;
	scene::Material material;
};

struct TestResources : Resources {
	TestResources() {
		const std::string dir = testing_paths::data("scene/r2");
		materials.addPath(dir.c_str());
		textures.addPath(dir.c_str());
		shaders.addPath(dir.c_str());
		shaderParts.addPath(dir.c_str());
	}
};

class CompositorGL : public testing::Test {
protected:
	void SetUp() override {
		if(!testing_gl::hasContext()) return;
		queue.reset(new scene::RenderQueue());
		target = new base::FrameBuffer(SIZE, SIZE, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
		// As the game clears the screen before the chain runs
		target->bind();
		glClearColor(0, 0, 0, 1);
		glClearDepth(1.0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
	void TearDown() override {
		if(!target) return;
		queue->getState().reset();
		CompositorBufferRegistry::getInstance()->reset();
		delete target;
	}
	// Reads a compositor element given as text
	Compositor* compositor(Resources& resources, const char* text) {
		const base::XML xml = base::XML::parse(text);
		Compositor* c = resources.readCompositor(xml.getRoot());
		owned.emplace_back(c);
		return c;
	}

	std::unique_ptr<scene::RenderQueue> queue;
	base::FrameBuffer* target = nullptr;
	base::Camera camera; // identity view and projection
	std::vector<std::unique_ptr<Compositor>> owned;
};

// Clear values are packed with red in the low byte: 0xff996633 clears to red 0x33, green 0x66,
// blue 0x99, alpha 0xff.
TEST_F(CompositorGL, ClearPassColourIsPackedRedInTheLowByte) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		unsigned value;
		Pixel pixel;
	} cases[] = {
	    {0xff0000ffu, {5, 5, 255, 0, 0}},
	    {0xff00ff00u, {5, 5, 0, 255, 0}},
	    {0xff996633u, {60, 60, 0x33, 0x66, 0x99}},
	};
	// Each case gets its own compositor, graph and chain; linking straight to the output
	// compositor makes "o" the target itself, so the build allocates no framebuffers.
	for(const Case& k : cases) {
		Compositor c;
		c.addOutput("o");
		// The colour flag alone, the value given as a packed 32-bit integer, and 1.0 for the depth
		// clear value.
		c.addPass("o", new scene::CompositorPassClear(scene::CompositorPassClear::COLOUR, (uint32_t)k.value, 1.0f));
		CompositorGraph graph;
		graph.link(&c, &Compositor::getOutputCompositor());
		CompositorChain chain(&graph);
		ASSERT_TRUE(chain.build(SIZE, SIZE));
		EXPECT_EQ(0u, chain.getFrameBufferCount()) << "the output is the target itself";
		chain.execute(target, nullptr, queue.get());
		expectPixels(target, {k.pixel}, "clear");
	}

	// A viewport smaller than the target clears only inside it
	Compositor c;
	c.addOutput("o");
	c.addPass("o", new scene::CompositorPassClear(scene::CompositorPassClear::COLOUR, 0xffffffffu, 1.0f));
	CompositorGraph graph;
	graph.link(&c, &Compositor::getOutputCompositor());
	CompositorChain chain(&graph);
	ASSERT_TRUE(chain.build(SIZE, SIZE));
	// The last case left the whole target at (0x33, 0x66, 0x99); clearing to black again is what
	// lets the probe at (40,40) show the viewport held.
	target->bind();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	// Only the 32x32 corner is drawn: (10,10) lies inside it and turns white, (40,40) lies outside
	// and stays black.
	chain.execute(target, Rect(0, 0, 32, 32), nullptr, queue.get());
	expectPixels(target, {{10, 10, 255, 255, 255}, {40, 40, 0, 0, 0}}, "scissored clear");
}

TEST_F(CompositorGL, ScenePassDrawsMeshDrawablesOfItsQueueRange) {
	GL_TEST_REQUIRE_CONTEXT();
	SolidMaterial red(1, 0, 0), blue(0, 0, 1);
	base::bmodel::Mesh* left = makeRectangle(-1, -1, 0, 1);
	base::bmodel::Mesh* right = makeRectangle(0, -1, 1, 1);
	scene::Scene world;
	scene::SceneNode* node = world.add(new scene::SceneNode("objects"));
	// The last argument is the queue: this rectangle goes to queue 3, which the scene pass draws,
	// the other to queue 4, which it does not.
	scene::DrawableMesh* inRange = new scene::DrawableMesh(left, &red.material, 3);
	scene::DrawableMesh* outside = new scene::DrawableMesh(right, &blue.material, 4);
	node->addDrawable(inRange);
	node->addDrawable(outside);
	// The vertex array already exists once the drawable is built, before anything is drawn.
	ASSERT_NE(0u, inRange->getVertexArray());

	Compositor c;
	c.addOutput("o");
	// 0xff000000 packs opaque black: alpha 0xff and zero red, green and blue; the depth is cleared
	// too, because the scene pass draws with depth.
	c.addPass("o", new scene::CompositorPassClear(
	                   scene::CompositorPassClear::COLOUR | scene::CompositorPassClear::DEPTH, 0xff000000u, 1.0f));
	// The range 0 to 3 takes in queue 3 but not queue 4; the null pointer is cast so the call
	// resolves to the constructor taking a material name, here none.
	c.addPass("o", new scene::CompositorPassScene(0, 3, (const char*)nullptr));
	CompositorGraph graph;
	graph.link(&c, &Compositor::getOutputCompositor());
	CompositorChain chain(&graph);
	// The scene pass needs a camera for its view and projection; the identity camera makes model
	// coordinates equal clip coordinates.
	chain.setCamera(&camera);
	ASSERT_TRUE(chain.build(SIZE, SIZE));

	// The node moves the drawable a quarter to the right once transforms are updated
	node->setPosition(vec3(0.5f, 0, 0));
	// Must run before execute, or the drawable keeps its old world transform; the offset moves the
	// left rectangle from -1..0 to -0.5..0.5 in clip space, pixels 16 to 48 of 64.
	world.updateTransforms();
	chain.execute(target, &world, queue.get());
	// 25 and 40 lie inside 16..48 and are red; 56 lies where the queue-4 rectangle would cover
	// 48..64 once moved, and staying black shows it was never drawn.
	expectPixels(target, {{5, 32, 0, 0, 0}, {25, 32, 255, 0, 0}, {40, 32, 255, 0, 0}, {56, 32, 0, 0, 0}},
	             "queue 3 drawn, queue 4 collected but not drawn");
	// Collection puts every drawable into its own queue; the pass's range only limits which queues
	// are drawn.
	EXPECT_EQ(1u, queue->size(4)) << "collection ignores the pass's range";

	// Bounds follow the transform
	inRange->updateBounds();
	EXPECT_FLOAT_EQ(-0.5f, inRange->getBounds()->min.x);
	EXPECT_FLOAT_EQ(0.5f, inRange->getBounds()->max.x);

	// The drawables are deleted before the meshes they were built from are released.
	node->deleteDrawables(false);
	left->release();
	right->release();
}

TEST_F(CompositorGL, QuadPassSamplesThePreviousCompositorsBufferAcrossRebuilds) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources resources;
	// The buffer size 0.5 is relative to the chain size: a 32x32 build gives 16x16 and 100x60
	// gives 50x30, as checked below; the clear value unpacks to red 0x33, green 0x66, blue 0x99.
	Compositor* producer = compositor(resources, "<compositor name='producer'>"
	                                             "<buffer name='r2picture' size='0.5' format='RGBA8'/>"
	                                             "<output buffer='r2picture'/>"
	                                             "<pass type='clear' target='r2picture' value='#ff996633'/>"
	                                             "</compositor>");
	Compositor* consumer = compositor(resources, "<compositor name='consumer'>"
	                                             "<input buffer='r2picture'/><output buffer='final'/>"
	                                             "<pass type='quad' target='final' shader='swizzle.frag'>"
	                                             "<texture name='image' buffer='r2picture'/>"
	                                             "</pass></compositor>");
	auto* quad = dynamic_cast<scene::CompositorPassQuad*>(consumer->getPass(0));
	ASSERT_NE(nullptr, quad);
	ASSERT_TRUE(quad->getPass()->hasValidShader());
	// The quad's pass already holds the registry's proxy for colour 0 of r2picture, fetched at
	// read time, before any chain or framebuffer exists.
	base::Texture* proxy = CompositorBufferRegistry::getInstance()->getTexture("r2picture", 0);
	EXPECT_EQ(proxy, quad->getPass()->getTexture("image"));

	CompositorGraph graph;
	graph.link(producer, consumer, "r2picture");
	graph.link(consumer, &Compositor::getOutputCompositor());
	CompositorChain chain(&graph);
	struct Case {
		int width, height;
	} sizes[] = {{32, 32}, {100, 60}};
	// The same chain is built twice: each build replaces the framebuffers, so the count stays at
	// one and the proxy has to follow the new colour texture.
	for(const Case& k : sizes) {
		ASSERT_TRUE(chain.build(k.width, k.height));
		ASSERT_EQ(1u, chain.getFrameBufferCount()) << "one set of framebuffers per build";
		EXPECT_EQ(k.width / 2, chain.getFrameBuffer(0)->getWidth());
		EXPECT_EQ(k.height / 2, chain.getFrameBuffer(0)->getHeight());
		ASSERT_EQ(2u, chain.getStepCount());
		// Step 0 draws into the producer's framebuffer; step 1 has no target of its own, so it
		// draws into the target passed to execute.
		EXPECT_EQ(chain.getFrameBuffer(0), chain.getStep(0).target) << "the producer runs first";
		EXPECT_EQ(nullptr, chain.getStep(1).target);
		chain.execute(target, nullptr, queue.get());
		EXPECT_EQ(chain.getFrameBuffer(0)->getColourTexture(0)->getID(), proxy->getID())
		    << "the proxy follows the rebuilt framebuffer";
		// Cleared to (0x33, 0x66, 0x99); the quad rotates the channels
		expectPixels(target, {{10, 10, 0x99, 0x33, 0x66}, {50, 50, 0x99, 0x33, 0x66}}, "quad output");
	}
}

TEST_F(CompositorGL, FileMaterialsSampleCompositorBuffersAcrossRebuilds) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources resources;
	// sampler.mat comes from the r2 folder, and its "image" texture names the r2sampled buffer,
	// which no compositor has declared yet.
	scene::Material* sampler = resources.materials.get("sampler.mat");
	ASSERT_NE(nullptr, sampler);
	base::Texture* proxy = CompositorBufferRegistry::getInstance()->getTexture("r2sampled", 0);
	ASSERT_EQ(proxy, sampler->getPass(0)->getTexture("image")) << "the material holds the registry's proxy";

	// Size 0.25 gives 16, 50 and 8 pixels for builds of 64, 200 and 32; #ff20c040 unpacks to red
	// 0x40, green 0xc0, blue 0x20, the colour the probes expect.
	Compositor* producer = compositor(resources, "<compositor><buffer name='r2sampled' size='0.25' format='RGBA8'/>"
	                                             "<output buffer='r2sampled'/>"
	                                             "<pass type='clear' target='r2sampled' value='#ff20c040'/>"
	                                             "</compositor>");
	// The scene pass draws queue 1, where the drawable below is placed, straight into the screen
	// target.
	Compositor* viewer = compositor(resources, "<compositor><input buffer='r2sampled'/><output buffer='final'/>"
	                                           "<pass type='scene' target='final' queue='1'/></compositor>");
	CompositorGraph graph;
	graph.link(producer, viewer, "r2sampled");
	graph.link(viewer, &Compositor::getOutputCompositor());
	CompositorChain chain(&graph);
	chain.setCamera(&camera);
	// Covers the whole clip space under the identity camera, so every probe samples the buffer
	// through the material.
	base::bmodel::Mesh* mesh = makeRectangle(-1, -1, 1, 1);
	scene::Scene world;
	scene::DrawableMesh* drawable = new scene::DrawableMesh(mesh, sampler, 1);
	world.getRoot()->addDrawable(drawable);
	world.updateTransforms();
	const int sizes[3] = {64, 200, 32};
	for(int size : sizes) {
		// As the game does on a window resize
		ASSERT_TRUE(chain.build(size, size));
		EXPECT_EQ(size / 4, chain.getFrameBuffer(0)->getWidth());
		// Clearing between rounds keeps the previous round's pixels from passing this round's
		// check.
		target->bind();
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		chain.execute(target, &world, queue.get());
		expectPixels(target, {{8, 8, 0x40, 0xc0, 0x20}, {56, 40, 0x40, 0xc0, 0x20}}, "sampled through the proxy");
	}
	world.getRoot()->deleteDrawables(false);
	mesh->release();
}

TEST_F(CompositorGL, ProducersRunInLinkOrderAndBindingsFollowTheSteps) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources resources;
	// Both buffers have a fixed size of 16 pixels; #ff0000ff clears r2a to red and #ffff0000
	// clears r2b to blue.
	Compositor* red = compositor(resources, "<compositor><buffer name='r2a' size='16' format='RGBA8'/>"
	                                        "<output buffer='r2a'/><pass type='clear' target='r2a' value='#ff0000ff'/>"
	                                        "</compositor>");
	Compositor* blue = compositor(resources, "<compositor><buffer name='r2b' size='16' format='RGBA8'/>"
	                                         "<output buffer='r2b'/><pass type='clear' target='r2b' value='#ffff0000'/>"
	                                         "</compositor>");
	// Reads and writes r2a: while it draws there, r2a must not be sampled
	Compositor* inPlace = compositor(resources, "<compositor><buffer name='r2a' size='16' format='RGBA8'/>"
	                                            "<input buffer='r2a'/><output buffer='r2a'/>"
	                                            "<pass type='clear' target='r2a' colour='0' stencil='0'/>"
	                                            "</compositor>");
	// add.frag adds the two sampled buffers, so red plus blue should give (255, 0, 255).
	Compositor* mix = compositor(resources, "<compositor><input buffer='r2a'/><input buffer='r2b'/>"
	                                        "<output buffer='final'/>"
	                                        "<pass type='quad' target='final' shader='add.frag'>"
	                                        "<texture name='first' buffer='r2a'/><texture name='second' buffer='r2b'/>"
	                                        "</pass></compositor>");
	CompositorGraph graph;
	// The link order sets the step order checked below: red, then the in-place compositor that
	// reads its output, then blue, then mix.
	graph.link(red, inPlace, "r2a");
	graph.link(inPlace, mix, "r2a");
	graph.link(blue, mix, "r2b");
	graph.link(mix, &Compositor::getOutputCompositor());
	CompositorChain chain(&graph);
	ASSERT_TRUE(chain.build(SIZE, SIZE));
	ASSERT_EQ(4u, chain.getStepCount());
	EXPECT_EQ(red->getPass(0), chain.getStep(0).pass) << "the producer linked first runs first";
	EXPECT_EQ(inPlace->getPass(0), chain.getStep(1).pass);
	EXPECT_EQ(blue->getPass(0), chain.getStep(2).pass);
	EXPECT_EQ(mix->getPass(0), chain.getStep(3).pass);
	// inPlace reads and writes r2a, so the one r2a framebuffer serves both steps; with r2b that
	// makes two framebuffers.
	EXPECT_EQ(chain.getStep(0).target, chain.getStep(1).target) << "input and output of one name share a framebuffer";
	EXPECT_EQ(2u, chain.getFrameBufferCount());

	// r2a must not appear in the bindings of the step that draws into it, but must be bound again
	// for mix, which samples it.
	const size_t a = CompositorBufferRegistry::getInstance()->getIndex("r2a");
	const CompositorChain::Step& own = chain.getStep(1);
	for(const CompositorChain::Binding& b : own.bindings) EXPECT_NE(a, b.index) << "drawn into, so not bound";
	bool bound = false;
	for(const CompositorChain::Binding& b : chain.getStep(3).bindings) bound = bound || b.index == a;
	EXPECT_TRUE(bound) << "bound again for the compositor that samples it";

	chain.execute(target, nullptr, queue.get());
	// The in-place clear touches only depth (colour and stencil are off), so r2a is still red when
	// mix adds it to blue.
	expectPixels(target, {{32, 32, 255, 0, 255}}, "red and blue added");
}

TEST_F(CompositorGL, BuildReportsBrokenGraphs) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources resources;
	// Its input 'unused' is never linked, and its second pass targets 'nowhere', a name no buffer
	// or output has.
	Compositor* lonely = compositor(resources, "<compositor><output buffer='o'/><input buffer='unused'/>"
	                                           "<pass type='clear' target='o'/>"
	                                           "<pass type='clear' target='nowhere'/></compositor>");
	// Two outputs but no buffer elements, so linking it by 'a' leaves the link with no buffer to
	// render into.
	Compositor* bufferless = compositor(resources, "<compositor><output buffer='a'/><output buffer='b'/>"
	                                               "<pass type='clear' target='a'/></compositor>");
	Compositor* reader = compositor(resources, "<compositor><input buffer='a'/><output buffer='o'/></compositor>");

	struct Case {
		const char* what;
		// Fills a fresh graph; built is the expected result of build, and message a line the build
		// must log.
		std::function<void(CompositorGraph&)> link;
		bool built;
		const char* message;
	} cases[] = {
	    {"no link to the screen", [&](CompositorGraph& g) { g.addCompositor(lonely); }, false,
	     "Compositor Error: Compositor chain not linked to output\n"},
	    {"unknown target and unlinked input",
	     [&](CompositorGraph& g) { g.link(lonely, &Compositor::getOutputCompositor()); }, true,
	     "Compositor Error: No target buffer nowhere\n"},
	    {"unlinked input warns", [&](CompositorGraph& g) { g.link(lonely, &Compositor::getOutputCompositor()); }, true,
	     "Warning: Compositior input unused not connected\n"},
	    {"input removed after linking",
	     [&](CompositorGraph& g) {
		     // Made through the fixture helper, so the fixture owns both compositors and they
		     // outlive the graph.
		     Compositor* producer = compositor(resources, "<compositor><buffer name='x' size='8' format='R8'/>"
		                                                  "<output buffer='x'/><pass type='clear' target='x'/>"
		                                                  "</compositor>");
		     Compositor* consumer = compositor(resources, "<compositor><input buffer='x'/><output buffer='o'/>"
		                                                  "<pass type='clear' target='o'/></compositor>");
		     g.link(producer, consumer, "x");
		     // Removing the input after it was linked still lets the chain build.
		     consumer->removeInput("x");
		     g.link(consumer, &Compositor::getOutputCompositor());
	     },
	     true, ""},
	    {"link without a buffer",
	     [&](CompositorGraph& g) {
		     // Links by 'a', which bufferless lists as an output but declares no buffer for, so
		     // build fails.
		     g.link(bufferless, reader, "a");
		     g.link(reader, &Compositor::getOutputCompositor());
	     },
	     false, "Compositor Error: Link has no target buffer\n"},
	};
	for(const Case& k : cases) {
		CompositorGraph graph;
		k.link(graph);
		CompositorChain chain(&graph);
		// Capture starts only after linking, so just the messages printed by build are checked.
		LogCapture capture;
		EXPECT_EQ(k.built, chain.build(SIZE, SIZE)) << k.what;
		EXPECT_TRUE(contains(capture.text(), k.message)) << k.what;
		// isBuilt agrees with the value build returned, and a failed build leaves no steps behind.
		EXPECT_EQ(k.built, chain.isBuilt()) << k.what;
		if(!k.built) {
			EXPECT_EQ(0u, chain.getStepCount()) << k.what;
		}
	}
	// A chain with no graph refuses to build and says why.
	CompositorChain none(nullptr);
	LogCapture capture;
	EXPECT_FALSE(none.build(SIZE, SIZE));
	EXPECT_TRUE(contains(capture.text(), "Error: No compositor data\n"));
}

TEST_F(CompositorGL, ResourceFileLoadsEverythingInOneCall) {
	GL_TEST_REQUIRE_CONTEXT();
	TestResources resources;
	LogCapture capture;
	// Succeeds as a whole even though one include is missing and another would loop back to this
	// file.
	ASSERT_TRUE(resources.loadResourceFile(testing_paths::data("scene/r2/resources.xml").c_str()));
	const std::string log = capture.text();
	EXPECT_TRUE(contains(log, "Failed to load resource file r2_missing.xml\n"));
	EXPECT_TRUE(contains(log, "Failed to load resource file resources.xml\n")) << "the include cycle is refused";
	EXPECT_TRUE(contains(log, "Loading compositor r2base\n"));
	EXPECT_TRUE(contains(log, "Loading graph r2main\n"));
	// Only a missing top-level file makes the call return false.
	EXPECT_FALSE(resources.loadResourceFile(testing_paths::data("scene/r2/nothere.xml").c_str()));

	EXPECT_NE(nullptr, resources.materials.find("r2red"));
	scene::Material* green = resources.materials.find("r2green");
	ASSERT_NE(nullptr, green) << "registered by the included file";
	EXPECT_NE(nullptr, resources.compositors.find("r2fromcycle")) << "the cyclic file itself is read once";
	scene::ShaderVars* tints = resources.shaderVars.find("r2tints");
	ASSERT_NE(nullptr, tints);
	EXPECT_TRUE(tints->contains("unused"));
	// A second element with the same name adds its variables to the existing block.
	EXPECT_TRUE(tints->contains("tint")) << "the second element extends the first block";
	// Passes that use the block were compiled again for its new variable
	const scene::Pass* greenPass = green->getPass(0);
	ASSERT_TRUE(greenPass->usesSharedVars(tints));
	// The pass's locations for the tints block must cover every slot, the one added by the second
	// element included.
	for(int b = 0; b < greenPass->getBlockCount(); ++b) {
		if(greenPass->getBlock(b) == tints) {
			EXPECT_GE((int)greenPass->getLocations(b).size(), tints->getSlotCount());
		}
	}

	CompositorGraph* graph = resources.graphs.get("r2main");
	ASSERT_NE(nullptr, graph);
	// A graph that was not loaded is not registered.
	EXPECT_EQ(nullptr, resources.graphs.get("r2ignored"));
	CompositorChain chain(graph);
	chain.setCamera(&camera);
	ASSERT_TRUE(chain.build(SIZE, SIZE));
	base::bmodel::Mesh* left = makeRectangle(-1, -1, 0, 1);
	scene::Scene world;
	// Queue 2 with the red material; the rest of the frame comes from the graph's clear and quad
	// passes.
	scene::DrawableMesh* drawable = new scene::DrawableMesh(left, resources.materials.find("r2red"), 2);
	world.getRoot()->addDrawable(drawable);
	world.updateTransforms();
	chain.execute(target, &world, queue.get());
	// The buffer is cleared to (0x33, 0x66, 0x99), the red half drawn by the scene pass, and the
	// quad multiplies by the shared tint (0.5, 1, 1, 1), which only reaches the quad's program
	// when extending the block recompiled it
	expectPixels(target, {{50, 32, 0x1a, 0x66, 0x99}, {10, 32, 0x80, 0, 0}}, "tinted frame");
	world.getRoot()->deleteDrawables(false);
	left->release();
}

} // namespace
