// The player's input on the world, through the real game state on a hand-made world: pausing
// and the game's speeds, clicks on the world, tool drags, explore markers, the tile cursor,
// the key commands and the camera.
#include "game/digoverlay.h"
#include "game/item.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "base/src/window.h"
#include "src/gui/button.h"
#include "src/gui/table.h"
#include "src/scene/debuggeometry.h"
#include "src/scene/scene.h"
#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using testing_play::printed;
using testing_play::RoomGame;

namespace {

struct Box {
	vec3 lo, hi;
	bool operator==(const Box& o) const { return lo == o.lo && hi == o.hi; }
};
void PrintTo(const Box& b, std::ostream* os) {
	*os << "(" << b.lo.x << "," << b.lo.y << "," << b.lo.z << ")-(" << b.hi.x << "," << b.hi.y << "," << b.hi.z << ")";
}

class Input : public RoomGame {
protected:
	// How far the worker falls in the next step (it starts falling in the air)
	float fallInStep() {
		const float before = worker()->getPosition().y;
		play->step();
		return before - worker()->getPosition().y;
	}
	// The boxes of the lines drawn for the next step, one per 12 edges: the corners with the
	// least and the most x, y and z
	std::vector<Box> linesOfStep() {
		demo->draw(); // what earlier steps drew is gone
		play->step();
		demo->draw();
		std::vector<Box> boxes;
		scene::SceneNode* node = DebugGeometryManager::getInstance()->getNode();
		for(size_t i = 0; i < node->getDrawableCount(); ++i) {
			const DebugGeometryDrawable* d = dynamic_cast<const DebugGeometryDrawable*>(node->getDrawable(i));
			if(!d || d->getVertexCount() % 24 != 0) continue;
			const DebugVertex* v = static_cast<const DebugVertex*>(d->getVertexBuffer().getData());
			for(size_t b = 0; b < d->getVertexCount(); b += 24) {
				vec3 lo = v[b].position, hi = v[b].position;
				for(size_t k = b; k < b + 24; ++k) {
					const vec3& p = v[k].position;
					lo = vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
					hi = vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
					EXPECT_EQ(v[k].colour[0] & v[k].colour[1] & v[k].colour[2], 255) << "white lines";
				}
				boxes.push_back(Box{lo, hi});
			}
		}
		return boxes;
	}
};

// The workers' time runs at the game's speed: a falling worker drops 6 units a second of
// game time, that is 0.1 a step at speed 1. Paused or behind the menu it stands still; one
// step with Shift and Space while paused moves it by exactly one step.
TEST_F(Input, TheGameSpeedScalesTheWorkersTime) {
	resume();
	worker()->setPosition(vec3(32.5f, 25.5f, -1));
	play->step(); // the support check finds no ground: it falls from here on
	ASSERT_TRUE(worker()->isFalling());
	EXPECT_NEAR(fallInStep(), 0.1f, 1e-4);
	play->key(KEY_EQUALS);
	EXPECT_EQ(demo->getSpeed(), 2.0f);
	EXPECT_NEAR(fallInStep(), 0.2f, 1e-4);
	play->key(KEY_EQUALS);
	play->key(KEY_EQUALS); // no faster than 3
	EXPECT_EQ(demo->getSpeed(), 3.0f);
	EXPECT_NEAR(fallInStep(), 0.3f, 1e-4);
	play->key(KEY_MINUS);
	play->key(KEY_MINUS);
	EXPECT_EQ(demo->getSpeed(), 1.0f);
	ASSERT_FALSE(demo->isPaused());
	play->key(KEY_MINUS); // from speed 1 this pauses and keeps speed 1
	EXPECT_TRUE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 1.0f);
	EXPECT_EQ(fallInStep(), 0.0f);
	play->key(KEY_MINUS);
	EXPECT_TRUE(demo->isPaused());
	// One step while paused
	const float before = worker()->getPosition().y;
	play->chord(KEY_LSHIFT, KEY_SPACE);
	EXPECT_TRUE(demo->isPaused());
	play->step(5);
	EXPECT_NEAR(before - worker()->getPosition().y, 0.1f, 1e-4);
	// '=' while paused resumes at speed 1
	play->key(KEY_EQUALS);
	EXPECT_FALSE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 1.0f);
	play->key(KEY_SPACE);
	EXPECT_TRUE(demo->isPaused());
	play->key(KEY_SPACE);
	EXPECT_FALSE(demo->isPaused());
	EXPECT_NEAR(fallInStep(), 0.1f, 1e-4);
	// The console's "speed" is the game's speed itself: time runs faster at once, while the
	// speed buttons keep their colours
	char line[] = "speed = 2";
	ASSERT_TRUE(demo->getConsole()->execute(line));
	EXPECT_EQ(demo->getSpeed(), 2.0f);
	EXPECT_NEAR(fallInStep(), 0.2f, 1e-4);
	gui::Button* normal = demo->getGui()->getWidget<gui::Button>("s1");
	EXPECT_EQ(normal->getTemplatePart<gui::Widget>("_icon")->getColour() & 0xffffff, 0xffffffu);
	// Behind the menu nothing moves, the camera and the music's position neither
	play->key(KEY_ESCAPE);
	ASSERT_TRUE(demo->isMenuShown());
	const vec3 camera = demo->getCamera()->getPosition();
	play->wheel(2);
	EXPECT_EQ(fallInStep(), 0.0f);
	EXPECT_EQ(demo->getCamera()->getPosition(), camera);
}

// The console and a text box with the focus keep the step's key commands from the game, but
// not the function keys
TEST_F(Input, AnOpenConsoleBlocksTheGamesKeysButNotTheFunctionKeys) {
	resume();
	play->key(KEY_GRAVE);
	play->step(10);
	ASSERT_TRUE(demo->getConsole()->isVisible());
	const vec3 camera = demo->getCamera()->getPosition();
	for(int key : {KEY_1, KEY_2, KEY_3, KEY_5, KEY_SPACE, KEY_MINUS, KEY_EQUALS}) play->key(key);
	play->hold(KEY_D, true);
	play->step(10);
	play->hold(KEY_D, false);
	play->step();
	EXPECT_EQ(demo->getTool(), -1);
	EXPECT_FALSE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 1.0f);
	EXPECT_EQ(demo->getCamera()->getPosition().x, camera.x);
	play->key(KEY_F3);
	EXPECT_TRUE(demo->getShop()->isVisible());
	play->key(KEY_F4);
	EXPECT_TRUE(widget("joblist")->isVisible());
	play->key(KEY_HOME);
	EXPECT_EQ(demo->getFollowTarget(), demo->getShop());
}

// Right clicks that do not drag put the tool away, or else hide the worker's panel; over the
// screen's widgets they do nothing
TEST_F(Input, ARightClickCancelsUnlessItDragsOrLandsOnTheScreen) {
	resume();
	play->click(workerPixel(worker()));
	play->key(KEY_1);
	const Point ground = play->tilePixel(Point(38, 23));
	// A drag with the right button moves the camera and cancels nothing
	play->pointAt(ground);
	play->step();
	play->button(3, true);
	play->step();
	play->pointAt(ground + Point(40, 10));
	play->step(2);
	play->button(3, false);
	play->step();
	EXPECT_EQ(demo->getTool(), DigOverlay::ORDER_DIG);
	// Over the screen's widgets
	play->click(play->widgetCentre("showjobs") + Point(0, 0), 3);
	EXPECT_EQ(demo->getTool(), DigOverlay::ORDER_DIG);
	EXPECT_TRUE(widget("character")->isVisible());
	play->click(ground, 3);
	EXPECT_EQ(demo->getTool(), -1);
	EXPECT_TRUE(widget("character")->isVisible());
	play->click(ground, 3);
	EXPECT_FALSE(widget("character")->isVisible());
	EXPECT_EQ(demo->getShownCharacter(), nullptr);
}

// Without a tool a left click on seen ground without a work order sets an explore marker, a
// second one takes it away; hidden ground, work orders and clicks on the screen are left alone
TEST_F(Input, LeftClicksWithoutAToolToggleExploreMarkers) {
	resume();
	worker()->setJobFlags(0);
	World* world = demo->getWorld();
	DigOverlay* overlay = demo->getDigOverlay();
	play->click(play->tilePixel(Point(36, 23)));
	EXPECT_EQ(overlay->getOrder(36, 23), DigOverlay::ORDER_EXPLORE);
	EXPECT_TRUE(printed(demo->getConsole(), "Explore 36,23"));
	ASSERT_EQ(world->getExploreMarkers().size(), 1u);
	play->click(play->tilePixel(Point(36, 23)));
	EXPECT_EQ(overlay->getOrder(36, 23), 0);
	EXPECT_TRUE(world->getExploreMarkers().empty());
	// Hidden ground
	play->click(play->tilePixel(Point(41, 24)));
	EXPECT_EQ(overlay->getOrder(41, 24), 0);
	// A work order stays
	overlay->setOrder(Point(35, 19), DigOverlay::ORDER_DIG);
	play->click(play->tilePixel(Point(35, 19)));
	EXPECT_EQ(overlay->getOrder(35, 19), DigOverlay::ORDER_DIG);
	// With a tool the click starts a drag instead
	play->key(KEY_3);
	play->click(play->tilePixel(Point(37, 23)));
	EXPECT_EQ(overlay->getOrder(37, 23), DigOverlay::ORDER_BLOCK);
	EXPECT_TRUE(world->getExploreMarkers().empty());
}

// A drag with a tool orders every tile of its box that takes that order; the right button
// cancels it; its release over the screen's widgets still places the orders
TEST_F(Input, ToolDragsOrderTheTilesOfTheirBox) {
	resume();
	worker()->setJobFlags(0);
	play->key(KEY_SPACE); // nothing moves while the orders are placed
	play->key(KEY_1);
	play->drag(Point(30, 22), Point(33, 19));
	EXPECT_EQ(orders(19, 29, 34), ".1111.") << "only the rock";
	EXPECT_EQ(orders(20, 29, 34), "......");
	play->key(KEY_3);
	play->drag(Point(29, 21), Point(29, 18));
	EXPECT_EQ(orders(21, 28, 30), ".2.");
	EXPECT_EQ(orders(20, 28, 30), ".2.");
	EXPECT_EQ(orders(19, 28, 30), "..1") << "rock takes no block";
	play->key(KEY_5);
	play->drag(Point(31, 19), Point(32, 19));
	EXPECT_EQ(orders(19, 29, 34), ".1..1.");

	// The right button cancels a drag
	play->key(KEY_1);
	play->pointAtTile(Point(34, 19));
	play->step();
	play->button(1, true);
	play->step();
	play->pointAtTile(Point(37, 19));
	play->step();
	play->button(3, true);
	play->step();
	play->button(3, false);
	play->button(1, false);
	play->step(2);
	EXPECT_EQ(orders(19, 34, 37), "....");
	EXPECT_EQ(demo->getTool(), -1) << "a right click that did not drag";
	play->key(KEY_1);

	// Released over the tool bar: the tile under the pointer there ends the box
	const Point bar = play->widgetCentre("tools");
	const vec3 under = demo->getCamera()->unproject(vec3((float)bar.x, (float)(base::Game::getHeight() - bar.y), 1),
	                                                base::Game::getSize());
	const Ray ray(demo->getCamera()->getPosition(), (under - demo->getCamera()->getPosition()).normalised());
	const Point end = demo->getTileGrid()->pick(ray);
	play->pointAtTile(Point(29, 19));
	play->step();
	play->button(1, true);
	play->step();
	play->pointAt(bar);
	play->step(2);
	play->button(1, false);
	play->step();
	for(int x = end.x; x <= 29; ++x) EXPECT_EQ(demo->getDigOverlay()->getOrder(x, 19), DigOverlay::ORDER_DIG) << x;
}

// Drags never start on the grid's border column or row; a box reaching over the border stops
// short of it
TEST_F(Input, DragsKeepOffTheBorder) {
	resume();
	worker()->setJobFlags(0);
	play->key(KEY_1);
	demo->getCamera()->setPosition(vec3(4, 19, 8));
	play->step();
	play->drag(Point(0, 19), Point(3, 19));
	EXPECT_EQ(orders(19, 0, 4), ".....");
	play->drag(Point(3, 19), Point(0, 19));
	EXPECT_EQ(orders(19, 0, 4), ".111.");
}

// The tile cursor: a box around the depth of a rock tile, a square on the back wall of an
// open one; during a drag also a box over the tiles of the drag; none over the screen
TEST_F(Input, TheCursorAndTheDragBoxOutlineTheirTiles) {
	resume();
	play->pointAtTile(Point(35, 19));
	play->step();
	EXPECT_EQ(linesOfStep(), std::vector<Box>({Box{vec3(35, 19, -3), vec3(36, 20, 0)}}));
	play->pointAtTile(Point(35, 22));
	play->step();
	EXPECT_EQ(linesOfStep(), std::vector<Box>({Box{vec3(35, 22, -3), vec3(36, 23, -3)}}));
	play->pointAt(play->widgetCentre("showshop"));
	play->step();
	EXPECT_TRUE(linesOfStep().empty());

	play->key(KEY_1);
	play->pointAtTile(Point(36, 23));
	play->step();
	play->button(1, true);
	play->step();
	play->pointAtTile(Point(33, 21));
	play->step();
	EXPECT_EQ(linesOfStep(), std::vector<Box>({Box{vec3(33, 21, -3), vec3(37, 24, 0)},
	                                          Box{vec3(33, 21, -3), vec3(34, 22, -3)}}));
	play->button(1, false);
	play->step();
}

// Clicks on things: the chest opens the shop; a worker is shown, a second click follows it;
// a worker in front of the chest is the one clicked
TEST_F(Input, ClicksFindWorkersBeforeTheChest) {
	resume();
	play->click(chestPixel());
	EXPECT_TRUE(demo->getShop()->isVisible());
	EXPECT_EQ(demo->getShownCharacter(), nullptr);
	play->key(KEY_F3);
	ASSERT_FALSE(demo->getShop()->isVisible());
	worker()->setJobFlags(0);
	worker()->setPosition(demo->getShop()->getPosition() + vec3(0, 0, 1));
	play->step();
	play->click(chestPixel());
	EXPECT_EQ(demo->getShownCharacter(), worker());
	EXPECT_FALSE(demo->getShop()->isVisible());
}

// The key commands that change the world
TEST_F(Input, KeyCommandsOfTheWorld) {
	resume();
	worker()->setJobFlags(0);
	Shop* shop = demo->getShop();
	World* world = demo->getWorld();
	// Home: the camera goes to the chest, zoomed to 12
	play->key(KEY_HOME);
	EXPECT_EQ(demo->getFollowTarget(), shop);
	EXPECT_EQ(demo->getCameraDistance(), 12.0f);
	play->key(KEY_D); // a pan ends the following
	EXPECT_EQ(demo->getFollowTarget(), nullptr);
	// Alt with F9: ten gold; F9 alone does nothing
	play->key(KEY_F9);
	EXPECT_EQ(shop->getGold(), 25);
	play->chord(KEY_LALT, KEY_F9);
	EXPECT_EQ(shop->getGold(), 35);
	// Alt with F10: a gold item where the pointer is
	play->pointAtTile(Point(38, 23));
	play->step();
	play->chord(KEY_LALT, KEY_F10);
	ASSERT_EQ(world->getGoldItems().size(), 1u);
	EXPECT_NEAR(world->getGoldItems()[0]->getPosition().x, 38.5f, 0.2f);
	// Alt with F11: a worker on an open tile with room above it, none under the ceiling
	play->chord(KEY_LALT, KEY_F11);
	ASSERT_EQ(world->getCharacters().size(), 2u);
	EXPECT_EQ(world->getCharacters()[1]->getPosition().x, 38.5f);
	EXPECT_EQ(demo->getGui()->getWidget<gui::Table>("jobs")->getRowCount(), 2u);
	play->pointAtTile(Point(36, 25));
	play->step();
	play->chord(KEY_LALT, KEY_F11);
	EXPECT_EQ(world->getCharacters().size(), 2u);
	// Alt with F12: everything seen, then everything hidden but around the chest
	VisibilityMap* seen = demo->getVisibility();
	play->chord(KEY_LALT, KEY_F12);
	EXPECT_TRUE(seen->isVisible(Point(0, 0)));
	EXPECT_TRUE(seen->isVisible(Point(60, 40)));
	play->chord(KEY_LALT, KEY_F12);
	EXPECT_FALSE(seen->isVisible(Point(0, 0)));
	EXPECT_TRUE(seen->isVisible(shop->getTile() + Point(4, 0)));
	EXPECT_FALSE(seen->isVisible(shop->getTile() - Point(6, 0)));
	EXPECT_TRUE(seen->isVisible(shop->getTile() - Point(4, 0)));
	// F1 refreshes the whole map: an item whose ground went away falls
	play->stepUntil([&] { return !world->getGoldItems()[0]->isFalling(); }, 600);
	Item* gold = world->getGoldItems()[0];
	const Point lying = gold->getTile();
	demo->getTileGrid()->setTile(lying.x, lying.y - 1, TileGrid::EMPTY, 0);
	play->step(3);
	EXPECT_FALSE(gold->isFalling());
	play->key(KEY_F1);
	EXPECT_TRUE(gold->isFalling());
}

// F5 saves the game to "quick.sav", F7 loads it back
TEST_F(Input, QuickSaveAndLoad) {
	resume();
	worker()->setJobFlags(0);
	play->key(KEY_F5);
	ASSERT_TRUE(exists("quick.sav"));
	demo->getShop()->setGold(3);
	worker()->setName("Changed");
	demo->getWorld()->spawnCharacter(Point(38, 20));
	play->step();
	play->key(KEY_F7);
	EXPECT_EQ(demo->getShop()->getGold(), 25);
	ASSERT_EQ(demo->getWorld()->getCharacters().size(), 1u);
	EXPECT_STREQ(worker()->getName(), "Digger");
	EXPECT_EQ(demo->getGui()->getWidget<gui::Table>("jobs")->getRowCount(), 1u);
}

// The camera: the wheel zooms by a fifth a notch between 4 and 190, the distance eases in
// by a tenth a step, and the point under the pointer stays there while zooming and dragging
TEST_F(Input, TheCameraZoomsAndPansAroundThePointer) {
	resume();
	ASSERT_EQ(demo->getCameraDistance(), 10.0f);
	const struct {
		float notches;
		float distance;
	} zooms[] = {{1, 8}, {1, 6.4f}, {-1, 7.68f}, {2, 4.608f}, {3, 4},    {-5, 8},
	                {-20, 40},  {-10, 120},  {-1, 144},    {-1, 172.8f}, {-1, 190}, {1, 152}};
	for(const auto& z : zooms) {
		play->wheel(z.notches);
		play->step();
		EXPECT_NEAR(demo->getCameraDistance(), z.distance, 1e-3) << z.notches;
	}
	// The camera's height eases towards the distance
	const float z0 = demo->getCamera()->getPosition().z, d = demo->getCameraDistance();
	play->step();
	EXPECT_NEAR(demo->getCamera()->getPosition().z, z0 * 0.9f + d * 0.1f, 1e-3);

	// What the pointer shows on the grid's front face
	auto underPointer = [&](const Point& pixel) {
		const vec3 origin = demo->getCamera()->getPosition();
		const vec3 far = demo->getCamera()->unproject(
		    vec3((float)pixel.x, (float)(base::Game::getHeight() - pixel.y), 1), base::Game::getSize());
		const vec3 dir = (far - origin).normalised();
		return origin + dir * (-origin.z / dir.z);
	};
	play->wheel(20);
	play->step(60);
	const Point pixel(900, 400);
	play->pointAt(pixel);
	play->step();
	const vec3 held = underPointer(pixel);
	play->wheel(-2);
	play->step(5);
	const vec3 after = underPointer(pixel);
	EXPECT_NEAR(after.x, held.x, 0.02);
	EXPECT_NEAR(after.y, held.y, 0.02);
	// Dragging with the right button carries the grabbed point along under the pointer
	play->step(60);
	const vec3 grabbed = underPointer(pixel);
	play->button(3, true);
	play->step();
	play->pointAt(pixel + Point(-200, 150));
	play->step(3);
	const vec3 carried = underPointer(pixel + Point(-200, 150));
	EXPECT_NEAR(carried.x, grabbed.x, 0.02);
	EXPECT_NEAR(carried.y, grabbed.y, 0.02);
	play->button(3, false);
	play->step();
}

// Keyboard pans ease in: the first step moves a tenth of the way the camera's speed allows
// (its height times the step, times 0.1), and the camera stops following when they start
TEST_F(Input, KeyboardPansEaseInAndEndTheFollowing) {
	resume();
	const struct {
		int key;
		vec3 direction;
	} keys[] = {{KEY_D, vec3(1, 0, 0)},     {KEY_A, vec3(-1, 0, 0)},   {KEY_W, vec3(0, 1, 0)}, {KEY_S, vec3(0, -1, 0)},
	            {KEY_RIGHT, vec3(1, 0, 0)}, {KEY_LEFT, vec3(-1, 0, 0)}, {KEY_UP, vec3(0, 1, 0)}, {KEY_DOWN, vec3(0, -1, 0)}};
	for(const auto& k : keys) {
		SCOPED_TRACE(k.key);
		play->step(120); // at rest
		const vec3 before = demo->getCamera()->getPosition();
		play->hold(k.key, true);
		play->step();
		const vec3 moved = demo->getCamera()->getPosition() - before;
		const float first = before.z / 60 * 0.1f;
		EXPECT_NEAR(moved.x, k.direction.x * first, 1e-4);
		EXPECT_NEAR(moved.y, k.direction.y * first, 1e-4);
		play->step(60);
		// At full speed: 0.03 of the height a step
		const vec3 a = demo->getCamera()->getPosition();
		play->step();
		const vec3 full = demo->getCamera()->getPosition() - a;
		EXPECT_NEAR(full.x, k.direction.x * before.z * 0.03f, 1e-3);
		EXPECT_NEAR(full.y, k.direction.y * before.z * 0.03f, 1e-3);
		play->hold(k.key, false);
		play->step();
	}
	// Following the chest moves a twelfth of the way a step
	play->step(120);
	play->key(KEY_HOME);
	play->step(60);
	const vec3 p = demo->getCamera()->getPosition();
	const vec3 chest = demo->getShop()->getPosition();
	play->step();
	const vec3 q = demo->getCamera()->getPosition();
	EXPECT_NEAR(q.x, p.x + (chest.x - p.x) / 12, 1e-3);
	EXPECT_NEAR(q.y, p.y + (chest.y - p.y) / 12, 1e-3);
	play->button(3, true);
	play->step();
	EXPECT_EQ(demo->getFollowTarget(), nullptr);
	play->button(3, false);
	play->step();
}

// The music's audio object and the listener sit at the camera every step, paused too
TEST_F(Input, TheMusicFollowsTheCamera) {
	resume();
	play->key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	play->hold(KEY_D, true);
	play->step(20);
	play->hold(KEY_D, false);
	play->step();
	const audio::AudioObject* music = m_audio->getObject(0);
	ASSERT_NE(music, nullptr);
	EXPECT_EQ(music->getPosition(), demo->getCamera()->getPosition());
}

// A resized window is reported once, and the screen and the camera's aspect follow it
TEST_F(Input, AResizedWindowIsFollowed) {
	resume();
	ASSERT_TRUE(base::Game::getWindow()->setSize(1024, 768));
	play->step(3);
	EXPECT_TRUE(printed(demo->getConsole(), "[Resized to 1024x768]"));
	EXPECT_EQ(demo->getGui()->getRootWidget()->getSize(), Point(1024, 768));
	const Matrix& projection = demo->getCamera()->getProjection();
	EXPECT_NEAR(projection[5] / projection[0], 1024.0f / 768.0f, 1e-4);
	int lines = 0;
	demo->getConsole()->drainOutput();
	for(unsigned i = 0; i < demo->getConsole()->getOutput().size(); ++i)
		lines += std::string(demo->getConsole()->getOutput().get(i).c_str()).find("[Resized to") != std::string::npos;
	EXPECT_EQ(lines, 1);
}

} // namespace
