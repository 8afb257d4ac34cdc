/*
 * Sizes a "_progress" part along one axis in proportion to where the value lies in min..max,
 * treating the room the part had in its parent as the full range. initialise reads the properties
 * and measures the part's margins once. setValue, setRange and setSize all go through setValue, so
 * the part is refitted after each change.
 */
#include "src/gui/progressbar.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {
	int along(const Point& p, int axis) { return axis ? p.y : p.x; }
} // namespace

ProgressBar::ProgressBar(const Rect& rect, Skin* skin, int axis)
    : Widget(rect, skin), m_min(0), m_max(1), m_value(1), m_leading(0), m_trailing(0), m_axis(axis ? 1 : 0),
      m_progress(nullptr) {}

void ProgressBar::setSize(int w, int h) {
	Widget::setSize(w, h);
	setValue(m_value);
}

void ProgressBar::initialise(Root*, const PropertyMap& properties) {
	m_progress = findTemplatePart("_progress");
	if(const char* v = properties.get("orientation", nullptr)) m_axis = strcmp(v, "vertical") == 0 ? 1 : 0;
	if(const char* v = properties.get("min", nullptr)) m_min = (float)atof(v);
	if(const char* v = properties.get("max", nullptr)) m_max = (float)atof(v);
	if(const char* v = properties.get("value", nullptr)) m_value = (float)atof(v);
	// Example: a part at x 2 and 96 wide, in a parent 100 wide, gives margins of 2 and 2 and a
	// room of 96.
	if(m_progress && m_progress->getParent()) {
		const int room = along(m_progress->getParent()->getSize(), m_axis);
		m_leading = along(m_progress->getPosition(), m_axis);
		m_trailing = room - m_leading - along(m_progress->getSize(), m_axis);
	}
	if(const char* v = properties.get("barcolour", nullptr)) {
		// Only "#"-prefixed hexadecimal such as "#ff8000" is read; other text leaves the colour
		// alone.
		if(v[0] == '#') setBarColour((unsigned)strtol(v + 1, nullptr, 16));
	}
	setValue(m_value);
}

void ProgressBar::setValue(float value) {
	m_value = value;
	if(!m_progress || !m_progress->getParent()) return;
	const float f = (m_value - m_min) / (m_max - m_min);
	const int room = along(m_progress->getParent()->getSize(), m_axis) - m_leading - m_trailing;
	// An empty range gives a non-finite fraction: show nothing rather than an undefined length
	const double length = std::isfinite(f) ? std::trunc(room * (double)f) : 0.0;
	const int len = length > 1e9 ? 1000000000 : (length < -1e9 ? -1000000000 : (int)length);
	Point size = m_progress->getSize();
	if(m_axis)
		size.y = len;
	else
		size.x = len;
	m_progress->setSize(size);

	// A part anchored only to the far side (or only to the centre) shrinks towards that side
	const unsigned char anchor = m_progress->getAnchor();
	// Vertical anchors sit in the high nibble. In a parent 100 wide with margins of 2 and a length
	// of 48, a far-side part starts at 50 and a centred part at 26.
	const int side = (m_axis ? anchor >> 4 : anchor) & 0x07;
	if(side != 2 && side != 4) return;
	const int full = along(m_progress->getParent()->getSize(), m_axis);
	const int start = side == 4 ? full - m_trailing - len : m_leading + (room - len) / 2;
	Point p = m_progress->getPosition();
	if(m_axis)
		p.y = start;
	else
		p.x = start;
	m_progress->setPosition(p);
}

void ProgressBar::setRange(float min, float max) {
	m_min = min;
	m_max = max;
	setValue(m_value);
}

void ProgressBar::setBarColour(unsigned rgb) {
	if(m_progress) m_progress->setColour(rgb, 1.0f);
}

} // namespace gui
