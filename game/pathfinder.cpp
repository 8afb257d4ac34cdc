// Path search over the moves of a traversal map.
// findPath is a greedy best-first search: a node's cost is its parent's cost plus the move's
// length plus its own distance to the nearest goal, and a generated goal gets cost -1 so that
// it comes first and ends the search. The open list is a binary heap ordered by cost and then
// by the order of creation, which fixes the order among equal costs; a node whose cost rises
// gets a fresh heap entry and its older entries are skipped when they come up. The nearest-goal
// distance comes from the goals sorted into their columns, which gives the same float as a scan
// of all of them because the square root is monotonic and the squared distances are exact.
#include "game/traversal.h"
#include "game/tilemap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
struct Node {
	Point position;
	int parent; // -1 for the start
	float cost;
	float h;
	bool open;
	Point nearest; // a goal at distance h
};

// Heap keys: the cost's bits turned into an unsigned number of the same order in the high half
// and the node's index in the low half, so that one integer comparison orders by cost and then
// by creation. Costs are never NaN nor -0.
inline uint64_t heapKey(float cost, int id) {
	uint32_t bits;
	memcpy(&bits, &cost, sizeof(bits));
	bits = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
	return (uint64_t)bits << 32 | (uint32_t)id;
}

// A binary heap of keys, smallest first. The slot after the last key holds the greatest key, so
// a node's second child can always be compared without testing that it exists.
class OpenList {
public:
	void clear() {
		m_keys.assign(2, UINT64_MAX);
		m_size = 0;
	}
	bool empty() const { return m_size == 0; }
	uint64_t top() const { return m_keys[0]; }
	void push(uint64_t key) {
		if(m_size + 2 > m_keys.size()) m_keys.resize(2 * m_keys.size(), UINT64_MAX);
		uint64_t* keys = m_keys.data();
		const size_t i = m_size++;
		keys[m_size] = UINT64_MAX;
		climb(keys, i, key);
	}
	// The hole left by the first key goes down along the smaller children to the bottom, and
	// the last key climbs back up from there: it mostly belongs near the bottom anyway
	void pop() {
		uint64_t* keys = m_keys.data();
		const size_t n = --m_size;
		const uint64_t last = keys[n];
		keys[n] = UINT64_MAX;
		size_t i = 0;
		for(size_t child = 1; child < n; child = 2 * i + 1) {
			child += keys[child + 1] < keys[child];
			keys[i] = keys[child];
			i = child;
		}
		climb(keys, i, last);
		keys[n] = UINT64_MAX;
	}

private:
	// Puts key into the hole at i, or above it where its parents are larger
	static void climb(uint64_t* keys, size_t i, uint64_t key) {
		while(i > 0) {
			const size_t parent = (i - 1) / 2;
			if(keys[parent] <= key) break;
			keys[i] = keys[parent];
			i = parent;
		}
		keys[i] = key;
	}

	std::vector<uint64_t> m_keys;
	size_t m_size = 0;
};

// Nearest goal by squared distance: a scan for a few goals; for many, the goals sorted into
// their columns, and a query visits the columns outwards from its own until the horizontal
// distance alone reaches the best so far, finding the nearest row in each by bisection.
class GoalIndex {
public:
	void build(const std::vector<Point>& goals, int width, int height) {
		m_goals = &goals;
		m_linear = goals.size() <= LINEAR_LIMIT;
		if(m_linear) return;
		// Counting sorts: by row, then stably by column, so that each column's rows ascend
		m_rowStart.assign((size_t)height + 1, 0);
		for(const Point& g : goals) ++m_rowStart[g.y + 1];
		for(int y = 0; y < height; ++y) m_rowStart[y + 1] += m_rowStart[y];
		m_byRow.resize(goals.size());
		for(const Point& g : goals) m_byRow[m_rowStart[g.y]++] = g;
		m_first.assign((size_t)width + 1, 0);
		for(const Point& g : goals) ++m_first[g.x + 1];
		for(int x = 0; x < width; ++x) m_first[x + 1] += m_first[x];
		m_fill.assign(m_first.begin(), m_first.end() - 1);
		m_rows.resize(goals.size());
		for(const Point& g : m_byRow) m_rows[m_fill[g.x]++] = g.y;
		m_columns.clear();
		m_columnAt.resize(width);
		for(int x = 0; x < width; ++x) {
			m_columnAt[x] = (int)m_columns.size();
			if(m_first[x + 1] > m_first[x]) m_columns.push_back(x);
		}
	}

	// The squared distance to the nearest goal, which goes to nearest. A goal near p given as
	// nearest to start with bounds the columns to look at from the first: neighbouring tiles
	// mostly share their nearest goal. p lies inside the grid.
	int64_t nearestSquared(const Point& p, Point& nearest) const {
		int64_t best = squared(p, nearest);
		if(m_linear) {
			for(const Point& g : *m_goals)
				if(squared(p, g) < best) best = squared(p, g), nearest = g;
			return best;
		}
		const int count = (int)m_columns.size();
		const int* const columns = m_columns.data();
		int right = m_columnAt[p.x], left = right - 1;
		for(;;) {
			// The nearer of the next columns on either side
			const int64_t toRight = right < count ? columns[right] - p.x : INT64_MAX;
			const int64_t toLeft = left >= 0 ? p.x - columns[left] : INT64_MAX;
			int64_t dx;
			int x;
			if(toRight <= toLeft) {
				if(right >= count) break;
				dx = toRight, x = columns[right++];
			} else
				dx = toLeft, x = columns[left--];
			const int64_t across = dx * dx;
			if(across >= best) break;
			const int* const begin = m_rows.data() + m_first[x];
			const int* const end = m_rows.data() + m_first[x + 1];
			const int* above = std::lower_bound(begin, end, p.y);
			if(above != end) {
				const int64_t dy = *above - p.y, d = across + dy * dy;
				if(d < best) best = d, nearest = Point(x, *above);
			}
			if(above != begin) {
				const int64_t dy = p.y - above[-1], d = across + dy * dy;
				if(d < best) best = d, nearest = Point(x, above[-1]);
			}
		}
		return best;
	}

private:
	static const size_t LINEAR_LIMIT = 24;
	static int64_t squared(const Point& a, const Point& b) {
		const int64_t dx = a.x - b.x, dy = a.y - b.y;
		return dx * dx + dy * dy;
	}

	const std::vector<Point>* m_goals = nullptr;
	bool m_linear = true;
	std::vector<int> m_rowStart;
	std::vector<Point> m_byRow;
	std::vector<int> m_first; // the rows of column x are m_rows[m_first[x] .. m_first[x + 1])
	std::vector<int> m_fill;
	std::vector<int> m_rows;
	std::vector<int> m_columns;  // the columns holding goals, ascending
	std::vector<int> m_columnAt; // per column, the index in m_columns of the first at or after it
};

// Working memory of the searches, kept so that a search allocates nothing once warm
struct SearchScratch {
	std::vector<Point> candidates;
	GoalIndex index;
	std::vector<Node> nodes;
	OpenList open;
};

SearchScratch& searchScratch() {
	static thread_local SearchScratch scratch;
	return scratch;
}
} // namespace

int TraversalMap::findPath(const Point& start, const std::vector<Point>& goals, std::vector<Point>& path) const {
	if(!isAccessible(start)) return -1;
	SearchScratch& scratch = searchScratch();
	std::vector<Point>& candidates = scratch.candidates;
	candidates.clear();
	const int width = m_grid->getWidth();
	const uint8_t* const flags = m_flags.data();
	for(size_t i = 0; i < goals.size(); ++i) {
		const Point& g = goals[i];
		if(g == start) return (int)i;
		if(m_grid->inBounds(g) && flags[g.x + (size_t)g.y * width] & ACCESSIBLE) candidates.push_back(g);
	}
	if(candidates.empty()) return -1;
	GoalIndex& index = scratch.index;
	index.build(candidates, width, m_grid->getHeight());
	if(!searchTowards(start, index, candidates[0], path)) return -1;
	for(size_t i = 0; i < goals.size(); ++i)
		if(goals[i] == path.back()) return (int)i;
	return -1;
}

int TraversalMap::findPath(const Point& start, const GoalSet& goals, std::vector<Point>& path) const {
	if(!isAccessible(start)) return -1;
	if(goals.isGoal(start)) return 0;
	return searchTowards(start, goals, Point(-1, -1), path) ? 1 : -1;
}

// The search itself, from a start that is ACCESSIBLE and no goal, towards goals that are
// ACCESSIBLE. first is a goal, or a point with x < 0 when none is known. True with path filled
// when a goal was reached.
template <class Goals>
bool TraversalMap::searchTowards(const Point& start, const Goals& index, const Point& first,
                                 std::vector<Point>& path) const {
	SearchScratch& scratch = searchScratch();
	const int width = m_grid->getWidth();
	// Every entry is -1 between searches: each search resets those of its nodes at the end
	if(m_visit.size() != m_flags.size()) m_visit.assign(m_flags.size(), -1);
	int32_t* const visit = m_visit.data();
	beginPackedColumns();
	const TraversalMove* const table = getMoveTable();

	std::vector<Node>& nodes = scratch.nodes;
	nodes.clear();
	nodes.push_back(Node{start, -1, 0.0f, 0.0f, true, first});
	OpenList& open = scratch.open;
	open.clear();
	open.push(heapKey(0.0f, 0));

	// A goal gets cost -1, below every other cost, and keeps it; so the first goal generated
	// comes to the front at the next step and ends the search: it ends here at once instead.
	// Without goal costs in the list, a generated node never sorts before the one expanded.
	int goal = -1;
	while(!open.empty() && goal < 0) {
		const uint64_t top = open.top();
		open.pop();
		const int id = (int)(uint32_t)top;
		if(!nodes[id].open || top != heapKey(nodes[id].cost, id)) continue; // superseded by a higher cost
		nodes[id].open = false;
		const Point from = nodes[id].position;
		const float base = nodes[id].cost;
		const Point parentNearest = nodes[id].nearest;
		// Returns true when m is a goal
		auto generate = [&](int x, int y) {
			const Point m(x, y);
			if(!m_grid->inBounds(m)) return false;
			const float step = (float)(std::abs(from.x - m.x) + std::abs(from.y - m.y));
			int32_t& entry = visit[m.x + (size_t)m.y * width];
			if(entry < 0) {
				Point nearest = parentNearest;
				const float h = std::sqrt((float)index.nearestSquared(m, nearest));
				const float cost = h == 0 ? -1.0f : base + step + h;
				entry = (int)nodes.size();
				if(h != 0) open.push(heapKey(cost, (int)nodes.size()));
				nodes.push_back(Node{m, id, cost, h, true, nearest});
				return h == 0;
			}
			Node& existing = nodes[entry];
			// A goal's cost stays -1
			if(existing.h != 0) {
				const float cost = base + step + existing.h;
				if(cost > existing.cost) {
					existing.cost = cost;
					if(existing.open) open.push(heapKey(cost, entry));
				}
			}
			return false;
		};
		// The destinations in the order of getMoves: row by row, the mirrored one first
		uint64_t forwardCode, mirroredCode;
		packedNeighbourhood(from.x, from.y, forwardCode, mirroredCode);
		const uint64_t forward = allowedMoves(forwardCode), mirrored = allowedMoves(mirroredCode);
		for(uint64_t rows = forward | mirrored; rows; rows &= rows - 1) {
			const int i = __builtin_ctzll(rows);
			const TraversalMove& move = table[i];
			if(mirrored >> i & 1 && generate(from.x - move.dx, from.y + move.dy)) {
				goal = (int)nodes.size() - 1;
				break;
			}
			if(forward >> i & 1 && generate(from.x + move.dx, from.y + move.dy)) {
				goal = (int)nodes.size() - 1;
				break;
			}
		}
	}
	for(const Node& n : nodes) visit[n.position.x + (size_t)n.position.y * width] = -1;
	if(goal < 0) return false;

	size_t count = 0;
	for(int i = goal; i >= 0; i = nodes[i].parent) ++count;
	path.resize(count);
	for(int i = goal; i >= 0; i = nodes[i].parent) path[--count] = nodes[i].position;
	return true;
}

bool TraversalMap::findPath(const Point& start, const Point& goal, std::vector<Point>& path) const {
	return findPath(start, std::vector<Point>(1, goal), path) >= 0;
}

int TraversalMap::findWithin(const Point& start, int budget, std::vector<Point>& out) const {
	if(!canStand(start)) return 0;
	struct Entry {
		Point position;
		int cost;
	};
	const int width = m_grid->getWidth();
	const uint32_t mark = newVisitMark();
	m_stamp[start.x + (size_t)start.y * width] = mark;
	std::vector<Entry> queue(1, Entry{start, 0});
	std::vector<Point> moves;
	for(size_t head = 0; head < queue.size(); ++head) {
		const Entry e = queue[head];
		out.push_back(e.position);
		moves.clear();
		getMoves(e.position, moves);
		for(const Point& m : moves) {
			if(!m_grid->inBounds(m)) continue;
			uint32_t& stamp = m_stamp[m.x + (size_t)m.y * width];
			if(stamp == mark) continue;
			stamp = mark;
			const int cost = e.cost + std::abs(e.position.x - m.x) + std::abs(e.position.y - m.y);
			if(cost < budget) queue.push_back(Entry{m, cost});
		}
	}
	return (int)out.size();
}
