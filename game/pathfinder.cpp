// Path search over the moves of a traversal map.
// findPath is a greedy best-first search: a node's cost is its parent's cost plus the move's
// length plus its own distance to the nearest goal, and a generated goal gets cost -1 so that
// it comes first and ends the search. The open list is a binary heap ordered by cost and then
// by the order of creation, which fixes the order among equal costs; a node whose cost rises
// gets a fresh heap entry and its older entries are skipped when they come up. The nearest-goal
// distance comes from a 2-d tree of the goals, which gives the same float as a scan of all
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
	Point nearest; // a goal at distance h
};

struct HeapEntry {
	float cost;
	int id;
	// std::priority_queue keeps the greatest first: the smallest cost, then the oldest node
	bool operator<(const HeapEntry& o) const { return cost > o.cost || (cost == o.cost && id > o.id); }
};

// Nearest goal by squared distance: a scan for a few goals, a 2-d tree for many
class GoalIndex {
public:
	explicit GoalIndex(const std::vector<Point>& goals) : m_tree(goals) {
		if(m_tree.size() > LINEAR_LIMIT) build(0, (int)m_tree.size(), 0);
	}

	// The squared distance to the nearest goal, which goes to nearest. A goal near p given as
	// nearest to start with spares the tree most of its branches: neighbouring tiles mostly
	// share their nearest goal.
	int64_t nearestSquared(const Point& p, Point& nearest) const {
		int64_t best = squared(p, nearest);
		if(m_tree.size() <= LINEAR_LIMIT) {
			for(const Point& g : m_tree)
				if(squared(p, g) < best) best = squared(p, g), nearest = g;
		} else {
			int64_t offset[2] = {0, 0};
			search(p, 0, (int)m_tree.size(), 0, 0, offset, best, nearest);
		}
		return best;
	}
	const Point& anyGoal() const { return m_tree[0]; }

private:
	static const size_t LINEAR_LIMIT = 24;
	static int64_t squared(const Point& a, const Point& b) {
		const int64_t dx = a.x - b.x, dy = a.y - b.y;
		return dx * dx + dy * dy;
	}

	// The median of [begin, end) along the axis goes to the middle, smaller ones before it
	void build(int begin, int end, int axis) {
		if(end - begin <= 1) return;
		const int mid = (begin + end) / 2;
		std::nth_element(m_tree.begin() + begin, m_tree.begin() + mid, m_tree.begin() + end,
		                 [axis](const Point& a, const Point& b) { return axis ? a.y < b.y : a.x < b.x; });
		build(begin, mid, axis ^ 1);
		build(mid + 1, end, axis ^ 1);
	}

	// bound is the squared distance from p to the part of the plane the subtree covers, made
	// of the distances to its splitting lines along each axis in offset
	void search(const Point& p, int begin, int end, int axis, int64_t bound, int64_t* offset, int64_t& best,
	            Point& nearest) const {
		if(begin >= end) return;
		const int mid = (begin + end) / 2;
		const Point& m = m_tree[mid];
		const int64_t here = squared(p, m);
		if(here < best) best = here, nearest = m;
		const int64_t d = axis ? (int64_t)p.y - m.y : (int64_t)p.x - m.x;
		// The near side first; the far side only when it may hold a goal nearer than best
		const int nearBegin = d < 0 ? begin : mid + 1, nearEnd = d < 0 ? mid : end;
		const int farBegin = d < 0 ? mid + 1 : begin, farEnd = d < 0 ? end : mid;
		search(p, nearBegin, nearEnd, axis ^ 1, bound, offset, best, nearest);
		const int64_t old = offset[axis];
		const int64_t farBound = bound - old * old + d * d;
		if(farBound < best) {
			offset[axis] = d;
			search(p, farBegin, farEnd, axis ^ 1, farBound, offset, best, nearest);
			offset[axis] = old;
		}
	}

	std::vector<Point> m_tree;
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
	nodes.reserve(4096);
	nodes.push_back(Node{start, -1, 0.0f, 0.0f, true, index.anyGoal()});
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
			Point nearest = nodes[top.id].nearest;
			const float h = known ? nodes[m_slot[tile]].h : std::sqrt((float)index.nearestSquared(m, nearest));
			const float cost = h == 0 ? -1.0f : base + step + h;
			if(!known) {
				m_stamp[tile] = mark;
				m_slot[tile] = (int)nodes.size();
				open.push(HeapEntry{cost, (int)nodes.size()});
				nodes.push_back(Node{m, top.id, cost, h, true, nearest});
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
