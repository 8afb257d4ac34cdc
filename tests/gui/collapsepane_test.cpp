/*
 * Tests a collapsible pane whose behaviour comes from template parts named "_header", "_check" and
 * "_client", found at initialise. makePane adds the parts first and then passes a property map to
 * initialise, so the "collapsed", "caption", "moveable" and "autosize" properties are read after
 * the parts exist. Header presses toggle the pane between the header's height and the full size.
 * The checkbox reports user toggles through eventChecked. Autosize fits the client to its layout's
 * children. Without a header or check part, the caption, collapse and check calls change nothing.
 */
#include "src/gui/collapsepane.h"
#include "src/gui/button.h"
#include "src/gui/layout.h"
#include <gtest/gtest.h>
#include <string>

using gui::Button;
using gui::Checkbox;
using gui::CollapsePane;
using gui::Widget;

namespace {

// Naming the widget and flagging it as a template part is what lets the pane find it by name
// during initialise.
Widget* part(Widget* w, const char* name) {
	w->setName(name);
	w->setTemplatePart();
	return w;
}

// A 200 x 120 pane: a 20-pixel header over a 200 x 100 client, parts added before initialise
// as the definition reader does
struct Parts {
	// Whether makePane adds the "_header" and "_check" parts; "_client" is always added.
	bool header = true;
	bool check = true;
	// Set on the pane before any part is added; left unset when null.
	gui::Layout* layout = nullptr;
};
CollapsePane* makePane(const gui::PropertyMap& properties, Parts parts = Parts()) {
	CollapsePane* pane = new CollapsePane(Rect(0, 0, 200, 120), nullptr);
	if(parts.layout) pane->setLayout(parts.layout);
	// The check sits at (2, 2) on top of the header, and the client starts at y 20, directly under
	// the 20-pixel header.
	if(parts.header) pane->add(part(new Button(Rect(0, 0, 200, 20), nullptr), "_header"), 0, 0);
	if(parts.check) pane->add(part(new Checkbox(Rect(0, 0, 16, 16), nullptr), "_check"), 2, 2);
	pane->add(part(new Widget(Rect(0, 0, 200, 100), nullptr), "_client"), 0, 20);
	pane->initialise(nullptr, properties);
	return pane;
}

} // namespace

TEST(CollapsePane, HeaderTogglesBetweenHeaderAndFullSize) {
	CollapsePane* pane = makePane(gui::PropertyMap());
	Button* header = pane->getTemplatePart<Button>("_header");
	Widget* client = pane->getClient();
	ASSERT_EQ(client, pane->findTemplatePart("_client"));
	// initialise must have bound the header's press handler, otherwise calling it below would
	// fail.
	ASSERT_TRUE(header->eventPressed);
	EXPECT_TRUE(pane->isExpanded());
	EXPECT_EQ(pane->getSize(), Point(200, 120));
	// Two rounds show that collapsing and expanding can be repeated, not just done once.
	for(int round = 0; round < 2; ++round) {
		header->eventPressed(header);
		EXPECT_FALSE(pane->isExpanded());
		EXPECT_EQ(pane->getSize(), Point(200, 20));
		// Collapsing shrinks only the pane; the client keeps its place under the header.
		EXPECT_EQ(client->getPosition(), Point(0, 20));
		header->eventPressed(header);
		EXPECT_TRUE(pane->isExpanded());
		EXPECT_EQ(pane->getSize(), Point(200, 120));
		EXPECT_EQ(client->getSize(), Point(200, 100));
	}
	// Resizing while collapsed sizes the header; expanded, the client follows the pane
	pane->setExpanded(false);
	// While collapsed, the new size goes to the header, and the client moves down to the header's
	// new bottom at y 24.
	pane->setSize(150, 24);
	EXPECT_EQ(header->getSize(), Point(150, 24));
	EXPECT_EQ(client->getPosition(), Point(0, 24));
	pane->setExpanded(true);
	pane->setSize(300, 220);
	// Expanded, the client fills the pane below the 24-pixel header: 220 - 24 = 196.
	EXPECT_EQ(client->getSize(), Point(300, 196));
	delete pane;
}

TEST(CollapsePane, Properties) {
	struct Case {
		const char* collapsed;
		const char* caption;
		bool expanded;
		Point size;
	} cases[] = {
	    {"1", "Stock", false, Point(200, 20)},
	    {"0", "Stock", true, Point(200, 120)},
	    {nullptr, nullptr, true, Point(200, 120)},
	};
	for(const Case& c : cases) {
		// Labels each case's failures with its "collapsed" value, or "none" when the property is
		// absent.
		SCOPED_TRACE(c.collapsed ? c.collapsed : "none");
		gui::PropertyMap properties;
		if(c.collapsed) properties["collapsed"] = c.collapsed;
		if(c.caption) properties["caption"] = c.caption;
		CollapsePane* pane = makePane(properties);
		EXPECT_EQ(pane->isExpanded(), c.expanded);
		EXPECT_EQ(pane->getSize(), c.size);
		EXPECT_STREQ(pane->getCaption(), c.caption ? c.caption : "");
		delete pane;
	}
}

TEST(CollapsePane, WithoutHeaderOrCheck) {
	gui::PropertyMap properties;
	properties["caption"] = "x";
	CollapsePane* pane = makePane(properties, Parts{false, false, nullptr});
	// The caption property is dropped when there is no header to show it.
	EXPECT_STREQ(pane->getCaption(), "");
	pane->setExpanded(false);
	// With no header there is no collapsed height, so the pane keeps its full 200 x 120.
	EXPECT_EQ(pane->getSize(), Point(200, 120));
	pane->setChecked(true);
	EXPECT_FALSE(pane->isChecked());
	pane->setMoveable(true);
	// Only checks that a drag on a pane without a header runs through without a failure.
	pane->onDragMove(nullptr, Point(0, 30), 1);
	delete pane;
}

TEST(CollapsePane, FitToContentFollowsChildren) {
	gui::PropertyMap properties;
	properties["autosize"] = "1";
	CollapsePane* pane = makePane(properties, Parts{true, true, new gui::VerticalLayout(4, 0)});
	Widget* client = pane->getClient();
	// Without children nothing was fitted at initialise
	EXPECT_EQ(client->getSize(), Point(200, 100));
	Widget* child = new Widget(Rect(0, 50, 50, 30), nullptr);
	pane->add(child);
	EXPECT_EQ(child->getPosition(), Point(0, 50));
	// The client fits its child: bottom 50 + 30 = 80, plus 4 gives 84; the pane adds the 20-pixel
	// header, giving 104.
	EXPECT_EQ(client->getSize(), Point(200, 84));
	EXPECT_EQ(pane->getSize(), Point(200, 104));
	Widget* low = new Widget(Rect(0, 100, 50, 30), nullptr);
	pane->add(low);
	// The lower child ends at 130, so the client becomes 134 and the pane 20 + 134 = 154.
	EXPECT_EQ(pane->getSize(), Point(200, 154));
	// Collapsed, the client still fits but the pane keeps its header size
	pane->setExpanded(false);
	EXPECT_TRUE(pane->remove(low));
	delete low;
	EXPECT_EQ(client->getSize(), Point(200, 84));
	EXPECT_EQ(pane->getSize(), Point(200, 20));
	pane->setExpanded(true);
	EXPECT_EQ(pane->getSize(), Point(200, 104));
	// Switching fitting off leaves sizes alone
	pane->setAutoFit(false);
	pane->add(new Widget(Rect(0, 200, 50, 30), nullptr));
	EXPECT_EQ(client->getSize(), Point(200, 84));
	delete pane;
}

TEST(CollapsePane, CheckBoxReportsItsState) {
	CollapsePane* pane = makePane(gui::PropertyMap());
	Checkbox* check = pane->getTemplatePart<Checkbox>("_check");
	std::string seen;
	pane->eventChecked.bind([&](CollapsePane* p, bool on) {
		EXPECT_EQ(p, pane);
		seen += on ? "1" : "0";
	});
	// Setting the state in code does not fire eventChecked; only toggles coming from the check
	// part do.
	pane->setChecked(true);
	EXPECT_TRUE(pane->isChecked());
	EXPECT_EQ(seen, "");
	ASSERT_TRUE(check->eventToggled);
	check->setChecked(false);
	check->eventToggled(check);
	check->setChecked(true);
	check->eventToggled(check);
	// Each toggle of the check reports the check's state at that moment: first off, then on.
	EXPECT_EQ(seen, "01");
	delete pane;
}

TEST(CollapsePane, MoveableDragFollowsThePointerVertically) {
	struct Case {
		const char* what;
		int pressButtons, moveButtons;
		Point expected;
	} cases[] = {
	    {"left", 1, 1, Point(0, 70)},
	    {"right", 2, 2, Point(10, 40)},
	    {"left press, both held", 1, 3, Point(10, 40)},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Widget parent(Rect(0, 0, 400, 400), nullptr);
		gui::PropertyMap properties;
		properties["moveable"] = "1";
		CollapsePane* pane = makePane(properties);
		// Places the pane at (10, 40) inside a local parent. The pane is not deleted inside the
		// loop.
		parent.add(pane, 10, 40);
		Button* header = pane->getTemplatePart<Button>("_header");
		ASSERT_TRUE(pane->isMoveable() && header->eventMouseDown && header->eventMouseMove);
		header->eventMouseDown(header, Point(50, 5), c.pressButtons);
		if(c.pressButtons != 1) header->eventMouseMove(header, Point(50, 5), 0); // no drag left over
		header->eventMouseMove(header, Point(80, 35), c.moveButtons);
		// A left-button press and a left-button move (case 1) shift the pane by the pointer's
		// 30-pixel fall, from y 40 to 70, and put x at 0. The right button, and a left press
		// followed by a move with both buttons held, leave it at (10, 40).
		EXPECT_EQ(pane->getPosition(), c.expected);
	}
	CollapsePane* pane = makePane(gui::PropertyMap());
	pane->setMoveable(true);
	pane->setMoveable(false);
	// Turning moveable off unbinds the header's mouse-down handler again.
	EXPECT_FALSE(pane->getTemplatePart<Button>("_header")->eventMouseDown);
	delete pane;
}
