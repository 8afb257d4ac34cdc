// Skin state records: how many exist after each setState, which record each widget state
// draws, and which defined record every undefined one copies.
#include "src/gui/skin.h"

#include <gtest/gtest.h>

#include <vector>

using gui::Skin;

namespace {
// Marks each set record by its rectangle's x so copies can be traced back to their source
void setMarked(Skin& skin, int index) {
	skin.setState(index, Rect(100 + index, 0, 4, 4), Skin::Border(1), 0xff000000u | index, Point(index, 0));
}

std::vector<int> sources(const Skin& skin) {
	std::vector<int> result;
	for(int i = 0; i < skin.getStateCount(); ++i) result.push_back(skin.getState(i).m_rect.x - 100);
	return result;
}
} // namespace

TEST(GuiSkin, UndefinedStatesCopyTheNearestDefinedOne) {
	const struct {
		std::vector<int> order;    // states set, in this order
		std::vector<int> expected; // source of each record
	} cases[] = {
	    {{0}, {0}},
	    {{0, 2}, {0, 0, 2, 2}},
	    {{0, 2, 4}, {0, 0, 2, 2, 4, 4, 4, 2}}, // 7 (selected, disabled) copies 3
	    {{2}, {2, 2, 2, 2}},
	    {{2, 0}, {0, 0, 2, 2}},
	    {{2, 3}, {3, 3, 2, 3}},
	    {{3, 2}, {2, 2, 2, 3}},
	    {{7}, {7, 7, 7, 7, 7, 7, 7, 7}},
	    {{0, 7, 5}, {0, 0, 0, 0, 0, 5, 5, 7}},
	};
	for(const auto& c : cases) {
		Skin skin;
		for(int index : c.order) setMarked(skin, index);
		EXPECT_EQ(c.expected, sources(skin)) << "first state " << c.order[0] << ", " << c.order.size() << " set";
	}
}

TEST(GuiSkin, GetStateMapsWidgetStatesOntoRecords) {
	Skin one;
	setMarked(one, 0);
	Skin four;
	for(int i = 0; i < 4; ++i) setMarked(four, i);
	Skin eight;
	for(int i = 0; i < 8; ++i) setMarked(eight, i);
	const struct {
		const Skin* skin;
		int widgetState;
		int record;
	} cases[] = {
	    {&one, 0, 0},   {&one, 5, 0},   {&four, 1, 1},  {&four, 6, 2},   {&four, 7, 3},
	    {&eight, 6, 6}, {&eight, 3, 3}, {&eight, 9, 0}, {&eight, -1, 0},
	};
	for(const auto& c : cases) {
		EXPECT_EQ(100 + c.record, c.skin->getState(c.widgetState).m_rect.x)
		    << c.skin->getStateCount() << " records, state " << c.widgetState;
	}
	const Skin empty;
	EXPECT_EQ(0, empty.getState(2).m_border.left); // no records: a default, not a crash
}

TEST(GuiSkin, StateCountAndCopies) {
	Skin skin(4);
	EXPECT_EQ(4, skin.getStateCount());
	EXPECT_EQ(-1, skin.getImage());
	EXPECT_EQ(5, skin.getAlign());
	EXPECT_EQ(0, skin.getState(1).m_border.top);
	EXPECT_EQ(Point(0, 0), skin.getState(1).m_offset);

	skin.setStateCount(3); // refused: unchanged
	EXPECT_EQ(4, skin.getStateCount());
	setMarked(skin, 2);
	skin.setStateCount(1); // keeps the records, lowers the count
	EXPECT_EQ(1, skin.getStateCount());
	skin.setStateCount(4);
	EXPECT_EQ(102, skin.getState(2).m_rect.x);

	skin.setImage(3);
	skin.setFont(nullptr, 18, 12);
	Skin copy(skin);
	setMarked(skin, 5); // changing the source leaves the copy alone
	EXPECT_EQ(4, copy.getStateCount());
	EXPECT_EQ(3, copy.getImage());
	EXPECT_EQ(18, copy.getFontSize());
	EXPECT_EQ(12, copy.getAlign());
	EXPECT_EQ(102, copy.getState(2).m_rect.x);
	EXPECT_EQ(8, skin.getStateCount());
}
