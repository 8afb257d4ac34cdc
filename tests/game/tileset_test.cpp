#include "game/tilemap.h"

#include "script/variable.h"
#include "src/model/mesh.h"
#include "src/model/model.h"

#include <gtest/gtest.h>

namespace {
float vertices[4 * 11];

// A piece mesh with vertices of the given width in floats
base::bmodel::Mesh* piece(int floats) {
	base::bmodel::Mesh* mesh = new base::bmodel::Mesh();
	base::VertexBuffer* buffer = new base::VertexBuffer(0);
	buffer->setData(vertices, 4, floats * sizeof(float), false);
	mesh->setVertexBuffer(buffer);
	return mesh;
}

script::Variable tileDefinition(const char* name, const char* model) {
	script::Variable def;
	def.makeObject();
	def.createPath("name").setString(name);
	def.createPath("tileset").setString(model);
	return def;
}
} // namespace

TEST(Tileset, AddTileset) {
	base::bmodel::Model model;
	base::bmodel::Mesh* five = piece(11);
	base::bmodel::Mesh* later = piece(11);
	base::bmodel::Mesh* twelve = piece(11);
	model.addMesh(five, "p5");
	model.addMesh(piece(8), "p7");   // wrong vertex width: skipped with an error
	model.addMesh(piece(11), "p40"); // no such slot
	model.addMesh(twelve, "q12");
	model.addMesh(later, "x5"); // the same slot again: the later one holds it

	TileGrid grid(32, 33, 32);
	script::Variable earth = tileDefinition("earth", "earth.bm");
	earth.createPath("hardness").setFloat(3);
	script::Variable soft = tileDefinition("soft", "soft.bm"); // no hardness: 0

	testing::internal::CaptureStdout();
	EXPECT_EQ(grid.addTileset(earth, &model, nullptr), 0);
	EXPECT_EQ(grid.addTileset(tileDefinition("missing", "gone.bm"), nullptr, nullptr), -1);
	EXPECT_EQ(grid.addTileset(soft, &model, nullptr), 1);
	const std::string log = testing::internal::GetCapturedStdout();
	EXPECT_NE(log.find("Error: Invalid vertex size for mesh p7 in earth.bm\n"), std::string::npos) << log;
	EXPECT_NE(log.find("Error: Failed to load 'gone.bm' for tileset missing\n"), std::string::npos) << log;

	ASSERT_EQ(grid.getTilesetCount(), 2);
	const Tileset* tileset = grid.getTileset(0);
	for(int slot = 0; slot < 32; ++slot) {
		const base::bmodel::Mesh* expected = slot == 5 ? later : slot == 12 ? twelve : nullptr;
		EXPECT_EQ(tileset->pieces[slot], expected) << "slot " << slot;
	}

	// Each definition learns its index, read-only, and shares the grid's hardness both ways
	EXPECT_EQ(earth.getChild("index").getInt(), 0);
	EXPECT_EQ(soft.getChild("index").getInt(), 1);
	EXPECT_TRUE(soft.getChild("index").isReadOnly());
	EXPECT_EQ(grid.getHardness(0), 3.0f);
	EXPECT_EQ(grid.getHardness(1), 0.0f);
	EXPECT_EQ(grid.getHardness(2), 0.0f);
	earth["hardness"].setFloat(5);
	EXPECT_EQ(grid.getHardness(0), 5.0f);
	EXPECT_STREQ(grid.getTileDefinition(1).getChild("name").getString(), "soft");
	EXPECT_FALSE(grid.getTileDefinition(7).isValid());
}

TEST(Tileset, DefinitionOutlivesTheGrid) {
	script::Variable earth = tileDefinition("earth", "earth.bm");
	earth.createPath("hardness").setFloat(2);
	{
		base::bmodel::Model model;
		TileGrid grid(32, 33, 32);
		testing::internal::CaptureStdout();
		ASSERT_EQ(grid.addTileset(earth, &model, nullptr), 0);
		testing::internal::GetCapturedStdout();
		earth["hardness"].setFloat(4);
		EXPECT_EQ(grid.getHardness(0), 4.0f);
	}
	// The binding went with the grid: the key keeps the last value and takes new ones
	EXPECT_FALSE(earth.getChild("hardness").isBound());
	EXPECT_EQ(earth.getChild("hardness").getFloat(), 4.0f);
	earth["hardness"].setFloat(6);
	EXPECT_EQ(earth.getChild("hardness").getFloat(), 6.0f);
}
