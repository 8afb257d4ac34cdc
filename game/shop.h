// The colony's chest: an object in the world that holds the gold the workers deliver and owns
// the shop panel, in which the player hires workers and buys tools and bags.
#pragma once

#include "game/object.h"

#include <vector>

class World;
namespace gui {
class Button;
class Widget;
} // namespace gui

class Shop : public Object {
public:
	// items: the item definitions; every one with a "cost" is for sale after the hire entry
	Shop(gui::Widget* panel, World* world, const script::Variable& items);
	~Shop() override;

	void addEntry(const script::Variable& definition);
	void setGold(int gold);
	void addGold(int n) { setGold(m_gold + n); }
	int getGold() const { return m_gold; }

	void show(bool visible);
	bool isVisible() const;
	// Redraws the panel's texts and buttons when something changed
	void refresh();
	void onBuy(gui::Button* button);
	// The tooltip of an entry button, "" for any other widget; valid until the next call
	const char* getTooltip(gui::Widget* widget) const;

	bool hitTest(const Ray& ray, float& distance, vec3& point) const override;

	const std::vector<script::Variable>& getEntries() const { return m_entries; }

private:
	int m_gold = 0;
	World* m_world;
	std::vector<script::Variable> m_entries;
	gui::Widget* m_panel;
	bool m_dirty = true;
};
