/*
 * Checks how widgets keep their rectangles when parents change. Anchors stretch or shift a child
 * as its parent is resized, and relative children keep fractions of the parent. Moving a parent
 * moves every descendant, autosize fits a widget round its visible children, and a widget's own
 * layout takes over from anchors. Each test builds a parent on the stack, attaches children made
 * with new through add, and reads the rectangles back; the last test follows a layout's reference
 * count across its holders.
 */
#include "src/gui/layout.h"
#include "src/gui/root.h"
#include "src/gui/widget.h"
#include <gtest/gtest.h>
#include <utility>

using gui::Widget;

namespace {

// Counts how often the parent hears of a child change
class Watcher : public Widget {
public:
	Watcher(const Rect& r) : Widget(r, nullptr) {}
	int changes = 0;
	// Counts each notification, then hands it on to Widget so the base handling still runs.
	void onChildChanged(Widget* child) override {
		++changes;
		Widget::onChildChanged(child);
	}
};

bool sameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
// Turns a point into a pair, which EXPECT_EQ can compare and print.
std::pair<int, int> xy(const Point& p) { return std::make_pair(p.x, p.y); }

} // namespace

TEST(WidgetGeometry, ChildrenFollowTheirAnchors) {
	struct Case {
		const char* anchor;
		int fromW, toW;
		Rect expected; // absolute, parent at (0, 0), child at (10, 10) 20 by 20
	} cases[] = {
	    {"lr", 100, 140, Rect(10, 10, 60, 20)}, {"r", 100, 140, Rect(50, 10, 20, 20)},
	    {"c", 100, 140, Rect(30, 10, 20, 20)},  {"c", 101, 140, Rect(30, 10, 20, 20)},
	    {"l", 100, 140, Rect(10, 10, 20, 20)},  {"lcr", 100, 140, Rect(10, 10, 20, 20)},
	    {"lc", 100, 140, Rect(10, 10, 40, 20)}, {"cr", 100, 140, Rect(30, 10, 40, 20)},
	    {"tb", 100, 140, Rect(10, 10, 20, 60)}, {"b", 100, 140, Rect(10, 50, 20, 20)},
	    {"m", 100, 140, Rect(10, 30, 20, 20)},  {"rb", 100, 60, Rect(-30, -30, 20, 20)},
	    {"", 100, 140, Rect(10, 10, 20, 20)},
	};
	// Worked numbers, 100 to 140. Under 'lr' the right margin 100-30 = 70 is kept, so the width
	// becomes 140-10-70 = 60. Under 'r' that margin is kept by moving: x = 140-70-20 = 50. Under
	// 'c' the child stays 30 left of the parent's centre: 70-30-10 = 30. 'lc' and 'cr' each take
	// half the growth of 40 as extra width. Under 'rb' a shrinking parent pushes the child to
	// negative coordinates.
	for(const Case& c : cases) {
		Widget parent(Rect(0, 0, c.fromW, c.fromW), nullptr);
		Widget* child = new Widget(Rect(10, 10, 20, 20), nullptr);
		parent.add(child);
		child->setAnchor(c.anchor);
		parent.setSize(c.toW, c.toW);
		const Rect& r = child->getRect();
		EXPECT_TRUE(sameRect(c.expected, r))
		    << c.anchor << " " << c.fromW << "->" << c.toW << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
	}
}

TEST(WidgetGeometry, RelativeChildrenKeepTheirFractions) {
	Widget parent(Rect(0, 0, 100, 50), nullptr);
	Widget* child = new Widget(Rect(0, 0, 1, 1), nullptr);
	parent.add(child);
	child->setRelative(0.5f, 0, 0.5f, 1);
	EXPECT_TRUE(sameRect(Rect(50, 0, 50, 50), child->getRect()));
	parent.setSize(200, 100);
	EXPECT_TRUE(sameRect(Rect(100, 0, 100, 100), child->getRect()));

	// Fractions computed from the geometry a child already has
	Widget* measured = new Widget(Rect(20, 10, 40, 25), nullptr);
	parent.add(measured);
	// Fractions come from 20,10 40x25 in the 200x100 parent: 0.1, 0.1, 0.2 and 0.25. At 100x50
	// this gives 10,5 20x12, with the 12.5 height dropping to 12.
	measured->setRelative(true);
	parent.setSize(100, 50);
	EXPECT_TRUE(sameRect(Rect(10, 5, 20, 12), measured->getRect()));

	// A widget made relative before it had a parent takes its fractions when added
	Widget* early = new Widget(Rect(50, 25, 50, 25), nullptr);
	// With no parent yet, the fractions are taken at add time from 50,25 50x25 in 100x50, all 0.5,
	// so doubling the parent doubles the rectangle.
	early->setRelative(true);
	parent.add(early);
	parent.setSize(200, 100);
	EXPECT_TRUE(sameRect(Rect(100, 50, 100, 50), early->getRect()));
}

TEST(WidgetGeometry, MovingAParentMovesEveryChildAndNotifiesOnce) {
	Watcher outer(Rect(0, 0, 300, 300));
	Widget* box = new Widget(Rect(10, 10, 100, 100), nullptr);
	Widget* part = new Widget(Rect(5, 5, 10, 10), nullptr);
	part->setTemplatePart();
	Widget* child = new Widget(Rect(20, 30, 10, 10), nullptr);
	box->add(part);
	box->add(child);
	outer.add(box);
	// Reset so that only the move below is counted.
	outer.changes = 0;

	// Absolute positions add the box's new origin to each child's own offset, template part
	// included: 50+5, 60+5 and 50+20, 60+30.
	box->setPosition(50, 60);
	EXPECT_EQ(1, outer.changes);
	EXPECT_EQ(std::make_pair(55, 65), xy(part->getAbsolutePosition()));
	EXPECT_EQ(std::make_pair(70, 90), xy(child->getAbsolutePosition()));
	EXPECT_EQ(std::make_pair(20, 30), xy(child->getPosition()));

	// Resizing: the same size again still notifies and fires the resize event
	int resized = 0;
	box->eventResized.bind([&resized](Widget*) { ++resized; });
	box->setSize(100, 100);
	EXPECT_EQ(2, outer.changes);
	EXPECT_EQ(1, resized);
}

TEST(WidgetGeometry, AutosizeKeepsTheAnchoredEdge) {
	struct Case {
		const char* anchor;
		Rect expected;
	} cases[] = {
	    {"", Rect(100, 100, 60, 40)},   {"r", Rect(120, 100, 60, 40)}, // the right edge stays at 180
	    {"lr", Rect(100, 100, 80, 40)},                                // keeps its width
	    {"c", Rect(110, 100, 60, 40)},  {"b", Rect(100, 70, 60, 40)},
	};
	// The visible content reaches 10+50 = 60 by 5+35 = 40, and the hidden 300x300 child is left
	// out. The anchor picks the edge that stays: 'r' keeps the right edge at 180 (x 120), 'c'
	// keeps the centre at 140 (x 110) and 'b' keeps the bottom at 110 (y 70).
	for(const Case& c : cases) {
		Widget parent(Rect(0, 0, 400, 400), nullptr);
		Widget* box = new Widget(Rect(100, 100, 80, 10), nullptr);
		parent.add(box);
		box->setAnchor(c.anchor);
		box->add(new Widget(Rect(10, 5, 50, 35), nullptr));
		Widget* hidden = new Widget(Rect(0, 0, 300, 300), nullptr);
		hidden->setVisible(false);
		box->add(hidden);
		box->setAutosize(true);
		const Rect& r = box->getRect();
		EXPECT_TRUE(sameRect(c.expected, r)) << c.anchor << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
	}
}

TEST(WidgetGeometry, AutosizeAddsTheLayoutMarginAndFollowsNewChildren) {
	Widget parent(Rect(0, 0, 400, 400), nullptr);
	Widget* box = new Widget(Rect(0, 0, 10, 10), nullptr);
	parent.add(box);
	// Autosize is on before the layout and the children exist; the size checked below must still
	// follow them.
	box->setAutosize(true);
	box->setLayout(new gui::VerticalLayout(5, 2));
	for(int width : {30, 20}) {
		Widget* item = new Widget(Rect(0, 0, width, 10), nullptr);
		item->setAnchor("l"); // keeps its own width in the column
		box->add(item);
	}
	// children at (5, 5) and (5, 17); box (0, 0) to (35, 27), plus the margin once
	EXPECT_EQ(std::make_pair(40, 32), xy(box->getSize()));
}

TEST(WidgetGeometry, OwnLayoutReplacesAnchoring) {
	Widget parent(Rect(0, 0, 100, 100), nullptr);
	Widget* child = new Widget(Rect(0, 0, 20, 20), nullptr);
	child->setAnchor("r");
	parent.add(child);
	// The layout ignores the 'r' anchor for placement: the child stays at x 0 in a 200-wide row,
	// and its height follows the row's 100.
	parent.setLayout(new gui::HorizontalLayout(0, 0));
	parent.setSize(200, 100);
	// The layout places the right-anchored child at the right of its 20-wide cell, not 100 further
	EXPECT_EQ(0, child->getRect().x);
	EXPECT_EQ(0, child->getRect().y);
	EXPECT_EQ(100, child->getRect().h);
}

TEST(WidgetGeometry, SharedLayoutLivesWhileAWidgetHoldsIt) {
	gui::Layout* layout = new gui::VerticalLayout(0, 0);
	Widget* a = new Widget(Rect(0, 0, 10, 10), nullptr);
	Widget* b = new Widget(Rect(0, 0, 10, 10), nullptr);
	a->setLayout(layout);
	b->setLayout(layout);
	a->setLayout(layout); // again: must not free it
	// Each holder adds one reference; giving a widget the layout it already holds leaves the count
	// unchanged.
	EXPECT_EQ(2, layout->getReferences());
	// Deleting a holder releases only its own reference, and the layout stays with b.
	delete a;
	EXPECT_EQ(1, layout->getReferences());
	EXPECT_EQ(layout, b->getLayout());
	delete b;
}
