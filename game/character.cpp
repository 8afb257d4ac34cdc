/*
 * Builds a worker from the shared character model, adds the clips of the shared animation model to
 * its bank and gives it an audio object, then equips, drops and places carried items and advances
 * the worker each step. update first checks that an idle worker still has something to stand on,
 * then runs one of path following, digging or job choice. After that it applies the animator's
 * root motion with z held at -1, settles the worker on the ground or lets it fall, and reveals the
 * world around each newly entered tile. Tool placement is deferred: update only marks the tool as
 * pending together with its bone, and prepareDraw places it once the worker is known to be drawn.
 */
#include "game/character.h"

#include "audio/audio.h"
#include "base/src/camera.h"
#include "base/src/geometry.h"
#include "base/src/log.h"
#include "game/gameglobals.h"
#include "game/item.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "game/world.h"
#include "script/variable.h"
#include "src/model/animationbank.h"
#include "src/model/animator.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/resources.h"

#include <cmath>

namespace {
// face() uses the same values with the first component negated for the opposite side.
const Quaternion FACE_POSITIVE_X(0.707107f, 0, 0.707107f, 0);

// Clears the skeleton binding of the item's first drawable when it is a DrawableMesh, so an item
// leaving the worker stops following its bones; items without drawables are left alone.
void unbindSkeleton(Item* item) {
	if(item && item->getDrawableCount() > 0)
		if(scene::DrawableMesh* mesh = dynamic_cast<scene::DrawableMesh*>(item->getDrawable(0)))
			mesh->setSkeleton(nullptr);
}
} // namespace

// The worker model is loaded through Object, then every clip of the shared animations model is
// added to the bank; only Jog gets the last argument of add set to true.
Character::Character() : Object(script::Variable(), nullptr) {
	setName("Nameless");
	Object::loadModel("character.bm", true, true);
	if(m_animator && m_animator->getSkeleton()) {
		base::bmodel::AnimationBank* bank = m_animator->getBank();
		Resources* resources = GameGlobals::resources;
		base::bmodel::Model* animations = resources ? resources->models.get("animations.bm") : nullptr;
		if(animations && bank) {
			for(unsigned i = 0; i < animations->getAnimationCount(); ++i) {
				base::bmodel::Animation* a = animations->getAnimation((int)i);
				bank->add(base::bmodel::AnimationId(a->getName()), a, -1, 1.0f, strcmp(a->getName(), "Jog") == 0);
			}
		}
		// SitFloor is the base pose that shows whenever no action is playing.
		m_animator->setBaseAnimation(base::bmodel::AnimationId("SitFloor"));
		// Posed when drawn, or when the job logic changes its channels
		m_animator->setDeferredPose(true);
		// Both indices are looked up once. placeTool rejects any index below zero or past the bone
		// count, so a missing bone only leaves the tool unplaced.
		m_bagBone = m_animator->getSkeleton()->getBoneIndex("prop_back1");
		m_toolBone = m_animator->getSkeleton()->getBoneIndex("prop_hand");
	} else {
		// Without an animator the worker cannot move by root motion; it still exists, thinks
		// and can be saved, so the fault is reported and every animation call is skipped
		logPrint("Error: Worker model \"character.bm\" has no animated skeleton\n");
	}
	setOrientation(FACE_POSITIVE_X);
	// The tool is drawn on the back bone until a job changes m_toolDrawBone; cancelJob resets it
	// to this same bone.
	m_toolDrawBone = m_bagBone;
	m_audioObject = audio::createObject();
	// A full-second update gives the worker a pose before its first step.
	if(m_animator) m_animator->update(1.0f, true);
}

Character::~Character() {
	deleteDrawables(false);
	// Releases the audio object created in the constructor.
	audio::destroyObject(m_audioObject);
	m_path.clear();
}

// world is used without a null check. The tile comes from Object's live position, and the
// traversal map is taken for that tile.
void Character::setWorld(World* world) {
	m_world = world;
	world->addCharacter(this);
	m_tile = Object::getTile();
	m_traversalMap = world->getTraversalMap(m_tile, true, true);
}

base::bmodel::AnimationId Character::getCurrentAnimation() const {
	// Action state 2 counts as an action playing. Any other state gives the invalid id, which
	// update treats as free to think and to snap to the ground.
	if(m_animator && m_animator->getActionState() == 2) return m_animator->getAction();
	return base::bmodel::AnimationId();
}

void Character::playAction(const char* name, int endMode) {
	if(m_animator) m_animator->play(base::bmodel::AnimationId(name), endMode, 1.0f, false);
}

void Character::face(bool positiveX) {
	setOrientation(positiveX ? FACE_POSITIVE_X : Quaternion(-0.707107f, 0, 0.707107f, 0));
}

// ---------------------------------------------------------------------------------------------
// Equipment

void Character::equip(Item* item) {
	if(!item) return;
	// Only TOOL and BAG items have a slot; any other type returns with nothing changed.
	Item** slot = item->getType() == Item::TOOL ? &m_tool : item->getType() == Item::BAG ? &m_bag : nullptr;
	if(!slot) return;
	// A tool placed later would undo what this does to it
	if(slot == &m_tool) m_toolPending = false;
	// The slot is emptied first. The old item then leaves its parent, lands on the worker's tile
	// and loses its skeleton binding.
	if(Item* old = *slot) {
		*slot = nullptr;
		old->detach();
		old->drop(getTileGrid(), Object::getTile());
		unbindSkeleton(old);
	}
	*slot = item;
	// A former claim on the item ends with the pick-up: a carried item has no claimer
	item->clearClaimer();
	// The item becomes a child with an identity local transform, so from here on its placement is
	// relative to the worker.
	addChild(item);
	item->setTransform(vec3(0, 0, 0), Quaternion());
	// Without an animator the item's mesh stays unbound, which matches the constructor skipping
	// every animation call.
	if(item->getDrawableCount() > 0 && m_animator)
		if(scene::DrawableMesh* mesh = dynamic_cast<scene::DrawableMesh*>(item->getDrawable(0)))
			mesh->setSkeleton(m_animator->getSkeleton());
}

// The tool and bag slots are checked separately, and an item in neither slot is still detached and
// dropped.
Item* Character::drop(Item* item) {
	if(item && item == m_tool) {
		m_tool = nullptr;
		m_toolPending = false;
	}
	if(item && item == m_bag) {
		// Gold is dropped as spawned pieces until one remains carried: with 4 carried, 3 pieces
		// drop and m_carriedGold ends at 1; with 0 or 1 carried, nothing drops. m_world must be
		// set here.
		while(m_carriedGold > 1) {
			Item* gold = m_world->spawnItem("gold");
			if(gold) {
				// A gold piece is no equipment: place it like a dropped one
				gold->drop(getTileGrid(), Object::getTile());
				gold->setPosition(getPosition() + vec3(0, 1, 0));
			}
			--m_carriedGold;
		}
		unbindSkeleton(item);
		m_bag = nullptr;
	}
	if(!item) return nullptr;
	item->detach();
	item->drop(getTileGrid(), Object::getTile());
	item->setPosition(getPosition() + vec3(0, 1, 0));
	return item;
}

void Character::updateProps() { placeTool(m_toolDrawBone); }

void Character::placeTool(int bone) {
	// Needs a tool, an animator and an index inside the skeleton; otherwise the tool stays where
	// it was.
	if(!m_tool || !m_animator || bone < 0) return;
	base::bmodel::Skeleton* skeleton = m_animator->getSkeleton();
	if(!skeleton || bone >= skeleton->getBoneCount()) return;
	const Matrix& m = skeleton->getBone(bone)->getAbsoluteMatrix();
	// Elements 12 to 14 of the bone's absolute matrix give the position; the bone's rotation is
	// combined with the fixed quaternion (0,1,0,0).
	m_tool->setTransform(vec3(m[12], m[13], m[14]), Quaternion(m) * Quaternion(0, 1, 0, 0));
}

bool Character::prepareDraw(const base::Camera* view) {
	if(view) {
		// Wider than any pose of the worker with its tool and bag, around its feet
		const Matrix& m = getDerivedMatrix();
		const vec3 feet(m[12], m[13], m[14]);
		BoundingBox box;
		box.min = feet - vec3(3, 3, 3);
		box.max = feet + vec3(3, 4, 3);
		// When testBox returns 0 the worker is left out of the pass, and its tool stays pending.
		if(view->testBox(box, 126) == 0) return false;
	}
	if(m_toolPending) {
		// Clearing the flag before placing means that if several views prepare the worker in one
		// step, the tool is placed only once.
		m_toolPending = false;
		placeTool(m_pendingToolBone);
		// The returned matrix is not used; the call matters only for what computing it does to the
		// tool.
		if(m_tool) m_tool->getDerivedMatrix();
	}
	return true;
}

// The ray is cut at 1000 units and compared with a 1.6-unit vertical segment rising from the
// worker's position; a result below 0.25 counts as a hit. distance and point are never written.
bool Character::hitTest(const Ray& ray, float& /*distance*/, vec3& /*point*/) const {
	float s, t;
	const vec3& p = getPosition();
	return closestSegmentParams(ray.origin, ray.point(1000), p, p + vec3(0, 1.6f, 0), s, t) < 0.25f;
}

// ---------------------------------------------------------------------------------------------
// Per-step update

void Character::startFalling() {
	// Falling cancels any job and resets the animator parameter; update then lowers the worker
	// until it reaches the ground.
	m_falling = true;
	cancelJob();
	if(m_animator) m_animator->setParameter(0);
}

void Character::update(float dt) {
	TileGrid* grid = getTileGrid();
	const bool noAction = !getCurrentAnimation().isValid();
	// Support is checked only for a worker that is not falling, plays no action and has both a
	// traversal map and a grid.
	if(!m_falling && noAction && m_traversalMap && grid) {
		const vec3& p = getPosition();
		if(!m_traversalMap->canStand(Object::getTile())) {
			const float ground = grid->getGroundHeight(vec2(p.x, p.y));
			// A worker on an unstandable tile whose height equals the ground is nudged 0.001
			// toward the tile centre instead of falling: at x = 3.2, floor + 0.5 = 3.5 > 3.2, so x
			// becomes 3.201.
			if(ground == p.y) {
				logPrint("Shifty hack fix of horribleness : %s at (%g,%g)\n", getName(), p.x, p.y);
				setPosition(vec3(p.x + (std::floor(p.x) + 0.5f > p.x ? 0.001f : -0.001f), p.y, p.z));
			} else {
				logPrint("Falling (%s)\n", getName());
				startFalling();
			}
		}
	}

	// Each step runs one of path following, the dig work or job choice; a falling worker with no
	// path step and no Dig action runs none of them.
	if(hasPathStep())
		followPath();
	else if(getCurrentAnimation() == base::bmodel::AnimationId("Dig"))
		digWork();
	else if(!m_falling)
		think();

	if(m_animator) {
		m_animator->update(dt, true);
		const Quaternion& q = getOrientation();
		// Root motion is rotated by the orientation before it is added, so the clip moves the
		// worker the way it faces; z is forced to -1 on every step.
		vec3 position = getPosition() + q * m_animator->getRootMotionTranslation();
		position.z = -1;
		setTransform(position, q * m_animator->getRootMotionRotation());
	} else {
		const vec3& p = getPosition();
		setPosition(vec3(p.x, p.y, -1));
	}
	audio::setObjectPosition((int)m_audioObject, getPosition());
	// Placed as this pose leaves it, once the worker is drawn
	m_toolPending = m_tool != nullptr;
	m_pendingToolBone = m_toolDrawBone;

	if(grid) {
		vec3 p = getPosition();
		// A worker that plays no action and is not falling snaps to the ground height at its x, y;
		// during an action the clip's vertical motion is kept.
		if(!getCurrentAnimation().isValid() && !m_falling) p.y = grid->getGroundHeight(vec2(p.x, p.y));
		if(m_falling) {
			const float g = grid->getGroundHeight(vec2(p.x, p.y));
			// The worker falls 6 units per second, so dt 0.5 drops it 3 units. On landing it is
			// clamped to the ground and takes a fresh traversal map for the tile it lands on.
			p.y -= 6 * dt;
			if(g >= p.y) {
				p.y = g;
				m_falling = false;
			}
			setPosition(p);
			if(!m_falling && m_world) m_traversalMap = m_world->getTraversalMap(Object::getTile(), true, true);
		} else {
			setPosition(p);
		}
	}

	const Point t = Object::getTile();
	// m_tile changes only while no action plays, so job logic keeps the tile an action started
	// from. Revealing uses the live tile instead and runs once for each tile entered.
	if(!getCurrentAnimation().isValid()) m_tile = t;
	if(!(t == m_lastRevealed)) {
		if(m_world) m_world->revealAround(t);
		m_lastRevealed = t;
	}
	changed();
}
