// The player's orders, one byte per tile (index x + y * width), drawn as textured quads over
// the tiles in chunks. Bits 0-2 hold the order kind, bit 4 whether any registered traversal map
// can reach the order; the other bits stay 0. Dig, block and slope are work orders; explore
// orders are not. Orders are validated one tile at a time (a dig needs rock, a block open
// space, a slope a corner) and never land on the grid's border. Only chunks that have held an
// order since their last rebuild have an entry, a mesh and a drawable. Main thread only; the
// traversal maps are registered by their owner and never deleted here.
#pragma once

#include "base/src/math.h"
#include "src/scene/scene.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class TileGrid;
class TraversalMap;
namespace scene {
class DrawableMesh;
class Material;
} // namespace scene
namespace base {
namespace bmodel {
	class Mesh;
}
} // namespace base

class DigOverlay : public scene::SceneNode {
public:
	// The kind equals the tile kind a finished order leaves (dig EMPTY, block SOLID, slope SLOPE)
	enum OrderKind { ORDER_DIG = 1, ORDER_BLOCK = 2, ORDER_SLOPE = 3, ORDER_EXPLORE = 4 };
	enum { ORDER_REACHABLE = 16, ORDER_KIND_MASK = 7 };

	struct Chunk {
		bool dirty = true;
		base::bmodel::Mesh* mesh = nullptr;
		scene::DrawableMesh* drawable = nullptr;
	};

	// The material "digoverlay.mat" comes from the material resources when there are any
	DigOverlay(TileGrid* grid, int chunkSize);
	// Deletes the chunk meshes and drawables
	~DigOverlay() override;
	DigOverlay(const DigOverlay&) = delete;
	DigOverlay& operator=(const DigOverlay&) = delete;

	// Every byte 0
	void clear();
	// Copies the order bytes of a saved game; false (nothing changed) unless n is width * height
	bool load(size_t n, const uint8_t* bytes);
	const uint8_t* getData() const { return m_orders.data(); }
	size_t getSize() const { return m_orders.size(); }

	// The order kind, 0 outside the grid
	int getOrder(int x, int y) const;
	int getOrder(const Point& p) const { return getOrder(p.x, p.y); }
	// The whole byte with the reachable bit, 0 outside the grid
	int getOrderByte(int x, int y) const;
	bool isReachable(const Point& p) const { return getOrderByte(p.x, p.y) & ORDER_REACHABLE; }
	static bool isWorkOrder(int byte) { return (byte & 3) != 0; }
	// Blocked (outside counts) with exactly two perpendicular blocked side neighbours
	bool isCorner(int x, int y) const;
	bool isCorner(const Point& p) const { return isCorner(p.x, p.y); }

	// One kind (0 clears) over the box between a and b, clipped to inside the border
	void setOrders(const Point& a, const Point& b, int kind);
	void setOrder(const Point& tile, int kind);

	void addTraversalMap(TraversalMap* map);
	void removeTraversalMap(TraversalMap* map);
	const std::vector<TraversalMap*>& getTraversalMaps() const { return m_maps; }

	// Appends every work order the map can reach, chunk by chunk
	void collectReachableOrders(TraversalMap* map, std::vector<Point>& out) const;
	// Appends the work orders a worker standing on tile can work on right away
	void collectOrdersNear(TraversalMap* map, const Point& tile, std::vector<Point>& out) const;
	// Recomputes the reachable bits from the registered maps. Incremental (the default): only
	// the bits the maps' lists of changed tiles can have changed, and those of chunks that came
	// back, are looked at; a map that came or went, a load, or a map whose changes are not all
	// listed sends it through every order as it does when not incremental. Both give the same.
	void updateReachability();
	void setIncremental(bool incremental) { m_incremental = incremental; }
	// What a refresh that floods every map again does to cleared orders (kind 0) that kept
	// their reachable bit: while the first map taken is flooded the other maps are still clear,
	// the bits are recomputed, and a cleared order that map does not reach drops to 0 for good.
	// A refresh that brings maps up to date in place calls this with its first map taken (null
	// when it took none) before updateReachability; only tiles that became cleared orders, came
	// back into a chunk entry or lost REACHABLE in that map since the last call are looked at.
	void keepClearedBitsOf(const TraversalMap* first);
	// Moves on whenever an order kind changes (not the reachable bits), so that what is derived
	// from the orders can be kept until then. The tiles whose kind changed one at a time are
	// listed; clear and load list nothing and start the list anew. getChangesSince gives the
	// indices of the tiles changed after the revision, or false when they are not all listed.
	uint64_t getRevision() const { return m_revision; }
	bool getChangesSince(uint64_t revision, const uint32_t*& begin, const uint32_t*& end) const;
	// Rebuilds the meshes of the dirty chunks; chunks left without orders lose their entry
	void rebuildMeshes();

	int getChunkSize() const { return m_chunkSize; }
	const std::map<Point, Chunk>& getChunks() const { return m_chunks; }
	bool isDirty() const { return m_dirty; }
	scene::Material* getMaterial() const { return m_material; }

private:
	void dirtyChunk(int x, int y);
	bool reachable(int x, int y, int kind) const;
	void changedAll();
	// The reachable bits of every order, and of the tiles listed since the last update
	void updateEveryChunk();
	bool updateListedTiles();
	void updateTile(size_t index);
	bool hasEntry(int x, int y) const {
		return m_entries[(size_t)(x / m_chunkSize) + (size_t)(y / m_chunkSize) * m_chunksPerRow] != 0;
	}
	void buildChunk(const Point& coordinate, Chunk& chunk, int count);

	TileGrid* m_grid;
	int m_width;
	int m_height;
	std::vector<uint8_t> m_orders;
	bool m_dirty;
	int m_chunkSize;
	scene::Material* m_material;
	std::map<Point, Chunk> m_chunks;
	std::vector<TraversalMap*> m_maps;
	uint64_t m_revision = 0;
	uint64_t m_listedFrom = 0; // revision of the last change that was not listed
	std::vector<uint32_t> m_changes;

	bool m_incremental = true;
	bool m_updateAll = true;         // the next update looks at every order
	std::vector<uint64_t> m_mapSeen; // per map, its revision at the last update
	std::vector<Point> m_newEntries; // chunks whose entry came since the last update
	// For keepClearedBitsOf: the map and its revision at the last call, and since then the
	// tiles that became cleared orders with the bit and the chunks whose entry came
	const TraversalMap* m_clearedMap = nullptr;
	uint64_t m_clearedRevision = 0;
	bool m_clearedAll = true;
	std::vector<uint32_t> m_clearedTiles;
	std::vector<Point> m_clearedEntries;
	void dropClearedBit(size_t index, const TraversalMap* first);
	int m_chunksPerRow;
	std::vector<uint8_t> m_entries; // per chunk, whether it has an entry
};
