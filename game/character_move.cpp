// The worker's path following with the traversal animations, and its digging.
#include "game/character.h"

#include "audio/audio.h"
#include "base/src/log.h"
#include "game/digoverlay.h"
#include "game/item.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "game/world.h"
#include "script/variable.h"
#include "src/model/animator.h"

#include <algorithm>
#include <cmath>

namespace {
// Walk speed written to the animator's parameter on every step that plays no traversal action;
// endPath sets the parameter back to 0.
const float WALK_SPEED = 3.0f;

// One traversal animation: w is the column distance, which is never negative because face() sets
// the direction, and h is the row change after the slope corrections in followPath.
struct TraversalAction {
	int w, h;
	const char* name;
};
const TraversalAction TRAVERSAL_ACTIONS[] = {
    {1, 1, "MoveU1"},   {1, 2, "MoveU2"},    {1, 3, "MoveU3"},    {1, -1, "MoveD1"},  {1, -2, "MoveD2"},
    {1, -3, "MoveD3"},  {2, 0, "MoveR2"},    {3, 0, "MoveR3"},    {2, 1, "MoveR2U1"}, {2, -1, "MoveR2D1"},
    {3, 1, "MoveR3U1"}, {3, -1, "MoveR3D1"}, {2, -2, "MoveR2D2"}, {2, 2, "MoveR2U2"},
};

// Linear search for an exact (w, h) pair that returns nullptr when nothing matches; (1, 0), a
// plain step, has no entry and is walked.
const char* traversalAction(int w, int h) {
	for(const TraversalAction& a : TRAVERSAL_ACTIONS)
		if(a.w == w && a.h == h) return a.name;
	return nullptr;
}
} // namespace

// Sets the animator's parameter to 0 with a 0.3 blend and empties the path, so the next followPath
// finds no point left and returns 0.
void Character::endPath() {
	if(m_animator) {
		m_animator->setParameter(0);
		m_animator->setBlendTime(0.3f);
	}
	m_path.clear();
	m_pathIndex = 0;
}

// Returns 1 while the worker walks or has just started a traversal action, and 0 when it does
// nothing this step: an animation is current, the goal is reached, or the path is dropped.
int Character::followPath() {
	if(getCurrentAnimation().isValid()) return 0;
	if(!m_traversalMap) {
		// A path without a map cannot be checked: drop it
		cancelJob();
		endPath();
		return 0;
	}
	DigOverlay* overlay = m_world->getDigOverlay();
	// A job whose dig order was removed, or whose item is no longer claimed by this worker, is
	// cancelled here, but the path is still followed.
	switch(m_jobState) {
		case IDLE:
			cancelJob();
			break;
		case DIGGING:
		case EXPLORING:
			if(overlay->getOrder(m_jobTile) == 0) cancelJob();
			break;
		case FETCHING:
			if(!m_target || m_target->getClaimer() != this) cancelJob();
			break;
		default:
			break;
	}
	const vec3& p = getPosition();
	const Point current((int)std::floor(p.x), (int)std::floor(p.y));
	// The index moves past a path point only once the worker's floored tile equals it, and by at
	// most one point per call.
	if(m_pathIndex < m_path.size() && m_path[m_pathIndex] == current) ++m_pathIndex;
	if(m_pathIndex >= m_path.size()) {
		logPrint("Goal reached\n");
		endPath();
		return 0;
	}
	const Point next = m_path[m_pathIndex];
	std::vector<Point> moves;
	m_traversalMap->getMoves(current, moves);
	// The next point must be one of the moves the traversal map gives from the current tile; a
	// path made stale by a changed tile ends here.
	if(std::find(moves.begin(), moves.end(), next) == moves.end()) {
		cancelJob();
		logPrint("Path invalidated at (%d,%d)\n", current.x, current.y);
		endPath();
		return 0;
	}

	TileGrid* grid = getTileGrid();
	const bool forward = next.x > current.x;
	face(forward);
	const int sc = grid->getSlopeDirection(current);
	const int sn = grid->getSlopeDirection(next);
	// The distance past the tile centre in the walking direction: at x = 5.8 going right, off =
	// -(5.5 - 5.8) = 0.3.
	float off = (current.x + 0.5f) - p.x;
	if(forward) off = -off;
	const int w = std::abs(next.x - current.x);
	int h = next.y - current.y;
	// A slope of direction 1 under the worker going right, or of direction 2 going left, lowers h
	// by one; a slope at the target facing the other way raises it.
	const bool climbsUnder = (sc == 1 && forward) || (sc == 2 && next.x < current.x);
	if(climbsUnder) h -= 1;
	if((sn == 2 && forward) || (sn == 1 && next.x < current.x)) h += 1;
	const double speed = m_animator ? m_animator->getSpeed() : 0.0;
	const char* action = nullptr;
	// The action starts earlier at higher animator speed: with off = 0.3 it starts at speed 1
	// (threshold 0.25) but not at speed 0 (threshold 0.4).
	if((double)off > 0.4 - 0.15 * speed) {
		action = traversalAction(w, h);
		if(!action && !(w == 1 && h == 0)) logPrint("Error: Missing traversal action %d %d\n", w, h);
	}
	if(action && m_animator) {
		m_animator->setBlendTime(0.1f);
		m_animator->stopAction();
		m_animator->play(base::bmodel::AnimationId(action), 2, 1.0f, false);
		vec3 q = getPosition();
		// The worker's y is snapped down to its row, or to the row above when climbsUnder, before
		// the action plays.
		q.y += std::floor(q.y) - q.y + (climbsUnder ? 1 : 0);
		setPosition(q);
	} else if(m_animator) {
		m_animator->setParameter(WALK_SPEED);
	}
	return 1;
}

// Each swing adds two to m_swingCount. An even count with progress past 0.5 plays the dig sound
// and makes it odd, and an odd count with progress back at or under 0.5 makes it even again, so
// (m_swingCount + 1) / 2 counts the swings whose midpoint has passed.
int Character::digWork() {
	m_toolDrawBone = m_toolBone;
	const bool odd = (m_swingCount & 1) != 0;
	const bool past = m_animator && m_animator->getActionProgress() > 0.5f;
	if(odd != past) {
		if(!odd) audio::play((int)m_audioObject, "dig");
		++m_swingCount;
	}
	DigOverlay* overlay = m_world->getDigOverlay();
	TileGrid* grid = getTileGrid();
	const int order = overlay->getOrder(m_jobTile);
	// Without a tool (unequipped mid-swing) or with one that cannot dig, the dig cannot finish
	const bool orderLive =
	    order == DigOverlay::ORDER_DIG || order == DigOverlay::ORDER_BLOCK || order == DigOverlay::ORDER_SLOPE;
	// A tool stat of 0 or less also ends the dig, which keeps the division below from being by
	// zero.
	if(!orderLive || !m_tool || m_tool->getStat() <= 0) {
		logPrint("Dig cancelled\n");
		if(m_animator) m_animator->stopAction();
		m_swingCount = 0;
		cancelJob();
		return 0;
	}
	// A tile that is not blocked is dug as type 0; e.g. hardness 5 with stat 2 needs ceil(2.5) = 3
	// swings, so the dig finishes at count 5.
	const int type = grid->isBlocked(m_jobTile) ? grid->getType(m_jobTile) : 0;
	const int needed = (int)std::ceil(grid->getHardness(type) / (float)m_tool->getStat());
	if(needed > (m_swingCount + 1) / 2) return 1;

	logPrint("Dig tile (%d, %d)\n", m_jobTile.x, m_jobTile.y);
	// Only a dig order spawns the tile definition's "spawn" list.
	if(order == DigOverlay::ORDER_DIG)
		m_world->spawnFromList(m_jobTile, grid->getTileDefinition(type).getChild("spawn"));
	const int kind = order == DigOverlay::ORDER_DIG     ? TileGrid::EMPTY
	                 : order == DigOverlay::ORDER_BLOCK ? TileGrid::SOLID
	                                                    : TileGrid::SLOPE;
	// A slope order keeps the tile's type; dig and block orders write type 0.
	grid->setTile(m_jobTile, kind, order == DigOverlay::ORDER_SLOPE ? grid->getType(m_jobTile) : 0);
	const vec3& p = getPosition();
	// If the worker's own tile cannot be stood on after the change, it starts falling and its job
	// ends.
	if(m_traversalMap && !m_traversalMap->canStand((int)std::floor(p.x), (int)std::floor(p.y))) {
		m_falling = true;
		cancelJob();
		if(m_animator) m_animator->setParameter(0);
	}
	const Point tile = m_jobTile;
	// The order is cleared and the world told about both the tile and the orders before the swing
	// state is reset.
	overlay->setOrders(tile, tile, 0);
	m_world->tileChanged(tile);
	m_world->ordersChanged();
	m_swingCount = 0;
	if(m_animator) m_animator->stopAction();
	cancelJob();
	return 0;
}
