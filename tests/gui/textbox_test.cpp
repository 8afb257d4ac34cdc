// Text boxes: editing keys, buffer growth, selection by keyboard and mouse, scrolling and the
// definition properties, measured with an image font whose glyphs are all 4 pixels wide.
#include "src/gui/textbox.h"

#include "src/gui/font.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include "base/src/input.h"
#include "tests/gui/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <memory>
#include <string>
#include <vector>

using gui::Textbox;

namespace {
// Glyph order passed to loadImageFont; the tests also type characters from it by index.
const char* const kGlyphs = "abcdefghijklmnopqrstuvwxyz";

// One row of 4x6 glyph boxes for a..z, so every character is 4 pixels wide
struct FixedFont {
	gui::Font font;
	gui::Skin skin;
	FixedFont() : skin(1) {
		// Same layout as in the tabbed pane tests: 131 x 8, with each glyph four lit columns wide
		// and six rows high.
		const int count = 26, width = 1 + count * 5, height = 8;
		std::vector<unsigned char> pixels(width * height, 0);
		for(int g = 0; g < count; ++g) {
			for(int y = 1; y < 7; ++y) {
				for(int x = 0; x < 4; ++x) pixels[y * width + 1 + g * 5 + x] = 1;
			}
		}
		font.loadImageFont(pixels.data(), width, height, 1, kGlyphs);
		skin.setFont(&font, 0, 5);
	}
};

// Counts the eventChanged and eventSubmit calls and keeps the text passed with the last change.
struct Counts {
	int changed = 0;
	int submitted = 0;
	std::string lastText;
};

// The handlers capture counts by reference, so counts must still exist whenever the box fires
// these events.
void watch(Textbox& box, Counts& counts) {
	box.eventChanged.bind([&counts](Textbox*, const char* text) {
		++counts.changed;
		counts.lastText = text;
	});
	box.eventSubmit.bind([&counts](Textbox*) { ++counts.submitted; });
}
} // namespace

TEST(Textbox, Construction) {
	FixedFont f;
	Textbox box(Rect(10, 20, 100, 12), &f.skin);
	EXPECT_STREQ("", box.getText());
	EXPECT_EQ(16, box.getCapacity());
	EXPECT_EQ(0, box.getCaret());
	const Rect& c = box.getCaretRect();
	EXPECT_EQ(10, c.x);
	EXPECT_EQ(20, c.y);
	EXPECT_EQ(1, c.w);
	EXPECT_EQ(6, c.h); // the height of 'x'
	Textbox plain(Rect(0, 0, 10, 10), nullptr);
	// With no skin there is no font to measure, and the caret is 16 high.
	EXPECT_EQ(16, plain.getCaretRect().h);
}

TEST(Textbox, TypingGrowsTheBufferOnceAtTheSixteenthCharacter) {
	FixedFont f;
	Textbox box(Rect(10, 20, 400, 12), &f.skin);
	Counts counts;
	watch(box, counts);
	testing_gui::startLogCapture();
	// The sixteenth character (i = 15) grows the buffer from 16 to 32, and the growth is logged
	// once. In every growth these tests check, the new capacity is the new length plus 16: 16 + 16
	// = 32 here, 21 + 16 = 37 and 40 + 16 = 56 later.
	for(int i = 0; i < 20; ++i) {
		box.onKey(0, kGlyphs[i], 0);
		EXPECT_EQ(i < 15 ? 16 : 32, box.getCapacity()) << "after character " << i + 1;
	}
	EXPECT_EQ("Resize buffer 32\n", testing_gui::endLogCapture());
	EXPECT_STREQ("abcdefghijklmnopqrst", box.getText());
	EXPECT_EQ(20, box.getCaret());
	// The caret sits at the box's x 10 plus 20 characters of 4 pixels.
	EXPECT_EQ(10 + 80, box.getCaretRect().x);
	EXPECT_EQ(20, counts.changed);
}

TEST(Textbox, Keys) {
	const struct {
		const char* name;
		int caret, selection;
		bool readOnly;
		int key;
		unsigned short character;
		int modifiers;
		const char* text;
		int expectCaret, expectSelection, changed, submitted;
	} cases[] = {
	    {"backspace", 3, 0, false, KEY_BACKSPACE, 8, 0, "abdef", 2, 0, 1, 0},
	    {"backspace at 0", 0, 0, false, KEY_BACKSPACE, 8, 0, "abcdef", 0, 0, 1, 0},
	    {"backspace selection", 4, -3, false, KEY_BACKSPACE, 8, 0, "aef", 1, 0, 1, 0},
	    {"backspace read-only", 3, 0, true, KEY_BACKSPACE, 8, 0, "abcdef", 3, 0, 1, 0},
	    {"delete", 3, 0, false, KEY_DELETE, 0, 0, "abcef", 3, 0, 1, 0},
	    {"delete at end", 6, 0, false, KEY_DELETE, 0, 0, "abcdef", 6, 0, 1, 0},
	    {"delete selection", 1, 2, false, KEY_DELETE, 0, 0, "adef", 1, 0, 1, 0},
	    {"delete read-only selection", 1, 2, true, KEY_DELETE, 0, 0, "abcdef", 1, 2, 1, 0},
	    {"enter", 3, 0, false, KEY_ENTER, 13, 0, "abcdef", 3, 0, 0, 1},
	    {"home", 3, 0, false, KEY_HOME, 0, 0, "abcdef", 0, 0, 0, 0},
	    {"shift home", 3, 0, false, KEY_HOME, 0, 2, "abcdef", 0, 3, 0, 0},
	    {"end", 3, 0, false, KEY_END, 0, 0, "abcdef", 6, 0, 0, 0},
	    {"shift end keeps the far end", 3, -2, false, KEY_END, 0, 2, "abcdef", 6, -5, 0, 0},
	    {"left", 3, 0, false, KEY_LEFT, 0, 0, "abcdef", 2, 0, 0, 0},
	    {"left at 0", 0, 0, false, KEY_LEFT, 0, 0, "abcdef", 0, 0, 0, 0},
	    {"shift left", 3, 0, false, KEY_LEFT, 0, 2, "abcdef", 2, 1, 0, 0},
	    {"right clears selection", 3, 2, false, KEY_RIGHT, 0, 0, "abcdef", 4, 0, 0, 0},
	    {"right at end", 6, 0, false, KEY_RIGHT, 0, 0, "abcdef", 6, 0, 0, 0},
	    {"character", 3, 0, false, KEY_X, 'x', 0, "abcxdef", 4, 0, 1, 0},
	    {"character replaces selection", 5, -3, false, KEY_X, 'x', 2, "abxf", 3, 0, 1, 0},
	    {"control character", 3, 0, false, KEY_TAB, 9, 0, "abcdef", 3, 0, 0, 0},
	    {"modifier 1", 3, 0, false, KEY_X, 'x', 1, "abcdef", 3, 0, 0, 0},
	    {"read-only character", 3, 0, true, KEY_X, 'x', 0, "abcdef", 3, 0, 0, 0},
	};
	FixedFont f;
	for(const auto& c : cases) {
		Textbox box(Rect(10, 20, 100, 12), &f.skin);
		box.setText("abcdef");
		box.select(c.caret, c.selection);
		box.setReadOnly(c.readOnly);
		Counts counts;
		watch(box, counts);
		// A negative selection reaches left of the caret, and the cases named shift pass modifier
		// 2. A backspace at 0, a delete at the end and a read-only backspace change no text, yet
		// each is still expected to fire eventChanged once.
		box.onKey(c.key, c.character, c.modifiers);
		EXPECT_STREQ(c.text, box.getText()) << c.name;
		EXPECT_EQ((int)strlen(c.text), box.getLength()) << c.name;
		EXPECT_EQ(c.expectCaret, box.getCaret()) << c.name;
		EXPECT_EQ(c.expectSelection, box.getSelectionLength()) << c.name;
		EXPECT_EQ(c.changed, counts.changed) << c.name;
		if(c.changed) {
			EXPECT_EQ(c.text, counts.lastText) << c.name;
		}
		EXPECT_EQ(c.submitted, counts.submitted) << c.name;
		// The caret rectangle follows the selection's left end and spans it
		const int left = c.expectSelection < 0 ? c.expectCaret + c.expectSelection : c.expectCaret;
		// For "backspace selection" the selection 4, -3 has its left end at 1, so the rectangle
		// starts at 10 + 4 and is 12 wide.
		const int width = c.expectSelection ? 4 * abs(c.expectSelection) : 1;
		EXPECT_EQ(10 + 4 * left, box.getCaretRect().x) << c.name;
		EXPECT_EQ(width, box.getCaretRect().w) << c.name;
	}
}

TEST(Textbox, SelectClampsAndCachesTheSelectedText) {
	const struct {
		int caret, selection;
		int expectCaret, expectSelection;
		const char* selected;
	} cases[] = {
	    {2, 3, 2, 3, "cde"}, {5, -3, 5, -3, "cde"}, {-4, 2, 0, 2, "ab"}, {9, -2, 6, -2, "ef"},
	    {4, 10, 4, 2, "ef"}, {2, -10, 2, -2, "ab"}, {3, 0, 3, 0, ""},
	};
	FixedFont f;
	for(const auto& c : cases) {
		Textbox box(Rect(10, 20, 100, 12), &f.skin);
		box.setText("abcdef");
		box.select(c.caret, c.selection);
		// The caret is clamped to 0..6 and the selection is cut so that it ends inside the text:
		// (9, -2) gives caret 6, and (4, 10) keeps only the 2 characters after 4.
		EXPECT_EQ(c.expectCaret, box.getCaret()) << c.caret << "," << c.selection;
		EXPECT_EQ(c.expectSelection, box.getSelectionLength()) << c.caret << "," << c.selection;
		EXPECT_STREQ(c.selected, box.getSelectedText()) << c.caret << "," << c.selection;
	}
	Textbox box(Rect(10, 20, 100, 12), &f.skin);
	box.setText("abcdef");
	box.select(1, 2);
	EXPECT_STREQ("bc", box.getSelectedText());
	box.select(3, 2);
	EXPECT_STREQ("de", box.getSelectedText()); // a moved selection drops the old text
}

TEST(Textbox, DraggingSelectsAndInsertionReplacesTheSelection) {
	const struct {
		int from, to;
		int expectCaret, expectSelection;
		const char* insert;
		const char* text;
		int capacity;
	} cases[] = {
	    {5, 2, 2, 3, "x", "abxfghij", 16},
	    {2, 5, 5, -3, "x", "abxfghij", 16},
	    {5, 2, 2, 3, "zzzzzzzzzzzzzz", "abzzzzzzzzzzzzzzfghij", 37},
	    {2, 5, 5, -3, "zzzzzzzzzzzzzz", "abzzzzzzzzzzzzzzfghij", 37},
	};
	FixedFont f;
	for(const auto& c : cases) {
		Textbox box(Rect(10, 20, 100, 12), &f.skin);
		box.setText("abcdefghij");
		const Point from(10 + 4 * c.from, 25), to(10 + 4 * c.to, 25);
		box.onMouseButton(from, 1, 0);
		EXPECT_EQ(c.from, box.getCaret());
		box.onMouseMove(from, to, 1);
		// Dragging back from 5 to 2 gives caret 2 with selection 3, and dragging forward gives
		// caret 5 with selection -3; either way the rectangle covers characters 2..5, at x 18 and
		// 12 wide.
		EXPECT_EQ(c.expectCaret, box.getCaret()) << c.from << "->" << c.to;
		EXPECT_EQ(c.expectSelection, box.getSelectionLength()) << c.from << "->" << c.to;
		EXPECT_EQ(10 + 8, box.getCaretRect().x);
		EXPECT_EQ(12, box.getCaretRect().w);
		testing_gui::startLogCapture();
		box.insertText(c.insert);
		testing_gui::endLogCapture();
		EXPECT_STREQ(c.text, box.getText()) << c.insert;
		EXPECT_EQ(2 + (int)strlen(c.insert), box.getCaret()) << c.insert;
		EXPECT_EQ(0, box.getSelectionLength());
		// The three selected characters are replaced, so "x" gives 10 - 3 + 1 = 8 characters; the
		// 14-character insert gives 21, which needs growth to 37.
		EXPECT_EQ(c.capacity, box.getCapacity()) << c.insert;
	}
}

TEST(Textbox, PressPicksTheNearestCharacterBoundary) {
	const struct {
		int x, index;
	} cases[] = {
	    {-30, 0}, {0, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {22, 6}, {23, 6}, {500, 6},
	};
	FixedFont f;
	for(const auto& c : cases) {
		Textbox box(Rect(10, 20, 100, 12), &f.skin);
		box.setText("abcdef");
		// Presses land on the nearest boundary: x 1 is nearer 0, x 2 is halfway and gives 1, x 6
		// gives 2, x 22 gives 6, and presses left of or past the text clamp to 0 and 6.
		box.onMouseButton(Point(10 + c.x, 25), 1, 0);
		EXPECT_EQ(c.index, box.getCaret()) << "x " << c.x;
		EXPECT_EQ(c.index, box.charIndexAt(c.x)) << "x " << c.x;
	}
	// Other buttons leave the caret alone
	Textbox box(Rect(10, 20, 100, 12), &f.skin);
	box.setText("abcdef");
	// Button 2 and a move with buttons 3 are ignored, so the caret stays at 6, where setText left
	// it.
	box.onMouseButton(Point(10, 25), 2, 0);
	box.onMouseMove(Point(10, 25), Point(14, 25), 3);
	EXPECT_EQ(6, box.getCaret());
	EXPECT_EQ(0, box.getSelectionLength());
}

TEST(Textbox, ScrollingKeepsTheCaretInView) {
	FixedFont f;
	Textbox box(Rect(10, 20, 40, 12), &f.skin); // ten glyphs wide
	box.setText("abcdefghijklmnopqrst");        // 80 pixels
	const struct {
		int key;
		int scroll, caretX;
	} steps[] = {
	    {KEY_END, 80 - 39, 49}, // the caret stops at the box's last pixel
	    {KEY_LEFT, 80 - 39, 45}, {KEY_HOME, 0, 10}, {KEY_RIGHT, 0, 14}, {KEY_END, 80 - 39, 49},
	};
	box.onKey(KEY_HOME, 0, 0);
	// Scrolling by 80 - 39 = 41 puts the caret at the text end on x 10 + 80 - 41 = 49, and HOME
	// scrolls back to 0.
	for(const auto& s : steps) {
		box.onKey(s.key, 0, 0);
		EXPECT_EQ(s.scroll, box.getScroll()) << s.key;
		EXPECT_EQ(s.caretX, box.getCaretRect().x) << s.key;
	}
	// A press at the box's left edge lands on the first visible character boundary
	box.onMouseButton(Point(10, 25), 1, 0);
	// After the last END the scroll is 41, so local x 0 maps to text x 41, whose nearest boundary
	// is 10.
	EXPECT_EQ(10, box.getCaret());
	// Moving the box carries the caret rectangle along
	box.setPosition(30, 40);
	// The caret x is the box's x plus 40 for ten characters, minus the scroll.
	EXPECT_EQ(box.getRect().x + 4 * 10 - box.getScroll(), box.getCaretRect().x);
	EXPECT_EQ(40, box.getCaretRect().y);
}

TEST(Textbox, SetTextAndProperties) {
	FixedFont f;
	Textbox box(Rect(10, 20, 400, 12), &f.skin);
	Counts counts;
	watch(box, counts);
	gui::PropertyMap properties;
	properties["text"] = "hello";
	properties["readonly"] = "1";
	// Only the first character of the value is used as the password character.
	properties["password"] = "*#";
	box.initialise(nullptr, properties);
	EXPECT_STREQ("hello", box.getText());
	EXPECT_TRUE(box.isReadOnly());
	EXPECT_EQ('*', box.getPasswordChar());
	// The text set by initialise puts the caret at its end.
	EXPECT_EQ(5, box.getCaret());
	box.setReadOnly(false);
	box.select(1, 2);
	const std::string longText(40, 'q');
	box.setText(longText.c_str());
	EXPECT_EQ(longText, box.getText());
	EXPECT_EQ(56, box.getCapacity());
	EXPECT_EQ(0, box.getSelectionLength());
	EXPECT_EQ(40, box.getCaret());
	box.setText(nullptr);
	EXPECT_STREQ("", box.getText());
	EXPECT_EQ(0, box.getCaret());
	EXPECT_EQ(10, box.getCaretRect().x);
	EXPECT_EQ(56, box.getCapacity()); // the buffer never shrinks
	// Neither initialise nor setText fires eventChanged; only edits made through keys or insertion
	// are counted.
	EXPECT_EQ(0, counts.changed);
}

TEST(Textbox, ThroughTheRoot) {
	FixedFont f;
	gui::Root root(400, 300);
	Textbox* box = new Textbox(Rect(10, 20, 100, 12), &f.skin);
	root.getRootWidget()->add(box);
	box->setText("abcdefghij");
	Counts counts;
	watch(*box, counts);
	int keys = 0;
	box->eventKey.bind([&keys](gui::Widget*, int, unsigned short, int) { ++keys; });

	// Press at index 5 takes the focus; dragging to index 2 selects back to the press
	root.mouseEvent(Point(30, 25), 0, 0);
	root.mouseEvent(Point(30, 25), 1, 0);
	EXPECT_TRUE(box->hasFocus());
	// Moving to x 18, local 8, selects back to index 2 while the button is held.
	root.mouseEvent(Point(18, 25), 1, 0);
	root.mouseEvent(Point(18, 25), 0, 0);
	EXPECT_EQ(2, box->getCaret());
	EXPECT_EQ(3, box->getSelectionLength());

	const struct {
		int modifiers, key;
		unsigned short character;
		const char* text;
		int caret, selection;
	} steps[] = {
	    {2, KEY_END, 0, "abcdefghij", 10, -5}, // shift keeps the far end of the selection
	    {2, KEY_Z, 'Z', "abcdeZ", 6, 0},       // shifted characters are typed
	    {1, KEY_Q, 'q', "abcdeZ", 6, 0},       // with modifier 1 they are not
	    {0, KEY_HOME, 0, "abcdeZ", 0, 0},
	};
	// The modifiers are set on the root before each key, and the root passes them to the focused
	// box.
	for(const auto& s : steps) {
		root.setModifiers(s.modifiers);
		root.keyEvent(s.key, s.character);
		EXPECT_STREQ(s.text, box->getText()) << s.key;
		EXPECT_EQ(s.caret, box->getCaret()) << s.key;
		EXPECT_EQ(s.selection, box->getSelectionLength()) << s.key;
	}
	// eventKey fires for all four keys, including the one that typed nothing.
	EXPECT_EQ(4, keys);
	// Only the shifted Z changed the text; it replaced the five selected characters.
	EXPECT_EQ(1, counts.changed);
}

TEST(Textbox, DraggingPastTheRightEdgeScrollsTheSelectionEndIntoView) {
	FixedFont f;
	Textbox box(Rect(10, 20, 40, 12), &f.skin);
	box.setText("abcdefghijklmnopqrst");
	box.onKey(KEY_HOME, 0, 0);
	box.onMouseButton(Point(10, 25), 1, 0);
	// Local x 39 is nearest boundary 10 (39 / 4 = 9.75), so all 40 pixels of text are selected; a
	// scroll of 1 brings the end into the box, and the rectangle starts at 10 + 0 - 1 = 9.
	box.onMouseMove(Point(10, 25), Point(49, 25), 1);
	EXPECT_EQ(10, box.getCaret());
	EXPECT_EQ(-10, box.getSelectionLength());
	EXPECT_EQ(1, box.getScroll());
	EXPECT_EQ(9, box.getCaretRect().x);
	EXPECT_EQ(40, box.getCaretRect().w);
	EXPECT_STREQ("abcdefghij", box.getSelectedText());
}

namespace {
// Records what a box draws; text advances the pen 4 pixels a character like the fixed font
class Recorder : public gui::Renderer {
public:
	// Each draw call is appended as a line of text so the tests can compare the whole sequence.
	std::vector<std::string> calls;
	static std::string str(const Rect& r) {
		return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
	}
	void drawSkin(const gui::Skin*, const Rect& r, unsigned, int, const char*) override {
		calls.push_back("skin " + str(r));
	}
	Point drawText(const Point& p, const char* text, const gui::Skin*, int) override {
		calls.push_back("text " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + text);
		// Returns the pen moved 4 pixels per character, as the fixed font would.
		return Point(p.x + 4 * (int)strlen(text), p.y);
	}
	void drawRect(const Rect& r, unsigned colour) override {
		char c[16];
		// The colour is written as eight hex digits, for example 80ffff00.
		snprintf(c, sizeof(c), "%08x", colour);
		calls.push_back("rect " + str(r) + " " + c);
	}
	void pushClip(const Rect& r) override { calls.push_back("clip " + str(r)); }
	void popClip() override { calls.push_back("pop"); }
};

// The caret's clock, driven by the tests
unsigned fakeNow = 0;
unsigned fakeClock() { return fakeNow; }
} // namespace

TEST(Textbox, CaretBlinksOnWallTimeNotProcessorTime) {
	FixedFont f;
	Recorder* recorder = new Recorder;
	gui::Root root(400, 300, recorder);
	Textbox* box = new Textbox(Rect(10, 20, 40, 12), &f.skin);
	root.getRootWidget()->add(box);
	box->setText("abc");
	box->setFocus();
	Textbox::setClock(fakeClock);
	// The caret shows in even periods and hides in odd ones: P - 1 is still period 0 and shown, P
	// starts period 1 and hides it, and 7 * P + 3 falls in period 7 and is hidden.
	const unsigned P = Textbox::BLINK_PERIOD;
	const struct {
		unsigned now;
		bool shown;
	} cases[] = {{0, true}, {P - 1, true}, {P, false}, {2 * P - 1, false}, {2 * P, true}, {7 * P + 3, false}};
	for(const auto& c : cases) {
		fakeNow = c.now;
		recorder->calls.clear();
		box->draw();
		bool caret = false;
		// With no selection, a rect call can only be the caret, so any call starting "rect "
		// counts as the caret shown.
		for(const std::string& call : recorder->calls) caret = caret || call.rfind("rect ", 0) == 0;
		EXPECT_EQ(c.shown, caret) << c.now;
	}
	// Setting null restores the steady clock, so readings no longer come from fakeNow and two
	// successive readings do not decrease.
	Textbox::setClock(nullptr);
	const unsigned a = Textbox::milliseconds(), b = Textbox::milliseconds();
	EXPECT_LE(a, b) << "the steady clock is back";
}

TEST(Textbox, Drawing) {
	FixedFont f;
	Recorder* recorder = new Recorder;
	gui::Root root(400, 300, recorder);
	Textbox* box = new Textbox(Rect(10, 20, 40, 12), &f.skin);
	root.getRootWidget()->add(box);
	box->setText("abcdefghijklmnopqrst");

	const struct {
		const char* what;
		int caret, selection;
		bool focus, blinkOn;
		std::vector<std::string> calls;
	} cases[] = {
	    {"selection in three runs",
	     1,
	     2,
	     false,
	     false,
	     {"skin 10,20,40,12", "clip 10,20,40,12", "rect 14,20,8,6 80ffff00", "text 10,20 a", "text 14,20 bc",
	      "text 22,20 defghijklmnopqrst", "pop"}},
	    {"selection from the start",
	     0,
	     3,
	     false,
	     false,
	     {"skin 10,20,40,12", "clip 10,20,40,12", "rect 10,20,12,6 80ffff00", "text 10,20 abc",
	      "text 22,20 defghijklmnopqrst", "pop"}},
	    {"no focus, no caret",
	     3,
	     0,
	     false,
	     true,
	     {"skin 10,20,40,12", "clip 10,20,40,12", "text 10,20 abcdefghijklmnopqrst", "pop"}},
	    {"caret blinking on",
	     3,
	     0,
	     true,
	     true,
	     {"skin 10,20,40,12", "clip 10,20,40,12", "text 10,20 abcdefghijklmnopqrst", "rect 22,20,1,6 80ffff00", "pop"}},
	    {"caret blinking off",
	     3,
	     0,
	     true,
	     false,
	     {"skin 10,20,40,12", "clip 10,20,40,12", "text 10,20 abcdefghijklmnopqrst", "pop"}},
	    {"scrolled to the end",
	     20,
	     0,
	     true,
	     true,
	     {"skin 10,20,40,12", "clip 10,20,40,12", "text -31,20 abcdefghijklmnopqrst", "rect 49,20,1,6 80ffff00",
	      "pop"}},
	};
	Textbox::setClock(fakeClock);
	for(const auto& c : cases) {
		// Clearing first means each case's selection is set from a known state.
		box->select(0, 0);
		box->select(c.caret, c.selection);
		if(c.focus)
			box->setFocus();
		else
			root.getRootWidget()->setFocus();
		recorder->calls.clear();
		// 6 * P + 1 falls in an even period, where the caret shows; 7 * P falls in an odd one,
		// where it hides.
		fakeNow = c.blinkOn ? 3 * 2 * Textbox::BLINK_PERIOD + 1 : 3 * 2 * Textbox::BLINK_PERIOD + Textbox::BLINK_PERIOD;
		box->draw();
		// A selection is drawn as a rect before the text, and the text is split into runs before,
		// inside and after it; the caret rect comes after the text, and at the end of the text the
		// text starts at 10 - 41 = -31.
		EXPECT_EQ(c.calls, recorder->calls) << c.what;
	}
	Textbox::setClock(nullptr);
	box->setVisible(false);
	recorder->calls.clear();
	// A hidden box draws nothing at all, not even its skin or clip.
	box->draw();
	EXPECT_TRUE(recorder->calls.empty());
}
