/*
 * Tests the window and pop-up widgets through their template parts and events. makeWindow builds a
 * window from named parts and initialises it; the Window tests either call the parts' mouse
 * handlers directly or feed a Root mouse events. The Popups fixture owns a Root with an "item"
 * button template, plus pop-ups that it frees on teardown.
 */
#include "src/gui/window.h"
#include "src/gui/button.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "tests/gui/log_capture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

using gui::Button;
using gui::Popup;
using gui::Widget;
using gui::Window;

namespace {

// Names the widget and marks it as a template part, then returns it, so a part can be built,
// tagged and added in one expression.
Widget* part(Widget* w, const char* name) {
	w->setName(name);
	w->setTemplatePart();
	return w;
}

// A window with the parts a definition template gives it: a caption bar, a close button, a
// resize handle in the bottom-right corner and a client below the caption
struct Parts {
	// A false flag leaves that part out; the close button and the resize handle are always added.
	bool client = true;
	bool caption = true;
};
// Parts are added before initialise, and a window built without a client logs its warning during
// this call. For a 100x60 window the close button lands at (90,0), the client is 100x50 at (0,10)
// and the handle sits at (92,52).
Window* makeWindow(const Rect& r, const gui::PropertyMap& properties, Parts parts = Parts()) {
	Window* w = new Window(r, nullptr);
	if(parts.caption) w->add(part(new Button(Rect(0, 0, r.w, 10), nullptr), "_caption"), 0, 0);
	w->add(part(new Button(Rect(0, 0, 10, 10), nullptr), "_close"), r.w - 10, 0);
	if(parts.client) w->add(part(new Widget(Rect(0, 0, r.w, r.h - 10), nullptr), "_client"), 0, 10);
	Widget* sizer = part(new Widget(Rect(0, 0, 8, 8), nullptr), "_sizebr");
	// Keeps the handle on the bottom-right corner as the window grows, which the root-driven drag
	// test relies on.
	sizer->setAnchor("rb");
	w->add(sizer, r.w - 8, r.h - 8);
	w->initialise(nullptr, properties);
	return w;
}

} // namespace

// Each dimension is raised on its own: 120x30 with a minimum of 100 60 becomes 120x60, while
// 200x100 is already large enough and is left alone.
TEST(Window, MinimumSizeGrowsASmallerWindow) {
	struct Case {
		Point size;
		const char* minimum;
		Point expected;
	} cases[] = {
	    {Point(50, 30), "100 60", Point(100, 60)},  {Point(200, 100), "100 60", Point(200, 100)},
	    {Point(50, 30), "100", Point(100, 40)}, // the old minimum height stays
	    {Point(120, 30), "100 60", Point(120, 60)}, {Point(50, 30), nullptr, Point(50, 30)},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.minimum ? c.minimum : "none");
		gui::PropertyMap properties;
		if(c.minimum) properties["minimum"] = c.minimum;
		Window* w = makeWindow(Rect(0, 0, c.size.x, c.size.y), properties);
		EXPECT_EQ(w->getSize(), c.expected);
		delete w;
	}
}

// A full window logs nothing and applies the caption property. One built with Parts{false, false},
// so with no client and no caption, warns, acts as its own client and keeps an empty caption.
TEST(Window, CaptionAndClient) {
	gui::PropertyMap properties;
	properties["caption"] = "Workers";
	testing_gui::startLogCapture();
	Window* w = makeWindow(Rect(0, 0, 100, 60), properties);
	EXPECT_EQ(testing_gui::endLogCapture(), "");
	EXPECT_STREQ(w->getCaption(), "Workers");
	EXPECT_EQ(w->getClient(), w->findTemplatePart("_client"));
	w->setCaption("Shop");
	EXPECT_STREQ(w->getCaption(), "Shop");
	delete w;

	testing_gui::startLogCapture();
	w = makeWindow(Rect(0, 0, 100, 60), properties, Parts{false, false});
	EXPECT_EQ(testing_gui::endLogCapture(), "Warning: window has no client\n");
	EXPECT_EQ(w->getClient(), w);
	EXPECT_STREQ(w->getCaption(), "");
	w->setCaption("ignored");
	EXPECT_STREQ(w->getCaption(), "");
	delete w;
}

TEST(Window, CaptionDragMovesTheWindow) {
	struct Case {
		const char* what;
		Point press;
		int pressButtons;
		Point move;
		int moveButtons;
		Point expected;
	} cases[] = {
	    {"left drag", Point(5, 3), 1, Point(15, 8), 1, Point(30, 25)},
	    {"right button", Point(5, 3), 2, Point(15, 8), 2, Point(20, 20)},
	    {"two buttons", Point(5, 3), 3, Point(15, 8), 3, Point(20, 20)},
	    {"first column", Point(0, 3), 1, Point(15, 8), 1, Point(20, 20)},
	    {"no button held", Point(5, 3), 1, Point(15, 8), 0, Point(20, 20)},
	};
	// The window starts at (20,20). A left press at (5,3) followed by a move to (15,8) shifts it
	// by (10,5) to (30,25); other buttons, a press in column 0 or a buttonless move leave it at
	// (20,20).
	for(const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Window* w = makeWindow(Rect(20, 20, 100, 60), gui::PropertyMap());
		Widget* caption = w->findTemplatePart("_caption");
		caption->eventMouseDown(caption, c.press, c.pressButtons);
		caption->eventMouseMove(caption, c.move, c.moveButtons);
		EXPECT_EQ(w->getPosition(), c.expected);
		// Once a move without buttons ended the drag, held buttons alone do not restart it
		caption->eventMouseMove(caption, c.move, 0);
		caption->eventMouseMove(caption, Point(40, 40), 1);
		EXPECT_EQ(w->getPosition(), c.expected);
		delete w;
	}
}

// Each step adds its offset from the press point (4,4) to the current size, then raises the result
// to 80x50: 100x60 + (10,20) = 110x80; + (-64,-64) = 46x16, so 80x50; + (-34,6) = 46x56, so 80x56.
TEST(Window, ResizeHandleStopsAtTheMinimum) {
	gui::PropertyMap properties;
	properties["minimum"] = "80 50";
	Window* w = makeWindow(Rect(0, 0, 100, 60), properties);
	Widget* sizer = w->findTemplatePart("_sizebr");
	sizer->eventMouseDown(sizer, Point(4, 4), 1);
	const struct {
		Point to;
		Point size;
	} steps[] = {{Point(14, 24), Point(110, 80)}, {Point(-60, -60), Point(80, 50)}, {Point(-30, 10), Point(80, 56)}};
	for(const auto& s : steps) {
		sizer->eventMouseMove(sizer, s.to, 1);
		EXPECT_EQ(w->getSize(), s.size);
	}
	delete w;
}

// The window must already be hidden when eventClosed fires. Showing it again before each round
// checks that the event fires every time, not just once.
TEST(Window, CloseHidesAndFiresEachTime) {
	Window* w = makeWindow(Rect(0, 0, 100, 60), gui::PropertyMap());
	Button* close = w->getTemplatePart<Button>("_close");
	ASSERT_TRUE(close && close->eventPressed);
	int closed = 0;
	w->eventClosed.bind([&](Window* which) {
		EXPECT_EQ(which, w);
		EXPECT_FALSE(which->isVisible());
		++closed;
	});
	for(int round = 1; round <= 2; ++round) {
		w->setVisible(true);
		close->eventPressed(close);
		EXPECT_FALSE(w->isVisible());
		EXPECT_EQ(closed, round);
	}
	delete w;
}

namespace {

// Pop-ups made with makePopup are listed in popups for the destructor to free, so a test that
// deletes one itself erases it from that list first. outside belongs to no pop-up and is used to
// take the focus away.
class Popups : public testing::Test {
protected:
	Popups() : root(400, 300) {
		gui::registerWidget<gui::Label>();
		gui::registerWidget<Button>();
		root.addTemplate("item", new Button(Rect(0, 0, 50, 20), nullptr));
		outside = new Widget(Rect(300, 200, 40, 40), nullptr);
		root.getRootWidget()->add(outside);
		menu = makePopup();
		sub = makePopup();
	}
	Popup* makePopup() {
		Popup* p = new Popup(Rect(0, 0, 120, 0), nullptr);
		p->initialise(&root, gui::PropertyMap());
		popups.push_back(p);
		return p;
	}
	// Detaches each pop-up from the parent that showing gave it, then deletes it.
	~Popups() override {
		for(Popup* p : popups) {
			p->removeFromParent();
			delete p;
		}
	}
	gui::Root root;
	Widget* outside;
	Popup* menu;
	Popup* sub;
	std::vector<Popup*> popups;
};

} // namespace

// Items from the 50x20 template stack at y = 20 * i and stretch to the pop-up's width, so three
// items make it 120x60. The third addItem argument is the item's name, which the handler appends.
TEST_F(Popups, ItemsStackUnderEachOther) {
	EXPECT_FALSE(menu->isVisible());
	std::string pressed;
	Delegate<void(Button*)> handler;
	handler.bind([&](Button* b) { pressed += b->getName().c_str(); });
	const char* names[] = {"new", "open", "quit"};
	for(int i = 0; i < 3; ++i) {
		Widget* item = menu->addItem(&root, "item", names[i], names[i], handler);
		ASSERT_NE(item, nullptr);
		EXPECT_EQ(item->getParent(), menu);
		EXPECT_EQ(item->getPosition(), Point(0, 20 * i));
		EXPECT_EQ(item->getSize(), Point(120, 20));
		EXPECT_STREQ(Widget::cast<Button>(item)->getCaption(), names[i]);
	}
	EXPECT_EQ(menu->getSize(), Point(120, 60));
	Button* open = menu->getWidget<Button>("open");
	ASSERT_TRUE(open && open->eventPressed);
	open->eventPressed(open);
	EXPECT_EQ(pressed, "open");
	// Items stretch with the pop-up
	menu->setSize(150, 60);
	EXPECT_EQ(open->getSize().x, 150);

	// An unknown template logs an error and a null root is refused. Both return null and leave the
	// size as it was.
	testing_gui::startLogCapture();
	EXPECT_EQ(menu->addItem(&root, "missing", "x", "x", handler), nullptr);
	EXPECT_NE(testing_gui::endLogCapture(), "");
	EXPECT_EQ(menu->addItem(nullptr, "item", "x", "x", handler), nullptr);
	EXPECT_EQ(menu->getSize(), Point(150, 60));
}

// The anchor is 20x10 at (150,100) and the menu is 120x60. Side 0 gives x = 150 - 120 = 30, side 1
// gives x = 150 + 20 = 170, side 2 gives y = 100 - 60 = 40 and side 3 gives y = 100 + 10 = 110; 7
// gives the anchor's own position.
TEST_F(Popups, ShowBesideAWidget) {
	menu->setSize(120, 60);
	Widget* anchor = new Widget(Rect(0, 0, 20, 10), nullptr);
	root.getRootWidget()->add(anchor, 150, 100);
	const struct {
		int side;
		Point at;
	} cases[] = {
	    {0, Point(30, 100)}, {1, Point(170, 100)}, {2, Point(150, 40)}, {3, Point(150, 110)}, {7, Point(150, 100)}};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.side);
		menu->showBeside(anchor, c.side);
		EXPECT_EQ(menu->getAbsolutePosition(), c.at);
		EXPECT_TRUE(menu->isVisible());
		EXPECT_EQ(menu->getParent(), root.getRootWidget());
		menu->close();
	}
}

TEST_F(Popups, FocusLeavingEveryPopupClosesThem) {
	Delegate<void(Button*)> none;
	Widget* first = menu->addItem(&root, "item", "first", "First", none);
	Widget* second = menu->addItem(&root, "item", "second", "Second", none);
	sub->addItem(&root, "item", "deep", "Deep", none);
	menu->showAt(&root, Point(10, 10), nullptr);
	EXPECT_EQ(root.getFocusWidget(), menu);
	EXPECT_EQ(menu->getOwner(), nullptr);

	// Opened from an item of the menu: a sub-pop-up that leaves the focus alone
	first->setFocus();
	// The owner becomes the pop-up that holds the opening item, and the focus stays where it was.
	sub->showBeside(first, 1);
	EXPECT_EQ(root.getFocusWidget(), first);
	EXPECT_EQ(sub->getOwner(), menu);
	ASSERT_EQ(menu->getSubPopups().size(), 1u);
	EXPECT_TRUE(sub->isVisible());

	// Focus moving inside the menu closes its sub-pop-ups but not the menu
	second->setFocus();
	EXPECT_TRUE(menu->isVisible());
	EXPECT_FALSE(sub->isVisible());

	// Focus moving into a sub-pop-up keeps everything open
	sub->showBeside(second, 1);
	sub->findWidget("deep")->setFocus();
	EXPECT_TRUE(menu->isVisible());
	EXPECT_TRUE(sub->isVisible());
	EXPECT_EQ(menu->getSubPopups().size(), 1u) << "shown again, listed once";

	// Focus leaving every pop-up closes the menu and its sub-pop-ups
	outside->setFocus();
	EXPECT_FALSE(menu->isVisible());
	EXPECT_FALSE(sub->isVisible());

	// Reopening moves the pop-up rather than copying it
	menu->showAt(&root, Point(5, 5), nullptr);
	int count = 0;
	for(Widget* w : *root.getRootWidget()) count += w == menu;
	EXPECT_EQ(count, 1);
	EXPECT_TRUE(menu->isVisible());
	menu->close();
	EXPECT_FALSE(menu->isVisible());
}

// Builds the chain menu -> sub -> third, then shows pop-ups again from items of themselves or of
// pop-ups below them. Each one still shows and moves to (20,20), but no owner link or sub-pop-up
// list may change.
TEST_F(Popups, APopupNeverOwnsItselfOrItsOwners) {
	Delegate<void(Button*)> none;
	Widget* item = menu->addItem(&root, "item", "item", "Item", none);
	Widget* deep = sub->addItem(&root, "item", "deep", "Deep", none);
	Popup* third = makePopup();
	Widget* deeper = third->addItem(&root, "item", "deeper", "Deeper", none);
	menu->showAt(&root, Point(10, 10), nullptr);
	sub->showBeside(item, 1);
	third->showBeside(deep, 1);
	ASSERT_EQ(third->getOwner(), sub);

	const struct {
		const char* what;
		Popup* shown;
		Widget* opener;
	} cases[] = {
	    {"from its own item", menu, item},
	    {"from an item of its sub-pop-up", menu, deep},
	    {"from an item two levels down", menu, deeper},
	    {"a sub-pop-up from its own item", sub, deep},
	    {"a sub-pop-up from its sub-pop-up", sub, deeper},
	    {"the same sub-pop-up again", third, deep},
	};
	for(const auto& c : cases) {
		c.shown->showAt(&root, Point(20, 20), c.opener);
		EXPECT_TRUE(c.shown->isVisible()) << c.what;
		EXPECT_EQ(c.shown->getAbsolutePosition(), Point(20, 20)) << c.what << ": still moved";
		EXPECT_EQ(menu->getOwner(), nullptr) << c.what;
		EXPECT_EQ(sub->getOwner(), menu) << c.what;
		EXPECT_EQ(third->getOwner(), sub) << c.what;
		EXPECT_EQ(menu->getSubPopups(), std::vector<Popup*>{sub}) << c.what;
		EXPECT_EQ(sub->getSubPopups(), std::vector<Popup*>{third}) << c.what;
		EXPECT_TRUE(third->getSubPopups().empty()) << c.what;
	}
	// Closing ends: every pop-up of the chain is hidden once
	menu->close();
	EXPECT_FALSE(menu->isVisible() || sub->isVisible() || third->isVisible());

	// Another owner takes the pop-up over; the old one no longer closes it
	Popup* otherMenu = makePopup();
	Widget* otherItem = otherMenu->addItem(&root, "item", "other", "Other", none);
	otherMenu->showAt(&root, Point(200, 10), nullptr);
	third->showBeside(otherItem, 1);
	EXPECT_EQ(third->getOwner(), otherMenu);
	EXPECT_TRUE(sub->getSubPopups().empty());
	sub->close();
	EXPECT_TRUE(third->isVisible());

	// A deleted sub-pop-up leaves its owner's list; a deleted owner frees its sub-pop-ups
	third->removeFromParent();
	// Erased from the fixture's list before the manual delete, so the destructor does not free it
	// again.
	popups.erase(std::find(popups.begin(), popups.end(), third));
	delete third;
	EXPECT_TRUE(otherMenu->getSubPopups().empty());
	otherMenu->close();
	sub->showBeside(item, 1);
	menu->removeFromParent();
	popups.erase(std::find(popups.begin(), popups.end(), menu));
	delete menu;
	EXPECT_EQ(sub->getOwner(), nullptr);
	sub->close();
}

TEST_F(Popups, ShowingWithoutARootDoesNothing) {
	menu->showAt(nullptr, Point(5, 5), nullptr);
	EXPECT_FALSE(menu->isVisible());
	menu->onFocusLost(menu);
	menu->showBeside(nullptr, 1);
	EXPECT_FALSE(menu->isVisible());
}

// The window at (20,20) is dragged through Root::mouseEvent. (25,23) hits the caption at (5,3),
// and each move with button 1 held shifts the window by the pointer's displacement, first to
// (30,25) and then to (40,35).
TEST(Window, DraggedThroughTheRootsMouseInput) {
	gui::Root root(400, 300);
	Window* w = makeWindow(Rect(0, 0, 100, 60), gui::PropertyMap());
	root.getRootWidget()->add(w, 20, 20);
	root.mouseEvent(Point(25, 23), 0, 0);
	root.mouseEvent(Point(25, 23), 1, 0);
	root.mouseEvent(Point(35, 28), 1, 0);
	EXPECT_EQ(w->getPosition(), Point(30, 25));
	root.mouseEvent(Point(45, 38), 1, 0);
	EXPECT_EQ(w->getPosition(), Point(40, 35));
	root.mouseEvent(Point(45, 38), 0, 0);
	root.mouseEvent(Point(55, 48), 0, 0);
	EXPECT_EQ(w->getPosition(), Point(40, 35));
	// The handle in the bottom-right corner resizes
	root.mouseEvent(Point(40 + 96, 35 + 56), 0, 0);
	// Local (96,56) lies inside the handle, which spans (92,52) to (100,60). Moving 20 right and
	// 10 down turns 100x60 into 120x70.
	root.mouseEvent(Point(40 + 96, 35 + 56), 1, 0);
	root.mouseEvent(Point(40 + 116, 35 + 66), 1, 0);
	EXPECT_EQ(w->getSize(), Point(120, 70));
	// The handle followed the corner, so further moves keep adding the pointer's displacement
	root.mouseEvent(Point(40 + 126, 35 + 76), 1, 0);
	EXPECT_EQ(w->getSize(), Point(130, 80));
	EXPECT_EQ(w->getPosition(), Point(40, 35));
	root.mouseEvent(Point(40 + 126, 35 + 76), 0, 0);
}
