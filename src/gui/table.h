// Table: rows of values in named columns. Every cell is a real widget, cloned from the
// template its column names (or a plain Label), living in the client of the "_data" scroll
// pane; "_header" holds one clone of "_headeritem" per column. A row is one Any: a
// std::vector<Any> of cell values, or any other value (a custom row) whose cells the owner
// fills through eventUpdateCell. Cells are built lazily and only while the table has a root,
// because templates are found through it. Out-of-range rows and columns never fail.
#pragma once

#include "src/gui/any.h"
#include "src/gui/string.h"
#include "src/gui/widget.h"
#include <vector>

namespace gui {

class Scrollpane;
class Button;

class Table : public Widget {
public:
	WIDGET_TYPE(Table, Widget)

	struct Column {
		Widget* headerItem; // this column's clone of "_headeritem", or null
		String name;
		String cellTemplate; // empty: plain label cells
		int x;
		int width;
	};

	// Row, column, cell widget; true means the owner filled the cell
	Delegate<bool(Table*, int, int, Widget*)> eventUpdateCell;
	// Row, column, cell widget
	Delegate<void(Table*, int, int, Widget*)> eventCellChanged;
	// Index of the header item
	Delegate<void(Table*, int)> eventHeaderClicked;

	Table(const Rect& rect, Skin* skin);

	void setSize(int w, int h) override;
	using Widget::setSize;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	// The table itself ignores mouse buttons; its cells take them
	void onMouseButton(const Point&, int, int) override {}
	void onRootChanged() override;

	// Columns. A name added again replaces that column; returns the index used
	int addColumn(const char* name, const char* caption, int width = 100, const char* cellTemplate = nullptr);
	int insertColumn(unsigned index, const char* name, const char* caption, int width = 100,
	                 const char* cellTemplate = nullptr);
	void removeColumn(unsigned index);
	void setColumnWidth(unsigned index, int width);
	void setColumnCaption(unsigned index, const char* caption);
	void moveColumn(unsigned from, unsigned to);
	unsigned getColumnCount() const { return (unsigned)m_columns.size(); }
	// -1 when none
	int getColumnIndex(const char* name) const;
	// "" for an empty name, null when out of range
	const char* getColumnName(unsigned index) const;
	// 0 when out of range
	int getColumnWidth(unsigned index) const;
	void showHeader(bool show);

	// Rows. Without a value a row holds an empty vector of cell values
	unsigned addRow(const Any& row = Any(std::vector<Any>()));
	// Past the end appends; otherwise only the inserted index is refilled
	unsigned insertRow(unsigned index, const Any& row = Any(std::vector<Any>()));
	void setRow(unsigned index, const Any& row);
	void removeRow(unsigned index);
	void clearRows();
	unsigned getRowCount() const { return (unsigned)m_rows.size(); }
	const Any& getRow(unsigned index) const;
	void setRowHeight(int height);
	int getRowHeight() const { return m_rowHeight; }

	// Cells. setValue and getValue work only on rows that are vectors of values
	bool setValue(unsigned row, unsigned column, const Any& value);
	const Any& getValue(unsigned row, unsigned column) const;
	Widget* getCell(unsigned row, unsigned column) const;
	void refresh();
	void refreshRow(unsigned row);
	void updateCell(unsigned row, unsigned column);
	// (column, row) of a cell-area point, or of a screen point with fromAbsolute. The column is
	// the column count right of the last column; the row is not range checked.
	Point getCellAt(const Point& p, bool fromAbsolute = false) const;

protected:
	void updateContentSize();
	// Moves built cells to their column and row; cells of rows past the end are deleted
	void placeCells(unsigned firstRow, unsigned firstColumn);
	void onCellChanged(Widget* cell);
	void onHeaderPressed(Button* button);

	Widget* m_headerTemplate;
	Widget* m_header;
	Scrollpane* m_data;
	int m_rowHeight;
	std::vector<Any> m_rows;
	std::vector<Column> m_columns;
	std::vector<std::vector<Widget*>> m_cells;
};

} // namespace gui
