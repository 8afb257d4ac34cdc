// The worker's choice of job: deliver, explore, pick up, fetch equipment, dig, haul, in that
// order of priority, with claims on tiles (through the world) and on items.
#include "game/character.h"

#include "base/src/game.h"
#include "base/src/log.h"
#include "game/digoverlay.h"
#include "game/item.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "game/world.h"
#include "src/model/animator.h"

#include <cmath>

namespace {
// Used as the margin in every claim comparison in this file, for items and tiles alike.
const float CLAIM_MARGIN = 5.0f;

} // namespace

// Ticks from the game clock; logPathFound converts the difference into milliseconds.
uint64_t pathTimer() { return base::Game::getTicks(); }

void logPathFound(const char* label, const std::vector<Point>& path, const std::vector<Point>& goals, int goalIndex,
                  uint64_t startTicks) {
	// goalIndex must be a valid index into goals. The overload below receives the reached goal and
	// the goal count.
	logPathFound(label, path, goals[goalIndex], goals.size(), startTicks);
}

void logPathFound(const char* label, const std::vector<Point>& path, const Point& goal, size_t goalCount,
                  uint64_t startTicks) {
	// Ticks are converted to milliseconds: 3000 ticks at a frequency of 1000000 give 3 ms.
	const float ms = (float)(pathTimer() - startTicks) * 1000 / (float)base::Game::getTickFrequency();
	logPrint("Found path to %s (%d, %d) Length: %d Goals: %d Time: %gms\n", label, goal.x, goal.y, (int)path.size(),
	         (int)goalCount, ms);
}

// ---------------------------------------------------------------------------------------------

void Character::cancelJob() {
	// The tile reservation is released only while this worker holds it, so a tile taken over by a
	// closer worker stays with that worker.
	if(m_world && m_world->getReservation(m_jobTile) == this) m_world->reserveTile(m_jobTile, nullptr);
	m_path.clear();
	m_pathIndex = 0;
	m_jobState = IDLE;
	// m_target is cleared before the claim is checked, and the claim is dropped only while it
	// still belongs to this worker.
	if(m_target) {
		Item* target = m_target;
		m_target = nullptr;
		if(target->getClaimer() == this) target->setClaimer(nullptr);
	}
	// The parameter is reset only when no action plays, so an action in progress keeps its
	// parameter.
	if(!getCurrentAnimation().isValid() && m_animator) m_animator->setParameter(0);
	m_toolDrawBone = m_bagBone;
}

void Character::setJobFlags(unsigned flags) {
	m_jobFlags = flags;
	// Only the job whose flag was turned off is cancelled. Clearing JOB_HAUL cancels FETCHING
	// (including a tool fetch) but not DELIVERING, and JOB_FIGHT cancels nothing.
	if((!(flags & JOB_DIG) && m_jobState == DIGGING) || (!(flags & JOB_HAUL) && m_jobState == FETCHING) ||
	   (!(flags & JOB_EXPLORE) && m_jobState == EXPLORING))
		cancelJob();
}

bool Character::canCarryMore() const {
	// Without a bag the worker may pick up only while carrying nothing, so it holds one gold at
	// most; with a bag the limit is the bag's stat, so stat 3 allows up to 3.
	if(!m_bag) return m_carriedGold == 0;
	return m_carriedGold < m_bag->getStat();
}

// ---------------------------------------------------------------------------------------------

int Character::think() {
	// The checks run in priority order and the first that applies ends the step. here is m_tile,
	// which stays fixed during an action.
	if(!m_world) return 0;
	Shop* shop = m_world->getShop();
	const Point here = m_tile;

	// 1. Deliver
	if(m_carriedGold >= 1 && shop && shop->Object::getTile() == here) {
		playAction("pickup", 2);
		shop->addGold(m_carriedGold);
		m_carriedGold = 0;
		cancelJob();
		return 1;
	}
	// 2. Explore markers
	if(m_jobState == IDLE && (m_jobFlags & JOB_EXPLORE) && takeExploreMarker()) return 1;
	// 3. Explore trip ended
	if(m_jobState == EXPLORING) {
		// think runs only when no path step remains, so the first think in the EXPLORING state
		// means the trip has ended.
		finishExploring();
		return 1;
	}
	// 4. Pick up
	if(m_target) return pickUpTarget() ? 1 : 0;
	// 5. Equipment
	if(fetchEquipment()) return 1;
	// 6. Dig
	if(m_tool && (m_jobFlags & JOB_DIG)) {
		// The previous job tile is released when findDigOrder picked another one. Result 1 starts
		// digging at once, facing the tile centre; result 2 walks a path first.
		const Point previous = m_jobTile;
		const int found = findDigOrder();
		if(found == 1 || found == 2) {
			if(!(m_jobTile == previous) && m_world->getReservation(previous) == this)
				m_world->reserveTile(previous, nullptr);
			m_jobState = DIGGING;
			if(found == 1) {
				face(m_jobTile.x + 0.5f > getPosition().x);
				playAction("Dig", 1);
			}
			return 1;
		}
	}
	// 7. Haul
	return haul() ? 1 : 0;
}

bool Character::takeExploreMarker() {
	// The goals are the marker tile and the tile below it when accessible, plus the work positions
	// the map adds; findPath returns the index of the goal it reached, or a negative value.
	const std::pair<bool, Point> taken = m_world->takeExploreMarker(this);
	if(!taken.first || !m_traversalMap) return false;
	const Point m = taken.second;
	std::vector<Point> goals;
	if(m_traversalMap->isAccessible(m)) goals.push_back(m);
	if(m_traversalMap->isAccessible(m.x, m.y - 1)) goals.push_back(Point(m.x, m.y - 1));
	m_traversalMap->getWorkPositions(m, goals);
	const uint64_t start = pathTimer();
	const int reached = goals.empty() ? -1 : m_traversalMap->findPath(m_tile, goals, m_path);
	if(reached < 0) return false;
	logPathFound("explore", m_path, goals, reached, start);
	// The old job tile's reservation is dropped only if it differs from the marker and this worker
	// holds it.
	if(!(m_jobTile == m) && m_world->getReservation(m_jobTile) == this) m_world->reserveTile(m_jobTile, nullptr);
	m_jobTile = m;
	m_jobState = EXPLORING;
	// A goal equal to the start leaves the path as it was: walk nothing
	if(goals[reached] == m_tile) {
		m_path.clear();
		m_pathIndex = 0;
	} else {
		m_pathIndex = 0;
	}
	return true;
}

void Character::finishExploring() {
	const Point marker = m_jobTile;
	// Only a marker that is still an explore order is removed: a block or dig order placed over
	// it since belongs to the player's other plans
	if(m_world->getDigOverlay()->getOrder(marker) == DigOverlay::ORDER_EXPLORE) {
		const std::vector<Point>& markers = m_world->getExploreMarkers();
		// The marker is toggled only while it is still listed, because toggling an unlisted tile
		// would add a marker instead of removing one.
		if(std::find(markers.begin(), markers.end(), marker) != markers.end()) m_world->toggleExploreMarker(marker);
	}
	cancelJob();
	if(!m_traversalMap) return;
	std::vector<Point> near;
	// After the trip, a new marker goes on the first tile within range 16 that is not visible. The
	// loop stops at that tile even when another order there prevents the marker.
	if(m_traversalMap->findWithin(m_tile, 16, near) > 0) {
		for(const Point& p : near) {
			if(m_world->isVisible(p)) continue;
			// Toggling a tile that already holds a marker would remove it, and a marker over
			// another order would replace the player's order: such a tile is left as it is
			if(m_world->getDigOverlay()->getOrder(p) == 0) m_world->toggleExploreMarker(p);
			break;
		}
	}
}

bool Character::pickUpTarget() {
	Item* item = m_target;
	// Pick-up needs the target to be at rest on the worker's recorded tile; otherwise the job is
	// cancelled and the target's claim released.
	if(!item->isFalling() && item->getTile() == m_tile) {
		playAction("pickup", 2);
		// The item is taken only once the action's progress is past 0.5; until then the step just
		// returns true. Without an animator the item is taken at once.
		if(m_animator && m_animator->getActionProgress() <= 0.5f) return true;
		item->setClaimer(this);
		item->remove();
		// Equipment goes into its slot. Gold only raises the carried count, and the item is
		// deleted.
		if(item->getType() != Item::GOLD) {
			equip(item);
		} else {
			m_carriedGold += 1;
			delete item;
		}
		cancelJob();
		return true;
	}
	cancelJob();
	return false;
}

bool Character::fetchEquipment() {
	if(!m_traversalMap) return false;
	std::vector<Item*> candidates;
	std::vector<Point> goals;
	// An item is a candidate when its slot's job is allowed, it is at rest, its stat beats what
	// the slot holds, it is reachable, and this worker is closer than its claimer by the margin.
	for(Item* e : m_world->getEquipmentItems()) {
		const bool wanted = (e->getType() == Item::TOOL && (m_jobFlags & JOB_DIG)) ||
		                    (e->getType() == Item::BAG && (m_jobFlags & JOB_HAUL));
		if(!wanted || e->isFalling()) continue;
		const Item* slot = e->getType() == Item::TOOL ? m_tool : m_bag;
		if(slot && e->getStat() <= slot->getStat()) continue;
		if(!m_traversalMap->isAccessible(e->getTile())) continue;
		if(!e->isCloserThanClaimer(this, CLAIM_MARGIN)) continue;
		candidates.push_back(e);
		goals.push_back(e->getTile());
	}
	if(candidates.empty()) return false;
	const uint64_t start = pathTimer();
	const int reached = m_traversalMap->findPath(m_tile, goals, m_path);
	if(reached < 0) return false;
	logPathFound("item", m_path, goals, reached, start);
	// Standing on the goal clears the path, so nothing is walked; m_pathIndex restarts at 0 either
	// way.
	if(goals[reached] == m_tile) m_path.clear();
	m_pathIndex = 0;
	// candidates and goals are filled together, so the reached index picks the matching item.
	Item* item = candidates[reached];
	item->setClaimer(this);
	m_target = item;
	m_jobState = FETCHING;
	logPrint("Found path to item %d,%d (%lu)\n", goals[reached].x, goals[reached].y, (unsigned long)m_path.size());
	return true;
}

bool Character::haul() {
	Shop* shop = m_world->getShop();
	if(!shop || !m_traversalMap || !(m_jobFlags & JOB_HAUL)) return false;
	const Point chest = shop->Object::getTile();
	if(!m_traversalMap->isAccessible(chest)) return false;

	// Gold is sought only while there is room to carry it. Each tile enters goals once, so a
	// second piece on the same tile waits for a later trip.
	if(canCarryMore()) {
		std::vector<Item*> candidates;
		std::vector<Point> goals;
		for(Item* g : m_world->getGoldItems()) {
			if(g->isFalling()) continue;
			const Point t = g->getTile();
			if(!m_traversalMap->isAccessible(t) || !g->isCloserThanClaimer(this, CLAIM_MARGIN)) continue;
			if(std::find(goals.begin(), goals.end(), t) != goals.end()) continue;
			candidates.push_back(g);
			goals.push_back(t);
		}
		if(!candidates.empty()) {
			// The chest is appended after the gold goals, so an index at or past the candidate
			// count means the chest was reached: with 2 gold goals, index 2 is the chest.
			if(m_carriedGold > 0) goals.push_back(chest);
			const uint64_t start = pathTimer();
			const int reached = m_traversalMap->findPath(m_tile, goals, m_path);
			if(reached >= 0) {
				const bool toChest = reached >= (int)candidates.size();
				logPathFound(toChest ? "shop" : "gold", m_path, goals, reached, start);
				if(goals[reached] == m_tile) m_path.clear();
				m_pathIndex = 0;
				if(toChest) {
					m_jobState = DELIVERING;
				} else {
					Item* g = candidates[reached];
					m_target = g;
					g->setClaimer(this);
					m_jobState = FETCHING;
				}
				return true;
			}
		}
	}
	// When no gold can be reached or carried, any carried gold sends the worker to the chest.
	if(m_carriedGold >= 1 && m_traversalMap->findPath(m_tile, chest, m_path)) {
		if(chest == m_tile) m_path.clear();
		m_pathIndex = 0;
		logPrint("Found path to shop %d,%d (%lu)\n", chest.x, chest.y, (unsigned long)m_path.size());
		m_jobState = DELIVERING;
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------------------------

int Character::findDigOrder() {
	if(!m_traversalMap) return 0;
	DigOverlay* overlay = m_world->getDigOverlay();
	TileGrid* grid = getTileGrid();
	const vec3& p = getPosition();
	// Orders are gathered around the floored live position rather than m_tile.
	const Point here((int)std::floor(p.x), (int)std::floor(p.y));
	std::vector<Point> near;
	overlay->collectOrdersNear(m_traversalMap, here, near);

	// Orders on open tiles (blocks) first, from the last listed
	for(size_t k = near.size(); k-- > 0;) {
		const Point t = near[k];
		if(grid->isBlocked(t)) continue;
		if(t == m_jobTile) return 1;
		if(m_world->isCloserThanHolder(t, this, CLAIM_MARGIN)) {
			// Taking over cancels the old job first, which releases its reservation and target,
			// and then reserves the new tile.
			cancelJob();
			m_world->reserveTile(t, this);
			m_jobState = DIGGING;
			m_jobTile = t;
			return 1;
		}
	}
	// Any order workable from here
	for(const Point& t : near) {
		if(!m_world->isCloserThanHolder(t, this, CLAIM_MARGIN)) continue;
		if(!(t == m_jobTile)) cancelJob();
		m_world->reserveTile(t, this);
		m_jobState = DIGGING;
		m_jobTile = t;
		const Point tile = Object::getTile();
		// When t lies directly below the worker's tile, the first side move from which the map
		// says t can be worked gives a two-point path; with none, digging goes on from where the
		// worker stands.
		if(t.x == tile.x && t.y == tile.y - 1) {
			// Never dig the ground from under one's own feet when a side step exists
			std::vector<Point> moves;
			m_traversalMap->getMoves(tile, moves);
			for(const Point& m : moves) {
				if(m_traversalMap->canWorkOn(t, m)) {
					m_path.assign({tile, m});
					m_pathIndex = 0;
					return 2;
				}
			}
		}
		return 1;
	}
	// Orders elsewhere in the area
	std::vector<Point> path;
	const World::OrderPath found = m_world->findOrderPath(this, here, CLAIM_MARGIN, path);
	if(found.found < 0) return 0;
	const Point goal = found.goal;
	// A goal equal to the start leaves the path untouched: there is nothing to walk
	if(found.found == 0)
		m_path.clear();
	else
		m_path.swap(path);
	m_jobTile = goal;
	// Index 1 skips the path's first point. With the path cleared, 1 lies past the empty end, so
	// hasPathStep is false.
	m_pathIndex = 1;
	logPathFound("dig", m_path, goal, found.goalCount, found.startTicks);
	near.clear();
	// At the goal the job tile becomes the first nearby order this worker may claim, and that
	// order is reserved; if none qualifies, the goal stays the job tile and this method reserves
	// nothing.
	overlay->collectOrdersNear(m_traversalMap, goal, near);
	for(const Point& t : near) {
		if(m_world->isCloserThanHolder(t, this, CLAIM_MARGIN)) {
			m_world->reserveTile(t, this);
			m_jobTile = t;
			break;
		}
	}
	return 2;
}
