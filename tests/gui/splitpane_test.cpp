#include "src/gui/splitpane.h"
#include "src/gui/root.h"
#include <gtest/gtest.h>

using gui::SplitPane;
using gui::Widget;

namespace {

// Along/across helpers so one table runs in both orientations
Rect oriented(int axis, int at, int length, int across) {
	return axis ? Rect(0, at, across, length) : Rect(at, 0, length, across);
}
int along(const Point& p, int axis) { return axis ? p.y : p.x; }

// A split pane of the given length with an 8-pixel sash and panes of the given lengths,
// initialised as the definition reader does: parts and nested panes first, then initialise
SplitPane* makePane(int axis, int length, std::initializer_list<int> panes, const char* mode, int minimum = 0) {
	SplitPane* split = new SplitPane(oriented(axis, 0, length, 100), nullptr, axis);
	Widget* sash = new Widget(oriented(axis, 0, 8, 100), nullptr);
	sash->setName("_sash");
	sash->setTemplatePart();
	split->add(sash, 0);
	int at = 0;
	for(int size : panes) {
		split->add(new Widget(oriented(axis, at, size, 100), nullptr));
		at += size + 8;
	}
	gui::PropertyMap properties;
	if(axis == 0) properties["orientation"] = "horizontal";
	if(mode) properties["resize"] = mode;
	const std::string min = std::to_string(minimum);
	properties["min"] = min.c_str();
	split->initialise(nullptr, properties);
	return split;
}

} // namespace

TEST(SplitPane, ResizeModesShareTheChange) {
	struct Case {
		const char* mode;
		int sash, first, second;
	} cases[] = {
	    {nullptr, 200, 200, 600},
	    {"last", 100, 100, 700},
	    {"first", 500, 500, 300},
	};
	for(int axis = 0; axis < 2; ++axis) {
		for(const Case& c : cases) {
			SCOPED_TRACE(std::string(c.mode ? c.mode : "proportional") + " axis " + std::to_string(axis));
			SplitPane* split = makePane(axis, 408, {100, 300}, c.mode);
			ASSERT_EQ(split->getAxis(), axis);
			EXPECT_EQ(along(split->getTemplatePart(0)->getPosition(), axis), 100);
			EXPECT_EQ(along(split->getChild(1)->getSize(), axis), 300);
			split->setSize(axis ? Point(100, 808) : Point(808, 100));
			EXPECT_EQ(along(split->getTemplatePart(0)->getPosition(), axis), c.sash);
			EXPECT_EQ(along(split->getChild(0)->getSize(), axis), c.first);
			EXPECT_EQ(along(split->getChild(1)->getSize(), axis), c.second);
			EXPECT_EQ(along(split->getChild(1)->getPosition(), axis), c.sash + 8);
			// Panes span the whole pane across the axis
			EXPECT_EQ(along(split->getChild(1)->getSize(), 1 - axis), 100);
			delete split;
		}
	}
}

TEST(SplitPane, SashesStayInsideWhenShrunk) {
	SplitPane* split = makePane(0, 408, {100, 300}, "last");
	split->setSize(50, 100);
	EXPECT_EQ(split->getTemplatePart(0)->getPosition().x, 42);
	EXPECT_EQ(split->getChild(1)->getSize().x, 0);
	delete split;
}

TEST(SplitPane, ThirdPaneAddsASashAndDragsAreLimitedAndPush) {
	SplitPane* split = makePane(0, 316, {100, 100}, nullptr, 20);
	split->add(new Widget(Rect(0, 0, 10, 10), nullptr));
	ASSERT_EQ(split->getPaneCount(), 3);
	ASSERT_EQ(split->getTemplatePartCount(), 2);
	Widget* s0 = split->getTemplatePart(0);
	Widget* s1 = split->getTemplatePart(1);
	EXPECT_TRUE(s0->isVisible() && s1->isVisible());
	s0->setPosition(100, 0);
	s1->setPosition(200, 0);
	split->layoutPanes();
	EXPECT_EQ(split->getChild(2)->getPosition(), Point(208, 0));
	EXPECT_EQ(split->getChild(2)->getSize(), Point(108, 100));

	struct Step {
		int move, buttons;
		int s0, s1;
	} steps[] = {
	    {-200, 1, 20, 200}, // stops at the minimum pane size
	    {230, 1, 250, 258}, // pushes the next sash ahead once they touch
	    {100, 1, 260, 268}, // leaves room for the panes after it
	    {-50, 0, 260, 268}, // no button: the drag is over
	    {-50, 1, 260, 268}, // and stays over until the next press
	};
	split->onSashPressed(s0, Point(4, 5), 1);
	for(const Step& st : steps) {
		SCOPED_TRACE(st.move);
		split->onSashDragged(s0, Point(4 + st.move, 5), st.buttons);
		EXPECT_EQ(s0->getPosition().x, st.s0);
		EXPECT_EQ(s1->getPosition().x, st.s1);
		EXPECT_EQ(split->getChild(0)->getSize().x, st.s0);
		EXPECT_EQ(split->getChild(1)->getPosition().x, st.s0 + 8);
	}
	split->onSashPressed(s1, Point(0, 0), 1);
	split->onSashDragged(s1, Point(-300, 0), 1);
	EXPECT_EQ(s1->getPosition().x, 48);
	EXPECT_EQ(s0->getPosition().x, 40);

	// Removing a pane removes the copied sash before it; once only the template is left,
	// removing a pane hides it
	Widget* middle = split->getChild(1);
	EXPECT_TRUE(split->remove(middle));
	delete middle;
	EXPECT_EQ(split->getPaneCount(), 2);
	ASSERT_EQ(split->getTemplatePartCount(), 1);
	EXPECT_EQ(split->getTemplatePart(0), s1);
	EXPECT_TRUE(s1->isVisible());
	Widget* last = split->getChild(1);
	EXPECT_TRUE(split->remove(last));
	delete last;
	EXPECT_EQ(split->getTemplatePartCount(), 1);
	EXPECT_FALSE(s1->isVisible());
	delete split;
}

TEST(SplitPane, SashIsPickedNearItsCentreLine) {
	// A one-pixel sash at x = 100 is grabbed from 97 to 103
	SplitPane* split = makePane(0, 408, {100, 300}, nullptr);
	Widget* sash = split->getTemplatePart(0);
	sash->setSize(1, 100);
	struct Case {
		int x;
		bool picked;
	} cases[] = {{100, true}, {97, true}, {103, true}, {96, false}, {104, false}, {50, false}};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.x);
		EXPECT_EQ(split->getWidgetAt(Point(c.x, 50), false, true) == sash, c.picked);
	}
	EXPECT_EQ(split->getWidgetAt(Point(500, 50), false, true), nullptr);
	delete split;
}

TEST(SplitPane, MakesASashWhenTheTemplateHasNone) {
	SplitPane split(Rect(0, 0, 100, 100), nullptr);
	split.add(new Widget(Rect(0, 0, 100, 40), nullptr));
	split.initialise(nullptr, gui::PropertyMap());
	ASSERT_EQ(split.getTemplatePartCount(), 1);
	EXPECT_FALSE(split.getTemplatePart(0)->isVisible());
	EXPECT_EQ(split.getTemplatePart(0)->getSize(), Point(1, 1));
	split.add(new Widget(Rect(0, 0, 100, 40), nullptr));
	EXPECT_TRUE(split.getTemplatePart(0)->isVisible());
	EXPECT_EQ(split.getTemplatePartCount(), 1);
	split.setSize(100, 101);
	EXPECT_EQ(split.getChild(0)->getSize(), Point(100, 50));
	EXPECT_EQ(split.getChild(1)->getPosition(), Point(0, 51));
	EXPECT_EQ(split.getChild(1)->getSize(), Point(100, 50));
}

TEST(SplitPane, PanesDefinedBeforeInitialiseGetTheirSashes) {
	SplitPane* split = makePane(0, 316, {100, 100, 92}, nullptr);
	ASSERT_EQ(split->getTemplatePartCount(), 2);
	const int sashes[] = {100, 208};
	for(int i = 0; i < 2; ++i) {
		EXPECT_TRUE(split->getTemplatePart(i)->isVisible());
		EXPECT_EQ(split->getTemplatePart(i)->getPosition().x, sashes[i]);
		EXPECT_TRUE(split->getTemplatePart(i)->eventMouseMove);
	}
	EXPECT_EQ(split->getChild(2)->getPosition().x, 216);
	EXPECT_EQ(split->getChild(2)->getSize().x, 100);
	delete split;
}

TEST(SplitPane, RemovingAnyPaneTakesOneSashWithIt) {
	// Three panes of 100 with sashes at 100 and 208; the sash before the pane goes, or for the
	// first pane the one after it, and the neighbour takes the freed length
	const struct {
		int removed;
		int sash;
		int firstLength;
	} cases[] = {{0, 208, 208}, {1, 208, 208}, {2, 100, 100}};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.removed);
		SplitPane* split = makePane(0, 316, {100, 100, 100}, nullptr);
		ASSERT_EQ(split->getTemplatePartCount(), 2);
		Widget* pane = split->getChild(c.removed);
		EXPECT_TRUE(split->remove(pane));
		delete pane;
		ASSERT_EQ(split->getPaneCount(), 2);
		ASSERT_EQ(split->getTemplatePartCount(), 1);
		Widget* sash = split->getTemplatePart(0);
		EXPECT_TRUE(sash->isVisible());
		EXPECT_EQ(sash->getPosition().x, c.sash);
		split->layoutPanes();
		EXPECT_EQ(split->getChild(0)->getSize().x, c.firstLength);
		EXPECT_EQ(split->getChild(1)->getPosition().x, c.firstLength + 8);

		// Down to one pane: the last sash stays, hidden
		pane = split->getChild(0);
		EXPECT_TRUE(split->remove(pane));
		delete pane;
		EXPECT_EQ(split->getTemplatePartCount(), 1);
		EXPECT_FALSE(split->getTemplatePart(0)->isVisible());

		// New panes still get their sashes from whichever sash is left
		split->add(new Widget(Rect(0, 0, 10, 100), nullptr));
		split->add(new Widget(Rect(0, 0, 10, 100), nullptr));
		EXPECT_EQ(split->getPaneCount(), 3);
		ASSERT_EQ(split->getTemplatePartCount(), 2);
		for(int i = 0; i < 2; ++i) {
			EXPECT_TRUE(split->getTemplatePart(i)->isVisible());
			EXPECT_EQ(split->getTemplatePart(i)->getSize(), Point(8, 100));
			EXPECT_TRUE(split->getTemplatePart(i)->eventMouseDown);
		}
		delete split;
	}
}
