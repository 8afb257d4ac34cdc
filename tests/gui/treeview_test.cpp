#include "src/gui/treeview.h"
#include "src/gui/button.h"
#include "src/gui/registry.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "tests/gui/log_capture.h"
#include <gtest/gtest.h>
#include <string>

using gui::Any;
using gui::Checkbox;
using gui::Label;
using gui::TreeNode;
using gui::TreeView;
using gui::Widget;

namespace {

Widget* part(Widget* w, const char* name) {
	w->setName(name);
	w->setTemplatePart();
	return w;
}

struct Options {
	bool scroll = false;
	bool expand = true;
	const char* hideroot = nullptr;
};

// A 200 x 100 view with 20-pixel rows: five rows fit. Each row shows value 0 in a label "_0"
// and value 1 in a check box "_1".
TreeView* makeView(Options options = Options()) {
	gui::registerWidget<Widget>();
	gui::registerWidget<Label>();
	gui::registerWidget<gui::Button>();
	gui::registerWidget<Checkbox>();
	TreeView* view = new TreeView(Rect(0, 0, 200, 100), nullptr);
	Widget* item = part(new Widget(Rect(0, 0, 150, 20), nullptr), "_item");
	Widget* text = new Label(Rect(0, 0, 100, 20), nullptr);
	text->setName("_0");
	item->add(text);
	Widget* check = new Checkbox(Rect(130, 0, 20, 20), nullptr);
	check->setName("_1");
	item->add(check);
	item->flagTemplateParts();
	view->add(item);
	if(options.expand) view->add(part(new Widget(Rect(2, 4, 12, 12), nullptr), "_expand"));
	if(options.scroll) view->add(part(new gui::Scrollbar(Rect(190, 0, 10, 100), nullptr), "_scroll"));
	gui::PropertyMap properties;
	if(options.hideroot) properties["hideroot"] = options.hideroot;
	properties["lines"] = "#ff00ff";
	view->initialise(nullptr, properties);
	return view;
}

std::string rowTexts(TreeView* view) {
	view->updateRows();
	std::string out;
	for(unsigned k = 0; k < view->getRowListCount(); ++k) {
		out += out.empty() ? "" : " ";
		out += view->getRowNode(k)->getText();
	}
	return out;
}

} // namespace

TEST(TreeNode, RowCountsFollowExpansion) {
	TreeNode root("root");
	TreeNode* a = root.addChild("a");
	TreeNode* b = root.addChild("b", Any(7));
	a->addChild("a1");
	a->addChild("a2");
	EXPECT_EQ(b->getValue(1).getValue<int>(0), 7);
	EXPECT_TRUE(b->getValue(5).empty());
	EXPECT_STREQ(b->getText(1), nullptr);
	EXPECT_EQ(root.getRowCount(), 1);
	EXPECT_FALSE(b->isExpanded()); // a leaf stays collapsed
	b->setExpanded(true);
	EXPECT_FALSE(b->isExpanded());
	struct Step {
		TreeNode* node;
		bool expand;
		int rootRows, aRows;
	} steps[] = {{a, true, 1, 3}, {&root, true, 5, 3}, {a, false, 3, 1}, {a, true, 5, 3}};
	for(const Step& s : steps) {
		s.node->setExpanded(s.expand);
		EXPECT_EQ(root.getRowCount(), s.rootRows);
		EXPECT_EQ(a->getRowCount(), s.aRows);
	}
	// Adding below an expanded branch counts up to the root; a detached child takes its rows along
	a->insertChild(0, "a0");
	EXPECT_EQ(root.getRowCount(), 6);
	EXPECT_EQ(a->getChild(0)->getIndex(), 0);
	EXPECT_EQ(a->getChild(0)->getDepth(), 2);
	TreeNode* detached = root.removeChild(0u);
	EXPECT_EQ(detached, a);
	EXPECT_EQ(root.getRowCount(), 2);
	EXPECT_EQ(root.removeChild(5u), nullptr);
	EXPECT_EQ(detached->getParent(), nullptr);
	EXPECT_EQ(detached->getIndex(), -1);
	// Moving a node elsewhere detaches it from its old parent first
	b->addChild(detached->getChild(0));
	EXPECT_EQ(detached->getChildCount(), 2u);
	EXPECT_EQ(b->getChild(0)->getDepth(), 2);
	EXPECT_EQ(b->addChild(b), nullptr);
	delete detached;
	// Removing the last child collapses the node
	delete b->removeChild(0u);
	EXPECT_FALSE(b->isExpanded());
	EXPECT_EQ(root.getRowCount(), 2);
}

TEST(TreeView, RowsAndHiddenRoot) {
	struct Case {
		const char* hideroot;
		int rootRows;
		const char* rows;
		int firstX;
	} cases[] = {{nullptr, 4, "root a b c", 20}, {"1", 3, "a b c", 20}};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.rows);
		Options options;
		options.hideroot = c.hideroot;
		TreeView* view = makeView(options);
		TreeNode* root = view->getRoot();
		root->addChild("a");
		root->addChild("b");
		root->addChild("c");
		view->expandAll();
		EXPECT_EQ(root->getRowCount(), c.rootRows);
		EXPECT_EQ(rowTexts(view), c.rows);
		// Children of a hidden root sit one indent further left
		TreeNode* a = root->getChild(0);
		ASSERT_NE(a->getItem(), nullptr);
		EXPECT_EQ(a->getItem()->getPosition().x, c.hideroot ? 20 : 40);
		EXPECT_STREQ(Widget::cast<Label>(a->getItem()->findWidget("_0"))->getCaption(), "a");
		EXPECT_EQ(view->getLineColour(), 0xff00ffu);
		delete view;
	}
}

TEST(TreeView, PoolCoversOnlyTheVisibleRowsAndLinesRunBelow) {
	TreeView* view = makeView();
	TreeNode* root = view->getRoot();
	TreeNode* a = root->addChild("a");
	for(int i = 0; i < 10; ++i) a->addChild(std::to_string(i).c_str());
	root->addChild("b");
	view->expandAll();
	// A row starting right at the bottom edge is listed too
	EXPECT_EQ(rowTexts(view), "root a 0 1 2 3");
	EXPECT_EQ(view->getPoolSize(), 6u);
	// a's last child is below the view: a line at a's children's indent; the root's last child too
	ASSERT_EQ(view->getLines().size(), 2u);
	EXPECT_EQ(view->getLines()[0].x, 40);
	// Lengths run from the branch's row centre down to the end of the listed rows (6 x 20)
	EXPECT_EQ(view->getLines()[0].y, 120 - 30);
	EXPECT_EQ(view->getLines()[1].x, 20);
	EXPECT_EQ(view->getLines()[1].y, 120 - 10);
	// Collapsed, a's children leave; the root's last child "b" is listed and carries the line
	a->setExpanded(false);
	EXPECT_EQ(rowTexts(view), "root a b");
	EXPECT_TRUE(view->getLines().empty());
	EXPECT_EQ(view->getRowLine(2), 2 * 20 - 10);
	EXPECT_EQ(view->getRowLine(0), 0);
	EXPECT_EQ(view->getRowLine(1), 0);
	EXPECT_EQ(view->getPoolSize(), 6u);
	EXPECT_EQ(a->getChild(0)->getItem(), nullptr);
	delete view;
}

TEST(TreeView, MousePressesSelectToggleAndReport) {
	TreeView* view = makeView();
	TreeNode* root = view->getRoot();
	TreeNode* a = root->addChild("a");
	a->addChild("a1");
	TreeNode* b = root->addChild("b");
	root->setExpanded(true);
	std::string log;
	auto name = [](TreeNode* n) { return std::string(n ? n->getText() : "none"); };
	view->eventSelected.bind([&](TreeView*, TreeNode* n) { log += "select " + name(n) + ";"; });
	view->eventExpanded.bind([&](TreeView*, TreeNode* n) { log += "expand " + name(n) + ";"; });
	view->eventCollapsed.bind([&](TreeView*, TreeNode* n) { log += "collapse " + name(n) + ";"; });
	view->eventNodePressed.bind(
	    [&](TreeView*, TreeNode* n, int bits) { log += "press " + name(n) + " " + std::to_string(bits) + ";"; });
	// Rows: root (0-19), a (20-39), b (40-59); a row's stamp lies at depth * 20 + (2..13)
	struct Case {
		Point at;
		int pressed;
		const char* log;
		const char* rows;
	} cases[] = {
	    {Point(25, 28), 1, "expand a;press a 1;", "root a a1 b"},
	    {Point(25, 28), 1, "collapse a;press a 1;", "root a b"},
	    {Point(25, 48), 1, "select b;press b 1;", "root a b"}, // a leaf has no stamp
	    {Point(60, 45), 1, "press b 1;", "root a b"},          // already selected
	    {Point(60, 25), 2, "press a 2;", "root a b"},          // right button: no selection
	    {Point(60, 90), 1, "select none;", "root a b"},
	    {Point(60, 90), 1, "", "root a b"},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.log);
		log.clear();
		view->onMouseButton(c.at, c.pressed, 0);
		EXPECT_EQ(log, c.log);
		EXPECT_EQ(rowTexts(view), c.rows);
	}
	EXPECT_EQ(view->getSelected(), nullptr);
	b->select();
	EXPECT_TRUE(b->getItem()->isSelected());
	// Removing the selected node drops the selection
	delete root->removeChild(b);
	EXPECT_EQ(view->getSelected(), nullptr);
	delete view;
}

TEST(TreeView, RowWidgetsShowAndEditValues) {
	TreeView* view = makeView();
	TreeNode* root = view->getRoot();
	TreeNode* a = root->addChild("a", Any(true));
	TreeNode* b = root->addChild("b", Any(false));
	root->setExpanded(true);
	view->updateRows();
	Checkbox* checkA = Widget::cast<Checkbox>(a->getItem()->findWidget("_1"));
	Checkbox* checkB = Widget::cast<Checkbox>(b->getItem()->findWidget("_1"));
	ASSERT_TRUE(checkA && checkB && checkA->eventToggled);
	EXPECT_TRUE(checkA->isChecked());
	EXPECT_FALSE(checkB->isChecked());
	TreeNode* changed = nullptr;
	view->eventItemChanged.bind([&](TreeView*, TreeNode* n, Widget*) { changed = n; });
	checkB->setChecked(true);
	checkB->eventToggled(checkB);
	EXPECT_EQ(changed, b);
	EXPECT_TRUE(b->getValue(1).getValue<bool>(false));
	// Changed values show after a refresh
	a->setText("renamed");
	a->refreshItem();
	EXPECT_STREQ(Widget::cast<Label>(a->getItem()->findWidget("_0"))->getCaption(), "renamed");
	// A bound update handler replaces the filling
	int updates = 0;
	view->eventUpdateItem.bind([&](TreeNode*, Widget*) { ++updates; });
	view->refreshItems();
	EXPECT_EQ(updates, 3);
	delete view;
}

TEST(TreeView, ScrollToNodeExpandsAndScrolls) {
	Options options;
	options.scroll = true;
	TreeView* view = makeView(options);
	TreeNode* root = view->getRoot();
	TreeNode* deep = nullptr;
	for(int i = 0; i < 6; ++i) {
		TreeNode* n = root->addChild(std::to_string(i).c_str());
		for(int j = 0; j < 3; ++j) {
			TreeNode* leaf = n->addChild((std::to_string(i) + "." + std::to_string(j)).c_str());
			if(i == 4 && j == 2) deep = leaf;
		}
	}
	root->setExpanded(true);
	gui::Scrollbar* bar = view->getScrollbar();
	ASSERT_NE(bar, nullptr);
	view->scrollToNode(deep);
	EXPECT_TRUE(deep->getParent()->isExpanded());
	// Rows: root, 0..3, 4, 4.0, 4.1, 4.2 -> index 8; the last visible row is the fifth
	EXPECT_EQ(bar->getValue(), 8 * 20 + 20 - 100);
	EXPECT_EQ(rowTexts(view), "3 4 4.0 4.1 4.2 5");
	EXPECT_EQ(view->getRowNode(4)->getItem()->getPosition().y, 80);
	// Scrolling back up to a node above puts it at the top
	view->scrollToNode(root->getChild(1));
	EXPECT_EQ(bar->getValue(), 40);
	EXPECT_EQ(rowTexts(view), "1 2 3 4 4.0 4.1");
	// The wheel scrolls by the bar's step
	EXPECT_TRUE(view->onMouseWheel(1));
	EXPECT_EQ(bar->getValue(), 40 - bar->getStep());
	delete view;
}

TEST(TreeView, EmptyViewWithHiddenRootHasNoRows) {
	Options options;
	options.hideroot = "1";
	TreeView* view = makeView(options);
	EXPECT_EQ(rowTexts(view), "");
	EXPECT_TRUE(view->getRoot()->isExpanded());
	EXPECT_EQ(view->getRoot()->getRowCount(), 0);
	view->onMouseButton(Point(50, 10), 1, 0);
	EXPECT_EQ(view->getSelected(), nullptr);
	view->getRoot()->addChild("x");
	EXPECT_EQ(rowTexts(view), "x");
	view->setShowRoot(true);
	EXPECT_EQ(rowTexts(view), "root x");
	view->getRoot()->clearChildren();
	EXPECT_EQ(rowTexts(view), "root");
	delete view;
}

namespace {

// Writes down the drawing a tree view asks for instead of drawing it
class RecordingRenderer : public gui::Renderer {
public:
	std::vector<std::string> calls;
	void drawRect(const Rect& r, unsigned colour) override {
		calls.push_back("rect " + text(r) + " " + std::to_string(colour));
	}
	void drawSkin(const gui::Skin*, const Rect& r, unsigned, int state, const char*) override {
		calls.push_back("skin " + text(r) + " " + std::to_string(state));
	}
	Point drawText(const Point& p, const char* t, const gui::Skin*, int state) override {
		calls.push_back("text " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + t + " " +
		                std::to_string(state));
		return p;
	}
	void pushClip(const Rect& r) override { calls.push_back("clip " + text(r)); }
	void popClip() override { calls.push_back("unclip"); }

private:
	static std::string text(const Rect& r) {
		return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
	}
};

// root > a > a1, root > b, in a view at (10, 20)
TreeView* drawnView(gui::Root& root, bool prototype) {
	TreeView* view = new TreeView(Rect(0, 0, 200, 100), nullptr);
	if(prototype) view->add(part(new Widget(Rect(0, 0, 150, 20), nullptr), "_item"));
	view->add(part(new Widget(Rect(2, 4, 12, 12), nullptr), "_expand"));
	view->initialise(&root, gui::PropertyMap());
	root.getRootWidget()->add(view, 10, 20);
	TreeNode* a = view->getRoot()->addChild("a");
	a->addChild("a1");
	view->getRoot()->addChild("b")->select();
	view->expandAll();
	return view;
}

} // namespace

TEST(TreeView, DrawsLinesStampsAndTexts) {
	RecordingRenderer* recorder = new RecordingRenderer;
	gui::Root root(400, 300, recorder);
	TreeView* view = drawnView(root, true);
	view->draw();
	// Rows 20 high from y 20; the connector starts at the stamp's centre (8, 10)
	const std::vector<std::string> withItems = {
	    "clip 10,20,200,100",      "rect 18,30,12,1 8421504",
	    "rect 38,50,12,1 8421504", "rect 58,70,12,1 8421504",
	    "rect 58,60,1,10 8421504", "rect 38,90,12,1 8421504",
	    "rect 38,40,1,50 8421504", "skin 12,24,12,12 4",
	    "skin 32,44,12,12 4",      "unclip",
	};
	ASSERT_GE(recorder->calls.size(), withItems.size());
	EXPECT_EQ(std::vector<std::string>(recorder->calls.begin(), recorder->calls.begin() + withItems.size()), withItems);

	// Without an item template the view prints the texts itself, selected rows in state 4
	gui::Root plain(400, 300, recorder = new RecordingRenderer);
	testing_gui::startLogCapture();
	TreeView* printed = drawnView(plain, false);
	testing_gui::endLogCapture();
	ASSERT_EQ(printed->getRowHeight(), 16);
	printed->draw();
	std::vector<std::string> texts;
	for(const std::string& call : recorder->calls) {
		if(call.compare(0, 5, "text ") == 0) texts.push_back(call);
	}
	const std::vector<std::string> expected = {"text 30,20 root 0", "text 50,36 a 0", "text 70,52 a1 0",
	                                           "text 50,68 b 4"};
	EXPECT_EQ(texts, expected);
}
