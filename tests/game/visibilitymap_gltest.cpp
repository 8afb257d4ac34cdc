// The mask texture: rows sent only where bytes changed, any grid width, and the check of the
// compositor pass it is given to.
#include "base/src/texture.h"
#include "base/src/xml.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "src/scene/compositor.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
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
