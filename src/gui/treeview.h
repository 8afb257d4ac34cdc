// TreeView: a tree of TreeNodes shown as indented rows with expand stamps and connecting lines,
// scrolled by an optional scroll bar. Only the rows inside the view exist as widgets: a small
// pool cloned from the "_item" prototype is handed to whichever nodes are visible after every
// change. Without a prototype the view prints each node's text itself. A row widget shows the
// node's values through its children named "_0", "_1"...; edits in them flow back into the node.
// Every change only marks the view dirty; the rows are laid out before the next draw or press.
#pragma once

#include "base/src/delegate.h"
#include "src/gui/any.h"
#include "src/gui/widget.h"
#include <vector>

namespace gui {

class Button;
class Scrollbar;
class Textbox;
class TreeView;

// A node of a tree view, owned by its parent (the root by its view). Value 0 is its text.
class TreeNode {
public:
	explicit TreeNode(const char* text = nullptr);
	// Deletes the subtree and gives its row widgets back to the view
	~TreeNode();

	// data, when not empty, becomes the new node's value 1
	TreeNode* addChild(const char* text, const Any& data = Any());
	// Moves node here from wherever it was
	TreeNode* addChild(TreeNode* node);
	// Insert before index; past the end appends
	TreeNode* insertChild(unsigned index, const char* text);
	TreeNode* insertChild(unsigned index, TreeNode* node);
	// Detaches without deleting; null when out of range or not a child
	TreeNode* removeChild(unsigned index);
	TreeNode* removeChild(TreeNode* node);
	void clearChildren();
	unsigned getChildCount() const { return (unsigned)m_children.size(); }
	TreeNode* getChild(unsigned index) const { return index < m_children.size() ? m_children[index] : nullptr; }
	TreeNode* getParent() const { return m_parent; }
	// Index among the parent's children; -1 without parent
	int getIndex() const;

	// A node without children is always collapsed; a view's hidden root always expanded
	void setExpanded(bool expanded);
	bool isExpanded() const { return m_expanded; }
	void expandAll();
	void expandParents();

	void select();
	bool isSelected() const { return m_selected; }

	// One shared empty value when out of range
	const Any& getValue(unsigned index) const;
	// Grows the values with empty ones as needed
	void setValue(unsigned index, const Any& value);
	void setValue(const Any& value) { setValue(0, value); }
	void setText(const char* text);
	// The value's text when it holds a const char*, char* or String; null otherwise
	const char* getText(unsigned index = 0) const;
	// Shows the values again in the row widget, when the node has one
	void refreshItem();

	TreeView* getView() const { return m_view; }
	int getDepth() const { return m_depth; }
	// Rows the node takes when shown: itself (none for a hidden root) plus, expanded, its children's
	int getRowCount() const { return m_rowCount; }
	Widget* getItem() const { return m_item; }

private:
	friend class TreeView;
	TreeNode(const TreeNode&) = delete;
	TreeNode& operator=(const TreeNode&) = delete;
	// Attaches to p, spreading p's view and depth down the subtree
	void setParent(TreeNode* p);
	void setView(TreeView* view);
	// Also adds the change to every expanded ancestor, stopping at the first collapsed one
	void setRowCount(int count);
	// Gives the row widgets of this subtree back to the view
	void releaseWidgets();
	bool isHiddenRoot() const;
	bool contains(const TreeNode* node) const;
	void markDirty();

	TreeView* m_view;
	TreeNode* m_parent;
	bool m_selected;
	bool m_expanded;
	int m_depth;
	int m_rowCount;
	Widget* m_item;
	std::vector<Any> m_values;
	std::vector<TreeNode*> m_children;
};

class TreeView : public Widget {
public:
	WIDGET_TYPE(TreeView, Widget)

	Delegate<void(TreeView*, TreeNode*)> eventSelected;
	Delegate<void(TreeView*, TreeNode*)> eventExpanded;
	Delegate<void(TreeView*, TreeNode*)> eventCollapsed;
	Delegate<void(TreeView*, TreeNode*, int)> eventNodePressed; // pressed button bits
	Delegate<void(TreeView*, TreeNode*, Widget*)> eventItemChanged;
	// Bound, it replaces the filling of row widgets from node values
	Delegate<void(TreeNode*, Widget*)> eventUpdateItem;

	TreeView(const Rect& rect, Skin* skin);
	~TreeView() override;

	void draw() override;
	void setSize(int w, int h) override;
	using Widget::setSize;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& p, int pressed, int released) override;
	// Handled exactly when there is a scroll bar
	bool onMouseWheel(int delta) override;

	TreeNode* getRoot() const { return m_rootNode; }
	// Takes ownership of node and deletes the old root
	void setRoot(TreeNode* node);
	TreeNode* getSelected() const { return m_selected; }
	void clearSelection();
	void expandAll() { m_rootNode->expandAll(); }
	void setShowRoot(bool show);
	bool isRootShown() const { return !m_hideRoot; }
	// Expands the node's ancestors and scrolls until its row is visible
	void scrollToNode(TreeNode* node);
	// Fills every row widget again from its node
	void refreshItems();
	void fillItem(TreeNode* node, Widget* widget);

	int getRowHeight() const { return m_rowHeight; }
	int getIndent() const { return m_indent; }
	void setIndent(int indent);
	unsigned getLineColour() const { return m_lineColour; }
	void setLineColour(unsigned colour) { m_lineColour = colour; }
	Scrollbar* getScrollbar() const { return m_scroll; }
	// Lays the rows out now when anything changed
	void updateRows() {
		if(m_dirty) layoutRows();
	}
	// The listed rows' nodes, top to bottom, and the lengths of their vertical lines
	unsigned getRowListCount() const { return (unsigned)m_rows.size(); }
	TreeNode* getRowNode(unsigned row) const { return row < m_rows.size() ? m_rows[row].node : nullptr; }
	int getRowLine(unsigned row) const { return row < m_rows.size() ? m_rows[row].line : 0; }
	// Lines whose last child lies below the view: {x offset, length}
	const std::vector<Point>& getLines() const { return m_lines; }
	unsigned getPoolSize() const { return (unsigned)m_pool.size(); }
	int getFirstRowOffset() const { return m_firstRowOffset; }

private:
	friend class TreeNode;
	struct PoolEntry {
		Widget* widget;
		TreeNode* node;
	};
	struct Row {
		TreeNode* node;
		int line;
	};

	void layoutRows();
	int collectRows(TreeNode* node, int y, int top, int bottom);
	void releaseWidget(Widget* widget);
	void bindItemWidget(Widget* widget);
	TreeNode* findNode(Widget* widget) const;
	void onScroll(Scrollbar* bar, int value);
	void onItemPressed(Button* button);
	void onItemSubmit(Textbox* box);
	void updateRootRows();
	int rowX(const TreeNode* node) const;

	Scrollbar* m_scroll;
	int m_rowHeight;
	int m_indent;
	bool m_hideRoot;
	unsigned m_lineColour;
	Widget* m_expand;
	TreeNode* m_rootNode;
	TreeNode* m_selected;
	std::vector<PoolEntry> m_pool;
	std::vector<Row> m_rows;
	std::vector<Point> m_lines;
	int m_firstRowOffset;
	bool m_dirty;
};

} // namespace gui
