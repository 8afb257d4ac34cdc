// The mask texture: rows sent only where bytes changed, any grid width, the check of the
// compositor pass it is given to, the buffer name the world's materials read it through, and
// what the game's graph draws of hidden and seen places.
#include "base/src/camera.h"
#include "base/src/framebuffer.h"
#include "base/src/texture.h"
#include "base/src/xml.h"
#include "game/gameglobals.h"
#include "game/object.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "src/model/animator.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/material.h"
#include "src/scene/renderqueue.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "tests/game/worldpicture.h"
#include "tests/support/gl_environment.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testing_log::contains;
using testing_log::LogCapture;

namespace {
std::vector<uint8_t> textureBytes(base::Texture* texture) {
	std::vector<uint8_t> bytes((size_t)texture->getWidth() * texture->getHeight());
	texture->bind();
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, bytes.data());
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	return bytes;
}

std::vector<uint8_t> bytesOf(const VisibilityMap& map) {
	return std::vector<uint8_t>(map.getData(), map.getData() + map.getSize());
}

base::Texture* shownMask() {
	return scene::CompositorBufferRegistry::getInstance()->getTexture(VisibilityMap::MASK_BUFFER, 0);
}

// The resources as the game sets them up, with the compositor file read
struct GameResources : Resources {
	GameResources() {
		for(ResourceManagerBase* m :
		    std::initializer_list<ResourceManagerBase*>{&models, &materials, &textures, &shaders})
			m->addPath("data");
		shaders.addPath("data/compositor");
		GameGlobals::resources = this;
	}
	~GameResources() { GameGlobals::resources = nullptr; }
};

// The hidden colour of the "visibility" pass, null when missing
const float* hiddenColour(Resources& resources) {
	scene::Compositor* visibility = resources.compositors.get("visibility");
	auto* quad = visibility ? dynamic_cast<scene::CompositorPassQuad*>(visibility->getPass(0)) : nullptr;
	return quad && quad->getPass() ? quad->getPass()->getShaderVars()->getFloatData("hidden") : nullptr;
}
} // namespace

TEST(VisibilityMapGL, UploadsOnlyTheChangedRowsOfAnyWidth) {
	GL_TEST_REQUIRE_CONTEXT();
	TileGrid grid(37, 41, 32); // rows of 37 bytes: no 4-byte alignment
	VisibilityMap map(&grid);
	base::Texture* texture = map.getTexture();
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->getWidth(), 37);
	EXPECT_EQ(texture->getHeight(), 41);
	EXPECT_EQ(texture->getFormat(), R8);
	EXPECT_EQ(map.getUploadedRows(), 41u) << "made from the bytes";

	struct Step {
		Point tile;
		float radius;
		size_t rows; // rows sent by the next upload
	} steps[] = {
	    {{10, 10}, 5, 9}, // rows 6 to 14
	    {{11, 10}, 5, 9}, // a worker steps right: the same rows gain their new right edge
	    {{11, 30}, 2, 3}, // rows 29 to 31
	    {{11, 30}, 2, 0}, // nothing new
	    {{30, 39}, 8, 8}, // up to the top, which stays hidden: rows 32 to 39
	};
	for(const Step& s : steps) {
		const size_t before = map.getUploadedRows();
		map.reveal(s.tile, s.radius);
		map.reveal(s.tile, s.radius * 0.5f); // a second reveal in the same step
		map.upload();
		EXPECT_EQ(map.getUploadedRows() - before, s.rows) << s.tile.x << "," << s.tile.y;
		EXPECT_FALSE(map.isDirty());
		EXPECT_EQ(textureBytes(texture), bytesOf(map)) << s.tile.x << "," << s.tile.y;
	}

	// Filling or loading sends everything
	const size_t before = map.getUploadedRows();
	map.fill(true);
	map.upload();
	EXPECT_EQ(map.getUploadedRows() - before, 41u);
	EXPECT_EQ(textureBytes(texture), bytesOf(map));
}

TEST(VisibilityMapGL, MaskGoesOnlyToAQuadPass) {
	GL_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(scene::loadGLExtensions());
	Resources resources;
	resources.shaders.addPath("data/compositor");
	TileGrid grid(32, 33, 32);
	VisibilityMap map(&grid);
	auto read = [&](const char* text) {
		return std::unique_ptr<scene::Compositor>(resources.readCompositor(base::XML::parse(text).getRoot()));
	};
	LogCapture log;
	std::unique_ptr<scene::Compositor> clearFirst =
	    read("<compositor name='visibility'><output buffer='final'/><pass type='clear' target='final'/></compositor>");
	std::unique_ptr<scene::Compositor> quad = read("<compositor name='visibility'><output buffer='final'/>"
	                                               "<pass type='quad' target='final' shader='visibility.frag'/>"
	                                               "</compositor>");
	EXPECT_FALSE(map.bindMask(nullptr));
	EXPECT_FALSE(map.bindMask(clearFirst.get()));
	const std::string text = log.text();
	EXPECT_TRUE(contains(text, "Error: The visibility compositor has no quad pass to take the mask"));
	ASSERT_TRUE(map.bindMask(quad.get()));
	auto* pass = static_cast<scene::CompositorPassQuad*>(quad->getPass(0));
	EXPECT_EQ(pass->getPass()->getTexture("mask"), map.getTexture());
}

TEST(VisibilityMapGL, MaskIsShownUnderItsBufferNameWhileTheMapLives) {
	GL_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(scene::loadGLExtensions());
	Resources resources;
	resources.shaders.addPath("data/compositor");
	std::unique_ptr<scene::Compositor> clearFirst(resources.readCompositor(
	    base::XML::parse("<compositor name='visibility'><output buffer='final'/><pass type='clear' target='final'/>"
	                     "</compositor>")
	        .getRoot()));
	std::unique_ptr<scene::Compositor> quad(resources.readCompositor(
	    base::XML::parse("<compositor name='visibility'><output buffer='final'/>"
	                     "<pass type='quad' target='final' shader='visibility.frag'/></compositor>")
	        .getRoot()));
	*shownMask() = base::Texture();
	TileGrid grid(32, 33, 32);
	{
		VisibilityMap map(&grid);
		LogCapture log;
		EXPECT_FALSE(map.bindMask(clearFirst.get()));
		EXPECT_EQ(shownMask()->getID(), 0u) << "nothing shown when the pass is refused";
		ASSERT_TRUE(map.bindMask(quad.get()));
		EXPECT_NE(shownMask()->getID(), 0u);
		EXPECT_EQ(shownMask()->getID(), map.getTexture()->getID());
		EXPECT_EQ(shownMask()->getWidth(), 32);
		EXPECT_EQ(shownMask()->getHeight(), 33);
	}
	EXPECT_EQ(shownMask()->getID(), 0u) << "a destroyed map's texture is not shown";

	// A map that was never bound leaves another map's mask alone when it goes
	VisibilityMap shown(&grid);
	ASSERT_TRUE(shown.bindMask(quad.get()));
	{
		VisibilityMap other(&grid);
		other.getTexture();
	}
	EXPECT_EQ(shownMask()->getID(), shown.getTexture()->getID());
}

// Every material that draws the world samples the mask under its buffer name and hides with
// the colour of the "visibility" pass, so that hidden places look the same whatever draws them
TEST(VisibilityMapGL, WorldMaterialsHideWithTheVisibilityPassColour) {
	GL_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(scene::loadGLExtensions());
	GameResources resources;
	LogCapture log;
	ASSERT_TRUE(resources.loadResourceFile("data/compositor.xml"));
	const float* hidden = hiddenColour(resources);
	ASSERT_NE(hidden, nullptr);
	for(const char* name : {"tiles.mat", "digoverlay.mat", "object.mat", "animated.mat", "animated1.mat"}) {
		SCOPED_TRACE(name);
		scene::Material* material = resources.materials.get(name);
		ASSERT_NE(material, nullptr);
		scene::Pass* pass = material->getPass(0);
		EXPECT_EQ(pass->getTexture("mask"), shownMask());
		EXPECT_GE(pass->getShader()->getUniformLocation("mask"), 0);
		const float* own = pass->getShaderVars()->getFloatData("hidden");
		ASSERT_NE(own, nullptr);
		EXPECT_EQ(std::vector<float>(own, own + 3), std::vector<float>(hidden, hidden + 3));
	}
	EXPECT_EQ(log.text().find("rror"), std::string::npos) << log.text();
}

// The game's graph over rock with a chest and a worker in front: where nothing is seen the
// whole picture, things included, is the hidden colour; where all is seen none of it is
TEST(VisibilityMapGL, GraphShowsOnlyWhatIsSeen) {
	GL_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(scene::loadGLExtensions());
	const int size = 96;
	GameResources resources;
	testing::internal::CaptureStdout();
	ASSERT_TRUE(resources.loadResourceFile("data/compositor.xml"));
	script::Variable tileset;
	tileset.makeObject();
	tileset.createPath("tileset").setString("tileset_earth.bm");
	scene::Scene world;
	// Rock with a hollow: the front face, the back wall and the walls between them
	TileGrid* grid = testing_world::makeGrid({"#######", "##...##", "#.....#", "##...##", "#######"}).release();
	world.add(grid);
	ASSERT_GE(grid->addTileset(tileset), 0);
	grid->updateMeshes();
	ASSERT_GT(grid->getMeshBuildCount(), 0u);
	struct Thing {
		const char* model;
		bool animated;
		vec3 position;
	} things[] = {{"chest.bm", false, vec3(2, 1, -2.5f)}, {"character.bm", true, vec3(4, 1, 0.2f)}};
	for(const Thing& t : things) {
		script::Variable definition;
		definition.makeObject();
		definition.createPath("id").setString(t.model);
		Object* object = new Object(definition);
		world.add(object);
		ASSERT_NE(object->loadModel(t.model, t.animated, t.animated), nullptr) << t.model;
		if(object->getAnimator()) object->getAnimator()->update(0.1f, true);
		object->setPosition(t.position);
	}
	VisibilityMap visibility(grid);
	ASSERT_TRUE(visibility.bindMask(resources.compositors.get("visibility")));
	const float* hidden = hiddenColour(resources);
	ASSERT_NE(hidden, nullptr);
	const int expected[3] = {(int)std::lround(hidden[0] * 255), (int)std::lround(hidden[1] * 255),
	                         (int)std::lround(hidden[2] * 255)};
	const std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(log.find("rror"), std::string::npos) << log;

	base::Camera camera(40, 1, 1, 100);
	camera.lookAt(vec3(4.5f, 4.5f, 12), vec3(4.5f, 4.5f, 0), vec3(0, 1, 0));
	camera.update();
	scene::CompositorChain chain(resources.graphs.get("Main"));
	chain.setCamera(&camera);
	ASSERT_TRUE(chain.build(size, size));
	base::FrameBuffer target(size, size, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
	scene::RenderQueue queue;
	world.updateTransforms();
	for(const bool seen : {false, true}) {
		SCOPED_TRACE(seen ? "all seen" : "nothing seen");
		visibility.fill(seen);
		visibility.upload();
		queue.clear();
		chain.execute(&target, &world, &queue);
		queue.getState().reset();
		target.bind();
		int hiddenPixels = 0;
		for(int y = 0; y < size; ++y)
			for(int x = 0; x < size; ++x) {
				unsigned char rgba[4];
				testing_gl::readPixel(x, y, rgba);
				bool isHidden = true;
				for(int c = 0; c < 3; ++c) isHidden = isHidden && std::abs(rgba[c] - expected[c]) <= 1;
				hiddenPixels += isHidden;
			}
		EXPECT_EQ(hiddenPixels, seen ? 0 : size * size);
	}
	base::FrameBuffer::screen.bind();
}
