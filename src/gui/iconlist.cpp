#include "src/gui/iconlist.h"

#include <cstring>

namespace gui {

namespace {
	void copyName(char (&target)[64], const char* name) {
		if(!name) name = "";
		strncpy(target, name, sizeof(target) - 1);
		target[sizeof(target) - 1] = 0;
	}
} // namespace

int IconList::add(const char* name, const Rect& rect) {
	Entry entry;
	copyName(entry.name, name);
	entry.rect = rect;
	m_icons.push_back(entry);
	return (int)m_icons.size() - 1;
}

int IconList::find(const char* name) const {
	if(!name) name = "";
	for(size_t i = 0; i < m_icons.size(); ++i) {
		if(strcmp(m_icons[i].name, name) == 0) return (int)i;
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
	if(Entry* entry = getEntry(index)) copyName(entry->name, name);
}

void IconList::remove(int index) {
	if(index < 0 || index >= size()) return;
	m_icons[index] = m_icons.back();
	m_icons.pop_back();
}

} // namespace gui
