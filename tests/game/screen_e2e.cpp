// The game's screen as the player meets it: the real game state in its window, a hand-made
// world loaded from "exit.sav", the pointer moved and the keys pressed through the engine's
// input state. What each widget shows and does comes from the game's rules, not from the
// screen code's own tables.
#include "game/character.h"
#include "game/digoverlay.h"
#include "game/item.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "game/world.h"
#include "src/gui/button.h"
#include "src/gui/icon.h"
#include "src/gui/label.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>

#include <string>

using testing_play::RoomGame;

namespace {

class Screen : public RoomGame {
protected:
	gui::Widget* widget(const char* name) const { return demo->getGui()->getWidget<gui::Widget>(name); }
	gui::Button* button(const char* name) const { return demo->getGui()->getWidget<gui::Button>(name); }
	// The information line's text, or "(hidden)" while its box is hidden
	std::string info() const {
		gui::Label* label = demo->getGui()->getWidget<gui::Label>("tileinfo");
		if(!label || !label->getParent()->isVisible()) return "(hidden)";
		return label->getCaption();
	}
	// The information line after the pointer rests on a window pixel for a step
	std::string infoAt(const Point& pixel) {
		play->pointAt(pixel);
		play->step(2);
		return info();
	}
	Character* worker() const { return demo->getWorld()->getCharacters().at(0); }
	// The icon colour of a button as 0xRRGGBB and its alpha in 1/255
	static unsigned iconColour(gui::Button* b) { return b->getTemplatePart<gui::Icon>("_icon")->getColour() & 0xffffff; }
	static unsigned iconAlpha(gui::Button* b) { return b->getTemplatePart<gui::Icon>("_icon")->getColour() >> 24; }
};

TEST_F(Screen, InformationLineNamesWhatIsUnderThePointer) {
	resume();
	struct Case {
		const char* what;
		Point pixel;
		std::string text;
	};
	const Point workerPixel = play->worldPixel(worker()->getPosition() + vec3(0, 0.8f, 0));
	const Point chestPixel = play->worldPixel(demo->getShop()->getPosition() + vec3(0, 0.3f, 0));
	const Case cases[] = {
	    {"the worker", workerPixel, "Digger"},
	    {"the chest", chestPixel, "Shop Chest"},
	    {"open seen ground", play->tilePixel(Point(30, 23)), "Nothing"},
	    {"open hidden ground", play->tilePixel(Point(41, 24)), "Unknown"},
	    {"hidden rock", play->tilePixel(Point(23, 18)), "Unknown"},
	    {"earth (type 0)", play->tilePixel(Point(34, 19)), "Earth"},
	    // The other types are named by their tile definitions
	    {"type 1", play->tilePixel(Point(35, 19)), "Stone"},
	    {"type 2", play->tilePixel(Point(36, 19)), "Gold ore"},
	    {"type 3", play->tilePixel(Point(37, 19)), "Granite"},
	};
	for(const Case& c : cases) EXPECT_EQ(infoAt(c.pixel), c.text) << c.what;
}

// Resting on each widget shows its tooltip, on a cell of the worker list the cell's column,
// on a shop entry what it sells; elsewhere on the screen nothing (the line's box hides)
TEST_F(Screen, InformationLineShowsWhatTheScreenExplains) {
	resume();
	worker()->setCarriedGold(2); // the panel shows "ore" only while gold is carried
	play->click(play->worldPixel(worker()->getPosition() + vec3(0, 0.8f, 0)));
	ASSERT_TRUE(widget("character")->isVisible());
	const std::pair<const char*, const char*> tooltips[] = {
	    {"showmenu", "System Menu"},
	    {"showshop", "Show shop interface"},
	    {"showjobs", "Show character list"},
	    {"digtool", "Dig Tool\nMark areas for excavation.\nClick and drag to tag several tiles at once.\n"
	                "Inacessible orders will be red"},
	    {"steptool", "Slope Tool\nTurn corners into sloped blocks.\nOrders will only be placed on valid corner blocks"},
	    {"blocktool", "Block Tool\nPlace a block of earth.\nMust be placed on background tiles"},
	    {"buildtool", "Build Objects (COMING SOON)\nThese will usually require resources."},
	    {"cleartool", "Clear Jobs\nRemove any orders placed on the map.\nDrag a box to cover multiple tiles."},
	    {"digjob", "Dig Job.\nClick to toggle.\nThis character will execute dig orders.\nNeeds a pickaxe equipped"},
	    {"hauljob", "Haul Job.\nClick to toggle.\nThis character will haul items back to the chest.\n"
	                "This icon will turn red if there is no valid route."},
	    {"fightjob", "Fight Job.\nClick to toggle.\nThis character will attack enemies (incomplete)"},
	    {"explorejob", "Explore Job.\nClick to toggle.\nThis character will move to '?' job markers"},
	    {"tool", "Currently equipped tool\nRight click to drop"},
	    {"bag", "Currently equipped bag\nRight click to drop"},
	    {"ore", "Ore being carried\nRight click to drop"},
	    {"s0", "Pause Game"},
	    {"s1", "Normal Speed"},
	    {"s2", "Faster Speed"},
	    {"s3", "Fastest Speed."},
	};
	for(const auto& t : tooltips) EXPECT_EQ(infoAt(play->widgetCentre(t.first)), t.second) << t.first;
	// A part of the screen that explains nothing
	const Rect& bar = widget("topbar")->getRect();
	EXPECT_EQ(infoAt(Point(bar.x + 2, bar.y + bar.h - 3)), "(hidden)");

	// The worker list: each column of a row says what it is for
	play->key(KEY_F4);
	gui::Table* jobs = demo->getGui()->getWidget<gui::Table>("jobs");
	ASSERT_EQ(jobs->getRowCount(), 1u);
	const char* columns[] = {"Current task", "Character Name", "Dig job", "Haul job", "Fight job", "Explore job"};
	for(unsigned c = 0; c < 6; ++c) {
		const Rect& r = jobs->getCell(0, c)->getRect();
		EXPECT_EQ(infoAt(Point(r.x + r.w / 2, r.y + r.h / 2)), columns[c]) << c;
	}
	play->key(KEY_F4);

	// The shop's entries: the hire first, then the items for sale as the definitions give them
	play->key(KEY_F3);
	gui::Widget* entries = widget("shopitems");
	ASSERT_GE(entries->getChildCount(), 2);
	const Rect& hire = entries->getChild(0)->getRect();
	EXPECT_EQ(infoAt(Point(hire.x + hire.w / 2, hire.y + hire.h / 2)),
	          "Hire Worker\nYou will have to buy them equipment\nCost: 10 gold");
	const Rect& pick = entries->getChild(1)->getRect();
	EXPECT_EQ(infoAt(Point(pick.x + pick.w / 2, pick.y + pick.h / 2)),
	          "Old pick\nA worn pick. It digs, slowly.\nStrength: 1\nCost: 5 gold");
}

// Escape closes one thing at a time: the options, the shop, the worker list, the tool, the
// worker's panel; then it opens the menu (ending a pause) and at last leaves, saving the game
TEST_F(Screen, EscapeClosesOneThingAtATimeThenLeaves) {
	resume();
	play->click(play->worldPixel(worker()->getPosition() + vec3(0, 0.8f, 0)));
	play->key(KEY_1);
	play->key(KEY_F4);
	play->key(KEY_F3);
	demo->onShowOptions(nullptr);
	gui::Widget* options = widget("options");
	ASSERT_TRUE(options->isVisible());
	ASSERT_TRUE(demo->getShop()->isVisible());
	ASSERT_TRUE(widget("joblist")->isVisible());
	ASSERT_EQ(demo->getTool(), DigOverlay::ORDER_DIG);
	ASSERT_TRUE(widget("character")->isVisible());
	ASSERT_FALSE(demo->isMenuShown());
	std::remove("exit.sav");

	// What is open after each Escape: options, shop, list, tool, panel, menu
	const struct {
		bool options, shop, list, tool, panel, menu;
	} after[] = {
	    {false, true, true, true, true, false},    {false, false, true, true, true, false},
	    {false, false, false, true, true, false},  {false, false, false, false, true, false},
	    {false, false, false, false, false, false}, {false, false, false, false, false, true},
	};
	for(size_t i = 0; i < 6; ++i) {
		SCOPED_TRACE(i + 1);
		if(i == 5) {
			play->key(KEY_SPACE);
			ASSERT_TRUE(demo->isPaused());
		}
		play->key(KEY_ESCAPE);
		EXPECT_EQ(options->isVisible(), after[i].options);
		EXPECT_EQ(demo->getShop()->isVisible(), after[i].shop);
		EXPECT_EQ(widget("joblist")->isVisible(), after[i].list);
		EXPECT_EQ(demo->getTool() >= 0, after[i].tool);
		EXPECT_EQ(widget("character")->isVisible(), after[i].panel);
		EXPECT_EQ(demo->isMenuShown(), after[i].menu);
	}
	EXPECT_FALSE(button("showshop")->isSelected());
	EXPECT_FALSE(button("showjobs")->isSelected());
	EXPECT_FALSE(demo->isPaused()) << "the menu ends a pause";
	EXPECT_FALSE(exists("exit.sav"));
	play->key(KEY_ESCAPE);
	EXPECT_TRUE(exists("exit.sav"));
}

TEST_F(Screen, SpeedButtonsSetTheSpeedAndLightTheirButton) {
	resume();
	const struct {
		const char* button;
		float speed;
		bool paused;
		int lit;
	} cases[] = {{"s2", 2, false, 2}, {"s3", 3, false, 3}, {"s0", 3, true, 0}, {"s1", 1, false, 1}};
	const char* names[] = {"s0", "s1", "s2", "s3"};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.button);
		play->clickWidget(c.button);
		EXPECT_EQ(demo->getSpeed(), c.speed);
		EXPECT_EQ(demo->isPaused(), c.paused);
		EXPECT_EQ(widget("paused")->isVisible(), c.paused);
		for(int i = 0; i < 4; ++i)
			EXPECT_EQ(iconColour(button(names[i])), i == c.lit ? 0xffffffu : 0x808080u) << names[i];
	}
}

// Each tool button and number key chooses its order kind and lights its own button
TEST_F(Screen, ToolsChooseTheirOrderKind) {
	resume();
	const char* names[] = {"digtool", "steptool", "blocktool", "buildtool", "cleartool"};
	const struct {
		const char* button;
		int key;
		int kind;
		int lit; // index in the tool bar
	} cases[] = {{"digtool", KEY_1, DigOverlay::ORDER_DIG, 0},
	             {"steptool", KEY_2, DigOverlay::ORDER_SLOPE, 1},
	             {"blocktool", KEY_3, DigOverlay::ORDER_BLOCK, 2},
	             {"cleartool", KEY_5, 0, 4}};
	for(const auto& c : cases) {
		for(bool byKey : {false, true}) {
			SCOPED_TRACE(std::string(c.button) + (byKey ? " by key" : " by button"));
			if(demo->getTool() >= 0) play->key(KEY_ESCAPE);
			ASSERT_EQ(demo->getTool(), -1);
			ASSERT_FALSE(demo->isMenuShown());
			if(byKey)
				play->key(c.key);
			else
				play->clickWidget(c.button);
			EXPECT_EQ(demo->getTool(), c.kind);
			for(int i = 0; i < 5; ++i) EXPECT_EQ(button(names[i])->isSelected(), i == c.lit) << names[i];
			// The build tool is not there yet: it changes nothing
			play->clickWidget("buildtool");
			EXPECT_EQ(demo->getTool(), c.kind);
			EXPECT_EQ(button(names[c.lit])->isSelected(), true);
		}
	}
	play->key(KEY_ESCAPE);
	for(int i = 0; i < 5; ++i) EXPECT_FALSE(button(names[i])->isSelected()) << names[i];
}

} // namespace
