// Chunk meshes built from a made-up tileset whose pieces tell their slot: every vertex of the
// piece in slot s carries s + 1 in its fourth float (the grid's closing walls carry 0 there).
#include "game/tilemap.h"
#include "script/variable.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/scene/drawablemesh.h"
#include "tests/game/worldpicture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testing_log::contains;
using testing_log::LogCapture;

namespace {
const int FLOATS = 11;

// A piece of `vertices` vertices spread over the tile, indexed as a fan
base::bmodel::Mesh* makePiece(int slot, int vertices) {
	float* data = new float[(size_t)vertices * FLOATS]();
	for(int v = 0; v < vertices; ++v) {
		data[v * FLOATS + 0] = (float)(v % 2);
		data[v * FLOATS + 1] = (float)(v / 2 % 2);
		data[v * FLOATS + 2] = -(float)(v % 3);
		data[v * FLOATS + 3] = (float)(slot + 1);
	}
	base::VertexBuffer* vb = new base::VertexBuffer(0);
	vb->attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT3);
	vb->attributes.addAttribute(base::VA_NORMAL, base::VT_FLOAT3);
	vb->attributes.addAttribute(base::VA_TEXCOORD, base::VT_FLOAT2);
	vb->attributes.addAttribute(base::VA_TANGENT, base::VT_FLOAT3);
	vb->setData(data, vertices, FLOATS * sizeof(float), true);
	const int triangles = vertices - 2;
	uint16_t* indices = new uint16_t[(size_t)triangles * 3];
	for(int t = 0; t < triangles; ++t)
		indices[t * 3] = 0, indices[t * 3 + 1] = (uint16_t)(t + 1), indices[t * 3 + 2] = (uint16_t)(t + 2);
	base::IndexBuffer* ib = new base::IndexBuffer(16);
	ib->setData(indices, (size_t)triangles * 3, true);
	base::bmodel::Mesh* mesh = new base::bmodel::Mesh();
	mesh->setVertexBuffer(vb);
	mesh->setIndexBuffer(ib);
	return mesh;
}

// A model with pieces for slots 0..29 (sizes from the callback) and one tile definition for it
struct PieceSet {
	explicit PieceSet(int (*size)(int slot) = [](int slot) { return 3 + slot % 3; }) {
		for(int slot = 0; slot < 30; ++slot) {
			base::bmodel::Mesh* mesh = makePiece(slot, size(slot));
			model.addMesh(mesh, ("t" + std::to_string(slot)).c_str());
			slots[mesh] = slot;
		}
		definition.makeObject();
		definition.createPath("name").setString("rock");
		definition.createPath("tileset").setString("rock.bm");
	}
	// The slots of a tile's pieces, in order (-1 for a missing piece)
	std::vector<int> pieces(const TileGrid& grid, int x, int y) const {
		base::bmodel::Mesh* out[4] = {};
		const int n = grid.choosePieces(x + (size_t)y * grid.getWidth(), out);
		std::vector<int> result;
		for(int i = 0; i < n; ++i) result.push_back(out[i] ? slots.at(out[i]) : -1);
		return result;
	}
	base::bmodel::Model model;
	std::map<const base::bmodel::Mesh*, int> slots;
	script::Variable definition;
};

std::unique_ptr<TileGrid> gridOf(const std::vector<std::string>& picture, PieceSet& tileset, int w = 32, int h = 33) {
	std::unique_ptr<TileGrid> grid = testing_world::makeGrid(picture, w, h);
	grid->addTileset(tileset.definition, &tileset.model, nullptr);
	return grid;
}

const float* vertexData(const TileGrid::Chunk& chunk) {
	return static_cast<const float*>(chunk.mesh->getVertexBuffer()->getData());
}
} // namespace

TEST(TileMesh, PiecesByNeighbours) {
	struct Case {
		const char* what;
		std::vector<std::string> picture; // the tile in question is at (2, 2)
		std::vector<int> slots;
	} cases[] = {
	    {"empty: background only", {"#####", "#####", "##.##", "#####", "#####"}, {0}},
	    {"enclosed rock: four corners, no background", {"#####", "#####", "#####", "#####", "#####"}, {22, 23, 24, 25}},
	    {"enclosed rock, open diagonals below-left and above-right",
	     {"#####", "###.#", "#####", "#.###", "#####"},
	     {26, 23, 24, 29}},
	    {"open left and right: two single sides", {"#####", "#####", "#.#.#", "#####", "#####"}, {1, 3, 0}},
	    {"open left: the edge, the two right corners, background",
	     {"#####", "###.#", "#.###", "#####", "#####"},
	     {1, 23, 29, 0}},
	    {"open below and right", {"#####", "#####", "###.#", "##.##", "#####"}, {6, 24, 0}},
	    {"open on three sides but above", {"#####", "#####", "#.#.#", "##.##", "#####"}, {10, 0}},
	    {"open all round", {"#####", "##.##", "#.#.#", "##.##", "#####"}, {13, 0}},
	    {"slope open left and below, above-right closed", {"#####", "#####", "#./##", "##.##", "#####"}, {14, 0}},
	    {"slope open left and below, above-right open", {"#####", "###.#", "#./##", "##.##", "#####"}, {18, 0}},
	    {"slope open right and above, below-left closed", {"#####", "##.##", "##/.#", "#####", "#####"}, {17, 0}},
	    {"slope open below and right, above-left open", {"#####", "#.###", "##/.#", "##.##", "#####"}, {19, 0}},
	    // Only a damaged save holds a slope away from a corner: it is drawn as rock
	    {"slope with one open side drawn as rock", {"#####", "#####", "#./##", "#####", "#####"}, {1, 23, 25, 0}},
	};
	PieceSet tileset;
	for(const Case& c : cases) {
		std::unique_ptr<TileGrid> grid = gridOf(c.picture, tileset);
		EXPECT_EQ(tileset.pieces(*grid, 2, 2), c.slots) << c.what;
	}
}

TEST(TileMesh, MissingPiecesAndTypesWithoutTileset) {
	PieceSet tileset;
	tileset.model.removeMesh("t0");
	std::unique_ptr<TileGrid> grid = gridOf({"#####", "#####", "#.#5#", "#####", "#####"}, tileset);
	EXPECT_EQ(tileset.pieces(*grid, 1, 2), std::vector<int>({-1})) << "a missing slot is a null entry";
	base::bmodel::Mesh* out[4];
	EXPECT_EQ(grid->choosePieces(3 + 2 * (size_t)grid->getWidth(), out), 0) << "type 5 has no tileset";
}

TEST(TileMesh, ChunksCopyPiecesWithOffsetsTypesAndWalls) {
	PieceSet tileset;
	// 64 x 64 tiles, chunks of 32: chunk 0 lower left, 1 lower right, 2 upper left, 3 upper right
	std::unique_ptr<TileGrid> grid(new TileGrid(64, 64, 32));
	grid->addTileset(tileset.definition, &tileset.model, nullptr);
	grid->setTile(40, 40, TileGrid::EMPTY, 0);
	grid->updateMeshes();
	ASSERT_EQ(grid->getMeshBuildCount(), 4u);
	EXPECT_FALSE(grid->getMeshesDirty());

	const int walls[4] = {1 | 2, 2 | 8, 1 | 4, 4 | 8};
	for(int i = 0; i < 4; ++i) {
		const TileGrid::Chunk& chunk = grid->getChunks()[i];
		ASSERT_TRUE(chunk.mesh && chunk.drawable && chunk.typeBuffer) << "chunk " << i;
		EXPECT_FALSE(chunk.dirty);
		EXPECT_EQ(chunk.drawable->getMaterial(), nullptr);
		EXPECT_EQ(chunk.drawable->getTransform()->m[12], (float)chunk.origin.x);
		EXPECT_EQ(chunk.drawable->getTransform()->m[13], (float)chunk.origin.y);

		// Expected vertices: every piece of every tile in x-outer, y-inner order, then the walls
		std::vector<float> expected;
		for(int x = chunk.origin.x; x < chunk.origin.x + 32; ++x)
			for(int y = chunk.origin.y; y < chunk.origin.y + 32; ++y)
				for(int slot : tileset.pieces(*grid, x, y)) {
					const base::bmodel::Mesh* piece = tileset.model.getMesh(("t" + std::to_string(slot)).c_str());
					const float* v = static_cast<const float*>(piece->getVertexBuffer()->getData());
					for(int k = 0; k < piece->getVertexCount(); ++k) {
						expected.push_back(v[k * FLOATS] + (x - chunk.origin.x));
						expected.push_back(v[k * FLOATS + 1] + (y - chunk.origin.y));
						expected.push_back(v[k * FLOATS + 3]);
					}
				}
		const int pieceVertices = (int)expected.size() / 3;
		const int wallCount = __builtin_popcount(walls[i]);
		ASSERT_EQ(chunk.mesh->getVertexCount(), pieceVertices + 4 * wallCount) << "chunk " << i;
		const float* data = vertexData(chunk);
		for(int v = 0; v < pieceVertices; ++v) {
			ASSERT_EQ(data[v * FLOATS], expected[v * 3]) << "chunk " << i << " vertex " << v;
			ASSERT_EQ(data[v * FLOATS + 1], expected[v * 3 + 1]) << "chunk " << i << " vertex " << v;
			ASSERT_EQ(data[v * FLOATS + 3], expected[v * 3 + 2]) << "chunk " << i << " vertex " << v;
		}
		// Each wall spans one side of the chunk from the front (z 0) to the back (z -3)
		std::set<std::string> sides;
		for(int w = 0; w < wallCount; ++w) {
			const float* q = data + (size_t)(pieceVertices + w * 4) * FLOATS;
			float minX = 99, maxX = -99, minY = 99, maxY = -99, minZ = 99, maxZ = -99;
			for(int k = 0; k < 4; ++k) {
				const float* v = q + k * FLOATS;
				minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
				minY = std::min(minY, v[1]), maxY = std::max(maxY, v[1]);
				minZ = std::min(minZ, v[2]), maxZ = std::max(maxZ, v[2]);
				for(int f = 3; f < FLOATS; ++f) EXPECT_EQ(v[f], 0.0f);
			}
			EXPECT_EQ(minZ, -3.0f);
			EXPECT_EQ(maxZ, 0.0f);
			sides.insert(maxX == 0 ? "left" : minX == 32 ? "right" : maxY == 0 ? "bottom" : minY == 32 ? "top" : "?");
		}
		std::set<std::string> expectedSides;
		if(walls[i] & 1) expectedSides.insert("left");
		if(walls[i] & 2) expectedSides.insert("bottom");
		if(walls[i] & 4) expectedSides.insert("top");
		if(walls[i] & 8) expectedSides.insert("right");
		EXPECT_EQ(sides, expectedSides) << "chunk " << i;

		// The type stream has one float per vertex; indices stay inside the vertices
		EXPECT_EQ(chunk.typeBuffer->getVertexCount(), (size_t)chunk.mesh->getVertexCount());
		EXPECT_EQ(chunk.typeBuffer->attributes.getAttribute(base::VA_WEIGHTS).type, base::VT_FLOAT);
		const base::IndexBuffer* indices = chunk.mesh->getIndexBuffer();
		EXPECT_EQ(indices->getIndexType(), 2) << "16-bit";
		for(size_t k = 0; k < indices->getIndexCount(); ++k)
			ASSERT_LT(indices->getIndex((int)k), (uint32_t)chunk.mesh->getVertexCount());
	}
}

TEST(TileMesh, TypeStreamFollowsEachTile) {
	PieceSet earth, ore;
	std::unique_ptr<TileGrid> grid = testing_world::makeGrid({"#1#", "...", "###"});
	grid->addTileset(earth.definition, &earth.model, nullptr);
	grid->addTileset(ore.definition, &ore.model, nullptr);
	grid->updateMeshes();
	const TileGrid::Chunk& chunk = grid->getChunks()[0];
	const float* types = static_cast<const float*>(chunk.typeBuffer->getData());
	const float* data = vertexData(chunk);
	int oreVertices = 0;
	for(int v = 0; v < chunk.mesh->getVertexCount(); ++v) {
		const int x = (int)std::floor(data[v * FLOATS]), y = (int)std::floor(data[v * FLOATS + 1]);
		if(data[v * FLOATS + 3] == 0) continue; // a wall
		// Piece positions lie in [0, 1] of their tile: a vertex at 1 may belong to the tile before
		if(types[v] == 1) {
			++oreVertices;
			EXPECT_TRUE((x == 1 || x == 2) && (y == 2 || y == 3)) << x << "," << y;
		} else {
			EXPECT_EQ(types[v], 0.0f);
		}
	}
	int expected = 0;
	for(int slot : ore.pieces(*grid, 1, 2))
		expected += ore.model.getMesh(("t" + std::to_string(slot)).c_str())->getVertexCount();
	EXPECT_EQ(oreVertices, expected);
}

TEST(TileMesh, DigRebuildsOnlyTheChunksItTouches) {
	PieceSet tileset;
	std::unique_ptr<TileGrid> grid(new TileGrid(96, 96, 32));
	grid->addTileset(tileset.definition, &tileset.model, nullptr);
	grid->updateMeshes();
	ASSERT_EQ(grid->getMeshBuildCount(), 9u);
	std::vector<scene::DrawableMesh*> drawables;
	for(int i = 0; i < 9; ++i) drawables.push_back(grid->getChunks()[i].drawable);

	struct Case {
		Point tile;
		std::set<int> chunks; // chunk indices, row by row from the bottom
	} cases[] = {
	    {{48, 48}, {4}},          // inside the middle chunk
	    {{32, 48}, {3, 4}},       // on its left column: the neighbour to the left too
	    {{63, 63}, {4, 5, 7, 8}}, // its upper-right corner
	    {{32, 64}, {3, 4, 6, 7}}, // the lower-left corner of the chunk above
	};
	for(const Case& c : cases) {
		const unsigned before = grid->getMeshBuildCount();
		ASSERT_TRUE(grid->setTile(c.tile, TileGrid::EMPTY, 0));
		std::set<int> dirty;
		for(int i = 0; i < 9; ++i)
			if(grid->getChunks()[i].dirty) dirty.insert(i);
		EXPECT_EQ(dirty, c.chunks) << c.tile.x << "," << c.tile.y;
		grid->updateMeshes();
		EXPECT_EQ(grid->getMeshBuildCount() - before, (unsigned)c.chunks.size());
	}
	// Rebuilt chunks keep their drawables
	for(int i = 0; i < 9; ++i) EXPECT_EQ(grid->getChunks()[i].drawable, drawables[i]);
	// Nothing dirty: nothing built
	const unsigned before = grid->getMeshBuildCount();
	grid->updateMeshes();
	EXPECT_EQ(grid->getMeshBuildCount(), before);
}

TEST(TileMesh, WallsOfAPartChunkStandAtTheGridsEdge) {
	PieceSet tileset;
	// 40 x 44 tiles in chunks of 32: the upper-right chunk holds 8 x 12 of them
	std::unique_ptr<TileGrid> grid(new TileGrid(40, 44, 32));
	grid->addTileset(tileset.definition, &tileset.model, nullptr);
	grid->updateMeshes();
	const TileGrid::Chunk& chunk = grid->getChunks()[3];
	ASSERT_TRUE(chunk.mesh);
	const float* data = vertexData(chunk);
	float maxX = 0, maxY = 0;
	int walls = 0;
	for(int v = 0; v < chunk.mesh->getVertexCount(); ++v) {
		maxX = std::max(maxX, data[v * FLOATS]);
		maxY = std::max(maxY, data[v * FLOATS + 1]);
		walls += data[v * FLOATS + 3] == 0;
	}
	EXPECT_EQ(walls, 8) << "the top and the right wall";
	EXPECT_EQ(maxX, 8.0f);
	EXPECT_EQ(maxY, 12.0f);
}

TEST(TileMesh, NothingToDrawLeavesTheChunkUnbuilt) {
	std::unique_ptr<TileGrid> grid(new TileGrid(32, 33, 32));
	grid->updateMeshes();
	EXPECT_EQ(grid->getMeshBuildCount(), 0u);
	EXPECT_EQ(grid->getChunks()[0].mesh, nullptr);
	EXPECT_TRUE(grid->getChunks()[0].dirty);
}

// 64 x 64 tiles of rock in one chunk, four corner pieces of 5 vertices each: 81,920 piece vertices and four walls
TEST(TileMesh, ChunkPastSixteenBitIndicesUsesWideIndices) {
	PieceSet tileset([](int) { return 5; });
	std::unique_ptr<TileGrid> grid(new TileGrid(64, 64, 64));
	grid->addTileset(tileset.definition, &tileset.model, nullptr);
	LogCapture log;
	grid->updateMeshes();
	grid->setTile(10, 10, TileGrid::EMPTY, 0);
	grid->updateMeshes();
	const std::string text = log.text();
	EXPECT_TRUE(contains(text, "Warning: Chunk at (0,0) has 81936 vertices, drawn with 32-bit indices"));
	EXPECT_EQ(text.find("Warning", text.find("Warning") + 1), std::string::npos) << "reported once:\n" << text;

	const TileGrid::Chunk& chunk = grid->getChunks()[0];
	const base::IndexBuffer* indices = chunk.mesh->getIndexBuffer();
	ASSERT_EQ(indices->getIndexType(), 3) << "32-bit";
	uint32_t highest = 0;
	for(size_t k = 0; k < indices->getIndexCount(); ++k) highest = std::max(highest, indices->getIndex((int)k));
	EXPECT_EQ(highest, (uint32_t)chunk.mesh->getVertexCount() - 1);

	// Dug down below the limit the chunk goes back to 16-bit indices
	grid->fill(Rect(1, 1, 62, 62), TileGrid::EMPTY, 0);
	grid->setMeshesDirty(true);
	grid->updateMeshes();
	EXPECT_EQ(chunk.mesh->getIndexBuffer()->getIndexType(), 2);
}
