// Rules of the game's screen and start that a player sees and that the other screen tests
// leave open: the options' resolution list and the start of a world without ground. The real
// game state in its window (see play_fixture.h).
#include "base/src/window.h"
#include "game/tilemap.h"
#include "src/gui/any.h"
#include "src/gui/combobox.h"
#include "src/gui/listbox.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using testing_play::printed;
using testing_play::RoomGame;

namespace {

class ScreenRules : public RoomGame {};

// The resolution list names every display mode as width "x" height, with the mode of the
// window's size selected; picking another mode resizes the window and the screen follows in
// the next step, while picking the window's own size changes nothing
TEST_F(ScreenRules, TheResolutionListOffersTheDisplayModes) {
	play->clickWidget("showoptions");
	gui::Combobox* resolution = demo->getGui()->getWidget<gui::Combobox>("resolution");
	ASSERT_NE(resolution, nullptr);
	ASSERT_TRUE(resolution->isVisible());
	const std::vector<Point>& modes = base::Window::getDisplayModes();
	ASSERT_EQ(resolution->getItemCount(), modes.size());
	int selected = -1;
	for(unsigned i = 0; i < modes.size(); ++i) {
		char text[32];
		snprintf(text, sizeof text, "%dx%d", modes[i].x, modes[i].y);
		EXPECT_STREQ(resolution->getItemName(i), text);
		const Point* data = resolution->getItemData(i).cast<Point>();
		ASSERT_NE(data, nullptr) << text;
		EXPECT_EQ(*data, modes[i]);
		if(resolution->gui::ItemList::isSelected(i)) selected = (int)modes[i].x * 100000 + modes[i].y;
	}
	const bool listed = std::find(modes.begin(), modes.end(), Point(1280, 1024)) != modes.end();
	EXPECT_EQ(selected, listed ? 1280 * 100000 + 1024 : -1) << "the window's own size is the one selected";

	// A display that lists a smaller mode and the window's own
	resolution->addItem("1024x768", gui::Any(Point(1024, 768)));
	resolution->addItem("1280x1024", gui::Any(Point(1280, 1024)));
	const unsigned smaller = resolution->getItemCount() - 2, own = smaller + 1;
	// What a click on a row of the open list reports
	gui::Listbox* list = resolution->getList();
	list->eventSelected(list, (int)own);
	play->step(2);
	EXPECT_EQ(base::Game::getSize(), Point(1280, 1024));
	EXPECT_FALSE(printed(demo->getConsole(), "[Resized to"));

	list->eventSelected(list, (int)smaller);
	play->step(2);
	EXPECT_EQ(base::Game::getSize(), Point(1024, 768));
	EXPECT_EQ(demo->getGui()->getRootWidget()->getSize(), Point(1024, 768));
	EXPECT_TRUE(printed(demo->getConsole(), "[Resized to 1024x768]"));
}

// Each job cell of the worker list switches its own job alone, and back: dig, haul, fight,
// explore for the columns after the state and the name
TEST_F(ScreenRules, EachJobCellSwitchesItsOwnJob) {
	resume();
	play->key(KEY_F4);
	gui::Table* jobs = demo->getGui()->getWidget<gui::Table>("jobs");
	ASSERT_EQ(jobs->getRowCount(), 1u);
	const struct {
		unsigned column, job;
	} cells[] = {{2, 1}, {3, 2}, {4, 4}, {5, 8}}; // dig, haul, fight, explore
	const unsigned all = 15;
	ASSERT_EQ(worker()->getJobFlags(), all);
	for(const auto& c : cells) {
		SCOPED_TRACE(c.column);
		const Rect& r = jobs->getCell(0, c.column)->getRect();
		play->click(Point(r.x + r.w / 2, r.y + r.h / 2));
		EXPECT_EQ(worker()->getJobFlags(), all & ~c.job);
		EXPECT_FALSE(jobs->getCell(0, c.column)->isSelected());
		play->click(Point(r.x + r.w / 2, r.y + r.h / 2));
		EXPECT_EQ(worker()->getJobFlags(), all);
		EXPECT_TRUE(jobs->getCell(0, c.column)->isSelected());
	}
}

// A name being typed into the worker list's name cell stays as typed while the list refreshes
// every step; Enter renames the worker and hands the focus back
TEST_F(ScreenRules, ANameTypedIntoTheListIsLeftAloneUntilEnter) {
	resume();
	play->key(KEY_F4);
	gui::Table* jobs = demo->getGui()->getWidget<gui::Table>("jobs");
	ASSERT_EQ(jobs->getRowCount(), 1u);
	gui::Textbox* name = gui::Widget::cast<gui::Textbox>(jobs->getCell(0, 1));
	ASSERT_NE(name, nullptr);
	const Rect& r = name->getRect();
	play->click(Point(r.x + r.w / 2, r.y + r.h / 2));
	ASSERT_EQ(demo->getGui()->getFocusWidget(), name);
	name->select(0, (int)strlen(name->getText()));
	play->key(KEY_M);
	play->step(3);
	EXPECT_STREQ(name->getText(), "m");
	EXPECT_STREQ(worker()->getName(), "Digger");
	play->key(KEY_ENTER);
	EXPECT_STREQ(worker()->getName(), "m");
	EXPECT_EQ(demo->getGui()->getFocusWidget(), demo->getGui()->getRootWidget());
	EXPECT_STREQ(name->getText(), "m");
}

// A world of a fixed seed whose caves are hollowed out everywhere: under the start column
// there is no ground until the grid's bottom row
class GroundlessStart : public testing_play::NewWorldGame {
protected:
	void SetUp() override {
		startWith("zopen.def", "map.size = (64, 48)\nmap.seed = 5\nmap.clear.threshold = -100\n");
	}
};

// The ground under the start column comes out at 1 (the top of the bottom row): the start
// tile is raised to row 2, where the chest and the first worker stand on the start area
TEST_F(GroundlessStart, AStartWithoutGroundIsPlacedOnRowTwo) {
	ASSERT_TRUE(generate());
	const TileGrid* grid = demo->getTileGrid();
	// Open from the start row (height - 30) down to the top of the stamped area
	for(int y = 8; y <= 48 - 30; ++y) ASSERT_EQ(grid->getKind(32, y), TileGrid::EMPTY) << y;
	ASSERT_EQ(demo->getWorld()->getCharacters().size(), 1u);
	EXPECT_EQ(demo->getShop()->getPosition(), vec3(29, 2, -2));
	EXPECT_EQ(demo->getWorld()->getCharacters()[0]->getTile(), Point(32, 2));
	EXPECT_EQ(demo->getCamera()->getPosition(), vec3(32, 4, 8));
}

} // namespace
