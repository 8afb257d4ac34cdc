/*
 * Tests the layout classes by filling a container with plain widgets, applying a layout and
 * printing each child's rectangle relative to the container. Then it covers the registry that
 * builds layouts by name and the text readers that parse numbers and pick names from a table. In
 * every case the first layout argument is the margin round the cells and the second the spacing
 * between them.
 */
#include "src/gui/layout.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/widget.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gui::Widget;

namespace {

// One child to lay out: its size, its anchor string and whether it is visible.
struct Child {
	int w, h;
	const char* anchor;
	bool visible;
};

// Lays the children out in a container of the given size and prints every child's
// rectangle relative to the container as "x,y wxh" separated by blanks
std::string layOut(gui::Layout* layout, int width, int height, const std::vector<Child>& children) {
	// The container sits at (100, 100), so relative rectangles differ from absolute ones.
	Widget container(Rect(100, 100, width, height), nullptr);
	for(const Child& c : children) {
		Widget* w = new Widget(Rect(0, 0, c.w, c.h), nullptr);
		w->setAnchor(c.anchor);
		if(!c.visible) w->setVisible(false);
		container.add(w);
	}
	container.setLayout(layout);
	std::string out;
	for(Widget* w : container) {
		const Rect r = w->getRelativeRect();
		out += (out.empty() ? "" : " ") + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) +
		       "x" + std::to_string(r.h);
	}
	return out;
}

} // namespace

// Worked cases. The flow wraps the third child to y 2+15+2 = 19, below the tallest of the first
// row, and puts the 60-wide child alone on its own line although it overflows. The fixed grid
// gives every cell the largest child's 30x10 and still gives the hidden child a cell. The second
// dynamic grid sizes each column and row by its largest member: columns 15 and 20, rows 10 and 15,
// so the second row starts at 5+10+5 = 20.
TEST(Layout, PlacesChildrenInCells) {
	struct Case {
		const char* what;
		gui::Layout* layout;
		int width, height;
		std::vector<Child> children;
		const char* expected;
	} cases[] = {
	    {"row",
	     new gui::HorizontalLayout(4, 2),
	     100,
	     30,
	     {{20, 10, "l", true}, {30, 10, "l", true}},
	     "4,4 20x22 26,4 30x22"},
	    {"row, stretching by weight",
	     new gui::HorizontalLayout(0, 0),
	     100,
	     30,
	     {{40, 10, "t", true}, {10, 10, "lr", true}, {30, 10, "lr", true}},
	     "0,0 40x10 40,0 15x30 55,0 45x30"},
	    {"row, a hidden child keeps its spacing",
	     new gui::HorizontalLayout(0, 5),
	     100,
	     30,
	     {{10, 10, "lt", true}, {50, 50, "lt", false}, {10, 10, "lr", true}},
	     "0,0 10x10 0,0 50x50 15,0 80x30"},
	    {"row, centred in its cell", new gui::HorizontalLayout(0, 0), 100, 30, {{20, 10, "cm", true}}, "0,10 20x10"},
	    {"row, stretching without weight", new gui::HorizontalLayout(0, 0), 100, 30, {{0, 10, "lr", true}}, "0,0 0x30"},
	    {"column",
	     new gui::VerticalLayout(1, 3),
	     50,
	     100,
	     {{10, 20, "r", true}, {10, 10, "tb", true}, {10, 30, "tb", true}},
	     "39,1 10x20 1,24 48x18 1,45 48x54"},
	    {"flow wraps before the right margin",
	     new gui::FlowLayout(2, 2),
	     50,
	     100,
	     {{20, 10, "lt", true}, {20, 15, "lt", true}, {20, 10, "lt", true}, {60, 5, "lt", true}},
	     "2,2 20x10 24,2 20x15 2,19 20x10 2,31 60x5"},
	    {"fixed grid",
	     new gui::FixedGridLayout(0, 10),
	     70,
	     100,
	     {{20, 10, "", true}, {30, 5, "lt", true}, {10, 10, "", false}},
	     "0,0 30x10 40,0 30x5 0,20 30x10"},
	    {"dynamic grid of five",
	     new gui::DynamicGridLayout(0, 10),
	     100,
	     100,
	     {{30, 10, "", true}, {30, 10, "", true}, {30, 10, "", true}, {30, 10, "", true}, {30, 10, "", true}},
	     "0,0 30x10 40,0 30x10 0,20 30x10 40,20 30x10 0,40 30x10"},
	    {"dynamic grid, columns and rows by their largest",
	     new gui::DynamicGridLayout(5, 5),
	     60,
	     100,
	     {{10, 10, "", true}, {20, 5, "", true}, {15, 15, "", true}, {5, 5, "lt", true}},
	     "5,5 15x10 25,5 20x10 5,20 15x15 25,20 5x5"},
	    {"dynamic grid, one child wider than the room",
	     new gui::DynamicGridLayout(0, 0),
	     10,
	     100,
	     {{30, 10, "", true}},
	     "0,0 30x10"},
	    {"dynamic grid, no children", new gui::DynamicGridLayout(0, 0), 10, 100, {}, ""},
	};
	// Worked stretching: in the weighted row the fixed 40 leaves 60, shared 10:30 by the
	// stretching children as 15 and 45. In the column, margin 1 and spacing 3 leave 100-2-20-6 =
	// 72 for the two stretching rows, shared as 18 and 54.
	for(const Case& c : cases) EXPECT_EQ(c.expected, layOut(c.layout, c.width, c.height, c.children)) << c.what;
}

TEST(Layout, RegistryBuildsLayoutsByName) {
	gui::Root root(10, 10); // registers the classes
	struct Case {
		const char* name;
		int type;
	} cases[] = {{"HorizontalLayout", 0},  {"VerticalLayout", 1}, {"FlowLayout", 2}, {"FixedGridLayout", 3},
	             {"DynamicGridLayout", 4}, {"GridLayout", -1},    {"", -1},          {nullptr, -1}};
	for(const Case& c : cases) {
		// Margin 3 and spacing 4; unknown, empty or null names give null.
		gui::Layout* layout = gui::createLayout(c.name, 3, 4);
		if(c.type < 0) {
			EXPECT_EQ(nullptr, layout) << (c.name ? c.name : "null");
			continue;
		}
		ASSERT_NE(nullptr, layout) << c.name;
		EXPECT_EQ(c.type, layout->getType());
		EXPECT_STREQ(c.name, layout->getTypeName());
		EXPECT_EQ(3, layout->getMargin());
		EXPECT_EQ(4, layout->getSpacing());
		// A layout no widget holds has no references, so the test deletes it itself.
		EXPECT_EQ(0, layout->getReferences());
		delete layout;
	}
	EXPECT_TRUE(gui::widgetFactories.contains("Widget"));
}

TEST(Layout, TextReaders) {
	struct Case {
		const char* text;
		int count;
		int read;
		int values[4];
	} cases[] = {
	    {"10 0x10 010", 3, 3, {10, 16, 8, -1}}, {"1 2 x 4", 4, 2, {1, 2, -1, -1}}, {"  -5\t7 ", 4, 2, {-5, 7, -1, -1}},
	    {"1 2 3 4", 2, 2, {1, 2, -1, -1}},      {"", 4, 0, {-1, -1, -1, -1}},      {nullptr, 4, 0, {-1, -1, -1, -1}},
	};
	for(const Case& c : cases) {
		int values[4] = {-1, -1, -1, -1};
		// parseValues reads up to count whitespace-separated numbers and takes 0x and leading-0
		// prefixes as hexadecimal and octal. It stops at the first word that is not a number and
		// returns how many values it stored; later slots keep their -1.
		EXPECT_EQ(c.read, gui::parseValues<int>(c.text, c.count, values)) << (c.text ? c.text : "null");
		for(int i = 0; i < 4; ++i) EXPECT_EQ(c.values[i], values[i]) << (c.text ? c.text : "null") << " [" << i << "]";
	}
	short border[2] = {0, 0};
	EXPECT_EQ(2, gui::parseValues<short>("3 -4", 2, border));
	EXPECT_EQ(-4, border[1]);

	static const char* const styles[] = {"square", "round", "chamfer"};
	// indexOfName returns the index of an exact match, and the given default 0 for no match, a
	// longer name or null.
	EXPECT_EQ(1, gui::indexOfName("round", styles, 0));
	EXPECT_EQ(2, gui::indexOfName("chamfer", styles, 0));
	EXPECT_EQ(0, gui::indexOfName("rounded", styles, 0));
	EXPECT_EQ(0, gui::indexOfName(nullptr, styles, 0));
}
