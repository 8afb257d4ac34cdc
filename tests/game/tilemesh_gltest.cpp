// A generated 512 x 256 world drawn the way the game draws it: the chunk meshes through
// "tiles.mat" and the graph "Main" of "data/compositor.xml", with the visibility map as the
// mask of the "visibility" pass. Pixels are read back and compared with the tile atlas.
#include "base/src/camera.h"
#include "base/src/framebuffer.h"
#include "base/src/image.h"
#include "base/src/thread.h"
#include "game/digoverlay.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "game/visibilitymap.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/compositorgraph.h"
#include "src/model/hardwarebuffer.h"
#include "src/model/mesh.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/renderqueue.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "base/src/file.h"
#include "game/demo.h"
#include "script/variable.h"
#include "tests/support/gl_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
const int SIZE = 512;
const char* const START_AREA = "*******/    /****/   /*        /*               *               *             11***/"
                               "         110****00000000001******0000000000*";

// The resources as the game sets them up
struct GameResources : Resources {
	GameResources() {
		models.addPath("data");
		materials.addPath("data");
		textures.addPath("data");
		shaders.addPath("data");
		shaders.addPath("data/compositor");
	}
};

struct Rgb {
	int r, g, b;
};

// The mean colour of one cell of the tile atlas: column = type, row 0 the rock face, 1 the walls
Rgb atlasColour(const base::Image& atlas, int type, int row) {
	const int cellWidth = atlas.getWidth() / 4, cellHeight = atlas.getHeight() / 2;
	const int bytes = atlas.getBytesPerPixel();
	long sum[3] = {0, 0, 0};
	for(int y = row * cellHeight; y < (row + 1) * cellHeight; ++y)
		for(int x = type * cellWidth; x < (type + 1) * cellWidth; ++x)
			for(int c = 0; c < 3; ++c) sum[c] += atlas.getData()[(y * atlas.getWidth() + x) * bytes + c];
	const long n = (long)cellWidth * cellHeight;
	return Rgb{(int)(sum[0] / n), (int)(sum[1] / n), (int)(sum[2] / n)};
}

// The tile and its eight neighbours have the same kind and type
bool uniform(const TileGrid& grid, int x, int y) {
	for(int dy = -1; dy <= 1; ++dy)
		for(int dx = -1; dx <= 1; ++dx)
			if(grid.getKind(x + dx, y + dy) != grid.getKind(x, y) || grid.getType(x + dx, y + dy) != grid.getType(x, y))
				return false;
	return true;
}
} // namespace

TEST(WorldRender, TilesShowWhereRevealedAndTheHiddenColourElsewhere) {
	GL_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(scene::loadGLExtensions());
	GameResources resources;
	testing::internal::CaptureStdout();
	ASSERT_TRUE(resources.loadResourceFile("data/compositor.xml"));
	script::Variable definitions;
	runScriptDirectory(definitions, "data", "def");

	scene::Scene world;
	TileGrid* grid = new TileGrid(512, 256, 32);
	world.add(grid);
	const script::Variable& tiles = definitions.getChild("tiles");
	for(auto i = tiles.begin(); i != tiles.end(); ++i) ASSERT_GE(grid->addTileset(*i->value), 0);
	ASSERT_TRUE(grid->generate(definitions.getChild("map"), 7, 2));
	while(grid->isWriting()) base::Thread::sleep(1);
	const int ground = std::max(2, (int)grid->getGroundHeight(vec2(256.5f, 226)));
	const Point start(256, ground);
	ASSERT_TRUE(grid->stamp(Point(248, ground - 2), Point(16, 8), START_AREA));
	ASSERT_TRUE(grid->finishGeneration());
	grid->updateMeshes();
	const std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(log.find("Error"), std::string::npos) << log;
	EXPECT_EQ(grid->getMeshBuildCount(), 128u) << "every chunk of the world has something to draw";

	const float radius = 12;
	VisibilityMap visibility(grid);
	visibility.reveal(start, radius);
	scene::Compositor* mask = resources.compositors.get("visibility");
	ASSERT_TRUE(visibility.bindMask(mask));
	visibility.upload();
	const float* hidden =
	    static_cast<scene::CompositorPassQuad*>(mask->getPass(0))->getPass()->getShaderVars()->getFloatData("hidden");
	ASSERT_NE(hidden, nullptr);
	const Rgb hiddenColour{(int)std::lround(hidden[0] * 255), (int)std::lround(hidden[1] * 255),
	                       (int)std::lround(hidden[2] * 255)};

	// Two dig orders on seen rock, one a worker of the start area can reach and one it cannot
	DigOverlay* overlay = new DigOverlay(grid, 32);
	world.add(overlay);
	std::unique_ptr<TraversalMap> map(new TraversalMap(grid));
	testing::internal::CaptureStdout();
	for(int x = start.x - 6; x <= start.x + 6 && !map->getAccessibleCount(); ++x)
		if(map->canStand(Point(x, start.y))) map->flood(Point(x, start.y));
	testing::internal::GetCapturedStdout();
	ASSERT_GT(map->getAccessibleCount(), 0);
	overlay->addTraversalMap(map.get());
	Point orders[2] = {{-1, -1}, {-1, -1}}; // unreachable, reachable
	for(int y = start.y - 8; y <= start.y + 8; ++y)
		for(int x = start.x - 8; x <= start.x + 8; ++x) {
			const Point p(x, y);
			if(grid->getKind(p) != TileGrid::SOLID || std::hypot(x - start.x, y - start.y) > radius - 3) continue;
			Point& slot = orders[map->isReachable(p) ? 1 : 0];
			if(slot.x < 0) slot = p;
		}
	ASSERT_TRUE(orders[0].x >= 0 && orders[1].x >= 0);
	for(const Point& p : orders) overlay->setOrder(p, DigOverlay::ORDER_DIG);
	EXPECT_EQ(overlay->getOrderByte(orders[1].x, orders[1].y), DigOverlay::ORDER_DIG | DigOverlay::ORDER_REACHABLE);
	overlay->rebuildMeshes();
	ASSERT_NE(overlay->getMaterial(), nullptr);

	// Looking straight at the start area from 55 units: 64 tiles across the picture
	base::Camera camera(60, 1, 1, 200);
	camera.lookAt(vec3(start.x + 0.5f, start.y + 0.5f, 55), vec3(start.x + 0.5f, start.y + 0.5f, 0), vec3(0, 1, 0));
	camera.update();
	scene::CompositorChain chain(resources.graphs.get("Main"));
	chain.setCamera(&camera);
	ASSERT_TRUE(chain.build(SIZE, SIZE));
	base::FrameBuffer target(SIZE, SIZE, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
	scene::RenderQueue queue;
	world.updateTransforms();
	chain.execute(&target, &world, &queue);

	const base::Image atlas = base::Image::loadPNG("data/tiles.png");
	ASSERT_FALSE(atlas.isEmpty());
	target.bind();
	int revealedRock = 0, revealedSpace = 0, hiddenTiles = 0;
	bool typesSeen[4] = {};
	for(int y = start.y - 27; y <= start.y + 27; ++y)
		for(int x = start.x - 27; x <= start.x + 27; ++x) {
			const float d = std::sqrt((float)((x - start.x) * (x - start.x) + (y - start.y) * (y - start.y)));
			// Fully seen tiles with fully seen neighbours, or hidden ones with hidden neighbours
			const bool seen = d<radius - 2, unseen = d> radius + 2;
			if((!seen && !unseen) || Point(x, y) == orders[0] || Point(x, y) == orders[1]) continue;
			// Open tiles are looked at through the hole to their back wall: no rock around
			const bool open = grid->getKind(x, y) == TileGrid::EMPTY;
			if(grid->getKind(x, y) == TileGrid::SLOPE || (open && !uniform(*grid, x, y))) continue;
			const int type = grid->getType(x, y);
			const vec3 window = camera.project(vec3(x + 0.5f, y + 0.5f, open ? -3.0f : 0.0f), Point(SIZE, SIZE));
			unsigned char rgba[4];
			testing_gl::readPixel((int)window.x, (int)window.y, rgba);
			const Rgb expected = unseen ? hiddenColour : atlasColour(atlas, type, open ? 1 : 0);
			const int tolerance = unseen ? 3 : 12;
			EXPECT_LE(std::abs(rgba[0] - expected.r), tolerance) << x << "," << y << " red " << (int)rgba[0];
			EXPECT_LE(std::abs(rgba[1] - expected.g), tolerance) << x << "," << y << " green " << (int)rgba[1];
			EXPECT_LE(std::abs(rgba[2] - expected.b), tolerance) << x << "," << y << " blue " << (int)rgba[2];
			if(unseen)
				++hiddenTiles;
			else if(open)
				++revealedSpace;
			else
				++revealedRock, typesSeen[type & 3] = true;
		}
	// The orders: the middle of their atlas cell over the rock. Tiles are a few pixels wide
	// here, so the cell is seen through its smaller mipmaps: the middle half of the cell,
	// averaged (the unreachable look is striped), is what a pixel there shows.
	const base::Image overlayAtlas = base::Image::loadPNG("data/digoverlay.png");
	ASSERT_FALSE(overlayAtlas.isEmpty());
	for(int reachable = 0; reachable < 2; ++reachable) {
		const Point& p = orders[reachable];
		const int cell = overlayAtlas.getWidth() / 4;
		float premultiplied[3] = {0, 0, 0}, a = 0;
		const int n = (cell / 2) * (cell / 2);
		for(int y = reachable * cell + cell / 4; y < reachable * cell + cell * 3 / 4; ++y)
			for(int x = cell / 4; x < cell * 3 / 4; ++x) {
				const unsigned char* o = overlayAtlas.getData() + (y * overlayAtlas.getWidth() + x) * 4;
				for(int k = 0; k < 3; ++k) premultiplied[k] += o[k] * (o[3] / 255.0f) / n;
				a += o[3] / 255.0f / n;
			}
		const Rgb rock = atlasColour(atlas, grid->getType(p), 0);
		const Rgb expected{(int)(premultiplied[0] + rock.r * (1 - a)), (int)(premultiplied[1] + rock.g * (1 - a)),
		                   (int)(premultiplied[2] + rock.b * (1 - a))};
		const vec3 window = camera.project(vec3(p.x + 0.5f, p.y + 0.5f, 0), Point(SIZE, SIZE));
		unsigned char rgba[4];
		testing_gl::readPixel((int)window.x, (int)window.y, rgba);
		EXPECT_LE(std::abs(rgba[0] - expected.r), 12) << "order " << reachable << " red " << (int)rgba[0];
		EXPECT_LE(std::abs(rgba[1] - expected.g), 12) << "order " << reachable << " green " << (int)rgba[1];
		EXPECT_LE(std::abs(rgba[2] - expected.b), 12) << "order " << reachable << " blue " << (int)rgba[2];
	}
	EXPECT_GE(revealedRock, 10);
	EXPECT_GE(revealedSpace, 5);
	EXPECT_GE(hiddenTiles, 200);
	EXPECT_TRUE(typesSeen[0] && typesSeen[1]) << "the start area shows earth and stone";
	scene::CompositorBufferRegistry::getInstance()->reset();
}

// Compact chunk meshes draw every pixel as the plain meshes do. The game's world is drawn
// from three places (the start area, a mixed stretch deep down, the lower-left corner with the
// grid's walls), once with compact chunks and once with plain ones, and read back whole.
TEST(WorldRender, CompactChunksDrawThePixelsOfPlainOnes) {
	GL_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(scene::loadGLExtensions());
	GameResources resources;
	testing::internal::CaptureStdout();
	ASSERT_TRUE(resources.loadResourceFile("data/compositor.xml"));
	script::Variable definitions;
	runScriptDirectory(definitions, "data", "def");
	scene::Scene world;
	TileGrid* grid = new TileGrid(512, 256, 32);
	world.add(grid);
	const script::Variable& tiles = definitions.getChild("tiles");
	for(auto i = tiles.begin(); i != tiles.end(); ++i) ASSERT_GE(grid->addTileset(*i->value), 0);
	ASSERT_TRUE(grid->generate(definitions.getChild("map"), 11, 2));
	grid->waitForWorkers();
	const int ground = std::max(2, (int)grid->getGroundHeight(vec2(256.5f, 226)));
	ASSERT_TRUE(grid->stamp(Point(248, ground - 2), Point(16, 8), START_AREA));
	ASSERT_TRUE(grid->finishGeneration());
	testing::internal::GetCapturedStdout();
	VisibilityMap visibility(grid);
	visibility.reveal(Point(256, ground), 30);
	visibility.reveal(Point(120, 60), 30);
	ASSERT_TRUE(visibility.bindMask(resources.compositors.get("visibility")));
	visibility.upload();

	const vec3 places[3] = {vec3(256.5f, ground + 0.5f, 20), vec3(120, 60, 12), vec3(6, 6, 14)};
	auto draw = [&](std::vector<unsigned char>& pixels) {
		grid->updateMeshes();
		world.updateTransforms();
		pixels.clear();
		for(const vec3& at : places) {
			base::Camera camera(60, 1, 1, 200);
			camera.lookAt(at, vec3(at.x + 2, at.y + 1, 0), vec3(0, 1, 0));
			camera.update();
			scene::CompositorChain chain(resources.graphs.get("Main"));
			chain.setCamera(&camera);
			ASSERT_TRUE(chain.build(SIZE, SIZE));
			base::FrameBuffer target(SIZE, SIZE, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
			scene::RenderQueue queue;
			chain.execute(&target, &world, &queue);
			target.bind();
			std::vector<unsigned char> image((size_t)SIZE * SIZE * 4);
			glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
			pixels.insert(pixels.end(), image.begin(), image.end());
		}
	};
	std::vector<unsigned char> compact, plain;
	// The first picture after another test's world may come out unlit: not the one compared
	draw(compact);
	draw(compact);
	ASSERT_TRUE(grid->hasPieceTable());
	const TileGrid::Chunk& first = grid->getChunks()[0];
	ASSERT_TRUE(first.compact && first.mesh);
	EXPECT_EQ(first.mesh->getVertexBuffer()->getStride(), 4u) << "one number a vertex";
	EXPECT_EQ(first.mesh->getVertexBuffer()->getData(), nullptr) << "only the GL buffer keeps it";
	EXPECT_EQ(first.mesh->getIndexBuffer()->getData(), nullptr);
	EXPECT_EQ(first.typeBuffer, nullptr);

	grid->setCompactMeshes(false);
	draw(plain);
	ASSERT_FALSE(grid->hasPieceTable());
	ASSERT_FALSE(grid->getChunks()[0].compact);
	ASSERT_EQ(compact.size(), plain.size());
	size_t differing = 0, firstDifference = compact.size();
	for(size_t i = 0; i < compact.size(); ++i)
		if(compact[i] != plain[i]) {
			++differing;
			firstDifference = std::min(firstDifference, i);
		}
	EXPECT_EQ(differing, 0u) << "first at byte " << firstDifference << " of picture "
	                         << firstDifference / (SIZE * SIZE * 4);
	// Something was drawn: the hidden colour does not fill the pictures
	size_t coloured = 0;
	for(size_t i = 0; i < plain.size(); i += 4) coloured += plain[i] > 40 || plain[i + 1] > 40;
	EXPECT_GT(coloured, plain.size() / 4 / 4);
	scene::CompositorBufferRegistry::getInstance()->reset();
}
