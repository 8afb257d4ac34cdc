// Labels, buttons, check boxes, icons and images on a recording renderer: no OpenGL involved.
#include "base/src/input.h"
#include "src/gui/button.h"
#include "src/gui/font.h"
#include "src/gui/icon.h"
#include "src/gui/iconlist.h"
#include "src/gui/label.h"
#include "src/gui/registry.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include "tests/gui/log_capture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gui::Button;
using gui::Checkbox;
using gui::Label;
using gui::Widget;

namespace {

// str formats a Rect as "x,y wxh", so failed comparisons print readable rectangles.
std::string str(const Rect& r) {
	return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// Captures what widgets draw instead of drawing it
class Recorder : public gui::Renderer {
public:
	// Colour and offset are read from the skin state the widget passes in, so a test sees the skin
	// the widget chose, not the widget's fields.
	struct Text {
		std::string text;
		unsigned colour;
		Point offset;
	};
	std::vector<Text> texts;
	// One state index is recorded per skin draw. The last one is the most recent draw.
	std::vector<int> skinStates;
	std::vector<std::pair<int, Rect>> icons;
	std::vector<std::pair<int, unsigned>> images;

	// It returns an empty Point, since nothing is measured.
	Point drawText(const Rect&, const char* text, const gui::Skin* skin, int state) override {
		texts.push_back({text, skin->getState(state).m_colour, skin->getState(state).m_offset});
		return Point();
	}
	void drawSkin(const gui::Skin*, const Rect&, unsigned, int state, const char*) override {
		skinStates.push_back(state);
	}
	void drawIcon(const gui::IconList*, int index, const Rect& r, float, unsigned) override {
		icons.push_back({index, r});
	}
	void drawImage(int image, const Rect&, float, unsigned colour, float) override {
		images.push_back({image, colour});
	}
	// Only "known" resolves, to image 2. loadImage always fails, so any other name ends as -1.
	int findImage(const char* name) const override { return std::string(name) == "known" ? 2 : -1; }
	int loadImage(const char*) override { return -1; }
};

// An image font whose glyphs are all 8 pixels high: 'a' and 'X' 10 wide, space 5 wide
class Fixture : public testing::Test {
protected:
	// recorder must be declared before root, because members are built in declaration order and
	// root's initialiser reads it. The font picture is 1 + 11 + 6 + 11 = 29 pixels wide and 10
	// high: glyphs are filled in rows 1 to 8 and split by single empty columns.
	Fixture() : recorder(new Recorder), root(400, 300, recorder), skin(8) {
		// The glyphs are given in picture order: 'a', then space, then 'X'.
		const char* order = "a X";
		const int widths[] = {10, 5, 10};
		int width = 1;
		for(int w : widths) width += w + 1;
		const int height = 10;
		std::vector<unsigned char> pixels(width * height, 0);
		int x = 1;
		for(int g = 0; g < 3; ++g) {
			for(int y = 1; y < 9; ++y) {
				for(int i = 0; i < widths[g]; ++i) pixels[y * width + x + i] = 200;
			}
			x += widths[g] + 1;
		}
		font.loadImageFont(pixels.data(), width, height, 1, order);
		skin.setFont(&font, 0, 0);
		// Each of the 8 states gets colour 0xFF000010 + s and offset (2, 3), so state 0 gives
		// 0xFF000010.
		for(int s = 0; s < 8; ++s)
			skin.setState(s, Rect(0, 0, 1, 1), gui::Skin::Border(0), 0xFF000010 + s, Point(2, 3));
	}
	template <class T> T* make(const Rect& r) {
		T* w = new T(r, &skin);
		root.getRootWidget()->add(w);
		return w;
	}
	void drop(Widget* w) {
		w->removeFromParent();
		delete w;
	}
	// A click is a move to down, a press with the button mask, a drag to up and a release there.
	void click(const Point& down, const Point& up, int buttons = 1) {
		root.mouseEvent(down, 0, 0);
		root.mouseEvent(down, buttons, 0);
		root.mouseEvent(up, buttons, 0);
		root.mouseEvent(up, 0, 0);
	}

	Recorder* recorder;
	gui::Root root;
	gui::Font font;
	gui::Skin skin;
};

} // namespace

TEST_F(Fixture, TextColourFollowsTheSkinUntilTheWidgetHasItsOwn) {
	struct Case {
		const char* kind;
		unsigned colour; // 1 keeps the constructor's colour
		unsigned expected;
	} cases[] = {
	    {"Label", 1, 0xFF000010},                                              // colour 0: the skin's state colour
	    {"Label", 0xFFFF0000, 0xFFFF0000},                                     // an explicit colour wins
	    {"Button", 1, 0xFF000010},                                             // default white tint: still the skin's
	    {"Button", 0xFFFFFF00, 0xFFFFFF00}, {"Label", 0x80000000, 0xFF000010}, // label with only an alpha: own colour
	};
	// The last table entry is overwritten here, so a label given only an alpha expects 0x80000000.
	cases[4].expected = 0x80000000;
	for(const Case& c : cases) {
		recorder->texts.clear();
		Label* l =
		    std::string(c.kind) == "Label" ? make<Label>(Rect(0, 0, 100, 20)) : make<Button>(Rect(0, 0, 100, 20));
		l->setCaption("aa");
		// The packed colour is split into rgb and alpha: 0xFFFF0000 becomes rgb 0xFF0000 and alpha
		// 255/255 = 1.
		if(c.colour != 1) l->setColour(c.colour & 0xFFFFFF, (c.colour >> 24) / 255.0f);
		l->draw();
		ASSERT_EQ(1u, recorder->texts.size()) << c.kind;
		EXPECT_EQ(c.expected, recorder->texts[0].colour) << c.kind << " " << std::hex << c.colour;
		EXPECT_EQ(Point(2, 3), recorder->texts[0].offset);
		drop(l);
	}
}

// Breaks are indices of the spaces that are drawn as newlines. With 'a' 10 wide and space 5 wide,
// "aaaa aaaa" is 85 wide and fits 100 but not 40. In "aa aaaaaaaaaaaa a" at width 50, the 120-wide
// word gets a line of its own, giving breaks 2 and 15.
TEST_F(Fixture, WordWrapBreaksAtSpacesAndNeverEditsTheCaption) {
	struct Case {
		const char* caption;
		int width;
		std::vector<int> breaks;
		const char* drawn;
	} cases[] = {
	    {"aaaa aaaa aaaa", 100, {9}, "aaaa aaaa\naaaa"},
	    {"aaaa aaaa aaaa", 40, {4, 9}, "aaaa\naaaa\naaaa"},
	    {"aaaaaaaaaaaa", 50, {}, "aaaaaaaaaaaa"}, // one long word stays whole
	    {"aa aaaaaaaaaaaa a", 50, {2, 15}, "aa\naaaaaaaaaaaa\na"},
	    {"aaaa aaaa", 200, {}, "aaaa aaaa"},
	    {"", 10, {}, ""},
	};
	for(const Case& c : cases) {
		Label* l = make<Label>(Rect(0, 0, c.width, 20));
		l->setCaption(c.caption);
		l->setWordWrap(true);
		EXPECT_EQ(c.breaks, l->getBreaks()) << c.caption << " in " << c.width;
		recorder->texts.clear();
		l->draw();
		// An empty caption has nothing to check in the drawn text.
		if(c.caption[0]) {
			ASSERT_EQ(1u, recorder->texts.size());
			EXPECT_EQ(c.drawn, recorder->texts[0].text);
		}
		// The breaks live only in the drawn copy, so the stored caption keeps its spaces.
		EXPECT_STREQ(c.caption, l->getCaption());
		l->setWordWrap(false);
		EXPECT_TRUE(l->getBreaks().empty());
		drop(l);
	}
}

TEST_F(Fixture, ResizingRewrapsAndNullCaptionIsEmpty) {
	Label* l = make<Label>(Rect(0, 0, 100, 20));
	l->setCaption("aaaa aaaa aaaa");
	l->setWordWrap(true);
	// A change of size wraps the text again with no further call.
	l->setSize(40, 20);
	EXPECT_EQ((std::vector<int>{4, 9}), l->getBreaks());
	l->setSize(300, 20);
	EXPECT_TRUE(l->getBreaks().empty());
	l->setCaption(nullptr);
	EXPECT_STREQ("", l->getCaption());
}

TEST_F(Fixture, AutosizeKeepsTheAlignedEdge) {
	// Skin offset (2, 3) is added on both sides; "aaaaaaaa" is 80 wide, "XX" 20 by 8; the labels
	// start 50 by 18, so bottom and middle alignment move them down as they shrink
	struct Case {
		int align;
		const char* caption;
		bool wrap;
		Rect expected; // relative position and size
	} cases[] = {
	    {0, "aaaaaaaa", false, Rect(100, 100, 84, 14)}, {1, "aaaaaaaa", false, Rect(100, 100, 84, 14)},
	    {2, "aaaaaaaa", false, Rect(66, 100, 84, 14)},  {3, "aaaaaaaa", false, Rect(83, 100, 84, 14)},
	    {8, "aaaaaaaa", false, Rect(100, 104, 84, 14)}, {12, "aaaaaaaa", false, Rect(100, 102, 84, 14)},
	    {0, "", false, Rect(100, 100, 24, 14)},         {0, "aaaa aaaa aaaa", true, Rect(100, 100, 89, 22)},
	};
	for(const Case& c : cases) {
		Label* l = make<Label>(Rect(100, 100, 50, 18));
		l->setAlign(c.align);
		if(c.wrap) {
			l->setCaption(c.caption);
			// For the wrap case, the width is set to 100 before wrapping so that the breaks are
			// computed at that width before autosize shrinks the label.
			l->setSize(100, 18);
			l->setWordWrap(true);
		}
		l->setAutosize(true);
		l->setCaption(c.caption);
		EXPECT_EQ(str(c.expected), str(l->getRelativeRect())) << "align " << c.align << " '" << c.caption << "'";
		drop(l);
	}
}

// A label with no skin, or with a skin without a font, keeps its rectangle under autosize.
TEST_F(Fixture, AutosizeNeedsASkinWithAFont) {
	Label bare(Rect(5, 5, 50, 18), nullptr);
	bare.setAutosize(true);
	bare.setCaption("aaaa");
	EXPECT_EQ(str(Rect(5, 5, 50, 18)), str(bare.getRect()));
	gui::Skin fontless(1);
	Label plain(Rect(5, 5, 50, 18), &fontless);
	plain.setAutosize(true);
	plain.setCaption("aaaa");
	EXPECT_EQ(str(Rect(5, 5, 50, 18)), str(plain.getRect()));
}

// Only a release of the first button alone inside the button fires. Masks 3 and 2 do nothing.
TEST_F(Fixture, ButtonClicksFireOnceOnAReleaseOfTheFirstButtonInside) {
	struct Case {
		Point up;
		int buttons;
		int fired;
	} cases[] = {
	    {Point(20, 20), 1, 1},
	    {Point(300, 200), 1, 0}, // released outside
	    {Point(20, 20), 3, 0},   // two buttons at once
	    {Point(20, 20), 2, 0},
	};
	for(const Case& c : cases) {
		Button* b = make<Button>(Rect(10, 10, 50, 20));
		int fired = 0;
		b->eventPressed.bind([&](Button* which) {
			EXPECT_EQ(b, which);
			++fired;
		});
		click(Point(20, 20), c.up, c.buttons);
		EXPECT_EQ(c.fired, fired) << c.up.x << " buttons " << c.buttons;
		drop(b);
	}
}

// The steps run in order against one box, so each expected state builds on the step before.
TEST_F(Fixture, CheckboxTogglesOnClickAnywhereAndOnSpaceButNeverPresses) {
	Checkbox* box = make<Checkbox>(Rect(10, 10, 50, 20));
	int pressed = 0, toggled = 0;
	box->eventPressed.bind([&](Button*) { ++pressed; });
	box->eventToggled.bind([&](Button* b) {
		EXPECT_EQ(box, b);
		++toggled;
	});
	struct Step {
		const char* action;
		bool checked;
		int toggled;
	} steps[] = {
	    {"click inside", true, 1}, {"click, release outside", false, 2}, {"space", true, 3},
	    {"other key", true, 3},    {"setChecked false", false, 3},       {"release two", false, 3},
	};
	for(const Step& s : steps) {
		const std::string a = s.action;
		if(a == "click inside")
			click(Point(20, 20), Point(20, 20));
		else if(a == "click, release outside")
			click(Point(20, 20), Point(300, 200));
		else if(a == "space")
			root.keyEvent(KEY_SPACE, ' ');
		else if(a == "other key")
			root.keyEvent(KEY_SPACE + 1, 'x');
		else if(a == "setChecked false")
			box->setChecked(false);
		else
			click(Point(20, 20), Point(20, 20), 3);
		EXPECT_EQ(s.checked, box->isChecked()) << a;
		EXPECT_EQ(s.toggled, toggled) << a;
	}
	// Toggling a checkbox never fires eventPressed.
	EXPECT_EQ(0, pressed);
}

TEST_F(Fixture, DefinitionPropertiesConfigureLabelsAndCheckboxes) {
	gui::PropertyMap props;
	props["align"] = "2";
	props["wrap"] = "1";
	props["fontsize"] = "16";
	props["caption"] = "hello there";
	props["checked"] = "1";
	Checkbox* box = make<Checkbox>(Rect(0, 0, 100, 20));
	box->initialise(&root, props);
	EXPECT_EQ(2, box->getAlign());
	EXPECT_TRUE(box->getWordWrap());
	EXPECT_EQ(16, box->getFontSize());
	EXPECT_STREQ("hello there", box->getCaption());
	EXPECT_TRUE(box->isChecked());
	box->draw();
	ASSERT_FALSE(recorder->skinStates.empty());
	// After a draw, a checked box's last skin state has bit 4 set.
	EXPECT_EQ(4, recorder->skinStates.back() & 4); // the selected skin states

	props["checked"] = "0";
	Checkbox* plain = make<Checkbox>(Rect(0, 0, 100, 20));
	plain->initialise(&root, props);
	EXPECT_FALSE(plain->isChecked());
}

TEST_F(Fixture, ButtonRoutesCaptionAndIconToItsParts) {
	gui::IconList icons;
	icons.add("first", Rect(0, 0, 4, 4));
	icons.add("arrow", Rect(4, 0, 12, 6));
	root.addIconList("tools", &icons);
	gui::registerWidget<gui::Icon>();
	gui::registerWidget<Label>();
	gui::registerWidget<Button>();

	Button* bare = make<Button>(Rect(0, 0, 100, 20));
	bare->setIcon(1); // no part: nothing happens
	EXPECT_EQ(0, bare->getIcon());
	bare->setCaption("own");
	EXPECT_STREQ("own", bare->getCaption());

	Button* b = make<Button>(Rect(0, 0, 100, 20));
	Label* text = new Label(Rect(0, 0, 50, 20), &skin);
	text->setName("_text");
	gui::Icon* icon = new gui::Icon(Rect(0, 0, 16, 16), &skin);
	icon->setName("_icon");
	b->add(text);
	b->add(icon);
	// Flagging the children as template parts is what lets initialise route caption and icon to
	// the children named _text and _icon.
	b->flagTemplateParts();
	gui::PropertyMap props;
	props["caption"] = "go";
	props["iconlist"] = "tools";
	props["icon"] = "arrow";
	b->initialise(&root, props);
	EXPECT_STREQ("go", text->getCaption());
	EXPECT_STREQ("go", b->getCaption());
	EXPECT_EQ(&icons, icon->getIconList());
	// "arrow" resolves to index 1 because it was the second entry added to the list.
	EXPECT_EQ(1, b->getIcon());
	b->setIcon(0);
	EXPECT_EQ(0, icon->getIcon());
	b->setIconColour(0x00FF00, 0.5f);
	// An alpha of 0.5 times 255 is 127.5, stored as 0x7F above the rgb 0x00FF00.
	EXPECT_EQ(0x7F00FF00u, icon->getColour());
}

TEST_F(Fixture, IconSelectionByNumberOrNameAndDrawing) {
	gui::IconList icons;
	icons.add("first", Rect(0, 0, 4, 4));
	icons.add("arrow", Rect(4, 0, 12, 6));
	root.addIconList("tools", &icons);
	struct Case {
		const char* icon;
		int expected;
		bool logged;
		bool drawn;
	} cases[] = {
	    {"3", 3, false, true},
	    {"arrow", 1, false, true},
	    {"7up", 7, false, true},
	    {"missing", -1, true, false},
	};
	// A leading number sets the index even past the list's end, as "3" and "7up" show. A name not
	// in the list logs an error, sets -1 and skips drawing.
	for(const Case& c : cases) {
		gui::Icon* icon = make<gui::Icon>(Rect(10, 10, 16, 16));
		gui::PropertyMap props;
		props["iconlist"] = "tools";
		props["icon"] = c.icon;
		testing_gui::startLogCapture();
		icon->initialise(&root, props);
		const std::string log = testing_gui::endLogCapture();
		EXPECT_EQ(c.expected, icon->getIcon()) << c.icon;
		EXPECT_EQ(c.logged, log.find(std::string("Error: Icon ") + c.icon + " not found") != std::string::npos) << log;
		recorder->icons.clear();
		icon->draw();
		if(c.drawn) {
			ASSERT_EQ(1u, recorder->icons.size());
			// The widget at (10, 10) draws shifted by the state offset (2, 3).
			EXPECT_EQ(str(Rect(12, 13, 16, 16)), str(recorder->icons[0].second)); // shifted by the state offset
		}
		drop(icon);
	}
	gui::Icon free(Rect(0, 0, 5, 5), &skin);
	free.setIcon("arrow"); // no list: the index stays
	EXPECT_EQ(0, free.getIcon());
}

TEST_F(Fixture, IconAutosizeAndClone) {
	gui::registerWidget<gui::Icon>();
	gui::IconList icons;
	icons.add("first", Rect(0, 0, 4, 4));
	icons.add("arrow", Rect(4, 0, 12, 6));
	gui::Icon* icon = make<gui::Icon>(Rect(10, 10, 16, 16));
	icon->setAutosize(true);
	icon->setIcon(&icons, 1);
	// Autosize takes the size 12 by 6 of list entry 1.
	EXPECT_EQ(Point(12, 6), icon->getSize());
	icon->setAngle(1.5f);
	Widget* copy = icon->clone();
	gui::Icon* typed = Widget::cast<gui::Icon>(copy);
	ASSERT_NE(nullptr, typed);
	EXPECT_EQ(&icons, typed->getIconList());
	EXPECT_EQ(1, typed->getIcon());
	// The clone keeps the list and the index, but its angle is 0 rather than 1.5.
	EXPECT_EQ(0.0f, typed->getAngle());
	delete copy;
}

TEST_F(Fixture, ImageFindsItsRendererImageOrDrawsAPlainRectangle) {
	struct Case {
		const char* name;
		int expected;
	} cases[] = {{"known", 2}, {"absent.png", -1}};
	for(const Case& c : cases) {
		gui::Image* image = make<gui::Image>(Rect(0, 0, 10, 10));
		gui::PropertyMap props;
		props["image"] = c.name;
		props["angle"] = "0.5";
		image->initialise(&root, props);
		EXPECT_EQ(c.expected, image->getImage()) << c.name;
		// The angle is parsed from its property text, whether or not the image was found.
		EXPECT_EQ(0.5f, image->getAngle());
		recorder->images.clear();
		image->draw();
		ASSERT_EQ(1u, recorder->images.size());
		EXPECT_EQ(c.expected, recorder->images[0].first);
		drop(image);
	}
}

TEST_F(Fixture, CloneKeepsLabelSettings) {
	gui::registerWidget<Label>();
	Label* l = make<Label>(Rect(0, 0, 40, 20));
	l->setCaption("aaaa aaaa");
	l->setAlign(3);
	l->setFontSize(0);
	l->setWordWrap(true);
	Widget* copy = l->clone();
	Label* typed = Widget::cast<Label>(copy);
	ASSERT_NE(nullptr, typed);
	EXPECT_STREQ("aaaa aaaa", typed->getCaption());
	EXPECT_EQ(3, typed->getAlign());
	EXPECT_TRUE(typed->getWordWrap());
	// The clone wraps again at its width of 40. "aaaa aaaa" is 85 wide, so the only break is at
	// index 4.
	EXPECT_EQ(std::vector<int>{4}, typed->getBreaks());
	delete copy;
}

TEST(GuiBasicWidgets, ConstructorFlagsAndColours) {
	struct Case {
		Widget* w;
		unsigned flags; // visible 1, enabled 2, tangible 4, inherit state 0x20, children tangible 0x40
		unsigned colour;
	} cases[] = {
	    {new Label(Rect(0, 0, 1, 1), nullptr), 0x03, 0},
	    {new Button(Rect(0, 0, 1, 1), nullptr), 0x07, 0xFFFFFFFF},
	    {new Checkbox(Rect(0, 0, 1, 1), nullptr), 0x07, 0xFFFFFFFF},
	    {new gui::Icon(Rect(0, 0, 1, 1), nullptr), 0x23, 0xFFFFFFFF},
	    {new gui::Image(Rect(0, 0, 1, 1), nullptr), 0x67, 0xFFFFFFFF},
	};
	for(const Case& c : cases) {
		// The flag bits are packed in the layout the table's comment gives, so a failure shows the
		// whole set as one number.
		const unsigned flags = (c.w->isVisible() ? 1 : 0) | (c.w->isEnabled() ? 2 : 0) | (c.w->isTangible() ? 4 : 0) |
		                       (c.w->isInheritState() ? 0x20 : 0) | (c.w->isChildrenTangible() ? 0x40 : 0);
		EXPECT_EQ(c.flags, flags) << c.w->getTypeName();
		EXPECT_EQ(c.colour, c.w->getColour()) << c.w->getTypeName();
		delete c.w;
	}
}
