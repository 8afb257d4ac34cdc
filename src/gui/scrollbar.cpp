/*
 * Keeps an integer value in a min..max range and shows it as a block's position along the block's
 * parent, vertical unless set horizontal. initialise reads the properties, finds the block and
 * step parts and binds their mouse events here. The step parts, the wheel, dragging and setRange
 * all end in setValue, which clamps, re-places the block and fires eventChanged. placeBlock and
 * onBlockDragged convert between value and pixel offset using getTrackLength.
 */
#include "src/gui/scrollbar.h"
#include "src/gui/button.h"
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {
	int along(const Point& p, int axis) { return axis ? p.y : p.x; }
	// Steps and wheel turns are summed wide so that a large step cannot wrap around
	int saturate(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v; }
} // namespace

Scrollbar::Scrollbar(const Rect& rect, Skin* skin, int min, int max)
    : Widget(rect, skin), m_axis(1), m_min(min), m_max(max < min ? min : max), m_value(min), m_step(1),
      m_dragAnchor(0, 0), m_block(nullptr) {}

void Scrollbar::setSize(int w, int h) {
	Widget::setSize(w, h);
	// Resizing can change the track length that the block offset is scaled against.
	placeBlock();
}

Widget* Scrollbar::clone(const char* typeName) const {
	Widget* w = Widget::clone(typeName);
	if(Scrollbar* s = cast<Scrollbar>(w)) {
		s->m_min = m_min;
		s->m_max = m_max;
		s->m_value = m_value;
		s->m_axis = m_axis;
		s->m_step = m_step;
		s->placeBlock();
	}
	return w;
}

void Scrollbar::initialise(Root*, const PropertyMap& properties) {
	if(const char* v = properties.get("min", nullptr)) m_min = atoi(v);
	if(const char* v = properties.get("max", nullptr)) m_max = atoi(v);
	if(m_max < m_min) m_max = m_min;
	m_block = findTemplatePart("_scrollBlock");
	// Start one off the wanted value so that the clamped value is always applied
	const int value = atoi(properties.get("value", "0"));
	m_value = value - 1;
	// For example, value 250 with max 100: m_value becomes 249, setValue clamps to 100, which
	// differs, so the block is placed and eventChanged fires.
	setValue(value);
	if(const char* v = properties.get("orientation", nullptr)) {
		if(strcmp(v, "horizontal") == 0) m_axis = 0;
	}
	// Any widget serves as a step button or block: only its mouse events are used
	if(Widget* up = findTemplatePart("_scrollUp")) up->eventMouseDown.bind(this, &Scrollbar::onUpPressed);
	if(Widget* down = findTemplatePart("_scrollDown")) down->eventMouseDown.bind(this, &Scrollbar::onDownPressed);
	if(m_block) {
		m_block->eventMouseDown.bind(this, &Scrollbar::onBlockPressed);
		m_block->eventMouseMove.bind(this, &Scrollbar::onBlockDragged);
	}
	// Placed again because orientation is read after setValue, whose placement used the axis from
	// before.
	placeBlock();
}

void Scrollbar::onMouseButton(const Point& p, int pressed, int released) {
	Widget::onMouseButton(p, pressed, released);
}

bool Scrollbar::onMouseWheel(int delta) {
	// A positive delta lowers the value: delta 2 with step 5 takes 50 to 40.
	setValue(saturate(m_value - (long long)delta * m_step));
	return true;
}

void Scrollbar::setValue(int value) {
	if(value < m_min) value = m_min;
	if(value > m_max) value = m_max;
	if(value == m_value) return;
	m_value = value;
	placeBlock();
	if(eventChanged) eventChanged(this, m_value);
}

void Scrollbar::setRange(int min, int max, int step) {
	m_min = min;
	m_max = max < min ? min : max;
	m_step = step;
	// The block must follow the new range even when the clamped value stays the same
	const int old = m_value;
	setValue(m_value);
	if(m_value == old) placeBlock();
}

void Scrollbar::setBlockSize(float fraction) {
	if(!m_block || !m_block->getParent()) return;
	const int room = along(m_block->getParent()->getSize(), m_axis);
	int length = 16;
	if(std::isfinite(fraction)) {
		// Rounded to the nearest pixel: a 200-pixel track with fraction 0.25 gives 50, while 0.05
		// gives 10, which is raised to 16. NaN or infinity also give 16, and a track under 16
		// pixels caps the length at the track.
		const double l = std::floor(room * (double)fraction + 0.5);
		// Huge fractions are cut to the track below; only the int conversion needs guarding
		length = l > room ? room : (l < 16 ? 16 : (int)l);
	}
	if(length <= 15) length = 16;
	if(length > room) length = room;
	Point size = m_block->getSize();
	if(m_axis)
		size.y = length;
	else
		size.x = length;
	m_block->setSize(size);
	placeBlock();
}

int Scrollbar::getTrackLength() const {
	if(!m_block || !m_block->getParent()) return 0;
	return along(m_block->getParent()->getSize(), m_axis) - along(m_block->getSize(), m_axis);
}

void Scrollbar::placeBlock() {
	if(!m_block) return;
	// An empty range parks the block at the start, which also keeps the division below off a zero
	// range.
	if(m_min >= m_max) {
		m_block->setPosition(0, 0);
		return;
	}
	// Wide arithmetic for range and product: value 25 in 0..100 on a 150-pixel track gives 3750 /
	// 100 = 37.
	const int offset = (int)(((long long)m_value - m_min) * getTrackLength() / ((long long)m_max - m_min));
	if(m_axis)
		m_block->setPosition(0, offset);
	else
		m_block->setPosition(offset, 0);
}

void Scrollbar::onUpPressed(Widget*, const Point&, int) { setValue(saturate((long long)m_value - m_step)); }

void Scrollbar::onDownPressed(Widget*, const Point&, int) { setValue(saturate((long long)m_value + m_step)); }

void Scrollbar::onBlockPressed(Widget*, const Point& p, int) {
	if(m_min < m_max) m_dragAnchor = p;
}

void Scrollbar::onBlockDragged(Widget* block, const Point& p, int buttons) {
	// A move with no button held ends the drag and marks it with a negative anchor x.
	if(!buttons || m_dragAnchor.x < 0) {
		m_dragAnchor.x = -1;
		return;
	}
	const int track = getTrackLength();
	if(track == 0) return;
	// Keeps the grab point under the cursor: a block at 30 grabbed 5 pixels in, with the cursor
	// now 12 pixels in, moves to 37.
	const Point at = block->getPosition() + (p - m_dragAnchor);
	// Inverse of placeBlock, truncating: 37 * 100 / 150 + 0 = 24. setValue clamps a drag past
	// either end and snaps the block to the value's offset.
	setValue(saturate((long long)along(at, m_axis) * ((long long)m_max - m_min) / track + m_min));
}

} // namespace gui
