// gui::IconList: named rectangles cut from one renderer image (a sprite sheet of icons).
// An icon's index is its position; names need not be unique and look-ups find the first.
// Removing moves the last icon into the freed slot, so indexes after a removal change.
#pragma once

#include "base/src/math.h"

#include <string>
#include <vector>

namespace gui {

class IconList {
public:
	struct Entry {
		std::string name; // whole, however long
		Rect rect;        // pixels of the image
	};

	IconList() : m_image(0) {}

	// Appends an icon; returns its index
	int add(const char* name, const Rect& rect);
	// Index of the first icon of that name, -1 when there is none
	int find(const char* name) const;
	int getImage() const { return m_image; }
	void setImage(int image) { m_image = image; }
	int size() const { return (int)m_icons.size(); }
	// Index must be valid
	Rect& getRect(int index) { return m_icons[index].rect; }
	const Rect& getRect(int index) const { return m_icons[index].rect; }
	// Null when out of range
	Entry* getEntry(int index);
	const Entry* getEntry(int index) const;
	// Ignored when out of range
	void setRect(int index, const Rect& rect);
	void setName(int index, const char* name);
	// The last icon takes the removed index; ignored when out of range
	void remove(int index);
	// Removes every icon; the image index stays
	void clear() { m_icons.clear(); }

private:
	std::vector<Entry> m_icons;
	int m_image; // renderer image, -1 when it failed to load
};

} // namespace gui
