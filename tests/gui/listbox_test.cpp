// List boxes on a recording renderer: rows are stamps of three hidden parts, never widgets.
#include "src/gui/icon.h"
#include "src/gui/iconlist.h"
#include "src/gui/listbox.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "src/gui/skin.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gui::Listbox;
using gui::Widget;

namespace {

// Writes every draw call as one line of text
class Recorder : public gui::Renderer {
public:
	// One entry per draw call, in call order.
	std::vector<std::string> calls;
	// Records the rectangle and the state; in the tests below state 4 marks the selected row.
	void drawSkin(const gui::Skin*, const Rect& r, unsigned, int state, const char*) override {
		calls.push_back("skin " + str(r) + " " + std::to_string(state));
	}
	Point drawText(const Point& p, const char* text, const gui::Skin*, int state) override {
		calls.push_back("text " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + text + " " +
		                std::to_string(state));
		return Point();
	}
	void drawIcon(const gui::IconList*, int index, const Rect& r, float, unsigned) override {
		calls.push_back("icon " + str(r) + " " + std::to_string(index));
	}
	void pushClip(const Rect& r) override { calls.push_back("clip " + str(r)); }
	void popClip() override { calls.push_back("pop"); }
	static std::string str(const Rect& r) {
		return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
	}
};

class ListboxTest : public testing::Test {
protected:
	// Members are built in declaration order, so recorder exists before root receives it.
	ListboxTest() : recorder(new Recorder), root(400, 300, recorder), skin(8) {}

	// A list box at (10, 10) with the given template parts, initialised with no properties
	Listbox* make(const Rect& r, std::vector<Widget*> parts, const gui::PropertyMap& props = gui::PropertyMap()) {
		// Parts are marked as template parts and added before the list goes under the root widget
		// and is initialised with root and props.
		Listbox* list = new Listbox(r, &skin);
		for(Widget* part : parts) {
			part->setTemplatePart();
			list->add(part);
		}
		root.getRootWidget()->add(list);
		list->initialise(&root, props);
		return list;
	}
	Widget* part(const char* name, const Rect& r) {
		Widget* w = new Widget(r, &skin);
		w->setName(name);
		return w;
	}
	gui::Scrollbar* scrollbar() {
		// Sits at the list's right edge and is named '_scroll' so the tests can fetch it as a
		// template part.
		gui::Scrollbar* bar = new gui::Scrollbar(Rect(90, 0, 10, 60), &skin);
		bar->setName("_scroll");
		return bar;
	}
	static void fill(Listbox* list, int count) {
		// Item i gets icon i and empty data.
		for(int i = 0; i < count; ++i) list->addItem(("item" + std::to_string(i)).c_str(), gui::Any(), i);
	}

	Recorder* recorder;
	gui::Root root;
	gui::Skin skin;
};

TEST_F(ListboxTest, RowHeightIsTheLowestStampEdge) {
	const struct {
		const char* what;
		std::vector<std::pair<const char*, Rect>> parts;
		int height;
	} cases[] = {
	    {"no parts", {}, 20},
	    {"text only", {{"_text", Rect(0, 2, 50, 16)}}, 18},
	    {"check lower than text", {{"_check", Rect(0, 0, 24, 24)}, {"_text", Rect(24, 0, 50, 16)}}, 24},
	    {"unrelated parts count for nothing", {{"_other", Rect(0, 0, 10, 90)}}, 20},
	};
	// The row height is the lowest bottom edge of the known parts: 2+16 = 18 for the text alone,
	// 24 with the check, and 20 when there are none. Known parts must be hidden, and '_other' is
	// not checked.
	for(const auto& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<Widget*> parts;
		for(const auto& p : c.parts) parts.push_back(part(p.first, p.second));
		Listbox* list = make(Rect(10, 10, 100, 60), parts);
		EXPECT_EQ(list->getRowHeight(), c.height);
		for(Widget* p : parts) {
			if(std::string(p->getName()) != "_other") {
				EXPECT_FALSE(p->isVisible());
			}
		}
	}
}

TEST_F(ListboxTest, PressesSelectRowsAndFireOnlyOnRows) {
	struct Case {
		const char* what;
		bool multi;
		std::vector<int> before;
		int y; // absolute; the list's rows start at 10 and are 20 high
		int pressed;
		std::vector<int> after;
		std::string events;
	};
	const Case cases[] = {
	    {"single select replaces", false, {0}, 55, 1, {2}, "selected 2; down"},
	    {"single select again keeps and fires", false, {2}, 55, 1, {2}, "selected 2; down"},
	    {"multi select adds", true, {0}, 35, 1, {0, 1}, "selected 1; down"},
	    {"multi select deselects", true, {0, 1}, 15, 1, {1}, "selected 0; down"},
	    {"below the last row", false, {1}, 75, 1, {1}, "down"},
	    {"a row above the rows", false, {1}, -15, 1, {1}, "down"},
	    {"other button", false, {1}, 15, 2, {1}, "down"},
	    {"two buttons at once", false, {1}, 15, 3, {1}, "down"},
	};
	// Rows start at y 10 and are 20 high, so y 55 is row (55-10)/20 = 2, y 35 row 1 and y 15 row
	// 0. y 75 would be a fourth row past the three items and selects nothing. Only button value 1
	// selects, while eventMouseDown fires for every press; in multi-select a press on a selected
	// row deselects it yet still fires eventSelected.
	for(const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Listbox* list = make(Rect(10, 10, 100, 100), {});
		fill(list, 3);
		list->setMultiSelect(c.multi);
		for(int s : c.before) list->selectItem(s, false);
		std::string events;
		list->eventSelected.bind([&](Listbox*, int row) { events += "selected " + std::to_string(row) + "; "; });
		list->eventMouseDown.bind([&](Widget*, const Point&, int) { events += "down"; });
		list->setFocus();
		list->onMouseButton(Point(20, c.y), c.pressed, 0);
		std::vector<int> after;
		for(unsigned k = 0; k < list->getSelectionCount(); ++k) after.push_back(list->getSelectedIndex(k));
		EXPECT_EQ(after, c.after);
		EXPECT_EQ(events, c.events);
	}
}

TEST_F(ListboxTest, DrawsVisibleRowsInLayers) {
	gui::IconList icons;
	icons.add("a", Rect(0, 0, 4, 4));
	root.addIconList("icons", &icons);
	gui::Icon* icon = new gui::Icon(Rect(20, 2, 16, 16), &skin);
	icon->setName("_icon");
	gui::PropertyMap props;
	props["iconlist"] = "icons";
	props["count"] = "3";
	props["0"] = "zero";
	props["1"] = "one";
	props["2"] = "two";
	props["3"] = "three";
	Listbox* list = make(Rect(10, 10, 100, 50),
	                     {part("_check", Rect(0, 0, 20, 20)), icon, part("_text", Rect(40, 0, 60, 20))}, props);
	EXPECT_EQ(list->getIconList(), &icons);
	// count 3 is the highest key, so keys 0 to 3 give four items.
	ASSERT_EQ(list->getItemCount(), 4u);
	list->setItemChecked(1, true);
	list->setItemIcon(2, 7);
	// Row 1 is selected, so every layer draws it with state 4.
	list->selectItem(1);
	recorder->calls.clear();
	// Rows fall at y 10, 30 and 50. Each part is stamped at its own offset, so the icon at 20,2
	// lands at 30,12. Layers go part by part across all rows: checks, icons, text backgrounds,
	// then texts.
	list->draw();
	// 50 pixels show rows 0..2; the widget's own skin and (hidden) children come first
	const std::vector<std::string> expected = {"skin 10,10 100x50 0",
	                                           "clip 10,10 100x50",
	                                           "pop",
	                                           "clip 10,10 100x50",
	                                           "skin 10,10 20x20 0",
	                                           "skin 10,30 20x20 4",
	                                           "skin 10,50 20x20 0",
	                                           "icon 30,12 16x16 0",
	                                           "icon 30,32 16x16 0",
	                                           "icon 30,52 16x16 7",
	                                           "skin 50,10 60x20 0",
	                                           "skin 50,30 60x20 4",
	                                           "skin 50,50 60x20 0",
	                                           "text 50,10 zero 0",
	                                           "text 50,30 one 4",
	                                           "text 50,50 two 0",
	                                           "pop"};
	EXPECT_EQ(recorder->calls, expected);

	// Hidden or empty lists draw no rows
	list->clearItems();
	recorder->calls.clear();
	list->draw();
	EXPECT_EQ(recorder->calls, (std::vector<std::string>{"skin 10,10 100x50 0", "clip 10,10 100x50", "pop"}));
	// A hidden list records nothing, not even its own skin.
	list->setVisible(false);
	recorder->calls.clear();
	list->draw();
	EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(ListboxTest, ScrollRangeFollowsItemsAndView) {
	const struct {
		int items;
		int max;
	} cases[] = {{0, 0}, {2, 0}, {3, 0}, {10, 140}};
	// The range top is the rows' total height less the 60-pixel view, 10*20-60 = 140, and 0 when
	// the rows fit; the step is 16 in every case.
	for(const auto& c : cases) {
		Listbox* list = make(Rect(10, 10, 100, 60), {scrollbar()});
		gui::Scrollbar* bar = list->getTemplatePart<gui::Scrollbar>("_scroll");
		ASSERT_NE(bar, nullptr);
		fill(list, c.items);
		EXPECT_EQ(bar->getRange().y, c.max) << c.items;
		EXPECT_EQ(bar->getRange().x, 0);
		EXPECT_EQ(bar->getStep(), 16);
	}
}

TEST_F(ListboxTest, ScrollingMovesRowsAndClicks) {
	Listbox* list = make(Rect(10, 10, 100, 60), {scrollbar()});
	gui::Scrollbar* bar = list->getTemplatePart<gui::Scrollbar>("_scroll");
	fill(list, 10); // 200 pixels of rows in a 60 pixel view
	int wheel = 0;
	list->eventMouseWheel.bind([&](Widget*, int delta) { wheel += delta; });
	// The wheel scrolls by the step, so -2 moves the value 2*16 = 32 down, and eventMouseWheel
	// still gets the raw delta.
	EXPECT_TRUE(list->onMouseWheel(-2));
	EXPECT_EQ(bar->getValue(), 32);
	EXPECT_EQ(wheel, -2);

	const struct {
		unsigned item;
		int before, after;
	} scrolls[] = {{0, 32, 0}, {5, 0, 60}, {3, 60, 60}, {2, 60, 40}, {9, 40, 140}, {40, 140, 140}};
	// scrollToItem moves only as far as needed. Row 5 spans 100 to 120, so its bottom meets the
	// view's at 60. Row 3 at 60 to 80 is already in view. Row 2 at 40 to 60 brings the top to 40.
	// Item 40 does not exist and leaves the value alone.
	for(const auto& s : scrolls) {
		bar->setValue(s.before);
		list->scrollToItem(s.item);
		EXPECT_EQ(bar->getValue(), s.after) << s.item;
	}

	bar->setValue(45); // row 2 starts 5 pixels above the view
	// At value 45, y 10 is the list's top edge and 45 pixels into the rows, so row 2; y 30 is 65
	// pixels in, so row 3.
	list->onMouseButton(Point(20, 10), 1, 0);
	EXPECT_EQ(list->getSelectedIndex(), 2);
	list->onMouseButton(Point(20, 30), 1, 0);
	EXPECT_EQ(list->getSelectedIndex(), 3);

	Listbox* plain = make(Rect(10, 10, 100, 60), {});
	// Without a scrollbar part the wheel is not handled.
	EXPECT_FALSE(plain->onMouseWheel(1));
}

} // namespace
