// A thing lying in the tile world: a piece of gold, a tool or a bag. A dropped item is thrown
// out of its tile, falls under gravity, stops against blocked tiles and rests on the ground;
// it is in the list of updated objects only while it falls. One worker at a time may claim it.
#pragma once

#include "game/object.h"

class Character;
class TileGrid;
class World;

namespace base {
namespace bmodel {
	class Model;
}
} // namespace base

class Item : public Object {
public:
	enum ItemType { GOLD = 0, TOOL = 1, BAG = 2 };

	Item(const script::Variable& definition, World* world);
	~Item() override;

	// Puts the item into the world at the tile and throws it
	void drop(TileGrid* grid, const Point& tile);
	void update(float dt) override;
	// Starts a fall again after the ground below may have gone
	void wake();
	// Takes the item out of the world (picked up); the caller equips or deletes it
	void remove();

	// A new claimer cancels the job of the one it replaces
	void setClaimer(Character* worker);
	Character* getClaimer() const { return m_claimer; }
	// Forgets the claim without touching the claimer's job (the item changed hands)
	void clearClaimer() { m_claimer = nullptr; }
	bool isCloserThanClaimer(const Character* worker, float margin) const;

	// The tile of the base point (the position less the model offset)
	Point getTile() const override;
	int getType() const { return m_type; }
	// Gold's value, a tool's dig strength or a bag's capacity
	int getStat() const { return m_stat; }
	bool isFalling() const { return m_falling; }
	const vec3& getVelocity() const { return m_velocity; }
	const vec3& getModelOffset() const { return m_modelOffset; }
	World* getWorld() const { return m_world; }
	// Index of the item's icon in the icon list "tools", -1 when it has none
	int getIcon() const;

private:
	World* m_world;
	Character* m_claimer = nullptr;
	base::bmodel::Model* m_model = nullptr;
	vec3 m_velocity;
	vec3 m_modelOffset;
	bool m_falling = false;
	int m_type = GOLD;
	int m_stat = 0;
};

// rand() / 32767 of the engine's generator: 0 to 1
float randomUnit();
