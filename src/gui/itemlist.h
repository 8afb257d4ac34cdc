// Item list: the item store behind list boxes and combo boxes. Named items with an icon index,
// a payload, a checked mark and a selection kept in the order items were selected. Several
// lists can use one store (shareItems); the storage belongs to its sharers together and the
// last list to leave it frees it. Out-of-range indices never fail: setters do nothing and
// getters return null, -1, false or an empty value.
#pragma once

#include "src/gui/any.h"
#include "src/gui/widget.h"
#include <vector>

namespace gui {

struct ListItem {
	char* name; // owned by the item list, may be null
	Any data;
	int icon;
	bool selected;
	bool checked;
};

class ItemList {
public:
	ItemList();
	virtual ~ItemList();

	void addItem(const char* name, const Any& data = Any(), int icon = 0);
	// index at most the item count
	void insertItem(unsigned index, const char* name, const Any& data = Any(), int icon = 0);
	void removeItem(unsigned index);
	void clearItems();

	void setItemName(unsigned index, const char* name);
	void setItemData(unsigned index, const Any& data);
	void setItemChecked(unsigned index, bool checked);
	void setItemIcon(unsigned index, int icon);

	unsigned getItemCount() const { return (unsigned)m_items->size(); }
	const char* getItemName(unsigned index) const;
	const Any& getItemData(unsigned index) const;
	int getItemIcon(unsigned index) const;
	bool isItemChecked(unsigned index) const;
	// First item whose name equals name; -1 when none
	int findItem(const char* name) const;

	// Selection changes made here fire no event
	void selectItem(unsigned index, bool exclusive = true);
	void deselectItem(unsigned index);
	void clearSelection();
	bool isSelected(unsigned index) const;
	unsigned getSelectionCount() const { return (unsigned)m_selection->size(); }
	// k counts selection entries in the order they were selected
	int getSelectedIndex(unsigned k = 0) const;
	const char* getSelectedName(unsigned k = 0) const;
	const Any& getSelectedData(unsigned k = 0) const;
	int getSelectedIcon(unsigned k = 0) const;

	// Uses other's store (null: a fresh empty one of its own); every list that shared this
	// list's store follows it
	void shareItems(ItemList* other);
	// Items from definition properties "0".."count"
	void addItems(const PropertyMap& properties);

protected:
	virtual void onItemsChanged() {}
	virtual void onItemsShared() {}
	void notifyItemsChanged();
	void notifyItemsShared();
	// Leaves the store; frees it when this was its last user
	void release();

	std::vector<ListItem>* m_items;
	std::vector<int>* m_selection;
	std::vector<ItemList*>* m_sharers;

private:
	ItemList(const ItemList&) = delete;
	ItemList& operator=(const ItemList&) = delete;
	static char* copyName(const char* name);
	const ListItem* selectedItem(unsigned k) const;
};

} // namespace gui
