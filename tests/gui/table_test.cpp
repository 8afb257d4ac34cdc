// Tables: column geometry, row values, lazily built cell widgets and the events they report.
#include "src/gui/button.h"
#include "src/gui/label.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "src/gui/scrollpane.h"
#include "src/gui/skin.h"
#include "src/gui/table.h"
#include "tests/gui/log_capture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gui::Any;
using gui::Table;
using gui::Widget;

namespace {

// Each test gets a root of 400 x 300 and a skin; the classes are registered for creation, and a
// Checkbox template named "check" is added to the root for columns that ask for it.
class TableTest : public testing::Test {
protected:
	TableTest() : root(400, 300), skin(8) {
		gui::registerWidget<Widget>();
		gui::registerWidget<gui::Label>();
		gui::registerWidget<gui::Button>();
		gui::registerWidget<gui::Checkbox>();
		gui::registerWidget<gui::Scrollpane>();
		gui::registerWidget<gui::Scrollbar>();
		gui::registerWidget<Table>();
		gui::Checkbox* check = new gui::Checkbox(Rect(0, 0, 10, 10), &skin);
		root.addTemplate("check", check);
	}

	// A table at (0, 0) 300 x 200: a header row of 20 and a data pane below it
	Table* make(bool attach = true, const gui::PropertyMap& props = gui::PropertyMap()) {
		Table* table = new Table(Rect(0, 0, 300, 200), &skin);
		Widget* header = new Widget(Rect(0, 0, 300, 20), &skin);
		header->setName("_header");
		gui::Button* item = new gui::Button(Rect(0, 0, 50, 20), &skin);
		item->setName("_headeritem");
		gui::Scrollpane* data = new gui::Scrollpane(Rect(0, 20, 300, 180), &skin);
		data->setName("_data");
		for(const char* name : {"_vscroll", "_hscroll"}) {
			gui::Scrollbar* bar = new gui::Scrollbar(Rect(0, 0, 10, 10), &skin);
			bar->setName(name);
			bar->setTemplatePart();
			data->add(bar);
		}
		data->initialise(&root, gui::PropertyMap());
		for(Widget* part : {header, (Widget*)item, (Widget*)data}) {
			part->setTemplatePart();
			table->add(part);
		}
		table->initialise(&root, props);
		if(attach) root.getRootWidget()->add(table);
		return table;
	}
	// Formats the columns as "name:width" separated by spaces, for example "a:32 b:100 c:32".
	static std::string columns(const Table* t) {
		std::string out;
		for(unsigned i = 0; i < t->getColumnCount(); ++i)
			out += std::string(i ? " " : "") + t->getColumnName(i) + ":" + std::to_string(t->getColumnWidth(i));
		return out;
	}
	// Returns "(none)" when the cell cannot be cast to a Label, so the table below never
	// dereferences null.
	static std::string caption(Widget* cell) {
		gui::Label* label = Widget::cast<gui::Label>(cell);
		return label ? label->getCaption() : "(none)";
	}

	gui::Root root;
	gui::Skin skin;
};

TEST_F(TableTest, ColumnsKeepTheirLeftEdgesInStep) {
	Table* t = make();
	EXPECT_EQ(t->addColumn("a", "A", 32), 0);
	EXPECT_EQ(t->addColumn("b", "B", 100), 1);
	EXPECT_EQ(t->addColumn("c", "C", 32), 2);
	t->setRowHeight(32);
	const struct {
		Point p;
		Point cell;
	} hits[] = {{{140, 65}, {2, 2}}, {{200, 0}, {3, 0}}, {{0, 0}, {0, 0}}, {{31, 31}, {0, 0}}, {{32, 32}, {1, 1}}};
	// The columns start at x 0, 32 and 132 and end at 164, and rows are 32 high: (140, 65) is
	// column 2, row 65 / 32 = 2; (200, 0) lies past the last column and gives column 3, the column
	// count; (32, 32) is the first point of cell (1, 1).
	for(const auto& h : hits) EXPECT_EQ(t->getCellAt(h.p), h.cell) << h.p.x << "," << h.p.y;
	t->setPosition(50, 30); // screen points are first made relative to the table
	// With true the table position (50, 30) is subtracted first, giving (140, 65) and cell (2, 2);
	// with false x 190 lies past the columns and gives 3, while y 95 / 32 still gives 2.
	EXPECT_EQ(t->getCellAt(Point(190, 95), true), Point(2, 2));
	EXPECT_EQ(t->getCellAt(Point(190, 95), false), Point(3, 2));

	// Header items stand at their column's left edge with the caption
	const gui::Label* third = Widget::cast<gui::Label>(t->findTemplatePart("_header")->getTemplatePart(2));
	ASSERT_NE(third, nullptr);
	// The third item starts at 32 + 100 = 132, takes the column's width 32 and the header's height
	// 20.
	EXPECT_EQ(third->getPosition(), Point(132, 0));
	EXPECT_EQ(third->getSize(), Point(32, 20));
	EXPECT_STREQ(third->getCaption(), "C");

	const struct {
		const char* what;
		void (*edit)(Table*);
		const char* columns;
		Point hit; // where x 140 lands afterwards
	} cases[] = {
	    {"replace by name appends", [](Table* t) { t->addColumn("a", "A", 10); }, "b:100 c:32 a:10", {2, 0}},
	    {"widen the middle", [](Table* t) { t->setColumnWidth(1, 50); }, "a:32 b:50 c:32", {3, 0}},
	    {"remove the first", [](Table* t) { t->removeColumn(0); }, "b:100 c:32", {2, 0}},
	    {"remove past the end", [](Table* t) { t->removeColumn(3); }, "a:32 b:100 c:32", {2, 0}},
	    {"move first to last", [](Table* t) { t->moveColumn(0, 9); }, "b:100 c:32 a:32", {2, 0}},
	    {"insert in front", [](Table* t) { t->insertColumn(0, "z", "Z", 8); }, "z:8 a:32 b:100 c:32", {3, 0}},
	};
	// Each case starts a fresh table with a 32, b 100, c 32 and probes x 140. For example,
	// inserting z 8 in front moves b to 40..140, so 140 falls in c, column 3, and widening b to 50
	// ends the columns at 114, so 140 gives 3, the count.
	for(const auto& c : cases) {
		SCOPED_TRACE(c.what);
		Table* u = make();
		u->addColumn("a", "A", 32);
		u->addColumn("b", "B", 100);
		u->addColumn("c", "C", 32);
		c.edit(u);
		EXPECT_EQ(columns(u), c.columns);
		EXPECT_EQ(u->getCellAt(Point(140, 0)), c.hit);
	}
	EXPECT_EQ(t->getColumnIndex("b"), 1);
	EXPECT_EQ(t->getColumnIndex("nope"), -1);
	// An out-of-range index gives null for the name and 0 for the width instead of failing.
	EXPECT_EQ(t->getColumnName(3), nullptr);
	EXPECT_EQ(t->getColumnWidth(3), 0);
}

// The table is never attached, so no cells are built and the test deletes it itself.
TEST_F(TableTest, ValuesOnlyInVectorRows) {
	Table* t = make(false);
	for(const char* n : {"a", "b", "c", "d"}) t->addColumn(n, n, 50);
	t->addRow(Any(std::vector<Any>{Any(1), Any(2)}));
	t->addRow(Any(std::string("custom")));
	// Setting column 3 on a two-value row pads the row to the column count: the row grows to 4 and
	// index 2 stays empty.
	EXPECT_TRUE(t->setValue(0, 3, Any(true)));
	const std::vector<Any>* row = t->getRow(0).cast<std::vector<Any>>();
	ASSERT_NE(row, nullptr);
	EXPECT_EQ(row->size(), 4u);
	EXPECT_EQ(*t->getValue(0, 3).cast<bool>(), true);
	EXPECT_TRUE(t->getValue(0, 2).empty());
	EXPECT_EQ(*t->getValue(0, 1).cast<int>(), 2);

	const struct {
		unsigned row, column;
		bool result;
		const char* log;
	} cases[] = {
	    {0, 4, false, ""},
	    {2, 0, false, ""},
	    {1, 0, false, "Error: Can't use Table::setValue when using custom row types\n"},
	};
	// A column past the count and a row past the count fail without a message, while a row that is
	// not a vector fails and logs an error.
	for(const auto& c : cases) {
		testing_gui::startLogCapture();
		EXPECT_EQ(t->setValue(c.row, c.column, Any(5)), c.result);
		EXPECT_EQ(testing_gui::endLogCapture(), c.log);
	}
	testing_gui::startLogCapture();
	EXPECT_TRUE(t->getValue(1, 0).empty());
	EXPECT_EQ(testing_gui::endLogCapture(), "Error: Can't use Table::getValue when using custom row types\n");
	// A row index past the end gives an empty Any.
	EXPECT_TRUE(t->getRow(2).empty());
	delete t;
}

TEST_F(TableTest, CellsAreBuiltOnceAttachedAndFollowRowRemoval) {
	Table* t = make(false);
	t->addColumn("name", "Name", 100);
	t->addColumn("done", "Done", 20, "check");
	// No template named "no such template" exists, yet the checks below expect a Label in that
	// column, the same kind of cell a column with no template gets.
	t->addColumn("n", "N", 50, "no such template");
	t->addRow(Any(std::vector<Any>{Any("dig"), Any(true), Any(3)}));
	t->addRow(Any(std::vector<Any>{Any("haul"), Any(false), Any(2.5f)}));
	t->addRow(Any(std::vector<Any>{Any("rest")}));
	EXPECT_EQ(t->getCell(0, 0), nullptr); // no root yet
	root.getRootWidget()->add(t);

	const struct {
		unsigned row, column;
		const char* type;
		std::string caption;
		Point position;
	} cells[] = {
	    {0, 0, "Label", "dig", {0, 0}},   {0, 2, "Label", "3", {120, 0}},      {1, 2, "Label", "2.5", {120, 20}},
	    {1, 0, "Label", "haul", {0, 20}}, {2, 1, "Checkbox", "??", {100, 40}}, {2, 2, "Label", "??", {120, 40}},
	};
	for(const auto& c : cells) {
		Widget* cell = t->getCell(c.row, c.column);
		ASSERT_NE(cell, nullptr) << c.row << "," << c.column;
		EXPECT_STREQ(cell->getTypeName(), c.type);
		EXPECT_EQ(caption(cell), c.caption);
		EXPECT_EQ(cell->getPosition(), c.position);
	}
	EXPECT_TRUE(Widget::cast<gui::Checkbox>(t->getCell(0, 1))->isChecked());
	EXPECT_FALSE(Widget::cast<gui::Checkbox>(t->getCell(1, 1))->isChecked());
	// A checkbox cell takes the column width 20 and the row height 20.
	EXPECT_EQ(t->getCell(0, 1)->getSize(), Point(20, 20));

	gui::Scrollpane* data = t->getTemplatePart<gui::Scrollpane>("_data");
	// Three rows of three columns give 9 cells; removing row 0 deletes its three and moves the
	// remaining cells up one row height.
	EXPECT_EQ(data->getChildCount(), 9);
	t->removeRow(0);
	EXPECT_EQ(data->getChildCount(), 6);
	EXPECT_EQ(caption(t->getCell(0, 0)), "haul");
	EXPECT_EQ(t->getCell(0, 0)->getPosition(), Point(0, 0));
	EXPECT_EQ(t->getCell(2, 0), nullptr);

	t->clearRows();
	EXPECT_EQ(data->getChildCount(), 0);
	t->addRow(Any(std::vector<Any>{Any("again")}));
	EXPECT_EQ(caption(t->getCell(0, 0)), "again");
	t->removeRow(0);
	EXPECT_EQ(data->getChildCount(), 0);
	// A row with no value still gets one cell for each of the three columns.
	t->addRow();
	EXPECT_EQ(data->getChildCount(), 3);
}

TEST_F(TableTest, EventsReportRowsColumnsAndHeaderItems) {
	Table* t = make();
	t->addColumn("name", "Name", 100);
	t->addColumn("done", "Done", 20, "check");
	std::string log;
	// Returning true for cell (1, 0) makes the handler's caption stand; for every other cell it
	// returns false and the table fills the cell from the row value.
	t->eventUpdateCell.bind([&](Table*, int row, int column, Widget* cell) {
		if(row != 1 || column != 0) return false;
		Widget::cast<gui::Label>(cell)->setCaption("custom");
		return true;
	});
	t->eventCellChanged.bind([&](Table*, int row, int column, Widget*) {
		log += "changed " + std::to_string(row) + "," + std::to_string(column) + "; ";
	});
	t->eventHeaderClicked.bind([&](Table*, int index) { log += "header " + std::to_string(index) + "; "; });
	t->addRow(Any(std::vector<Any>{Any("a"), Any(false)}));
	t->addRow(Any(std::vector<Any>{Any("b"), Any(true)}));
	EXPECT_EQ(caption(t->getCell(0, 0)), "a");
	EXPECT_EQ(caption(t->getCell(1, 0)), "custom");

	gui::Checkbox* check = Widget::cast<gui::Checkbox>(t->getCell(1, 1));
	ASSERT_NE(check, nullptr);
	// Toggling the checkbox reports eventCellChanged for its row and column, and header presses
	// report the column index in the order the items were pressed.
	check->eventToggled(check);
	Widget* header = t->findTemplatePart("_header");
	for(int i : {1, 0}) {
		gui::Button* item = Widget::cast<gui::Button>(header->getTemplatePart(i));
		ASSERT_NE(item, nullptr);
		item->eventPressed(item);
	}
	EXPECT_EQ(log, "changed 1,1; header 1; header 0; ");
}

TEST_F(TableTest, ContentSizeCoversColumnsAndRows) {
	Table* t = make();
	gui::Scrollpane* data = t->getTemplatePart<gui::Scrollpane>("_data");
	for(const char* n : {"a", "b", "c"}) t->addColumn(n, n, 200);
	EXPECT_LE(data->getContentSize().x, 300); // no rows: nothing to scroll whatever the columns
	for(int i = 0; i < 20; ++i) t->addRow();
	// Three columns of 200 give 600 across, and 20 rows of the default height 20 give 400 down.
	EXPECT_EQ(data->getContentSize().x, 600);
	EXPECT_EQ(data->getContentSize().y, 400);
	t->clearRows();
	EXPECT_LE(data->getContentSize().x, 300);
	// With the rows cleared, the content fits the data pane's 300 x 180 again.
	EXPECT_LE(data->getContentSize().y, 180);
}

TEST_F(TableTest, RowHeightsBelowOneAreRefused) {
	const struct {
		const char* text;
		int expected;
		const char* log;
	} cases[] = {
	    {"24", 24, ""},
	    {"1", 1, ""},
	    {"0", 20, "Warning: Invalid table row height 0; it stays 20\n"},
	    {"-5", 20, "Warning: Invalid table row height -5; it stays 20\n"},
	    {"tall", 20, "Warning: Invalid table row height 0; it stays 20\n"},
	};
	// "tall" reads as 0, so its warning names 0, and every refused value keeps the default height
	// of 20.
	for(const auto& c : cases) {
		gui::PropertyMap props;
		props["rowheight"] = c.text;
		testing_gui::startLogCapture();
		Table* t = make(true, props);
		EXPECT_EQ(c.log, testing_gui::endLogCapture()) << c.text;
		EXPECT_EQ(c.expected, t->getRowHeight()) << c.text;
		t->addColumn("a", "A", 40);
		t->addRow();
		t->addRow();
		testing_gui::startLogCapture();
		// A zero height set after construction is refused as well, with some message logged.
		t->setRowHeight(0);
		EXPECT_NE("", testing_gui::endLogCapture());
		EXPECT_EQ(c.expected, t->getRowHeight()) << c.text;
		// The table is removed from the root before it is deleted.
		root.getRootWidget()->remove(t);
		delete t;
	}
}

TEST_F(TableTest, ATableWithoutItsDataPartSaysSoOnce) {
	Table* table = new Table(Rect(0, 0, 300, 200), &skin);
	testing_gui::startLogCapture();
	// The table has no template parts at all, so initialise warns about the missing _data part.
	table->initialise(&root, gui::PropertyMap());
	EXPECT_EQ("Warning: table has no data part _data; it shows no cells\n", testing_gui::endLogCapture());
	root.getRootWidget()->add(table);
	testing_gui::startLogCapture();
	table->addColumn("a", "A", 40);
	table->addRow();
	table->setColumnWidth(0, 60);
	table->setSize(200, 100);
	EXPECT_EQ("", testing_gui::endLogCapture()) << "said once, at initialise";
	EXPECT_EQ(1u, table->getRowCount());
}

TEST_F(TableTest, CloneTakesColumnsButNotRows) {
	gui::PropertyMap props;
	props["rowheight"] = "24";
	// "0" for header hides the header part, as checked two lines below.
	props["header"] = "0";
	Table* t = make(true, props);
	EXPECT_EQ(t->getRowHeight(), 24);
	EXPECT_FALSE(t->findTemplatePart("_header")->isVisible());
	t->addColumn("a", "A", 40);
	t->addColumn("b", "B", 60);
	t->addRow();
	// The clone copies the columns and their header items but no rows; the handler is bound to the
	// copy alone.
	Widget* copy = t->clone();
	Table* other = Widget::cast<Table>(copy);
	ASSERT_NE(other, nullptr);
	EXPECT_EQ(columns(other), "a:40 b:60");
	EXPECT_EQ(other->getRowCount(), 0u);
	int clicked = -1;
	other->eventHeaderClicked.bind([&](Table*, int index) { clicked = index; });
	gui::Button* item = Widget::cast<gui::Button>(other->findTemplatePart("_header")->getTemplatePart(1));
	ASSERT_NE(item, nullptr);
	EXPECT_STREQ(item->getCaption(), "B");
	item->eventPressed(item);
	EXPECT_EQ(clicked, 1);
	other->removeColumn(0); // frees the copy's own header item, not the original's
	EXPECT_EQ(columns(t), "a:40 b:60");
	delete copy;
}

} // namespace
