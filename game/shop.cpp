/*
 * Runs the chest's shop, a world object that carries the chest model and fills the panel's
 * "shopitems" container with one button per entry, in the order of m_entries, so that a button's
 * index picks its entry. Gold changes and purchases set a dirty flag. refresh redraws the gold
 * label and enables the buttons the gold covers, at once while the panel is visible and otherwise
 * at the next show(true). A press takes the cost off the gold and spawns a worker or an item at
 * the chest's tile through the world.
 */
#include "game/shop.h"

#include "audio/audio.h"
#include "base/src/geometry.h"
#include "game/item.h"
#include "game/world.h"
#include "script/variable.h"
#include "src/gui/button.h"
#include "src/gui/label.h"
#include "src/gui/widget.h"
#include "src/scene/drawable.h"

#include <cstdio>

namespace {
script::String printed(const script::Variable& value) { return value.format(1, false, true, 0); }

gui::Widget* entryContainer(gui::Widget* panel) { return panel ? panel->findWidget("shopitems") : nullptr; }
} // namespace

Shop::Shop(gui::Widget* panel, World* world, const script::Variable& items)
    : Object(script::Variable(), nullptr), m_world(world), m_panel(panel) {
	// Hiding first leaves m_dirty set, so the first show(true) draws the whole panel.
	show(false);
	Object::loadModel("chest.bm", false, false);
	// The hire entry goes first, at index 0, and has no "type", which onBuy takes as spawning a
	// worker.
	script::Variable hire;
	hire["cost"] = 10;
	hire["icon"] = "recruit";
	hire["name"] = "Hire Worker";
	hire["description"] = "You will have to buy them equipment";
	addEntry(hire);
	// Only definitions whose "cost" reads true as a bool are offered.
	for(auto it = items.begin(); it != items.end(); ++it)
		if(it->value->getChild("cost").getBool()) addEntry(*it->value);
}

Shop::~Shop() {}

void Shop::addEntry(const script::Variable& definition) {
	if(gui::Widget* container = entryContainer(m_panel)) {
		gui::Button* button = container->createWidget<gui::Button>("shopicon");
		if(button) {
			container->add(button);
			button->setCaption(printed(definition.getChild("cost")).c_str());
			button->setIcon(printed(definition.getChild("icon")).c_str());
			button->eventPressed.bind(this, &Shop::onBuy);
		}
	}
	// The entry is kept even without a container, so entries keep their order.
	m_entries.push_back(definition);
}

void Shop::setGold(int gold) {
	m_gold = gold;
	m_dirty = true;
	// A hidden panel stays dirty and is redrawn by the next show(true).
	if(isVisible()) refresh();
}

void Shop::show(bool visible) {
	if(!m_panel) return;
	m_panel->setVisible(visible);
	if(visible) refresh();
}

bool Shop::isVisible() const { return m_panel && m_panel->isVisible(); }

void Shop::refresh() {
	if(!m_dirty) return;
	m_dirty = false;
	if(!m_panel) return;
	if(gui::Label* label = m_panel->getWidget<gui::Label>("orelabel")) {
		char text[32];
		snprintf(text, sizeof(text), "Gold: %d\n", m_gold);
		label->setCaption(text);
	}
	gui::Widget* container = entryContainer(m_panel);
	if(!container) return;
	// Buttons are matched to entries by position, only as far as both lists reach.
	const int count = std::min<int>(container->getChildCount(), (int)m_entries.size());
	for(int i = 0; i < count; ++i) {
		const int cost = m_entries[i].getChild("cost").getInt();
		gui::Button* button = gui::Widget::cast<gui::Button>(container->getChild(i));
		if(!button) continue;
		// Example: with 8 gold the hire entry at 10 is disabled and its icon drawn grey.
		button->setEnabled(m_gold >= cost);
		button->setIconColour(m_gold < cost ? 0x808080 : 0xffffff, 1);
	}
}

void Shop::onBuy(gui::Button* button) {
	audio::play(0, "buy");
	const int index = button->getIndex();
	if(index < 0 || index >= (int)m_entries.size()) return;
	const script::Variable& entry = m_entries[index];
	const int cost = entry.getChild("cost").getInt();
	// Affordability is left to refresh, which disables buttons whose cost is above the gold.
	m_gold -= cost;
	if(!entry.hasChild("type")) {
		m_world->spawnCharacter(getTile());
	} else if(Item* item = m_world->spawnItem(entry)) {
		item->drop(m_world->getTileGrid(), getTile());
	}
	m_dirty = true;
	refresh();
}

const char* Shop::getTooltip(gui::Widget* widget) const {
	static char text[1024];
	text[0] = 0;
	if(!widget || !m_panel) return text;
	gui::Widget* w = widget->getParent();
	while(w && w != m_panel) w = w->getParent();
	// Only a widget whose parent holds exactly as many children as there are entries counts as an
	// entry button.
	if(!w || !widget->getParent() || widget->getParent()->getChildCount() != (int)m_entries.size()) return text;
	const int index = widget->getIndex();
	if(index < 0 || index >= (int)m_entries.size()) return text;
	const script::Variable& entry = m_entries[index];
	// Every piece is bounded: a long name or description is cut at the buffer's end
	size_t used = 0;
	// snprintf returns the length it wanted, so used is capped at the last byte; after a cut,
	// later pieces get room for the terminator only.
	auto append = [&](int written) {
		if(written > 0) used = std::min(sizeof(text) - 1, used + (size_t)written);
	};
	append(snprintf(text, sizeof(text), "%s\n%s\n", printed(entry.getChild("name")).c_str(),
	                printed(entry.getChild("description")).c_str()));
	const int type = entry.getChild("type").getInt();
	if(entry.hasChild("type") && type == 1)
		append(snprintf(text + used, sizeof(text) - used, "Strength: %g\n", entry.getChild("effect").getFloat()));
	else if(entry.hasChild("type") && type == 2)
		append(snprintf(text + used, sizeof(text) - used, "Capacity: %g\n", entry.getChild("capacity").getFloat()));
	append(snprintf(text + used, sizeof(text) - used, "Cost: %d gold", entry.getChild("cost").getInt()));
	return text;
}

bool Shop::hitTest(const Ray& ray, float& distance, vec3& /*point*/) const {
	// Without its model the chest has nothing to hit
	if(getDrawableCount() == 0) return false;
	// The first drawable's bounds are refreshed before the ray test; point is left unchanged.
	scene::Drawable* drawable = getDrawable(0);
	drawable->updateBounds();
	const BoundingBox& box = *drawable->getBounds();
	return intersectRayBox(ray.origin, ray.direction, box.centre(), box.size() * 0.5f, distance);
}
