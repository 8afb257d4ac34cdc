// Putting values into widgets: each widget kind takes the part of a value it can show, and
// other widgets are left alone.
#include "src/gui/any.h"

#include "src/gui/button.h"
#include "src/gui/icon.h"
#include "src/gui/iconlist.h"
#include "src/gui/label.h"
#include "src/gui/string.h"
#include "src/gui/textbox.h"
#include "tests/gui/log_capture.h"

#include <gtest/gtest.h>

#include <string>

using gui::Any;

// Every widget starts with "old", so a value with no text shows as an emptied caption rather than
// a kept one.
TEST(SetWidgetValue, TextGoesToLabelsButtonsAndTextBoxes) {
	const struct {
		const char* what;
		Any value;
		const char* text;
	} cases[] = {
	    {"const char*", Any("dig"), "dig"},
	    {"string", Any(gui::String("haul")), "haul"},
	    {"empty string", Any(gui::String()), ""},
	    {"int", Any(42), ""}, // no text: shown as empty
	    {"empty", Any(), ""},
	};
	for(const auto& c : cases) {
		gui::Label label(Rect(0, 0, 50, 10), nullptr, "old");
		gui::Button button(Rect(0, 0, 50, 10), nullptr, "old");
		gui::Textbox box(Rect(0, 0, 50, 10), nullptr);
		box.setText("old");
		gui::setWidgetValue(&label, c.value);
		gui::setWidgetValue(&button, c.value);
		gui::setWidgetValue(&box, c.value);
		EXPECT_STREQ(c.text, label.getCaption()) << c.what;
		EXPECT_STREQ(c.text, button.getCaption()) << c.what;
		EXPECT_STREQ(c.text, box.getText()) << c.what;
		// A text value never selects a button.
		EXPECT_FALSE(button.isSelected()) << c.what;
	}
	// A button's caption lands in its text part when it has one
	gui::Button button(Rect(0, 0, 50, 10), nullptr, "");
	gui::Label* part = new gui::Label(Rect(0, 0, 50, 10), nullptr, "");
	part->setName("_text");
	part->setTemplatePart();
	button.add(part);
	// initialise runs after the "_text" part is added, so the button can use that part for its
	// caption.
	button.initialise(nullptr, gui::PropertyMap());
	gui::setWidgetValue(&button, Any("build"));
	EXPECT_STREQ("build", part->getCaption());
}

// Only a bool sets the check state. Every other value, including the string "True" and the int 1,
// clears a box that was checked. The caption is never touched.
TEST(SetWidgetValue, CheckboxesTakeOnlyBools) {
	const struct {
		Any value;
		bool before, after;
	} cases[] = {
	    {Any(true), false, true}, {Any(false), true, false}, {Any("True"), true, false},
	    {Any(1), true, false},    {Any(), true, false},
	};
	for(const auto& c : cases) {
		gui::Checkbox box(Rect(0, 0, 10, 10), nullptr, "caption");
		box.setChecked(c.before);
		gui::setWidgetValue(&box, c.value);
		EXPECT_EQ(c.after, box.isSelected()) << anyToString(c.value);
		EXPECT_STREQ("caption", box.getCaption()) << anyToString(c.value);
	}
}

// A name is looked up in the list and an int is used as an index. An empty value or a bool leaves
// no icon (-1).
TEST(SetWidgetValue, IconsTakeNamesOrIndexes) {
	gui::IconList list;
	list.add("dig", Rect(0, 0, 16, 16));
	list.add("haul", Rect(16, 0, 16, 16));
	list.add("fight", Rect(32, 0, 16, 16));
	const struct {
		const char* what;
		Any value;
		int icon;
	} cases[] = {
	    {"string name", Any(gui::String("fight")), 2},
	    {"const char* name", Any("haul"), 1},
	    {"index", Any(1), 1},
	    {"empty", Any(), -1},
	    {"bool", Any(true), -1},
	};
	for(const auto& c : cases) {
		gui::Icon icon(Rect(0, 0, 16, 16), nullptr);
		// Each icon starts on icon 0, so a result of -1 shows the value changed it.
		icon.setIcon(&list, 0);
		gui::setWidgetValue(&icon, c.value);
		EXPECT_EQ(c.icon, icon.getIcon()) << c.what;
	}
	// An unknown name logs and selects nothing rather than failing
	gui::Icon icon(Rect(0, 0, 16, 16), nullptr);
	icon.setIcon(&list, 0);
	testing_gui::startLogCapture();
	gui::setWidgetValue(&icon, Any("swim"));
	EXPECT_FALSE(testing_gui::endLogCapture().empty());
	EXPECT_EQ(-1, icon.getIcon());
}

TEST(SetWidgetValue, OtherWidgetsAreLeftAlone) {
	// The name and selection are checked to show that neither a text nor a bool value touches a
	// plain widget.
	gui::Widget plain(Rect(0, 0, 10, 10), nullptr);
	plain.setName("plain");
	gui::setWidgetValue(&plain, Any("text"));
	gui::setWidgetValue(&plain, Any(true));
	EXPECT_STREQ("plain", plain.getName().c_str());
	EXPECT_FALSE(plain.isSelected());
	// A null widget is accepted without a crash.
	gui::setWidgetValue(nullptr, Any("text"));
}
