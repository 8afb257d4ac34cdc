// Path search over the moves of a traversal map.
// findPath is a greedy best-first search: a node's cost is its parent's cost plus the move's
// length plus its own distance to the nearest goal, and a generated goal gets cost -1 so that
// it comes first and ends the search. The open list is a binary heap ordered by cost and then
// by the order of creation, which fixes the order among equal costs; a node whose cost rises
// gets a fresh heap entry and its older entries are skipped when they come up. The nearest-goal
// distance comes from a bucket grid of the goals, which gives the same float as a scan of all
// of them because the square root is monotonic and the squared distances are exact.
#include "game/traversal.h"
#include "game/tilemap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>

namespace {
struct Node {
	Point position;
	int parent; // -1 for the start
	float cost;
	float h;
	bool open;
};

struct HeapEntry {
	float cost;
	int id;
	// std::priority_queue keeps the greatest first: the smallest cost, then the oldest node
	bool operator<(const HeapEntry& o) const { return cost > o.cost || (cost == o.cost && id > o.id); }
};

// Nearest goal by squared distance, over buckets of BUCKET x BUCKET tiles
class GoalIndex {
public:
	explicit GoalIndex(const std::vector<Point>& goals) : m_goals(goals) {
		if(goals.size() <= LINEAR_LIMIT) return;
		m_min = m_max = goals[0];
		for(const Point& g : goals) {
			m_min.x = std::min(m_min.x, g.x), m_min.y = std::min(m_min.y, g.y);
			m_max.x = std::max(m_max.x, g.x), m_max.y = std::max(m_max.y, g.y);
		}
		m_columns = (m_max.x - m_min.x) / BUCKET + 1;
		m_rows = (m_max.y - m_min.y) / BUCKET + 1;
		m_start.assign(m_columns * m_rows + 1, 0);
		for(const Point& g : goals) ++m_start[bucketOf(g) + 1];
		for(size_t i = 1; i < m_start.size(); ++i) m_start[i] += m_start[i - 1];
		m_sorted.resize(goals.size());
		std::vector<int> fill(m_start.begin(), m_start.end() - 1);
		for(const Point& g : goals) m_sorted[fill[bucketOf(g)]++] = g;
	}

	int64_t nearestSquared(const Point& p) const {
		int64_t best = INT64_MAX;
		if(m_goals.size() <= LINEAR_LIMIT) {
			for(const Point& g : m_goals) best = std::min(best, squared(p, g));
			return best;
		}
		const int bx = std::clamp((p.x - m_min.x) / BUCKET, 0, m_columns - 1);
		const int by = std::clamp((p.y - m_min.y) / BUCKET, 0, m_rows - 1);
		const int rings = std::max(std::max(bx, m_columns - 1 - bx), std::max(by, m_rows - 1 - by));
		for(int r = 0; r <= rings; ++r) {
			// Buckets of ring r lie at least (r - 1) * BUCKET + 1 tiles away along one axis
			const int64_t reach = (int64_t)(r - 1) * BUCKET;
			if(r > 0 && best <= reach * reach) break;
			for(int y = by - r; y <= by + r; ++y) {
				if(y < 0 || y >= m_rows) continue;
				const bool edgeRow = y == by - r || y == by + r;
				for(int x = bx - r; x <= bx + r; x += edgeRow ? 1 : 2 * r) {
					if(x >= 0 && x < m_columns) {
						const int b = x + y * m_columns;
						for(int i = m_start[b]; i < m_start[b + 1]; ++i) best = std::min(best, squared(p, m_sorted[i]));
					}
					if(r == 0) break;
				}
			}
		}
		return best;
	}

private:
	static const size_t LINEAR_LIMIT = 24;
	static const int BUCKET = 8;
	static int64_t squared(const Point& a, const Point& b) {
		const int64_t dx = a.x - b.x, dy = a.y - b.y;
		return dx * dx + dy * dy;
	}
	int bucketOf(const Point& g) const { return (g.x - m_min.x) / BUCKET + (g.y - m_min.y) / BUCKET * m_columns; }

	const std::vector<Point>& m_goals;
	Point m_min, m_max;
	int m_columns = 0, m_rows = 0;
	std::vector<int> m_start;
	std::vector<Point> m_sorted;
};
} // namespace

int TraversalMap::findPath(const Point& start, const std::vector<Point>& goals, std::vector<Point>& path) const {
	if(!isAccessible(start)) return -1;
	std::vector<Point> candidates;
	for(size_t i = 0; i < goals.size(); ++i) {
		if(goals[i] == start) return (int)i;
		if(isAccessible(goals[i])) candidates.push_back(goals[i]);
	}
	if(candidates.empty()) return -1;
	const GoalIndex index(candidates);

	const int width = m_grid->getWidth();
	const uint32_t mark = newVisitMark();
	if(m_slot.size() != m_flags.size()) m_slot.assign(m_flags.size(), -1);

	std::vector<Node> nodes;
	nodes.push_back(Node{start, -1, 0.0f, 0.0f, true});
	std::priority_queue<HeapEntry> open;
	open.push(HeapEntry{0.0f, 0});
	std::vector<Point>& moves = m_moves;

	int goal = -1;
	while(!open.empty()) {
		const HeapEntry top = open.top();
		if(!nodes[top.id].open || top.cost != nodes[top.id].cost) {
			open.pop(); // superseded by a later entry with a higher cost
			continue;
		}
		if(top.cost < 0) {
			goal = top.id;
			break;
		}
		open.pop();
		nodes[top.id].open = false;
		const Point from = nodes[top.id].position;
		const float base = nodes[top.id].cost;
		moves.clear();
		getMoves(from, moves);
		for(const Point& m : moves) {
			if(!m_grid->inBounds(m)) continue;
			const float step = (float)(std::abs(from.x - m.x) + std::abs(from.y - m.y));
			const size_t tile = m.x + (size_t)m.y * width;
			const bool known = m_stamp[tile] == mark;
			const float h = known ? nodes[m_slot[tile]].h : std::sqrt((float)index.nearestSquared(m));
			const float cost = h == 0 ? -1.0f : base + step + h;
			if(!known) {
				m_stamp[tile] = mark;
				m_slot[tile] = (int)nodes.size();
				open.push(HeapEntry{cost, (int)nodes.size()});
				nodes.push_back(Node{m, top.id, cost, h, true});
			} else {
				Node& existing = nodes[m_slot[tile]];
				if(cost > existing.cost) {
					existing.cost = cost;
					if(existing.open) open.push(HeapEntry{cost, m_slot[tile]});
				}
			}
		}
	}
	if(goal < 0) return -1;

	size_t count = 0;
	for(int i = goal; i >= 0; i = nodes[i].parent) ++count;
	path.resize(count);
	for(int i = goal; i >= 0; i = nodes[i].parent) path[--count] = nodes[i].position;
	for(size_t i = 0; i < goals.size(); ++i)
		if(goals[i] == path.back()) return (int)i;
	return -1;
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
