/*
 * Shows the items of its item list as rows stamped from hidden template parts, and turns clicks
 * and wheel turns into selection and scrolling. initialise finds the parts and the scrollbar and
 * takes the row height from the parts. updateScroll refits the scrollbar whenever the size or the
 * items change. draw finds the visible rows from the scroll value and stamps each part kind in
 * turn inside a clip of the row area.
 */
#include "src/gui/listbox.h"
#include "src/gui/icon.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include <algorithm>

namespace gui {

Listbox::Listbox(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_scroll(nullptr), m_multiSelect(false), m_rowHeight(20), m_textPart(nullptr),
      m_checkPart(nullptr), m_iconPart(nullptr) {}

void Listbox::initialise(Root* root, const PropertyMap& properties) {
	m_scroll = getTemplatePart<Scrollbar>("_scroll");
	Widget* client = findTemplatePart("_client");
	m_client = client ? client : this;
	// Clicks in the row area belong to the list box, not to its client
	if(client) client->setTangible(false, true);

	m_checkPart = findTemplatePart("_check");
	m_iconPart = getTemplatePart<Icon>("_icon");
	m_textPart = findTemplatePart("_text");
	// The icon part is used only when it sits directly in the list or in its client, since its
	// position is read as an offset within a row.
	if(m_iconPart && m_iconPart->getParent() != this && m_iconPart->getParent() != m_client) m_iconPart = nullptr;
	int height = 0;
	// Parts are hidden so that only their stamped copies show. The row height is the largest
	// bottom edge among them: a text part at y 2 with height 16 gives 18.
	for(Widget* part : {m_checkPart, (Widget*)m_iconPart, m_textPart}) {
		if(!part) continue;
		part->setVisible(false);
		height = std::max(height, part->getPosition().y + part->getSize().y);
	}
	m_rowHeight = height > 0 ? height : 20;

	const char* iconList = properties.get("iconlist", nullptr);
	if(iconList && root) setIconList(root->getIconList(iconList));

	addItems(properties);
	updateScroll();
}

void Listbox::setSize(int w, int h) {
	Widget::setSize(w, h);
	updateScroll();
}

void Listbox::onItemsChanged() { updateScroll(); }

void Listbox::setIconList(IconList* list) {
	if(m_iconPart) m_iconPart->setIcon(list, 0);
}

IconList* Listbox::getIconList() const { return m_iconPart ? m_iconPart->getIconList() : nullptr; }

int Listbox::getScrollValue() const { return m_scroll ? m_scroll->getValue() : 0; }

void Listbox::updateScroll() {
	if(!m_scroll) return;
	// Example: 10 rows of 20 in an 80-high view give a range of 0 to 120 and a block fraction of
	// 0.4.
	const int total = m_rowHeight * (int)getItemCount();
	const int view = getAbsoluteClientRect().h;
	m_scroll->setRange(0, total > view ? total - view : 0, 16);
	// With no items the fraction is 0 and the block takes its minimum length
	m_scroll->setBlockSize(total > 0 ? (float)view / (float)total : 0.0f);
}

void Listbox::scrollToItem(unsigned index) {
	if(!m_scroll) return;
	const int top = (int)index * m_rowHeight;
	const int bottom = top + m_rowHeight;
	const int view = getAbsoluteClientRect().h;
	const int v = m_scroll->getValue();
	// Example: row 5 at height 20 spans 100 to 120. In an 80-high view at value 0 the value
	// becomes 40, which lines the row's bottom up with the view's. A row already in view leaves
	// the value alone.
	if(top < v)
		m_scroll->setValue(top);
	else if(v < bottom - view)
		m_scroll->setValue(bottom - view);
}

int Listbox::getRowState(unsigned row, const Rect& rowRect) const {
	// The low two bits hold the widget's own state. Highlight or pressed stays only on the row
	// under the mouse, so a hovered list shows 1 on one row and 0 on the rest, while disabled (3)
	// stays on every row.
	int s = getState() & 3;
	if((s == 1 || s == 2) && !(m_root && rowRect.contains(m_root->getMousePosition()))) s = 0;
	if(ItemList::isSelected(row)) s += 4;
	return s;
}

void Listbox::draw() {
	if(!isVisible()) return;
	Widget::draw();
	if(!m_root || !m_root->getRenderer() || m_rowHeight <= 0 || getItemCount() == 0) return;
	Renderer* renderer = m_root->getRenderer();

	const int s = getScrollValue();
	const Rect& client = getAbsoluteClientRect();
	const int view = client.h;
	// Example: value 30, rows of 20 and view 80 draw rows 1 to 5, capped at the last item. The
	// first row starts 10 pixels above the client top, and the clip hides the cut part.
	const int first = s / m_rowHeight;
	const int last = std::min((s + view - 1) / m_rowHeight, (int)getItemCount() - 1);
	if(last < first) return;
	const int rows = last - first + 1;

	renderer->pushClip(client);
	const int y0 = client.y + m_rowHeight * first - s;
	if((int)m_rowStates.size() < rows) m_rowStates.resize(rows);
	Rect rowRect(client.x, y0, client.w, m_rowHeight);
	for(int i = 0; i < rows; ++i, rowRect.y += m_rowHeight) m_rowStates[i] = getRowState(first + i, rowRect);

	const auto stampRect = [&](const Widget* part) {
		const Point p = part->getPosition();
		return Rect(p.x + client.x, p.y + y0, part->getSize().x, part->getSize().y);
	};
	const std::vector<ListItem>& items = *m_items;
	// Each part kind is drawn for every visible row before the next kind, so texts land on top. A
	// checked item draws its check with skin state 4.
	if(m_checkPart) {
		Rect r = stampRect(m_checkPart);
		for(int i = 0; i < rows; ++i, r.y += m_rowHeight)
			renderer->drawSkin(m_checkPart->getSkin(), r, m_checkPart->getColour(), items[first + i].checked ? 4 : 0,
			                   nullptr);
	}
	if(m_iconPart) {
		Rect r = stampRect(m_iconPart);
		for(int i = 0; i < rows; ++i, r.y += m_rowHeight)
			renderer->drawIcon(m_iconPart->getIconList(), items[first + i].icon, r, 0.0f, 0xffffffff);
	}
	if(m_textPart) {
		Rect r = stampRect(m_textPart);
		const int top = r.y;
		for(int i = 0; i < rows; ++i, r.y += m_rowHeight)
			renderer->drawSkin(m_textPart->getSkin(), r, m_textPart->getColour(), m_rowStates[i], nullptr);
		r.y = top;
		for(int i = 0; i < rows; ++i, r.y += m_rowHeight)
			if(items[first + i].name)
				renderer->drawText(r.position(), items[first + i].name, m_textPart->getSkin(), m_rowStates[i]);
	}
	renderer->popClip();
}

void Listbox::onMouseButton(const Point& p, int pressed, int released) {
	if(pressed == 1 && m_rowHeight > 0) {
		const int row = (getScrollValue() + p.y - getAbsoluteClientRect().y) / m_rowHeight;
		if(row >= 0 && row < (int)getItemCount()) {
			if(m_multiSelect && ItemList::isSelected(row))
				deselectItem(row);
			else
				ItemList::selectItem(row, !m_multiSelect);
			// The event fires for a deselect as well as a select, and the base handler runs for
			// every press.
			if(eventSelected) eventSelected(this, row);
		}
	}
	Widget::onMouseButton(p, pressed, released);
}

bool Listbox::onMouseWheel(int delta) {
	// A positive delta lowers the value by one step per notch, towards the top. The result tells
	// whether a scrollbar exists.
	if(m_scroll) m_scroll->setValue(m_scroll->getValue() - delta * m_scroll->getStep());
	if(eventMouseWheel) eventMouseWheel(this, delta);
	return m_scroll != nullptr;
}

} // namespace gui
