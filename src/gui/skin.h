// gui::Skin: the look of a widget. One record per visual state (source rectangle in the
// skin's renderer image, nine-slice borders, tint, text offset), plus the image index, font,
// font size and text alignment. Widget states are 0 normal, 1 highlight, 2 pressed,
// 3 disabled, +4 selected; a skin has 1, 4 or 8 records and getState maps a widget state onto
// them (one record serves all, four ignore selection). States never given copy the nearest
// defined record before them. Skins are owned by the GUI root and referenced by widgets.
#pragma once

#include "base/src/math.h"

namespace gui {

class Font;

class Skin {
public:
	// Nine-slice border widths in source pixels, left, top, right, bottom
	struct Border {
		short left, top, right, bottom;
		Border(int all = 0) : left(all), top(all), right(all), bottom(all) {}
		Border(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
		bool isZero() const { return !left && !top && !right && !bottom; }
	};

	struct State {
		Rect m_rect;
		Border m_border;
		unsigned m_colour; // ARGB
		Point m_offset;    // added to the text position
		State() : m_rect(0, 0, 0, 0), m_border(0), m_colour(0xffffffff) {}
	};

	// count default records (none for 0)
	explicit Skin(int count = 0);
	Skin(const Skin& other);
	Skin& operator=(const Skin& other);
	~Skin();

	// 1, 4 or 8; anything else is refused with a log line. Shrinking only lowers the count.
	void setStateCount(int count);
	void setState(int index, const Rect& rect, const Border& border, unsigned colour, const Point& offset);
	void setState(int index, const State& state);
	// Record for a widget state (0..7)
	State& getState(int widgetState);
	const State& getState(int widgetState) const;

	void setFont(Font* font, int size, int align);
	void setImage(int index) { m_image = index; }

	int getStateCount() const { return m_stateCount; }
	Font* getFont() const { return m_font; }
	int getFontSize() const { return m_fontSize; }
	int getAlign() const { return m_align; }
	int getImage() const { return m_image; }
	// Bit i set when state i was given explicitly
	unsigned getDefinedStates() const { return m_defined; }

private:
	State* m_states;
	int m_stateCount;
	unsigned m_defined;
	Font* m_font;
	int m_fontSize; // 0 or less: the font's own size
	int m_align;    // 1 left, 2 right, 3 centre; 4 top, 8 bottom, 12 middle
	int m_image;    // renderer image index, -1 none
	int m_capacity; // records allocated; at least m_stateCount
};

} // namespace gui
