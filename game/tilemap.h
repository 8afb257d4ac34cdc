// The world's tile layout: one kind byte and one type byte per tile, stored row by row
// (index x + y * width, row 0 at the bottom, y growing upward), the tilesets that give each
// type its look and hardness, the chunk records the tiles are drawn through, and the state of a
// running world generation.
// Reads outside the grid see a SOLID tile of type 0. While generation workers run (isWriting)
// only they touch the layers; every other reader waits for finishGeneration.
#pragma once

#include "base/src/math.h"
#include "base/src/thread.h"
#include "src/scene/scene.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace script {
class Variable;
}
namespace scene {
class DrawableMesh;
class Material;
} // namespace scene
namespace base {
class Texture;
class VertexBuffer;
namespace bmodel {
	class Mesh;
	class Model;
} // namespace bmodel
} // namespace base

struct GenerationLayer;
struct GenerationContext;

// Look and hardness of one tile type
struct Tileset {
	// A copy sharing the tile definition's children (shared so the grid never needs the type)
	std::shared_ptr<script::Variable> definition;
	base::bmodel::Mesh* pieces[32] = {};
	scene::Material* material = nullptr;
	float hardness = 1.0f;
};

// A scene node named "TileGrid"; the chunk drawables hang on it
class TileGrid : public scene::SceneNode {
public:
	enum TileKind { EMPTY = 1, SOLID = 2, SLOPE = 3 };

	struct Chunk {
		bool dirty = true;
		Point origin;
		scene::DrawableMesh* drawable = nullptr;
		base::bmodel::Mesh* mesh = nullptr;
		base::VertexBuffer* typeBuffer = nullptr; // null for a compact mesh, whose table holds the types
		bool wideIndices = false;                 // more vertices than 16-bit indices reach
		bool compact = false;
	};

	// Sizes below 32 x 33 are raised to that minimum (with a log line)
	TileGrid(int width, int height, int chunkSize);
	// Stops a running generation and waits for its workers before freeing anything
	~TileGrid() override;
	TileGrid(const TileGrid&) = delete;
	TileGrid& operator=(const TileGrid&) = delete;

	// Content
	// Adds the tileset a "tiles" entry describes: its model (named by "tileset") from the
	// model resources and the material "tiles.mat". The definition's "hardness" stays bound to
	// the tileset for the grid's life and its "index" becomes the new type, read-only.
	// Returns the new tile type, or -1 when the model cannot be loaded.
	int addTileset(const script::Variable& definition);
	int addTileset(const script::Variable& definition, base::bmodel::Model* model, scene::Material* material);
	int getTilesetCount() const { return (int)m_tilesets.size(); }
	// Copies both layers; false (nothing changed) unless n is width * height
	bool load(size_t n, const uint8_t* kinds, const uint8_t* types);
	const uint8_t* getKindData() const { return m_kinds.data(); }
	const uint8_t* getTypeData() const { return m_types.data(); }

	// World generation (generator.cpp, mapdefinition.cpp). generate returns at once, with the
	// work dealt to threads (1 or 2) workers; false while the workers of an earlier run still
	// write. A seed of 0 takes the current time.
	bool generate(const script::Variable& map, int seed, int threads);
	bool generate(const GenerationLayer& clear, const std::vector<GenerationLayer>& types, int seed, int threads);
	// From generate until finishGeneration
	bool isGenerating() const;
	// Workers are still writing the layers: nothing else may read or change them now
	bool isWriting() const;
	float getProgress() const { return m_progress.load(std::memory_order_acquire); }
	// Blocks until the workers of a running generation have finished writing
	void waitForWorkers() const;
	// Repairs slopes, dirties every chunk and counts the gold; returns false while workers run
	bool finishGeneration();

	// Edits: false when nothing changed
	bool setTile(int x, int y, int kind, int type);
	bool setTile(const Point& p, int kind, int type) { return setTile(p.x, p.y, kind, type); }
	bool fill(const Rect& r, int kind, int type);
	// Paints a template written row by row from the top row down: ' ' EMPTY, '/' and '\\' SLOPE
	// keeping the type, '0'-'9' SOLID of that type, anything else leaves the tile
	bool stamp(const Point& pos, const Point& size, const char* pattern);

	// Queries
	bool inBounds(unsigned x, unsigned y) const { return x < (unsigned)m_width && y < (unsigned)m_height; }
	bool inBounds(const Point& p) const { return inBounds(p.x, p.y); }
	int getKind(int x, int y) const { return inBounds(x, y) ? (int)m_kinds[x + y * m_width] : (int)SOLID; }
	int getKind(const Point& p) const { return getKind(p.x, p.y); }
	int getType(int x, int y) const { return inBounds(x, y) ? m_types[x + y * m_width] : 0; }
	int getType(const Point& p) const { return getType(p.x, p.y); }
	bool isBlocked(int x, int y) const { return getKind(x, y) > EMPTY; }
	bool isBlocked(const Point& p) const { return isBlocked(p.x, p.y); }
	// 0 unless SLOPE; 1 solid right and below, 2 below and left, 3 right and above, 4 left and above
	int getSlopeDirection(int x, int y) const;
	int getSlopeDirection(const Point& p) const { return getSlopeDirection(p.x, p.y); }
	// Blocked with exactly two perpendicular open side neighbours; never on the bottom or top row
	bool isCorner(size_t index) const;
	bool isCorner(const Point& p) const;
	float getHardness(unsigned type) const;
	// The null Variable for a type without a tileset
	const script::Variable& getTileDefinition(unsigned type) const;
	const Tileset* getTileset(unsigned type) const {
		return type < m_tilesets.size() ? m_tilesets[type].get() : nullptr;
	}

	// Chunk of a tile; coordinates outside give the first chunk
	Chunk* getChunk(int x, int y);
	int getChunkIndex(int x, int y) const;
	Chunk* getChunks() { return m_chunks.data(); }
	int getChunkCount() const { return m_chunkCount; }
	int getChunkSize() const { return m_chunkSize; }
	bool getMeshesDirty() const { return m_meshesDirty; }
	void setMeshesDirty(bool dirty) { m_meshesDirty = dirty; }

	// Chunk meshes (tilemesh.cpp). updateMeshes builds every dirty chunk when meshes dirty is
	// set, and waits while generation workers write the layers.
	void updateMeshes();
	// The piece meshes of one tile, at most 4; an entry is null where the tileset lacks the slot
	int choosePieces(size_t index, base::bmodel::Mesh** out) const;
	// The same as slot numbers in the tileset of the tile's type
	int chooseSlots(size_t index, int* out) const;
	// Builds or refills one chunk's mesh; false (the chunk stays dirty) when it has no piece
	bool buildChunkMesh(Chunk* chunk);
	// Chunk meshes built so far
	unsigned getMeshBuildCount() const { return m_meshBuilds; }
	// With a GL context that can fetch texels (3.0), the chunk meshes are compact: a chunk
	// vertex is one 32-bit number, the vertex's place in the piece table (bits 0-15) and its
	// tile's column and row in the chunk (bits 16-23, 24-31), and only the GL buffers hold
	// them. The table, the texture of compositor buffer "tilepieces", holds every vertex of
	// every tileset's pieces as three RGBA float texels (position and normal x; normal y and z
	// and texture coordinates; the tile type), 256 vertices a row; the tile material builds
	// the vertex from it exactly as the plain mesh carries it. Its last two vertices are the
	// walls' corners at the front and the back. Without such a context, or beyond what the
	// numbers hold, the chunks are plain meshes kept on the CPU.
	bool hasPieceTable() const { return m_pieceTable != nullptr; }
	// False makes every chunk a plain mesh again (built anew at the next update), true lets
	// them be compact where the context allows; the default
	void setCompactMeshes(bool allowed);
	static const char* const PIECE_TABLE_BUFFER;

	int getWidth() const { return m_width; }
	int getHeight() const { return m_height; }

	// Tile under a mouse ray through the front face z = 0 and the back face z = -3
	Point pick(const Ray& ray) const;
	// Height of the floor under p, 0 when there is none
	float getGroundHeight(const vec2& p) const;

	// Turns every SLOPE tile of [min, max) that is not a corner into SOLID
	void fixSlopes(const Point& min, const Point& max);

	// Where the kinds may have changed: every edit counts one and keeps the box it may have
	// changed (a load or a finished generation the whole grid), so that what is derived from
	// the kinds can be brought up to date by looking there only. getEditsSince appends the
	// boxes of the edits after the given count; false when they are no longer all kept.
	uint64_t getEditCount() const { return m_editCount; }
	bool getEditsSince(uint64_t count, std::vector<Rect>& out) const;

private:
	void dirtyChunks(const Point& min, const Point& max);
	void recordEdit(const Rect& box);
	// Deletes the chunk drawables, meshes and type buffers
	void releaseMeshes();
	// Makes the piece table on the first build that can use it
	void preparePieceTable();
	void releasePieceTable();
	bool buildCompactChunk(Chunk* chunk);
	// Steps shared by both generate forms: seed, log, reset the layers, create the context
	bool beginGeneration(int& seed);
	bool startWorkers(int threads);
	void runWorker(int worker, int workers);
	// The random slopes of one lane and the solid border of its tiles, once all noise is in
	void drawSlopes(int lane);
	void stopWorkers();

	int m_width;
	int m_height;
	std::vector<uint8_t> m_kinds;
	std::vector<uint8_t> m_types;
	std::vector<std::unique_ptr<Tileset>> m_tilesets; // heap records: a bound hardness must never move
	int m_chunkSize;
	int m_chunksPerRow;
	int m_chunkCount;
	std::vector<Chunk> m_chunks;
	bool m_meshesDirty;
	unsigned m_meshBuilds = 0;
	bool m_pieceTableTried = false;
	bool m_compactAllowed = true;
	base::Texture* m_pieceTable = nullptr;
	std::vector<int> m_pieceFirst;          // per type * 32 + slot: its first table vertex, -1 none
	std::vector<BoundingBox> m_pieceBounds; // per type * 32 + slot
	int m_wallVertex = 0;                   // the first of the two wall corners
	uint64_t m_editCount = 0;
	uint64_t m_editsFrom = 0; // the count before the first kept box
	std::vector<Rect> m_edits;

	std::vector<std::unique_ptr<base::Thread>> m_threads;
	mutable base::Mutex m_lock;
	int m_workerCount; // guarded by m_lock
	// Signalled as the worker count reaches 0
	mutable std::condition_variable_any m_workersDone;
	std::atomic<float> m_progress;
	std::atomic<bool> m_stop;
	GenerationContext* m_context; // deleted by the last worker, under m_lock
};

// Walks the cells of a 2-D grid of cell size s crossed by from + dir * t, t >= 0, calling
// visit(cell, tEnter, tExit) until it returns false or t reaches maxT
void traceGrid(const float* from, const float* dir, float s, float maxT,
               const std::function<bool(const Point&, float, float)>& visit);
