// Traversal map: one connected area in which workers move. A flood from a start tile marks the
// tiles a worker can stand on and get to (ACCESSIBLE) and the tiles a worker in the area can
// work on (REACHABLE). Movement follows a fixed table of 53 moves (walks, steps, drops, climbs
// and jumps), each a pattern of tile kinds around the worker; every test outside the grid reads
// as solid, so a damaged border can never lead a test or a flag outside the grid.
// The flags describe the tiles as they were at the last flood.
#pragma once

#include "base/src/math.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class TileGrid;

struct TraversalMove {
	int32_t dx, dy;
	uint64_t mask, value;
};

// Goals of a path search that their owner keeps between searches
class GoalSet {
public:
	virtual ~GoalSet() {}
	virtual bool isGoal(const Point& p) const = 0;
	// The squared distance from p to the nearest goal, which goes to nearest. On entry nearest
	// is a goal, which bounds the search, or has x < 0. There is at least one goal.
	virtual int64_t nearestSquared(const Point& p, Point& nearest) const = 0;
};

class TraversalMap {
public:
	enum Flag { ACCESSIBLE = 1, REACHABLE = 2 };

	explicit TraversalMap(TileGrid* grid);
	~TraversalMap();
	TraversalMap(const TraversalMap&) = delete;
	TraversalMap& operator=(const TraversalMap&) = delete;

	// All flags 0; the accessible count stays
	void clear();
	// Recomputes every flag from a start tile; a start no worker can stand on changes nothing
	void flood(int x, int y);
	void flood(const Point& p) { flood(p.x, p.y); }

	bool canStand(int x, int y) const;
	bool canStand(const Point& p) const { return canStand(p.x, p.y); }
	bool isAccessible(int x, int y) const { return getFlags(x, y) & ACCESSIBLE; }
	bool isAccessible(const Point& p) const { return isAccessible(p.x, p.y); }
	bool isReachable(int x, int y) const { return getFlags(x, y) & REACHABLE; }
	bool isReachable(const Point& p) const { return isReachable(p.x, p.y); }
	// REACHABLE here, or ACCESSIBLE here or on the tile below
	bool isWorkable(int x, int y) const;
	bool isWorkable(const Point& p) const { return isWorkable(p.x, p.y); }
	// Any tile of r (clipped to the grid) ACCESSIBLE or REACHABLE
	bool intersects(const Rect& r) const;

	// Appends every allowed destination: per row of the move table the mirrored one first, then
	// the forward one; out is not cleared and may list a tile twice
	void getMoves(const Point& from, std::vector<Point>& out) const;
	// Whether a worker standing on from can work on target
	bool canWorkOn(const Point& target, const Point& from) const;
	// Appends the ACCESSIBLE positions from which the tile can be worked; false when none or
	// when the tile is not REACHABLE
	bool getWorkPositions(int x, int y, std::vector<Point>& out) const;
	bool getWorkPositions(const Point& p, std::vector<Point>& out) const { return getWorkPositions(p.x, p.y, out); }
	// The same positions as bits: bit i for the tile + getWorkOffsets()[i], in the order tried
	uint16_t getWorkPositionBits(int x, int y) const;
	static const int WORK_OFFSET_COUNT = 14;
	static const Point* getWorkOffsets();

	// Greedy best-first search to the first-found of several goals (pathfinder.cpp). Returns the
	// index of the goal reached with path holding the tiles from start to it, or -1 with path
	// untouched. A goal equal to start returns at once without touching path.
	int findPath(const Point& start, const std::vector<Point>& goals, std::vector<Point>& path) const;
	bool findPath(const Point& start, const Point& goal, std::vector<Point>& path) const;
	// The same search towards a kept set of goals (at least one, every one ACCESSIBLE): 1 with
	// path from start to the goal reached, 0 when start is a goal, -1 when no path exists (path
	// untouched but for 1). It reaches the goal that the list form reaches for those goals.
	int findPath(const Point& start, const GoalSet& goals, std::vector<Point>& path) const;
	// Appends the tiles within a walking budget in breadth-first order, start first; returns
	// the size of out, or 0 when no worker can stand on start
	int findWithin(const Point& start, int budget, std::vector<Point>& out) const;

	// Packs the 28 cells around (x, y) into 2-bit codes, looking right (forward) and left
	void getNeighbourhood(int x, int y, uint64_t& forward, uint64_t& mirrored) const;
	// The same over any kind layer of the given size (cells outside it read as solid)
	static void getNeighbourhood(const uint8_t* kinds, int width, int height, int x, int y, uint64_t& forward,
	                             uint64_t& mirrored);
	static const TraversalMove* getMoveTable();
	static const int MOVE_COUNT = 53;

	int64_t getAccessibleCount() const { return m_accessibleCount; }
	const uint8_t* getFlagData() const { return m_flags.data(); }
	// For an owner that patches the flags of a flood, knowing what the flood would give
	void setFlagsAt(size_t index, uint8_t flags);
	void setAccessibleCount(int64_t count) { m_accessibleCount = count; }
	uint8_t getFlags(int x, int y) const;
	TileGrid* getGrid() const { return m_grid; }

	// Every change of the flags moves the revision on. The tiles changed are listed, those of a
	// flood too when few changed; a flood over a clear map, a clear that changes anything, or a
	// list grown too long starts the list anew. getChangesSince gives the indices of the tiles changed after the
	// revision (a tile may be listed more than once), or false when they are not all listed.
	uint64_t getRevision() const { return m_revision; }
	bool getChangesSince(uint64_t revision, const uint32_t*& begin, const uint32_t*& end) const;

private:
	// 2-bit cell code: 0 empty, 1 solid (also outside the grid), 2 slope
	int code(int x, int y) const;
	bool isOpen(int x, int y) const;
	bool isSlope(int x, int y) const;
	void appendMoves(const Point& from, uint64_t forward, uint64_t mirrored, std::vector<Point>& out) const;
	// Bit i set when row i of the move table matches the code
	uint64_t allowedMoves(uint64_t code) const;

	// Every flag changed at once
	void changedAll();
	// Lists the tiles whose flags differ from the old ones
	void listChanges(const std::vector<uint8_t>& old, int oldLow, int oldHigh);
	// A list longer than this costs its readers more than looking at everything
	size_t changeListLimit() const { return std::max<size_t>(4096, m_flags.size() / 16); }
	static std::vector<uint8_t>& floodScratch();

	TileGrid* m_grid;
	std::vector<uint8_t> m_flags;
	int64_t m_accessibleCount;
	bool m_allClear = true; // every flag is 0
	int m_rowLow = 0, m_rowHigh = 0; // outside these rows every flag is 0
	uint64_t m_revision = 0;
	uint64_t m_listedFrom = 0; // revision of the last change that was not listed
	std::vector<uint32_t> m_changes;

	// Scratch kept between calls so that floods and searches do not allocate
	mutable std::vector<uint32_t> m_stamp;
	mutable uint32_t m_stampValue = 0;
	// Path search: per tile, the index of its node in the search under way, else -1
	mutable std::vector<int32_t> m_visit;
	mutable std::vector<Point> m_queue;
	mutable std::vector<Point> m_moves;
	struct MoveCacheEntry {
		uint64_t code, moves;
	};
	static const int MOVE_CACHE_BITS = 11;
	static const size_t MOVE_CACHE_SIZE = (size_t)1 << MOVE_CACHE_BITS;
	mutable std::vector<MoveCacheEntry> m_moveCache;
	// The 53 tests for a code not in the table, entered there
	uint64_t computeMoves(uint64_t code, MoveCacheEntry& entry) const;
	// Packed cell codes of the grid's columns, valid where m_columnMark equals m_packMark. A flood
	// or a path search first forgets the columns the grid's edits since the last one touched, so
	// columns are packed from the kinds as they are now.
	mutable std::vector<uint8_t> m_columns;
	mutable std::vector<uint32_t> m_columnMark;
	mutable uint32_t m_packMark = 0;
	mutable uint64_t m_packEdits = 0;
	mutable std::vector<Rect> m_packBoxes;
	mutable size_t m_columnStride = 0;
	mutable int m_packWidth = 0, m_packHeight = 0;
	void beginPackedColumns() const;
	void packColumn(int x) const;
	uint64_t columnCodes(int x, int top, int count) const;
	// getNeighbourhood through the packed columns
	void packedNeighbourhood(int x, int y, uint64_t& forward, uint64_t& mirrored) const;

	// A fresh visit mark for a search; m_stamp entries equal to it are visited
	uint32_t newVisitMark() const;
	// The search of findPath (pathfinder.cpp)
	template <class Goals>
	bool searchTowards(const Point& start, const Goals& goals, const Point& first, std::vector<Point>& path) const;
	friend class PathSearch;
};

// Codes of count cells of column x from row top downwards, the top cell in the lowest bits
inline uint64_t TraversalMap::columnCodes(int x, int top, int count) const {
	if(m_columnMark[x] != m_packMark) packColumn(x);
	const unsigned bit = 2u * (unsigned)(m_packHeight - 1 - top);
	uint64_t word;
	memcpy(&word, &m_columns[(size_t)x * m_columnStride + (bit >> 3)], sizeof(word));
	return (word >> (bit & 7)) & (((uint64_t)1 << (2 * count)) - 1);
}

inline void TraversalMap::packedNeighbourhood(int x, int y, uint64_t& forward, uint64_t& mirrored) const {
	if(x >= 3 && x + 3 < m_packWidth && y >= 4 && y + 5 < m_packHeight) {
		const uint64_t centre = columnCodes(x, y + 4, 5);
		forward = centre | columnCodes(x + 1, y + 5, 10) << 10 | columnCodes(x + 2, y + 3, 8) << 30 |
		          columnCodes(x + 3, y + 2, 5) << 46;
		mirrored = centre | columnCodes(x - 1, y + 5, 10) << 10 | columnCodes(x - 2, y + 3, 8) << 30 |
		           columnCodes(x - 3, y + 2, 5) << 46;
	} else
		getNeighbourhood(x, y, forward, mirrored);
}

inline uint64_t TraversalMap::allowedMoves(uint64_t code) const {
	if(m_moveCache.empty()) m_moveCache.resize(MOVE_CACHE_SIZE);
	// Codes use 56 bits, so the top bit marks a filled entry of the zeroed table
	MoveCacheEntry& entry = m_moveCache[(code * 0x9e3779b97f4a7c15ull) >> (64 - MOVE_CACHE_BITS)];
	if(entry.code == (code | (uint64_t)1 << 63)) return entry.moves;
	return computeMoves(code, entry);
}
