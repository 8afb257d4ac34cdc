// Scroll bars and progress bars built with their template parts by hand, driven through a root.
#include "src/gui/button.h"
#include "src/gui/progressbar.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using gui::Button;
using gui::ProgressBar;
using gui::Scrollbar;
using gui::Widget;

namespace {

// Names a widget and flags it as a template part, then returns it so it can be passed straight to
// add. The bars find their parts by these names.
template <class T> T* part(T* w, const char* name) {
	w->setName(name);
	w->setTemplatePart();
	return w;
}

// A vertical bar 20 by 100 at (50, 50): step buttons at both ends, a 16-pixel block on the
// whole bar, so the track is 84 pixels long
struct Bar {
	// The bar is placed at (50, 50) inside this root, so pointer tests use screen points offset by
	// 50.
	gui::Root root{400, 300};
	Scrollbar* bar;
	Widget* block;
	// Holds every value passed to eventChanged, in order. Tests clear it before the steps they
	// check.
	std::vector<int> changes;

	// Passing false for withBlock leaves out _scrollBlock. The parts are added before initialise,
	// whose property map sets min, max, value and orientation.
	explicit Bar(gui::PropertyMap properties = gui::PropertyMap(), bool withBlock = true) {
		bar = new Scrollbar(Rect(0, 0, 20, 100), nullptr);
		bar->add(part(new Button(Rect(0, 0, 20, 10), nullptr), "_scrollUp"), 0, 0);
		bar->add(part(new Button(Rect(0, 0, 20, 10), nullptr), "_scrollDown"), 0, 90);
		block = withBlock ? part(new Button(Rect(0, 0, 20, 16), nullptr), "_scrollBlock") : nullptr;
		if(block) bar->add(block, 0, 0);
		root.getRootWidget()->add(bar, 50, 50);
		bar->initialise(&root, properties);
		// The handler also checks that the sender is this bar.
		bar->eventChanged.bind([this](Scrollbar* s, int v) {
			EXPECT_EQ(bar, s);
			changes.push_back(v);
		});
	}
	// Hover, press and release at one point, which makes a click.
	void press(const Point& p) {
		root.mouseEvent(p, 0, 0);
		root.mouseEvent(p, 1, 0);
		root.mouseEvent(p, 0, 0);
	}
};

} // namespace

TEST(GuiScrollbar, ValueIsClampedPlacesTheBlockAndFiresOnlyOnChange) {
	Bar b;
	struct Step {
		int set;
		int value;
		int blockY;
		std::vector<int> changes;
	} steps[] = {
	    {50, 50, 42, {50}}, {50, 50, 42, {}}, {150, 100, 84, {100}}, {-5, 0, 0, {0}}, {33, 33, 27, {33}},
	};
	// Block y is 84 * (value - min) / (max - min), truncated: 50 gives 42, and 33 gives 27.72,
	// expected as 27. Out-of-range values clamp to 0 or 100, and setting the same value again
	// fires nothing.
	for(const Step& s : steps) {
		b.changes.clear();
		b.bar->setValue(s.set);
		EXPECT_EQ(s.value, b.bar->getValue()) << s.set;
		EXPECT_EQ(s.blockY, b.block->getPosition().y) << s.set;
		EXPECT_EQ(0, b.block->getPosition().x);
		EXPECT_EQ(s.changes, b.changes) << s.set;
	}
}

TEST(GuiScrollbar, DraggingTheBlockFollowsThePointer) {
	Bar b;
	b.bar->setValue(50);
	b.changes.clear();
	// The block sits at y 42 inside the bar at (50, 50): press 5 pixels into it, drag 21 down
	b.root.mouseEvent(Point(60, 97), 0, 0);
	// The block's top is at screen y 50 + 42 = 92, so y 97 is 5 pixels in. Dragging 21 down puts
	// the block at 63 and the value at 63 / 84 * 100 = 75.
	b.root.mouseEvent(Point(60, 97), 1, 0);
	b.root.mouseEvent(Point(60, 118), 1, 0);
	EXPECT_EQ(75, b.bar->getValue());
	EXPECT_EQ(63, b.block->getPosition().y);
	b.root.mouseEvent(Point(60, 118), 0, 0);
	b.root.mouseEvent(Point(60, 70), 0, 0); // no button: the drag is over
	EXPECT_EQ(75, b.bar->getValue());
	EXPECT_EQ(std::vector<int>{75}, b.changes);
}

TEST(GuiScrollbar, StepButtonsAndWheelMoveByTheStep) {
	Bar b;
	// With step 10, the up button at screen y 50..60 takes 10 off and the down button at 140..150
	// adds 10.
	b.bar->setRange(0, 100, 10);
	b.bar->setValue(50);
	b.press(Point(60, 55)); // up
	EXPECT_EQ(40, b.bar->getValue());
	b.press(Point(60, 145)); // down
	b.press(Point(60, 145));
	EXPECT_EQ(60, b.bar->getValue());
	// A positive wheel delta subtracts delta times step: 60 - 2 * 10 = 40. A delta of -100 adds
	// 1000 and clamps at 100.
	EXPECT_TRUE(b.bar->onMouseWheel(2)); // wheel up scrolls back
	EXPECT_EQ(40, b.bar->getValue());
	EXPECT_TRUE(b.bar->onMouseWheel(-100));
	EXPECT_EQ(100, b.bar->getValue());

	// The widest range and step: stepping saturates instead of wrapping around
	b.bar->setRange(INT_MIN, INT_MAX, INT_MAX);
	b.bar->onMouseWheel(-3);
	EXPECT_EQ(INT_MAX, b.bar->getValue());
	EXPECT_EQ(84, b.block->getPosition().y);
	// Each up press subtracts INT_MAX: INT_MAX, then 0, then -INT_MAX. The wheel's 5 steps then
	// clamp to INT_MIN instead of wrapping.
	b.press(Point(60, 55));
	b.press(Point(60, 55));
	EXPECT_EQ(-INT_MAX, b.bar->getValue());
	b.bar->onMouseWheel(5);
	EXPECT_EQ(INT_MIN, b.bar->getValue());
	EXPECT_EQ(0, b.block->getPosition().y);
}

TEST(GuiScrollbar, BlockSizeHasAFloorOf16UnlessTheTrackIsShorter) {
	struct Case {
		int track;
		float fraction;
		int expected;
	} cases[] = {
	    {200, 0.05f, 16},
	    {10, 0.05f, 10},
	    {200, 0.5f, 100},
	    {200, 2.0f, 200},
	    {200, std::numeric_limits<float>::quiet_NaN(), 16},
	    {200, std::numeric_limits<float>::infinity(), 16},
	    {200, -1.0f, 16},
	};
	// The expected size is the fraction times the bar's length, at least 16 unless the length
	// itself is shorter, and at most the length. 0.05 of 200 is 10, which is raised to 16; 2.0
	// gives 200; NaN, infinity and negative fractions give 16.
	for(const Case& c : cases) {
		Bar b;
		b.bar->setSize(20, c.track);
		b.bar->setBlockSize(c.fraction);
		EXPECT_EQ(c.expected, b.block->getSize().y) << c.track << " " << c.fraction;
		EXPECT_EQ(20, b.block->getSize().x);
	}
}

TEST(GuiScrollbar, DefinitionPropertiesAndRanges) {
	struct Case {
		const char* min;
		const char* max;
		const char* value;
		const char* orientation;
		int expectedValue;
		Point range;
		int axis;
	} cases[] = {
	    {"10", "20", "15", nullptr, 15, Point(10, 20), 1},
	    {"10", "20", nullptr, "horizontal", 10, Point(10, 20), 0},
	    {"10", "5", "7", "vertical", 10, Point(10, 10), 1},
	    {nullptr, nullptr, "250", nullptr, 100, Point(0, 100), 1},
	};
	// A missing value starts at min. A max below min collapses the range to (10, 10) and clamps 7
	// to 10. With no min or max the range is 0..100, so 250 clamps to 100. Axis is 1 unless
	// orientation says horizontal.
	for(const Case& c : cases) {
		gui::PropertyMap props;
		if(c.min) props["min"] = c.min;
		if(c.max) props["max"] = c.max;
		if(c.value) props["value"] = c.value;
		if(c.orientation) props["orientation"] = c.orientation;
		Bar b(props);
		EXPECT_EQ(c.expectedValue, b.bar->getValue());
		EXPECT_EQ(c.range, b.bar->getRange());
		EXPECT_EQ(c.axis, b.bar->getOrientation());
	}
	Bar b;
	b.bar->setValue(80);
	// Narrowing the range clamps 80 to the new max, 40, so the block sits at the end, 84.
	b.bar->setRange(0, 40, 4);
	EXPECT_EQ(40, b.bar->getValue());
	EXPECT_EQ(4, b.bar->getStep());
	EXPECT_EQ(84, b.block->getPosition().y);
	b.bar->setRange(0, 80, 4); // a new range moves the block even when the value stays
	// 40 of 80 is halfway, and 84 / 2 = 42.
	EXPECT_EQ(42, b.block->getPosition().y);
	b.bar->setRange(40, 40, 1); // empty range: the block goes to the start
	EXPECT_EQ(0, b.block->getPosition().y);
}

TEST(GuiScrollbar, WorksWithoutABlockAndClonesItsState) {
	gui::registerWidget<Scrollbar>();
	gui::registerWidget<Button>();
	// Without a block, value and block-size calls still work.
	Bar bare(gui::PropertyMap(), false);
	bare.bar->setValue(30);
	bare.bar->setBlockSize(0.5f);
	EXPECT_EQ(30, bare.bar->getValue());

	Bar b;
	b.bar->setRange(0, 200, 5);
	b.bar->setValue(100);
	// The clone keeps value, range and step and lays out its own block: 100 of 0..200 places it at
	// 42.
	Widget* copy = b.bar->clone();
	Scrollbar* typed = Widget::cast<Scrollbar>(copy);
	ASSERT_NE(nullptr, typed);
	EXPECT_EQ(100, typed->getValue());
	EXPECT_EQ(Point(0, 200), typed->getRange());
	EXPECT_EQ(5, typed->getStep());
	Widget* block = typed->findTemplatePart("_scrollBlock");
	ASSERT_NE(nullptr, block);
	EXPECT_EQ(42, block->getPosition().y);
	delete copy;
}

namespace {
// A progress bar 220 wide whose part spans 200 pixels from x 10 (margins 10 and 10)
ProgressBar* makeProgress(gui::PropertyMap props, int axis = 0) {
	// The bar is 220 square and the part 200 square at (10, 10), leaving 10-pixel margins on both
	// sides of each axis. Axis 0 grows along x.
	ProgressBar* bar = new ProgressBar(Rect(0, 0, 220, 220), nullptr, axis);
	bar->add(part(new Widget(Rect(0, 0, 200, 200), nullptr), "_progress"), 10, 10);
	bar->initialise(nullptr, props);
	return bar;
}
} // namespace

TEST(GuiProgressBar, PartLengthFollowsTheValueUnclamped) {
	struct Case {
		float value;
		int length;
	} cases[] = {{0.5f, 100}, {0.0f, 0}, {1.5f, 300}, {0.333f, 66}, {-0.25f, -50}};
	for(int axis = 0; axis < 2; ++axis) {
		gui::PropertyMap props;
		if(axis) props["orientation"] = "vertical";
		ProgressBar* bar = makeProgress(props);
		Widget* progress = bar->findTemplatePart("_progress");
		for(const Case& c : cases) {
			// Part length is value times the 200 pixels of room, unclamped: 1.5 gives 300, -0.25
			// gives -50, and 0.333 gives 66.6, expected as 66. The other side stays 200 and the
			// position stays (10, 10).
			bar->setValue(c.value);
			const Point s = progress->getSize();
			EXPECT_EQ(c.length, axis ? s.y : s.x) << c.value << " axis " << axis;
			EXPECT_EQ(200, axis ? s.x : s.y);
			EXPECT_EQ(Point(10, 10), progress->getPosition());
		}
		delete bar;
	}
}

TEST(GuiProgressBar, FarSideAndCentreAnchoredPartsShrinkTowardsTheirAnchor) {
	// Part from 10 to 210 in a 220 bar: margins 10 and 10, 200 pixels of room
	struct Case {
		const char* anchor;
		int axis;
		float value;
		Point position;
	} cases[] = {
	    {"lt", 0, 0.25f, Point(10, 10)}, {"r", 0, 0.25f, Point(160, 10)}, {"c", 0, 0.25f, Point(85, 10)},
	    {"lr", 0, 0.25f, Point(10, 10)}, {"b", 1, 0.25f, Point(10, 160)}, {"m", 1, 0.5f, Point(10, 60)},
	    {"r", 1, 0.25f, Point(10, 10)},  {"r", 0, 1.5f, Point(-90, 10)},
	};
	// At 0.25 the length is 50 and the anchored edge stays put. "r" keeps the right edge at 210,
	// so x is 160; "c" centres on 110, so x is 85; "m" at 0.5 centres 100 pixels on 110, so y is
	// 60. An anchor on the other axis, or both edges as in "lr", keeps the near edge. "r" at 1.5
	// gives 210 - 300 = -90.
	for(const Case& c : cases) {
		ProgressBar* bar = new ProgressBar(Rect(0, 0, 220, 220), nullptr, c.axis);
		Widget* progress = part(new Widget(Rect(0, 0, 200, 200), nullptr), "_progress");
		progress->setAnchor(c.anchor);
		bar->add(progress, 10, 10);
		gui::PropertyMap props;
		if(c.axis) props["orientation"] = "vertical";
		bar->initialise(nullptr, props);
		bar->setValue(c.value);
		EXPECT_EQ(c.position, progress->getPosition()) << c.anchor << " axis " << c.axis << " " << c.value;
		delete bar;
	}
}

TEST(GuiProgressBar, PropertiesRangeResizeAndColour) {
	gui::PropertyMap props;
	props["min"] = "10";
	props["max"] = "30";
	props["value"] = "15";
	props["barcolour"] = "#ff8000";
	// (15 - 10) / (30 - 10) is 0.25, and 0.25 of 200 is 50. The hex colour comes back with FF in
	// its top byte.
	ProgressBar* bar = makeProgress(props);
	Widget* progress = bar->findTemplatePart("_progress");
	EXPECT_EQ(50, progress->getSize().x);
	EXPECT_EQ(0xFFFF8000u, progress->getColour());
	EXPECT_EQ(30.0f, bar->getMaximum());
	bar->setRange(10, 20);
	EXPECT_EQ(100, progress->getSize().x);
	// The margins stay 10 each, so at 420 wide there are 400 pixels of room, and 0.5 of 400 is
	// 200.
	bar->setSize(420, 220); // the margins stay, the room between them doubles
	EXPECT_EQ(200, progress->getSize().x);
	bar->setRange(10, 10); // empty range
	EXPECT_EQ(0, progress->getSize().x);
	delete bar;

	// A colour name is expected to leave the bar at 0xFFFFFFFF. setBarColour then adds FF in the
	// top byte to 0x112233.
	props["barcolour"] = "red";
	ProgressBar* other = makeProgress(props);
	EXPECT_EQ(0xFFFFFFFFu, other->findTemplatePart("_progress")->getColour());
	other->setBarColour(0x112233);
	EXPECT_EQ(0xFF112233u, other->findTemplatePart("_progress")->getColour());
	delete other;

	// Without a _progress part, value and colour calls still run and the value is kept.
	ProgressBar bare(Rect(0, 0, 10, 10), nullptr);
	bare.initialise(nullptr, gui::PropertyMap());
	bare.setValue(0.25f);
	bare.setBarColour(0x112233);
	EXPECT_EQ(0.25f, bare.getValue());
}
