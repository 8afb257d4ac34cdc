// Scroll panes: content sizing against the viewport and the bars, placement by bars, by
// scrollTo and by the wheel, automatic sizing to the public children, resizing and cloning.
#include "src/gui/scrollpane.h"

#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "tests/gui/log_capture.h"

#include <gtest/gtest.h>

#include <string>

using gui::Scrollbar;
using gui::Scrollpane;
using gui::Widget;

namespace {
// Points compare as text so that failures show the coordinates
std::string str(const Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// The position is read before add and set again after it, so the part ends up where its rectangle
// put it whatever add does to placement.
Widget* part(Widget* parent, const char* name, Widget* w) {
	w->setName(name);
	w->setTemplatePart();
	const Point p = w->getPosition();
	parent->add(w);
	w->setPosition(p);
	return w;
}

// A 100 x 80 pane: a 90 x 70 viewport with a vertical bar right of it and a horizontal one
// below it, each piece optional
struct Pane {
	Scrollpane pane;
	// Points at the "_client" part, or at the pane itself when no client part was made, so the
	// checks can compare it with getViewport either way.
	Widget* viewport = nullptr;
	Scrollbar* vbar = nullptr;
	Scrollbar* hbar = nullptr;
	// Counts eventScrolled calls; the handler is bound after initialise, so only calls made by the
	// tests are counted.
	int scrolled = 0;
	// Every part is added before initialise so it can find them. An empty property map leaves
	// fullsize at its default, which the cases below show is on: a 50 by 30 request grows to the
	// 90 by 70 viewport.
	Pane(bool vertical, bool horizontal, bool fullsize = true, bool client = true)
	    : pane(Rect(20, 10, 100, 80), nullptr) {
		if(client) viewport = part(&pane, "_client", new Widget(Rect(0, 0, 90, 70), nullptr));
		if(vertical) vbar = (Scrollbar*)part(&pane, "_vscroll", new Scrollbar(Rect(90, 0, 10, 70), nullptr));
		if(horizontal) hbar = (Scrollbar*)part(&pane, "_hscroll", new Scrollbar(Rect(0, 70, 90, 10), nullptr));
		gui::PropertyMap properties;
		if(!fullsize) properties["fullsize"] = "0";
		pane.initialise(nullptr, properties);
		if(!viewport) viewport = &pane;
		pane.eventScrolled.bind([this](Scrollpane*) { ++scrolled; });
	}
	// The content is the widget that holds the pane's children and moves inside the viewport as
	// the pane scrolls.
	Widget* content() const { return pane.getClient(); }
};
} // namespace

// Bar ranges are the content length minus the viewport length: 200 - 90 = 110 across and 150 - 70
// = 80 down. With fullsize on, an axis without a bar takes exactly the viewport length, so 200
// becomes 90; with it off, the asked size is kept. The -1 entries are never checked because that
// bar does not exist.
TEST(Scrollpane, ContentSizeFollowsViewportAndBars) {
	// For the centred 33 in 70 the expected 19 is one more than (70 - 33) / 2 rounded down, and
	// equals 70 / 2 - 33 / 2 = 35 - 16 in integer arithmetic. Along an axis where the content is
	// longer than the viewport it stays at 0.
	const struct {
		bool vertical, horizontal, fullsize;
		Point asked, size, position;
		int vmax, hmax;
	} cases[] = {
	    {true, true, true, {200, 150}, {200, 150}, {0, 0}, 80, 110},
	    {true, true, true, {50, 30}, {90, 70}, {0, 0}, 0, 0},
	    {false, false, true, {200, 150}, {90, 70}, {0, 0}, -1, -1},
	    {true, false, true, {200, 150}, {90, 150}, {0, 0}, 80, -1},
	    {false, true, true, {200, 30}, {200, 70}, {0, 0}, -1, 110},
	    // A small content is centred
	    {true, true, false, {50, 30}, {50, 30}, {20, 20}, 0, 0},
	    {false, false, false, {200, 33}, {200, 33}, {0, 19}, -1, -1},
	};
	for(const auto& c : cases) {
		Pane p(c.vertical, c.horizontal, c.fullsize);
		p.pane.setContentSize(c.asked.x, c.asked.y);
		const std::string what = std::to_string(c.asked.x) + "x" + std::to_string(c.asked.y) +
		                         (c.vertical ? " v" : "") + (c.horizontal ? " h" : "") + (c.fullsize ? " full" : "");
		EXPECT_EQ(str(c.size), str(p.pane.getContentSize())) << what;
		EXPECT_EQ(str(c.position), str(p.content()->getPosition())) << what;
		EXPECT_EQ(p.viewport, p.pane.getViewport()) << what;
		// Whatever the parts, the content must hang inside whichever widget is the viewport.
		EXPECT_EQ(p.viewport, p.content()->getParent()) << what;
		if(p.vbar) {
			EXPECT_EQ(str(Point(0, c.vmax)), str(p.vbar->getRange())) << what;
		}
		if(p.hbar) {
			EXPECT_EQ(str(Point(0, c.hmax)), str(p.hbar->getRange())) << what;
		}
		// setContentSize itself raises eventScrolled at least once, even when nothing can scroll.
		EXPECT_GE(p.scrolled, 1) << what;
	}
}

// The steps share one pane, so each offset starts from the one before. scrollTo clamps to the bar
// ranges (110, 80) and to 0. The vertical bar then moves only y, from 0 to 50. One wheel notch is
// 10 pixels and a positive delta scrolls up: 50 becomes 40, and -100 notches stop at 80.
TEST(Scrollpane, BarsAndScrollToPlaceTheContent) {
	const struct {
		const char* how;
		int x, y; // for scrollTo, or the value given to a bar
		Point offset;
	} steps[] = {
	    {"scrollTo", 30, 40, {30, 40}},
	    {"scrollTo past the end", 500, 500, {110, 80}},
	    {"scrollTo before the start", -5, -9, {0, 0}},
	    {"vertical bar", 0, 50, {0, 50}},
	    {"horizontal bar", 70, 0, {70, 50}},
	    {"wheel up", 0, 1, {70, 40}},
	    {"wheel down far", 0, -100, {70, 80}},
	};
	Pane p(true, true);
	p.pane.setContentSize(200, 150);
	for(const auto& s : steps) {
		const std::string how = s.how;
		const int before = p.scrolled;
		// A prefix test: both scrollTo steps start with "scrollTo".
		if(how.rfind("scrollTo", 0) == 0)
			p.pane.scrollTo(s.x, s.y);
		else if(how == "vertical bar")
			p.vbar->setValue(s.y);
		else if(how == "horizontal bar")
			p.hbar->setValue(s.x);
		else
			EXPECT_TRUE(p.pane.onMouseWheel(s.y));
		EXPECT_EQ(str(s.offset), str(p.pane.getScrollOffset())) << how;
		EXPECT_EQ(s.offset.x, p.hbar->getValue()) << how;
		EXPECT_EQ(s.offset.y, p.vbar->getValue()) << how;
		// The content's screen position is the viewport's minus the scroll offset.
		EXPECT_EQ(str(p.viewport->getAbsolutePosition() - s.offset), str(p.content()->getAbsolutePosition())) << how;
		// Only bar and wheel steps must raise eventScrolled; scrollTo steps are not checked for
		// it.
		if(how.rfind("scrollTo", 0) != 0) {
			EXPECT_GT(p.scrolled, before) << how;
		}
	}
	// A bound wheel event takes the wheel
	p.pane.eventMouseWheel.bind([](Widget*, int) {});
	EXPECT_TRUE(p.pane.onMouseWheel(3));
	// Had the pane scrolled, 3 notches would have moved y from 80 to 50, so the unchanged offset
	// shows the bound handler took the wheel.
	EXPECT_EQ(str(Point(70, 80)), str(p.pane.getScrollOffset()));
}

// There are no bars and fullsize is off, yet the 150-high content still scrolls over a range of
// 80. The steps go -2 to 20, then +5 clamps at 0, -100 clamps at 80, and +3 gives 50.
TEST(Scrollpane, WheelWithoutBarsStaysInRange) {
	const struct { int delta, offset; } steps[] = {{-2, 20}, {5, 0}, {-100, 80}, {3, 50}};
	Pane p(false, false, false);
	p.pane.setContentSize(200, 150);
	for(const auto& s : steps) {
		EXPECT_TRUE(p.pane.onMouseWheel(s.delta));
		EXPECT_EQ(s.offset, p.pane.getScrollOffset().y) << s.delta;
	}
}

// Content size comes from the children's bounding box, and fullsize raises it to at least 90 by
// 70. A child at (10, 10) sized 150 by 40 ends at (160, 50), so the result is 160 by 70 with
// fullsize and 160 by 50 without. A child at (5, 100) sized 20 by 20 gives 25 by 120, widened to
// 90.
TEST(Scrollpane, ContentGrowsWithItsPublicChildren) {
	const struct {
		Rect child;
		bool fullsize;
		Point size;
	} cases[] = {
	    {{10, 10, 150, 40}, true, {160, 70}},
	    {{10, 10, 150, 40}, false, {160, 50}},
	    {{5, 100, 20, 20}, true, {90, 120}},
	    {{-10, -10, 20, 20}, false, {20, 20}}, // the box reaches back from the corner
	};
	for(const auto& c : cases) {
		Pane p(true, true, c.fullsize);
		Widget* child = new Widget(c.child, nullptr);
		p.pane.add(child);
		// Adding to the pane places the child in the content, not in the pane itself.
		EXPECT_EQ(child, p.content()->getChild(0)) << c.child.x << "," << c.child.y;
		EXPECT_EQ(str(c.size), str(p.pane.getContentSize())) << c.child.x << "," << c.child.y;
		EXPECT_TRUE(p.pane.remove(child));
		// With the only child gone, the size falls back to the viewport with fullsize on and to 0
		// by 0 with it off.
		EXPECT_EQ(str(c.fullsize ? Point(90, 70) : Point(0, 0)), str(p.pane.getContentSize()));
		// The test frees each removed child itself.
		delete child;
	}
	// Children scroll with the content
	Pane p(true, true);
	Widget* child = new Widget(Rect(0, 0, 300, 300), nullptr);
	p.pane.add(child, 0, 0);
	p.pane.scrollTo(10, 20);
	// The pane sits at (20, 10) and the viewport at the pane's origin, so a child at the content
	// origin shows at (20 - 10, 10 - 20) = (10, -10).
	EXPECT_EQ(str(Point(20 - 10, 10 - 20)), str(child->getAbsolutePosition()));
	// Without autosize the content keeps the size it was given
	p.pane.setAutosize(false);
	p.pane.setContentSize(100, 100);
	p.pane.add(new Widget(Rect(0, 0, 500, 500), nullptr));
	EXPECT_EQ(str(Point(100, 100)), str(p.pane.getContentSize()));
}

TEST(Scrollpane, ResizeCloneAndPartsLeftOut) {
	// The classes are registered before the clones below are made.
	gui::registerWidget<Widget>();
	gui::registerWidget<Scrollbar>();
	gui::registerWidget<Scrollpane>();
	Pane p(true, true, false);
	// With this anchor set, the viewport follows the pane's resize, as the check below shows.
	p.viewport->setAnchor(0x55);
	p.pane.setAutosize(false);
	p.pane.setContentSize(50, 50);
	p.pane.setSize(200, 180); // the viewport grows to 190 x 170; the content is centred again
	EXPECT_EQ(str(Point(190, 170)), str(p.viewport->getSize()));
	// Centring the 50 by 50 content in 190 by 170 gives (190 - 50) / 2 = 70 and (170 - 50) / 2 =
	// 60.
	EXPECT_EQ(str(Point(70, 60)), str(p.content()->getPosition()));
	p.pane.setFullsize(true);
	// Turning fullsize on raises the 50 by 50 content to the whole viewport.
	EXPECT_EQ(str(Point(190, 170)), str(p.pane.getContentSize()));

	Scrollpane* copy = Widget::cast<Scrollpane>(p.pane.clone());
	ASSERT_NE(nullptr, copy);
	EXPECT_TRUE(copy->isFullsize());
	// The clone gets its own content widget, and its viewport is its own copy of the "_client"
	// part.
	EXPECT_NE(p.content(), copy->getClient());
	EXPECT_EQ(copy->findTemplatePart("_client"), copy->getViewport());
	delete copy;
	// A pane with no bars and fullsize off checks that the clone keeps fullsize off too.
	Pane q(false, false, false);
	Scrollpane* other = Widget::cast<Scrollpane>(q.pane.clone());
	ASSERT_NE(nullptr, other);
	EXPECT_FALSE(other->isFullsize());
	delete other;

	// Without a viewport part the pane shows the content itself, never one of its bars
	Pane bare(true, false, true, false);
	EXPECT_EQ(&bare.pane, bare.pane.getViewport());
	EXPECT_NE(bare.vbar, bare.content());
	// With the pane as its own viewport, the content takes the whole 100 by 80 pane.
	EXPECT_EQ(str(Point(100, 80)), str(bare.pane.getContentSize()));
}

TEST(Scrollpane, FromTheDefinitionFile) {
	gui::registerWidget<Widget>();
	gui::registerWidget<Scrollbar>();
	gui::registerWidget<Scrollpane>();
	gui::Root root(400, 300);
	// The log is captured while the text loads; what it holds is not checked.
	testing_gui::startLogCapture();
	root.loadString("<gui><skin name='default'><state name='normal' coord='0 0 4 4'/></skin>"
	                "<template name='pane' class='Scrollpane' rect='0 0 100 80'>"
	                "<widget name='_client' rect='0 0 90 80'/>"
	                "<widget name='_vscroll' class='Scrollbar' rect='90 0 10 80'/></template>"
	                "<widget name='list' template='pane' fullsize='0'>"
	                "<widget name='row' rect='0 0 60 200'/></widget></gui>");
	testing_gui::endLogCapture();
	Scrollpane* pane = root.getWidget<Scrollpane>("list");
	ASSERT_NE(nullptr, pane);
	EXPECT_FALSE(pane->isFullsize());
	ASSERT_NE(nullptr, pane->getVerticalScrollbar());
	EXPECT_EQ(nullptr, pane->getHorizontalScrollbar());
	EXPECT_EQ(pane->findTemplatePart("_client"), pane->getViewport());
	Widget* row = root.getWidget<Widget>("row");
	ASSERT_NE(nullptr, row);
	EXPECT_EQ(row, pane->getChild(0)); // nested widgets live in the content
	EXPECT_EQ(str(Point(90, 200)),
	          str(pane->getContentSize())); // sized by the template copy, before "fullsize" was read
	// The range is 200 rows of content minus the viewport's 80, giving 120.
	EXPECT_EQ(str(Point(0, 120)), str(pane->getVerticalScrollbar()->getRange()));
	pane->onMouseWheel(-3);
	// Three notches down at 10 pixels each give 30, and the bar follows.
	EXPECT_EQ(30, pane->getScrollOffset().y);
	EXPECT_EQ(30, pane->getVerticalScrollbar()->getValue());
}
