/*
 * Shows rows of values as a grid of cell widgets in the "_data" scroll pane, with header items
 * cloned from "_headeritem". Each column keeps a left edge x equal to the sum of the widths before
 * it; that edge places header items and cells and maps positions back to columns. Rows are stored
 * as Any values. updateCell builds a row's cells lazily, from a named root template or as a Label,
 * and only once the table has a root. It then fills them from getValue unless eventUpdateCell
 * handles the cell. Edits come back through onCellChanged, which finds row and column from the
 * cell's position.
 */
#include "src/gui/table.h"
#include "base/src/log.h"
#include "src/gui/button.h"
#include "src/gui/combobox.h"
#include "src/gui/icon.h"
#include "src/gui/label.h"
#include "src/gui/root.h"
#include "src/gui/scrollpane.h"
#include "src/gui/textbox.h"
#include <algorithm>
#include <cstdlib>

namespace gui {

namespace {
	// Returned by reference when a row or value lookup misses, so a miss can still hand out a
	// valid reference.
	const Any emptyValue;
}

Table::Table(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_headerTemplate(nullptr), m_header(nullptr), m_data(nullptr), m_rowHeight(20) {}

void Table::initialise(Root*, const PropertyMap& properties) {
	m_header = findTemplatePart("_header");
	m_headerTemplate = findTemplatePart("_headeritem");
	m_data = getTemplatePart<Scrollpane>("_data");
	if(m_data) {
		// The data pane and its client lose their skins, and the pane fills the table without
		// sizing itself to its content.
		m_data->setSkin(nullptr);
		if(Widget* client = m_data->findTemplatePart("_client")) client->setSkin(nullptr);
		m_data->setFullsize(true);
		m_data->setAutosize(false);
	} else {
		logPrint("Warning: table has no data part _data; it shows no cells\n");
	}
	if(const char* height = properties.get("rowheight", nullptr)) setRowHeight(atoi(height));
	const char* header = properties.get("header", nullptr);
	if(m_headerTemplate) m_headerTemplate->setVisible(false);
	// The header is shown unless a "header" property parses to 0.
	showHeader(!header || atoi(header) != 0);
}

void Table::showHeader(bool show) {
	if(m_header) m_header->setVisible(show);
}

void Table::setSize(int w, int h) {
	Widget::setSize(w, h);
	updateContentSize();
}

void Table::onRootChanged() {
	Widget::onRootChanged();
	refresh();
}

int Table::addColumn(const char* name, const char* caption, int width, const char* cellTemplate) {
	return insertColumn(getColumnCount(), name, caption, width, cellTemplate);
}

int Table::insertColumn(unsigned index, const char* name, const char* caption, int width, const char* cellTemplate) {
	// A column of the same name is replaced, so names stay unique; the index then applies to the
	// list after that removal.
	const int existing = getColumnIndex(name);
	if(existing >= 0) removeColumn(existing);
	if(index > m_columns.size()) index = (unsigned)m_columns.size();

	Widget* item = m_header && m_headerTemplate ? m_headerTemplate->clone() : nullptr;
	int x = 0;
	// x is the sum of the widths before the slot. Example: with widths 50 and 80, inserting width
	// 30 at 1 gives x 50, and the old second column moves from 50 to 80.
	for(unsigned i = 0; i < index; ++i) x += m_columns[i].width;
	m_columns.insert(m_columns.begin() + index, Column{item, name, cellTemplate, x, width});
	// Columns to the right of an inserted one keep the left-edge invariant
	for(unsigned i = index + 1; i < m_columns.size(); ++i) m_columns[i].x += width;

	if(item) {
		m_header->add(item, x, 0);
		item->setVisible(true);
		item->setSize(width, item->getSize().y);
		if(Label* label = cast<Label>(item)) label->setCaption(caption);
		if(Button* button = cast<Button>(item)) button->eventPressed.bind(this, &Table::onHeaderPressed);
	}
	updateContentSize();
	return (int)index;
}

void Table::removeColumn(unsigned index) {
	if(index >= m_columns.size()) return;
	// column is read before the erase below, because the erase would invalidate this reference.
	const Column& column = m_columns[index];
	if(column.headerItem) {
		column.headerItem->removeFromParent();
		delete column.headerItem;
	}
	for(unsigned i = index + 1; i < m_columns.size(); ++i) m_columns[i].x -= column.width;
	m_columns.erase(m_columns.begin() + index);
	updateContentSize();
}

void Table::setColumnWidth(unsigned index, int width) {
	if(index >= m_columns.size() || m_columns[index].width == width) return;
	const int delta = width - m_columns[index].width;
	m_columns[index].width = width;
	for(unsigned i = index + 1; i < m_columns.size(); ++i) m_columns[i].x += delta;
	if(Widget* item = m_columns[index].headerItem) item->setSize(width, item->getSize().y);
	// Cells of this column take the new width, and cells to its right move by delta to match the
	// shifted edges.
	for(std::vector<Widget*>& row : m_cells) {
		if(index < row.size() && row[index]) row[index]->setSize(width, m_rowHeight);
		for(unsigned c = index + 1; c < row.size(); ++c)
			if(row[c]) row[c]->setPosition(row[c]->getPosition() + Point(delta, 0));
	}
	updateContentSize();
}

void Table::setColumnCaption(unsigned index, const char* caption) {
	if(index >= m_columns.size()) return;
	if(Label* label = cast<Label>(m_columns[index].headerItem)) label->setCaption(caption);
}

void Table::moveColumn(unsigned from, unsigned to) {
	if(m_columns.empty()) return;
	// A target past the end means the last slot.
	if(to >= m_columns.size()) to = (unsigned)m_columns.size() - 1;
	if(from >= m_columns.size() || from == to) return;
	Column column = m_columns[from];
	m_columns.erase(m_columns.begin() + from);
	m_columns.insert(m_columns.begin() + to, column);
	// Left edges follow the new order so later lookups by position stay right
	int x = 0;
	for(Column& c : m_columns) {
		c.x = x;
		x += c.width;
	}
}

int Table::getColumnIndex(const char* name) const {
	for(size_t i = 0; i < m_columns.size(); ++i)
		if(m_columns[i].name == String(name)) return (int)i;
	return -1;
}

const char* Table::getColumnName(unsigned index) const {
	return index < m_columns.size() ? m_columns[index].name.c_str() : nullptr;
}

int Table::getColumnWidth(unsigned index) const { return index < m_columns.size() ? m_columns[index].width : 0; }

unsigned Table::addRow(const Any& row) {
	m_rows.push_back(row);
	const unsigned index = (unsigned)m_rows.size() - 1;
	refreshRow(index);
	updateContentSize();
	return index;
}

unsigned Table::insertRow(unsigned index, const Any& row) {
	// An index at or past the end appends the row.
	if(index >= m_rows.size()) return addRow(row);
	m_rows.insert(m_rows.begin() + index, row);
	refreshRow(index);
	updateContentSize();
	return index;
}

void Table::setRow(unsigned index, const Any& row) {
	if(index >= m_rows.size()) {
		addRow(row);
		return;
	}
	m_rows[index] = row;
	refreshRow(index);
}

void Table::removeRow(unsigned index) {
	if(index >= m_rows.size()) return;
	m_rows.erase(m_rows.begin() + index);
	if(index < m_cells.size()) {
		// The removed row's cells rotate to the end. placeCells then moves the later rows up and
		// deletes that trailing set, whose index now equals the row count. Example: removing row 1
		// of 3 leaves cell rows 0, 2, 1; old row 2 moves to y = rowHeight and the last set is
		// deleted.
		std::rotate(m_cells.begin() + index, m_cells.begin() + index + 1, m_cells.end());
		placeCells(index, 0);
	}
	updateContentSize();
}

void Table::clearRows() {
	m_rows.clear();
	if(m_data) m_data->clear();
	m_cells.clear();
	updateContentSize();
}

const Any& Table::getRow(unsigned index) const { return index < m_rows.size() ? m_rows[index] : emptyValue; }

void Table::setRowHeight(int height) {
	// Rows are found by dividing by the height and stacked by multiplying with it
	if(height < 1) {
		logPrint("Warning: Invalid table row height %d; it stays %d\n", height, m_rowHeight);
		return;
	}
	if(height == m_rowHeight) return;
	m_rowHeight = height;
	refresh();
}

bool Table::setValue(unsigned row, unsigned column, const Any& value) {
	if(row >= m_rows.size() || column >= m_columns.size()) return false;
	std::vector<Any>* values = m_rows[row].cast<std::vector<Any>>();
	if(!values) {
		logPrint("Error: Can't use Table::setValue when using custom row types\n");
		return false;
	}
	// A row vector shorter than the column is grown to the column count. For example, one value
	// with three columns becomes three, the new ones default values.
	if(values->size() < column + 1) values->resize(m_columns.size());
	(*values)[column] = value;
	updateCell(row, column);
	return true;
}

const Any& Table::getValue(unsigned row, unsigned column) const {
	if(row >= m_rows.size() || column >= m_columns.size()) return emptyValue;
	const std::vector<Any>* values = m_rows[row].cast<std::vector<Any>>();
	if(!values) {
		logPrint("Error: Can't use Table::getValue when using custom row types\n");
		return emptyValue;
	}
	return column < values->size() ? (*values)[column] : emptyValue;
}

Widget* Table::getCell(unsigned row, unsigned column) const {
	return row < m_cells.size() && column < m_cells[row].size() ? m_cells[row][column] : nullptr;
}

void Table::refresh() {
	for(unsigned r = 0; r < m_rows.size(); ++r) refreshRow(r);
}

void Table::refreshRow(unsigned row) {
	// Cells are only built once the table has a root; onRootChanged then builds them all through
	// refresh.
	if(!m_root || row >= m_rows.size()) return;
	for(unsigned c = 0; c < m_columns.size(); ++c) updateCell(row, c);
}

void Table::updateCell(unsigned row, unsigned column) {
	if(!m_root || !m_data || row >= m_rows.size() || column >= m_columns.size()) return;
	if(m_cells.size() <= row) m_cells.resize(row + 1);
	std::vector<Widget*>& cells = m_cells[row];
	if(cells.size() < m_columns.size()) cells.resize(m_columns.size(), nullptr);

	const Column& col = m_columns[column];
	Widget*& cell = cells[column];
	if(!cell) {
		// A cell is created only once; later updates refill it and leave its place unchanged.
		const int y = (int)row * m_rowHeight;
		// The root's copy of a template is an ordinary child, not a template part
		cell = col.cellTemplate.empty() || !m_root->getTemplate(col.cellTemplate)
		           ? nullptr
		           : m_root->createWidget(col.cellTemplate, nullptr, nullptr, false);
		// The first matching type in this order decides which event reports an edit in the cell.
		if(cell) {
			cell->setSize(col.width, m_rowHeight);
			cell->setPosition(col.x, y);
			if(Checkbox* check = cast<Checkbox>(cell))
				check->eventToggled.bind([this](Button* b) { onCellChanged(b); });
			else if(Button* button = cast<Button>(cell))
				button->eventPressed.bind([this](Button* b) { onCellChanged(b); });
			else if(Textbox* text = cast<Textbox>(cell))
				text->eventSubmit.bind([this](Textbox* t) { onCellChanged(t); });
			else if(Combobox* combo = cast<Combobox>(cell))
				combo->eventSelected.bind([this](Combobox* c, int) { onCellChanged(c); });
		} else {
			// A column without a usable template gets an empty Label at the cell's place.
			cell = new Label(Rect(col.x, y, col.width, m_rowHeight), getSkin(), "");
		}
		m_data->add(cell);
	}

	// A handler that returns true has filled the cell itself, so the default fill below is
	// skipped.
	if(eventUpdateCell && eventUpdateCell(this, (int)row, (int)column, cell)) return;

	const Any& v = getValue(row, column);
	// A Checkbox takes only bool values; with any other value it falls through to the later cases.
	if(Checkbox* check = cast<Checkbox>(cell); check && v.isType<bool>())
		check->setChecked(*v.cast<bool>());
	else if(Label* label = cast<Label>(cell))
		label->setCaption(anyToString(v));
	else if(Textbox* text = cast<Textbox>(cell))
		text->setText(anyToString(v));
	else if(Combobox* combo = cast<Combobox>(cell))
		combo->setText(anyToString(v));
	else if(Icon* icon = cast<Icon>(cell)) {
		// An int value picks the icon by index; any other value is turned into a name.
		if(const int* index = v.cast<int>())
			icon->setIcon(*index);
		else
			icon->setIcon(anyToString(v));
	}
}

void Table::placeCells(unsigned firstRow, unsigned firstColumn) {
	for(unsigned r = firstRow; r < m_cells.size(); ++r) {
		for(unsigned c = firstColumn; c < m_cells[r].size(); ++c) {
			Widget*& cell = m_cells[r][c];
			if(!cell) continue;
			// Cell rows past the last data row are deleted; the others go back to their column's
			// edge and their row's slot.
			if(r >= m_rows.size()) {
				// Asked directly: the pane is itself a part, so the logical parent of a cell is not it
				if(m_data) m_data->remove(cell);
				delete cell;
				cell = nullptr;
			} else if(c < m_columns.size()) {
				cell->setPosition(m_columns[c].x, (int)r * m_rowHeight);
			}
		}
	}
}

void Table::updateContentSize() {
	if(!m_data) return;
	if(m_rows.empty()) {
		m_data->setContentSize(0, 0);
		return;
	}
	// The width is the right edge of the last column and the height stacks the rows, so 3 rows of
	// 20 give 60.
	const int width = m_columns.empty() ? 0 : m_columns.back().x + m_columns.back().width;
	m_data->setContentSize(width, (int)m_rows.size() * m_rowHeight);
}

void Table::onCellChanged(Widget* cell) {
	if(!eventCellChanged || m_columns.empty() || m_rowHeight <= 0) return;
	const Point p = cell->getPosition();
	// Example: row height 20 and a cell at (50, 40), with edges 0 and 50, give row 2 and column 1.
	const int row = p.y / m_rowHeight;
	// Cells stand at their column's left edge; one right of every edge reports the last column
	unsigned column = 0;
	while(column + 1 < m_columns.size() && m_columns[column].x < p.x) ++column;
	eventCellChanged(this, row, (int)column, cell);
}

void Table::onHeaderPressed(Button* button) {
	// Reports the button's child index in the header as the column.
	if(eventHeaderClicked) eventHeaderClicked(this, button->getIndex());
}

Point Table::getCellAt(const Point& point, bool fromAbsolute) const {
	Point p = point;
	if(fromAbsolute) p = p - getAbsoluteClientRect().position();
	// The column is found by subtracting widths in turn. Example: widths 50 and 80 with x 60 give
	// column 1, and a point right of all columns gives the column count. The result holds the
	// column in x and the row in y.
	const int row = m_rowHeight > 0 ? p.y / m_rowHeight : 0;
	int x = p.x;
	unsigned column = 0;
	while(column < m_columns.size() && x >= m_columns[column].width) {
		x -= m_columns[column].width;
		++column;
	}
	return Point((int)column, row);
}

Widget* Table::clone(const char* typeName) const {
	Widget* copy = Widget::clone(typeName);
	Table* table = cast<Table>(copy);
	if(!table) return copy;
	for(const Column& column : m_columns) {
		// The copy's header item is found at the same index, as a part or a child, and buttons are
		// rebound to the copy so their presses reach it.
		Column c = column;
		c.headerItem = nullptr;
		if(column.headerItem && table->m_header) {
			const int index = column.headerItem->getIndex();
			c.headerItem = column.headerItem->isTemplatePart() ? table->m_header->getTemplatePart(index)
			                                                   : table->m_header->getChild(index);
			if(Button* button = cast<Button>(c.headerItem)) button->eventPressed.bind(table, &Table::onHeaderPressed);
		}
		table->m_columns.push_back(c);
	}
	return copy;
}

} // namespace gui
