// Listbox: a scrolling list of the items of its item list. It makes no widget per item: the
// hidden template parts "_check", "_icon" and "_text" are stamped once per visible row at draw
// time, so a list of any length costs three stamps per visible row and no allocation once its
// scratch row states have grown. "_scroll" (a Scrollbar) scrolls it; "_client" is the row area.
#pragma once

#include "src/gui/itemlist.h"
#include "src/gui/widget.h"
#include <vector>

namespace gui {

class Scrollbar;
class Icon;
class IconList;

class Listbox : public Widget, public ItemList {
public:
	WIDGET_TYPE(Listbox, Widget)
	// Fires on a user click on a row; the row's index
	Delegate<void(Listbox*, int)> eventSelected;

	Listbox(const Rect& rect, Skin* skin);

	void draw() override;
	void setSize(int w, int h) override;
	using Widget::setSize;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& p, int pressed, int released) override;
	bool onMouseWheel(int delta) override;

	void setMultiSelect(bool multi) { m_multiSelect = multi; }
	bool isMultiSelect() const { return m_multiSelect; }
	int getRowHeight() const { return m_rowHeight; }
	// Given to the icon part with icon 0; nothing without an icon part
	void setIconList(IconList* list);
	IconList* getIconList() const;
	// Scrolls the least distance that shows the whole row
	void scrollToItem(unsigned index);
	// Fits the scroll range and block to the items and the row area
	void updateScroll();

	// using-declarations keep the item operations reachable beside the widget's own names
	using ItemList::selectItem;

protected:
	void onItemsChanged() override;
	// Skin state of a row: the list's own state without selection, highlight or pressed only
	// under the mouse, +4 when the item is selected
	int getRowState(unsigned row, const Rect& rowRect) const;
	int getScrollValue() const;

	Scrollbar* m_scroll;
	bool m_multiSelect;
	int m_rowHeight;
	Widget* m_textPart;
	Widget* m_checkPart;
	Icon* m_iconPart;
	std::vector<int> m_rowStates; // scratch kept between frames; grows, never shrinks
};

} // namespace gui
