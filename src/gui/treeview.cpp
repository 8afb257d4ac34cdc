/*
 * Keeps a tree of TreeNodes and shows the rows of that tree that are open. Each node's m_rowCount
 * holds its own row (none for a hidden root) plus, while it is expanded, its children's counts.
 * Ancestors are corrected by the change whenever a count moves. Node and view changes only set
 * m_dirty. layoutRows runs on the next draw, mouse press or scrollToNode: it collects the rows
 * inside the scrolled client area and gives each a widget from a pool cloned from "_item". Each
 * widget is filled from the node's values, or by eventUpdateItem. draw then adds connector lines,
 * expand stamps and, with no pool, plain text.
 */
#include "src/gui/treeview.h"
#include "base/src/log.h"
#include "src/gui/button.h"
#include "src/gui/font.h"
#include "src/gui/icon.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "src/gui/skin.h"
#include "src/gui/string.h"
#include "src/gui/textbox.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {

	// Gives getValue a lasting reference to return for indexes past the stored values.
	const Any& emptyValue() {
		static const Any empty;
		return empty;
	}

	// Shows a value in the kind of widget that holds it
	void showValue(Widget* w, const Any& value) {
		// The first kind that matches wins, so the order of these casts decides how a widget that
		// matches more than one kind is filled.
		if(Checkbox* check = Widget::cast<Checkbox>(w)) {
			check->setChecked(value.getValue<bool>(false));
		} else if(Label* label = Widget::cast<Label>(w)) {
			const char* text = anyToString(value);
			label->setCaption(value.empty() || !text ? "" : text);
		} else if(Textbox* box = Widget::cast<Textbox>(w)) {
			const char* text = anyToString(value);
			box->setText(value.empty() || !text ? "" : text);
		} else if(Icon* icon = Widget::cast<Icon>(w)) {
			// An icon accepts an int index, a C string name or a String name. Any other value
			// leaves the icon unchanged.
			if(const int* index = value.cast<int>())
				icon->setIcon(*index);
			else if(const char* const* name = value.cast<const char*>())
				icon->setIcon(*name);
			else if(const String* name = value.cast<String>())
				icon->setIcon(name->c_str());
		}
	}

} // namespace

// ---------------------------------------------------------------------------------------------
// TreeNode

TreeNode::TreeNode(const char* text)
    : m_view(nullptr), m_parent(nullptr), m_selected(false), m_expanded(false), m_depth(0), m_rowCount(1),
      m_item(nullptr) {
	// A null text stores no values. A new node is a single collapsed row.
	if(text) m_values.push_back(Any(String(text)));
}

TreeNode::~TreeNode() {
	if(m_view) {
		// Clears the view's selection and returns the widget to the pool, so the view keeps no
		// pointer into a deleted node.
		if(m_view->m_selected == this) m_view->m_selected = nullptr;
		if(m_item) m_view->releaseWidget(m_item);
		m_view->m_dirty = true;
	}
	for(TreeNode* child : m_children) {
		child->m_parent = nullptr;
		delete child;
	}
}

bool TreeNode::isHiddenRoot() const { return !m_parent && m_view && m_view->m_rootNode == this && m_view->m_hideRoot; }

bool TreeNode::contains(const TreeNode* node) const {
	// Walks up from node, so a node counts as containing itself.
	for(; node; node = node->m_parent) {
		if(node == this) return true;
	}
	return false;
}

void TreeNode::markDirty() {
	if(m_view) m_view->m_dirty = true;
}

void TreeNode::setRowCount(int count) {
	const int change = count - m_rowCount;
	m_rowCount = count;
	// Passes the change up only through expanded ancestors: a collapsed ancestor counts one row
	// and holds none of its descendants. Example: a child going from 3 to 5 rows under an expanded
	// parent of 10 makes the parent 12.
	for(TreeNode* p = m_parent; p && p->m_expanded; p = p->m_parent) p->m_rowCount += change;
}

void TreeNode::setView(TreeView* view) {
	m_view = view;
	for(TreeNode* child : m_children) child->setView(view);
}

void TreeNode::setParent(TreeNode* p) {
	// The node leaves its old parent's list only when it changes parent.
	if(m_parent && m_parent != p) m_parent->removeChild(this);
	m_view = p ? p->m_view : nullptr;
	m_parent = p;
	m_depth = p ? p->m_depth + 1 : 0;
	m_selected = false;
	// Recursion updates the view and depth of every descendant.
	for(TreeNode* child : m_children) child->setParent(this);
	markDirty();
}

TreeNode* TreeNode::addChild(const char* text, const Any& data) {
	TreeNode* node = new TreeNode(text);
	// Data goes into value 1, so value 0 stays the text.
	if(!data.empty()) node->setValue(1, data);
	return insertChild(getChildCount(), node);
}

TreeNode* TreeNode::addChild(TreeNode* node) { return insertChild(getChildCount(), node); }

TreeNode* TreeNode::insertChild(unsigned index, const char* text) { return insertChild(index, new TreeNode(text)); }

TreeNode* TreeNode::insertChild(unsigned index, TreeNode* node) {
	if(!node) return nullptr;
	// Refuses to insert a node into itself or into its own subtree, which would make a cycle.
	if(node == this || node->contains(this)) {
		logPrint("Error: tree node cannot be added inside itself\n");
		return nullptr;
	}
	if(node->m_parent)
		node->m_parent->removeChild(node);
	else if(node->m_view && node->m_view->m_rootNode == node) {
		logPrint("Error: the root of a tree view cannot be added to another node\n");
		return nullptr;
	}
	// Widgets come from the old view's pool, so they are handed back before the node joins this
	// tree.
	node->releaseWidgets();
	node->setParent(this);
	index = std::min(index, getChildCount());
	m_children.insert(m_children.begin() + index, node);
	// Rows are added only when this node is expanded. A collapsed node still counts one row.
	if(m_expanded) setRowCount(m_rowCount + node->m_rowCount);
	markDirty();
	return node;
}

TreeNode* TreeNode::removeChild(unsigned index) {
	if(index >= m_children.size()) return nullptr;
	TreeNode* c = m_children[index];
	if(m_expanded) setRowCount(m_rowCount - c->m_rowCount);
	if(m_view) {
		// A selection anywhere in the detached subtree would outlive the view's knowledge of it
		if(m_view->m_selected && c->contains(m_view->m_selected)) m_view->clearSelection();
		c->releaseWidgets();
	}
	c->m_parent = nullptr;
	// The subtree is left with no view, so later changes to it touch no view.
	c->setView(nullptr);
	m_children.erase(m_children.begin() + index);
	// A node left with no children collapses back to one row. The hidden root stays expanded.
	if(m_children.empty() && !isHiddenRoot()) {
		m_expanded = false;
		setRowCount(1);
	}
	markDirty();
	return c;
}

TreeNode* TreeNode::removeChild(TreeNode* node) {
	std::vector<TreeNode*>::iterator it = std::find(m_children.begin(), m_children.end(), node);
	return it == m_children.end() ? nullptr : removeChild((unsigned)(it - m_children.begin()));
}

void TreeNode::clearChildren() {
	if(m_children.empty()) return;
	// The rows of the descendants: the count minus the node's own row, which a hidden root does
	// not have. A collapsed node gives 0.
	const int rows = m_expanded ? m_rowCount - (isHiddenRoot() ? 0 : 1) : 0;
	if(m_view && m_view->m_selected && contains(m_view->m_selected) && m_view->m_selected != this)
		m_view->clearSelection();
	for(TreeNode* child : m_children) {
		child->m_parent = nullptr;
		// Each child's destructor returns its widgets to the pool while it still knows its view.
		delete child;
	}
	m_children.clear();
	if(isHiddenRoot())
		setRowCount(m_rowCount - rows);
	else {
		setRowCount(m_rowCount - rows);
		m_expanded = false;
	}
	if(m_view) {
		m_view->m_dirty = true;
		m_view->clearSelection();
	}
}

int TreeNode::getIndex() const {
	// Returns -1 when the node has no parent or is not in its parent's list.
	if(!m_parent) return -1;
	for(size_t i = 0; i < m_parent->m_children.size(); ++i) {
		if(m_parent->m_children[i] == this) return (int)i;
	}
	return -1;
}

void TreeNode::releaseWidgets() {
	if(m_item) {
		if(m_view) m_view->releaseWidget(m_item);
		m_item = nullptr;
	}
	for(TreeNode* child : m_children) child->releaseWidgets();
}

void TreeNode::setExpanded(bool expanded) {
	const bool hiddenRoot = isHiddenRoot();
	// The hidden root is forced open and a leaf is forced closed, so the requested state can be
	// ignored.
	if(hiddenRoot)
		expanded = true;
	else if(m_children.empty())
		expanded = false;
	if(expanded == m_expanded) return;
	m_expanded = expanded;
	int rows = hiddenRoot ? 0 : 1;
	if(expanded) {
		for(const TreeNode* child : m_children) rows += child->m_rowCount;
	} else {
		// Collapsing hides every descendant, so their pooled widgets are freed for reuse.
		for(TreeNode* child : m_children) child->releaseWidgets();
	}
	// The count changes while this node already has its new state, so ancestors add it as before
	const int change = rows - m_rowCount;
	m_rowCount = rows;
	for(TreeNode* p = m_parent; p && p->m_expanded; p = p->m_parent) p->m_rowCount += change;
	markDirty();
}

void TreeNode::expandAll() {
	setExpanded(true);
	for(TreeNode* child : m_children) child->expandAll();
}

void TreeNode::expandParents() {
	for(TreeNode* p = m_parent; p; p = p->m_parent) p->setExpanded(true);
}

void TreeNode::select() {
	if(!m_view) return;
	// The old selection is cleared before the new one is set, so at most one node is marked
	// selected.
	m_view->clearSelection();
	m_view->m_selected = this;
	m_selected = true;
	if(m_item) m_item->setSelected(true);
}

const Any& TreeNode::getValue(unsigned index) const { return index < m_values.size() ? m_values[index] : emptyValue(); }

void TreeNode::setValue(unsigned index, const Any& value) {
	// Missing slots before index are filled with empty values.
	if(index >= m_values.size()) m_values.resize(index + 1);
	m_values[index] = value;
}

void TreeNode::setText(const char* text) { setValue(0, text ? Any(String(text)) : Any()); }

const char* TreeNode::getText(unsigned index) const {
	const Any& value = getValue(index);
	// Text may be stored as a const char*, a char* or a String. Any other value gives null.
	if(const char* const* text = value.cast<const char*>()) return *text;
	if(char* const* text = value.cast<char*>()) return *text;
	if(const String* text = value.cast<String>()) return text->c_str();
	return nullptr;
}

void TreeNode::refreshItem() {
	if(m_item && m_view) m_view->fillItem(this, m_item);
}

// ---------------------------------------------------------------------------------------------
// TreeView

TreeView::TreeView(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_scroll(nullptr), m_rowHeight(16), m_indent(20), m_hideRoot(false), m_lineColour(0x808080),
      m_expand(nullptr), m_rootNode(nullptr), m_selected(nullptr), m_firstRowOffset(0), m_dirty(true) {
	// The view starts with a default root, so m_rootNode is never null.
	setRoot(new TreeNode("root"));
}

TreeView::~TreeView() {
	// Nodes give their widgets back while the pool still exists
	delete m_rootNode;
	m_rootNode = nullptr;
}

void TreeView::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_scroll = getTemplatePart<Scrollbar>("_scroll");
	if(m_scroll) m_scroll->eventChanged.bind(this, &TreeView::onScroll);
	Widget* client = findTemplatePart("_client");
	m_client = client ? client : this;
	if(client) {
		// The client area does not take input and has no skin, so presses reach the view. Without
		// a "_client" part, the view itself is the client area.
		client->setTangible(false, true);
		client->setSkin(nullptr);
	}
	m_expand = findTemplatePart("_expand");
	if(m_expand) m_expand->setVisible(false);

	// A child named "_item" is preferred over the template part. The prototype sets the row
	// height.
	Widget* prototype = findWidget("_item");
	if(!prototype) prototype = findTemplatePart("_item");
	if(prototype) {
		prototype->setVisible(false);
		m_rowHeight = prototype->getSize().y;
		// The old pool entries are hidden and unlinked from their nodes before a new pool is
		// built.
		for(PoolEntry& e : m_pool) {
			e.widget->setVisible(false);
			if(e.node) e.node->m_item = nullptr;
		}
		m_pool.clear();
		Widget* first = prototype;
		// When the view has no child widgets, a clone added to the view becomes the first pooled
		// item. Otherwise the prototype itself is the first pooled item.
		if(begin() == end()) {
			first = prototype->clone();
			add(first);
		}
		m_pool.push_back(PoolEntry{first, nullptr});
		bindItemWidget(first);
	} else if(m_skin && m_skin->getFont()) {
		Font* font = m_skin->getFont();
		// A skin font size of 0 or less falls back to the font's own size.
		const int size = m_skin->getFontSize() > 0 ? m_skin->getFontSize() : font->getSize();
		m_rowHeight = font->getGlyphSize('X', size).y;
	} else {
		logPrint("Warning: tree view has neither an item template nor a font; rows are 16 pixels high\n");
		m_rowHeight = 16;
	}
	// Rows of no height could not be told apart
	if(m_rowHeight < 1) m_rowHeight = 1;

	// The defaults are restored first, so a second initialise does not keep an earlier hideroot or
	// indent.
	m_hideRoot = false;
	m_indent = 20;
	updateRootRows();
	if(const char* hide = properties.get("hideroot", nullptr)) {
		if(atoi(hide) != 0) setShowRoot(false);
	}
	if(const char* indent = properties.get("indent", nullptr)) m_indent = atoi(indent);
	if(const char* lines = properties.get("lines", nullptr)) {
		// The lines property is read as a hexadecimal colour only when it starts with '#'.
		if(lines[0] == '#') m_lineColour = (unsigned)strtol(lines + 1, nullptr, 16);
	}
	m_dirty = true;
}

void TreeView::setRoot(TreeNode* node) {
	if(!node || node == m_rootNode) return;
	if(node->m_parent) node->m_parent->removeChild(node);
	node->releaseWidgets();
	TreeNode* old = m_rootNode;
	// The view stops pointing at the old root and its selection before the old tree is deleted.
	m_rootNode = nullptr;
	m_selected = nullptr;
	delete old;
	m_rootNode = node;
	node->m_view = this;
	node->m_selected = false;
	// Re-parenting the children sets their view and depth for this tree.
	for(TreeNode* child : node->m_children) child->setParent(node);
	if(m_hideRoot) node->setExpanded(true);
	updateRootRows();
	m_dirty = true;
}

void TreeView::updateRootRows() {
	int rows = m_hideRoot ? 0 : 1;
	// The root's row count is worked out again from its children, because its own row depends on
	// m_hideRoot.
	if(m_rootNode->m_expanded) {
		for(const TreeNode* child : m_rootNode->m_children) rows += child->m_rowCount;
	}
	m_rootNode->m_rowCount = rows;
}

void TreeView::setShowRoot(bool show) {
	if(m_hideRoot == !show) return;
	m_dirty = true;
	m_hideRoot = !show;
	if(m_hideRoot) m_rootNode->setExpanded(true);
	// A shown root without children cannot stay expanded
	if(!m_hideRoot && m_rootNode->m_children.empty()) m_rootNode->m_expanded = false;
	updateRootRows();
}

void TreeView::clearSelection() {
	if(!m_selected) return;
	if(m_selected->m_item) m_selected->m_item->setSelected(false);
	m_selected->m_selected = false;
	m_selected = nullptr;
}

void TreeView::setIndent(int indent) {
	m_indent = indent;
	m_dirty = true;
}

void TreeView::setSize(int w, int h) {
	Widget::setSize(w, h);
	m_dirty = true;
}

void TreeView::onScroll(Scrollbar*, int) { m_dirty = true; }

// Hides and frees the pool entry. Clearing the node's m_item is left to the caller.
void TreeView::releaseWidget(Widget* widget) {
	for(PoolEntry& e : m_pool) {
		if(e.widget == widget) {
			e.node = nullptr;
			widget->setVisible(false);
		}
	}
}

// Example: indent 20, root shown, depth 2 gives x 60. A hidden root shifts every row one indent
// left.
int TreeView::rowX(const TreeNode* node) const { return node->m_depth * m_indent + (m_hideRoot ? 0 : m_indent); }

void TreeView::layoutRows() {
	const int s = m_scroll ? m_scroll->getValue() : 0;
	const int h = m_client->getSize().y;
	m_rows.clear();
	m_lines.clear();
	for(PoolEntry& e : m_pool) e.widget->setVisible(false);

	if(m_hideRoot) {
		int y = 0;
		for(TreeNode* child : m_rootNode->m_children) y += collectRows(child, y, s, s + h);
	} else
		collectRows(m_rootNode, 0, s, s + h);
	// The first listed row may start partly above the client area. Example: scroll 37 and row
	// height 16 give an offset of -5.
	m_firstRowOffset = -(s % m_rowHeight);

	if(!m_pool.empty()) {
		std::vector<TreeNode*> needing;
		for(const Row& row : m_rows) {
			// Rows that already have a widget keep it. Entries left hidden belong to rows that
			// scrolled out, so the loop below frees them.
			if(row.node->m_item)
				row.node->m_item->setVisible(true);
			else
				needing.push_back(row.node);
		}
		for(PoolEntry& e : m_pool) {
			if(!e.widget->isVisible() && e.node) {
				e.node->m_item = nullptr;
				e.node = nullptr;
			}
		}
		size_t next = 0;
		for(TreeNode* node : needing) {
			while(next < m_pool.size() && m_pool[next].node) ++next;
			// When no entry is free, the pool grows by a clone of its first widget, with its
			// events bound.
			if(next == m_pool.size()) {
				Widget* w = m_pool[0].widget->clone();
				add(w);
				bindItemWidget(w);
				m_pool.push_back(PoolEntry{w, nullptr});
			}
			PoolEntry& e = m_pool[next];
			e.node = node;
			node->m_item = e.widget;
			e.widget->setVisible(true);
			e.widget->setSelected(node->m_selected);
			// When the low four bits of the anchor equal 5, the widget is stretched from its
			// indent to the client width.
			if((e.widget->getAnchor() & 0xf) == 5) e.widget->setSize(m_client->getSize().x - rowX(node), m_rowHeight);
			fillItem(node, e.widget);
		}
		for(size_t k = 0; k < m_rows.size(); ++k) {
			TreeNode* node = m_rows[k].node;
			node->m_item->setPosition(rowX(node), m_rowHeight * (int)k + m_firstRowOffset);
		}
	}

	if(m_scroll) {
		const int total = m_rowHeight * m_rootNode->m_rowCount;
		int max = total - h > 0 ? total - h : 0;
		// The range is never below the current value, so setting it does not move the scroll
		// position.
		max = std::max(max, m_scroll->getValue());
		m_scroll->setRange(0, max, 16);
		m_scroll->setBlockSize(max < 1 ? 1.0f : (float)h / total);
	}
	m_dirty = false;
}

int TreeView::collectRows(TreeNode* node, int y, int top, int bottom) {
	const int height = node->m_rowCount * m_rowHeight;
	// A subtree wholly above the window adds its full height without listing rows. One that starts
	// below the window adds nothing.
	if(y + height < top) return height;
	if(bottom < y) return 0;
	// The node's own row is listed only if its bottom reaches the top of the window.
	if(top < y + m_rowHeight) m_rows.push_back(Row{node, 0});
	int result = m_rowHeight;
	if(!node->m_expanded) return result;
	int last = 0;
	size_t index = 0;
	for(TreeNode* child : node->m_children) {
		last = result;
		// Records where each child's row would be listed, so after the loop it points at the last
		// child's row.
		index = m_rows.size();
		result += collectRows(child, y + result, top, bottom);
	}
	if(!node->m_children.empty()) {
		// The vertical connector runs from the bottom of this node's row to the centre of its last
		// child, so its length is last - rowHeight / 2. It is stored on the last child's row, or
		// kept in m_lines when that row was not listed.
		if(index < m_rows.size())
			m_rows[index].line = last - m_rowHeight / 2;
		else
			m_lines.push_back(Point((node->m_depth + 1) * m_indent, last - m_rowHeight / 2));
	}
	return result;
}

void TreeView::fillItem(TreeNode* node, Widget* widget) {
	if(!node || !widget) return;
	// When a handler is bound, it fills the widget alone.
	if(eventUpdateItem) {
		eventUpdateItem(node, widget);
		return;
	}
	if(widget->begin() == widget->end()) {
		showValue(widget, node->getValue(0));
		return;
	}
	// Children whose names give an index through widgetIndexFromName show that value. Other
	// children are left as they are.
	for(Widget* child : *widget) {
		const int index = widgetIndexFromName(child);
		if(index >= 0) showValue(child, node->getValue(index));
	}
}

void TreeView::refreshItems() {
	for(const PoolEntry& e : m_pool) {
		if(e.node) fillItem(e.node, e.widget);
	}
}

void TreeView::bindItemWidget(Widget* widget) {
	// Binds only the first kind that matches, then does the same for all nested children.
	if(Checkbox* check = cast<Checkbox>(widget))
		check->eventToggled.bind(this, &TreeView::onItemPressed);
	else if(Button* button = cast<Button>(widget))
		button->eventPressed.bind(this, &TreeView::onItemPressed);
	else if(Textbox* box = cast<Textbox>(widget))
		box->eventSubmit.bind(this, &TreeView::onItemSubmit);
	for(Widget* child : *widget) bindItemWidget(child);
}

TreeNode* TreeView::findNode(Widget* widget) const {
	while(widget && widget->getParent() != this && widget->getParent() != m_client) widget = widget->getParent();
	if(!widget) return nullptr;
	for(const PoolEntry& e : m_pool) {
		if(e.widget == widget) return e.node;
	}
	return nullptr;
}

void TreeView::onItemPressed(Button* button) {
	TreeNode* node = findNode(button);
	if(!node) return;
	if(!eventUpdateItem) {
		const int index = widgetIndexFromName(button);
		if(Checkbox* check = cast<Checkbox>(button)) {
			// Without eventUpdateItem, the new state of a named checkbox is stored back in the
			// node.
			if(index >= 0) node->setValue(index, Any(check->isChecked()));
		}
	}
	if(eventItemChanged) eventItemChanged(this, node, button);
}

void TreeView::onItemSubmit(Textbox* box) {
	TreeNode* node = findNode(box);
	if(!node) return;
	if(!eventUpdateItem) {
		const int index = widgetIndexFromName(box);
		if(index >= 0) node->setValue(index, Any(String(box->getText())));
	}
	if(eventItemChanged) eventItemChanged(this, node, box);
}

void TreeView::onMouseButton(const Point& point, int pressed, int released) {
	// Lays out first, so m_rows matches what is on screen.
	if(m_dirty) layoutRows();
	const Point& origin = m_client->getAbsolutePosition();
	const Point p(point.x - origin.x, point.y - origin.y);
	int y = p.y - m_firstRowOffset;
	// Floor division, so a press just above the first row is not taken for it
	const int k = y >= 0 ? y / m_rowHeight : -1;
	// Leaves y as the offset within row k.
	y -= k * m_rowHeight;
	if(k >= 0 && k < (int)m_rows.size()) {
		TreeNode* node = m_rows[k].node;
		// x is measured from the row's stamp column, one indent left of its item. Example: indent
		// 20, root shown, a press at client x 30 on a depth-1 row gives x 10.
		const int x = p.x - node->m_depth * m_indent + (m_hideRoot ? m_indent : 0);
		if(pressed == 1) {
			const Rect stamp = m_expand ? m_expand->getRelativeRect() : Rect(0, 0, 0, 0);
			if(m_expand && !node->m_children.empty() && stamp.contains(Point(x, y))) {
				// Expanded and collapsed events fire after the state has changed.
				node->setExpanded(!node->m_expanded);
				if(node->m_expanded && eventExpanded)
					eventExpanded(this, node);
				else if(!node->m_expanded && eventCollapsed)
					eventCollapsed(this, node);
			} else if(x > 0 && !node->m_selected) {
				// eventSelected runs before select, so a handler still sees the previous node in
				// the view's selection.
				if(eventSelected) eventSelected(this, node);
				node->select();
			}
		}
		if(pressed && eventNodePressed) eventNodePressed(this, node, pressed);
	} else if(m_selected && pressed == 1) {
		clearSelection();
		if(eventSelected) eventSelected(this, nullptr);
	}
	Widget::onMouseButton(point, pressed, released);
}

bool TreeView::onMouseWheel(int delta) {
	if(!m_scroll) {
		Widget::onMouseWheel(delta);
		return false;
	}
	// A positive delta scrolls up by one scrollbar step per unit.
	m_scroll->setValue(m_scroll->getValue() - delta * m_scroll->getStep());
	m_dirty = true;
	Widget::onMouseWheel(delta);
	return true;
}

void TreeView::scrollToNode(TreeNode* node) {
	if(!node || node->m_view != this) return;
	for(const Row& row : m_rows) {
		// Nothing to do when the node is already listed and the layout is current.
		if(row.node == node && !m_dirty) return;
	}
	node->expandParents();
	if(m_dirty) layoutRows();
	int index = 0;
	// Counts the rows above the node in the full list: one for each parent row plus the rows of
	// earlier siblings, at every level. Example: root shown, node second under the root, first
	// sibling 3 rows: 1 + 3 = 4.
	for(const TreeNode* n = node; n->m_parent; n = n->m_parent) {
		index += 1;
		const TreeNode* parent = n->m_parent;
		for(const TreeNode* sibling : parent->m_children) {
			if(sibling == n) break;
			index += sibling->m_rowCount;
		}
	}
	if(m_hideRoot) index -= 1;
	if(!m_scroll) return;
	const int v = m_scroll->getValue();
	const int top = index * m_rowHeight;
	const int bottom = top + m_rowHeight - m_client->getSize().y;
	// Scrolls only as far as needed: to the row's top when it is above the window, or until its
	// bottom lines up with the client's bottom.
	if(top < v)
		m_scroll->setValue(top);
	else if(v < bottom)
		m_scroll->setValue(bottom);
	m_dirty = true;
}

void TreeView::draw() {
	if(!isVisible()) return;
	drawSkin();
	if(m_dirty) layoutRows();
	if(m_rows.empty() || !m_rootNode || !m_rootNode->m_view) return;
	Renderer* renderer = Widget::m_root ? Widget::m_root->getRenderer() : nullptr;
	if(!renderer) return;
	renderer->pushClip(m_client->getRect());
	const Point& client = m_client->getAbsolutePosition();
	// Shifts left by one indent when the root is hidden, to match rowX.
	const int x0 = client.x - (m_hideRoot ? m_indent : 0);
	const int y0 = client.y + m_firstRowOffset;
	// Lines start from the centre of the expand stamp, or from 3 pixels in when there is no stamp.
	Point c(3, m_rowHeight / 2);
	if(m_expand) {
		const Point at = m_expand->getPosition();
		c = Point(at.x + m_expand->getSize().x / 2, at.y + m_expand->getSize().y / 2);
	}
	const int listed = (int)m_rows.size();
	for(int k = 0; k < listed; ++k) {
		const Row& row = m_rows[k];
		const int x = x0 + c.x + row.node->m_depth * m_indent;
		const int y = y0 + m_rowHeight * k + c.y;
		renderer->drawRect(Rect(x, y, m_indent - c.x, 1), m_lineColour);
		if(row.line) renderer->drawRect(Rect(x, y - row.line, 1, row.line), m_lineColour);
	}
	for(const Point& line : m_lines)
		renderer->drawRect(Rect(x0 + c.x + line.x, y0 + listed * m_rowHeight - line.y, 1, line.y), m_lineColour);
	if(m_expand) {
		const Point at = m_expand->getPosition();
		for(int k = 0; k < listed; ++k) {
			const TreeNode* node = m_rows[k].node;
			if(node->m_children.empty()) continue;
			const Rect r(x0 + node->m_depth * m_indent + at.x, y0 + m_rowHeight * k + at.y, m_expand->getSize().x,
			             m_expand->getSize().y);
			// The stamp is drawn with skin state 4 for expanded nodes and 0 otherwise.
			renderer->drawSkin(m_expand->getSkin(), r, m_expand->getColour(), node->m_expanded ? 4 : 0, nullptr);
		}
	}
	// Without an item pool, the node's text is drawn directly, with state 4 for the selected node.
	if(m_pool.empty()) {
		for(int k = 0; k < listed; ++k) {
			const TreeNode* node = m_rows[k].node;
			const char* text = node->getText(0);
			if(!text) continue;
			renderer->drawText(Point(x0 + node->m_depth * m_indent + m_indent, y0 + m_rowHeight * k), text, m_skin,
			                   node->m_selected ? 4 : 0);
		}
	}
	renderer->popClip();
	drawChildren();
}

Widget* TreeView::clone(const char* typeName) const {
	Widget* copy = Widget::clone(typeName);
	if(TreeView* view = cast<TreeView>(copy)) {
		view->m_lineColour = m_lineColour;
		view->m_indent = m_indent;
		// Root visibility goes through setShowRoot, so the copy's root rows and expansion are
		// updated.
		view->setShowRoot(!m_hideRoot);
	}
	return copy;
}

} // namespace gui
