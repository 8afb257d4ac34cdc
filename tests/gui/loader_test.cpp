/*
 * Loads GUI definitions into a Root without any GL context and checks the result. The tests cover
 * geometry adapted from a design size, the attributes and properties handed to widgets, templates
 * and their parts, skins and icon lists, load masks, the log line given for each fault, and the
 * rect, point and skin-state parsers. The fixture registers a Recorder widget type, which keeps
 * the property map it was initialised with and its child count at that moment. Loading goes
 * through the fixture's load(), which resolves a data path, captures stdout into the caller's
 * string and returns the first top-level widget.
 */
#include "src/gui/iconlist.h"
#include "src/gui/layout.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include "src/gui/widget.h"
#include "tests/gui/log_capture.h"
#include "tests/support/testpaths.h"
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>

using gui::Root;
using gui::Widget;

namespace {

// Keeps the properties it was initialised with, and how many children it had by then
class Recorder : public Widget {
public:
	// Gives Recorder its own type name, so getWidget<Recorder> returns null for plain widgets and
	// getTypeName reports "Recorder".
	WIDGET_TYPE(Recorder, Widget)
	Recorder(const Rect& r, gui::Skin* s) : Widget(r, s) {}
	// Clears the map first, so that a second initialisation does not mix in older keys. A null
	// value is stored as "(null)" because a std::string cannot be built from a null pointer.
	void initialise(Root*, const gui::PropertyMap& properties) override {
		this->properties.clear();
		for(const auto& p : properties) this->properties[p.key] = p.value ? p.value : "(null)";
		// Read at initialise time, which shows whether children were built before the parent was
		// initialised.
		childrenWhenInitialised = getChildCount();
	}
	std::map<std::string, std::string> properties;
	// -1 means initialise was never called.
	int childrenWhenInitialised = -1;
};

// Turns a point into a pair, so that EXPECT_EQ can compare and print it.
std::pair<int, int> xy(const Point& p) { return std::make_pair(p.x, p.y); }
std::string rectText(const Rect& r) {
	return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " + std::to_string(r.h);
}

class Loader : public testing::Test {
protected:
	// The 1280 by 1024 root is the screen that the fixture's design size is adapted to. Recorder
	// is registered before any load that names it.
	Loader() : root(1280, 1024) { gui::registerWidget<Recorder>(); }
	// Returns the first top-level widget the file defines, or null. The mask picks which sections
	// of the file are read.
	Widget* load(const char* fixture, std::string& log, gui::LoadMask mask = gui::LoadMask::ALL) {
		testing_gui::startLogCapture();
		Widget* first = root.load(testing_paths::data(fixture).c_str(), nullptr, mask);
		log = testing_gui::endLogCapture();
		return first;
	}
	Root root;
};

} // namespace

// The other expected sizes are arithmetic on the 1280 by 1024 root: 128 and 640 are a tenth and a
// half of 1280, while 102 and 512 are a tenth (rounded down) and a half of 1024. inner sits 1 and
// 2 pixels inside list's corner. plain has parseRect's default 42 by 20.
TEST_F(Loader, DesignSizeAdaptsAnchorsAndRelativeGeometry) {
	std::string log;
	Widget* first = load("gui/screen.xml", log);
	// Only the orphan skin's missing parent adds a line beyond the header.
	EXPECT_EQ("Loading gui " + testing_paths::data("gui/screen.xml") +
	              "\nSkin 'missing' not found when creating 'orphan'\n",
	          log);
	ASSERT_NE(nullptr, first);
	EXPECT_EQ(first, root.getWidget<Widget>("right"));
	struct Case {
		const char* name;
		const char* rect;
	} cases[] = {
	    {"right", "1180 10 50 20"}, // anchored right in an 800-wide design: moves 480 right
	    {"wide", "0 100 1280 20"},  // anchored left and right: grows with the screen
	    {"share", "128 102 640 512"}, {"list", "10 20 30 40"}, {"inner", "11 22 3 4"},
	    {"copy", "5 5 60 30"},        {"plain", "0 0 42 20"},
	};
	for(const Case& c : cases) {
		Widget* w = root.getWidget<Widget>(c.name);
		ASSERT_NE(nullptr, w) << c.name;
		EXPECT_EQ(c.rect, rectText(w->getRect())) << c.name;
	}
	// The temporary design-size container is gone: everything sits in the root widget
	EXPECT_EQ(6, root.getRootWidget()->getChildCount());
	// plain's parent is the root widget itself, not an intermediate container.
	EXPECT_EQ(root.getRootWidget(), root.getWidget<Widget>("plain")->getParent());
}

TEST_F(Loader, WidgetAttributesItemsAndProperties) {
	std::string log;
	load("gui/screen.xml", log);
	Recorder* list = root.getWidget<Recorder>("list");
	ASSERT_NE(nullptr, list);
	EXPECT_EQ(root.getSkin("child"), list->getSkin());
	EXPECT_FALSE(list->isVisible());
	// colour #ff0000 with alpha 0.5 gives an alpha byte of 0x7F (0.5 * 255 = 127.5, truncated), so
	// the result is 0x7FFF0000.
	EXPECT_EQ(0x7FFF0000u, list->getColour());
	EXPECT_EQ(1, list->childrenWhenInitialised); // children are built before the parent is initialised
	// Every attribute reaches initialise as written, including name, class, skin and rect. The
	// item texts arrive under the index keys "0" to "2".
	const std::map<std::string, std::string> expected = {
	    {"name", "list"},      {"class", "Recorder"}, {"skin", "child"}, {"rect", "10 20 30 40"}, {"caption", "B"},
	    {"colour", "#ff0000"}, {"alpha", "0.5"},      {"visible", "0"},  {"extra", "x"},          {"0", "first"},
	    {"1", "second"},       {"2", "third"},        {"count", "2"},
	};
	EXPECT_EQ(expected, list->properties);

	Widget* inner = root.getWidget<Widget>("inner");
	// inner is neither enabled nor tangible itself, yet its children stay tangible.
	EXPECT_FALSE(inner->isEnabled());
	EXPECT_FALSE(inner->isTangible());
	EXPECT_TRUE(inner->isChildrenTangible());
	EXPECT_EQ(root.getSkin("default"), inner->getSkin());
	EXPECT_EQ(nullptr, root.getWidget<Recorder>("inner")); // a plain widget
}

// A template is stored under its own name, and neither its parts nor its named children can be
// found by getWidget.
TEST_F(Loader, TemplatesAreCopiedWithTheirPartsUnregistered) {
	std::string log;
	load("gui/screen.xml", log);
	Widget* panel = root.getTemplate("panel");
	ASSERT_NE(nullptr, panel);
	EXPECT_FALSE(panel->isTemplatePart());
	EXPECT_EQ(nullptr, root.getWidget<Widget>("inside"));
	EXPECT_EQ(nullptr, root.getWidget<Widget>("_title"));

	Recorder* copy = root.getWidget<Recorder>("copy");
	ASSERT_NE(nullptr, copy);
	EXPECT_FALSE(copy->isTemplatePart());
	EXPECT_EQ(0, copy->getChildCount());
	EXPECT_EQ(2, copy->getTemplatePartCount());
	EXPECT_NE(nullptr, copy->findTemplatePart("inside"));
	// The copy holds its own part objects, not the template's.
	EXPECT_NE(panel->findTemplatePart("inside"), copy->findTemplatePart("inside"));
	ASSERT_NE(nullptr, copy->getLayout());
	// The layout object is shared by pointer rather than duplicated, so a change through one
	// widget shows through the other.
	EXPECT_EQ(panel->getLayout(), copy->getLayout()); // shared
	EXPECT_EQ(2, copy->getLayout()->getMargin());
	// The template attribute reaches the copy's initialise like any other property.
	EXPECT_EQ("panel", copy->properties["template"]);
}

TEST_F(Loader, SkinsAndIconLists) {
	std::string log;
	load("gui/screen.xml", log);
	const gui::Skin* skin = root.getSkin("default");
	ASSERT_NE(nullptr, skin);
	// Eight states: four plain ones and four selected ones.
	EXPECT_EQ(8, skin->getStateCount());
	EXPECT_EQ("0 0 4 4", rectText(skin->getState(0).m_rect));
	EXPECT_EQ(2, skin->getState(0).m_border.right);
	EXPECT_EQ(0xFF102030u, skin->getState(0).m_colour);
	EXPECT_EQ("0 8 4 4", rectText(skin->getState(6).m_rect));
	// State 6 has its own rectangle, 0 8 4 4, but the same colour as state 0.
	EXPECT_EQ(0xFF102030u, skin->getState(6).m_colour);
	EXPECT_EQ(nullptr, skin->getFont());
	EXPECT_EQ(20, skin->getFontSize());
	EXPECT_EQ(15, skin->getAlign());
	// -1 means the skin has no image.
	EXPECT_EQ(-1, skin->getImage());

	const gui::Skin* child = root.getSkin("child");
	ASSERT_NE(nullptr, child);
	// child is a separate skin that takes state 1's rectangle and offset from its own definition.
	// It still reads default's colour, and default's rectangle for state 6.
	EXPECT_NE(skin, child);
	EXPECT_EQ("4 0 4 4", rectText(child->getState(1).m_rect));
	EXPECT_EQ(std::make_pair(1, 2), xy(child->getState(1).m_offset));
	EXPECT_EQ(0xFF102030u, child->getState(1).m_colour);
	EXPECT_EQ("0 8 4 4", rectText(child->getState(6).m_rect));

	const gui::Skin* orphan = root.getSkin("orphan");
	ASSERT_NE(nullptr, orphan);
	// Even when its parent skin 'missing' is not found, orphan is created, with one white state.
	EXPECT_EQ(1, orphan->getStateCount());
	EXPECT_EQ(0xFFFFFFFFu, orphan->getState(0).m_colour);

	// A second list of the same name extends the first; a known icon gets the new rectangle
	testing_gui::startLogCapture();
	root.loadString("<gui><iconlist name='icons'><icon name='haul' rect='1 2 3 4'/><icon name='fight' rect='5 6 7 8'/>"
	                "<icon rect='0 0 1 1'/></iconlist></gui>");
	EXPECT_EQ("Loading gui\n", testing_gui::endLogCapture());
	const gui::IconList* icons = root.getIconList("icons");
	ASSERT_NE(nullptr, icons);
	// Four icons after the merge: haul keeps index 1 and takes the new rectangle, and fight is
	// index 2.
	EXPECT_EQ(4, icons->size());
	EXPECT_EQ(1, icons->find("haul"));
	EXPECT_EQ("1 2 3 4", rectText(icons->getRect(1)));
	EXPECT_EQ(2, icons->find("fight"));
	EXPECT_EQ(0, icons->getImage());
}

// Each case uses a fresh Root, so sections loaded by an earlier case cannot satisfy a later one;
// the mask bits combine with |.
TEST_F(Loader, MaskSkipsSections) {
	struct Case {
		int mask;
		bool skins, icons, templates, widgets;
	} cases[] = {
	    {gui::LoadMask::SKINS, true, false, false, false},
	    {gui::LoadMask::ICONS | gui::LoadMask::TEMPLATES, false, true, true, false},
	    {gui::LoadMask::WIDGETS, false, false, false, true},
	};
	for(const Case& c : cases) {
		Root fresh(1280, 1024);
		testing_gui::startLogCapture();
		fresh.load(testing_paths::data("gui/screen.xml").c_str(), nullptr, c.mask);
		testing_gui::endLogCapture();
		EXPECT_EQ(c.skins, fresh.getSkin("default") != nullptr) << c.mask;
		EXPECT_EQ(c.icons, fresh.getIconList("icons") != nullptr) << c.mask;
		EXPECT_EQ(c.templates, fresh.getTemplate("panel") != nullptr) << c.mask;
		EXPECT_EQ(c.widgets, fresh.getWidget<Widget>("plain") != nullptr) << c.mask;
	}
}

// Each fault in faults.xml costs one line, and the load carries on past it, so widgets after a
// fault still appear.
TEST_F(Loader, EveryProblemIsOneLogLineAndLoadingGoesOn) {
	std::string log;
	Widget* first = load("gui/faults.xml", log);
	const std::string expected = "Loading gui " + testing_paths::data("gui/faults.xml") +
	                             "\n"
	                             "Error: Invalid skin state: shiny\n"
	                             "Failed to load image 'tests/data/gui/no-such-image.png' for skin 'default'\n"
	                             "Failed to load image 'tests/data/gui/no-such-image.png' for icon set 'icons'\n"
	                             "Error: Template has no name\n"
	                             "Error: Can't find template 'nowhere'\n"
	                             "Failed to load template broken\n"
	                             "Replacing template rec\n"
	                             "Warning: Widget type Gizmo not registered. Using Widget as fallback\n"
	                             "Error: Can't find template 'nowhere'\n"
	                             "Error: Skin none undefined for Recorder 'bare'\n"
	                             "Error: widget 'bare' [Recorder] has no skin\n"
	                             "Error: Layout 'SpiralLayout' undefined\n"
	                             "Changing type Recorder -> Widget\n"
	                             "Warning: Widget type Gizmo not registered. Using Recorder as fallback\n";
	EXPECT_EQ(expected, log);
	// The first top-level widget is returned even though its type Gizmo is unknown; it was built
	// as a plain Widget.
	EXPECT_EQ(first, root.getWidget<Widget>("unknown"));
	EXPECT_STREQ("Widget", root.getWidget<Widget>("unknown")->getTypeName());
	EXPECT_EQ(nullptr, root.getWidget<Widget>("lost"));
	// A skin that is not found leaves the widget with a null skin, and an unknown layout name
	// leaves a null layout.
	EXPECT_EQ(nullptr, root.getWidget<Widget>("bare")->getSkin());
	EXPECT_EQ(nullptr, root.getWidget<Widget>("badlayout")->getLayout());
	EXPECT_STREQ("Widget", root.getWidget<Widget>("retyped")->getTypeName());
	// 'fallback' is built as Recorder, the type its fallback warning names.
	EXPECT_STREQ("Recorder", root.getWidget<Widget>("fallback")->getTypeName());
	// Failed image loads leave both the skin and the icon list at -1.
	EXPECT_EQ(-1, root.getSkin("default")->getImage());
	EXPECT_EQ(-1, root.getIconList("icons")->getImage());
	// A template that failed to load is not stored, while a repeated name replaces the earlier
	// one, so 'rec' is the later Recorder.
	EXPECT_EQ(nullptr, root.getTemplate("broken"));
	EXPECT_STREQ("Recorder", root.getTemplate("rec")->getTypeName());
}

// Each case uses a fresh 100 by 100 Root. The counts show that a truncated file keeps the widgets
// read before the cut, and that a bad rect still creates its widget.
TEST_F(Loader, MissingAndMalformedFilesLoadNothing) {
	struct Case {
		const char* text;
		int widgets;
	} cases[] = {
	    {"", 0},
	    {"<gui><widget name='a'/><widget name='b'", 2}, // the reader keeps what it read
	    {"<gui><widget name='a' rect='1 2'/></gui>", 1},
	    {"<gui><widget name='a' rect='x y'/></gui>", 1},
	    {"not xml at all", 0},
	};
	for(const Case& c : cases) {
		Root fresh(100, 100);
		testing_gui::startLogCapture();
		fresh.loadString(c.text);
		testing_gui::endLogCapture();
		EXPECT_EQ(c.widgets, fresh.getRootWidget()->getChildCount()) << c.text;
	}

	std::string log;
	// A missing file returns null and logs only the header, and the root gets no children.
	EXPECT_EQ(nullptr, load("gui/no-such-file.xml", log));
	EXPECT_EQ("Loading gui " + testing_paths::data("gui/no-such-file.xml") + "\n", log);
	EXPECT_EQ(0, root.getRootWidget()->getChildCount());

	// A rect with fewer than four numbers keeps the defaults for the rest
	EXPECT_EQ("1 2 42 20", rectText(gui::parseRect("1 2")));
	EXPECT_EQ("0 0 42 20", rectText(gui::parseRect("none")));
	// Values beyond the limit clamp to plus or minus 16777216 (2 to the 24th).
	EXPECT_EQ("16777216 -16777216 0 0",
	          rectText(gui::parseRect("99999999999 -99999999999 0 0"))); // kept far from overflow
	// A missing second number becomes 0.
	EXPECT_EQ(std::make_pair(3, 0), xy(gui::parsePoint("3")));
}

// The table pins the numbering: normal, highlight, pressed and disabled are 0 to 3, and 'selected'
// adds 4 whether it comes before or after the state word. 'pressed normal' gives 0, and an unknown
// word, an empty string or null gives -1.
TEST(SkinStateNames, ReadsTheFirstStateAndSelection) {
	struct Case {
		const char* text;
		int state;
	} cases[] = {
	    {"normal", 0},           {"highlight", 1},
	    {"pressed", 2},          {"disabled", 3},
	    {"selected", 4},         {"highlight selected", 5},
	    {"selected pressed", 6}, {"pressed normal", 0},
	    {"shiny", -1},           {"", -1},
	    {nullptr, -1},
	};
	for(const Case& c : cases) EXPECT_EQ(c.state, gui::parseSkinState(c.text)) << (c.text ? c.text : "null");
}

// loadWidget builds only the file's first widget and hands it to the caller. It is not attached to
// the root and not findable by name, so the test deletes it. A missing file gives null.
TEST(LoadWidget, BuildsTheFirstWidgetUnattached) {
	Root root(100, 100);
	testing_gui::startLogCapture();
	Widget* w = root.loadWidget(testing_paths::data("gui/screen.xml").c_str());
	testing_gui::endLogCapture();
	ASSERT_NE(nullptr, w);
	EXPECT_STREQ("right", w->getName());
	EXPECT_EQ(nullptr, w->getRoot());
	EXPECT_EQ(nullptr, root.getWidget<Widget>("right"));
	delete w;
	EXPECT_EQ(nullptr, root.loadWidget(testing_paths::data("gui/no-such-file.xml").c_str()));
}
