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
#include "base/src/opengl.h"
#include "src/gui/button.h"
#include "src/gui/icon.h"
#include "src/gui/iconlist.h"
#include "src/gui/label.h"
#include "src/gui/progressbar.h"
#include "script/names.h"
#include "src/gui/scrollbar.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using testing_play::RoomGame;

namespace {

class Screen : public RoomGame {
protected:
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
	// The icon colour of a button as 0xRRGGBB and its alpha in 1/255
	static unsigned iconColour(gui::Button* b) { return b->getTemplatePart<gui::Icon>("_icon")->getColour() & 0xffffff; }
	static unsigned iconAlpha(gui::Button* b) { return b->getTemplatePart<gui::Icon>("_icon")->getColour() >> 24; }
};

TEST_F(Screen, InformationLineNamesWhatIsUnderThePointer) {
	// The saved camera and its height as the zoom
	EXPECT_EQ(demo->getCamera()->getPosition(), vec3(32, 23, 10));
	EXPECT_EQ(demo->getCameraDistance(), 10.0f);
	resume();
	EXPECT_EQ(demo->getCamera()->getPosition(), vec3(32, 23, 10)) << "it stays where it was";
	struct Case {
		const char* what;
		Point pixel;
		std::string text;
	};

	const Case cases[] = {
	    {"the worker", workerPixel(worker()), "Digger"},
	    {"the chest", chestPixel(), "Shop Chest"},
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
	play->click(workerPixel(worker()));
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
	play->click(workerPixel(worker()));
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

// Each cell of the worker list shows a job and whether the worker can do it; pressing a
// job's cell switches that job
TEST_F(Screen, WorkerListShowsEachJobAndWhetherItCanBeDone) {
	resume();
	play->key(KEY_F4);
	gui::Table* jobs = demo->getGui()->getWidget<gui::Table>("jobs");
	ASSERT_EQ(jobs->getRowCount(), 1u);
	auto cell = [&](unsigned c) { return gui::Widget::cast<gui::Button>(jobs->getCell(0, c)); };
	gui::IconList* icons = demo->getGui()->getIconList("tools");
	const unsigned WHITE = 0xffffff, RED = 0x802020, OPAQUE = 255, FAINT = (unsigned)(255 * 0.3f);
	struct Cell {
		bool selected;
		int icon;
		unsigned colour, alpha;
	};
	auto expectCells = [&](const char* when, const Cell (&cells)[4]) {
		for(unsigned c = 2; c < 6; ++c) {
			SCOPED_TRACE(testing::Message() << when << ", column " << c);
			gui::Button* b = cell(c);
			ASSERT_NE(b, nullptr);
			EXPECT_EQ(b->isSelected(), cells[c - 2].selected);
			EXPECT_EQ(b->getIcon(), cells[c - 2].icon);
			EXPECT_EQ(iconColour(b), cells[c - 2].colour);
			EXPECT_EQ(iconAlpha(b), cells[c - 2].alpha);
		}
	};
	const int pick = icons->find("axe0"), pouch = icons->find("bag0");
	expectCells("every job, a pick and a pouch", {{true, pick, WHITE, OPAQUE},
	                                                {true, pouch, WHITE, OPAQUE},
	                                                {true, 9, WHITE, FAINT},
	                                                {true, 10, WHITE, OPAQUE}});
	EXPECT_EQ(cell(0)->getIcon(), 5) << "idle";
	EXPECT_STREQ(gui::Widget::cast<gui::Textbox>(jobs->getCell(0, 1))->getText(), "Digger");

	// Pressing the haul and fight cells takes those jobs away
	for(unsigned c : {3u, 4u}) {
		const Rect& r = jobs->getCell(0, c)->getRect();
		play->click(Point(r.x + r.w / 2, r.y + r.h / 2));
	}
	EXPECT_EQ(worker()->getJobFlags(), (unsigned)(Character::JOB_DIG | Character::JOB_EXPLORE));
	// Without pick and pouch, and with the chest out of reach in the rock
	{
		Item* tool = worker()->getTool();
		Item* bag = worker()->getBag();
		worker()->drop(tool);
		worker()->drop(bag);
	}
	demo->getShop()->setPosition(vec3(27.5f, 17, -2));
	play->step();
	expectCells("no pick, no pouch, no way to the chest", {{true, 0, RED, OPAQUE},
	                                                         {false, 8, RED, FAINT},
	                                                         {false, 9, WHITE, FAINT},
	                                                         {true, 10, WHITE, OPAQUE}});
	// The chest within reach again: the haul cell is valid, still faint without a pouch
	demo->getShop()->setPosition(vec3(27.5f, 20, -2));
	play->step();
	EXPECT_EQ(iconColour(cell(3)), WHITE);
	EXPECT_EQ(iconAlpha(cell(3)), FAINT);
	EXPECT_EQ(cell(3)->getIcon(), 8);

	// The name cell renames the worker; the state cell shows the worker and the camera follows
	gui::Textbox* name = gui::Widget::cast<gui::Textbox>(jobs->getCell(0, 1));
	name->setText("Mole");
	demo->onJobCell(jobs, 0, 1, name);
	EXPECT_STREQ(worker()->getName(), "Mole");
	EXPECT_EQ(demo->getGui()->getFocusWidget(), demo->getGui()->getRootWidget());
	const Rect& state = jobs->getCell(0, 0)->getRect();
	play->click(Point(state.x + state.w / 2, state.y + state.h / 2));
	EXPECT_EQ(demo->getShownCharacter(), worker());
	EXPECT_EQ(demo->getFollowTarget(), worker());
}

// The state cell follows the job the worker is doing
TEST_F(Screen, WorkerListShowsTheCurrentTask) {
	resume();
	play->key(KEY_F4);
	gui::Table* jobs = demo->getGui()->getWidget<gui::Table>("jobs");
	gui::Button* state = gui::Widget::cast<gui::Button>(jobs->getCell(0, 0));
	ASSERT_NE(state, nullptr);
	World* world = demo->getWorld();
	// Steps until the worker is in the state, then one more, in which the list shows it
	auto reach = [&](int jobState) {
		return play->stepUntil([&] { return worker()->getJobState() == jobState; }, 600);
	};
	const struct {
		const char* what;
		int state;
		int icon;
		std::function<void()> start;
	} cases[] = {
	    {"idle", Character::IDLE, 5, [] {}},
	    {"digging", Character::DIGGING, 0,
	     [&] { demo->getDigOverlay()->setOrder(Point(34, 21), DigOverlay::ORDER_BLOCK); }},
	    {"exploring", Character::EXPLORING, 10, [&] { world->toggleExploreMarker(Point(42, 20)); }},
	    {"fetching", Character::FETCHING, 8,
	     [&] {
		     Item* gold = world->spawnItem("gold");
		     gold->drop(demo->getTileGrid(), Point(38, 20));
	     }},
	    {"delivering", Character::DELIVERING, 8, [] {}},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.what);
		c.start();
		ASSERT_TRUE(reach(c.state));
		play->step();
		ASSERT_EQ(worker()->getJobState(), c.state);
		play->step();
		EXPECT_EQ(state->getIcon(), c.icon);
		// Back to idle for the next job
		if(c.state == Character::DIGGING) demo->getDigOverlay()->setOrder(Point(34, 21), 0);
		if(c.state == Character::EXPLORING) worker()->setJobFlags(Character::JOB_DIG | Character::JOB_HAUL);
		worker()->cancelJob();
	}
}

// The panel of the shown worker: its jobs with whether it can do them, its name, its gear
TEST_F(Screen, WorkerPanelShowsAndChangesTheShownWorker) {
	resume();
	play->click(workerPixel(worker()));
	ASSERT_EQ(demo->getShownCharacter(), worker());
	EXPECT_TRUE(widget("character")->isVisible());
	EXPECT_EQ(demo->getFollowTarget(), nullptr) << "the first click only shows";
	const char* jobButtons[] = {"digjob", "hauljob", "fightjob", "explorejob"};
	auto expectJobs = [&](const char* when, unsigned flags, const bool (&valid)[4]) {
		for(int i = 0; i < 4; ++i) {
			SCOPED_TRACE(testing::Message() << when << ", " << jobButtons[i]);
			EXPECT_EQ(button(jobButtons[i])->isSelected(), ((flags >> i) & 1) != 0);
			EXPECT_EQ(iconColour(button(jobButtons[i])), valid[i] ? 0xffffffu : 0x802020u);
			EXPECT_EQ(iconAlpha(button(jobButtons[i])), 255u);
		}
	};
	expectJobs("all jobs", 15, {true, true, true, true});
	// Each job button switches its own job
	play->clickWidget("digjob");
	EXPECT_EQ(worker()->getJobFlags(), 14u);
	play->clickWidget("explorejob");
	play->clickWidget("fightjob");
	EXPECT_EQ(worker()->getJobFlags(), 2u);
	expectJobs("haul only", 2, {true, true, true, true});
	play->clickWidget("digjob");
	play->clickWidget("hauljob");
	EXPECT_EQ(worker()->getJobFlags(), 1u);

	// Gear: a pick and a pouch, no gold
	gui::IconList* icons = demo->getGui()->getIconList("tools");
	EXPECT_TRUE(widget("tool")->isVisible());
	EXPECT_TRUE(widget("bag")->isVisible());
	EXPECT_FALSE(widget("ore")->isVisible());
	EXPECT_EQ(button("tool")->getIcon(), icons->find("axe0"));
	EXPECT_EQ(button("bag")->getIcon(), icons->find("bag0"));
	worker()->setCarriedGold(3);
	play->step();
	EXPECT_TRUE(widget("ore")->isVisible());
	EXPECT_STREQ(button("ore")->getCaption(), "3");

	// A left click on the gear does nothing; a right click drops it
	play->clickWidget("ore", 1);
	EXPECT_EQ(worker()->getCarriedGold(), 3);
	const size_t gold = demo->getWorld()->getGoldItems().size();
	play->clickWidget("ore", 3);
	EXPECT_EQ(worker()->getCarriedGold(), 0);
	EXPECT_EQ(demo->getWorld()->getGoldItems().size(), gold + 3);
	EXPECT_FALSE(widget("ore")->isVisible());
	play->clickWidget("tool", 3);
	EXPECT_EQ(worker()->getTool(), nullptr);
	ASSERT_EQ(demo->getWorld()->getEquipmentItems().size(), 1u);
	EXPECT_EQ(demo->getWorld()->getEquipmentItems()[0]->getType(), Item::TOOL);
	EXPECT_FALSE(widget("tool")->isVisible());
	play->clickWidget("bag", 3);
	EXPECT_EQ(worker()->getBag(), nullptr);
	EXPECT_EQ(demo->getWorld()->getEquipmentItems().size(), 2u);
	worker()->setJobFlags(15);
	// Without a pick the dig and fight jobs cannot be done; with the chest in the rock no haul
	demo->getShop()->setPosition(vec3(27.5f, 17, -2));
	worker()->setJobFlags(0); // keep it from fetching its gear again
	play->step();
	expectJobs("no gear, no way to the chest", 0, {false, false, false, true});

	// The name box: every key typed renames the worker, Enter hands the focus back
	gui::Textbox* name = demo->getGui()->getWidget<gui::Textbox>("name");
	EXPECT_STREQ(name->getText(), "Digger");
	play->clickWidget("name");
	ASSERT_EQ(demo->getGui()->getFocusWidget(), name);
	name->select(0, (int)strlen(name->getText()));
	play->key(KEY_M);
	EXPECT_STREQ(worker()->getName(), "m");
	play->key(KEY_1); // typed into the name: keys do not reach the game
	EXPECT_STREQ(worker()->getName(), "m1");
	EXPECT_EQ(demo->getTool(), -1);
	play->key(KEY_ENTER);
	EXPECT_EQ(demo->getGui()->getFocusWidget(), demo->getGui()->getRootWidget());
	EXPECT_STREQ(worker()->getName(), "m1");

	// A second click on the shown worker makes the camera follow it; a pan stops that
	play->click(workerPixel(worker()));
	EXPECT_EQ(demo->getFollowTarget(), worker());
	play->key(KEY_W);
	EXPECT_EQ(demo->getFollowTarget(), nullptr);
}

// The top bar's buttons open and close the shop, the worker list and the menu, and show
// which windows are open; a window closed by its own button clears its top-bar button
TEST_F(Screen, TopBarButtonsShowWhichWindowsAreOpen) {
	resume();
	gui::Widget* list = widget("joblist");
	play->clickWidget("showshop");
	EXPECT_TRUE(demo->getShop()->isVisible());
	EXPECT_TRUE(button("showshop")->isSelected());
	play->clickWidget("showjobs");
	EXPECT_TRUE(list->isVisible());
	EXPECT_TRUE(button("showjobs")->isSelected());
	play->clickWidget("showshop");
	EXPECT_FALSE(demo->getShop()->isVisible());
	EXPECT_FALSE(button("showshop")->isSelected());
	// The keys do the same
	play->key(KEY_F3);
	EXPECT_TRUE(demo->getShop()->isVisible());
	EXPECT_TRUE(button("showshop")->isSelected());
	play->key(KEY_F4);
	EXPECT_FALSE(list->isVisible());
	EXPECT_FALSE(button("showjobs")->isSelected());
	play->key(KEY_F4);
	// Closing the windows by their own buttons
	for(const char* window : {"shop", "joblist"}) {
		gui::Widget* close = widget(window)->findTemplatePart("_close");
		ASSERT_NE(close, nullptr);
		const Rect& r = close->getRect();
		play->click(Point(r.x + r.w / 2, r.y + r.h / 2));
		EXPECT_FALSE(widget(window)->isVisible()) << window;
	}
	EXPECT_FALSE(button("showshop")->isSelected());
	EXPECT_FALSE(button("showjobs")->isSelected());
	// Clicking the chest opens the shop without lighting the top-bar button
	play->click(chestPixel());
	EXPECT_TRUE(demo->getShop()->isVisible());
	EXPECT_FALSE(button("showshop")->isSelected());
	play->clickWidget("showmenu");
	EXPECT_TRUE(demo->isMenuShown());
}

// The tool bar, top bar and speed bar slide away while the menu shows and come back when it
// closes, three-sixtieths of the way a step
TEST_F(Screen, BarsSlideAwayBehindTheMenu) {
	gui::Widget* bars[] = {widget("tools"), widget("topbar"), widget("speed")};
	// Where each bar is with the slide at s (1: away)
	auto expectSlide = [&](float s, const char* when) {
		SCOPED_TRACE(when);
		EXPECT_NEAR(bars[0]->getPosition().x, -s * bars[0]->getSize().x, 1.01);
		EXPECT_NEAR(bars[1]->getPosition().y, -s * bars[1]->getSize().y, 1.01);
		EXPECT_NEAR(bars[2]->getPosition().y, -s * bars[2]->getSize().y, 1.01);
	};
	ASSERT_TRUE(demo->isMenuShown());
	expectSlide(1, "behind the menu at the start");
	demo->onContinue(nullptr);
	play->step(10);
	expectSlide(0.5f, "half way back");
	play->step(10);
	expectSlide(0, "back");
	const int toolsY = bars[0]->getPosition().y, topX = bars[1]->getPosition().x, speedX = bars[2]->getPosition().x;
	play->key(KEY_ESCAPE);
	play->step(4); // six steps since the menu opened
	expectSlide(0.3f, "leaving again");
	EXPECT_EQ(bars[0]->getPosition().y, toolsY);
	EXPECT_EQ(bars[1]->getPosition().x, topX);
	EXPECT_EQ(bars[2]->getPosition().x, speedX);
}

// Each volume bar sets its own audio variable to a hundredth of its value: the mixers that
// follow the variable take it as their volume
TEST_F(Screen, VolumeBarsSetTheirOwnAudioVariable) {
	demo->onShowOptions(nullptr);
	auto variable = [&](const char* name) {
		const int index = m_audio->variableNames.get(name, -1);
		float volume = -1;
		for(const audio::Mixer& mixer : m_audio->mixers) {
			if(mixer.variable != index) continue;
			if(volume >= 0 && volume != mixer.volume) return -2.0f; // mixers of one variable disagree
			volume = mixer.volume;
		}
		return volume;
	};
	const struct {
		const char* bar;
		int value;
		float music, sfx, ui;
	} cases[] = {{"musicvolume", 40, 0.4f, 1, 1}, {"sfxvolume", 25, 0.4f, 0.25f, 1}, {"uivolume", 70, 0.4f, 0.25f, 0.7f}};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.bar);
		demo->getGui()->getWidget<gui::Scrollbar>(c.bar)->setValue(c.value);
		play->step();
		EXPECT_FLOAT_EQ(variable("music_volume"), c.music);
		EXPECT_FLOAT_EQ(variable("sfx_volume"), c.sfx);
		EXPECT_FLOAT_EQ(variable("gui_volume"), c.ui);
	}
}

// The menu's "continue" and the options: continuing hides the options and the menu and ends
// a pause; the pause key works behind the menu too
TEST_F(Screen, ContinueClosesTheMenuAndEndsAPause) {
	ASSERT_TRUE(demo->isMenuShown());
	play->clickWidget("showoptions");
	EXPECT_TRUE(widget("options")->isVisible());
	play->key(KEY_SPACE);
	ASSERT_TRUE(demo->isPaused());
	demo->onContinue(nullptr);
	EXPECT_FALSE(widget("options")->isVisible());
	EXPECT_FALSE(demo->isMenuShown());
	EXPECT_FALSE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 1.0f);
}

// Buying at the chest: the sound "buy" on the music's audio object, the price off the gold, a
// hired worker at the chest's tile with its row in the worker list, a bought pick dropped there
TEST_F(Screen, BuyingAtTheChest) {
	resume();
	worker()->setJobFlags(0);
	play->click(chestPixel());
	ASSERT_TRUE(demo->getShop()->isVisible());
	gui::Widget* entries = widget("shopitems");
	const int buy = m_audio->soundNames.get("buy", -1);
	ASSERT_GE(buy, 0);
	auto buys = [&] {
		int n = 0;
		const audio::AudioObject* music = m_audio->getObject(0);
		for(const audio::PlayingSound& voice : music->getVoices()) n += voice.soundId == buy;
		return n;
	};
	EXPECT_EQ(buys(), 0);
	const Rect& hire = entries->getChild(0)->getRect();
	play->click(Point(hire.x + hire.w / 2, hire.y + hire.h / 2));
	EXPECT_EQ(buys(), 1);
	EXPECT_EQ(demo->getShop()->getGold(), 15);
	ASSERT_EQ(demo->getWorld()->getCharacters().size(), 2u);
	EXPECT_EQ(demo->getWorld()->getCharacters()[1]->getTile(), demo->getShop()->getTile());
	EXPECT_EQ(demo->getGui()->getWidget<gui::Table>("jobs")->getRowCount(), 2u);
	EXPECT_STREQ(demo->getGui()->getWidget<gui::Label>("orelabel")->getCaption(), "Gold: 15\n");
	demo->getWorld()->getCharacters()[1]->setJobFlags(0);
	const Rect& pick = entries->getChild(1)->getRect(); // "axe0" for 5
	play->click(Point(pick.x + pick.w / 2, pick.y + pick.h / 2));
	EXPECT_EQ(demo->getShop()->getGold(), 10);
	ASSERT_EQ(demo->getWorld()->getEquipmentItems().size(), 1u);
	const Item* bought = demo->getWorld()->getEquipmentItems()[0];
	EXPECT_EQ(bought->getType(), Item::TOOL);
	EXPECT_NEAR(bought->getPosition().x, demo->getShop()->getTile().x + 0.5f, 0.2f);
	// What costs more than what is left cannot be bought: greyed and disabled
	for(int i = 0; i < entries->getChildCount(); ++i) {
		gui::Button* entry = gui::Widget::cast<gui::Button>(entries->getChild(i));
		const bool affordable = i <= 1 || i == 4; // hire 10, pick 5, pouch 5
		EXPECT_EQ(entry->isEnabled(), affordable) << i;
		EXPECT_EQ(iconColour(entry), affordable ? 0xffffffu : 0x808080u) << i;
	}
}

// Dropping gear from the panel ends what the worker was doing: a worker on its way to the
// chest with a full pouch drops its gold and goes for the gold instead
TEST_F(Screen, DroppingGearFromThePanelEndsTheWorkersJob) {
	resume();
	worker()->setPosition(vec3(40.5f, 20, -1));
	worker()->setJobFlags(Character::JOB_HAUL);
	worker()->setCarriedGold(2); // all its pouch holds
	play->click(workerPixel(worker()));
	ASSERT_TRUE(play->stepUntil([&] { return worker()->getJobState() == Character::DELIVERING; }, 300));
	play->clickWidget("ore", 3);
	EXPECT_EQ(worker()->getCarriedGold(), 0);
	EXPECT_NE(worker()->getJobState(), Character::DELIVERING);
}

// A frame draws the world first and the screen's widgets over it
TEST_F(Screen, TheScreenIsDrawnOverTheWorld) {
	resume();
	const Point pixel = play->widgetCentre("showjobs");
	auto colourAt = [&](bool barShown) {
		widget("topbar")->setVisible(barShown);
		demo->draw();
		unsigned char rgba[4] = {0, 0, 0, 0};
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(pixel.x, base::Game::getHeight() - 1 - pixel.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
		return (unsigned)rgba[0] << 16 | (unsigned)rgba[1] << 8 | rgba[2];
	};
	EXPECT_NE(colourAt(true), colourAt(false)) << "the button shows over the world";
	widget("topbar")->setVisible(true);
}

// The first start without a saved game: a small world of a fixed seed generates behind the
// menu
class FirstStart : public testing_play::NewWorldGame {
protected:
	void SetUp() override { startWith("zsmall.def", "map.size = (64, 48)\nmap.seed = 5\n"); }
	std::vector<uint8_t> kinds() const {
		const TileGrid* grid = demo->getTileGrid();
		return std::vector<uint8_t>(grid->getKindData(),
		                            grid->getKindData() + grid->getWidth() * grid->getHeight());
	}
};

// The start area of a new world: the stamp, the first worker with a pick and a pouch, the chest
// three tiles to its left, the camera over it, the ground around it seen, the game running
TEST_F(FirstStart, AWorldIsMadeBehindTheMenuAndItsStartAreaLaidOut) {
	play->step();
	EXPECT_TRUE(demo->isMenuShown());
	EXPECT_FALSE(demo->getGui()->getWidget<gui::Button>("continue")->isEnabled());
	EXPECT_TRUE(demo->getGui()->getWidget<gui::Widget>("generating")->isVisible());
	demo->setSpeed(3);
	demo->setSpeed(0);
	ASSERT_TRUE(generate());
	EXPECT_FALSE(demo->getGui()->getWidget<gui::Widget>("generating")->isVisible());
	EXPECT_FLOAT_EQ(demo->getGui()->getWidget<gui::ProgressBar>("genprogress")->getValue(), 1.0f);
	EXPECT_FALSE(demo->isPaused());
	EXPECT_EQ(demo->getSpeed(), 1.0f);
	EXPECT_TRUE(demo->isMenuShown());

	const TileGrid* grid = demo->getTileGrid();
	ASSERT_EQ(demo->getWorld()->getCharacters().size(), 1u);
	Character* first = demo->getWorld()->getCharacters()[0];
	const Point start = first->getTile();
	EXPECT_EQ(start.x, 32);
	EXPECT_EQ(first->getPosition().x, 32.5f);
	ASSERT_NE(first->getTool(), nullptr);
	ASSERT_NE(first->getBag(), nullptr);
	EXPECT_STREQ(script::idToName(first->getTool()->getData().getPath("data.id").getUInt()), "axe0");
	EXPECT_STREQ(script::idToName(first->getBag()->getData().getPath("data.id").getUInt()), "bag0");
	EXPECT_EQ(demo->getShop()->getPosition(), vec3((float)start.x - 3, (float)start.y, -2));
	const vec3 camera = demo->getCamera()->getPosition();
	EXPECT_EQ(camera.x, (float)start.x);
	EXPECT_EQ(camera.y, (float)start.y + 2);
	EXPECT_EQ(demo->getCameraDistance(), 8.0f);

	// The stamp, top row first, over x - 8 .. x + 7 and y - 2 .. y + 5: spaces open the tile,
	// digits set rock of that type
	const char* rows[] = {"*******/    /***", "*/   /*        /", "*               ", "*               ",
	                      "*             11", "***/         110", "****00000000001*", "*****0000000000*"};
	for(int r = 0; r < 8; ++r)
		for(int c = 0; c < 16; ++c) {
			const Point t(start.x - 8 + c, start.y - 2 + 7 - r);
			const char ch = rows[r][c];
			if(ch == ' ') {
				EXPECT_EQ(grid->getKind(t), TileGrid::EMPTY) << t.x << "," << t.y;
			} else if(ch >= '0' && ch <= '9') {
				EXPECT_EQ(grid->getKind(t), TileGrid::SOLID) << t.x << "," << t.y;
				EXPECT_EQ(grid->getType(t), ch - '0') << t.x << "," << t.y;
			}
		}

	// Seen within 6 tiles of the start; the worker sees 8 tiles around it once it moves
	const VisibilityMap* seen = demo->getVisibility();
	EXPECT_TRUE(seen->isVisible(start + Point(5, 0)));
	EXPECT_TRUE(seen->isVisible(start + Point(-3, 4)));
	EXPECT_FALSE(seen->isVisible(start + Point(7, 0)));
	EXPECT_FALSE(seen->isVisible(start + Point(0, 7)));
	// Leaving before a game was started writes no save
	play->clickWidget("exit");
	EXPECT_FALSE(exists("exit.sav"));
}

// The first "newgame" shows the world made behind the menu; a later one makes a new world
TEST_F(FirstStart, NewGameMakesANewWorldOnlyOnceAGameExists) {
	play->step();
	ASSERT_TRUE(generate());
	const std::vector<uint8_t> first = kinds();
	const Point start = demo->getWorld()->getCharacters().at(0)->getTile();
	play->clickWidget("newgame");
	EXPECT_FALSE(demo->isGenerating());
	EXPECT_FALSE(demo->isMenuShown());
	EXPECT_TRUE(demo->getGui()->getWidget<gui::Button>("continue")->isEnabled());
	EXPECT_EQ(kinds(), first);
	play->step();
	// The worker looks around as soon as the game runs
	EXPECT_TRUE(demo->getVisibility()->isVisible(start + Point(7, 0)));

	play->step(30); // the bars slide in
	demo->getShop()->setGold(50);
	play->wheel(3);
	play->step(2);
	ASSERT_NE(demo->getCameraDistance(), 8.0f);
	play->clickWidget("showmenu");
	ASSERT_TRUE(demo->isMenuShown());
	play->clickWidget("newgame");
	EXPECT_FALSE(demo->isMenuShown());
	EXPECT_TRUE(demo->isGenerating());
	EXPECT_TRUE(demo->getGui()->getWidget<gui::Widget>("generating")->isVisible());
	EXPECT_EQ(demo->getShop()->getGold(), 0);
	EXPECT_EQ(demo->getCameraDistance(), 8.0f);
	EXPECT_EQ(demo->getGui()->getWidget<gui::Table>("jobs")->getRowCount(), 0u);
	EXPECT_TRUE(demo->getWorld()->getCharacters().empty());
	ASSERT_TRUE(generate());
	EXPECT_EQ(demo->getWorld()->getCharacters().size(), 1u);
	EXPECT_EQ(demo->getGui()->getWidget<gui::Table>("jobs")->getRowCount(), 1u);
}

} // namespace
