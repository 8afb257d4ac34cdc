// Spin boxes with a real text box part, typed into through a root.
#include "base/src/input.h"
#include "src/gui/button.h"
#include "src/gui/root.h"
#include "src/gui/spinbox.h"
#include "src/gui/textbox.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gui::Button;
using gui::Textbox;
using gui::Widget;

namespace {

// Unlike the scroll pane helper, this one does not restore the position, because the fixture
// places each part with add(w, x, y).
template <class T> T* part(T* w, const char* name) {
	w->setName(name);
	w->setTemplatePart();
	return w;
}

// A box at (0, 0) 100 by 20: the text part on the left, "_inc" and "_dec" on the right
template <class Box, class Value> struct Fixture {
	// Declared first, so the root exists before the box is built and added to its root widget.
	gui::Root root{400, 300};
	Box* box;
	Textbox* text;
	std::vector<Value> changes;

	explicit Fixture(gui::PropertyMap props = gui::PropertyMap()) {
		box = new Box(Rect(0, 0, 100, 20), nullptr);
		text = part(new Textbox(Rect(0, 0, 80, 20), nullptr), "_text");
		box->add(text, 0, 0);
		box->add(part(new Button(Rect(0, 0, 20, 10), nullptr), "_inc"), 80, 0);
		box->add(part(new Button(Rect(0, 0, 20, 10), nullptr), "_dec"), 80, 10);
		root.getRootWidget()->add(box);
		// initialise runs after all three parts are added, so the box can find them by name.
		box->initialise(&root, props);
		// Bound after initialise, so a starting value from the properties is not recorded as a
		// change.
		box->eventChanged.bind([this](Box* b, Value v) {
			EXPECT_EQ(box, b);
			changes.push_back(v);
		});
	}
	void type(const char* characters) {
		text->setFocus();
		// The key code is always KEY_A; the character argument carries the symbol being typed.
		for(const char* c = characters; *c; ++c) root.keyEvent(KEY_A, (unsigned short)*c);
	}
	void enter() { root.keyEvent(KEY_ENTER, 13); }
	// Moves with no button, presses button 1, then releases, all at one point.
	void click(const Point& p) {
		root.mouseEvent(p, 0, 0);
		root.mouseEvent(p, 1, 0);
		root.mouseEvent(p, 0, 0);
	}
};

} // namespace

// Only digits pass the filter, and '-' only as the first character, so "4-2" shows "42" and "1.5"
// shows "15". The default range tops out at 100. Submitting "0" matches the current value, so no
// change is reported.
TEST(GuiSpinbox, TypingIsFilteredAndCommittedOnSubmit) {
	struct Case {
		const char* typed;
		const char* shownBeforeSubmit;
		int value;
		const char* shown;
		std::vector<int> changes;
	} cases[] = {
	    {"12a3", "123", 100, "100", {100}}, // clamped to the range
	    {"42", "42", 42, "42", {42}},
	    {"-", "-", 0, "0", {}}, // nothing parsed: unchanged, text rewritten only by
	                            // setValue
	    {"4-2", "42", 42, "42", {42}},
	    {"1.5", "15", 15, "15", {15}},
	    {"0", "0", 0, "0", {}},
	    {"99999999999999999999", "99999999999999999999", 100, "100", {100}}, // too big for any integer
	};
	for(const Case& c : cases) {
		Fixture<gui::Spinbox, int> f;
		f.text->setText("");
		f.type(c.typed);
		EXPECT_STREQ(c.shownBeforeSubmit, f.text->getText()) << c.typed;
		// Typing alone never changes the value; only submitting does.
		EXPECT_EQ(0, f.box->getValue());
		f.enter();
		EXPECT_EQ(c.value, f.box->getValue()) << c.typed;
		// The text is checked only when a change was reported; otherwise it may still show what
		// was typed.
		if(!c.changes.empty()) {
			EXPECT_STREQ(c.shown, f.text->getText()) << c.typed;
		}
		EXPECT_EQ(c.changes, f.changes) << c.typed;
	}
}

// The value goes from 5 to 6, then to 7. The third click finds it at the maximum and reports
// nothing. The lower button then gives 6. A wheel delta of -2 lowers the value by 2, from 6 to 4.
TEST(GuiSpinbox, ButtonsWheelFocusLossAndRange) {
	gui::PropertyMap props;
	props["value"] = "5";
	props["min"] = "-3";
	props["max"] = "7";
	Fixture<gui::Spinbox, int> f(props);
	EXPECT_EQ(5, f.box->getValue());
	EXPECT_STREQ("5", f.text->getText());
	f.click(Point(90, 5)); // inc
	f.click(Point(90, 5));
	f.click(Point(90, 5)); // already at max
	EXPECT_EQ(7, f.box->getValue());
	f.click(Point(90, 15)); // dec
	EXPECT_EQ(6, f.box->getValue());
	EXPECT_EQ((std::vector<int>{6, 7, 6}), f.changes);
	EXPECT_TRUE(f.text->onMouseWheel(-2));
	EXPECT_EQ(4, f.box->getValue());

	f.text->setText("");
	f.type("-9");
	f.root.mouseEvent(Point(300, 200), 1, 0); // a press elsewhere takes the focus away
	// Losing focus commits the typed -9, which is clamped to the minimum -3.
	EXPECT_EQ(-3, f.box->getValue());
	EXPECT_STREQ("-3", f.text->getText());
	f.box->setRange(0, 2);
	// A new range clamps the current value and rewrites the text.
	EXPECT_EQ(0, f.box->getValue());
	EXPECT_STREQ("0", f.text->getText());
}

TEST(GuiSpinbox, WithoutATextPartTheValueStillWorks) {
	gui::Spinbox box(Rect(0, 0, 10, 10), nullptr);
	box.initialise(nullptr, gui::PropertyMap());
	box.setValue(250);
	// Without the properties, 250 is clamped to 100 and 1e12 to 100000000.
	EXPECT_EQ(100, box.getValue());
	gui::SpinboxFloat floats(Rect(0, 0, 10, 10), nullptr);
	floats.initialise(nullptr, gui::PropertyMap());
	floats.setValue(1e12f);
	EXPECT_EQ(100000000.0f, floats.getValue());
}

// One '.' and one leading '-' pass the filter, so "-1.2.5" becomes "-1.25" and "x.5" becomes ".5".
// "-" alone parses to nothing: the value stays 0 and the text is left as typed.
TEST(GuiSpinboxFloat, TypingStepsAndWheelRounding) {
	struct Case {
		const char* typed;
		const char* shownBeforeSubmit;
		float value;
		const char* shown;
	} cases[] = {
	    {"1.25", "1.25", 1.25f, "1.25"},
	    {"-1.2.5", "-1.25", -1.25f, "-1.25"},
	    {"x.5", ".5", 0.5f, "0.5"},
	    {"-", "-", 0.0f, "-"},
	};
	for(const Case& c : cases) {
		Fixture<gui::SpinboxFloat, float> f;
		f.text->setText("");
		f.type(c.typed);
		EXPECT_STREQ(c.shownBeforeSubmit, f.text->getText()) << c.typed;
		f.enter();
		EXPECT_EQ(c.value, f.box->getValue()) << c.typed;
		EXPECT_STREQ(c.shown, f.text->getText()) << c.typed;
	}

	gui::PropertyMap props;
	props["value"] = "0.3";
	props["step"] = "0.5";
	Fixture<gui::SpinboxFloat, float> f(props);
	// The wheel moves by 0.1, not the 0.5 "step", taking 0.3 to 0.4. The text shows "0.4", so the
	// value is rounded for display.
	f.text->onMouseWheel(1);
	EXPECT_STREQ("0.4", f.text->getText());
	EXPECT_EQ(0.4f, f.box->getValue());
	f.text->onMouseWheel(-1);
	f.text->onMouseWheel(-1);
	EXPECT_STREQ("0.2", f.text->getText());
	// The increase button uses the 0.5 step, taking 0.2 to 0.7.
	f.click(Point(90, 5));
	EXPECT_STREQ("0.7", f.text->getText());
	f.box->setSteps(2.0f, 1.0f);
	// After setSteps(2.0f, 1.0f) the decrease button moves by 2.0, taking 0.7 to -1.3.
	f.click(Point(90, 15));
	EXPECT_STREQ("-1.3", f.text->getText());
	f.box->setRange(0.0f, 1.0f);
	// The new range clamps -1.3 up to 0.
	EXPECT_EQ(0.0f, f.box->getValue());
}
