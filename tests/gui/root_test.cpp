/*
 * Tests how gui::Root routes pointer, key and wheel input, and how it builds widgets from
 * templates and skins. The Screen fixture builds a tree of root widget, panel and two buttons, and
 * records every delivered event as text in one shared log. Each test drives the root with
 * mouseEvent or keyEvent, drains the log with events(), and compares the string along with hover
 * and focus. The last two tests use a bare root to check createWidget against named templates, a
 * skin, an unknown type and a registered subclass, including the log messages written on failure
 * or type mismatch.
 */
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include "src/gui/widget.h"
#include "tests/gui/log_capture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gui::Root;
using gui::Widget;

namespace {

// A screen with two buttons side by side that write every event they receive into one log
class Screen : public testing::Test {
protected:
	Screen() : root(200, 100) {
		// The root widget and the panel get the same setTangible arguments. The first test relies
		// on this: a press at (80, 80), inside the panel but off both buttons, reaches no widget
		// and only clears focus.
		root.getRootWidget()->setTangible(false, true);
		panel = add(root.getRootWidget(), "panel", Rect(0, 0, 200, 100));
		panel->setTangible(false, true);
		// a spans x 10..60 and b spans x 100..150, both over y 10..60. A screen point becomes
		// local by subtracting (10, 10) or (100, 10).
		a = add(panel, "a", Rect(10, 10, 50, 50));
		b = add(panel, "b", Rect(100, 10, 50, 50));
	}

	Widget* add(Widget* parent, const char* name, const Rect& r) {
		Widget* w = new Widget(r, nullptr);
		w->setName(name);
		parent->add(w);
		// Every delegate logs its widget's name first, so the log shows which widget got each
		// event and the order across widgets.
		w->eventMouseDown.bind([this](Widget* w, const Point& p, int b) { note(w, "down", p, b); });
		w->eventMouseUp.bind([this](Widget* w, const Point& p, int b) { note(w, "up", p, b); });
		w->eventMouseMove.bind([this](Widget* w, const Point& p, int b) { note(w, "move", p, b); });
		w->eventMouseEnter.bind([this](Widget* w) { log.push_back(std::string(w->getName()) + " enter"); });
		w->eventMouseExit.bind([this](Widget* w) { log.push_back(std::string(w->getName()) + " exit"); });
		w->eventGainedFocus.bind([this](Widget* w) { log.push_back(std::string(w->getName()) + " focus"); });
		w->eventLostFocus.bind([this](Widget* w) { log.push_back(std::string(w->getName()) + " blur"); });
		w->eventKey.bind([this](Widget* w, int key, unsigned short c, int m) {
			log.push_back(std::string(w->getName()) + " key " + std::to_string(key) + " " + std::to_string(c) + " " +
			              std::to_string(m));
		});
		return w;
	}
	// Pointer events are written as name, kind, local x,y and button mask, for example "a down
	// 10,20 1".
	void note(Widget* w, const char* what, const Point& p, int buttons) {
		log.push_back(std::string(w->getName()) + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
		              " " + std::to_string(buttons));
	}
	// Joins the log with "; " and empties it, so each call returns only what happened since the
	// previous call. Tests also call it just to discard earlier events.
	std::string events() {
		std::string out;
		for(const std::string& e : log) out += (out.empty() ? "" : "; ") + e;
		log.clear();
		return out;
	}

	Root root;
	Widget* panel;
	Widget* a;
	Widget* b;
	// Entries appear in delivery order.
	std::vector<std::string> log;
};

} // namespace

TEST_F(Screen, PressFocusesBeforeTheButtonEventAndAPressOnNothingClearsTheFocus) {
	struct Step {
		Point p;
		int buttons;
		const char* events;
		const char* focus;
	} steps[] = {
	    {Point(20, 30), 0, "a enter", ""},
	    {Point(20, 30), 1, "a focus; a down 10,20 1", "a"},
	    {Point(20, 30), 0, "a up 10,20 1", "a"},
	    {Point(120, 30), 0, "a move 110,20 0; a exit; b enter", "a"},
	    {Point(120, 30), 4, "a blur; b focus; b down 20,20 4", "b"},
	    {Point(120, 30), 0, "b up 20,20 4", "b"},
	    {Point(80, 80), 0, "b move -20,70 0; b exit", "b"},
	    {Point(80, 80), 1, "b blur", ""},
	};
	// Each step sends one mouse state, then checks the events it caused and the focus afterwards.
	// In step 4 the pointer moves from a to (120, 30): a still gets the move in its own
	// coordinates (110, 20) before its exit, and then b enters. The release in step 3 reports mask
	// 1, the press's mask, not the 0 just passed.
	for(const Step& s : steps) {
		root.mouseEvent(s.p, s.buttons, 0);
		EXPECT_EQ(s.events, events()) << s.p.x << "," << s.p.y << " " << s.buttons;
		EXPECT_STREQ(s.focus, root.getFocusWidget() ? root.getFocusWidget()->getName().c_str() : "");
	}
	EXPECT_EQ(nullptr, root.getHoverWidget());
}

TEST_F(Screen, ThePressedWidgetKeepsThePointerUntilRelease) {
	root.mouseEvent(Point(20, 20), 0, 0);
	root.mouseEvent(Point(20, 20), 1, 0);
	events();
	root.mouseEvent(Point(120, 20), 1, 0); // dragged over b: no enter while held
	// While the button is held, moves still go to a in a's coordinates: (120, 20) minus (10, 10)
	// is 110,10.
	EXPECT_EQ("a move 110,10 1", events());
	EXPECT_EQ(a, root.getHoverWidget());
	root.mouseEvent(Point(120, 20), 0, 0); // released over b
	// The release is delivered to a, and then the hover is retested at the same point, giving a
	// exit and b enter.
	EXPECT_EQ("a up 110,10 1; a exit; b enter", events());
	EXPECT_EQ(b, root.getHoverWidget());
}

TEST_F(Screen, DisabledWidgetsGetNoButtonsOrKeys) {
	root.mouseEvent(Point(20, 20), 0, 0);
	root.mouseEvent(Point(20, 20), 1, 0);
	root.mouseEvent(Point(20, 20), 0, 0);
	events();
	// a has focus from the click above. The expected modifier value 5 shows that the first and
	// third flags map to bits 1 and 4.
	root.setModifiers(true, false, true, false);
	root.keyEvent(67, 13);
	EXPECT_EQ("a key 67 13 5", events());
	// Once a is disabled, neither the key nor the press reaches it, and no other widget logs
	// anything.
	a->setEnabled(false);
	root.keyEvent(67, 13);
	root.mouseEvent(Point(20, 20), 1, 0);
	EXPECT_EQ("", events());
}

TEST_F(Screen, KeysFollowAFocusThatMovesDuringTheKey) {
	class Jumper : public Widget {
	public:
		Jumper(Widget* next) : Widget(Rect(0, 0, 5, 5), nullptr), next(next) {}
		// Focus moves during key delivery. The expected log shows the key then goes to the new
		// focus b, after its focus event. Jumper logs nothing because no delegates are bound on
		// it.
		void onKey(int, unsigned short, int) override { next->setFocus(); }
		Widget* next;
	};
	Jumper* jumper = new Jumper(b);
	panel->add(jumper);
	jumper->setFocus();
	events();
	root.keyEvent(64, 9);
	EXPECT_EQ("b focus; b key 64 9 0", events());
	root.getRootWidget()->setFocus();
	events();
	root.keyEvent(64, 9); // the root widget has no key delegate
	EXPECT_EQ("", events());
}

TEST_F(Screen, WheelClimbsToTheFirstWidgetThatHandlesIt) {
	// inner sits at a's (5, 5), so it covers screen 15..25 and the point (17, 17) hovers it.
	Widget* inner = add(a, "inner", Rect(5, 5, 10, 10));
	std::vector<std::string> wheels;
	auto wheel = [&wheels](Widget* w, int delta) {
		wheels.push_back(std::string(w->getName()) + " " + std::to_string(delta));
	};
	panel->eventMouseWheel.bind(wheel);
	root.mouseEvent(Point(17, 17), 0, 0);
	EXPECT_EQ(inner, root.getHoverWidget());
	// Neither inner nor a has a wheel delegate, so the delta climbs to panel.
	root.mouseEvent(Point(17, 17), 0, -2); // inner and a do not handle it
	a->eventMouseWheel.bind(wheel);
	root.mouseEvent(Point(17, 17), 0, 3);
	a->eventMouseWheel.reset();
	a->setEnabled(false); // a disabled widget on the way stops the walk
	root.mouseEvent(Point(17, 17), 0, 1);
	// The third wheel (+1) reaches nobody: the walk does not get past the disabled a to panel.
	EXPECT_EQ((std::vector<std::string>{"panel -2", "a 3"}), wheels);
}

TEST_F(Screen, ChangedTreeIsRetestedWithoutMovement) {
	root.mouseEvent(Point(20, 20), 0, 0);
	events();
	// cover is added after a and overlaps it at (20, 20); the expected hover shows that cover wins
	// the hit test.
	Widget* cover = add(panel, "cover", Rect(0, 0, 100, 100));
	root.mouseEvent(Point(20, 20), 0, 0);
	EXPECT_EQ("a exit; cover enter", events());
	EXPECT_EQ(cover, root.getHoverWidget());
	EXPECT_TRUE(panel->remove(cover)); // detaching releases the hover silently
	EXPECT_EQ(nullptr, root.getHoverWidget());
	// After removal the test deletes cover itself.
	delete cover;
}

TEST(Root, CreateWidgetFromTemplatesAndSkins) {
	Root root(100, 100);
	gui::Skin* skin = new gui::Skin(0);
	root.addSkin("flat", skin);

	Widget* plain = new Widget(Rect(0, 0, 30, 40), nullptr);
	Widget* part = new Widget(Rect(0, 0, 5, 5), nullptr);
	part->setName("knob");
	plain->add(part);
	root.addTemplate("box", plain);
	// Adding a widget as a template turns its children into template parts: the child list is
	// empty, there is one part, and that part is flagged.
	EXPECT_TRUE(plain->getChild(0) == nullptr && plain->getTemplatePartCount() == 1 && part->isTemplatePart());

	struct Case {
		const char* templateName;
		const char* type;
		bool asType;
		const char* builtAs; // null: nothing built
		const char* message;
	} cases[] = {
	    {"box", "Widget", false, "Widget", ""},
	    {"box", "Widget", true, "Widget", ""},
	    {"flat", "Widget", true, "Widget", ""},
	    {"flat", "NoSuchType", true, nullptr, "Error: widget template flat not found\n"},
	    {"nothing", "Widget", false, nullptr, "Error: widget template nothing not found\n"},
	};
	// Each case builds "made" while log output is captured. A name that matches a skin but with an
	// unknown type, or a name that matches nothing, logs the same not-found message and yields
	// null.
	for(const Case& c : cases) {
		testing_gui::startLogCapture();
		Widget* w = root.createWidget(c.templateName, c.type, "made", c.asType);
		EXPECT_EQ(c.message, testing_gui::endLogCapture()) << c.templateName << " " << c.type;
		if(!c.builtAs) {
			EXPECT_EQ(nullptr, w);
			continue;
		}
		ASSERT_NE(nullptr, w);
		EXPECT_STREQ(c.builtAs, w->getTypeName());
		EXPECT_STREQ("made", w->getName());
		EXPECT_FALSE(w->isTemplatePart());
		EXPECT_EQ(nullptr, w->getRoot());
		EXPECT_EQ(nullptr, root.getWidget<Widget>("made")); // not attached yet
		delete w;
	}
	// Builds from the skin "flat" with a null name. The expected skin pointer is the one handed to
	// addSkin.
	Widget* fromSkin = root.createWidget("flat", "Widget", nullptr, false);
	ASSERT_NE(nullptr, fromSkin);
	EXPECT_EQ(skin, fromSkin->getSkin());
	EXPECT_EQ(100, fromSkin->getSize().x);
	delete fromSkin;

	// The template form on a widget appends the copy and registers its name; its parts stay
	// out of the named-widget table
	Widget* made = root.getRootWidget()->createWidget<Widget>("box", "copy");
	ASSERT_NE(nullptr, made);
	EXPECT_EQ(made, root.getWidget<Widget>("copy"));
	EXPECT_EQ(nullptr, root.getWidget<Widget>("knob"));
	EXPECT_NE(nullptr, made->findTemplatePart("knob"));
	// A missing template yields null and attaches nothing, so the root widget still has only the
	// copy.
	EXPECT_EQ(nullptr, root.getRootWidget()->createWidget<Widget>("missing", "x2"));
	EXPECT_EQ(1, root.getRootWidget()->getChildCount());

	// Replacing a template deletes the old one
	root.addTemplate("box", new Widget(Rect(0, 0, 1, 1), nullptr));
	EXPECT_EQ(1, root.getTemplate("box")->getSize().x);
	// Re-adding "box" replaces the entry instead of adding one, so one template name remains.
	EXPECT_EQ((std::vector<const char*>{"box"}).size(), root.getTemplateNames().size());
	EXPECT_EQ(nullptr, root.getTemplate("nothing"));
	// Unknown names give null from the font and icon list lookups as well.
	EXPECT_EQ(nullptr, root.getFont("nothing"));
	EXPECT_EQ(nullptr, root.getIconList("nothing"));
}

namespace {
class Plate : public Widget {
public:
	// This gives Plate its own type name, which getTypeName reports as "Plate" in the next test.
	WIDGET_TYPE(Plate, Widget)
	Plate(const Rect& r, gui::Skin* s) : Widget(r, s) {}
};
} // namespace

TEST(Root, TemplatesOfAnotherKindAreBuiltAsTheAskedType) {
	Root root(100, 100);
	// Plate is registered before any Plate is built from a type name.
	gui::registerWidget<Plate>();
	root.addTemplate("plate", new Plate(Rect(0, 0, 10, 10), nullptr));
	root.addTemplate("plain", new Widget(Rect(0, 0, 10, 10), nullptr));
	struct Case {
		const char* templateName;
		const char* type;
		bool asType;
		const char* builtAs;
		const char* message;
	} cases[] = {
	    {"plate", "Widget", true, "Widget", "Warning: Creating Plate widget as Widget\n"},
	    {"plate", "Widget", false, "Plate", ""},
	    {"plain", "Plate", true, "Plate", ""}, // a plain template takes any type silently
	};
	// Forcing the asked type on a Plate template builds a Widget and logs a warning. Without
	// forcing, the template's own type wins. A plain Widget template takes any asked type without
	// a warning.
	for(const Case& c : cases) {
		testing_gui::startLogCapture();
		Widget* w = root.createWidget(c.templateName, c.type, nullptr, c.asType);
		EXPECT_EQ(c.message, testing_gui::endLogCapture()) << c.templateName << " as " << c.type;
		ASSERT_NE(nullptr, w);
		EXPECT_STREQ(c.builtAs, w->getTypeName());
		delete w;
	}
	// The typed form builds a Plate from a plain Widget template.
	Plate* typed = root.createWidget<Plate>("plain");
	ASSERT_NE(nullptr, typed);
	delete typed;
}
