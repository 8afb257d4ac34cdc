#include "game/world.h"

#include "base/src/log.h"
#include "base/src/random.h"
#include "game/character.h"
#include "game/digoverlay.h"
#include "game/gameglobals.h"
#include "game/item.h"
#include "game/ordergoals.h"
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

// Longest detour searched for a move that a change took away; a longer one costs about what
// a flood does
const size_t DETOUR_SEARCH_BUDGET = 512;
const size_t MAX_LOST_MOVES = 256;

// Position k of cell (dx, dy) in a neighbourhood code, dx 0..3
inline int cellIndex(int dx, int dy) {
	static const int first[4] = {0, 5, 15, 23}, top[4] = {4, 5, 3, 2};
	return first[dx] + top[dx] - dy;
}

// The neighbours the flagging rules of a flood visiting a tile mark REACHABLE, as bits
// (dx + 1) + 3 * (dy + 1), from the tile's neighbourhood codes
uint16_t flaggedBy(uint64_t forward, uint64_t mirrored) {
	auto cell = [&](int dx, int dy) {
		return (int)(((dx < 0 ? mirrored : forward) >> (2 * cellIndex(dx < 0 ? -dx : dx, dy))) & 3);
	};
	auto open = [&](int dx, int dy) { return cell(dx, dy) == 0; };
	auto slope = [&](int dx, int dy) { return cell(dx, dy) == 2; };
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

// The destination of move row i from t, forward or mirrored
const TraversalMove* const MOVES = TraversalMap::getMoveTable();

inline Point moveTarget(const Point& t, int i, bool forward) {
	const TraversalMove& m = MOVES[i];
	return Point(forward ? t.x + m.dx : t.x - m.dx, t.y + m.dy);
}
} // namespace

World::World(TileGrid* grid, DigOverlay* overlay, VisibilityMap* visibility)
    : m_grid(grid), m_overlay(overlay), m_visibility(visibility) {}

World::~World() { clear(); }

void World::clear() {
	m_orderGoals.clear();
	for(MapEntry& e : m_maps) {
		if(m_overlay) m_overlay->removeTraversalMap(e.map);
		delete e.map;
	}
	m_maps.clear();
	m_floodCache.clear();
	// A new or loaded world changes every tile: start the refresh's knowledge afresh
	m_kindSnapshot.clear();
	m_ruleIndex.clear();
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

World::TileRules World::computeRules(const uint8_t* kinds, int x, int y) {
	uint64_t forward, mirrored;
	TraversalMap::getNeighbourhood(kinds, m_grid->getWidth(), m_grid->getHeight(), x, y, forward, mirrored);
	TileRules r;
	r.forward = allowedMoves(forward);
	r.mirrored = allowedMoves(mirrored);
	r.flagged = flaggedBy(forward, mirrored);
	r.valid = true;
	return r;
}

// Worlds repeat a few neighbourhoods: the rows a code allows are remembered by a hash of it
uint64_t World::allowedMoves(uint64_t code) {
	const int bits = 12;
	if(m_moveCache.empty()) m_moveCache.resize((size_t)1 << bits);
	// Codes use 56 bits, so the top bit marks a filled entry
	const uint64_t key = code | (uint64_t)1 << 63;
	std::pair<uint64_t, uint64_t>& entry = m_moveCache[(code * 0x9e3779b97f4a7c15ull) >> (64 - bits)];
	if(entry.first == key) return entry.second;
	const TraversalMove* moves = TraversalMap::getMoveTable();
	uint64_t allowed = 0;
	for(int i = 0; i < TraversalMap::MOVE_COUNT; ++i)
		allowed |= (uint64_t)((code & moves[i].mask) == moves[i].value) << i;
	entry = std::make_pair(key, allowed);
	return allowed;
}

World::TileRules World::rulesAt(int x, int y) {
	uint16_t& number = m_ruleIndex[x + (size_t)y * m_grid->getWidth()];
	if(number) return m_ruleTable[number];
	const TileRules r = computeRules(m_grid->getKindData(), x, y);
	number = internRules(r);
	return r;
}

uint16_t World::internRules(const TileRules& r) {
	auto slotOf = [&](const TileRules& t) {
		const uint64_t h = (t.forward * 0x9e3779b97f4a7c15ull) ^ (t.mirrored * 0xc2b2ae3d27d4eb4full) ^ t.flagged;
		return (size_t)((h ^ h >> 29) * 0xbf58476d1ce4e5b9ull >> 32) & (m_ruleSlots.size() - 1);
	};
	if(m_ruleTable.empty()) m_ruleTable.resize(1);
	if(m_ruleSlots.size() < 2 * m_ruleTable.size()) {
		// At most half full: grown, every rule entered again
		size_t slots = 1024;
		while(slots < 4 * m_ruleTable.size()) slots *= 2; // a power of two, for the mask
		m_ruleSlots.assign(slots, 0);
		for(size_t k = 1; k < m_ruleTable.size(); ++k) {
			size_t s = slotOf(m_ruleTable[k]);
			while(m_ruleSlots[s]) s = (s + 1) & (m_ruleSlots.size() - 1);
			m_ruleSlots[s] = (uint16_t)k;
		}
	}
	for(size_t s = slotOf(r);; s = (s + 1) & (m_ruleSlots.size() - 1)) {
		const uint16_t k = m_ruleSlots[s];
		if(!k) break;
		const TileRules& t = m_ruleTable[k];
		if(t.forward == r.forward && t.mirrored == r.mirrored && t.flagged == r.flagged) return k;
	}
	// A full table leaves the tile's rules to be computed each time they are asked for
	if(m_ruleTable.size() > UINT16_MAX) return 0;
	size_t s = slotOf(r);
	while(m_ruleSlots[s]) s = (s + 1) & (m_ruleSlots.size() - 1);
	m_ruleSlots[s] = (uint16_t)m_ruleTable.size();
	m_ruleTable.push_back(r);
	return m_ruleSlots[s];
}

World::TileRules* World::findOldRules(size_t index) {
	auto it = std::lower_bound(m_oldRules.begin(), m_oldRules.end(), index,
	                           [](const std::pair<size_t, TileRules>& e, size_t i) { return e.first < i; });
	return it != m_oldRules.end() && it->first == index ? &it->second : nullptr;
}

World::TileRules World::oldRulesAt(int x, int y) {
	TileRules* old = findOldRules(x + (size_t)y * m_grid->getWidth());
	if(!old) return rulesAt(x, y);
	// Until the refresh is done the snapshot still holds the kinds before the changes
	if(!old->valid) *old = computeRules(m_kindSnapshot.data(), x, y);
	return *old;
}

void World::forgetRulesAround(const Point& c) {
	const int w = m_grid->getWidth(), h = m_grid->getHeight();
	for(int y = std::max(0, c.y - READ_ABOVE); y <= std::min(h - 1, c.y + READ_BELOW); ++y)
		for(int x = std::max(0, c.x - READ_RIGHT); x <= std::min(w - 1, c.x + READ_LEFT); ++x) {
			const size_t i = x + (size_t)y * w;
			uint16_t& number = m_ruleIndex[i];
			// The first look at a tile in this refresh keeps the rules before the changes
			// (computed from the snapshot when asked for)
			m_oldRules.push_back(std::make_pair(i, number ? m_ruleTable[number] : TileRules()));
			number = 0;
		}
}

bool World::extendFlood(TraversalMap& map, FloodCache& cache, const std::vector<Point>& changed) {
	if(changed.empty() || changed.size() > MAX_FORGOTTEN_CELLS || !map.canStand(cache.start)) return false;
	const int width = m_grid->getWidth(), height = m_grid->getHeight();
	// Read here, written through the map so that it lists the tiles it changes
	const uint8_t* flags = map.getFlagData();
	auto index = [&](const Point& p) { return p.x + (size_t)p.y * width; };
	auto accessible = [&](const Point& p) {
		return m_grid->inBounds(p) && (flags[index(p)] & TraversalMap::ACCESSIBLE) != 0;
	};
	auto contains = [](const std::vector<Point>& list, const Point& p) {
		return std::find(list.begin(), list.end(), p) != list.end();
	};
	// The moves of a tile as a flood follows them: in the grid, each destination once
	auto destinations = [&](const Point& t, const TileRules& r, std::vector<Point>& out) {
		out.clear();
		for(int side = 0; side < 2; ++side)
			for(uint64_t bits = side ? r.forward : r.mirrored; bits; bits &= bits - 1) {
				const Point d = moveTarget(t, __builtin_ctzll(bits), side != 0);
				if(m_grid->inBounds(d) && !contains(out, d)) out.push_back(d);
			}
	};

	// The visited tiles whose rules the changes may have altered, with the rules before
	std::vector<std::pair<Point, TileRules>>& touched = m_touched;
	touched.clear();
	beginSearch((size_t)width * height); // marks the tiles listed
	for(const Point& c : changed)
		for(int y = std::max(0, c.y - READ_ABOVE); y <= std::min(height - 1, c.y + READ_BELOW); ++y)
			for(int x = std::max(0, c.x - READ_RIGHT); x <= std::min(width - 1, c.x + READ_LEFT); ++x) {
				const size_t i = x + (size_t)y * width;
				if(!(flags[i] & TraversalMap::ACCESSIBLE) || m_searchMark[i] == m_searchStamp) continue;
				if(!findOldRules(i)) return false;
				m_searchMark[i] = m_searchStamp;
				touched.push_back(std::make_pair(Point(x, y), oldRulesAt(x, y)));
			}

	// Moves the changes took away. A move back to the start is never needed to reach anything.
	std::vector<std::pair<Point, Point>>& lost = m_lost;
	std::vector<Point>&before = m_before, &after = m_after;
	lost.clear();
	for(const auto& t : touched) {
		const TileRules& now = rulesAt(t.first.x, t.first.y);
		if(!(t.second.forward & ~now.forward) && !(t.second.mirrored & ~now.mirrored)) continue;
		destinations(t.first, t.second, before);
		destinations(t.first, now, after);
		for(const Point& d : before)
			if(!contains(after, d) && !(d == cache.start)) lost.push_back(std::make_pair(t.first, d));
	}

	// Tiles that lost a way in and that no other visited tile leads to any more are taken out
	// of the flood, to be visited again only if something still leads there. The rest of the
	// visited tiles stay visited when every hop that a lost move or a removed tile broke has a
	// detour: then every old way from the start still has a counterpart.
	// The lists below are searched one by one: past this many lost moves a flood costs less
	if(lost.size() > MAX_LOST_MOVES) return false;
	std::vector<Point>& removed = m_removed;
	removed.clear();
	for(const auto& e : lost)
		if(!contains(removed, e.second)) removed.push_back(e.second);
	auto leadsTo = [&](const Point& b) {
		for(int i = 0; i < TraversalMap::MOVE_COUNT; ++i)
			for(int side = 0; side < 2; ++side) {
				const TraversalMove& m = MOVES[i];
				const Point p(side ? b.x - m.dx : b.x + m.dx, b.y - m.dy);
				if(!accessible(p) || contains(removed, p)) continue;
				const TileRules& r = rulesAt(p.x, p.y);
				if(((side ? r.forward : r.mirrored) >> i) & 1) return true;
			}
		return false;
	};
	// A tile that only removed tiles led to is gone as well
	for(size_t k = 0; k < removed.size(); ++k) {
		const Point z = removed[k];
		destinations(z, oldRulesAt(z.x, z.y), after);
		for(const Point& d : after) {
			if(!accessible(d) || d == cache.start || contains(removed, d) || leadsTo(d)) continue;
			if(removed.size() >= MAX_LOST_MOVES) return false;
			removed.push_back(d);
		}
	}
	for(bool again = true; again;) {
		again = false;
		for(size_t k = 0; k < removed.size(); ++k)
			if(leadsTo(removed[k])) {
				removed.erase(removed.begin() + k);
				again = true;
				break;
			}
	}
	// The hops to bridge: a lost move between kept tiles, or a lost move into the removed
	// tiles together with every kept tile the old moves led to out of them
	std::vector<std::pair<Point, Point>>& hops = m_hops;
	std::vector<Point>&inside = m_inside, &exits = m_exits;
	hops.clear();
	for(const auto& e : lost) {
		if(contains(removed, e.first)) continue;
		if(!contains(removed, e.second)) {
			hops.push_back(e);
			continue;
		}
		inside.assign(1, e.second);
		exits.clear();
		for(size_t head = 0; head < inside.size(); ++head) {
			const Point z = inside[head];
			destinations(z, oldRulesAt(z.x, z.y), after);
			for(const Point& d : after) {
				if(contains(removed, d)) {
					if(!contains(inside, d)) inside.push_back(d);
				} else if(!(d == cache.start) && !contains(exits, d)) {
					exits.push_back(d);
				}
			}
		}
		for(const Point& q : exits)
			if(!(q == e.first)) hops.push_back(std::make_pair(e.first, q));
	}
	std::sort(hops.begin(), hops.end(), [](const std::pair<Point, Point>& a, const std::pair<Point, Point>& b) {
		return a.first < b.first || (a.first == b.first && a.second < b.second);
	});
	hops.erase(std::unique(hops.begin(), hops.end()), hops.end());
	for(size_t h = 0; h < hops.size();) {
		// One search from each start of a hop finds all its ends
		size_t end = h;
		while(end < hops.size() && hops[end].first == hops[h].first) ++end;
		size_t missing = end - h;
		const size_t n = (size_t)width * height;
		beginSearch(n);
		m_searchQueue.clear();
		m_searchQueue.push_back(hops[h].first);
		m_searchMark[index(hops[h].first)] = m_searchStamp;
		for(size_t head = 0; head < m_searchQueue.size() && missing > 0; ++head) {
			if(m_searchQueue.size() > DETOUR_SEARCH_BUDGET) return false;
			const Point t = m_searchQueue[head];
			const TileRules& r = rulesAt(t.x, t.y);
			for(int side = 0; side < 2 && missing > 0; ++side)
				for(uint64_t bits = side ? r.forward : r.mirrored; bits && missing > 0; bits &= bits - 1) {
					const Point d = moveTarget(t, __builtin_ctzll(bits), side != 0);
					if(!m_grid->inBounds(d)) continue;
					uint32_t& mark = m_searchMark[index(d)];
					if(mark == m_searchStamp) continue;
					mark = m_searchStamp;
					m_searchQueue.push_back(d);
					for(size_t k = h; k < end; ++k)
						if(hops[k].second == d) --missing;
				}
		}
		if(missing > 0) return false;
		h = end;
	}

	int64_t accessibleCount = cache.accessible, reachable = cache.reachable;
	std::vector<size_t>& recheck = m_recheck; // cells whose flagging tile may be gone
	recheck.clear();
	auto recheckFlagged = [&](const Point& t, uint16_t bits) {
		for(; bits; bits &= bits - 1) {
			const int b = __builtin_ctz(bits);
			const int x = t.x + b % 3 - 1, y = t.y + b / 3 - 1;
			if(m_grid->inBounds(x, y)) recheck.push_back(x + (size_t)y * width);
		}
	};
	for(const Point& z : removed) {
		map.setFlagsAt(index(z), flags[index(z)] & ~TraversalMap::ACCESSIBLE);
		--accessibleCount;
		recheckFlagged(z, oldRulesAt(z.x, z.y).flagged);
	}
	auto flag = [&](int x, int y) {
		if(!m_grid->inBounds(x, y)) return;
		const size_t i = x + (size_t)y * width;
		if(!(flags[i] & TraversalMap::REACHABLE)) {
			map.setFlagsAt(i, flags[i] | TraversalMap::REACHABLE);
			++reachable;
		}
	};
	m_searchQueue.clear();
	auto visit = [&](const Point& d) {
		if(!m_grid->inBounds(d)) return;
		const size_t i = index(d);
		if(flags[i] & TraversalMap::ACCESSIBLE) return;
		map.setFlagsAt(i, flags[i] | TraversalMap::ACCESSIBLE);
		++accessibleCount;
		m_searchQueue.push_back(d);
	};
	auto follow = [&](const Point& t, uint64_t forward, uint64_t mirrored) {
		for(uint64_t bits = mirrored; bits; bits &= bits - 1) visit(moveTarget(t, __builtin_ctzll(bits), false));
		for(uint64_t bits = forward; bits; bits &= bits - 1) visit(moveTarget(t, __builtin_ctzll(bits), true));
	};
	for(const auto& t : touched) {
		if(contains(removed, t.first)) continue;
		const TileRules& now = rulesAt(t.first.x, t.first.y);
		for(uint16_t bits = now.flagged & ~t.second.flagged; bits; bits &= bits - 1) {
			const int b = __builtin_ctz(bits);
			flag(t.first.x + b % 3 - 1, t.first.y + b / 3 - 1);
		}
		recheckFlagged(t.first, t.second.flagged & ~now.flagged);
		follow(t.first, now.forward & ~t.second.forward, now.mirrored & ~t.second.mirrored);
	}
	// The tiles the new moves reach, flooded as the full flood would
	for(size_t head = 0; head < m_searchQueue.size(); ++head) {
		const Point t = m_searchQueue[head];
		const TileRules& r = rulesAt(t.x, t.y);
		for(uint16_t bits = r.flagged; bits; bits &= bits - 1) {
			const int b = __builtin_ctz(bits);
			flag(t.x + b % 3 - 1, t.y + b / 3 - 1);
		}
		follow(t, r.forward, r.mirrored);
	}
	// A cell no longer flagged by a tile keeps REACHABLE only when another visited tile (or the
	// start) still flags it
	for(size_t i : recheck) {
		if(!(flags[i] & TraversalMap::REACHABLE)) continue;
		const int x = (int)(i % width), y = (int)(i / width);
		bool still = x == cache.start.x && y == cache.start.y;
		for(int ty = y - 3; ty <= y + 1 && !still; ++ty)
			for(int tx = x - 1; tx <= x + 1 && !still; ++tx) {
				if(!m_grid->inBounds(tx, ty) || !(flags[tx + (size_t)ty * width] & TraversalMap::ACCESSIBLE)) continue;
				still = (rulesAt(tx, ty).flagged >> ((x - tx + 1) + 3 * (y - ty + 1))) & 1;
			}
		if(!still) {
			map.setFlagsAt(i, flags[i] & ~TraversalMap::REACHABLE);
			--reachable;
		}
	}
	cache.accessible = accessibleCount;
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

// A map's first path search makes the search's tables of the grid's size; a search to a
// neighbour of the tile does that now, as the map is made, rather than in the step in which a
// worker first looks for a path. The search changes nothing else.
void World::prepareSearch(const TraversalMap& map, const Point& tile) {
	m_searchMoves.clear();
	map.getMoves(tile, m_searchMoves);
	for(const Point& m : m_searchMoves)
		if(!(m == tile) && map.isAccessible(m)) {
			std::vector<Point> path;
			map.findPath(tile, std::vector<Point>(1, m), path);
			return;
		}
}

void World::floodMap(size_t index, const Point& tile) {
	TraversalMap* map = m_maps[index].map;
	map->flood(tile);
	++m_floodCount;
	FloodCache& cache = m_floodCache[index];
	cache = FloodCache();
	if(!m_fastRefresh) return;
	const size_t n = (size_t)m_grid->getWidth() * m_grid->getHeight();
	if(m_kindSnapshot.size() != n) {
		// The first flood fixes the kinds later changes are measured against, and the tables
		// of the grid's size are made now rather than in the middle of a later step
		const uint8_t* kinds = m_grid->getKindData();
		m_kindSnapshot.assign(kinds, kinds + n);
		m_snapshotEdits = m_grid->getEditCount();
		m_ruleIndex.assign(n, 0);
		beginSearch(n);
	}
	// The flags are a pure flood of the snapshot's kinds only when the grid still matches it
	// and the start was standable (otherwise the flood left the flags as they were)
	if(map->canStand(tile) && map->isAccessible(tile) && snapshotMatchesGrid()) {
		cache.valid = true;
		cache.start = tile;
		cache.accessible = map->getAccessibleCount();
		const uint8_t* flags = map->getFlagData();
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
	prepareSearch(*m_maps.back().map, tile);
	if(registerWithOverlay && m_overlay) {
		m_overlay->addTraversalMap(m_maps.back().map);
		m_overlay->updateReachability();
	}
	return m_maps.back().map;
}

void World::tileChanged(const Point& tile) { refreshArea(Rect(tile.x - 1, tile.y - 1, 3, 3)); }

void World::refreshArea(const Rect& area) {
	if(m_fastRefresh) {
		const bool taken = refreshMapsFast();
		// Flooding every map again would have recomputed the reachable bits while only the
		// first map taken had its flags
		if(m_overlay) m_overlay->keepClearedBitsOf(taken ? m_maps[0].map : nullptr);
	} else {
		refreshAllMaps();
	}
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

bool World::snapshotMatchesGrid() {
	const size_t n = (size_t)m_grid->getWidth() * m_grid->getHeight();
	if(m_kindSnapshot.size() != n) return false;
	std::vector<Point>& changed = m_snapshotChanges;
	changed.clear();
	if(!changedSinceSnapshot(changed)) return memcmp(m_kindSnapshot.data(), m_grid->getKindData(), n) == 0;
	return changed.empty();
}

bool World::changedSinceSnapshot(std::vector<Point>& out) {
	m_editBoxes.clear();
	if(!m_grid->getEditsSince(m_snapshotEdits, m_editBoxes)) return false;
	const int width = m_grid->getWidth();
	const uint8_t* kinds = m_grid->getKindData();
	// Boxes of successive edits overlap: each cell is listed once
	beginSearch((size_t)width * m_grid->getHeight());
	for(const Rect& r : m_editBoxes)
		for(int y = r.y; y < r.y + r.h; ++y)
			for(int x = r.x; x < r.x + r.w; ++x) {
				const size_t i = x + (size_t)y * width;
				if(m_kindSnapshot[i] == kinds[i] || m_searchMark[i] == m_searchStamp) continue;
				m_searchMark[i] = m_searchStamp;
				out.push_back(Point(x, y));
			}
	return true;
}

void World::takeChangedCells(std::vector<Point>& out) {
	const int width = m_grid->getWidth();
	const size_t n = (size_t)width * m_grid->getHeight();
	const uint8_t* kinds = m_grid->getKindData();
	if(m_kindSnapshot.size() != n) {
		// Nothing known yet: every map counts as changed
		m_kindSnapshot.assign(kinds, kinds + n);
		m_snapshotEdits = m_grid->getEditCount();
		m_ruleIndex.assign(n, 0);
		for(FloodCache& c : m_floodCache) c.valid = false;
		return;
	}
	// The grid's record of its edits says where to look; without it the whole grid is compared
	if(!changedSinceSnapshot(out)) {
		out.clear();
		const size_t block = 64;
		for(size_t i = 0; i < n; i += block) {
			const size_t len = std::min(block, n - i);
			if(memcmp(&m_kindSnapshot[i], kinds + i, len) == 0) continue;
			for(size_t j = i; j < i + len; ++j)
				if(m_kindSnapshot[j] != kinds[j]) out.push_back(Point((int)(j % width), (int)(j / width)));
		}
	}
	m_snapshotEdits = m_grid->getEditCount();
	// The rules before the changes come from the snapshot, so it changes only once the maps
	// have been brought up to date (commitChangedCells)
	if(out.size() <= MAX_FORGOTTEN_CELLS)
		for(const Point& c : out) forgetRulesAround(c);
	else
		m_ruleIndex.assign(n, 0); // past this many changes starting over costs less
	// A tile in the boxes of several cells keeps what its first look found
	std::stable_sort(m_oldRules.begin(), m_oldRules.end(),
	                 [](const std::pair<size_t, TileRules>& a, const std::pair<size_t, TileRules>& b) {
		                 return a.first < b.first;
	                 });
	m_oldRules.erase(std::unique(m_oldRules.begin(), m_oldRules.end(),
	                             [](const std::pair<size_t, TileRules>& a, const std::pair<size_t, TileRules>& b) {
		                             return a.first == b.first;
	                             }),
	                 m_oldRules.end());
}

void World::commitChangedCells(const std::vector<Point>& cells) {
	m_oldRules.clear();
	const int width = m_grid->getWidth();
	const uint8_t* kinds = m_grid->getKindData();
	for(const Point& c : cells) m_kindSnapshot[c.x + (size_t)c.y * width] = kinds[c.x + (size_t)c.y * width];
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
bool World::refreshMapsFast() {
	std::vector<Point>& changed = m_changed;
	changed.clear();
	takeChangedCells(changed);
	for(size_t i = 0; i < m_maps.size(); ++i)
		if(m_floodCache[i].valid && isTouchedBy(*m_maps[i].map, changed))
			m_floodCache[i].valid = extendFlood(*m_maps[i].map, m_floodCache[i], changed);
	commitChangedCells(changed);
	for(MapEntry& e : m_maps) e.users = 0;

	size_t taken = 0; // entries [0, taken) have users
	const size_t workers = m_characters.size();
	for(size_t k = 0; k < workers; ++k) {
		Character* c = m_characters[k];
		// The workers lie anywhere in memory: their fields are fetched a few workers ahead
		if(k + 6 < workers) __builtin_prefetch(&m_characters[k + 6]->getPath());
		if(c->isFalling()) {
			c->setTraversalMap(nullptr);
			continue;
		}
		const Point tile = c->Character::getTile();
		if(tile.x == 0 && tile.y == 0) {
			c->setTraversalMap(nullptr);
			continue;
		}
		size_t i = 0;
		while(i < taken && !m_maps[i].map->isAccessible(tile)) ++i;
		if(i == taken) {
			const bool created = i == m_maps.size();
			if(created) {
				m_maps.push_back(MapEntry{new TraversalMap(m_grid), 0, true});
				m_floodCache.push_back(FloodCache());
				if(m_overlay) m_overlay->addTraversalMap(m_maps.back().map);
			}
			TraversalMap& map = *m_maps[i].map;
			FloodCache& cache = m_floodCache[i];
			// A start no worker can stand on floods nothing, so the map stays empty and the next
			// worker of the area floods one of its own: such a tile never takes the kept map
			bool reuse = cache.valid && map.canStand(tile) && map.isAccessible(tile);
			if(reuse && !(tile == cache.start)) reuse = reachesWithin(map, tile, cache.start, REUSE_SEARCH_BUDGET);
			if(reuse) {
				if(!(tile == cache.start)) {
					// Only the start tile's REACHABLE bit is set by hand; elsewhere it follows
					// from the flagging rules of the visited tiles around it
					const Point old = cache.start;
					bool ruled = false;
					for(int x = old.x - 1; x <= old.x + 1 && !ruled; ++x)
						for(int y = old.y - 3; y <= old.y + 1 && !ruled; ++y)
							ruled = map.isAccessible(x, y) &&
							        ((rulesAt(x, y).flagged >> ((old.x - x + 1) + 3 * (old.y - y + 1))) & 1);
					const uint8_t* flags = map.getFlagData();
					const int width = m_grid->getWidth();
					const size_t o = old.x + (size_t)old.y * width, t = tile.x + (size_t)tile.y * width;
					if(!ruled) {
						map.setFlagsAt(o, flags[o] & ~TraversalMap::REACHABLE);
						--cache.reachable;
					}
					if(!(flags[t] & TraversalMap::REACHABLE)) {
						map.setFlagsAt(t, flags[t] | TraversalMap::REACHABLE);
						++cache.reachable;
					}
					cache.start = tile;
				}
				map.setAccessibleCount(cache.accessible);
				logPrint("Traversal: %d accessible, %d reachable\n", (int)cache.accessible, (int)cache.reachable);
			} else {
				// A flood clears the flags itself and lists the tiles it changed; a start no
				// worker can stand on leaves them, and a refresh flooding every map leaves it empty
				if(!map.canStand(tile)) map.clear();
				floodMap(i, tile);
				if(created) prepareSearch(map, tile);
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
	return taken > 0;
}

void World::setFastRefresh(bool fast) {
	m_fastRefresh = fast;
	if(m_overlay) m_overlay->setIncremental(fast);
}

OrderGoals& World::orderGoals(size_t mapIndex) {
	if(m_orderGoals.size() < m_maps.size()) m_orderGoals.resize(m_maps.size());
	std::unique_ptr<OrderGoals>& goals = m_orderGoals[mapIndex];
	if(!goals) goals.reset(new OrderGoals(this, m_maps[mapIndex].map));
	goals->update();
	return *goals;
}

void World::ordersChanged() {
	if(!m_fastRefresh || !m_overlay) return;
	for(size_t i = 0; i < m_maps.size(); ++i)
		if(m_maps[i].users > 0) orderGoals(i);
}

World::ReachableOrders World::getReachableOrders(TraversalMap* map) {
	ReachableOrders r;
	if(!m_overlay || !map) {
		r.firstPosition.push_back(0);
		return r;
	}
	if(m_fastRefresh)
		for(size_t i = 0; i < m_maps.size(); ++i)
			if(m_maps[i].map == map) {
				orderGoals(i).getOrders(r.orders, r.firstPosition, r.positions);
				return r;
			}
	m_overlay->collectReachableOrders(map, r.orders);
	for(const Point& t : r.orders) {
		r.firstPosition.push_back((uint32_t)r.positions.size());
		map->getWorkPositions(t, r.positions);
	}
	r.firstPosition.push_back((uint32_t)r.positions.size());
	return r;
}

World::OrderPath World::findOrderPath(const Character* worker, const Point& here, float margin,
                                      std::vector<Point>& path) {
	OrderPath result;
	const TraversalMap* map = worker->getTraversalMap();
	if(!m_overlay || !map) return result;
	size_t index = 0;
	while(index < m_maps.size() && m_maps[index].map != map) ++index;
	if(m_fastRefresh && index < m_maps.size()) {
		OrderGoals& goals = orderGoals(index);
		result.goalCount = goals.setWorker(worker, margin);
		if(result.goalCount == 0) return result;
		result.startTicks = pathTimer();
		result.found = map->findPath(here, goals, path);
		if(result.found == 0) result.goal = here;
		if(result.found == 1) result.goal = path.back();
		return result;
	}
	// Every reachable order, claim and position looked at afresh
	std::vector<Point> orders, goals;
	m_overlay->collectReachableOrders(const_cast<TraversalMap*>(map), orders);
	for(const Point& t : orders)
		if(isCloserThanHolder(t, worker, margin)) map->getWorkPositions(t, goals);
	result.goalCount = goals.size();
	if(goals.empty()) return result;
	result.startTicks = pathTimer();
	const int reached = map->findPath(here, goals, path);
	if(reached < 0) return result;
	result.goal = goals[reached];
	result.found = result.goal == here ? 0 : 1;
	return result;
}

void World::wakeItems(const Rect& area) {
	auto inside = [&](const Point& p) {
		return p.x >= area.x && p.x < area.x + area.w && p.y >= area.y && p.y < area.y + area.h;
	};
	// Waking only queues the item for the active list: the lists stay as they are
	for(Item* i : m_goldItems)
		if(!i->isFalling() && inside(i->getTile())) i->wake();
	for(Item* i : m_equipmentItems)
		if(!i->isFalling() && inside(i->getTile())) i->wake();
}

// ---------------------------------------------------------------------------------------------
// Claims and markers

void World::reserveTile(const Point& tile, Character* worker) {
	if(!worker) {
		setHolder(tile, nullptr);
		return;
	}
	auto it = m_reservations.find(tile);
	if(it != m_reservations.end() && it->second != worker) it->second->cancelJob();
	setHolder(tile, worker);
}

void World::setHolder(const Point& tile, Character* holder) {
	if(holder) {
		Character*& entry = m_reservations[tile];
		if(entry == holder) return;
		entry = holder;
	} else if(!m_reservations.erase(tile)) {
		return;
	}
	for(std::unique_ptr<OrderGoals>& goals : m_orderGoals)
		if(goals) goals->setHolder(tile, holder);
}

Character* World::getReservation(const Point& tile) const {
	auto it = m_reservations.find(tile);
	return it == m_reservations.end() ? nullptr : it->second;
}

bool World::isCloserThanHolder(const Point& tile, const Character* worker, float margin) const {
	const Character* holder = getReservation(tile);
	return !holder || isCloser(tile, holder, worker, margin);
}

bool World::isCloser(const Point& tile, const Character* holder, const Character* worker, float margin) {
	if(holder == worker) return true;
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
	setHolder(tile, nullptr);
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
