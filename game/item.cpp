#include "game/item.h"

#include "base/src/log.h"
#include "base/src/random.h"
#include "game/character.h"
#include "game/gameglobals.h"
#include "game/tilemap.h"
#include "game/world.h"
#include "script/variable.h"
#include "src/gui/iconlist.h"
#include "src/gui/root.h"

#include <cmath>

float randomUnit() { return (float)base::rand() / base::RANDOM_MAX; }

Item::Item(const script::Variable& definition, World* world) : Object(definition, nullptr), m_world(world) {
	const char* model = definition.getChild("model").getString();
	m_model = Object::loadModel(model, false, false);
	if(!m_model) logPrint("Error: Failed to load model %s\n", model ? model : "");
	m_type = definition.getChild("type").getInt();
	const char* statKey = m_type == TOOL ? "effect" : m_type == BAG ? "capacity" : "value";
	m_stat = definition.getChild(statKey).getInt();
}

Item::~Item() {}

void Item::drop(TileGrid* grid, const Point& tile) {
	if(scene::SceneNode* parent = grid->getParent()) parent->addChild(this);
	setTileGrid(grid);
	// A dropped item belongs to nobody: a stale claim would keep other workers away
	m_claimer = nullptr;
	const float r1 = randomUnit();
	const float r2 = randomUnit();
	const float r3 = randomUnit();
	vec3 position(tile.x + 0.5f, tile.y + 0.5f, r1 - 1.5f);
	m_velocity = vec3(5 * (r2 - 0.5f), 5 * r3, 0);
	m_falling = true;
	switch(m_type) {
		case GOLD:
			setOrientation(Quaternion(vec3(0, 1, 0), 2 * (float)M_PI * randomUnit()));
			break;
		case TOOL:
			setOrientation(Quaternion(0.707107f, 0, 0.707107f, 0) * Quaternion(0.707107f, 0.707107f, 0, 0));
			m_modelOffset = vec3(0, 0.3f, 0);
			break;
		case BAG:
			setOrientation(Quaternion(0, 0, 1, 0));
			m_modelOffset = vec3(0, -1.2f, 0);
			break;
		default:
			break;
	}
	setPosition(position + m_modelOffset);
	m_world->activate(this);
	m_world->addItem(this);
}

void Item::update(float dt) {
	TileGrid* grid = getTileGrid();
	if(!grid || !m_falling) return;
	m_velocity.y -= 9.81f * dt;
	vec3 p = getPosition() + m_velocity * dt - m_modelOffset;
	if(grid->isBlocked((int)p.x, (int)p.y)) {
		m_velocity.x = 0;
		if(m_velocity.y > 0) m_velocity.y = 0;
		p = getPosition() + m_velocity * dt - m_modelOffset;
	}
	// The ground of the column the item moves into, looked for from the height it falls from:
	// the ground it left behind would hold it in the air when it slides off an edge
	const vec3 base = getPosition() - m_modelOffset;
	const float g = grid->getGroundHeight(vec2(p.x, base.y));
	if(g > p.y) {
		p.y = g;
		m_falling = false;
		m_world->deactivate(this);
	}
	setPosition(p + m_modelOffset);
}

void Item::wake() {
	if(m_falling || !getTileGrid()) return;
	m_falling = true;
	m_world->activate(this);
}

void Item::remove() {
	detach();
	setTileGrid(nullptr);
	if(m_falling) m_world->deactivate(this);
	m_world->removeItem(this);
}

void Item::setClaimer(Character* worker) {
	Character* previous = m_claimer;
	m_claimer = worker;
	if(previous && previous != worker) previous->cancelJob();
}

bool Item::isCloserThanClaimer(const Character* worker, float margin) const {
	if(!m_claimer || m_claimer == worker) return true;
	const vec2 p(getPosition().x, getPosition().y);
	const vec3& c = m_claimer->getPosition();
	const vec3& w = worker->getPosition();
	return p.distance(vec2(c.x, c.y)) - margin > p.distance(vec2(w.x, w.y));
}

Point Item::getTile() const {
	// Adding the offset and taking it away again can land a hair under the floor it rests on
	// (1.3f - 0.3f < 1): the tile is read with that rounding forgiven, or a tool lying on the
	// ground would count as inside the rock below it
	const float slack = 1e-4f;
	const vec3 base = getPosition() - m_modelOffset;
	return Point((int)(base.x + slack), (int)(base.y + slack));
}

int Item::getIcon() const {
	// The path is interned once; the list is looked up each time, since the GUI root may be
	// replaced while items live
	static const script::VariablePath path("data.icon");
	if(!GameGlobals::gui) return -1;
	const gui::IconList* list = GameGlobals::gui->getIconList("tools");
	const char* name = getData().getPath(path).getString();
	if(!list || !name) return -1;
	return list->find(name);
}
