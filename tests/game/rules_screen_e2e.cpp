// Rules of the game's screen that a player sees and that the other screen tests leave open:
// the options' resolution list. The real game state in its window, a hand-made world loaded
// from "exit.sav" (see play_fixture.h).
#include "base/src/window.h"
#include "src/gui/any.h"
#include "src/gui/combobox.h"
#include "src/gui/listbox.h"
#include "tests/game/play_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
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

} // namespace
