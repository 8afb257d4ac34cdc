// A small world for the controller, item, shop and worker tests: a tile grid drawn as a text
// picture (see worldpicture.h), its order overlay and visibility map, and the controller.
// Without resources the objects have no models; items and workers still work.
#pragma once

#include "game/character.h"
#include "game/digoverlay.h"
#include "game/gameglobals.h"
#include "game/item.h"
#include "game/shop.h"
#include "game/visibilitymap.h"
#include "game/world.h"
#include "script/names.h"
#include "tests/game/worldpicture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testing_world {

struct TestWorld {
	std::unique_ptr<TileGrid> grid;
	std::unique_ptr<DigOverlay> overlay;
	std::unique_ptr<VisibilityMap> visibility;
	std::unique_ptr<World> world;

	explicit TestWorld(const std::vector<std::string>& rows, int width = 32, int height = 33)
	    : TestWorld(makeGrid(rows, width, height)) {}
	explicit TestWorld(std::unique_ptr<TileGrid> g) : grid(std::move(g)) {
		overlay.reset(new DigOverlay(grid.get(), 32));
		visibility.reset(new VisibilityMap(grid.get()));
		world.reset(new World(grid.get(), overlay.get(), visibility.get()));
	}
	~TestWorld() {
		testing_log::LogCapture quiet;
		world.reset();
	}

	// A worker standing on the tile, its model-less construction and flood kept out of the log
	Character* spawn(const Point& tile) {
		testing_log::LogCapture quiet;
		return world->spawnCharacter(tile);
	}
	// Runs one step of every object the controller has activated so far
	void step(float dt) {
		for(scene::SceneNode* node : active) static_cast<Object*>(node)->update(dt);
		world->syncActiveNodes(active);
	}
	std::vector<scene::SceneNode*> active;
};

// Item definitions in the globals' "items": gold (value 1), two tools and a bag
inline void defineItems() {
	script::Variable& items = GameGlobals::variables["items"];
	items["gold"]["type"] = 0;
	items["gold"]["value"] = 1;
	items["gold"]["icon"] = "gold";
	items["axe0"]["type"] = 1;
	items["axe0"]["effect"] = 1;
	items["axe0"]["cost"] = 5;
	items["axe0"]["name"] = "Pick";
	items["axe0"]["description"] = "Digs earth";
	items["axe0"]["icon"] = "axe0";
	items["axe1"]["type"] = 1;
	items["axe1"]["effect"] = 2;
	items["axe1"]["cost"] = 12;
	items["axe1"]["name"] = "Good pick";
	items["axe1"]["description"] = "Digs stone";
	items["axe1"]["icon"] = "axe1";
	items["bag0"]["type"] = 2;
	items["bag0"]["capacity"] = 4;
	items["bag0"]["cost"] = 8;
	items["bag0"]["name"] = "Bag";
	items["bag0"]["description"] = "Carries gold";
	items["bag0"]["icon"] = "bag0";
	for(auto it = items.begin(); it != items.end(); ++it) (*it->value)["id"] = (int)it->key;
}

// A hall of open tiles x 1..28, y 1..3 in rock
inline const std::vector<std::string> HALL = {
    "##############################", // y 4
    "#............................#", // y 3
    "#............................#", // y 2
    "#............................#", // y 1
    "##############################", // y 0
};

// Workers, items and the chest in a world of a picture, for the rules of the job choice
class WorkerWorld : public testing::Test {
protected:
	void SetUp() override { defineItems(); }
	void TearDown() override {
		shop.reset();
		w.reset();
		GameGlobals::reset();
	}
	void make(const std::vector<std::string>& picture = HALL) { w.reset(new TestWorld(picture)); }
	void placeChest(const Point& tile) {
		testing_log::LogCapture quiet;
		shop.reset(new Shop(nullptr, w->world.get(), script::Variable()));
		shop->setPosition(vec3(tile.x + 0.5f, (float)tile.y, -2));
		w->world->setShop(shop.get());
	}
	Character* worker(const Point& tile, unsigned flags) {
		Character* c = w->spawn(tile);
		c->setJobFlags(flags);
		return c;
	}
	Item* item(const char* name) {
		testing_log::LogCapture quiet;
		return w->world->spawnItem(name);
	}
	// An item lying on the tile, as a loaded save places it
	Item* lay(const char* name, const Point& tile) {
		Item* i = item(name);
		i->setTileGrid(w->grid.get());
		i->setPosition(vec3(tile.x + 0.5f, (float)tile.y, -1) + (i->getType() == Item::TOOL ? vec3(0, 0.3f, 0) : vec3()));
		w->world->addItem(i);
		return i;
	}
	// think() with its log
	std::string think(Character* c) {
		testing_log::LogCapture log;
		c->think();
		return log.text();
	}

	std::unique_ptr<TestWorld> w;
	std::unique_ptr<Shop> shop;
};

} // namespace testing_world
