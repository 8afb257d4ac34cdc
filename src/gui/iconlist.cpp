/*
 * Stores icons as name and rectangle pairs in a vector, indexed by position, with accessors that
 * ignore out-of-range indexes.
 */
#include "src/gui/iconlist.h"

namespace gui {

int IconList::add(const char* name, const Rect& rect) {
	Entry entry;
	entry.name = name ? name : "";
	entry.rect = rect;
	m_icons.push_back(entry);
	return (int)m_icons.size() - 1;
}

int IconList::find(const char* name) const {
	// A null name matches icons added with a null name, since both are stored as empty.
	if(!name) name = "";
	for(size_t i = 0; i < m_icons.size(); ++i) {
		if(m_icons[i].name == name) return (int)i;
	}
	return -1;
}

IconList::Entry* IconList::getEntry(int index) { return index >= 0 && index < size() ? &m_icons[index] : nullptr; }

const IconList::Entry* IconList::getEntry(int index) const {
	return index >= 0 && index < size() ? &m_icons[index] : nullptr;
}

void IconList::setRect(int index, const Rect& rect) {
	if(Entry* entry = getEntry(index)) entry->rect = rect;
}

void IconList::setName(int index, const char* name) {
	if(Entry* entry = getEntry(index)) entry->name = name ? name : "";
}

void IconList::remove(int index) {
	if(index < 0 || index >= size()) return;
	// Moving the last entry into the gap keeps removal constant time: removing index 1 of four
	// icons moves icon 3 to index 1.
	m_icons[index] = m_icons.back();
	m_icons.pop_back();
}

} // namespace gui
