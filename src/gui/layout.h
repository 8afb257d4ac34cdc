// Layouts place the public children of a container inside it, in cells, and size them by their
// anchors: a row, a column, a wrapping flow, a grid of equal cells and a grid with as many
// columns as fit. A layout is shared by reference count between the widgets that hold it and
// is deleted when the last one lets it go. Template parts are never laid out.
#pragma once

#include "base/src/math.h"

namespace gui {

class Widget;

class Layout {
public:
	Layout(int margin, int spacing) : m_margin(margin), m_spacing(spacing), m_references(0) {}
	virtual ~Layout() {}
	virtual int getType() const = 0;
	virtual const char* getTypeName() const = 0;
	// Places the container's public children
	virtual void apply(Widget* container) = 0;

	int getMargin() const { return m_margin; }
	int getSpacing() const { return m_spacing; }
	int getReferences() const { return m_references; }
	void addReference() { ++m_references; }
	// Drops one reference; deletes the layout when none is left. Null is fine.
	static void release(Layout* layout);

protected:
	// Sizes and places the child in the cell by its anchor: one anchored edge (or the centre)
	// keeps the child's own size, anything else fills the cell
	static void placeInCell(const Rect& cell, Widget* child);

	int m_margin;
	int m_spacing;
	int m_references;
};

#define LAYOUT_TYPE(Class, Id)                                                                                         \
	Class(int margin, int spacing) : Layout(margin, spacing) {}                                                        \
	static int staticType() { return Id; }                                                                             \
	static const char* staticName() { return #Class; }                                                                 \
	int getType() const override { return Id; }                                                                        \
	const char* getTypeName() const override { return #Class; }                                                        \
	void apply(Widget* container) override;

// A row; children anchored left and right share the free width by their current widths
class HorizontalLayout : public Layout {
public:
	LAYOUT_TYPE(HorizontalLayout, 0)
};

// A column; children anchored top and bottom share the free height by their current heights
class VerticalLayout : public Layout {
public:
	LAYOUT_TYPE(VerticalLayout, 1)
};

// Rows that wrap before a child would cross the right margin
class FlowLayout : public Layout {
public:
	LAYOUT_TYPE(FlowLayout, 2)
};

// Cells as large as the largest child, wrapping at the right margin
class FixedGridLayout : public Layout {
public:
	LAYOUT_TYPE(FixedGridLayout, 3)
};

// As many columns as fit, each as wide as its widest child, each row as high as its tallest
class DynamicGridLayout : public Layout {
public:
	LAYOUT_TYPE(DynamicGridLayout, 4)
};

#undef LAYOUT_TYPE

} // namespace gui
