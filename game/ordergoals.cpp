#include "game/ordergoals.h"

#include "game/character.h"
#include "game/digoverlay.h"
#include "game/tilemap.h"
#include "game/world.h"

#include <algorithm>
#include <cmath>

namespace {
inline int64_t squared(const Point& a, int x, int y) {
	const int64_t dx = a.x - x, dy = a.y - y;
	return dx * dx + dy * dy;
}

inline int bitCount(uint16_t bits) { return __builtin_popcount(bits); }

// An edit box larger than this is cheaper to answer by collecting every order afresh
const int64_t MAX_EDIT_AREA = 1 << 16;
} // namespace

OrderGoals::OrderGoals(const World* world, TraversalMap* map)
    : m_world(world), m_grid(world->getTileGrid()), m_overlay(world->getDigOverlay()), m_map(map) {
	m_width = m_grid->getWidth();
	m_height = m_grid->getHeight();
	m_blocksPerRow = (m_width + (1 << BLOCK_BITS) - 1) >> BLOCK_BITS;
	m_blockRows = (m_height + (1 << BLOCK_BITS) - 1) >> BLOCK_BITS;
	m_blocks.resize((size_t)m_blocksPerRow * m_blockRows);
	m_wordsPerRow = (m_blocksPerRow + 63) / 64;
	m_filled.assign((size_t)m_wordsPerRow * m_blockRows, 0);
	m_hasOrder.assign(((size_t)m_width * m_height + 63) / 64, 0);
}

// ---------------------------------------------------------------------------------------------
// Keeping the orders

void OrderGoals::update() {
	const uint32_t *orderBegin, *orderEnd, *flagBegin, *flagEnd;
	m_boxes.clear();
	const bool listed = m_known && m_overlay->getChangesSince(m_overlaySeen, orderBegin, orderEnd) &&
	                    m_map->getChangesSince(m_mapSeen, flagBegin, flagEnd) &&
	                    m_grid->getEditsSince(m_gridSeen, m_boxes);
	bool again = !listed;
	if(listed) {
		// The tiles whose order may have changed: an order reads its own byte and REACHABLE
		// bit, the ACCESSIBLE bits of its positions, and the kinds around its positions
		m_dirty.clear();
		m_dirty.insert(m_dirty.end(), orderBegin, orderEnd);
		const Point* offsets = TraversalMap::getWorkOffsets();
		for(const uint32_t* c = flagBegin; c != flagEnd; ++c) {
			m_dirty.push_back(*c);
			const Point p((int)(*c % m_width), (int)(*c / m_width));
			for(int i = 0; i < TraversalMap::WORK_OFFSET_COUNT; ++i) {
				const Point t = p - offsets[i];
				if(m_grid->inBounds(t)) m_dirty.push_back(t.x + (uint32_t)t.y * m_width);
			}
		}
		for(const Rect& r : m_boxes) {
			// An order reads the kinds from two columns left to two right of it and from two rows
			// below to one above: a kind at c concerns no order outside this box around c
			const int x0 = std::max(r.x - 2, 0), x1 = std::min(r.x + r.w + 2, m_width);
			const int y0 = std::max(r.y - 4, 0), y1 = std::min(r.y + r.h + 3, m_height);
			if((int64_t)(x1 - x0) * (y1 - y0) > MAX_EDIT_AREA) {
				again = true;
				break;
			}
			for(int y = y0; y < y1; ++y)
				for(int x = x0; x < x1; ++x) {
					const uint32_t i = x + (uint32_t)y * m_width;
					if(DigOverlay::isWorkOrder(m_overlay->getOrderByte(x, y)) || hasOrder(i)) m_dirty.push_back(i);
				}
		}
		if(!again) {
			std::sort(m_dirty.begin(), m_dirty.end());
			m_dirty.erase(std::unique(m_dirty.begin(), m_dirty.end()), m_dirty.end());
			for(uint32_t i : m_dirty) refresh(i);
		}
	}
	if(again) rebuild();
	m_overlaySeen = m_overlay->getRevision();
	m_mapSeen = m_map->getRevision();
	m_gridSeen = m_grid->getEditCount();
	m_known = true;
}

void OrderGoals::rebuild() {
	++m_rebuilds;
	m_orders.forEach([&](uint32_t index, const Order& o) {
		const Point tile((int)(index % m_width), (int)(index / m_width));
		for(int i = 0; i < TraversalMap::WORK_OFFSET_COUNT; ++i)
			if(o.offsets >> i & 1) {
				const Point p = tile + TraversalMap::getWorkOffsets()[i];
				block(p.x, p.y).clear();
			}
	});
	std::fill(m_filled.begin(), m_filled.end(), 0);
	m_orders.clear();
	std::fill(m_hasOrder.begin(), m_hasOrder.end(), 0);
	m_held.clear();
	m_positions = 0;
	m_collected.clear();
	m_overlay->collectReachableOrders(m_map, m_collected);
	for(const Point& t : m_collected) setOrder(t.x + (uint32_t)t.y * m_width, true, m_map->getWorkPositionBits(t.x, t.y));
}

void OrderGoals::refresh(uint32_t index) {
	const int x = (int)(index % m_width), y = (int)(index / m_width);
	const bool present = DigOverlay::isWorkOrder(m_overlay->getOrderByte(x, y)) && m_map->isReachable(x, y);
	setOrder(index, present, present ? m_map->getWorkPositionBits(x, y) : 0);
}

void OrderGoals::setOrder(uint32_t index, bool present, uint16_t offsets) {
	const Point tile((int)(index % m_width), (int)(index / m_width));
	if(!present && !hasOrder(index)) return;
	Order* found = m_orders.find(index);
	if(!found) {
		if(!present) return;
		m_hasOrder[index >> 6] |= (uint64_t)1 << (index & 63);
		Order& o = m_orders.insert(index);
		o.offsets = offsets;
		o.held = -1;
		const Character* holder = m_world->getReservation(tile);
		if(holder) {
			o.held = (int32_t)m_held.size();
			m_held.push_back(Held{index, tile, holder, bitCount(offsets)});
		}
		addGoals(tile, offsets, 1, holder ? 1 : 0);
		m_positions += bitCount(offsets);
		return;
	}
	Order& o = *found;
	if(present && o.offsets == offsets) return;
	const int held = o.held >= 0 ? 1 : 0;
	addGoals(tile, o.offsets, -1, -held);
	m_positions -= bitCount(o.offsets);
	if(!present) {
		if(held) dropHeld(o);
		m_orders.erase(index);
		m_hasOrder[index >> 6] &= ~((uint64_t)1 << (index & 63));
		return;
	}
	o.offsets = offsets;
	addGoals(tile, offsets, 1, held);
	m_positions += bitCount(offsets);
	if(held) m_held[o.held].positions = bitCount(offsets);
}

void OrderGoals::setHolder(const Point& tile, const Character* holder) {
	if(!m_grid->inBounds(tile) || !hasOrder(tile.x + (uint32_t)tile.y * m_width)) return;
	const uint32_t index = tile.x + (uint32_t)tile.y * m_width;
	Order* found = m_orders.find(index);
	if(!found) return;
	Order& o = *found;
	if(holder && o.held >= 0) {
		m_held[o.held].holder = holder;
	} else if(holder) {
		o.held = (int32_t)m_held.size();
		m_held.push_back(Held{index, tile, holder, bitCount(o.offsets)});
		addGoals(tile, o.offsets, 0, 1);
	} else if(o.held >= 0) {
		dropHeld(o);
		addGoals(tile, o.offsets, 0, -1);
	}
}

void OrderGoals::dropHeld(Order& o) {
	const int32_t slot = o.held;
	o.held = -1;
	if((size_t)slot + 1 != m_held.size()) {
		m_held[slot] = m_held.back();
		m_orders.find(m_held[slot].index)->held = slot;
	}
	m_held.pop_back();
}

void OrderGoals::addGoals(const Point& tile, uint16_t offsets, int orders, int held) {
	for(int i = 0; i < TraversalMap::WORK_OFFSET_COUNT; ++i) {
		if(!(offsets >> i & 1)) continue;
		const Point p = tile + TraversalMap::getWorkOffsets()[i];
		std::vector<Goal>& b = block(p.x, p.y);
		auto g = std::find_if(b.begin(), b.end(), [&](const Goal& e) { return e.x == p.x && e.y == p.y; });
		const size_t word = (size_t)(p.y >> BLOCK_BITS) * m_wordsPerRow + (p.x >> BLOCK_BITS >> 6);
		const uint64_t bit = (uint64_t)1 << ((p.x >> BLOCK_BITS) & 63);
		if(g == b.end()) {
			if(b.capacity() == 0) b.reserve(8);
			b.push_back(Goal{p.x, p.y, 0, 0, 0, false});
			g = b.end() - 1;
			m_filled[word] |= bit;
		}
		g->orders = (uint16_t)(g->orders + orders);
		g->held = (uint16_t)(g->held + held);
		if(g->orders == 0) {
			*g = b.back();
			b.pop_back();
			if(b.empty()) m_filled[word] &= ~bit;
		}
	}
}

const OrderGoals::Goal* OrderGoals::findGoal(int x, int y) const {
	if(!m_grid->inBounds(x, y)) return nullptr;
	const std::vector<Goal>& b = m_blocks[(size_t)(x >> BLOCK_BITS) + (size_t)(y >> BLOCK_BITS) * m_blocksPerRow];
	for(const Goal& g : b)
		if(g.x == x && g.y == y) return &g;
	return nullptr;
}

// ---------------------------------------------------------------------------------------------
// One worker's goals

size_t OrderGoals::setWorker(const Character* worker, float margin) {
	m_worker = worker;
	m_margin = margin;
	if(++m_mark == 0) {
		for(std::vector<Goal>& b : m_blocks)
			for(Goal& g : b) g.mark = 0;
		m_mark = 1;
	}
	size_t count = m_positions;
	for(const Held& h : m_held)
		if(!takes(h)) count -= h.positions;
	return count;
}

bool OrderGoals::takes(const Held& h) const {
	return World::isCloser(h.tile, h.holder, m_worker, m_margin);
}

bool OrderGoals::isLive(const Goal& g) const {
	if(g.orders > g.held) return true;
	if(g.mark == m_mark) return g.live;
	// Every order it serves is held: it is a goal when the worker may take one of them
	bool live = false;
	for(int i = 0; i < TraversalMap::WORK_OFFSET_COUNT && !live; ++i) {
		const Point t = Point(g.x, g.y) - TraversalMap::getWorkOffsets()[i];
		if(!m_grid->inBounds(t) || !hasOrder(t.x + (uint32_t)t.y * m_width)) continue;
		const Order* o = m_orders.find(t.x + (uint32_t)t.y * m_width);
		if(!o || !(o->offsets >> i & 1)) continue;
		live = o->held < 0 || takes(m_held[o->held]);
	}
	g.mark = m_mark;
	g.live = live;
	return live;
}

bool OrderGoals::isGoal(const Point& p) const {
	const Goal* g = findGoal(p.x, p.y);
	return g && isLive(*g);
}

// Rows of blocks outwards from the one of p, each from the bitmap of the blocks that hold goals
// and only as wide as the best distance so far allows; a row k blocks away lies at least
// 8 (k - 1) + 1 tiles from p, so the rows end once that reaches the best distance. The width is
// worked out once for each best distance rather than for each row: a block that the narrower
// width of a row would leave out lies too far across to hold a nearer goal, which the test of
// its horizontal distance finds before any of its goals is looked at.
int64_t OrderGoals::nearestSquared(const Point& p, Point& nearest) const {
	const int size = 1 << BLOCK_BITS;
	int64_t best = nearest.x >= 0 ? squared(p, nearest.x, nearest.y) : INT64_MAX;
	const int by = p.y >> BLOCK_BITS;
	// The blocks holding columns less than the best distance across from p
	int first = 0, last = m_blocksPerRow - 1;
	int64_t boundFor = INT64_MAX;
	auto bound = [&]() {
		if(best == boundFor) return;
		boundFor = best;
		const int64_t reach = (int64_t)std::sqrt((double)best) + 1;
		first = (int)std::max<int64_t>(0, (p.x - reach) >> BLOCK_BITS);
		last = (int)std::min<int64_t>(m_blocksPerRow - 1, (p.x + reach) >> BLOCK_BITS);
	};
	auto row = [&](int cy) {
		const int ly = cy * size;
		const int64_t dy = p.y < ly ? ly - p.y : p.y >= ly + size ? p.y - (ly + size - 1) : 0;
		if(dy * dy >= best) return;
		bound();
		const uint64_t* words = &m_filled[(size_t)cy * m_wordsPerRow];
		for(int w = first >> 6; w <= last >> 6; ++w) {
			uint64_t bits = words[w];
			if(w == first >> 6) bits &= ~(uint64_t)0 << (first & 63);
			if(w == last >> 6 && (last & 63) != 63) bits &= ((uint64_t)1 << ((last & 63) + 1)) - 1;
			for(; bits; bits &= bits - 1) {
				const int cx = w * 64 + __builtin_ctzll(bits);
				const int lx = cx * size;
				const int64_t dx = p.x < lx ? lx - p.x : p.x >= lx + size ? p.x - (lx + size - 1) : 0;
				if(dx * dx + dy * dy >= best) continue;
				for(const Goal& g : m_blocks[(size_t)cx + (size_t)cy * m_blocksPerRow]) {
					const int64_t d = squared(p, g.x, g.y);
					if(d < best && isLive(g)) {
						best = d;
						nearest = Point(g.x, g.y);
					}
				}
			}
		}
	};
	row(by);
	for(int k = 1; by - k >= 0 || by + k < m_blockRows; ++k) {
		const int64_t gap = (int64_t)(k - 1) * size + 1;
		if(gap * gap >= best) break;
		if(by - k >= 0) row(by - k);
		if(by + k < m_blockRows) row(by + k);
	}
	return best;
}

// ---------------------------------------------------------------------------------------------

void OrderGoals::getOrders(std::vector<Point>& orders, std::vector<uint32_t>& firstPosition,
                           std::vector<Point>& positions) const {
	const int chunk = m_overlay->getChunkSize();
	std::vector<Point> sorted;
	m_orders.forEach([&](uint32_t index, const Order&) { sorted.push_back(Point((int)(index % m_width), (int)(index / m_width))); });
	std::sort(sorted.begin(), sorted.end(), [chunk](const Point& a, const Point& b) {
		const Point ca(a.x / chunk, a.y / chunk), cb(b.x / chunk, b.y / chunk);
		return ca < cb || (ca == cb && a < b);
	});
	for(const Point& t : sorted) {
		orders.push_back(t);
		firstPosition.push_back((uint32_t)positions.size());
		const uint16_t offsets = m_orders.find(t.x + (uint32_t)t.y * m_width)->offsets;
		for(int i = 0; i < TraversalMap::WORK_OFFSET_COUNT; ++i)
			if(offsets >> i & 1) positions.push_back(t + TraversalMap::getWorkOffsets()[i]);
	}
	firstPosition.push_back((uint32_t)positions.size());
}

// ---------------------------------------------------------------------------------------------

OrderGoals::Order* OrderGoals::OrderTable::find(uint32_t key) {
	if(m_slots.empty()) return nullptr;
	const size_t mask = m_slots.size() - 1;
	for(size_t i = home(key);; i = (i + 1) & mask) {
		Slot& s = m_slots[i];
		if(s.key == key) return &s.order;
		if(s.key == EMPTY) return nullptr;
	}
}

OrderGoals::Order& OrderGoals::OrderTable::insert(uint32_t key) {
	if(2 * (m_size + 1) > m_slots.size()) grow();
	const size_t mask = m_slots.size() - 1;
	size_t i = home(key);
	while(m_slots[i].key != EMPTY) i = (i + 1) & mask;
	m_slots[i].key = key;
	++m_size;
	return m_slots[i].order;
}

void OrderGoals::OrderTable::erase(uint32_t key) {
	if(m_slots.empty()) return;
	const size_t mask = m_slots.size() - 1;
	size_t i = home(key);
	while(m_slots[i].key != key) {
		if(m_slots[i].key == EMPTY) return;
		i = (i + 1) & mask;
	}
	// Entries after the hole that would no longer be found move back into it
	for(size_t j = (i + 1) & mask; m_slots[j].key != EMPTY; j = (j + 1) & mask) {
		const size_t h = home(m_slots[j].key);
		// j's entry may fill the hole when its home is not in the run (i, j]
		if(((j - h) & mask) >= ((j - i) & mask)) {
			m_slots[i] = m_slots[j];
			i = j;
		}
	}
	m_slots[i].key = EMPTY;
	--m_size;
}

void OrderGoals::OrderTable::clear() {
	for(Slot& s : m_slots) s.key = EMPTY;
	m_size = 0;
}

void OrderGoals::OrderTable::grow() {
	std::vector<Slot> old;
	old.swap(m_slots);
	const size_t capacity = old.empty() ? 64 : 2 * old.size();
	m_slots.assign(capacity, Slot{EMPTY, Order()});
	m_shift = 32 - __builtin_ctzll(capacity);
	m_size = 0;
	for(const Slot& s : old)
		if(s.key != EMPTY) insert(s.key) = s.order;
}
