/*
 * Positions a container's children by layout rules: in a row, in a column, in flowing rows, in a
 * grid of equal cells, or in a grid whose columns fit their widest child. Each apply computes a
 * cell for every child and hands it to placeInCell, which uses the child's anchor nibbles to
 * either fill the cell or keep the child's own size at its start, middle or end. Layouts are
 * reference counted, and release deletes one when its count drops below one.
 */
#include "src/gui/layout.h"
#include "src/gui/widget.h"
#include <vector>

namespace gui {

// A child anchored to both edges of an axis (and to nothing else on it) stretches in a row or column
static const int STRETCH = 5;

void Layout::release(Layout* layout) {
	if(layout && --layout->m_references < 1) delete layout;
}

void Layout::placeInCell(const Rect& cell, Widget* child) {
	int x = cell.x, y = cell.y, w = cell.w, h = cell.h;
	const unsigned char anchor = child->getAnchor();
	const Point& own = child->getSize();
	// The low nibble is horizontal: 1 keeps the width at the cell's left, 2 centres it, 4 puts it
	// at the right edge, and any other value fills the cell. A child 30 wide, centred in a cell at
	// x 10 that is 100 wide, lands at 10 + 50 - 15 = 45.
	switch(anchor & 0x0f) {
		case 1:
			w = own.x;
			break;
		case 2:
			w = own.x;
			x = cell.x + cell.w / 2 - w / 2;
			break;
		case 4:
			w = own.x;
			x = cell.x + cell.w - w;
			break;
		default:
			break;
	}
	switch(anchor >> 4) {
		case 1:
			h = own.y;
			break;
		case 2:
			h = own.y;
			y = cell.y + cell.h / 2 - h / 2;
			break;
		case 4:
			h = own.y;
			y = cell.y + cell.h - h;
			break;
		default:
			break;
	}
	child->setPosition(x, y);
	child->setSize(w, h);
}

// Shares the free length between the stretching children in proportion to their current
// lengths; a zero total leaves them as they are (0 long) instead of dividing by zero.
static int stretchedLength(int length, float total, int free) {
	if(total <= 0) return length;
	const float share = (float)length / total * (float)free;
	// Shares are truncated, so a few pixels of the free length can stay unused; negative shares
	// become 0.
	return share > 0 ? (int)share : 0;
}

void HorizontalLayout::apply(Widget* container) {
	const Point size = container->getSize();
	Rect cell(m_margin, m_margin, 0, size.y - 2 * m_margin);
	const int count = container->getChildCount();
	// With width 500, margin 5, spacing 4 and three children (fixed 100, stretching 50 and 150):
	// fixed = 8 + 10 + 100 = 118, free is 382, and the stretching children become 95 and 286.
	int fixed = m_spacing * (count - 1) + 2 * m_margin;
	float total = 0;
	for(Widget* c : *container) {
		if(!c->isVisible()) continue;
		if((c->getAnchor() & 0x0f) == STRETCH)
			total += (float)c->getSize().x;
		else
			fixed += c->getSize().x;
	}
	for(int i = 0; i < count; ++i) {
		Widget* c = container->getChild(i);
		if(!c->isVisible()) continue;
		if((c->getAnchor() & 0x0f) == STRETCH)
			c->setSize(stretchedLength(c->getSize().x, total, size.x - fixed), c->getSize().y);
		cell.w = c->getSize().x;
		placeInCell(cell, c);
		cell.x += cell.w + m_spacing;
	}
}

void VerticalLayout::apply(Widget* container) {
	const Point size = container->getSize();
	Rect cell(m_margin, m_margin, size.x - 2 * m_margin, 0);
	const int count = container->getChildCount();
	int fixed = m_spacing * (count - 1) + 2 * m_margin;
	float total = 0;
	for(Widget* c : *container) {
		if(!c->isVisible()) continue;
		if((c->getAnchor() >> 4) == STRETCH)
			total += (float)c->getSize().y;
		else
			fixed += c->getSize().y;
	}
	for(int i = 0; i < count; ++i) {
		Widget* c = container->getChild(i);
		if(!c->isVisible()) continue;
		if((c->getAnchor() >> 4) == STRETCH)
			c->setSize(c->getSize().x, stretchedLength(c->getSize().y, total, size.y - fixed));
		cell.h = c->getSize().y;
		placeInCell(cell, c);
		cell.y += cell.h + m_spacing;
	}
}

void FlowLayout::apply(Widget* container) {
	const int width = container->getSize().x;
	Rect cell(m_margin, m_margin, 0, 0);
	int rowHeight = 0;
	const int count = container->getChildCount();
	for(int i = 0; i < count; ++i) {
		Widget* c = container->getChild(i);
		if(!c->isVisible()) continue;
		cell.w = c->getSize().x;
		cell.h = c->getSize().y;
		// Wraps only when the child would cross the right margin and is not first in its row, so
		// an oversized child takes a row of its own.
		if(cell.x + cell.w > width - m_margin && cell.x > m_margin) {
			cell.x = m_margin;
			cell.y += rowHeight + m_spacing;
			rowHeight = 0;
		}
		if(cell.h > rowHeight) rowHeight = cell.h;
		placeInCell(cell, c);
		cell.x += cell.w + m_spacing;
	}
}

void FixedGridLayout::apply(Widget* container) {
	const int width = container->getSize().x;
	const int count = container->getChildCount();
	Rect cell(m_margin, m_margin, 0, 0);
	// Every cell is as wide as the widest child and as high as the tallest, invisible children
	// included.
	for(Widget* c : *container) {
		if(c->getSize().x > cell.w) cell.w = c->getSize().x;
		if(c->getSize().y > cell.h) cell.h = c->getSize().y;
	}
	for(int i = 0; i < count; ++i) {
		placeInCell(cell, container->getChild(i));
		cell.x += cell.w + m_spacing;
		// Checks whether the next cell would fit, wrapping to a new row before placing it.
		if(cell.x + cell.w > width - m_margin) {
			cell.x = m_margin;
			cell.y += cell.h + m_spacing;
		}
	}
}

void DynamicGridLayout::apply(Widget* container) {
	const int count = container->getChildCount();
	if(count == 0) return;
	const int available = container->getSize().x - 2 * m_margin;

	// Widest child of column i when the children are dealt into cols columns
	auto columnWidth = [container, count](int i, int cols) {
		int w = 0;
		for(int k = i; k < count; k += cols) {
			if(container->getChild(k)->getSize().x > w) w = container->getChild(k)->getSize().x;
		}
		return w;
	};
	// Starts with a single row and cuts the column count until the columns fit. For available 100,
	// spacing 10 and four children 40 wide, the third column makes 120 + 20 > 100, so cols becomes
	// 2, and two 40 wide columns with one gap fit in 90.
	int cols = count;
	int sum = 0;
	for(int i = 0; i < cols; ++i) {
		sum += columnWidth(i, cols);
		if(sum + i * m_spacing > available) {
			// The first i + 1 columns do not fit: try again with i columns
			cols = i;
			sum = 0;
			i = -1;
		}
	}
	// A child wider than the space still gets one column.
	if(cols == 0) cols = 1;
	const int rows = (count + cols - 1) / cols;

	std::vector<int> x(cols), widths(cols), y(rows), heights(rows, 0);
	for(int j = 0; j < cols; ++j) widths[j] = columnWidth(j, cols);
	for(int k = 0; k < count; ++k) {
		const int h = container->getChild(k)->getSize().y;
		if(h > heights[k / cols]) heights[k / cols] = h;
	}
	for(int j = 0; j < cols; ++j) x[j] = j ? x[j - 1] + widths[j - 1] + m_spacing : m_margin;
	for(int r = 0; r < rows; ++r) y[r] = r ? y[r - 1] + heights[r - 1] + m_spacing : m_margin;
	for(int k = 0; k < count; ++k) {
		const int j = k % cols, r = k / cols;
		placeInCell(Rect(x[j], y[r], widths[j], heights[r]), container->getChild(k));
	}
}

} // namespace gui
