/*
 * Lays out panes in a row or a column with a draggable sash in each gap, keeping the sashes in
 * order and inside the pane. along and setAlong read or write the coordinate on the split axis, so
 * one code path serves both orientations. initialise, add and remove keep one sash per gap by
 * cloning the "_sash" part, or a plain 1x1 widget when the skin has none. setSize and drags only
 * move sashes; fitSashes then clamps them and layoutPanes stretches each pane across its gap, so
 * the sash positions are the layout's only state. A drag needs onSashPressed to record its anchor
 * before onSashDragged runs.
 */
#include "src/gui/splitpane.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gui {

namespace {
	// Axis 0 maps to x and 1 to y. The constructor turns any nonzero axis into 1, so these are the
	// only two values.
	int along(const Point& p, int axis) { return axis ? p.y : p.x; }
	void setAlong(Point& p, int axis, int value) { (axis ? p.y : p.x) = value; }
} // namespace

SplitPane::SplitPane(const Rect& rect, Skin* skin, int axis)
    : Widget(rect, skin), m_axis(axis ? 1 : 0), m_dragAnchor(-100), m_draggedSash(0), m_minimumSize(0),
      m_resizeMode(PROPORTIONAL), m_sash(nullptr) {}

void SplitPane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	// A missing property keeps the default, and atoi gives 0 for text that is not a number, which
	// sets no minimum.
	if(const char* min = properties.get("min", nullptr)) m_minimumSize = atoi(min);
	// Any resize value other than "first" or "last" leaves the mode PROPORTIONAL.
	if(const char* resize = properties.get("resize", nullptr)) {
		if(strcmp(resize, "first") == 0)
			m_resizeMode = FIRST;
		else if(strcmp(resize, "last") == 0)
			m_resizeMode = LAST;
	}
	// Only "horizontal" changes the axis; any other value keeps the one the constructor chose.
	if(const char* orientation = properties.get("orientation", nullptr)) {
		if(strcmp(orientation, "horizontal") == 0) m_axis = 0;
	}

	m_sash = findTemplatePart("_sash");
	// Without a skinned sash part a plain 1x1 template part is made, so later code can always
	// clone m_sash.
	if(!m_sash) {
		m_sash = new Widget(Rect(0, 0, 1, 1), m_skin);
		m_sash->setTemplatePart();
		Widget::add(m_sash, 0);
	}
	hookSash(m_sash);
	const int n = getPaneCount();
	// The definition reader adds nested panes before initialise, so a pane defined with more
	// than two panes gets the sashes it needs here rather than never
	while(getTemplatePartCount() < n - 1) {
		Widget* sash = m_sash->clone();
		sash->setTemplatePart();
		hookSash(sash);
		Widget::add(sash, 0);
	}
	// With one pane or none the lone sash is hidden; layoutPanes also does nothing in that case.
	m_sash->setVisible(n > 1);
	// Each sash starts at the far edge of the pane before it. For example, a pane at 0 with length
	// 120 puts sash 0 at 120; fitSashes then clamps the result to the pane.
	for(int i = 0; i + 1 < n && i < getTemplatePartCount(); ++i) {
		const Widget* pane = getChild(i);
		Point p(0, 0);
		setAlong(p, m_axis, along(pane->getPosition(), m_axis) + along(pane->getSize(), m_axis));
		getTemplatePart(i)->setPosition(p);
	}
	fitSashes();
	layoutPanes();
}

void SplitPane::hookSash(Widget* sash) {
	if(!sash) return;
	sash->eventMouseDown.bind(this, &SplitPane::onSashPressed);
	sash->eventMouseMove.bind(this, &SplitPane::onSashDragged);
}

void SplitPane::add(Widget* child, int index) {
	Widget::add(child, index);
	// Adding a sash makes no new sash, and neither does an add before initialise, while m_sash is
	// still null.
	if(!m_sash || !child || child->isTemplatePart()) return;
	const int n = getPaneCount();
	Widget* sash = m_sash;
	// The second pane reuses the template sash. Each later pane clones it at the template's
	// position and leaves fitSashes or a resize to spread the sashes.
	if(n > 2) {
		sash = m_sash->clone();
		sash->setTemplatePart();
		sash->setPosition(m_sash->getPosition());
		hookSash(sash);
		Widget::add(sash, 0);
	}
	if(n > 1) sash->setVisible(true);
}

bool SplitPane::remove(Widget* child) {
	if(child && !child->isTemplatePart() && child->getParent() == this) {
		// One sash goes with the pane: the one before it, or for the first pane the one after
		const int index = child->getIndex();
		Widget* sash = getTemplatePart(index > 0 ? index - 1 : 0);
		if(sash == m_sash && getTemplatePartCount() > 1) {
			// The template itself is needed for later panes: another sash takes its place
			m_sash = getTemplatePart(sash == getTemplatePart(0) ? 1 : 0);
		}
		// When this is the only sash it is hidden rather than deleted, so later panes can still
		// clone it.
		if(sash == m_sash) {
			if(sash) sash->setVisible(false);
		} else if(sash) {
			Widget::remove(sash);
			delete sash;
		}
	}
	return Widget::remove(child);
}

void SplitPane::layoutPanes() {
	const int n = getPaneCount();
	if(n < 2 || !m_sash) return;
	// s is the sash thickness: each pane ends at its sash and the next one starts s further on.
	// Example: length 200, s 4 and one sash at 96 give pane 0 from 0 with length 96 and pane 1
	// from 100 with length 100.
	const int s = along(m_sash->getSize(), m_axis);
	const int across = along(getSize(), 1 - m_axis);
	int start = 0;
	for(int i = 0; i < n; ++i) {
		const Widget* sash = i + 1 < n ? getTemplatePart(i) : nullptr;
		const int end = sash ? along(sash->getPosition(), m_axis) : along(getSize(), m_axis);
		Widget* pane = getChild(i);
		Point position(0, 0), size(0, 0);
		setAlong(position, m_axis, start);
		setAlong(size, m_axis, end - start);
		setAlong(size, 1 - m_axis, across);
		pane->setPosition(position);
		pane->setSize(size);
		start += end - start + s;
	}
}

void SplitPane::fitSashes() {
	// lo is the first free coordinate after the previous sash, and hi leaves room for every later
	// sash, so the sashes neither overlap nor leave the pane. Example: length 100, s 4, k 2: sash
	// 0 is clamped to 0..92, and if it lands at 92, sash 1 is clamped to 96..96.
	const int k = getPaneCount() - 1;
	if(k < 1 || !m_sash) return;
	const int s = along(m_sash->getSize(), m_axis);
	int lo = 0;
	int hi = along(getSize(), m_axis) - k * s;
	for(int i = 0; i < k; ++i) {
		Widget* sash = getTemplatePart(i);
		if(!sash) break;
		Point p = sash->getPosition();
		int c = along(p, m_axis);
		if(c < lo)
			c = lo;
		else if(c > hi)
			c = hi;
		setAlong(p, m_axis, c);
		sash->setPosition(p);
		lo = c + s;
		hi += s;
	}
}

void SplitPane::setSize(int w, int h) {
	const int n = getPaneCount();
	const Point old = getSize();
	// FIRST moves the first n entries of the child list by the growth along the axis only, with
	// the across part zeroed. The sashes thus keep their distance from the far edge and the first
	// pane takes the change; fitSashes then clamps any sash that now lies outside.
	if(m_resizeMode == FIRST) {
		Point change(w - old.x, h - old.y);
		setAlong(change, 1 - m_axis, 0);
		for(int i = 0; i < n && i < (int)m_children.size(); ++i) {
			Widget* c = m_children[i];
			const Point p = c->getPosition();
			c->setPosition(p.x + change.x, p.y + change.y);
		}
		Widget::setSize(w, h);
		if(n > 0) fitSashes();
	} else if(m_resizeMode == LAST) {
		Widget::setSize(w, h);
		if(n > 0) fitSashes();
	} else if(n > 1 && m_sash) {
		// sums[i] is the share of the total pane length up to and including pane i. When every
		// pane has zero length it is (i + 1) / n instead.
		std::vector<float> sums(n);
		float total = 0;
		for(int i = 0; i < n; ++i) total += along(getChild(i)->getSize(), m_axis);
		float c = 0;
		for(int i = 0; i < n; ++i) {
			c += total > 0 ? along(getChild(i)->getSize(), m_axis) / total : 1.0f / n;
			sums[i] = c;
		}
		Widget::setSize(w, h);
		const int s = along(m_sash->getSize(), m_axis);
		// Each sash goes to its running share of the length left after the sashes. Example: panes
		// of 100 and 300, s 4, new length 804: sums[0] is 0.25 and free is 800, so the sash goes
		// to 200, giving panes of 200 and 600, still 1:3.
		const int free = along(getSize(), m_axis) - (n - 1) * s;
		for(int i = 0; i + 1 < n; ++i) {
			Widget* sash = getTemplatePart(i);
			if(!sash) break;
			Point p = m_sash->getPosition();
			setAlong(p, m_axis, (int)(sums[i] * free + s * i));
			sash->setPosition(p);
		}
		fitSashes();
	} else
		Widget::setSize(w, h);
	layoutPanes();
}

Widget* SplitPane::getWidgetAt(const Point& p, bool intangibleToo, bool templatePartsToo) {
	if(!isVisible() || !m_rect.contains(p)) return nullptr;
	// Sashes are only hit-tested when template parts may be returned. A point beyond the start of
	// the next sash is left to that sash. A hit must lie less than 4 pixels from a sash's centre
	// along the axis.
	if(templatePartsToo && m_sash) {
		const int k = getPaneCount() - 1;
		for(int i = 0; i < k; ++i) {
			Widget* sash = getTemplatePart(i);
			if(!sash) break;
			const Widget* next = i + 1 < k ? getTemplatePart(i + 1) : nullptr;
			if(next && along(next->getAbsolutePosition(), m_axis) < along(p, m_axis)) continue;
			const int centre = along(sash->getAbsolutePosition(), m_axis) + along(sash->getSize(), m_axis) / 2;
			if(std::abs(along(p, m_axis) - centre) < 4) return sash;
		}
	}
	return Widget::getWidgetAt(p, intangibleToo, templatePartsToo);
}

void SplitPane::onSashPressed(Widget* sash, const Point& p, int) {
	// The anchor stays fixed for the whole drag, and each move measures its offset from it.
	m_dragAnchor = along(p, m_axis);
	m_draggedSash = sash ? sash->getTemplatePartIndex() : 0;
}

void SplitPane::onSashDragged(Widget* sash, const Point& p, int buttons) {
	// A move with no button held ends the drag. A move with no press before it, anchor still -100,
	// does nothing.
	if(!buttons || m_dragAnchor < -99 || !sash) {
		m_dragAnchor = -100;
		return;
	}
	const int s = along(sash->getSize(), m_axis);
	const int n = getPaneCount();
	// j sashes and j + 1 panes of minimum size must fit before sash j, and n - j - 1 panes, each
	// with its sash, after it. Example: length 300, 3 panes, s 4, m 20, j 0: sash 0 stays within
	// 20..252.
	const int d = along(p, m_axis) - m_dragAnchor;
	const int j = m_draggedSash;
	const int m = m_minimumSize;
	Point position = sash->getPosition();
	int c = along(position, m_axis) + d;
	if(d < 0) {
		if(c < j * s + m * (j + 1)) c = j * s + m * (j + 1);
	} else {
		const int limit = along(getSize(), m_axis) - (n - j - 1) * (m + s);
		if(c > limit) c = limit;
	}
	setAlong(position, m_axis, c);
	sash->setPosition(position);

	// Neighbours in the direction of the move are pushed to sit one sash thickness apart. The loop
	// stops at the first neighbour already clear of the moved sash.
	int running = c;
	if(d < 0) {
		for(int i = j - 1; i >= 0; --i) {
			running -= s;
			Widget* other = getTemplatePart(i);
			if(!other) break;
			Point q = other->getPosition();
			if(along(q, m_axis) < running) break;
			setAlong(q, m_axis, running);
			other->setPosition(q);
		}
	} else {
		for(int i = j + 1; i <= n - 2; ++i) {
			running += s;
			Widget* other = getTemplatePart(i);
			if(!other) break;
			Point q = other->getPosition();
			if(along(q, m_axis) >= running) break;
			setAlong(q, m_axis, running);
			other->setPosition(q);
		}
	}
	layoutPanes();
}

Widget* SplitPane::clone(const char* typeName) const {
	// The axis, resize mode and minimum size are copied only when the copy is a SplitPane; any
	// other type named by typeName gets only the base copy.
	Widget* copy = Widget::clone(typeName);
	if(SplitPane* pane = cast<SplitPane>(copy)) {
		pane->m_axis = m_axis;
		pane->m_resizeMode = m_resizeMode;
		pane->m_minimumSize = m_minimumSize;
	}
	return copy;
}

} // namespace gui
