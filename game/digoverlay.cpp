/*
 * Keeps the player's order byte for each tile and everything derived from it. setOrder and
 * setOrders check and write a kind, list the change under a new revision, and mark the tile's
 * chunk dirty; a chunk's first order gives it an entry. keepClearedBitsOf and then
 * updateReachability refresh bit 4 from the registered traversal maps, using the maps' change
 * lists or a scan of every chunk in the chunk map. rebuildMeshes then turns each dirty chunk into
 * one quad per order and frees chunks left without orders.
 */
#include "game/digoverlay.h"

#include "base/src/log.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "src/model/hardwarebuffer.h"
#include "src/model/mesh.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/resources.h"

#include <algorithm>
#include <cstring>

namespace {
// Per vertex: x, y, z position then u, v texture coordinates, the layout buildChunk writes and
// declares.
const int VERTEX_FLOATS = 5;
// Quads per mesh that 16-bit indices can address
const int MAX_QUADS = 65536 / 4;

// From the worker's side: the tiles a worker standing on c can work on, in the order tried
const Point NEAR_OFFSETS[14] = {{0, 0}, {1, 1},  {-1, 1}, {1, 0},  {-1, 0}, {0, 2},   {0, 3},
                                {1, 2}, {-1, 2}, {1, 3},  {-1, 3}, {1, -1}, {-1, -1}, {0, -1}};
} // namespace

// A null grid gives a 0x0 overlay with no orders; a chunk size of 0 or below falls back to 32.
DigOverlay::DigOverlay(TileGrid* grid, int chunkSize)
    : scene::SceneNode(nullptr), m_grid(grid), m_width(grid ? grid->getWidth() : 0),
      m_height(grid ? grid->getHeight() : 0), m_orders((size_t)m_width * m_height, 0), m_dirty(false),
      m_chunkSize(chunkSize > 0 ? chunkSize : 32), m_material(nullptr) {
	// Chunk counts round up: a 100-tile-wide map with 32-tile chunks has (100 + 31) / 32 = 4
	// chunks per row, the last one 4 tiles wide.
	m_chunksPerRow = (m_width + m_chunkSize - 1) / m_chunkSize;
	// One entry flag per chunk, all 0: no chunk has an entry until dirtyChunk gives it one.
	m_entries.assign((size_t)m_chunksPerRow * ((m_height + m_chunkSize - 1) / m_chunkSize), 0);
	// Without a Resources instance the material stays null, and every chunk drawable gets that
	// null material.
	if(Resources* resources = Resources::getInstance()) m_material = resources->materials.get("digoverlay.mat");
}

// Each mesh holds the reference buildChunk added, so release balances it; drawables are detached
// from the node before they are deleted.
DigOverlay::~DigOverlay() {
	for(auto& entry : m_chunks) {
		if(entry.second.drawable) {
			removeDrawable(entry.second.drawable);
			delete entry.second.drawable;
		}
		if(entry.second.mesh) entry.second.mesh->release();
	}
}

// Nothing is listed, so readers of getChangesSince start over; the dirty chunks are found empty by
// rebuildMeshes, which frees them and drops their entries.
void DigOverlay::clear() {
	std::fill(m_orders.begin(), m_orders.end(), 0);
	changedAll();
	for(auto& entry : m_chunks) entry.second.dirty = true;
	m_dirty = true;
}

// n must equal width * height exactly; a mismatch or null bytes leaves every order untouched.
bool DigOverlay::load(size_t n, const uint8_t* bytes) {
	if(n != m_orders.size() || !bytes) {
		logPrint("Error: Order data of %zu tiles does not fit a %dx%d map\n", n, m_width, m_height);
		return false;
	}
	memcpy(m_orders.data(), bytes, n);
	changedAll();
	// The bytes came with reachable bits of their own
	m_updateAll = true;
	// Together with the full update flagged above, the next keepClearedBitsOf scans every chunk
	// instead of trusting lists made before the load.
	m_clearedAll = true;
	for(auto& entry : m_chunks) entry.second.dirty = true;
	// Only bytes with a kind give their chunk an entry; a byte holding just the reachable bit in a
	// chunk without one is skipped by updateTile and dropClearedBit until an order lands there.
	for(int y = 0; y < m_height; ++y)
		for(int x = 0; x < m_width; ++x)
			if(m_orders[x + (size_t)y * m_width] & ORDER_KIND_MASK) dirtyChunk(x, y);
	m_dirty = true;
	return true;
}

int DigOverlay::getOrderByte(int x, int y) const {
	// Casting to unsigned turns a negative coordinate into a huge value, so one comparison per
	// axis rejects both sides.
	return (unsigned)x < (unsigned)m_width && (unsigned)y < (unsigned)m_height ? m_orders[x + (size_t)y * m_width] : 0;
}

int DigOverlay::getOrder(int x, int y) const { return getOrderByte(x, y) & ORDER_KIND_MASK; }

bool DigOverlay::isCorner(int x, int y) const {
	if(!m_grid->isBlocked(x, y)) return false;
	const int mask = (m_grid->isBlocked(x, y - 1) ? 1 : 0) | (m_grid->isBlocked(x - 1, y) ? 2 : 0) |
	                 (m_grid->isBlocked(x, y + 1) ? 4 : 0) | (m_grid->isBlocked(x + 1, y) ? 8 : 0);
	// Bit 1 is (x, y - 1), 2 is (x - 1, y), 4 is (x, y + 1), 8 is (x + 1, y). Only the four
	// perpendicular pairs pass; an opposite pair such as 1 + 4 = 5, or three or four blocked
	// sides, is no corner.
	return mask == 3 || mask == 6 || mask == 9 || mask == 12;
}

void DigOverlay::setOrders(const Point& a, const Point& b, int kind) {
	// Clipping to 1 .. size - 2 keeps orders off the border: on a 10-wide map a = (0, 5), b = (3,
	// 2) covers x 1..3, y 2..5. A box lying wholly on the border gives x0 > x1 or y0 > y1 and sets
	// nothing.
	const int x0 = std::max(std::min(a.x, b.x), 1), x1 = std::min(std::max(a.x, b.x), m_width - 2);
	const int y0 = std::max(std::min(a.y, b.y), 1), y1 = std::min(std::max(a.y, b.y), m_height - 2);
	for(int x = x0; x <= x1; ++x)
		for(int y = y0; y <= y1; ++y) setOrder(Point(x, y), kind);
}

// An explore order counts when any map can work the tile, other kinds (and 0) when any map reaches
// it; with no maps registered nothing is reachable.
bool DigOverlay::reachable(int x, int y, int kind) const {
	for(const TraversalMap* map : m_maps) {
		if(kind == ORDER_EXPLORE ? map->isWorkable(x, y) : map->isReachable(x, y)) return true;
	}
	return false;
}

void DigOverlay::setOrder(const Point& tile, int kind) {
	if(!m_grid->inBounds(tile) || kind < 0 || kind > ORDER_EXPLORE) return;
	uint8_t& byte = m_orders[tile.x + (size_t)tile.y * m_width];
	// Only the kind bits are compared, so setting the current kind again changes nothing, not even
	// the reachable bit.
	if((byte & ORDER_KIND_MASK) == kind) return;
	// Clearing (0) and explore orders need no tile check; a dig needs a blocked tile, a block an
	// empty one, a slope a corner that is not a slope yet.
	switch(kind) {
		case ORDER_DIG:
			if(!m_grid->isBlocked(tile)) return;
			break;
		case ORDER_BLOCK:
			if(m_grid->getKind(tile) != TileGrid::EMPTY) return;
			break;
		case ORDER_SLOPE:
			if(!isCorner(tile.x, tile.y) || m_grid->getKind(tile) == TileGrid::SLOPE) return;
			break;
	}
	// Writing the bare kind drops the old reachable bit, which is recomputed below from the
	// current maps.
	byte = (uint8_t)kind;
	// The list is capped at the larger of 4096 and a sixteenth of the tiles: a 256x256 map allows
	// 4096 entries, a 1024x1024 map 65536.
	if(m_changes.size() >= std::max<size_t>(4096, m_orders.size() / 16)) {
		changedAll(); // a list this long costs its readers more than looking at every order
	} else {
		// Each listed change takes its own revision, so entry k belongs to revision m_listedFrom +
		// k + 1; getChangesSince relies on this.
		++m_revision;
		m_changes.push_back((uint32_t)(tile.x + (size_t)tile.y * m_width));
	}
	if(reachable(tile.x, tile.y, kind)) {
		byte |= ORDER_REACHABLE;
		// A cleared tile that is still reachable keeps the bit alone (byte 16) and is noted, so
		// keepClearedBitsOf checks it against its first map.
		if(!kind) m_clearedTiles.push_back((uint32_t)(tile.x + (size_t)tile.y * m_width));
	}
	// Clearing dirties the chunk too, so rebuildMeshes can drop the quad or the whole chunk.
	dirtyChunk(tile.x, tile.y);
	m_dirty = true;
}

void DigOverlay::dirtyChunk(int x, int y) {
	// Integer division maps a tile to its chunk: with 32-tile chunks, tile (70, 5) lies in chunk
	// (2, 0).
	const Point c(x / m_chunkSize, y / m_chunkSize);
	uint8_t& entry = m_entries[(size_t)c.x + (size_t)c.y * m_chunksPerRow];
	if(!entry) {
		// Its bytes were left alone while it had no entry
		entry = 1;
		// Both lists make the next incremental update and keepClearedBitsOf rescan the whole
		// chunk, whose bytes neither touched while it had no entry.
		m_newEntries.push_back(c);
		m_clearedEntries.push_back(c);
	}
	// operator[] creates the chunk when absent, and a new Chunk starts dirty.
	m_chunks[c].dirty = true;
}

void DigOverlay::changedAll() {
	// No revision up to this one can be answered from the list any more, which starts empty here.
	m_listedFrom = ++m_revision;
	m_changes.clear();
}

bool DigOverlay::getChangesSince(uint64_t revision, const uint32_t*& begin, const uint32_t*& end) const {
	// With m_listedFrom 10 and three listed changes (revisions 11 to 13), revision 11 yields the
	// last two entries, 13 an empty range, 9 or 14 false.
	if(revision < m_listedFrom || revision > m_revision) return false;
	begin = m_changes.data() + (revision - m_listedFrom);
	end = m_changes.data() + m_changes.size();
	return true;
}

void DigOverlay::addTraversalMap(TraversalMap* map) {
	// Null and repeated maps are ignored.
	if(!map || std::find(m_maps.begin(), m_maps.end(), map) != m_maps.end()) return;
	m_maps.push_back(map);
	// The 0 is never used to read a list: m_updateAll makes the next update a full pass, after
	// which it holds the map's revision.
	m_mapSeen.push_back(0);
	m_updateAll = true;
}

void DigOverlay::removeTraversalMap(TraversalMap* map) {
	auto it = std::find(m_maps.begin(), m_maps.end(), map);
	if(it == m_maps.end()) return;
	// Swap-and-pop keeps m_mapSeen parallel to m_maps but changes the maps' order.
	m_mapSeen[it - m_maps.begin()] = m_mapSeen.back();
	m_mapSeen.pop_back();
	*it = m_maps.back();
	m_maps.pop_back();
	m_updateAll = true;
	// Losing the map the cleared bits were last checked against makes the next call a full pass.
	if(map == m_clearedMap) m_clearedAll = true;
}

void DigOverlay::keepClearedBitsOf(const TraversalMap* first) {
	const uint32_t *begin, *end;
	// The lists suffice only when the same map comes as last time, no full pass is pending, and
	// that map listed every change since the last call.
	const bool listed =
	    first && !m_clearedAll && first == m_clearedMap && first->getChangesSince(m_clearedRevision, begin, end);
	if(listed) {
		// Tiles cleared with the bit, tiles the map changed, and chunks that gained an entry are
		// the only ones whose outcome can have changed.
		for(uint32_t i : m_clearedTiles) dropClearedBit(i, first);
		for(const uint32_t* c = begin; c != end; ++c) dropClearedBit(*c, first);
		for(const Point& c : m_clearedEntries) {
			const int ox = c.x * m_chunkSize, oy = c.y * m_chunkSize;
			const int x1 = std::min(ox + m_chunkSize, m_width), y1 = std::min(oy + m_chunkSize, m_height);
			for(int y = oy; y < y1; ++y)
				for(int x = ox; x < x1; ++x) dropClearedBit(x + (size_t)y * m_width, first);
		}
	} else {
		for(const auto& entry : m_chunks) {
			const int ox = entry.first.x * m_chunkSize, oy = entry.first.y * m_chunkSize;
			const int x1 = std::min(ox + m_chunkSize, m_width), y1 = std::min(oy + m_chunkSize, m_height);
			for(int y = oy; y < y1; ++y)
				for(int x = ox; x < x1; ++x) dropClearedBit(x + (size_t)y * m_width, first);
		}
	}
	m_clearedMap = first;
	m_clearedRevision = first ? first->getRevision() : 0;
	// A null map leaves nothing to compare with, so the next call scans everything again.
	m_clearedAll = !first;
	m_clearedTiles.clear();
	m_clearedEntries.clear();
}

void DigOverlay::dropClearedBit(size_t index, const TraversalMap* first) {
	uint8_t& byte = m_orders[index];
	const int x = (int)(index % m_width), y = (int)(index / m_width);
	// Only a cleared byte holding the bit alone, in a chunk with an entry, can drop it, and only
	// when first does not reach the tile; a null first drops every such bit.
	if(byte != ORDER_REACHABLE || !hasEntry(x, y) || (first && first->isReachable(x, y))) return;
	byte = 0;
	m_chunks[Point(x / m_chunkSize, y / m_chunkSize)].dirty = true;
	m_dirty = true;
}

void DigOverlay::collectReachableOrders(TraversalMap* map, std::vector<Point>& out) const {
	if(!map) return;
	// The rows are read along memory, eight empty tiles at a time; each chunk's finds are then
	// put in column order
	for(const auto& entry : m_chunks) {
		const int ox = entry.first.x * m_chunkSize, oy = entry.first.y * m_chunkSize;
		const int x1 = std::min(ox + m_chunkSize, m_width), y1 = std::min(oy + m_chunkSize, m_height);
		const size_t first = out.size();
		for(int y = oy; y < y1; ++y)
			for(int x = ox; x < x1; ++x) {
				const uint8_t* byte = &m_orders[x + (size_t)y * m_width];
				// The word test runs only when all eight bytes lie in the chunk's row; memcpy
				// reads it without alignment demands. A zero word skips eight tiles: x += 7 plus
				// the loop's ++x.
				if(x + 8 <= x1) {
					uint64_t word;
					memcpy(&word, byte, sizeof(word));
					if(!word) {
						x += 7;
						continue;
					}
				}
				// isWorkOrder tests bits 0-1, so kinds 1-3 pass and explore (4) does not; the map
				// itself is asked, not the stored bit.
				if(isWorkOrder(*byte) && map->isReachable(x, y)) out.push_back(Point(x, y));
			}
		std::sort(out.begin() + first, out.end());
	}
}

void DigOverlay::collectOrdersNear(TraversalMap* map, const Point& tile, std::vector<Point>& out) const {
	if(!map) return;
	// Offsets are tried in table order, so out follows it; getOrderByte returns 0 off the grid, so
	// edge tiles need no bounds check.
	for(const Point& offset : NEAR_OFFSETS) {
		const Point p = tile + offset;
		if(isWorkOrder(getOrderByte(p.x, p.y)) && map->canWorkOn(p, tile)) out.push_back(p);
	}
}

void DigOverlay::updateReachability() {
	// The full pass runs when incremental mode is off, one is pending, or any map cannot list its
	// changes since its seen revision.
	if(!m_incremental || m_updateAll || !updateListedTiles()) updateEveryChunk();
	// Either way each map's current revision is recorded, so the next call reads only later
	// changes.
	for(size_t i = 0; i < m_maps.size(); ++i) m_mapSeen[i] = m_maps[i]->getRevision();
	m_updateAll = false;
	m_newEntries.clear();
}

bool DigOverlay::updateListedTiles() {
	// Every map is checked before any byte changes, so a false return leaves the bytes untouched
	// for the full pass.
	const uint32_t *begin, *end;
	for(size_t i = 0; i < m_maps.size(); ++i)
		if(!m_maps[i]->getChangesSince(m_mapSeen[i], begin, end)) return false;
	// A tile's bit reads its own flags and, for an explore order, the ACCESSIBLE of the tile
	// below: a change of a tile's flags can change its own bit and that of the tile above
	const size_t n = m_orders.size();
	for(size_t i = 0; i < m_maps.size(); ++i) {
		// Asked again because begin and end were overwritten while the later maps were checked.
		m_maps[i]->getChangesSince(m_mapSeen[i], begin, end);
		for(const uint32_t* c = begin; c != end; ++c) {
			updateTile(*c);
			// The tile one row on (y + 1) exists except on the last row; on a 100-wide map tile
			// 250 also updates 350.
			if(*c + (size_t)m_width < n) updateTile(*c + (size_t)m_width);
		}
	}
	for(const Point& c : m_newEntries) {
		// A chunk whose entry came and went again in rebuildMeshes before this update is skipped.
		if(!m_entries[(size_t)c.x + (size_t)c.y * m_chunksPerRow]) continue;
		const int ox = c.x * m_chunkSize, oy = c.y * m_chunkSize;
		const int x1 = std::min(ox + m_chunkSize, m_width), y1 = std::min(oy + m_chunkSize, m_height);
		for(int y = oy; y < y1; ++y)
			for(int x = ox; x < x1; ++x) updateTile(x + (size_t)y * m_width);
	}
	return true;
}

void DigOverlay::updateTile(size_t index) {
	const int x = (int)(index % m_width), y = (int)(index / m_width);
	uint8_t& byte = m_orders[index];
	// Bytes of chunks without an entry keep their bits until the chunk has one again
	if(!byte || !hasEntry(x, y)) return;
	// Bits 5-7 stay 0, so byte >> 4 is the stored bit; a byte of 16 is tested as kind 0 and drops
	// to 0 when no map reaches the tile.
	const int bits = reachable(x, y, byte & ORDER_KIND_MASK) ? 1 : 0;
	if(bits == byte >> 4) return;
	byte = (uint8_t)((bits << 4) | (byte & ORDER_KIND_MASK));
	m_chunks[Point(x / m_chunkSize, y / m_chunkSize)].dirty = true;
	m_dirty = true;
}

void DigOverlay::updateEveryChunk() {
	// Each byte is decided on its own, so the chunk's rows are read along memory, eight
	// empty tiles at a time
	for(auto& entry : m_chunks) {
		// Only chunks in the chunk map are scanned; bytes elsewhere keep their bits until their
		// chunk returns.
		const int ox = entry.first.x * m_chunkSize, oy = entry.first.y * m_chunkSize;
		const int x1 = std::min(ox + m_chunkSize, m_width), y1 = std::min(oy + m_chunkSize, m_height);
		for(int y = oy; y < y1; ++y)
			for(int x = ox; x < x1; ++x) {
				uint8_t& byte = m_orders[x + (size_t)y * m_width];
				if(x + 8 <= x1) {
					uint64_t word;
					memcpy(&word, &byte, sizeof(word));
					if(!word) {
						x += 7;
						continue;
					}
				}
				// A nonzero word can still hold zero bytes, skipped here one by one.
				if(!byte) continue;
				const int bits = reachable(x, y, byte & ORDER_KIND_MASK) ? 1 : 0;
				if(bits == byte >> 4) continue;
				byte = (uint8_t)((bits << 4) | (byte & ORDER_KIND_MASK));
				entry.second.dirty = true;
				m_dirty = true;
			}
	}
}

void DigOverlay::rebuildMeshes() {
	if(!m_dirty) return;
	m_dirty = false;
	std::vector<Point> empty;
	for(auto& entry : m_chunks) {
		Chunk& chunk = entry.second;
		if(!chunk.dirty) continue;
		const int ox = entry.first.x * m_chunkSize, oy = entry.first.y * m_chunkSize;
		const int x1 = std::min(ox + m_chunkSize, m_width), y1 = std::min(oy + m_chunkSize, m_height);
		// Only kind bits count, so a chunk holding nothing but cleared bytes with the bit is
		// empty.
		int count = 0;
		for(int x = ox; x < x1; ++x)
			for(int y = oy; y < y1; ++y) count += (m_orders[x + (size_t)y * m_width] & ORDER_KIND_MASK) != 0;
		if(count > 0) {
			buildChunk(entry.first, chunk, count);
			continue;
		}
		empty.push_back(entry.first);
		if(chunk.drawable) {
			removeDrawable(chunk.drawable);
			delete chunk.drawable;
		}
		if(chunk.mesh) chunk.mesh->release();
	}
	// Erasing waits until after the loop, since erasing in the range-for would invalidate its
	// iterator; the cleared entry makes a later dirtyChunk list the chunk as new.
	for(const Point& p : empty) {
		m_chunks.erase(p);
		m_entries[(size_t)p.x + (size_t)p.y * m_chunksPerRow] = 0;
	}
}

void DigOverlay::buildChunk(const Point& coordinate, Chunk& chunk, int count) {
	const int ox = coordinate.x * m_chunkSize, oy = coordinate.y * m_chunkSize;
	const int x1 = std::min(ox + m_chunkSize, m_width), y1 = std::min(oy + m_chunkSize, m_height);
	// A chunk side above 64 tiles could pass what 16-bit indices reach: the rest waits
	if(count > MAX_QUADS) count = MAX_QUADS;
	float* vertices = new float[(size_t)count * 4 * VERTEX_FLOATS];
	uint16_t* indices = new uint16_t[(size_t)count * 6];
	int written = 0;
	// Column by column, as rebuildMeshes counts, stopping once the capped count is written.
	for(int x = ox; x < x1 && written < count; ++x)
		for(int y = oy; y < y1 && written < count; ++y) {
			const int byte = m_orders[x + (size_t)y * m_width];
			const int kind = byte & ORDER_KIND_MASK;
			if(!kind) continue;
			// r is the reachable bit, 0 or 1. u picks a quarter-wide column by kind (dig 0, block
			// 0.25, slope 0.5, explore 0.75), v a row by r: a reachable slope spans u 0.5 to 0.75
			// and v 0.5 down to 0.25.
			const float r = (float)((byte >> 4) & 3);
			const float z = m_grid->isBlocked(x, y) ? 0.0f : -3.0f;
			const float u = (kind - 1) / 4.0f, v = 0.25f + r / 4.0f;
			// Positions are local to the chunk; the drawable's transform adds the chunk origin.
			const float px = (float)(x - ox), py = (float)(y - oy);
			const float quad[4][VERTEX_FLOATS] = {{px, py, z, u, v},
			                                      {px + 1, py, z, u + 0.25f, v},
			                                      {px, py + 1, z, u, v - 0.25f},
			                                      {px + 1, py + 1, z, u + 0.25f, v - 0.25f}};
			memcpy(vertices + (size_t)written * 4 * VERTEX_FLOATS, quad, sizeof(quad));
			// Two triangles per quad, (0, 1, 2) and (2, 1, 3); b is at most 4 * 16383 = 65532, so
			// it fits uint16 under the cap.
			const uint16_t b = (uint16_t)(written * 4);
			const uint16_t quadIndices[6] = {
			    b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 1), (uint16_t)(b + 3)};
			memcpy(indices + (size_t)written * 6, quadIndices, sizeof(quadIndices));
			++written;
		}

	// The mesh, its buffers and the drawable are made once per chunk and then only refilled; the
	// addRef is balanced by release when the chunk is freed.
	if(!chunk.mesh) {
		chunk.mesh = new base::bmodel::Mesh();
		chunk.mesh->addRef();
		base::VertexBuffer* vertexBuffer = new base::VertexBuffer(0);
		// A float3 position plus a float2 texcoord matches the five floats per vertex written
		// above.
		vertexBuffer->attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT3);
		vertexBuffer->attributes.addAttribute(base::VA_TEXCOORD, base::VT_FLOAT2);
		base::IndexBuffer* indexBuffer = new base::IndexBuffer(16);
		chunk.mesh->setVertexBuffer(vertexBuffer);
		chunk.mesh->setIndexBuffer(indexBuffer);
		vertexBuffer->createBuffer();
		indexBuffer->createBuffer();
	}
	// Only the written quads are uploaded.
	chunk.mesh->getVertexBuffer()->setData(vertices, (size_t)written * 4, VERTEX_FLOATS * sizeof(float), true);
	chunk.mesh->getIndexBuffer()->setData(indices, (size_t)written * 6, true);
	if(!chunk.drawable) {
		chunk.drawable = new scene::DrawableMesh(chunk.mesh, nullptr, 0);
		addDrawable(chunk.drawable);
		chunk.drawable->setExternalTransform(nullptr);
		chunk.drawable->setTransform(vec3((float)ox, (float)oy, 0), Quaternion());
		chunk.drawable->setMaterial(m_material);
	}
	// Cleared so rebuildMeshes skips the chunk until an order change or bit update dirties it
	// again.
	chunk.dirty = false;
}
