// Placed things: models, materials chosen by name (made-up materials carry their own maps),
// shared animation banks and the queries every object answers.
#include "base/src/image.h"
#include "game/gameglobals.h"
#include "game/object.h"
#include "src/model/animationbank.h"
#include "src/model/animator.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "base/src/camera.h"
#include "base/src/framebuffer.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/renderqueue.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "tests/support/gl_environment.h"
#include "tests/support/log_capture.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <string>

using testing_log::contains;
using testing_log::LogCapture;

namespace {
// A triangle; weights > 0 gives it skin groups with that many weights per vertex
base::bmodel::Mesh* triangle(int weights = 0) {
	// Three corners of a unit right triangle; copyData gets 3 vertices with a 12-byte stride, one
	// float3 each.
	const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
	base::VertexBuffer* vb = new base::VertexBuffer();
	vb->attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT3);
	vb->copyData(v, 3, 12);
	vb->createBuffer();
	base::bmodel::Mesh* mesh = new base::bmodel::Mesh();
	mesh->setVertexBuffer(vb);
	if(weights) {
		// One skin group named "root" with the given weights per vertex.
		mesh->setSkinGroups(1, weights);
		mesh->setSkinGroupName(0, "root");
	}
	mesh->calculateBounds();
	return mesh;
}

// A minimal object definition: an "id" and, only when given, a "material" name.
script::Variable definition(const char* id, const char* material = nullptr) {
	script::Variable def;
	def.makeObject();
	def.createPath("id").setString(id);
	if(material) def.createPath("material").setString(material);
	return def;
}

// The game's resources, models made here, and textures written into a scratch folder
class ObjectGL : public testing::Test {
protected:
	void SetUp() override {
		// Without a GL context nothing is set up and resources stays empty.
		if(!testing_gl::hasContext()) return;
		ASSERT_TRUE(scene::loadGLExtensions());
		resources.reset(new Resources());
		for(auto* manager : std::initializer_list<ResourceManagerBase*>{&resources->models, &resources->materials,
		                                                                &resources->textures, &resources->shaders})
			manager->addPath("data");
		resources->models.addPath(testing_paths::data("model").c_str());
		const std::string maps = testing_paths::scratch("objectmaps");
		resources->textures.addPath(maps.c_str());
		// A 2x2 grey RGB image written under each name: stone gets diffuse and normal maps only,
		// glow gets all three.
		const unsigned char grey[4 * 3] = {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90};
		for(const char* file : {"stone.png", "stone_n.png", "glow.png", "glow_n.png", "glow_i.png"})
			ASSERT_EQ(base::Image(2, 2, 3, grey).savePNG((maps + "/" + file).c_str()), 0);
		// Object and getObjectMaterial find resources through this global; TearDown clears it
		// before resetting the pointer it refers to.
		GameGlobals::resources = resources.get();

		base::bmodel::Model* plain = new base::bmodel::Model();
		plain->addMesh(triangle(), "body");
		// A mesh named COLLISION_box; the first test expects no drawable for it, so plain.bm draws
		// 2 of its 3 meshes.
		plain->addMesh(triangle(), "COLLISION_box");
		plain->addMesh(triangle(), "lid");
		resources->models.add("plain.bm", plain);

		base::bmodel::Model* rigid = new base::bmodel::Model();
		base::bmodel::Skeleton* skeleton = new base::bmodel::Skeleton();
		Matrix identity;
		// rigid.bm has a one-bone skeleton but an unskinned mesh, which
		// ModelsThatCannotAnimateOrLoad expects to be refused for animation.
		skeleton->addBone(nullptr, "root", &identity, 1);
		rigid->setSkeleton(skeleton);
		rigid->addMesh(triangle(), "body");
		resources->models.add("rigid.bm", rigid);

		base::bmodel::Model* fourWeights = new base::bmodel::Model();
		// four.bm has four skin weights per vertex but no skeleton.
		fourWeights->addMesh(triangle(4), "body");
		resources->models.add("four.bm", fourWeights);
	}
	void TearDown() override {
		GameGlobals::resources = nullptr;
		resources.reset();
	}
	std::unique_ptr<Resources> resources;
};
} // namespace

TEST_F(ObjectGL, MadeUpMaterialIsACloneWithItsOwnMaps) {
	GL_TEST_REQUIRE_CONTEXT();
	const script::Variable def = definition("crate", "stone");
	// Both objects come from one definition naming the made-up material "stone".
	Object first(def), second(def);
	// loadModel returns the model registered under that name.
	ASSERT_EQ(first.loadModel("plain.bm", false, false), resources->models.find("plain.bm"));
	second.loadModel("plain.bm", false, false);
	ASSERT_EQ(first.getDrawableCount(), 2u) << "no drawable for the collision mesh";

	scene::Material* stone = resources->materials.find("stone");
	scene::Material* object = resources->materials.get("object.mat");
	ASSERT_NE(stone, nullptr) << "registered under its name";
	// "stone" is a material of its own, not the default object.mat itself.
	ASSERT_NE(stone, object);
	for(size_t i = 0; i < 2; ++i) {
		EXPECT_EQ(first.getDrawable(i)->getMaterial(), stone);
		EXPECT_EQ(second.getDrawable(i)->getMaterial(), stone) << "shared by later objects";
		// Each drawable carries its object's custom data.
		EXPECT_EQ(first.getDrawable(i)->getCustom(), first.getCustom());
	}
	scene::Pass* pass = stone->getPass(0);
	EXPECT_EQ(pass->getTexture("diffusemap"), resources->textures.find("stone.png"));
	EXPECT_EQ(pass->getTexture("normalmap"), resources->textures.find("stone_n.png"));
	// With no stone_i.png written, the info map stays the one object.mat has, while the diffuse
	// map is replaced.
	EXPECT_EQ(pass->getTexture("infomap"), object->getPass(0)->getTexture("infomap")) << "no stone_i.png: kept";
	EXPECT_NE(pass->getTexture("diffusemap"), object->getPass(0)->getTexture("diffusemap"));

	// All three maps where all three exist, on a clone of the default for the weights
	scene::Material* glow = getObjectMaterial("glow", 4, nullptr);
	ASSERT_NE(glow, nullptr);
	EXPECT_EQ(glow->getPass(0)->getShader(), resources->materials.get("animated.mat")->getPass(0)->getShader());
	EXPECT_EQ(glow->getPass(0)->getTexture("diffusemap"), resources->textures.find("glow.png"));
	EXPECT_EQ(glow->getPass(0)->getTexture("normalmap"), resources->textures.find("glow_n.png"));
	EXPECT_EQ(glow->getPass(0)->getTexture("infomap"), resources->textures.find("glow_i.png"));

	// A name with ".png" finds the same maps
	scene::Material* named = getObjectMaterial("stone.png", 0, nullptr);
	ASSERT_NE(named, nullptr);
	EXPECT_EQ(named, resources->materials.find("stone.png"));
	EXPECT_EQ(named->getPass(0)->getTexture("diffusemap"), pass->getTexture("diffusemap"));
	EXPECT_EQ(named->getPass(0)->getTexture("normalmap"), pass->getTexture("normalmap"));
}

TEST_F(ObjectGL, DefaultMaterialsFollowTheSkinWeights) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		const char* name;
		int weights;
		const char* material;
	} cases[] = {{nullptr, 0, "object.mat"},
	             {"", 4, "animated.mat"},
	             {nullptr, 2, "animated1.mat"},
	             {nullptr, 1, "animated1.mat"},
	             {"animated.mat", 0, "animated.mat"}};
	for(const Case& c : cases) {
		scene::Material* material = getObjectMaterial(c.name, c.weights, nullptr);
		ASSERT_NE(material, nullptr) << c.material;
		EXPECT_EQ(material, resources->materials.find(c.material));
		// Each default's shader must link in this context.
		EXPECT_TRUE(material->getPass(0)->hasValidShader()) << c.material;
	}
	// A model's own material name (not registered) becomes a clone of the default
	Object plain(definition("plain")), four(definition("four"));
	plain.loadModel("plain.bm", false, false);
	EXPECT_EQ(plain.getDrawable(0)->getMaterial(), resources->materials.find("object.mat"));
	four.loadModel("four.bm", false, false);
	// Loaded without animation, the four-weight mesh gets the zero-weight default.
	EXPECT_EQ(four.getDrawable(0)->getMaterial(), resources->materials.find("object.mat")) << "not animated: 0 weights";
}

TEST_F(ObjectGL, AnimatedModelsShareTheirBankButNotTheirAnimator) {
	GL_TEST_REQUIRE_CONTEXT();
	LogCapture log;
	Object a(definition("a")), b(definition("b"));
	// figure.bm is found through the test-data model path; animation is requested in both flags.
	base::bmodel::Model* model = a.loadModel("figure.bm", true, true);
	ASSERT_NE(model, nullptr);
	b.loadModel("figure.bm", true, true);
	ASSERT_NE(a.getAnimator(), nullptr);
	ASSERT_NE(b.getAnimator(), nullptr);
	// The two objects share the model but each gets its own animator.
	EXPECT_NE(a.getAnimator(), b.getAnimator());
	// setupAnimations returns the bank already attached to the model, the one both animators use.
	base::bmodel::AnimationBank* bank = Object::setupAnimations(model);
	EXPECT_EQ(a.getAnimator()->getBank(), bank);
	EXPECT_EQ(b.getAnimator()->getBank(), bank);
	EXPECT_EQ(model->getExtension<AnimationBankExtension>(1), nullptr) << "one bank per model";
	// "Walk" and "Run" are the speed-driven ones
	EXPECT_NE(bank->pickByParameter(1, 0), nullptr);
	EXPECT_NE(bank->pick(base::bmodel::AnimationId("Dig"), 0), nullptr);

	auto* drawable = static_cast<scene::DrawableMesh*>(a.getDrawable(0));
	// The drawable is posed by the animator's skeleton.
	EXPECT_EQ(drawable->getSkeleton(), a.getAnimator()->getSkeleton());
	EXPECT_EQ(drawable->getMaterial(), resources->materials.find("figure")) << "a clone of animated1.mat";
	// A bone transform is a reference to that bone's absolute matrix, not a copy.
	EXPECT_EQ(&a.getBoneTransform("root"), &a.getAnimator()->getSkeleton()->getBone("root")->getAbsoluteMatrix());
	// An unknown bone name yields an identity matrix.
	const Matrix& none = a.getBoneTransform("no such bone");
	const Matrix identity;
	EXPECT_EQ(std::vector<float>(none.m, none.m + 16), std::vector<float>(identity.m, identity.m + 16));
	// Loading and sharing the bank must log no error.
	EXPECT_EQ(log.text().find("Error"), std::string::npos) << log.text();
}

TEST_F(ObjectGL, ModelsThatCannotAnimateOrLoad) {
	GL_TEST_REQUIRE_CONTEXT();
	LogCapture log;
	Object rigid(definition("rigid")), missing(definition("missing")), still(definition("still"));
	// The load still returns the model, but with no skinned mesh no animator is made.
	EXPECT_NE(rigid.loadModel("rigid.bm", true, true), nullptr);
	EXPECT_EQ(rigid.getAnimator(), nullptr);
	EXPECT_EQ(rigid.getDrawableCount(), 1u);
	// A missing file returns null and leaves the object without drawables.
	EXPECT_EQ(missing.loadModel("nothere.bm", false, false), nullptr);
	EXPECT_EQ(missing.getDrawableCount(), 0u);
	// Without a skeleton the model is simply not animated: no complaint
	EXPECT_NE(still.loadModel("plain.bm", true, false), nullptr);
	EXPECT_EQ(still.getAnimator(), nullptr);
	const std::string text = log.text();
	EXPECT_TRUE(contains(text, "Error: Model rigid.bm has no skinned mesh to animate"));
	// Only the skeleton-without-skin case logs; plain.bm has no skeleton and draws no message.
	EXPECT_EQ(text.find("plain.bm has no"), std::string::npos) << text;
	// Without an animator even an existing bone name gives the identity matrix.
	const Matrix& bone = rigid.getBoneTransform("root");
	const Matrix identity;
	EXPECT_EQ(std::vector<float>(bone.m, bone.m + 16), std::vector<float>(identity.m, identity.m + 16));
}

// The game's worker (skinned, 4 weights: "animated.mat") and chest (static: "object.mat") drawn
// into a small picture: both shaders link and put the model where it stands
TEST_F(ObjectGL, GameModelsDrawThroughTheirMaterials) {
	GL_TEST_REQUIRE_CONTEXT();
	// A 64 by 64 picture, sampled at every second pixel below: 32 x 32 = 1024 samples.
	const int size = 64;
	struct Case {
		const char* model;
		bool animated;
		const char* material;
	} cases[] = {{"character.bm", true, "animated.mat"}, {"chest.bm", false, "object.mat"}};
	for(const Case& c : cases) {
		LogCapture log;
		scene::Scene world;
		Object* object = new Object(definition(c.model));
		world.add(object);
		ASSERT_NE(object->loadModel(c.model, c.animated, c.animated), nullptr) << c.model;
		ASSERT_EQ(object->getAnimator() != nullptr, c.animated) << c.model;
		// The animated worker is updated once so its skeleton has a pose before drawing.
		if(object->getAnimator()) object->getAnimator()->update(0.1f, true);
		scene::Material* material = object->getDrawable(0)->getMaterial();
		ASSERT_NE(material, nullptr);
		// The object's material uses the same shader as the expected default.
		EXPECT_EQ(material->getPass(0)->getShader(), resources->materials.get(c.material)->getPass(0)->getShader());
		EXPECT_TRUE(material->getPass(0)->hasValidShader()) << c.model;

		scene::Compositor compositor;
		compositor.addOutput("o");
		// Clears colour to black and depth to 1, then draws the scene into output "o".
		compositor.addPass(
		    "o", new scene::CompositorPassClear(scene::CompositorPassClear::COLOUR | scene::CompositorPassClear::DEPTH,
		                                        0xff000000u, 1.0f));
		compositor.addPass("o", new scene::CompositorPassScene(0, 0, (const char*)nullptr));
		scene::CompositorGraph graph;
		// The compositor feeds the output compositor, which the chain then builds at the picture
		// size.
		graph.link(&compositor, &scene::Compositor::getOutputCompositor());
		base::Camera camera(40, 1, 0.1f, 50);
		// The camera stands 4 units in front at height 0.7 and looks level at the model.
		camera.lookAt(vec3(0, 0.7f, 4), vec3(0, 0.7f, 0), vec3(0, 1, 0));
		camera.update();
		scene::CompositorChain chain(&graph);
		chain.setCamera(&camera);
		ASSERT_TRUE(chain.build(size, size));
		base::FrameBuffer target(size, size, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
		scene::RenderQueue queue;
		world.updateTransforms();
		chain.execute(&target, &world, &queue);
		target.bind();
		int drawn = 0;
		for(int y = 0; y < size; y += 2)
			for(int x = 0; x < size; x += 2) {
				unsigned char rgba[4];
				testing_gl::readPixel(x, y, rgba);
				// A sample counts as drawn if any colour channel is above 0.
				drawn += rgba[0] + rgba[1] + rgba[2] > 0;
			}
		unsigned char corner[4];
		// Reads the top-left pixel, which the model must not reach.
		testing_gl::readPixel(0, size - 1, corner);
		EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << c.model << ": the background stays clear";
		EXPECT_GT(drawn, 20) << c.model << " covers part of the picture";
		// Searching for "rror" catches both "Error" and "error".
		EXPECT_EQ(log.text().find("rror"), std::string::npos) << log.text();
		// The queue's render state is reset at the end of each case, before the next case draws.
		queue.getState().reset();
	}
}
