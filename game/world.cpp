#include "game/world.h"

#include "base/src/log.h"
#include "base/src/random.h"
#include "game/character.h"
#include "game/digoverlay.h"
#include "game/gameglobals.h"
#include "game/item.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "game/visibilitymap.h"
#include "script/names.h"
#include "script/variable.h"
#include "src/gui/any.h"
#include "src/gui/root.h"
#include "src/gui/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// A flood reads the cells from 3 columns left to 3 right and 4 rows below to 5 above each tile
// it visits, so a changed cell can only alter a map with a visited tile in this box around it
const int READ_LEFT = 3, READ_RIGHT = 3, READ_BELOW = 4, READ_ABOVE = 5;
// Reuse a map for a new start only when the old start is found this close; a longer search
// costs about what a flood does
const size_t REUSE_SEARCH_BUDGET = 2048;
const size_t MAX_FORGOTTEN_CELLS = 1024;

bool openCell(const TileGrid& grid, int x, int y) { return grid.getKind(x, y) <= TileGrid::EMPTY; }
bool slopeCell(const TileGrid& grid, int x, int y) { return grid.getKind(x, y) == TileGrid::SLOPE; }

// The neighbours the flagging rules of a flood visiting (x, y) mark REACHABLE, as bits
// (dx + 1) + 3 * (dy + 1)
uint16_t flaggedAround(const TileGrid& grid, int x, int y) {
	auto open = [&](int dx, int dy) { return openCell(grid, x + dx, y + dy); };
	auto slope = [&](int dx, int dy) { return slopeCell(grid, x + dx, y + dy); };
	uint16_t bits = 0;
	auto flag = [&](int dx, int dy) { bits |= (uint16_t)(1u << ((dx + 1) + 3 * (dy + 1))); };
	const bool onSlope = slope(0, 0);
	if(onSlope) flag(0, 0);
	if(!onSlope || open(1, 0)) flag(1, 0);
	if(!onSlope || open(-1, 0)) flag(-1, 0);
	const bool slopeAbove = slope(0, 1);
	if(!slopeAbove || open(1, 1)) flag(1, 1);
	if(!slopeAbove || open(-1, 1)) flag(-1, 1);
	if(slopeAbove) flag(0, 1);
	if(open(0, 0)) flag(0, -1);
	if(open(-1, 0)) flag(-1, -1);
	if(open(1, 0)) flag(1, -1);
	for(int up = 1; up <= 2; ++up) {
		if(!open(0, up)) break;
		const int r = up + 1;
		flag(0, r);
		if(open(1, r) && (slope(0, r) || slope(-1, r - 1))) flag(1, r);
		if(open(-1, r) && (slope(0, r) || slope(1, r - 1))) flag(-1, r);
		if(open(0, r) || open(-1, r - 1)) flag(-1, r);
		if(open(0, r) || open(1, r - 1)) flag(1, r);
	}
	return bits;
}

// Whether the flagging rules of a flood that visits (x, y) set REACHABLE on (tx, ty)
bool flagsTile(const TileGrid& grid, int x, int y, int tx, int ty) {
	const int dx = tx - x, dy = ty - y;
	if(dx < -1 || dx > 1 || dy < -1 || dy > 3) return false;
	return (flaggedAround(grid, x, y) >> ((dx + 1) + 3 * (dy + 1))) & 1;
}
} // namespace

World::World(TileGrid* grid, DigOverlay* overlay, VisibilityMap* visibility)
    : m_grid(grid), m_overlay(overlay), m_visibility(visibility) {}

World::~World() { clear(); }

void World::clear() {
	for(MapEntry& e : m_maps) {
		if(m_overlay) m_overlay->removeTraversalMap(e.map);
		delete e.map;
	}
	m_maps.clear();
	m_floodCache.clear();
	// A new or loaded world changes every tile: start the refresh's knowledge afresh
	m_kindSnapshot.clear();
	m_rules.clear();
	// A worker's destructor must not reach back into lists that are being emptied
	std::vector<Character*> workers;
	workers.swap(m_characters);
	std::vector<Item*> equipment, gold;
	equipment.swap(m_equipmentItems);
	gold.swap(m_goldItems);
	m_reservations.clear();
	for(Character* c : workers) delete c;
	for(Item* i : equipment) delete i;
	for(Item* i : gold) delete i;
	m_pendingActivations.clear();
	m_pendingDeactivations.clear();
	m_markers.clear();
	m_reservations.clear();
	if(m_overlay) m_overlay->clear();
}

void World::addCharacter(Character* worker) { m_characters.push_back(worker); }

// ---------------------------------------------------------------------------------------------
// Traversal maps

const World::TileRules& World::rulesAt(const TraversalMap& map, int x, int y) {
	TileRules& r = m_rules[x + (size_t)y * m_grid->getWidth()];
	if(!r.valid) {
		uint64_t forward, mirrored;
		map.getNeighbourhood(x, y, forward, mirrored);
		r.forward = r.mirrored = 0;
		const TraversalMove* moves = TraversalMap::getMoveTable();
		for(int i = 0; i < TraversalMap::MOVE_COUNT; ++i) {
			if((forward & moves[i].mask) == moves[i].value) r.forward |= 1ull << i;
			if((mirrored & moves[i].mask) == moves[i].value) r.mirrored |= 1ull << i;
		}
		r.flagged = flaggedAround(*m_grid, x, y);
		r.valid = true;
	}
	return r;
}

void World::forgetRulesAround(const Point& c) {
	const int w = m_grid->getWidth(), h = m_grid->getHeight();
	for(int y = std::max(0, c.y - READ_ABOVE); y <= std::min(h - 1, c.y + READ_BELOW); ++y)
		for(int x = std::max(0, c.x - READ_RIGHT); x <= std::min(w - 1, c.x + READ_LEFT); ++x) {
			TileRules& r = m_rules[x + (size_t)y * w];
			// The first look at a tile in this refresh sees the rules before the changes
			if(r.valid) m_oldRules.emplace(x + (size_t)y * w, r);
			r.valid = false;
		}
}

bool World::extendFlood(TraversalMap& map, FloodCache& cache, const std::vector<Point>& changed) {
	if(changed.empty() || changed.size() > MAX_FORGOTTEN_CELLS || !map.canStand(cache.start)) return false;
	const int width = m_grid->getWidth(), height = m_grid->getHeight();
	uint8_t* flags = map.getMutableFlagData();
	const TraversalMove* moves = TraversalMap::getMoveTable();
	// The visited tiles whose rules the changes may have altered
	std::vector<std::pair<Point, TileRules>> touched;
	for(const Point& c : changed)
		for(int y = std::max(0, c.y - READ_ABOVE); y <= std::min(height - 1, c.y + READ_BELOW); ++y)
			for(int x = std::max(0, c.x - READ_RIGHT); x <= std::min(width - 1, c.x + READ_LEFT); ++x) {
				if(!(flags[x + (size_t)y * width] & TraversalMap::ACCESSIBLE)) continue;
				auto old = m_oldRules.find(x + (size_t)y * width);
				if(old == m_oldRules.end()) return false;
				const TileRules& now = rulesAt(map, x, y);
				// A move lost can cut tiles off: only a new flood tells
				if((old->second.forward & ~now.forward) || (old->second.mirrored & ~now.mirrored)) return false;
				touched.push_back(std::make_pair(Point(x, y), old->second));
			}

	int64_t accessible = cache.accessible, reachable = cache.reachable;
	std::vector<size_t> recheck; // cells a touched tile stopped flagging
	auto flag = [&](int x, int y) {
		if(!m_grid->inBounds(x, y)) return;
		uint8_t& f = flags[x + (size_t)y * width];
		if(!(f & TraversalMap::REACHABLE)) {
			f |= TraversalMap::REACHABLE;
			++reachable;
		}
	};
	m_searchQueue.clear();
	auto visit = [&](const Point& d) {
		if(!m_grid->inBounds(d)) return;
		uint8_t& f = flags[d.x + (size_t)d.y * width];
		if(f & TraversalMap::ACCESSIBLE) return;
		f |= TraversalMap::ACCESSIBLE;
		++accessible;
		m_searchQueue.push_back(d);
	};
	auto follow = [&](const Point& t, uint64_t forward, uint64_t mirrored) {
		for(uint64_t bits = mirrored; bits; bits &= bits - 1) {
			const TraversalMove& m = moves[__builtin_ctzll(bits)];
			visit(Point(t.x - m.dx, t.y + m.dy));
		}
		for(uint64_t bits = forward; bits; bits &= bits - 1) {
			const TraversalMove& m = moves[__builtin_ctzll(bits)];
			visit(Point(t.x + m.dx, t.y + m.dy));
		}
	};
	for(const auto& t : touched) {
		const TileRules& now = rulesAt(map, t.first.x, t.first.y);
		for(uint16_t bits = now.flagged & ~t.second.flagged; bits; bits &= bits - 1) {
			const int b = __builtin_ctz(bits);
			flag(t.first.x + b % 3 - 1, t.first.y + b / 3 - 1);
		}
		for(uint16_t bits = t.second.flagged & ~now.flagged; bits; bits &= bits - 1) {
			const int b = __builtin_ctz(bits);
			const int x = t.first.x + b % 3 - 1, y = t.first.y + b / 3 - 1;
			if(m_grid->inBounds(x, y)) recheck.push_back(x + (size_t)y * width);
		}
		follow(t.first, now.forward & ~t.second.forward, now.mirrored & ~t.second.mirrored);
	}
	// The tiles the new moves reach, flooded as the full flood would
	for(size_t head = 0; head < m_searchQueue.size(); ++head) {
		const Point t = m_searchQueue[head];
		const TileRules& r = rulesAt(map, t.x, t.y);
		for(uint16_t bits = r.flagged; bits; bits &= bits - 1) {
			const int b = __builtin_ctz(bits);
			flag(t.x + b % 3 - 1, t.y + b / 3 - 1);
		}
		follow(t, r.forward, r.mirrored);
	}
	// A cell no longer flagged by a touched tile keeps REACHABLE only when another visited tile
	// (or the start) still flags it
	for(size_t i : recheck) {
		uint8_t& f = flags[i];
		if(!(f & TraversalMap::REACHABLE)) continue;
		const int x = (int)(i % width), y = (int)(i / width);
		bool still = x == cache.start.x && y == cache.start.y;
		for(int ty = y - 3; ty <= y + 1 && !still; ++ty)
			for(int tx = x - 1; tx <= x + 1 && !still; ++tx) {
				if(!m_grid->inBounds(tx, ty) || !(flags[tx + (size_t)ty * width] & TraversalMap::ACCESSIBLE)) continue;
				still = (rulesAt(map, tx, ty).flagged >> ((x - tx + 1) + 3 * (y - ty + 1))) & 1;
			}
		if(!still) {
			f &= ~TraversalMap::REACHABLE;
			--reachable;
		}
	}
	cache.accessible = accessible;
	cache.reachable = reachable;
	// The map's own count changes only when it is handed out: a map no worker takes keeps the
	// count of its last flood, as it does when every map is flooded
	return true;
}

// A fresh stamp marks this search's tiles, so the marks never need clearing between searches
void World::beginSearch(size_t tileCount) {
	if(m_searchMark.size() != tileCount) {
		m_searchMark.assign(tileCount, 0);
		m_searchStamp = 0;
	}
	if(++m_searchStamp == 0) {
		std::fill(m_searchMark.begin(), m_searchMark.end(), 0);
		m_searchStamp = 1;
	}
}

void World::cachedFlood(TraversalMap& map, const Point& start) {
	if(!map.canStand(start)) return; // the flood leaves everything as it was
	const int width = m_grid->getWidth();
	const size_t n = (size_t)width * m_grid->getHeight();
	beginSearch(n);
	map.clear();
	uint8_t* flags = map.getMutableFlagData();
	int64_t reachable = 0;
	auto flag = [&](size_t i) {
		if(!(flags[i] & TraversalMap::REACHABLE)) {
			flags[i] |= TraversalMap::REACHABLE;
			++reachable;
		}
	};
	const TraversalMove* moves = TraversalMap::getMoveTable();
	const int height = m_grid->getHeight();
	ptrdiff_t flagOffset[15];
	for(int b = 0; b < 15; ++b) flagOffset[b] = (ptrdiff_t)(b % 3 - 1) + (ptrdiff_t)(b / 3 - 1) * width;
	m_searchQueue.clear();
	m_searchQueue.push_back(start);
	m_searchMark[start.x + (size_t)start.y * width] = m_searchStamp;
	flag(start.x + (size_t)start.y * width);
	for(size_t head = 0; head < m_searchQueue.size(); ++head) {
		const Point t = m_searchQueue[head];
		flags[t.x + (size_t)t.y * width] |= TraversalMap::ACCESSIBLE;
		const TileRules& r = rulesAt(map, t.x, t.y);
		const size_t ti = t.x + (size_t)t.y * width;
		// A tile with every flagged neighbour inside the grid (all but a damaged border)
		// needs no test per neighbour
		const bool inside = t.x >= 1 && t.x < width - 1 && t.y >= 1 && t.y + 3 < height;
		for(uint16_t bits = r.flagged; bits; bits &= bits - 1) {
			const int b = __builtin_ctz(bits);
			if(inside) {
				flag((size_t)((ptrdiff_t)ti + flagOffset[b]));
			} else {
				const int x = t.x + b % 3 - 1, y = t.y + b / 3 - 1;
				if(m_grid->inBounds(x, y)) flag(x + (size_t)y * width);
			}
		}
		for(int side = 0; side < 2; ++side) {
			for(uint64_t bits = side ? r.forward : r.mirrored; bits; bits &= bits - 1) {
				const TraversalMove& m = moves[__builtin_ctzll(bits)];
				const Point d(side ? t.x + m.dx : t.x - m.dx, t.y + m.dy);
				if(!m_grid->inBounds(d)) continue;
				uint32_t& mark = m_searchMark[d.x + (size_t)d.y * width];
				if(mark == m_searchStamp) continue;
				mark = m_searchStamp;
				m_searchQueue.push_back(d);
			}
		}
	}
	map.setAccessibleCount((int64_t)m_searchQueue.size());
	logPrint("Traversal: %d accessible, %d reachable\n", (int)m_searchQueue.size(), (int)reachable);
}

void World::floodMap(size_t index, const Point& tile) {
	TraversalMap* map = m_maps[index].map;
	// The kept rules hold while the grid is the snapshot the refresh compared it with
	const bool cached = m_fastRefresh && snapshotMatchesGrid();
	if(cached && m_rules.size() == m_kindSnapshot.size())
		cachedFlood(*map, tile);
	else
		map->flood(tile);
	++m_floodCount;
	FloodCache& cache = m_floodCache[index];
	cache = FloodCache();
	// The flags are a pure flood of the snapshot's kinds only when the grid still matches it
	// and the start was standable (otherwise the flood left the flags as they were)
	if(m_fastRefresh && map->isAccessible(tile) && snapshotMatchesGrid()) {
		cache.valid = true;
		cache.start = tile;
		cache.accessible = map->getAccessibleCount();
		const uint8_t* flags = map->getFlagData();
		const size_t n = (size_t)m_grid->getWidth() * m_grid->getHeight();
		for(size_t i = 0; i < n; ++i)
			if(flags[i] & TraversalMap::REACHABLE) ++cache.reachable;
	}
}

TraversalMap* World::getTraversalMap(const Point& tile, bool create, bool registerWithOverlay) {
	// The unset tile of a worker that was never placed lies in the solid border: no area
	if(tile.x == 0 && tile.y == 0) return nullptr;
	for(size_t i = 0; i < m_maps.size(); ++i) {
		MapEntry& e = m_maps[i];
		if(!((create && e.users == 0) || e.map->isAccessible(tile))) continue;
		if(e.users == 0) {
			floodMap(i, tile);
			if(registerWithOverlay && m_overlay) m_overlay->updateReachability();
		}
		e.users += 1;
		e.registered |= registerWithOverlay;
		return e.map;
	}
	if(!create) return nullptr;
	m_maps.push_back(MapEntry{new TraversalMap(m_grid), 1, registerWithOverlay});
	m_floodCache.push_back(FloodCache());
	floodMap(m_maps.size() - 1, tile);
	if(registerWithOverlay && m_overlay) {
		m_overlay->addTraversalMap(m_maps.back().map);
		m_overlay->updateReachability();
	}
	return m_maps.back().map;
}

void World::tileChanged(const Point& tile) { refreshArea(Rect(tile.x - 1, tile.y - 1, 3, 3)); }

void World::refreshArea(const Rect& area) {
	if(m_fastRefresh)
		refreshMapsFast();
	else
		refreshAllMaps();
	wakeItems(area);
	if(m_overlay) m_overlay->updateReachability();
}

void World::refreshAllMaps() {
	for(MapEntry& e : m_maps) {
		e.map->clear();
		e.users = 0;
	}
	for(FloodCache& c : m_floodCache) c = FloodCache();
	for(Character* c : m_characters)
		c->setTraversalMap(c->isFalling() ? nullptr : getTraversalMap(c->getTile(), true, true));
}

bool World::snapshotMatchesGrid() const {
	const size_t n = (size_t)m_grid->getWidth() * m_grid->getHeight();
	return m_kindSnapshot.size() == n && memcmp(m_kindSnapshot.data(), m_grid->getKindData(), n) == 0;
}

void World::takeChangedCells(std::vector<Point>& out) {
	const int width = m_grid->getWidth();
	const size_t n = (size_t)width * m_grid->getHeight();
	const uint8_t* kinds = m_grid->getKindData();
	if(m_kindSnapshot.size() != n) {
		// Nothing known yet: every map counts as changed
		m_kindSnapshot.assign(kinds, kinds + n);
		m_rules.assign(n, TileRules());
		for(FloodCache& c : m_floodCache) c.valid = false;
		return;
	}
	const size_t block = 64;
	for(size_t i = 0; i < n; i += block) {
		const size_t len = std::min(block, n - i);
		if(memcmp(&m_kindSnapshot[i], kinds + i, len) == 0) continue;
		for(size_t j = i; j < i + len; ++j)
			if(m_kindSnapshot[j] != kinds[j]) {
				out.push_back(Point((int)(j % width), (int)(j / width)));
				m_kindSnapshot[j] = kinds[j];
				if(out.size() <= MAX_FORGOTTEN_CELLS) forgetRulesAround(out.back());
			}
	}
	// Past this many changes forgetting tile by tile costs more than starting over
	if(out.size() > MAX_FORGOTTEN_CELLS) m_rules.assign(n, TileRules());
}

bool World::isTouchedBy(const TraversalMap& map, const std::vector<Point>& cells) const {
	for(const Point& c : cells)
		for(int x = c.x - READ_RIGHT; x <= c.x + READ_LEFT; ++x)
			for(int y = c.y - READ_ABOVE; y <= c.y + READ_BELOW; ++y)
				if(map.isAccessible(x, y)) return true;
	return false;
}

bool World::reachesWithin(const TraversalMap& map, const Point& from, const Point& to, size_t budget) {
	const int width = m_grid->getWidth();
	const size_t n = (size_t)width * m_grid->getHeight();
	beginSearch(n);
	m_searchQueue.clear();
	m_searchQueue.push_back(from);
	m_searchMark[from.x + (size_t)from.y * width] = m_searchStamp;
	for(size_t head = 0; head < m_searchQueue.size() && m_searchQueue.size() <= budget; ++head) {
		const Point p = m_searchQueue[head];
		if(p == to) return true;
		m_searchMoves.clear();
		map.getMoves(p, m_searchMoves);
		for(const Point& m : m_searchMoves) {
			if(!m_grid->inBounds(m)) continue;
			uint32_t& mark = m_searchMark[m.x + (size_t)m.y * width];
			if(mark == m_searchStamp) continue;
			mark = m_searchStamp;
			if(m == to) return true;
			m_searchQueue.push_back(m);
		}
	}
	return false;
}

// The same assignment as refreshAllMaps, flooding only the maps whose flood a changed cell can
// alter or whose new start reaches a different area; a reused map prints the flood's log line
void World::refreshMapsFast() {
	std::vector<Point> changed;
	takeChangedCells(changed);
	for(size_t i = 0; i < m_maps.size(); ++i)
		if(m_floodCache[i].valid && isTouchedBy(*m_maps[i].map, changed))
			m_floodCache[i].valid = extendFlood(*m_maps[i].map, m_floodCache[i], changed);
	m_oldRules.clear();
	for(MapEntry& e : m_maps) e.users = 0;

	size_t taken = 0; // entries [0, taken) have users
	for(Character* c : m_characters) {
		if(c->isFalling()) {
			c->setTraversalMap(nullptr);
			continue;
		}
		const Point tile = c->getTile();
		if(tile.x == 0 && tile.y == 0) {
			c->setTraversalMap(nullptr);
			continue;
		}
		size_t i = 0;
		while(i < taken && !m_maps[i].map->isAccessible(tile)) ++i;
		if(i == taken) {
			if(i == m_maps.size()) {
				m_maps.push_back(MapEntry{new TraversalMap(m_grid), 0, true});
				m_floodCache.push_back(FloodCache());
				if(m_overlay) m_overlay->addTraversalMap(m_maps.back().map);
			}
			TraversalMap& map = *m_maps[i].map;
			FloodCache& cache = m_floodCache[i];
			bool reuse = cache.valid && map.isAccessible(tile);
			if(reuse && !(tile == cache.start)) reuse = reachesWithin(map, tile, cache.start, REUSE_SEARCH_BUDGET);
			if(reuse) {
				if(!(tile == cache.start)) {
					// Only the start tile's REACHABLE bit is set by hand; elsewhere it follows
					// from the flagging rules of the visited tiles around it
					const Point old = cache.start;
					bool ruled = false;
					for(int x = old.x - 1; x <= old.x + 1 && !ruled; ++x)
						for(int y = old.y - 3; y <= old.y + 1 && !ruled; ++y)
							ruled = map.isAccessible(x, y) && flagsTile(*m_grid, x, y, old.x, old.y);
					uint8_t* flags = map.getMutableFlagData();
					const int width = m_grid->getWidth();
					if(!ruled) {
						flags[old.x + (size_t)old.y * width] &= ~TraversalMap::REACHABLE;
						--cache.reachable;
					}
					uint8_t& f = flags[tile.x + (size_t)tile.y * width];
					if(!(f & TraversalMap::REACHABLE)) {
						f |= TraversalMap::REACHABLE;
						++cache.reachable;
					}
					cache.start = tile;
				}
				map.setAccessibleCount(cache.accessible);
				logPrint("Traversal: %d accessible, %d reachable\n", (int)cache.accessible, (int)cache.reachable);
			} else {
				map.clear();
				floodMap(i, tile);
			}
			++taken;
		}
		m_maps[i].users += 1;
		m_maps[i].registered = true;
		c->setTraversalMap(m_maps[i].map);
	}
	// Maps no worker took are empty, as a full refresh leaves them
	for(size_t i = taken; i < m_maps.size(); ++i) {
		m_maps[i].map->clear();
		m_floodCache[i] = FloodCache();
	}
}

void World::wakeItems(const Rect& area) {
	auto inside = [&](const Point& p) {
		return p.x >= area.x && p.x < area.x + area.w && p.y >= area.y && p.y < area.y + area.h;
	};
	for(Item* i : getGoldItems())
		if(!i->isFalling() && inside(i->getTile())) i->wake();
	for(Item* i : getEquipmentItems())
		if(!i->isFalling() && inside(i->getTile())) i->wake();
}

// ---------------------------------------------------------------------------------------------
// Claims and markers

void World::reserveTile(const Point& tile, Character* worker) {
	if(!worker) {
		m_reservations.erase(tile);
		return;
	}
	auto it = m_reservations.find(tile);
	if(it != m_reservations.end() && it->second != worker) it->second->cancelJob();
	m_reservations[tile] = worker;
}

Character* World::getReservation(const Point& tile) const {
	auto it = m_reservations.find(tile);
	return it == m_reservations.end() ? nullptr : it->second;
}

bool World::isCloserThanHolder(const Point& tile, const Character* worker, float margin) const {
	const Character* holder = getReservation(tile);
	if(!holder || holder == worker) return true;
	const vec2 c(tile.x + 0.5f, tile.y + 0.5f);
	const vec3& h = holder->getPosition();
	const vec3& w = worker->getPosition();
	return c.distance(vec2(h.x, h.y)) - margin > c.distance(vec2(w.x, w.y));
}

bool World::isVisible(const Point& tile) const { return m_visibility && m_visibility->isVisible(tile); }

void World::revealAround(const Point& tile) {
	if(m_visibility) m_visibility->reveal(tile, 8);
}

void World::toggleExploreMarker(const Point& tile) {
	auto it = std::find(m_markers.begin(), m_markers.end(), tile);
	if(it == m_markers.end()) {
		m_markers.push_back(tile);
		m_overlay->setOrder(tile, DigOverlay::ORDER_EXPLORE);
		logPrint("Explore %d,%d\n", tile.x, tile.y);
		return;
	}
	if(Character* holder = getReservation(tile)) holder->cancelJob();
	// The holder's cancel may have changed the list; find the marker again
	it = std::find(m_markers.begin(), m_markers.end(), tile);
	if(it != m_markers.end()) m_markers.erase(it);
	// A claim on a marker that is gone would keep other workers off any later order there
	m_reservations.erase(tile);
	m_overlay->setOrder(tile, 0);
}

std::pair<bool, Point> World::takeExploreMarker(Character* worker) {
	for(size_t i = 0; i < m_markers.size();) {
		const Point m = m_markers[i];
		if(m_overlay->getOrder(m) != DigOverlay::ORDER_EXPLORE) {
			m_markers.erase(m_markers.begin() + i);
			continue;
		}
		const TraversalMap* map = worker->getTraversalMap();
		if(map && map->isWorkable(m) && isCloserThanHolder(m, worker, 5.0f)) {
			reserveTile(m, worker);
			return std::make_pair(true, m);
		}
		++i;
	}
	return std::make_pair(false, Point());
}

// ---------------------------------------------------------------------------------------------
// Active list

void World::activate(scene::SceneNode* node) { m_pendingActivations.push_back(node); }

void World::deactivate(scene::SceneNode* node) { m_pendingDeactivations.push_back(node); }

void World::syncActiveNodes(std::vector<scene::SceneNode*>& active) {
	for(scene::SceneNode* node : m_pendingDeactivations) {
		for(size_t i = 0; i < active.size();) {
			if(active[i] == node) {
				active[i] = active.back();
				active.pop_back();
			} else {
				++i;
			}
		}
	}
	active.insert(active.end(), m_pendingActivations.begin(), m_pendingActivations.end());
	m_pendingActivations.clear();
	m_pendingDeactivations.clear();
}

// ---------------------------------------------------------------------------------------------
// Items and workers

Item* World::spawnItem(const char* name) { return spawnItem(script::nameToId(name)); }

Item* World::spawnItem(unsigned nameId) {
	const script::Variable& definition = GameGlobals::variables["items"][nameId];
	return spawnItem(definition);
}

Item* World::spawnItem(const script::Variable& definition) {
	if(definition.isNull()) return nullptr;
	return new Item(definition, this);
}

void World::addItem(Item* item) {
	if(item->getType() == Item::GOLD)
		m_goldItems.push_back(item);
	else
		m_equipmentItems.push_back(item);
}

void World::removeItem(Item* item) {
	std::vector<Item*>& list = item->getType() == Item::GOLD ? m_goldItems : m_equipmentItems;
	auto it = std::find(list.begin(), list.end(), item);
	if(it != list.end()) list.erase(it);
	for(Character* c : m_characters)
		if(c->getTarget() == item) c->cancelJob();
}

void World::spawnFromList(const Point& tile, const script::Variable& list) {
	float x = (float)base::rand() / 32767 * 100;
	for(auto it = list.begin(); it != list.end(); ++it) {
		const script::Variable& value = *it->value;
		const vec2 v = value.getVec2();
		x -= v.x;
		if(x > 0) continue;
		const int count = value.getType() == script::Variable::VEC2 || value.isVector() ? (int)v.y : 1;
		for(int n = 0; n < count; ++n) {
			Item* item = spawnItem(it->key);
			if(!item) {
				logPrint("Error: Could not spawn item %s\n", it->name ? it->name : script::idToName(it->key));
				continue;
			}
			item->drop(m_grid, tile);
		}
	}
}

Character* World::spawnCharacter(const Point& tile) {
	Character* c = new Character();
	c->setPosition(vec3(tile.x + 0.5f, (float)tile.y, -1));
	c->setTileGrid(m_grid);
	c->setWorld(this);
	if(scene::SceneNode* parent = m_grid->getParent()) parent->addChild(c);
	activate(c);
	if(GameGlobals::gui)
		if(gui::Table* jobs = GameGlobals::gui->getWidget<gui::Table>("jobs")) jobs->addRow(gui::Any(c));
	return c;
}
