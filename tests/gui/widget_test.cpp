/*
 * Tests the widget base class: default flags, colour and alpha packing, anchor letters, the split
 * between template parts and public children, name registration with a root, lookup by name and by
 * point, the type chain behind casts, cloning, state values, and focus and hover cleanup. Most
 * tests build a Root and attach widgets under its root widget, because names, focus and hover are
 * tracked only through a root. Widgets are heap allocated and owned by their parent once added, so
 * each test deletes only the top of a tree it still holds.
 */
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/widget.h"
#include "tests/gui/log_capture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gui::Root;
using gui::Widget;

namespace {

// Two small widget kinds, one derived from the other, to exercise the type chain
class Plate : public Widget {
public:
	// Puts Plate after Widget in the type chain that Widget::cast walks, so a Knob casts to Plate
	// and Widget but a Plate does not cast to Knob.
	WIDGET_TYPE(Plate, Widget)
	Plate(const Rect& r, gui::Skin* s) : Widget(r, s) {}
	// Counts initialise calls; the clone test expects exactly one per copy, while the source
	// itself is never initialised.
	int initialised = 0;
	void initialise(Root*, const gui::PropertyMap&) override { ++initialised; }
};
class Knob : public Plate {
public:
	WIDGET_TYPE(Knob, Plate)
	Knob(const Rect& r, gui::Skin* s) : Plate(r, s) {}
};

// Returns a heap widget with no skin; whoever adds it to a parent hands ownership to that parent.
Widget* named(const char* name, const Rect& r = Rect(0, 0, 10, 10)) {
	Widget* w = new Widget(r, nullptr);
	w->setName(name);
	return w;
}

} // namespace

TEST(Widget, NewWidgetDefaults) {
	Widget w(Rect(1, 2, 3, 4), nullptr);
	// getAnchor writes at most four letters, as in "lctm", plus the terminator.
	char letters[8];
	EXPECT_TRUE(w.isVisible() && w.isEnabled() && w.isTangible() && w.isChildrenTangible());
	EXPECT_FALSE(w.isSelected() || w.isTemplatePart() || w.isAutosize() || w.isInheritState());
	// Opaque white: the alpha byte sits in the top eight bits.
	EXPECT_EQ(0xFFFFFFFFu, w.getColour());
	EXPECT_EQ(0, w.getAnchor(letters));
	EXPECT_STREQ("", letters);
	// With no client part set, a widget is its own client.
	EXPECT_EQ(&w, w.getClient());
	EXPECT_EQ(nullptr, w.getParent());
	EXPECT_EQ(nullptr, w.getRoot());
	EXPECT_STREQ("Widget", w.getTypeName());
	EXPECT_EQ(0, w.getChildCount());
}

TEST(Widget, ColourAndAlpha) {
	Widget w(Rect(0, 0, 1, 1), nullptr);
	struct Case {
		unsigned rgb;
		float alpha;
		unsigned expected;
	} cases[] = {
	    {0x123456, 1.0f, 0xFF123456},  {0xAA123456, 0.5f, 0x7F123456},
	    {0x00FF00, 0.0f, 0x0000FF00},  {0x00FF00, 7.0f, 0xFF00FF00}, // out of range alphas are clamped
	    {0x00FF00, -1.0f, 0x0000FF00},
	};
	for(const Case& c : cases) {
		w.setColour(c.rgb, c.alpha);
		EXPECT_EQ(c.expected, w.getColour()) << std::hex << c.rgb << " " << c.alpha;
	}
}

TEST(Widget, AnchorLetters) {
	struct Case {
		const char* letters;
		unsigned char bits;
		const char* written;
	} cases[] = {
	    {"lr", 0x05, "lr"}, {"tb", 0x50, "tb"}, {"rbx?", 0x44, "rb"},
	    {"", 0, ""},        {nullptr, 0, ""},   {"mclt", 0x33, "lctm"},
	};
	for(const Case& c : cases) {
		Widget w(Rect(0, 0, 1, 1), nullptr);
		w.setAnchor(c.letters);
		char buffer[8];
		EXPECT_EQ(c.bits, w.getAnchor(buffer)) << (c.letters ? c.letters : "null");
		EXPECT_STREQ(c.written, buffer);
	}
}

TEST(Widget, TemplatePartsComeFirstAndPublicChildrenLiveInTheClient) {
	Widget* composite = new Widget(Rect(0, 0, 100, 100), nullptr);
	Widget* caption = named("_caption");
	Widget* area = named("_client", Rect(0, 20, 100, 80));
	caption->setTemplatePart();
	area->setTemplatePart();
	Widget* first = named("first");
	// Parts still precede public children; getChild and getIndex count public children only, and
	// parts are numbered on their own.
	composite->add(first); // a public child before the parts
	composite->add(caption);
	composite->add(area);
	EXPECT_EQ(2, composite->getTemplatePartCount());
	EXPECT_EQ(caption, composite->getTemplatePart(0));
	EXPECT_EQ(area, composite->getTemplatePart(1));
	EXPECT_EQ(first, composite->getChild(0));
	// Indexes past the last part give nullptr rather than failing.
	EXPECT_EQ(nullptr, composite->getTemplatePart(2));
	EXPECT_EQ(1, area->getIndex());
	EXPECT_EQ(1, area->getTemplatePartIndex());
	EXPECT_EQ(0, first->getIndex());
	EXPECT_EQ(-1, first->getTemplatePartIndex());

	delete composite;
}

TEST(Widget, RefusesToAddAWidgetInsideItself) {
	Widget* top = named("top");
	Widget* middle = named("middle");
	top->add(middle);
	Widget* bottom = named("bottom");
	middle->add(bottom);
	// The widget itself and each of its ancestors are refused with a logged error, and the tree is
	// left unchanged.
	for(Widget* w : {top, middle, bottom}) {
		testing_gui::startLogCapture();
		bottom->add(w);
		EXPECT_EQ("Error: Cannot add widget '" + std::string(w->getName()) + "' inside itself\n",
		          testing_gui::endLogCapture());
	}
	EXPECT_EQ(middle, bottom->getParent());
	EXPECT_EQ(0, bottom->getChildCount());
	EXPECT_EQ(1, top->getChildCount());
	delete top;
}

TEST(Widget, ClearDeletesOnlyPublicChildren) {
	Root root(200, 200);
	Widget* box = named("box", Rect(0, 0, 50, 50));
	Widget* part = named("_part");
	part->setTemplatePart();
	box->add(part);
	box->add(named("a"));
	box->add(named("b"));
	root.getRootWidget()->add(box);
	EXPECT_NE(nullptr, root.getWidget<Widget>("a"));
	// clear deletes only public children and returns how many; their names leave the root, and the
	// part survives.
	EXPECT_EQ(2, box->clear());
	EXPECT_EQ(0, box->getChildCount());
	EXPECT_EQ(1, box->getTemplatePartCount());
	EXPECT_EQ(nullptr, root.getWidget<Widget>("a"));
	EXPECT_EQ(nullptr, root.getWidget<Widget>("b"));
	EXPECT_EQ(0, box->clear());
}

TEST(Widget, NamesRegisterWhileAttached) {
	Root root(200, 200);
	Widget* top = named("top");
	Widget* inner = named("inner");
	top->add(inner);
	// Names register only when a subtree is attached to a root, and attaching top registers its
	// whole subtree.
	EXPECT_EQ(nullptr, root.getWidget<Widget>("inner")); // not attached yet
	root.getRootWidget()->add(top);
	EXPECT_EQ(inner, root.getWidget<Widget>("inner"));
	EXPECT_EQ(top, root.getWidget<Widget>("top"));

	inner->setName("renamed");
	EXPECT_EQ(nullptr, root.getWidget<Widget>("inner"));
	EXPECT_EQ(inner, root.getWidget<Widget>("renamed"));
	inner->setName(""); // empty: unregisters and registers nothing
	EXPECT_EQ(nullptr, root.getWidget<Widget>("renamed"));
	EXPECT_TRUE(root.getWidget<Widget>("") == nullptr);

	// remove detaches without deleting and returns false for a widget that is no longer a child;
	// the detached subtree loses its root.
	EXPECT_TRUE(root.getRootWidget()->remove(top));
	EXPECT_EQ(nullptr, root.getWidget<Widget>("top"));
	EXPECT_EQ(nullptr, top->getRoot());
	EXPECT_EQ(nullptr, inner->getRoot());
	EXPECT_FALSE(root.getRootWidget()->remove(top));
	delete top;
}

TEST(Widget, FindWidgetIsBreadthFirstOverPublicChildren) {
	Widget top(Rect(0, 0, 100, 100), nullptr);
	Widget* deep = named("x");
	Widget* a = named("a");
	Widget* unnamed = new Widget(Rect(0, 0, 1, 1), nullptr);
	a->add(deep);
	top.add(a);
	Widget* shallow = named("x");
	Widget* b = named("b");
	b->add(shallow);
	b->add(unnamed);
	top.add(b);
	Widget* part = named("hidden");
	part->setTemplatePart();
	b->add(part);

	struct Case {
		const char* name;
		Widget* expected;
	} cases[] = {
	    {"x", deep}, // same depth: a's child is queued before b's
	    {"b", b},    {nullptr, unnamed}, {"", nullptr}, {"hidden", nullptr}, {"none", nullptr},
	};
	for(const Case& c : cases) EXPECT_EQ(c.expected, top.findWidget(c.name)) << (c.name ? c.name : "null");
	EXPECT_EQ(nullptr, top.findTemplatePart("hidden")); // parts are searched only through parts
	EXPECT_EQ(part, b->findTemplatePart("hidden"));
	// The search never returns the widget it starts from, so a leaf named x finds nothing for x.
	EXPECT_EQ(nullptr, top.findWidget("x")->findWidget("x"));
}

TEST(Widget, WidgetIndexFromName) {
	struct Case {
		const char* name;
		int index;
	} cases[] = {{"_3", 3}, {"_0", 0}, {"_9", 9}, {"_12", -1}, {"_a", -1}, {"3", -1}, {"_", -1}, {nullptr, -1}};
	for(const Case& c : cases) {
		Widget w(Rect(0, 0, 1, 1), nullptr);
		w.setName(c.name);
		EXPECT_EQ(c.index, gui::widgetIndexFromName(&w)) << (c.name ? c.name : "null");
	}
	EXPECT_EQ(-1, gui::widgetIndexFromName(nullptr));
}

TEST(Widget, WidgetAtTakesTheLastMatchAndHonoursTangibility) {
	Widget top(Rect(0, 0, 100, 100), nullptr);
	Widget* under = new Widget(Rect(10, 10, 50, 50), nullptr);
	Widget* over = new Widget(Rect(30, 30, 50, 50), nullptr);
	top.add(under);
	top.add(over);
	EXPECT_EQ(over, top.getWidgetAt(Point(40, 40)));
	EXPECT_EQ(under, top.getWidgetAt(Point(15, 15)));
	EXPECT_EQ(&top, top.getWidgetAt(Point(95, 5)));
	// A 100-wide widget covers x from 0 to 99.
	EXPECT_EQ(nullptr, top.getWidgetAt(Point(100, 5))); // right edge excluded

	// The first argument governs the widget itself and the second its children; passing true as
	// the second argument of getWidgetAt ignores tangibility, but visibility still counts.
	over->setTangible(false, true);
	EXPECT_EQ(under, top.getWidgetAt(Point(40, 40)));
	EXPECT_EQ(over, top.getWidgetAt(Point(40, 40), true));
	over->setVisible(false);
	EXPECT_EQ(under, top.getWidgetAt(Point(40, 40), true));

	top.setTangible(true, false); // children skipped, the widget itself answers
	EXPECT_EQ(&top, top.getWidgetAt(Point(15, 15)));
	top.setTangible(false, false);
	EXPECT_EQ(nullptr, top.getWidgetAt(Point(15, 15)));

	// raise moves under to the end of the child order, so it is drawn last and hit first.
	under->raise();
	top.setTangible(true, true);
	over->setVisible(true);
	over->setTangible(true, true);
	EXPECT_EQ(under, top.getWidgetAt(Point(40, 40))); // raised: drawn last, hit first
}

TEST(Widget, TypeChainAndCast) {
	Plate plate(Rect(0, 0, 1, 1), nullptr);
	Knob knob(Rect(0, 0, 1, 1), nullptr);
	Widget plain(Rect(0, 0, 1, 1), nullptr);
	EXPECT_EQ(&knob, Widget::cast<Plate>(&knob));
	EXPECT_EQ(&knob, Widget::cast<Widget>(&knob));
	EXPECT_EQ(nullptr, Widget::cast<Knob>(&plate));
	EXPECT_EQ(nullptr, Widget::cast<Plate>(&plain));
	EXPECT_EQ(nullptr, Widget::cast<Widget>(nullptr));
	EXPECT_NE(Plate::staticType(), Knob::staticType());
	EXPECT_NE(Widget::staticType(), Plate::staticType());
	EXPECT_STREQ("Knob", knob.getTypeName());
}

TEST(Widget, CloneCopiesTheSubtreeAndFallsBackOnUnknownTypes) {
	Root root(100, 100); // registers the classes
	gui::registerWidget<Plate>();
	gui::registerWidget<Knob>();
	Plate source(Rect(5, 6, 70, 80), nullptr);
	source.setName("plate");
	source.setAnchor("rb");
	source.setColour(0x102030, 0.5f);
	source.setSelected(true);
	source.setRelative(0.1f, 0.2f, 0.3f, 0.4f);
	Widget* part = named("_part", Rect(5, 6, 5, 5));
	part->setTemplatePart();
	source.add(part);
	source.add(named("child", Rect(10, 10, 5, 5)));

	struct Case {
		const char* type;
		const char* builtAs;
		const char* message;
	} cases[] = {
	    {nullptr, "Plate", ""},
	    {"Knob", "Knob", ""},
	    {"NoSuchWidget", "Plate", "Error: Widget type NoSuchWidget not registered\n"},
	};
	// A null type keeps the source's type, and an unknown name logs an error and falls back on it;
	// every copy gets new parts and children, is initialised once and has no parent.
	for(const Case& c : cases) {
		testing_gui::startLogCapture();
		Widget* copy = source.clone(c.type);
		EXPECT_EQ(c.message, testing_gui::endLogCapture());
		EXPECT_STREQ(c.builtAs, copy->getTypeName());
		EXPECT_EQ(1, Widget::cast<Plate>(copy)->initialised);
		EXPECT_STREQ("plate", copy->getName());
		EXPECT_EQ(0x44, copy->getAnchor());
		EXPECT_EQ(0x7F102030u, copy->getColour());
		EXPECT_TRUE(copy->isSelected());
		EXPECT_TRUE(copy->isRelative());
		EXPECT_EQ(5, copy->getRect().x);
		EXPECT_EQ(1, copy->getTemplatePartCount());
		EXPECT_EQ(1, copy->getChildCount());
		ASSERT_NE(part, copy->getTemplatePart(0));
		EXPECT_STREQ("_part", copy->getTemplatePart(0)->getName());
		EXPECT_STREQ("child", copy->getChild(0)->getName());
		EXPECT_EQ(copy, copy->getChild(0)->getParent());
		EXPECT_EQ(nullptr, copy->getParent());
		delete copy;
	}
}

TEST(Widget, StateFollowsHoverPressSelectionAndDisabling) {
	Root root(100, 100);
	Widget* w = new Widget(Rect(10, 10, 20, 20), nullptr);
	Widget* inherits = new Widget(Rect(0, 0, 5, 5), nullptr);
	inherits->setInheritState(true);
	w->add(inherits);
	root.getRootWidget()->add(w);

	// 0 is normal, 1 hovered and 2 pressed; dragging out with the button held keeps the hover
	// widget but drops to 1.
	EXPECT_EQ(0, w->getState());
	root.mouseEvent(Point(15, 15), 0, 0);
	EXPECT_EQ(1, w->getState());
	root.mouseEvent(Point(15, 15), 1, 0);
	EXPECT_EQ(2, w->getState());
	root.mouseEvent(Point(50, 50), 1, 0); // dragged outside with the button held
	EXPECT_EQ(w, root.getHoverWidget());
	EXPECT_EQ(1, w->getState());
	w->setSelected(true);
	// Selection while hovered gives 5; the inheriting child copies its parent's state, and
	// disabling an ancestor gives 7.
	EXPECT_EQ(5, w->getState());
	EXPECT_EQ(5, inherits->getState());
	root.getRootWidget()->setEnabled(false); // an ancestor disables it
	EXPECT_EQ(7, w->getState());
	EXPECT_FALSE(w->isParentEnabled());
}

TEST(Widget, HidingTheFocusedBranchReturnsFocusToTheRootWidget) {
	Root root(100, 100);
	Widget* panel = new Widget(Rect(0, 0, 50, 50), nullptr);
	Widget* field = new Widget(Rect(0, 0, 10, 10), nullptr);
	panel->add(field);
	root.getRootWidget()->add(panel);
	int lost = 0;
	field->eventLostFocus.bind([&lost](Widget*) { ++lost; });
	field->setFocus();
	EXPECT_TRUE(field->hasFocus());
	EXPECT_TRUE(root.getFocusWidget() == field);
	// Hiding an ancestor of the focus moves focus to the root widget and fires eventLostFocus
	// once.
	panel->setVisible(false);
	EXPECT_EQ(root.getRootWidget(), root.getFocusWidget());
	EXPECT_EQ(1, lost);
}

TEST(Widget, DestructionLeavesNoFocusOrHoverBehind) {
	// Deleted while still belonging to the root (no remove first): the widget itself, or a
	// widget inside it, held the focus or the hover
	const struct {
		const char* what;
		bool focusInside, hoverInside;
	} cases[] = {
	    {"focus on the widget, hover inside", false, true},
	    {"focus inside, hover on the widget", true, false},
	    {"both inside", true, true},
	};
	for(const auto& c : cases) {
		Root root(100, 100);
		Widget* panel = new Widget(Rect(0, 0, 50, 50), nullptr);
		Widget* field = new Widget(Rect(0, 0, 10, 10), nullptr);
		panel->add(field);
		// setRoot makes the panel belong to the root without being a child of the root widget, so
		// deletion must clear the root's pointers itself.
		panel->setRoot(&root);
		(c.focusInside ? field : panel)->setFocus();
		(c.hoverInside ? field : panel)->setHover();
		ASSERT_EQ(c.focusInside ? field : panel, root.getFocusWidget()) << c.what;
		ASSERT_EQ(c.hoverInside ? field : panel, root.getHoverWidget()) << c.what;
		delete panel;
		EXPECT_EQ(nullptr, root.getFocusWidget()) << c.what;
		EXPECT_EQ(nullptr, root.getHoverWidget()) << c.what;
		// The root goes on working: its own mouse input sets a new hover
		root.mouseEvent(Point(5, 5), 0, 0);
	}
	// A focus elsewhere is left alone
	Root root(100, 100);
	Widget* kept = new Widget(Rect(60, 60, 10, 10), nullptr);
	root.getRootWidget()->add(kept);
	kept->setFocus();
	Widget* gone = new Widget(Rect(0, 0, 10, 10), nullptr);
	gone->setRoot(&root);
	gone->setHover();
	// Deleting a widget clears only the hover it held; the focus on another widget stays.
	delete gone;
	EXPECT_EQ(kept, root.getFocusWidget());
	EXPECT_EQ(nullptr, root.getHoverWidget());
}

namespace {
// A composite whose public children live in one of its parts
class Frame : public Widget {
public:
	// area is added before m_client is set, so it goes under the frame itself; later public adds
	// go into area, as the test below shows.
	Frame(const Rect& r) : Widget(r, nullptr) {
		area = new Widget(Rect(0, 20, r.w, r.h - 20), nullptr);
		area->setTemplatePart();
		add(area);
		m_client = area;
	}
	Widget* area;
};
} // namespace

TEST(Widget, CompositeAnswersForItsPartsAndClient) {
	Root root(100, 100);
	Frame* window = new Frame(Rect(10, 10, 80, 80));
	root.getRootWidget()->add(window);
	Widget* child = new Widget(Rect(0, 0, 10, 10), nullptr);
	window->add(child, 5, 5);
	EXPECT_EQ(1, window->getChildCount());
	EXPECT_EQ(child, window->getChild(0));
	EXPECT_EQ(window, child->getParent()); // climbs past the client part
	EXPECT_EQ(window, window->area->getParent());
	// Rects are absolute: 10 for the frame plus 5 on x, and 10 plus the 20-pixel client offset
	// plus 5 on y gives 35.
	EXPECT_EQ(15, child->getRect().x); // relative to the client part
	EXPECT_EQ(35, child->getRect().y);
	EXPECT_EQ(20, window->getClientRect().y);
	// The client rect is relative to the frame: y 20 and height 80 - 20 = 60.
	EXPECT_EQ(60, window->getClientRect().h);

	window->area->setFocus();
	// A focus on one of its template parts counts as focus on the composite.
	EXPECT_TRUE(window->hasFocus()); // through its template part
	child->removeFromParent();
	EXPECT_EQ(0, window->getChildCount());
	EXPECT_EQ(1, window->getTemplatePartCount());
	delete child;
}
