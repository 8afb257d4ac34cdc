/*
 * Keeps the kind and type layers of the tile grid and edits them. The constructor raises
 * undersized maps and lays out the chunk records. setTile, fill and stamp write the layers, repair
 * slopes through fixSlopes, which also records the changed box for getEditsSince, and mark touched
 * chunks dirty; load records the whole grid. Queries read outside tiles as SOLID, and pick turns a
 * mouse ray into a tile by walking cells with traceGrid.
 */
#include "game/tilemap.h"

#include "base/src/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The constructor raises smaller map sizes to these.
const int MIN_WIDTH = 32;
const int MIN_HEIGHT = 33;

// floor() as an int, clamped so that huge or invalid values stay defined
inline int floorToInt(float v) {
	const float f = std::floor(v);
	// NaN fails this test too and maps to the lower limit; floorToInt(-0.5) gives -1.
	if(!(f > -1e9f)) return -1000000000;
	if(f > 1e9f) return 1000000000;
	return (int)f;
}
} // namespace

TileGrid::TileGrid(int width, int height, int chunkSize)
    : scene::SceneNode("TileGrid"), m_width(width), m_height(height), m_chunkSize(chunkSize), m_meshesDirty(true),
      m_workerCount(-1), m_progress(0.0f), m_stop(false), m_context(nullptr) {
	if(m_width < MIN_WIDTH || m_height < MIN_HEIGHT) {
		logPrint("Error: Invalid map size %dx%d, using %dx%d\n", width, height, std::max(width, MIN_WIDTH),
		         std::max(height, MIN_HEIGHT));
		m_width = std::max(m_width, MIN_WIDTH);
		m_height = std::max(m_height, MIN_HEIGHT);
	}
	if(m_chunkSize < 1) m_chunkSize = 32;
	m_kinds.assign((size_t)m_width * m_height, SOLID);
	m_types.assign((size_t)m_width * m_height, 0);
	// Ceiling division: a 100 x 33 map with chunks of 32 has 4 chunks a row and 2 rows, 8 chunks;
	// chunk 5 starts at (32, 32).
	m_chunksPerRow = (m_width + m_chunkSize - 1) / m_chunkSize;
	m_chunkCount = m_chunksPerRow * ((m_height + m_chunkSize - 1) / m_chunkSize);
	m_chunks.resize(m_chunkCount);
	for(int i = 0; i < m_chunkCount; ++i) {
		m_chunks[i].dirty = true;
		m_chunks[i].origin = Point((i % m_chunksPerRow) * m_chunkSize, (i / m_chunksPerRow) * m_chunkSize);
	}
}

TileGrid::~TileGrid() {
	stopWorkers();
	releaseMeshes();
}

bool TileGrid::load(size_t n, const uint8_t* kinds, const uint8_t* types) {
	// One message covers a wrong size, null data and running workers; nothing is copied in any of
	// these cases.
	if(n != m_kinds.size() || !kinds || !types || isWriting()) {
		logPrint("Error: Map data of %zu tiles does not fit a %dx%d map\n", n, m_width, m_height);
		return false;
	}
	memcpy(m_kinds.data(), kinds, n);
	memcpy(m_types.data(), types, n);
	recordEdit(Rect(0, 0, m_width, m_height));
	for(Chunk& c : m_chunks) c.dirty = true;
	m_meshesDirty = true;
	return true;
}

float TileGrid::getHardness(unsigned type) const {
	return type < m_tilesets.size() ? m_tilesets[type]->hardness : 0.0f;
}

// ------------------------------------------------------------------------------------------

bool TileGrid::setTile(int x, int y, int kind, int type) {
	if(!inBounds(x, y)) return false;
	if(kind <= 0 || kind > SLOPE) {
		logPrint("Error: Invalid tile kind %d at (%d,%d)\n", kind, x, y);
		return false;
	}
	const size_t i = x + (size_t)y * m_width;
	// Types are stored as bytes, so type 257 compares and stores as 1; an unchanged tile returns
	// false and records no edit.
	if(m_kinds[i] == kind && m_types[i] == (uint8_t)type) return false;
	m_kinds[i] = (uint8_t)kind;
	m_types[i] = (uint8_t)type;
	// A changed tile can change whether its eight neighbours are corners, so slopes are repaired
	// in the 3 x 3 box around it, which also records the edit.
	fixSlopes(Point(x - 1, y - 1), Point(x + 2, y + 2));
	for(int dy = -1; dy <= 1; ++dy)
		for(int dx = -1; dx <= 1; ++dx) getChunk(x + dx, y + dy)->dirty = true;
	m_meshesDirty = true;
	return true;
}

bool TileGrid::fill(const Rect& r, int kind, int type) {
	// A rect wholly outside changes nothing and records no edit, yet the call returns true.
	const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
	const int x1 = std::min(r.x + r.w, m_width), y1 = std::min(r.y + r.h, m_height);
	for(int y = y0; y < y1; ++y)
		for(int x = x0; x < x1; ++x) {
			m_kinds[x + (size_t)y * m_width] = (uint8_t)kind;
			m_types[x + (size_t)y * m_width] = (uint8_t)type;
		}
	fixSlopes(Point(x0, y0), Point(x1, y1));
	dirtyChunks(Point(x0, y0), Point(x1, y1));
	return true;
}

bool TileGrid::stamp(const Point& pos, const Point& size, const char* pattern) {
	// The far corner pos + size must itself lie inside the grid, so a stamp ends before the last
	// column and row.
	if(!inBounds(pos) || !inBounds(pos.x + size.x, pos.y + size.y)) return false;
	if(!pattern || strlen(pattern) < (size_t)size.x * size.y) {
		logPrint("Error: Template shorter than %dx%d tiles\n", size.x, size.y);
		return false;
	}
	for(int dy = 0; dy < size.y; ++dy)
		for(int dx = 0; dx < size.x; ++dx) {
			// Pattern rows run top down while dy runs bottom up: for a 3 x 2 stamp, dy 0 reads
			// characters 3 to 5.
			const char c = pattern[dx + (size.y - dy - 1) * size.x];
			const size_t i = (pos.x + dx) + (size_t)(pos.y + dy) * m_width;
			// A space is dug-out space as a dig leaves it, type 0: the type of the rock it
			// replaced (an ore vein) would draw the back wall in that rock's look
			if(c == ' ') {
				m_kinds[i] = EMPTY;
				m_types[i] = 0;
			} else if(c == '/' || c == '\\')
				m_kinds[i] = SLOPE;
			else if(c >= '0' && c <= '9') {
				m_kinds[i] = SOLID;
				m_types[i] = (uint8_t)(c - '0');
			}
		}
	const Point end(pos.x + size.x, pos.y + size.y);
	// Stamped slopes that are not corners become SOLID here.
	fixSlopes(pos, end);
	dirtyChunks(pos, end);
	return true;
}

void TileGrid::dirtyChunks(const Point& min, const Point& max) {
	for(int y = min.y; y < max.y; ++y)
		for(int x = min.x; x < max.x; ++x) getChunk(x, y)->dirty = true;
}

// ------------------------------------------------------------------------------------------

int TileGrid::getSlopeDirection(int x, int y) const {
	if(getKind(x, y) != SLOPE) return 0;
	// Bits mark blocked neighbours: right 1, below 2, left 4, above 8, since row 0 is the bottom.
	const int mask = (isBlocked(x + 1, y) ? 1 : 0) | (isBlocked(x, y - 1) ? 2 : 0) | (isBlocked(x - 1, y) ? 4 : 0) |
	                 (isBlocked(x, y + 1) ? 8 : 0);
	// The four corner shapes 3, 6, 9 and 12 divide to 1 to 4; once fixSlopes has run over a slope,
	// its mask is one of these.
	return mask / 3;
}

bool TileGrid::isCorner(const Point& p) const {
	if(!inBounds(p) || p.y == 0 || p.y == m_height - 1 || !isBlocked(p)) return false;
	// Open sides: left 1, below 2, right 4, above 8; 3, 6, 9 and 12 are the pairs of perpendicular
	// sides. Tiles beyond the side columns read SOLID, so they count as closed.
	const int open = (isBlocked(p.x - 1, p.y) ? 0 : 1) | (isBlocked(p.x, p.y - 1) ? 0 : 2) |
	                 (isBlocked(p.x + 1, p.y) ? 0 : 4) | (isBlocked(p.x, p.y + 1) ? 0 : 8);
	return open == 3 || open == 6 || open == 9 || open == 12;
}

bool TileGrid::isCorner(size_t index) const {
	if(index >= m_kinds.size()) return false;
	return isCorner(Point((int)(index % m_width), (int)(index / m_width)));
}

void TileGrid::fixSlopes(const Point& min, const Point& max) {
	const int x0 = std::max(min.x, 0), y0 = std::max(min.y, 0);
	const int x1 = std::min(max.x, m_width), y1 = std::min(max.y, m_height);
	// Every edit ends here with a box that holds all it changed
	if(x0 < x1 && y0 < y1) recordEdit(Rect(x0, y0, x1 - x0, y1 - y0));
	for(int y = y0; y < y1; ++y)
		for(int x = x0; x < x1; ++x) {
			uint8_t& kind = m_kinds[x + (size_t)y * m_width];
			// SLOPE and SOLID are both blocked, so turning one into the other never changes a
			// neighbour's corner test, and the scan order does not matter.
			if(kind == SLOPE && !isCorner(Point(x, y))) kind = SOLID;
		}
}

void TileGrid::recordEdit(const Rect& box) {
	// Observers look often; one that fell this far behind starts afresh
	const size_t kept = 1024;
	// Example: after 1024 edits the next one clears the list, sets m_editsFrom to 1024 and keeps
	// only its own box; an observer asking from any earlier count then gets false and must recheck
	// everything.
	if(m_edits.size() == kept) {
		m_edits.clear();
		m_editsFrom = m_editCount;
	}
	m_edits.push_back(box);
	++m_editCount;
}

bool TileGrid::getEditsSince(uint64_t count, std::vector<Rect>& out) const {
	// A count equal to m_editCount appends nothing and returns true; count minus m_editsFrom is
	// the first box newer than count.
	if(count < m_editsFrom || count > m_editCount) return false;
	out.insert(out.end(), m_edits.begin() + (ptrdiff_t)(count - m_editsFrom), m_edits.end());
	return true;
}

int TileGrid::getChunkIndex(int x, int y) const {
	const int index = x / m_chunkSize + (y / m_chunkSize) * m_chunksPerRow;
	return index >= 0 && index < m_chunkCount ? index : 0;
}

TileGrid::Chunk* TileGrid::getChunk(int x, int y) { return &m_chunks[getChunkIndex(x, y)]; }

// ------------------------------------------------------------------------------------------

float TileGrid::getGroundHeight(const vec2& p) const {
	const int c = floorToInt(p.x);
	if(c < 0 || c >= m_width) return 0;
	const float fx = p.x - (float)c;
	// The column is scanned downward from p's row, clamped to the top row; with p below row 0 the
	// loop never runs and 0 is returned.
	for(int y = std::min(floorToInt(p.y), m_height - 1); y >= 0; --y) {
		const int kind = m_kinds[c + (size_t)y * m_width];
		if(kind == SOLID) return (float)(y + 1);
		if(kind != SLOPE) continue;
		switch(getSlopeDirection(c, y)) {
			// Direction 1 rises to the right: at y 5 with fx 0.25 the floor is 5.25; direction 2
			// falls the same way.
			case 1:
				return y + fx;
			case 2:
				return y + 1 - fx;
			// Slopes that are solid above are ceilings; they count as floor, at their top, only
			// when p lies above the slanted face, otherwise the scan goes on down.
			case 3:
				if(p.y > y + 1 - fx) return (float)(y + 1);
				break;
			case 4:
				if(p.y > y + fx) return (float)(y + 1);
				break;
		}
	}
	return 0;
}

Point TileGrid::pick(const Ray& ray) const {
	const vec3& o = ray.origin;
	const vec3& d = ray.direction;
	// A ray parallel to the faces never crosses them, so the tile under its origin is taken.
	if(d.z == 0) return Point(floorToInt(o.x), floorToInt(o.y));
	float t0 = -o.z / d.z;
	const Point a(floorToInt(o.x + d.x * t0), floorToInt(o.y + d.y * t0));
	// Workers may be writing the layers: the front tile is all that can be told safely
	if(isWriting() || isBlocked(a)) return a;
	const float t1 = (-o.z - 3) / d.z;
	const Point b(floorToInt(o.x + d.x * t1), floorToInt(o.y + d.y * t1));
	// When the front and back tiles are the same or side by side, the back tile is returned
	// without a trace.
	if(std::abs(b.x - a.x) + std::abs(b.y - a.y) <= 1) return b;

	Point result(0, 0);
	// An origin already past the front face starts the trace at the origin itself.
	if(t0 < 0) t0 = 0;
	const float from[2] = {o.x + d.x * t0, o.y + d.y * t0};
	const float dir[2] = {d.x, d.y};
	// The trace uses the ray's own x, y step from t0, so its t counts from t0 and limit is the
	// distance to the back face.
	const float limit = t1 - t0;
	traceGrid(from, dir, 1, 30, [&](const Point& c, float, float tExit) {
		result = c;
		// Each visited cell becomes the result; the walk stops on the first blocked cell or once a
		// cell reaches past the back face.
		return tExit < limit && !isBlocked(c);
	});
	return result;
}

void traceGrid(const float* from, const float* dir, float s, float maxT,
               const std::function<bool(const Point&, float, float)>& visit) {
	// The major axis steps one cell per iteration; the minor axis is tracked as the distance
	// the line has come into the current cell along it
	const int major = std::fabs(dir[0]) >= std::fabs(dir[1]) ? 0 : 1;
	const int minor = 1 - major;
	int c[2] = {floorToInt(from[0] / s), floorToInt(from[1] / s)};
	const int step[2] = {dir[0] > 0 ? 1 : -1, dir[1] > 0 ? 1 : -1};

	// The t at which the line leaves the start cell along the major axis; each later crossing is
	// dt further on.
	float tNext = ((dir[major] > 0 ? s : 0) + c[major] * s - from[major]) / dir[major];
	const float dt = std::fabs(s / dir[major]);
	const float dMinor = std::fabs(dir[minor] / dir[major]) * s;
	const float minorEdge = dir[minor] > 0 ? s : 0;
	// e is how far into its cell, along the minor axis, the line has come where it leaves the
	// current major cell; it is mirrored for a negative minor direction so it always grows along
	// the step.
	float e = from[minor] + dir[minor] * tNext - c[minor] * s;
	if(dir[minor] < 0) e = s - e;

	float t = 0;
	// Bounded so that a degenerate direction can never keep the walk going
	for(int guard = 0; t < maxT && guard < 1 << 20; ++guard) {
		// The line crossed a minor border inside this major cell, so the cell is visited up to
		// that crossing and the minor coordinate steps first. Example: from (0.5, 0.5), dir (1,
		// 0.5), s 1 visits (0,0) to t 0.5, (1,0) to t 1, then (1,1) to t 1.5.
		if(e > s) {
			e -= s;
			const float tMinor = (c[minor] * s + minorEdge - from[minor]) / dir[minor];
			if(!visit(Point(c[0], c[1]), t, tMinor)) return;
			c[minor] += step[minor];
			t = tMinor;
		}
		if(!visit(Point(c[0], c[1]), t, tNext)) return;
		c[major] += step[major];
		t = tNext;
		tNext += dt;
		e += dMinor;
	}
}
