// Combo boxes: the drop-down's journey into the root widget and back, and the face's text.
#include "src/gui/combobox.h"
#include "src/gui/icon.h"
#include "src/gui/label.h"
#include "src/gui/listbox.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include "src/gui/textbox.h"
#include "tests/gui/log_capture.h"
#include <gtest/gtest.h>
#include <string>

using gui::Combobox;
using gui::Listbox;
using gui::Widget;

namespace {

// The root is 400 x 1000, which bounds how far a drop-down can open. The widget classes are
// registered so that loadString can build them by their class names.
class ComboboxTest : public testing::Test {
protected:
	ComboboxTest() : root(400, 1000), skin(8) {
		gui::registerWidget<Widget>();
		gui::registerWidget<Combobox>();
		gui::registerWidget<Listbox>();
		gui::registerWidget<gui::Label>();
		gui::registerWidget<gui::Icon>();
	}

	// A combo box at y with a label face, an icon and a drop-down list just below it
	Combobox* make(int y, bool withList = true) {
		// The combo box is 100 x 20 at x 10. The list part is placed at (0, 20), right under the
		// face. The third slot of the parts array stays null when no list is wanted, and the loop
		// skips it.
		Combobox* combo = new Combobox(Rect(10, y, 100, 20), &skin);
		gui::Label* text = new gui::Label(Rect(0, 0, 80, 20), &skin);
		text->setName("_text");
		gui::Icon* icon = new gui::Icon(Rect(80, 0, 20, 20), &skin);
		icon->setName("_icon");
		Widget* parts[] = {text, icon, nullptr};
		if(withList) {
			list = new Listbox(Rect(0, 20, 100, 100), &skin);
			list->setName("_list");
			// The list is initialised with the root before it becomes a part of the combo box.
			list->initialise(&root, gui::PropertyMap());
			parts[2] = list;
		}
		for(Widget* p : parts) {
			if(!p) continue;
			p->setTemplatePart();
			combo->add(p);
		}
		// The combo box is added to the root widget before initialise, so an opened list can be
		// moved into the root widget.
		root.getRootWidget()->add(combo);
		combo->initialise(&root, gui::PropertyMap());
		return combo;
	}
	static void fill(Combobox* combo, int count) {
		// Item i has the name "item<i>", the data i and the icon i + 1, so item 2 shows icon 3.
		for(int i = 0; i < count; ++i) combo->addItem(("item" + std::to_string(i)).c_str(), gui::Any(i), i + 1);
	}

	gui::Root root;
	gui::Skin skin;
	// The list of the most recent make call; each call replaces it.
	Listbox* list = nullptr;
};

TEST_F(ComboboxTest, OpenListHeightIsCappedByCountLimitAndRoom) {
	const struct {
		int y;
		int items;
		int height;
	} cases[] = {{0, 0, 20}, {0, 3, 60}, {0, 50, 800}, {0, 39, 780}, {880, 50, 100}, {880, 2, 40}};
	for(const auto& c : cases) {
		Combobox* combo = make(c.y);
		fill(combo, c.items);
		combo->showList();
		EXPECT_TRUE(combo->isListVisible());
		EXPECT_EQ(list->getParent(), root.getRootWidget());
		// While open, the list is a child of the root widget, placed just under the face at x 10.
		EXPECT_EQ(list->getAbsolutePosition(), Point(10, c.y + 20));
		EXPECT_EQ(list->getSize(), Point(100, c.height)) << c.y << " " << c.items;
		EXPECT_EQ(list->getItemCount(), (unsigned)c.items); // shares the combo box's items
		combo->hideList();
		EXPECT_FALSE(list->isVisible());
		EXPECT_EQ(list->getParent(), combo);
		// Closing puts the list back under the combo box at its part position.
		EXPECT_EQ(list->getPosition(), Point(0, 20));
	}
}

TEST_F(ComboboxTest, PickingFromTheListSelectsAndCloses) {
	Combobox* combo = make(10);
	fill(combo, 3);
	std::string events;
	combo->eventSelected.bind([&](Combobox*, int i) { events += "selected " + std::to_string(i) + ";"; });
	combo->showList();
	list->setFocus();
	// Rows of 20 start at y 30: the third row
	list->onMouseButton(Point(20, 75), 1, 0);
	EXPECT_EQ(events, "selected 2;");
	EXPECT_STREQ(combo->getText(), "item2");
	// Icon 3 is item 2's icon, i + 1 as set by fill.
	EXPECT_EQ(combo->getTemplatePart<gui::Icon>("_icon")->getIcon(), 3);
	EXPECT_EQ(combo->getSelectedIndex(), 2);
	list->onMouseButton(Point(20, 75), 0, 1);
	EXPECT_FALSE(combo->isListVisible());
	EXPECT_EQ(list->getParent(), combo);

	// Moving or hiding the combo box closes an open drop-down
	combo->showList();
	combo->setPosition(10, 40);
	EXPECT_FALSE(combo->isListVisible());
	combo->showList();
	combo->setVisible(false);
	EXPECT_FALSE(combo->isListVisible());
	EXPECT_EQ(list->getParent(), combo);
}

TEST_F(ComboboxTest, SelectItemSetsTextAndIconOrClearsThem) {
	const struct {
		unsigned index;
		const char* text;
		int icon;
		int selected;
	} cases[] = {{1, "item1", 2, 1}, {0, "item0", 1, 0}, {(unsigned)-1, "", -1, -1}, {3, "", -1, -1}};
	Combobox* combo = make(10);
	fill(combo, 3);
	for(const auto& c : cases) {
		combo->selectItem(c.index);
		EXPECT_STREQ(combo->getText(), c.text);
		EXPECT_EQ(combo->getTemplatePart<gui::Icon>("_icon")->getIcon(), c.icon);
		EXPECT_EQ(combo->getSelectedIndex(), c.selected);
	}

	// A combo box with no parts at all: setText has nothing to write to, so getText stays null,
	// and showList has no list to open.
	Combobox* bare = new Combobox(Rect(0, 0, 50, 20), &skin);
	root.getRootWidget()->add(bare);
	bare->initialise(&root, gui::PropertyMap());
	bare->addItem("x");
	bare->setText("ignored");
	EXPECT_EQ(bare->getText(), nullptr);
	bare->showList(); // no list: a plain face
	bare->selectItem(0);
	// Without a face, the selected index is still recorded.
	EXPECT_EQ(bare->getSelectedIndex(), 0);
}

TEST_F(ComboboxTest, CloneCopiesTheItems) {
	Combobox* combo = make(10);
	fill(combo, 2);
	Widget* copy = combo->clone();
	Combobox* other = Widget::cast<Combobox>(copy);
	ASSERT_NE(other, nullptr);
	ASSERT_EQ(other->getItemCount(), 2u);
	EXPECT_STREQ(other->getItemName(1), "item1");
	EXPECT_EQ(other->getItemIcon(1), 2);
	// getItemData returns an any-type value; cast<int> gives a pointer to the stored int.
	EXPECT_EQ(*other->getItemData(1).cast<int>(), 1);
	other->addItem("only in the copy");
	// The copy has its own item storage, so adding to it leaves the original's count at 2.
	EXPECT_EQ(combo->getItemCount(), 2u);
	delete copy;
}

TEST_F(ComboboxTest, DestroyedWhileOpenLeavesNothingDangling) {
	Combobox* combo = make(10);
	fill(combo, 2);
	combo->showList();
	list->setFocus();
	// Detached before deletion. The open list now lives under the root widget, not under the combo
	// box.
	combo->removeFromParent();
	delete combo;
	// Its handlers are gone with it: focus moving on and presses on the list reach no dead object
	root.getRootWidget()->setFocus();
	list->setVisible(true);
	list->setFocus();
	list->onMouseButton(Point(20, 35), 1, 0);
	list->onMouseButton(Point(20, 35), 0, 1);
	list->setVisible(false);
	// The list keeps the items it shared and is freed with the root widget
	EXPECT_FALSE(list->isVisible());
	EXPECT_EQ(list->getItemCount(), 2u);

	Combobox* open = make(10); // the root goes while this one is open
	fill(open, 1);
	// Left open on purpose, so that tearing down the fixture's root runs with a list still open.
	open->showList();
}

TEST_F(ComboboxTest, TextBoxFaceEditsClearTheSelection) {
	Combobox* combo = new Combobox(Rect(10, 10, 100, 20), &skin);
	gui::Textbox* text = new gui::Textbox(Rect(0, 0, 100, 20), &skin);
	text->setName("_text");
	list = new Listbox(Rect(0, 20, 100, 100), &skin);
	list->setName("_list");
	list->initialise(&root, gui::PropertyMap());
	for(Widget* p : {(Widget*)text, (Widget*)list}) {
		p->setTemplatePart();
		combo->add(p);
	}
	root.getRootWidget()->add(combo);
	gui::PropertyMap props;
	props["text"] = "start";
	props["count"] = "1";
	props["0"] = "zero";
	props["1"] = "one";
	// With "count" 1 and the keys "0" and "1", the test expects two items.
	combo->initialise(&root, props);
	EXPECT_STREQ(combo->getText(), "start");
	ASSERT_EQ(combo->getItemCount(), 2u);

	std::string events;
	combo->eventChanged.bind([&](Combobox*, const char* t) { events += std::string("changed ") + t + ";"; });
	combo->eventSubmit.bind([&](Combobox*) { events += "submit;"; });
	combo->selectItem(1);
	// Selecting an item writes its name into the text box face.
	EXPECT_STREQ(text->getText(), "one");
	combo->showList();
	text->eventChanged(text, "typed");
	text->eventSubmit(text);
	EXPECT_EQ(events, "changed typed;submit;");
	EXPECT_EQ(combo->getSelectionCount(), 0u);
	// An edit in the face is forwarded as eventChanged and eventSubmit; it also clears the
	// selection and closes the list.
	EXPECT_FALSE(combo->isListVisible());

	// Focus going to the list keeps it open; going anywhere else closes it
	combo->setFocus();
	combo->showList();
	list->setFocus();
	EXPECT_TRUE(combo->isListVisible());
	// The widget goes to the root widget, which frees it.
	Widget* elsewhere = new Widget(Rect(200, 0, 10, 10), &skin);
	root.getRootWidget()->add(elsewhere);
	elsewhere->setFocus();
	EXPECT_FALSE(combo->isListVisible());
}

TEST_F(ComboboxTest, BuiltFromADefinition) {
	testing_gui::startLogCapture();
	root.loadString("<gui><skin name='s'><state name='normal' coord='0 0 4 4'/></skin>"
	                "<iconlist name='icons'><icon name='a' rect='0 0 4 4'/><icon name='b' rect='4 0 4 4'/></iconlist>"
	                "<template name='combo' class='Combobox' skin='s' rect='0 0 100 20'>"
	                "<widget name='_text' class='Label' skin='s' rect='0 0 80 20'/>"
	                "<widget name='_icon' class='Icon' skin='s' rect='80 0 20 20'/>"
	                "<widget name='_list' class='Listbox' skin='s' rect='0 20 100 60'>"
	                "<widget name='_text' class='Label' skin='s' rect='0 0 100 16'/></widget>"
	                "</template>"
	                "<widget name='pick' template='combo' rect='10 10 100 20' iconlist='icons'>"
	                "<item>low</item><item>high</item></widget></gui>");
	// Only the loading line is logged, meaning the definition raised no warnings.
	EXPECT_EQ(testing_gui::endLogCapture(), "Loading gui\n");
	Combobox* combo = root.getWidget<Combobox>("pick");
	ASSERT_NE(combo, nullptr);
	ASSERT_EQ(combo->getItemCount(), 2u);
	EXPECT_STREQ(combo->getItemName(1), "high");
	EXPECT_EQ(combo->getIconList(), root.getIconList("icons"));
	Listbox* drop = combo->getList();
	ASSERT_NE(drop, nullptr);
	// The row height is taken from the list's "_text" label, which is 16 high.
	EXPECT_EQ(drop->getRowHeight(), 16);
	EXPECT_FALSE(drop->isVisible());
	combo->showList();
	// Two items of 16 pixels each give 32.
	EXPECT_EQ(drop->getSize().y, 32);
	drop->onMouseButton(Point(20, 50), 1, 0); // second row: 30 + 16 .. 30 + 32
	EXPECT_STREQ(combo->getText(), "high");
}

} // namespace
