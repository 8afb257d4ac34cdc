// Tabbed panes: pages and their tabs, selection by index, name and tab press, removal, the
// "tab" property, and panes without a strip or without a page container.
#include "src/gui/tabbedpane.h"

#include "src/gui/button.h"
#include "src/gui/font.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include "tests/gui/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using gui::Button;
using gui::TabbedPane;
using gui::Widget;

namespace {
// Image font whose glyphs a..z are all 4 pixels wide, so a tab is 4 * length + 6 wide
struct FixedFont {
	// Font built from the pixel image below; the skin hands it to every button that uses f.skin.
	gui::Font font;
	gui::Skin skin;
	FixedFont() : skin(1) {
		// The image is 1 + 26 * 5 = 131 pixels wide: a one-pixel margin, then a five-pixel cell
		// per glyph holding four lit columns and one blank column, with rows 1 to 6 lit in an
		// image 8 high.
		const int count = 26, width = 1 + count * 5, height = 8;
		std::vector<unsigned char> pixels(width * height, 0);
		for(int g = 0; g < count; ++g) {
			for(int y = 1; y < 7; ++y) {
				for(int x = 0; x < 4; ++x) pixels[y * width + 1 + g * 5 + x] = 1;
			}
		}
		font.loadImageFont(pixels.data(), width, height, 1, "abcdefghijklmnopqrstuvwxyz");
		skin.setFont(&font, 0, 5);
	}
};

// Creates a plain widget when none is given, then names it, marks it as a template part and adds
// it, so that initialise can pick up _tabstrip, _tab and _client by name.
Widget* part(Widget* parent, const char* name, const Rect& r, Widget* w = nullptr) {
	if(!w) w = new Widget(r, nullptr);
	w->setName(name);
	w->setTemplatePart();
	parent->add(w);
	return w;
}

// A 200 x 100 pane with a strip along the top holding the tab template at (5, 2), and a page
// container below it; optional pieces can be left out
struct Pane {
	FixedFont f;
	TabbedPane pane;
	Widget* strip = nullptr;
	Widget* client = nullptr;
	Button* tabTemplate = nullptr;
	int changes = 0;
	// withStrip and withClient leave out the tab strip or the page container, tab becomes the
	// "tab" property, and each prebuilt name becomes a page placed in the container before
	// initialise runs.
	Pane(bool withStrip = true, bool withClient = true, const char* tab = nullptr,
	     const std::vector<const char*>& prebuilt = {})
	    : pane(Rect(10, 10, 200, 100), nullptr) {
		gui::registerWidget<Widget>();
		gui::registerWidget<Button>();
		if(withStrip) {
			strip = part(&pane, "_tabstrip", Rect(0, 0, 200, 20));
			tabTemplate = new Button(Rect(0, 0, 30, 16), &f.skin, "");
			part(strip, "_tab", Rect(), tabTemplate);
			// The tab template sits at (5, 2) inside the strip, so the first tab starts at x 5 and
			// each later tab starts where the one before it ends.
			tabTemplate->setPosition(5, 2);
		}
		if(withClient) {
			client = part(&pane, "_client", Rect(0, 20, 200, 80));
			client->setPosition(0, 20);
			// These pages are added straight to the container, not through the pane, so they only
			// count as pages if initialise adopts them, which TabProperty checks by expecting
			// three pages.
			for(const char* name : prebuilt) {
				Widget* page = new Widget(Rect(0, 0, 200, 80), nullptr);
				page->setName(name);
				client->add(page);
			}
		}
		gui::PropertyMap properties;
		if(tab) properties["tab"] = tab;
		pane.initialise(nullptr, properties);
		// Bound after initialise, so changes counts only the selections the tests make.
		pane.eventTabChanged.bind([this](TabbedPane*) { ++changes; });
	}
};

// Writes one character per page, '1' for visible and '0' for hidden, so a whole selection state
// fits in a string such as "010".
std::string visiblePages(const TabbedPane& pane) {
	std::string s;
	for(int i = 0; i < pane.getPageCount(); ++i) s += pane.getPage(i)->isVisible() ? '1' : '0';
	return s;
}

// Reads the tab button for each page, so it needs a pane that has a strip; without one, getTab
// returns null.
std::string selectedTabs(const TabbedPane& pane) {
	std::string s;
	for(int i = 0; i < pane.getPageCount(); ++i) s += pane.getTab(i)->isSelected() ? '1' : '0';
	return s;
}
} // namespace

TEST(TabbedPane, PagesGetTabsSideBySide) {
	Pane p;
	// The template itself stays hidden; the tabs shown are separate buttons made for each page.
	EXPECT_FALSE(p.tabTemplate->isVisible());
	EXPECT_EQ(0, p.pane.getCurrentTab());
	Widget* own = new Widget(Rect(0, 0, 5, 5), nullptr);
	own->setName("ab");
	p.pane.add(own); // after initialise a child becomes a page named after it
	p.pane.addPage("abcd");
	// Index 1 inserts "a" between "ab" and "abcd", which gives the order checked below.
	p.pane.addPage("a", nullptr, 1);
	const struct {
		const char* name;
		int tabX, tabWidth;
	} expected[] = {{"ab", 5, 14}, {"a", 19, 10}, {"abcd", 29, 22}};
	ASSERT_EQ(3, p.pane.getPageCount());
	EXPECT_EQ(own, p.pane.getPage(0));
	// Tab width is 4 * length + 6, so "ab" is 14, "a" is 10 and "abcd" is 22, and the x positions
	// accumulate from 5: 5, 5 + 14 = 19, 19 + 10 = 29.
	for(int i = 0; i < 3; ++i) {
		const auto& e = expected[i];
		Widget* page = p.pane.getPage(i);
		EXPECT_STREQ(e.name, p.pane.getTabName(i));
		EXPECT_EQ(i, p.pane.indexOfPage(e.name));
		EXPECT_EQ(page, p.pane.getPage(e.name));
		// Each page reports the pane as its parent while actually sitting in the container at the
		// same index as its tab.
		EXPECT_EQ(&p.pane, page->getParent()); // the logical parent
		EXPECT_EQ(page, p.client->getChild(i));
		EXPECT_EQ(Point(200, 80), page->getSize()) << e.name;
		EXPECT_EQ(Point(0, 0), page->getPosition()) << e.name;
		EXPECT_EQ(0x55, page->getAnchor()) << e.name;
		Button* tab = Widget::cast<Button>(p.pane.getTab(i));
		ASSERT_NE(nullptr, tab) << e.name;
		EXPECT_TRUE(tab->isTemplatePart());
		EXPECT_STREQ(e.name, tab->getCaption());
		EXPECT_EQ(Point(e.tabX, 2), tab->getPosition()) << e.name;
		EXPECT_EQ(Point(e.tabWidth, 16), tab->getSize()) << e.name;
	}
	// Adding pages leaves the first page as the only visible one and its tab as the only selected
	// one.
	EXPECT_EQ("100", visiblePages(p.pane));
	EXPECT_EQ("100", selectedTabs(p.pane));
	// Out of range and unknown names never fail
	const int bad[] = {-1, 3, 100};
	for(int i : bad) {
		EXPECT_EQ(nullptr, p.pane.getPage(i)) << i;
		EXPECT_EQ(nullptr, p.pane.getTab(i)) << i;
		EXPECT_EQ(nullptr, p.pane.getTabName(i)) << i;
	}
	EXPECT_EQ(-1, p.pane.indexOfPage("abc"));
	EXPECT_EQ(-1, p.pane.indexOfPage(nullptr));
	EXPECT_EQ(nullptr, p.pane.getPage("zz"));
}

TEST(TabbedPane, SelectingTabs) {
	const struct {
		const char* how;
		int index; // -1: by name
		const char* name;
		int current;
		const char* visible;
		int changes;
	} steps[] = {
	    {"index", 2, nullptr, 2, "001", 1},   {"same", 2, nullptr, 2, "001", 1},
	    {"too far", 3, nullptr, 2, "001", 1}, {"negative", -5, nullptr, 2, "001", 1},
	    {"name", -1, "two", 1, "010", 2},     {"unknown name", -1, "four", 1, "010", 2},
	    {"press", -2, nullptr, 0, "100", 3},
	};
	Pane p;
	p.pane.addPage("one");
	p.pane.addPage("two");
	p.pane.addPage("three");
	// Only page 2 has a child, so the pane's child count shows whether page 2 is current.
	p.pane.getPage(2)->add(new Widget(Rect(0, 0, 5, 5), nullptr));
	// The steps run one after another on the same pane: an index past the end, a negative index,
	// an unknown name or the already current tab changes neither the selection nor the change
	// count.
	for(const auto& s : steps) {
		if(s.index == -2)
			p.pane.onTabPressed(Widget::cast<Button>(p.pane.getTab(0)));
		else if(s.index == -1)
			p.pane.selectTab(s.name);
		else
			p.pane.selectTab(s.index);
		EXPECT_EQ(s.current, p.pane.getCurrentTab()) << s.how;
		EXPECT_EQ(s.visible, visiblePages(p.pane)) << s.how;
		EXPECT_EQ(s.visible, selectedTabs(p.pane)) << s.how;
		EXPECT_EQ(s.changes, p.changes) << s.how;
		EXPECT_EQ(p.pane.getPage(s.current), p.pane.getCurrentPage()) << s.how;
		// The pane's public children are now those of the current page
		EXPECT_EQ(s.current == 2 ? 1 : 0, p.pane.getChildCount()) << s.how;
	}
	EXPECT_STREQ("one", p.pane.getCurrentTabName());
}

TEST(TabbedPane, RemovingPagesRelaysTheTabs) {
	Pane p;
	p.pane.addPage("one");
	p.pane.addPage("two");
	p.pane.addPage("three");
	p.pane.selectTab(1);
	p.pane.removePage("two", true); // the current page: the pane must not keep it as its client
	ASSERT_EQ(2, p.pane.getPageCount());
	EXPECT_EQ(1, p.pane.getCurrentTab());
	EXPECT_STREQ("three", p.pane.getTabName(1));
	// The tab "one" is 4 * 3 + 6 = 18 wide, so after "two" is removed the tab "three" moves left
	// to start at 5 + 18.
	EXPECT_EQ(5 + 18, p.pane.getTab(1)->getPosition().x);
	// The strip now holds three template parts: the hidden template and the two remaining tabs.
	EXPECT_EQ(3, p.strip->getTemplatePartCount());
	Widget* kept = p.pane.getPage(0);
	// With false the page is only detached, so the test owns it and deletes it itself.
	p.pane.removePage(0, false);
	EXPECT_EQ(nullptr, kept->getParent());
	EXPECT_EQ(5, p.pane.getTab(0)->getPosition().x);
	delete kept;
	// An index past the end and an unknown name are both ignored, leaving one page.
	p.pane.removePage(5, true);
	p.pane.removePage("nothing", true);
	EXPECT_EQ(1, p.pane.getPageCount());
	// A child added after initialise becomes one more page.
	p.pane.add(new Widget(Rect(0, 0, 5, 5), nullptr));
	EXPECT_EQ(2, p.pane.getPageCount());
}

TEST(TabbedPane, TabProperty) {
	const struct {
		const char* tab;
		int current;
	} cases[] = {{nullptr, 0}, {"b", 1}, {"c", 2}, {"1", 1}, {"x", 0}, {"7", 7}};
	// A page name picks that page, digits are read as an index, and an unknown name leaves tab 0;
	// "7" gives 7 even though there are only three pages.
	for(const auto& c : cases) {
		Pane p(true, true, c.tab, {"a", "b", "c"});
		EXPECT_EQ(c.current, p.pane.getCurrentTab()) << (c.tab ? c.tab : "none");
		EXPECT_EQ(3, p.pane.getPageCount());
		EXPECT_EQ("111", visiblePages(p.pane)) << "initialise shows and hides nothing";
	}
}

TEST(TabbedPane, WithoutStripOrContainer) {
	Pane noStrip(false, true);
	noStrip.pane.addPage("one");
	noStrip.pane.addPage("two");
	EXPECT_EQ(2, noStrip.pane.getPageCount());
	// Without a strip no tabs are made, yet selecting still switches which page is visible.
	EXPECT_EQ(nullptr, noStrip.pane.getTab(0));
	noStrip.pane.selectTab(1);
	EXPECT_EQ("01", visiblePages(noStrip.pane));

	// The pane holds its own pages: adding after a selection still makes a page, not a child
	// of the current page
	Pane own(true, false);
	own.pane.addPage("one");
	own.pane.addPage("two");
	own.pane.selectTab(1);
	own.pane.add(new Widget(Rect(0, 0, 5, 5), nullptr));
	EXPECT_EQ(3, own.pane.getPageCount());
	EXPECT_EQ(0, own.pane.getPage(1)->getChildCount());
	EXPECT_EQ(&own.pane, own.pane.getPage(2)->getParent());
	// With no container, a page created by the pane fills the pane's full 200 x 100.
	EXPECT_EQ(Point(200, 100), own.pane.getPage(2)->getSize());
	own.pane.removePage(1, true);
	EXPECT_EQ(2, own.pane.getPageCount());
}

TEST(TabbedPane, FromTheDefinitionFile) {
	gui::registerWidget<Widget>();
	gui::registerWidget<Button>();
	// Registering the classes lets loadString create TabbedPane and Button from their class names.
	gui::registerWidget<TabbedPane>();
	gui::Root root(400, 300);
	testing_gui::startLogCapture();
	root.loadString("<gui><skin name='default'><state name='normal' coord='0 0 4 4'/></skin>"
	                "<template name='tabs' class='TabbedPane' rect='0 0 200 100'>"
	                "<widget name='_tabstrip' rect='0 0 200 20'><widget name='_tab' class='Button' rect='4 2 30 16'/>"
	                "</widget><widget name='_client' rect='0 20 200 80'/></template>"
	                "<widget name='pages' template='tabs' tab='2'><widget name='own' rect='0 0 5 5'/></widget></gui>");
	testing_gui::endLogCapture();
	TabbedPane* pane = root.getWidget<TabbedPane>("pages");
	ASSERT_NE(nullptr, pane);
	EXPECT_EQ(2, pane->getCurrentTab());
	// The _tab part is looked up on the copy built from the template, not on the template itself.
	Widget* tab = pane->findTemplatePart("_tab");
	ASSERT_NE(nullptr, tab);
	EXPECT_FALSE(tab->isVisible());
	// The copy of the template already knows its pages, so nested widgets become pages
	EXPECT_EQ(1, pane->getPageCount());
	EXPECT_EQ(root.getWidget<Widget>("own"), pane->getPage("own"));
	for(const char* name : {"a", "b", "c"}) pane->addPage(name);
	// Page 0 and page 2 ("b") are shown: tab='2' set the current index before those pages existed.
	EXPECT_EQ("1010", visiblePages(*pane)); // initialise showed and hid nothing
	EXPECT_EQ("1010", selectedTabs(*pane));
	EXPECT_EQ(4, pane->getTab(0)->getPosition().x);
	// The template is 30 wide and starts at 4, so the second tab starts at 4 + 30.
	EXPECT_EQ(34, pane->getTab(1)->getPosition().x); // no font in the skin: the template's width
	pane->selectTab("c");
	EXPECT_EQ("1001", visiblePages(*pane));
	EXPECT_EQ(root.getWidget<Widget>("b"), pane->getPage(2));
}

TEST(TabbedPane, PagesBeforeInitialiseStayPlainChildren) {
	TabbedPane pane(Rect(0, 0, 100, 100), nullptr);
	Widget* page = new Widget(Rect(0, 0, 10, 10), nullptr);
	testing_gui::startLogCapture();
	// Before initialise there is no container: a given widget is added as a plain child and
	// returned, without a widget the call returns null, and each call logs the error once.
	EXPECT_EQ(page, pane.addPage("early", page));
	EXPECT_EQ(nullptr, pane.addPage("none"));
	EXPECT_EQ("Error: Tabbed pane '' has no page container before initialise\n"
	          "Error: Tabbed pane '' has no page container before initialise\n",
	          testing_gui::endLogCapture());
	EXPECT_EQ(0, pane.getPageCount());
	EXPECT_EQ(1, pane.getChildCount());
	EXPECT_EQ(page, pane.getChild(0));
	pane.selectTab(0);
	pane.removePage(0);
	// With no pages, selecting and removing do nothing and the current tab stays at -1.
	EXPECT_EQ(-1, pane.getCurrentTab());
}
