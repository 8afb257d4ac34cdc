/*
 * Keeps list items and their selection in heap vectors reached through pointers, so several
 * ItemList objects can point at one store and see each other's changes. Each item carries a
 * selected flag, and the selection vector lists selected indexes in selection order; every method
 * that adds, removes or selects keeps the two in step. Structural changes end in
 * notifyItemsChanged, which reaches every sharer of the store, or this list alone when unshared.
 * Names are private copies made with new[] and freed with delete[] whenever an item goes or is
 * renamed.
 */
#include "src/gui/itemlist.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {
	// Returned by reference for missing items, so callers get a reference that outlives the call.
	const Any emptyAny;
}

ItemList::ItemList() : m_items(new std::vector<ListItem>), m_selection(new std::vector<int>), m_sharers(nullptr) {}

ItemList::~ItemList() { release(); }

char* ItemList::copyName(const char* name) {
	if(!name) return nullptr;
	const size_t n = strlen(name) + 1;
	char* copy = new char[n];
	memcpy(copy, name, n);
	return copy;
}

void ItemList::addItem(const char* name, const Any& data, int icon) {
	m_items->push_back(ListItem{copyName(name), data, icon, false, false});
	notifyItemsChanged();
}

void ItemList::insertItem(unsigned index, const char* name, const Any& data, int icon) {
	// An index past the end is clamped, making the insert an append.
	if(index > m_items->size()) index = (unsigned)m_items->size();
	m_items->insert(m_items->begin() + index, ListItem{copyName(name), data, icon, false, false});
	// Selected indexes at or after the insert point move up: with {2, 5} selected, inserting at 3
	// gives {2, 6}.
	for(int& s : *m_selection)
		if(s >= (int)index) ++s;
	notifyItemsChanged();
}

void ItemList::removeItem(unsigned index) {
	if(index >= m_items->size()) return;
	delete[](*m_items)[index].name;
	m_items->erase(m_items->begin() + index);
	std::vector<int>& sel = *m_selection;
	// The removed index leaves the selection and higher ones move down, so {1, 4} after removing 2
	// becomes {1, 3}.
	sel.erase(std::remove(sel.begin(), sel.end(), (int)index), sel.end());
	for(int& s : sel)
		if(s > (int)index) --s;
	notifyItemsChanged();
}

void ItemList::clearItems() {
	for(ListItem& item : *m_items) delete[] item.name;
	m_items->clear();
	m_selection->clear();
	notifyItemsChanged();
}

void ItemList::setItemName(unsigned index, const char* name) {
	if(index >= m_items->size()) return;
	char* copy = copyName(name); // copied first: name may be the old text itself
	delete[](*m_items)[index].name;
	(*m_items)[index].name = copy;
}

void ItemList::setItemData(unsigned index, const Any& data) {
	if(index < m_items->size()) (*m_items)[index].data = data;
}

void ItemList::setItemChecked(unsigned index, bool checked) {
	if(index < m_items->size()) (*m_items)[index].checked = checked;
}

void ItemList::setItemIcon(unsigned index, int icon) {
	if(index < m_items->size()) (*m_items)[index].icon = icon;
}

const char* ItemList::getItemName(unsigned index) const {
	return index < m_items->size() ? (*m_items)[index].name : nullptr;
}

const Any& ItemList::getItemData(unsigned index) const {
	return index < m_items->size() ? (*m_items)[index].data : emptyAny;
}

int ItemList::getItemIcon(unsigned index) const { return index < m_items->size() ? (*m_items)[index].icon : -1; }

bool ItemList::isItemChecked(unsigned index) const { return index < m_items->size() && (*m_items)[index].checked; }

int ItemList::findItem(const char* name) const {
	if(!name) return -1;
	for(size_t i = 0; i < m_items->size(); ++i) {
		const char* n = (*m_items)[i].name;
		if(n && strcmp(n, name) == 0) return (int)i;
	}
	return -1;
}

void ItemList::selectItem(unsigned index, bool exclusive) {
	// The selection is cleared even when index is out of range.
	if(exclusive) clearSelection();
	// An item already selected is not added again, so the selection holds no duplicates.
	if(index >= m_items->size() || (*m_items)[index].selected) return;
	(*m_items)[index].selected = true;
	m_selection->push_back((int)index);
}

void ItemList::deselectItem(unsigned index) {
	if(index >= m_items->size() || !(*m_items)[index].selected) return;
	(*m_items)[index].selected = false;
	std::vector<int>& sel = *m_selection;
	sel.erase(std::remove(sel.begin(), sel.end(), (int)index), sel.end());
}

void ItemList::clearSelection() {
	for(int s : *m_selection)
		if(s >= 0 && s < (int)m_items->size()) (*m_items)[s].selected = false;
	m_selection->clear();
}

bool ItemList::isSelected(unsigned index) const { return index < m_items->size() && (*m_items)[index].selected; }

int ItemList::getSelectedIndex(unsigned k) const { return k < m_selection->size() ? (*m_selection)[k] : -1; }

const ListItem* ItemList::selectedItem(unsigned k) const {
	const int index = getSelectedIndex(k);
	return index >= 0 && index < (int)m_items->size() ? &(*m_items)[index] : nullptr;
}

const char* ItemList::getSelectedName(unsigned k) const {
	const ListItem* item = selectedItem(k);
	return item ? item->name : nullptr;
}

const Any& ItemList::getSelectedData(unsigned k) const {
	const ListItem* item = selectedItem(k);
	return item ? item->data : emptyAny;
}

int ItemList::getSelectedIcon(unsigned k) const {
	const ListItem* item = selectedItem(k);
	return item ? item->icon : -1;
}

void ItemList::notifyItemsChanged() {
	if(!m_sharers) {
		onItemsChanged();
		return;
	}
	// A handler may not change the sharers, but index anyway so growth cannot invalidate us
	for(size_t i = 0; i < m_sharers->size(); ++i) (*m_sharers)[i]->onItemsChanged();
}

void ItemList::notifyItemsShared() {
	if(!m_sharers) {
		onItemsShared();
		return;
	}
	for(size_t i = 0; i < m_sharers->size(); ++i) (*m_sharers)[i]->onItemsShared();
}

void ItemList::release() {
	if(!m_items) return;
	// The store is freed when nobody else uses it: no sharer vector, a vector holding only this
	// list, or an empty one.
	if(!m_sharers || (m_sharers->size() == 1 && (*m_sharers)[0] == this) || m_sharers->empty()) {
		for(ListItem& item : *m_items) delete[] item.name;
		delete m_items;
		delete m_selection;
		delete m_sharers;
	} else {
		// Others still use the store, so this list only drops out of the sharer vector.
		m_sharers->erase(std::remove(m_sharers->begin(), m_sharers->end(), this), m_sharers->end());
	}
	m_items = nullptr;
	m_selection = nullptr;
	m_sharers = nullptr;
}

void ItemList::shareItems(ItemList* other) {
	if(other == this) return; // already uses its own store
	if(other && other->m_items == m_items) return;
	// Null while unshared would only replace this list's items with an empty store, so the list
	// keeps what it has.
	if(!other && !m_sharers) return;

	// The former sharers (other than this list) follow it to the new store
	std::vector<ItemList*> followers;
	// Gathered before release, which removes this list from the sharer vector.
	if(m_sharers && m_sharers->size() > 1)
		for(ItemList* s : *m_sharers)
			if(s != this) followers.push_back(s);

	release();
	if(other) {
		m_items = other->m_items;
		m_selection = other->m_selection;
		// On the target's first sharing the new sharer vector names the target itself, so both
		// lists are counted.
		if(!other->m_sharers) other->m_sharers = new std::vector<ItemList*>(1, other);
		m_sharers = other->m_sharers;
		m_sharers->push_back(this);
	} else {
		m_items = new std::vector<ListItem>;
		m_selection = new std::vector<int>;
	}
	notifyItemsChanged();
	notifyItemsShared();

	// The first remaining follower moves the rest of the old store along with it
	if(!followers.empty()) followers[0]->shareItems(other);
}

void ItemList::addItems(const PropertyMap& properties) {
	const char* count = properties.get("count", nullptr);
	if(!count) return;
	const int n = atoi(count);
	char key[16];
	// Keys run from "0" to count inclusive, so a count of 2 adds three items; a missing key adds
	// an item with a null name.
	for(int i = 0; i <= n; ++i) {
		snprintf(key, sizeof(key), "%d", i);
		addItem(properties.get(key, nullptr), Any(), 0);
	}
}

} // namespace gui
