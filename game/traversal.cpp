#include "game/traversal.h"
#include "game/tilemap.h"

#include "base/src/log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Position k of cell (dx, dy) in the neighbourhood code, -1 outside it
int cellIndex(int dx, int dy) {
	switch(dx) {
		case 0:
			return dy >= 0 && dy <= 4 ? 4 - dy : -1;
		case 1:
			return dy >= -4 && dy <= 5 ? 5 + (5 - dy) : -1;
		case 2:
			return dy >= -4 && dy <= 3 ? 15 + (3 - dy) : -1;
		case 3:
			return dy >= -2 && dy <= 2 ? 23 + (2 - dy) : -1;
		default:
			return -1;
	}
}

// Offsets of the 28 cells, in code order
struct Cell {
	int dx, dy;
};
const Cell CELLS[28] = {{0, 4},  {0, 3},  {0, 2},  {0, 1},  {0, 0},  {1, 5}, {1, 4},  {1, 3}, {1, 2}, {1, 1},
                        {1, 0},  {1, -1}, {1, -2}, {1, -3}, {1, -4}, {2, 3}, {2, 2},  {2, 1}, {2, 0}, {2, -1},
                        {2, -2}, {2, -3}, {2, -4}, {3, 2},  {3, 1},  {3, 0}, {3, -1}, {3, -2}};

// The moves as patterns: "dx,dy" and a cell letter each, E empty, S solid, / slope,
// o not solid (empty or slope)
struct MoveText {
	int dx, dy;
	const char* cells;
};
const MoveText MOVE_TEXT[TraversalMap::MOVE_COUNT] = {
    {1, 0, "0,1o 1,1E 1,0E 1,-1S"},
    {1, 0, "0,1o 0,0E 1,1E 1,0/"},
    {1, 0, "0,1E 1,1/ 1,0E 1,-1S"},
    {1, 0, "0,2E 0,1E 0,0/ 1,2/ 1,1E 1,0/ 2,0E"},
    {1, 0, "0,2o 0,1E 0,0/ 1,2E 1,1E 1,0/ 2,0E"},
    {1, -1, "0,1o 1,0E 1,-1E 1,-2S"},
    {1, -1, "0,1o 0,0E 1,0/ 1,-1E 1,-2S"},
    {1, -1, "0,1o 1,1E 1,0E 1,-1/"},
    {1, -1, "0,1E 1,1/ 1,0E 1,-1/"},
    {2, 0, "0,1o 1,1E 1,0E 1,-1E 2,1o 2,0E 2,-1S"},
    {2, 0, "0,1o 1,1E 1,0E 1,-1E 2,1E 2,0/"},
    {3, 0, "0,1o 1,2o 1,1E 1,0E 1,-1E 2,2E 2,1E 2,0E 2,-1E 3,1o 3,0E 3,-1S"},
    {3, 0, "0,1o 1,2E 1,1E 1,0E 1,-1E 2,2/ 2,1E 2,0E 2,-1E 3,1o 3,0E 3,-1S"},
    {3, 0, "0,1o 1,2o 1,1E 1,0E 1,-1E 2,2E 2,1E 2,0E 2,-1E 3,1E 3,0/"},
    {3, 0, "0,1o 1,2E 1,1E 1,0E 1,-1E 2,2/ 2,1E 2,0E 2,-1E 3,1E 3,0/"},
    {1, -2, "0,1o 1,0E 1,-1E 1,-2E 1,-3S"},
    {1, -2, "0,1o 0,0E 1,0/ 1,-1E 1,-2E 1,-3S"},
    {1, -2, "0,1o 1,0E 1,-1E 1,-2/"},
    {1, -2, "0,1o 0,0E 1,0/ 1,-1E 1,-2/"},
    {1, -3, "0,1o 1,0E 1,-1E 1,-2E 1,-3E 1,-4S"},
    {1, -3, "0,1o 0,0E 1,0/ 1,-1E 1,-2E 1,-3E 1,-4S"},
    {1, -3, "0,1o 1,0E 1,-1E 1,-2E 1,-3/"},
    {1, -3, "0,1o 0,0E 1,0/ 1,-1E 1,-2E 1,-3/"},
    {1, -4, "0,1o 0,0E 1,0o 1,-1E 1,-2E 1,-3E 1,-4/ 2,-4E"},
    {1, -4, "0,1E 0,0/ 1,0E 1,-1E 1,-2E 1,-3E 1,-4/ 2,-4E"},
    {1, 1, "0,1o 0,0E 1,2o 1,1E 1,0S"},
    {1, 1, "0,1E 0,0E 1,2E 1,1/"},
    {1, 2, "0,2o 0,1E 1,3o 1,2E 1,1S"},
    {1, 2, "0,2E 0,1E 1,3E 1,2/"},
    {1, 3, "0,3o 0,2E 0,1E 1,4o 1,3E 1,2S"},
    {1, 3, "0,3E 0,2E 0,1E 1,4E 1,3/"},
    {1, 4, "0,4o 0,3E 0,2E 0,1E 0,0/ 1,5o 1,4E 1,3S 1,0S"},
    {1, 4, "0,4E 0,3E 0,2E 0,1E 0,0/ 1,5E 1,4/ 1,0S"},
    {2, -1, "0,1o 1,1E 1,0E 1,-1E 1,-2o 2,0o 2,-1E 2,-2S"},
    {2, -1, "0,1E 1,1/ 1,0E 1,-1E 1,-2o 2,0o 2,-1E 2,-2S"},
    {2, -1, "0,1o 1,1E 1,0E 1,-1E 1,-2o 2,0E 2,-1/"},
    {2, -1, "0,1E 1,1/ 1,0E 1,-1E 1,-2o 2,0E 2,-1/"},
    {2, 1, "0,1o 1,2o 1,1E 1,0E 1,-1o 2,2E 2,1E 2,0S"},
    {2, 1, "0,1o 1,2E 1,1E 1,0E 1,-1o 2,2/ 2,1E 2,0S"},
    {2, 1, "0,1o 1,2o 1,1E 1,0E 1,-1o 2,3o 2,2E 2,1/"},
    {2, 2, "0,1o 1,2o 1,1E 1,0E 1,-1o 2,3o 2,2E 2,1S"},
    {2, 2, "0,1o 1,2E 1,1E 1,0E 1,-1o 2,3E 2,2/"},
    {2, -2, "0,1o 0,0E 1,0o 1,-1E 1,-2E 1,-3o 2,-1o 2,-2E 2,-3S"},
    {2, -2, "0,1o 0,0E 1,0o 1,-1E 1,-2E 1,-3o 2,-1o 2,-2/"},
    {3, -1, "0,1o 1,1E 1,0E 1,-1E 1,-2E 2,1o 2,0E 2,-1E 2,-2E 3,0o 3,-1E 3,-2S"},
    {3, -1, "0,1o 1,1E 1,0E 1,-1E 1,-2E 2,1o 2,0E 2,-1E 2,-2E 3,0E 3,-1/"},
    {3, 1, "0,1o 1,2o 1,1E 1,0E 1,-1E 2,2E 2,1E 2,0E 2,-1E 3,2o 3,1E 3,0S"},
    {3, 1, "0,1o 1,2o 1,1E 1,0E 1,-1E 2,2E 2,1E 2,0E 2,-1E 3,2E 3,1/"},
    {1, 0,
     "0,4E 0,3/ 1,2E 1,1E 1,0E 1,-1E 1,-2E 1,-3E 1,-4E 2,3E 2,2E 2,1E 2,0E 2,-1E 2,-2E 2,-3E 2,-4E "
     "3,2E 3,1E 3,0E 3,-1E 3,-2E"},
    {2, -2, "0,1E 0,0/ 1,0E 1,-1E 1,-2E 1,-3o 2,-1o 2,-2E 2,-3S"},
    {2, -2, "0,1E 0,0/ 1,0E 1,-1E 1,-2E 1,-3o 2,-1o 2,-2/"},
    {1, 1, "0,2o 0,1E 0,0/ 1,2E 1,1o 1,0S"},
    {1, 1, "0,2o 0,1E 0,0/ 1,2E 1,1/ 1,0/"},
};

struct MoveTable {
	TraversalMove moves[TraversalMap::MOVE_COUNT];
	MoveTable() {
		for(int i = 0; i < TraversalMap::MOVE_COUNT; ++i) {
			TraversalMove& m = moves[i];
			m.dx = MOVE_TEXT[i].dx;
			m.dy = MOVE_TEXT[i].dy;
			m.mask = m.value = 0;
			const char* s = MOVE_TEXT[i].cells;
			while(*s) {
				char* end;
				const int dx = (int)strtol(s, &end, 10);
				const int dy = (int)strtol(end + 1, &end, 10);
				const int k = cellIndex(dx, dy);
				uint64_t mask = 0, value = 0;
				switch(*end) {
					case 'E':
						mask = 3, value = 0;
						break;
					case '/':
						mask = 3, value = 2;
						break;
					case 'S':
						mask = 1, value = 1;
						break;
					case 'o':
						mask = 1, value = 0;
						break;
				}
				m.mask |= mask << (2 * k);
				m.value |= value << (2 * k);
				s = end + 1;
				while(*s == ' ') ++s;
			}
		}
	}
};

const MoveTable& moveTable() {
	static const MoveTable table;
	return table;
}

// Cell code of each tile kind; kinds a damaged save may hold count as solid
struct KindCodes {
	uint8_t code[256];
	KindCodes() {
		for(int kind = 0; kind < 256; ++kind)
			code[kind] = kind == 0 || kind == TileGrid::EMPTY ? 0 : kind == TileGrid::SLOPE ? 2 : 1;
	}
};
const KindCodes kindCodes;
inline int kindCode(int kind) { return kindCodes.code[kind & 0xff]; }
} // namespace

const TraversalMove* TraversalMap::getMoveTable() { return moveTable().moves; }

TraversalMap::TraversalMap(TileGrid* grid)
    : m_grid(grid), m_flags((size_t)grid->getWidth() * grid->getHeight(), 0), m_accessibleCount(0) {}

TraversalMap::~TraversalMap() {}

void TraversalMap::clear() {
	// Maps nobody took are cleared at every refresh: one already clear costs nothing
	if(m_allClear) return;
	const size_t width = (size_t)m_grid->getWidth();
	std::fill(m_flags.begin() + m_rowLow * width, m_flags.begin() + m_rowHigh * width, (uint8_t)0);
	m_rowLow = m_rowHigh = 0;
	m_allClear = true;
	changedAll();
}

void TraversalMap::changedAll() {
	m_listedFrom = ++m_revision;
	m_changes.clear();
}

void TraversalMap::setFlagsAt(size_t index, uint8_t flags) {
	if(index >= m_flags.size() || m_flags[index] == flags) return;
	m_flags[index] = flags;
	if(flags) {
		const int row = (int)(index / (size_t)m_grid->getWidth());
		if(m_allClear || m_rowLow == m_rowHigh) {
			m_rowLow = row;
			m_rowHigh = row + 1;
		} else {
			m_rowLow = std::min(m_rowLow, row);
			m_rowHigh = std::max(m_rowHigh, row + 1);
		}
		m_allClear = false;
	}
	if(m_changes.size() >= changeListLimit()) {
		changedAll();
		return;
	}
	++m_revision;
	m_changes.push_back((uint32_t)index);
}

bool TraversalMap::getChangesSince(uint64_t revision, const uint32_t*& begin, const uint32_t*& end) const {
	if(revision < m_listedFrom || revision > m_revision) return false;
	begin = m_changes.data() + (revision - m_listedFrom);
	end = m_changes.data() + m_changes.size();
	return true;
}

uint8_t TraversalMap::getFlags(int x, int y) const {
	return m_grid->inBounds(x, y) ? m_flags[x + (size_t)y * m_grid->getWidth()] : 0;
}

int TraversalMap::code(int x, int y) const { return kindCode(m_grid->getKind(x, y)); }
bool TraversalMap::isOpen(int x, int y) const { return !m_grid->isBlocked(x, y); }
bool TraversalMap::isSlope(int x, int y) const { return m_grid->getKind(x, y) == TileGrid::SLOPE; }

bool TraversalMap::canStand(int x, int y) const {
	const int c = code(x, y + 1) | code(x, y) << 2 | code(x, y - 1) << 4;
	return (c & 0x1d) == 0x10 || (c & 0xf) == 8;
}

bool TraversalMap::isWorkable(int x, int y) const {
	return isReachable(x, y) || isAccessible(x, y) || isAccessible(x, y - 1);
}

bool TraversalMap::intersects(const Rect& r) const {
	const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
	const int x1 = std::min(r.x + r.w, m_grid->getWidth()), y1 = std::min(r.y + r.h, m_grid->getHeight());
	for(int y = y0; y < y1; ++y)
		for(int x = x0; x < x1; ++x)
			if(m_flags[x + (size_t)y * m_grid->getWidth()]) return true;
	return false;
}

// ------------------------------------------------------------------------------------------

namespace {
// The codes of a tile at least three columns from each side, four rows from the bottom and
// five from the top, read straight from the kinds. Column by column, top row first, as the
// cells are numbered.
inline void innerNeighbourhood(const uint8_t* kinds, int width, uint64_t& forward, uint64_t& mirrored) {
	const uint8_t* const code = kindCodes.code;
	auto column = [&](int dx, int top, int bottom, int k) {
		uint64_t out = 0;
		const uint8_t* cell = kinds + (ptrdiff_t)top * width + dx;
		for(int dy = top; dy >= bottom; --dy, ++k, cell -= width) out |= (uint64_t)code[*cell] << (2 * k);
		return out;
	};
	forward = column(0, 4, 0, 0);
	// Column 0 is the same both ways
	mirrored = forward;
	forward |= column(1, 5, -4, 5) | column(2, 3, -4, 15) | column(3, 2, -2, 23);
	mirrored |= column(-1, 5, -4, 5) | column(-2, 3, -4, 15) | column(-3, 2, -2, 23);
}
} // namespace

void TraversalMap::getNeighbourhood(int x, int y, uint64_t& forward, uint64_t& mirrored) const {
	getNeighbourhood(m_grid->getKindData(), m_grid->getWidth(), m_grid->getHeight(), x, y, forward, mirrored);
}

void TraversalMap::getNeighbourhood(const uint8_t* kinds, int width, int height, int x, int y, uint64_t& forward,
                                    uint64_t& mirrored) {
	forward = mirrored = 0;
	// Away from the edges every cell is inside the grid: read the kinds directly
	if(x >= 3 && x + 3 < width && y >= 4 && y + 5 < height) {
		innerNeighbourhood(kinds + x + (size_t)y * width, width, forward, mirrored);
		return;
	}
	auto code = [&](int cx, int cy) {
		return (uint64_t)((unsigned)cx < (unsigned)width && (unsigned)cy < (unsigned)height
		                      ? kindCode(kinds[cx + (size_t)cy * width])
		                      : 1);
	};
	for(int k = 0; k < 28; ++k) {
		const Cell& c = CELLS[k];
		forward |= code(x + c.dx, y + c.dy) << (2 * k);
		mirrored |= code(x - c.dx, y + c.dy) << (2 * k);
	}
}

void TraversalMap::getMoves(const Point& from, std::vector<Point>& out) const {
	uint64_t forward, mirrored;
	getNeighbourhood(from.x, from.y, forward, mirrored);
	appendMoves(from, forward, mirrored, out);
}

// Worlds repeat the same few neighbourhoods over and over: the moves a code allows are kept in
// a small table indexed by a hash of the code, and the 53 tests run only for a code not seen
// lately. The table changes how fast the answer comes, never the answer.
uint64_t TraversalMap::computeMoves(uint64_t code, MoveCacheEntry& entry) const {
	const TraversalMove* moves = getMoveTable();
	uint64_t allowed = 0;
	for(int i = 0; i < MOVE_COUNT; ++i) allowed |= (uint64_t)((code & moves[i].mask) == moves[i].value) << i;
	entry.code = code | (uint64_t)1 << 63;
	entry.moves = allowed;
	return allowed;
}

void TraversalMap::appendMoves(const Point& from, uint64_t forward, uint64_t mirrored, std::vector<Point>& out) const {
	const TraversalMove* moves = getMoveTable();
	const uint64_t forwardMoves = allowedMoves(forward), mirroredMoves = allowedMoves(mirrored);
	// Row by row in table order, the mirrored destination before the forward one
	for(uint64_t rows = forwardMoves | mirroredMoves; rows; rows &= rows - 1) {
		const int i = __builtin_ctzll(rows);
		const TraversalMove& m = moves[i];
		if(mirroredMoves >> i & 1) out.push_back(Point(from.x - m.dx, from.y + m.dy));
		if(forwardMoves >> i & 1) out.push_back(Point(from.x + m.dx, from.y + m.dy));
	}
}

uint32_t TraversalMap::newVisitMark() const {
	const size_t n = m_flags.size();
	if(m_stamp.size() != n) m_stamp.assign(n, 0);
	if(++m_stampValue == 0) {
		std::fill(m_stamp.begin(), m_stamp.end(), 0u);
		m_stampValue = 1;
	}
	return m_stampValue;
}

// Floods and path searches read each tile's neighbourhood, seven columns of up to ten cells,
// and neighbouring tiles share most of them. Each column's cell codes are packed into a string
// of 2-bit codes, the top row first, and a tile's column piece is then one load and a shift. A
// packed column is kept until the grid's record of edits shows a change in it.
void TraversalMap::packColumn(int x) const {
	const ptrdiff_t width = m_packWidth;
	const int height = m_packHeight;
	const uint8_t* const code = kindCodes.code;
	// From the top row down, four rows to a byte
	const uint8_t* kind = m_grid->getKindData() + x + (height - 1) * width;
	uint8_t* bytes = &m_columns[(size_t)x * m_columnStride];
	int j = 0;
	for(; j + 4 <= height; j += 4, kind -= 4 * width)
		*bytes++ = (uint8_t)(code[kind[0]] | code[kind[-width]] << 2 | code[kind[-2 * width]] << 4 |
		                     code[kind[-3 * width]] << 6);
	if(j < height) {
		uint8_t last = 0;
		for(int shift = 0; j < height; ++j, shift += 2, kind -= width) last |= (uint8_t)(code[*kind] << shift);
		*bytes = last;
	}
	m_columnMark[x] = m_packMark;
}

void TraversalMap::beginPackedColumns() const {
	// Room for every column and for a whole word read from the end of the last one
	const size_t stride = (size_t)(m_grid->getHeight() + 3) / 4;
	bool all = m_packWidth != m_grid->getWidth() || m_packHeight != m_grid->getHeight();
	if(all) {
		m_packWidth = m_grid->getWidth();
		m_packHeight = m_grid->getHeight();
		m_columnStride = stride;
		m_columns.assign((size_t)m_packWidth * m_columnStride + 8, 0);
		m_columnMark.assign(m_packWidth, 0);
	} else {
		// Packed columns stay as long as no kind in them changes: the grid's record of its
		// edits says which columns to pack again
		m_packBoxes.clear();
		all = !m_grid->getEditsSince(m_packEdits, m_packBoxes);
		if(!all)
			for(const Rect& r : m_packBoxes)
				for(int x = std::max(r.x, 0); x < std::min(r.x + r.w, m_packWidth); ++x) m_columnMark[x] = 0;
	}
	m_packEdits = m_grid->getEditCount();
	if(all && ++m_packMark == 0) {
		std::fill(m_columnMark.begin(), m_columnMark.end(), 0u);
		m_packMark = 1;
	}
}

void TraversalMap::flood(int sx, int sy) {
	if(!canStand(sx, sy)) return;
	// A flood again over a map that had flags mostly changes few of them: the old flags are
	// kept aside, so that the changes can be listed for the map's readers. Only the rows that
	// can hold flags are kept and cleared.
	std::vector<uint8_t>& old = floodScratch();
	const bool compare = !m_allClear;
	const int width = m_grid->getWidth();
	const int oldLow = compare ? m_rowLow : 0, oldHigh = compare ? m_rowHigh : 0;
	if(compare) {
		old.assign(m_flags.begin() + (size_t)oldLow * width, m_flags.begin() + (size_t)oldHigh * width);
		std::fill(m_flags.begin() + (size_t)oldLow * width, m_flags.begin() + (size_t)oldHigh * width, (uint8_t)0);
	}
	m_allClear = false;
	// A tile gets ACCESSIBLE as it joins the queue: the flag is the visited mark, and every
	// visited tile ends up accessible
	uint8_t* const flags = m_flags.data();
	flags[sx + (size_t)sy * width] = ACCESSIBLE | REACHABLE;
	beginPackedColumns();
	m_queue.clear();
	m_queue.push_back(Point(sx, sy));
	// Counted as the bits are set, so the grid need not be read again at the end
	int64_t reachable = 1;
	auto flag = [&](int x, int y) {
		if(!m_grid->inBounds(x, y)) return;
		uint8_t& f = flags[x + (size_t)y * width];
		reachable += !(f & REACHABLE);
		f |= REACHABLE;
	};
	const TraversalMove* const moves = getMoveTable();

	// The visited tiles are the closure of the moves and the flags only ever gain bits, so the
	// order of the queue does not change the result
	for(size_t head = 0; head < m_queue.size(); ++head) {
		const int x = m_queue[head].x, y = m_queue[head].y;
		// Every cell the flagging rules test lies in the neighbourhood codes the moves need
		// anyway: column 0 and +1 in the forward code, column -1 in the mirrored one
		uint64_t forward, mirrored;
		packedNeighbourhood(x, y, forward, mirrored);
		auto cell = [&](int dx, int dy) {
			return (int)(((dx < 0 ? mirrored : forward) >> (2 * cellIndex(dx < 0 ? -dx : dx, dy))) & 3);
		};
		auto open = [&](int dx, int dy) { return cell(dx, dy) == 0; };
		auto slope = [&](int dx, int dy) { return cell(dx, dy) == 2; };

		const bool onSlope = slope(0, 0);
		if(onSlope) flag(x, y);
		if(!onSlope || open(1, 0)) flag(x + 1, y);
		if(!onSlope || open(-1, 0)) flag(x - 1, y);

		const bool slopeAbove = slope(0, 1);
		if(!slopeAbove || open(1, 1)) flag(x + 1, y + 1);
		if(!slopeAbove || open(-1, 1)) flag(x - 1, y + 1);
		if(slopeAbove) flag(x, y + 1);

		if(open(0, 0)) flag(x, y - 1);
		if(open(-1, 0)) flag(x - 1, y - 1);
		if(open(1, 0)) flag(x + 1, y - 1);

		// Up to three rows above, through open tiles
		for(int up = 1; up <= 2; ++up) {
			if(!open(0, up)) break;
			const int r = up + 1;
			flag(x, y + r);
			if(open(1, r) && (slope(0, r) || slope(-1, r - 1))) flag(x + 1, y + r);
			if(open(-1, r) && (slope(0, r) || slope(1, r - 1))) flag(x - 1, y + r);
			if(open(0, r) || open(-1, r - 1)) flag(x - 1, y + r);
			if(open(0, r) || open(1, r - 1)) flag(x + 1, y + r);
		}

		auto visit = [&](int mx, int my) {
			// Every destination needs an open cell, and outside the grid reads solid, so it is
			// always inside; the test keeps that true even for a broken move
			if(!m_grid->inBounds(mx, my)) return;
			uint8_t& f = flags[mx + (size_t)my * width];
			if(f & ACCESSIBLE) return;
			f |= ACCESSIBLE;
			m_queue.push_back(Point(mx, my));
		};
		for(uint64_t rows = allowedMoves(mirrored); rows; rows &= rows - 1) {
			const TraversalMove& m = moves[__builtin_ctzll(rows)];
			visit(x - m.dx, y + m.dy);
		}
		for(uint64_t rows = allowedMoves(forward); rows; rows &= rows - 1) {
			const TraversalMove& m = moves[__builtin_ctzll(rows)];
			visit(x + m.dx, y + m.dy);
		}
	}

	m_accessibleCount = (int64_t)m_queue.size();
	logPrint("Traversal: %d accessible, %d reachable\n", (int)m_accessibleCount, (int)reachable);
	// The flags lie in the rows of the visited tiles, from one below to three above them
	int low = sy, high = sy;
	for(const Point& p : m_queue) {
		low = std::min(low, p.y);
		high = std::max(high, p.y);
	}
	m_rowLow = std::max(low - 1, 0);
	m_rowHigh = std::min(high + 4, m_grid->getHeight());
	if(compare)
		listChanges(old, oldLow, oldHigh);
	else
		changedAll();
}

std::vector<uint8_t>& TraversalMap::floodScratch() {
	static thread_local std::vector<uint8_t> scratch;
	return scratch;
}

void TraversalMap::listChanges(const std::vector<uint8_t>& old, int oldLow, int oldHigh) {
	const size_t width = (size_t)m_grid->getWidth(), limit = changeListLimit();
	const uint64_t firstRevision = m_revision;
	const size_t firstListed = m_changes.size();
	// Outside the old rows every old flag was 0; outside both row ranges both are
	const size_t begin = (size_t)std::min(oldLow, m_rowLow) * width;
	const size_t end = (size_t)std::max(oldHigh, m_rowHigh) * width;
	const size_t oldBegin = (size_t)oldLow * width, oldEnd = (size_t)oldHigh * width;
	static const uint8_t zeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};
	const uint8_t* b = m_flags.data();
	auto oldAt = [&](size_t j) { return j >= oldBegin && j < oldEnd ? old[j - oldBegin] : (uint8_t)0; };
	// In blocks of 8 within each part (before, inside and after the old rows)
	const size_t cuts[4] = {begin, std::max(begin, std::min(oldBegin, end)), std::min(end, std::max(oldEnd, begin)), end};
	for(int part = 0; part < 3; ++part) {
		size_t i = cuts[part];
		const size_t partEnd = cuts[part + 1];
		for(; i < partEnd; ++i) {
			if(i + 8 <= partEnd) {
				uint64_t x, y;
				memcpy(&x, part == 1 ? &old[i - oldBegin] : zeros, 8);
				memcpy(&y, b + i, 8);
				if(x == y) {
					i += 7;
					continue;
				}
			}
			if(oldAt(i) != b[i]) {
				if(m_changes.size() >= limit) {
					changedAll();
					return;
				}
				m_changes.push_back((uint32_t)i);
			}
		}
	}
	m_revision = firstRevision + (m_changes.size() - firstListed);
}

// ------------------------------------------------------------------------------------------

bool TraversalMap::canWorkOn(const Point& target, const Point& from) const {
	const int dx = target.x - from.x, dy = target.y - from.y;
	if(std::abs(dx) > 1) return false;
	const int x = from.x, y = from.y;
	auto open = [&](int ox, int oy) { return isOpen(x + ox, y + oy); };
	auto slope = [&](int ox, int oy) { return isSlope(x + ox, y + oy); };
	// Targets two and three rows up are worked through the open column above the worker
	auto high = [&](int side, int up) {
		return open(0, up) || open(side, up - 1) || (open(side, up) && (slope(0, up) || slope(side, up - 1)));
	};
	switch(dy) {
		case -1:
			return dx == 0 ? open(0, 0) : open(dx, 0);
		case 0:
			return dx == 0 ? slope(0, 0) : (!slope(0, 0) || open(dx, 0));
		case 1:
			return dx == 0 ? !open(0, 1) : (!slope(0, 1) || open(dx, 1));
		case 2:
			return open(0, 1) && (dx == 0 || high(dx, 2));
		case 3:
			return open(0, 1) && open(0, 2) && (dx == 0 || high(dx, 3));
		default:
			return false;
	}
}

namespace {
const Point WORK_OFFSETS[TraversalMap::WORK_OFFSET_COUNT] = {
    {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {0, 1}, {0, -2}, {1, -2}, {-1, -2}, {0, -3}, {1, -3}, {-1, -3}, {0, 0}};
} // namespace

const Point* TraversalMap::getWorkOffsets() { return WORK_OFFSETS; }

uint16_t TraversalMap::getWorkPositionBits(int x, int y) const {
	if(!isReachable(x, y)) return 0;
	const Point target(x, y);
	uint16_t bits = 0;
	for(int i = 0; i < WORK_OFFSET_COUNT; ++i) {
		const Point p = target + WORK_OFFSETS[i];
		if(isAccessible(p) && canWorkOn(target, p)) bits |= (uint16_t)(1u << i);
	}
	return bits;
}

bool TraversalMap::getWorkPositions(int x, int y, std::vector<Point>& out) const {
	const uint16_t bits = getWorkPositionBits(x, y);
	for(int i = 0; i < WORK_OFFSET_COUNT; ++i)
		if(bits >> i & 1) out.push_back(Point(x, y) + WORK_OFFSETS[i]);
	return bits != 0;
}
