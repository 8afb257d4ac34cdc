/*
 * Shows a content widget through a viewport and moves it by scroll bars or the mouse wheel.
 * initialise picks the viewport and content and binds both bars to onScrolled. setContentSize
 * sizes the content, sets each bar's range and block length, then re-places the content. Bar
 * changes flow through onScrolled into scrollTo, which clamps through the bars and puts the
 * content at the negated offset. Until initialise runs, m_client is the pane and the sizing and
 * scrolling methods return early.
 */
#include "src/gui/scrollpane.h"

#include "src/gui/scrollbar.h"

#include <algorithm>
#include <cstdlib>

namespace gui {

Scrollpane::Scrollpane(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_fullsize(true), m_vertical(nullptr), m_horizontal(nullptr), m_sizing(false) {
	m_flags |= AUTOSIZE;
}

Widget* Scrollpane::getViewport() const { return m_client == this ? m_client : m_client->getParent(); }

Point Scrollpane::getScrollOffset() const {
	const Point p = m_client->getPosition();
	return Point(-p.x, -p.y);
}

void Scrollpane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* fullsize = properties.get("fullsize", nullptr)) m_fullsize = atoi(fullsize) != 0;

	m_client = this;
	m_vertical = getTemplatePart<Scrollbar>("_vscroll");
	m_horizontal = getTemplatePart<Scrollbar>("_hscroll");
	Widget* viewport = findTemplatePart("_client");
	if(!viewport) viewport = this;

	// The bars are parts of the pane too; scrolling one of them as the content makes no sense
	Widget* content = nullptr;
	for(int i = 0; i < viewport->getTemplatePartCount() && !content; ++i) {
		Widget* part = viewport->getTemplatePart(i);
		if(part != m_vertical && part != m_horizontal) content = part;
	}
	if(!content) {
		content = new Widget(Rect(0, 0, 1, 1), nullptr);
		content->setTemplatePart();
		viewport->add(content);
	}
	m_client = content;

	if(m_vertical) m_vertical->eventChanged.bind(this, &Scrollpane::onScrolled);
	if(m_horizontal) m_horizontal->eventChanged.bind(this, &Scrollpane::onScrolled);
	const Point size = content->getSize();
	// Re-applies the content's own size so that fullsize and the bar ranges take effect.
	setContentSize(size.x, size.y);
}

void Scrollpane::setContentSize(int w, int h) {
	if(m_client == this) return; // no content yet: sizing would size the pane itself
	// Restoring the previous flag lets a nested call leave the outer guard in place;
	// updateAutosize returns while it is set.
	const bool wasSizing = m_sizing;
	m_sizing = true;
	Widget* viewport = getViewport();
	if(m_fullsize) {
		const Point v = viewport->getSize();
		// An axis without a bar always matches the viewport: a 300x200 viewport and 100x500
		// content with only a vertical bar give 300x500.
		if(w < v.x || !m_horizontal) w = v.x;
		if(h < v.y || !m_vertical) h = v.y;
	}
	m_client->setSize(w, h);
	const Point v = viewport->getSize();
	if(m_vertical) {
		// Content 500 high in a 200-pixel viewport gives range 0..300 and block fraction 0.4;
		// shorter content gets an empty range.
		m_vertical->setRange(0, h - v.y, 1);
		m_vertical->setBlockSize(h > 0 ? (float)v.y / h : 1.0f);
	}
	if(m_horizontal) {
		m_horizontal->setRange(0, w - v.x, 1);
		m_horizontal->setBlockSize(w > 0 ? (float)v.x / w : 1.0f);
	}
	onScrolled(nullptr, 0);
	m_sizing = wasSizing;
}

void Scrollpane::setFullsize(bool fullsize) {
	m_fullsize = fullsize;
	if(isAutosize())
		updateAutosize();
	else
		setContentSize(getContentSize().x, getContentSize().y);
}

void Scrollpane::onScrolled(Scrollbar*, int) {
	if(m_client == this) return;
	const Point p = m_client->getPosition();
	const Point c = m_client->getSize();
	const Point v = getViewport()->getSize();
	int x, y;
	if(m_vertical && m_horizontal) {
		x = m_horizontal->getValue();
		y = m_vertical->getValue();
	} else {
		// With one bar, the other axis keeps its current scroll, clamped: position -30 with
		// content 200 and viewport 100 gives 30, and content moved past 0 gives 0.
		x = m_horizontal ? m_horizontal->getValue() : p.x > 0 ? 0 : std::min(-p.x, c.x - v.x);
		y = m_vertical ? m_vertical->getValue() : p.y > 0 ? 0 : std::min(-p.y, c.y - v.y);
	}
	scrollTo(x, y, false);
	if(eventScrolled) eventScrolled(this);
}

void Scrollpane::scrollTo(int x, int y, bool exact) {
	if(m_client == this) return;
	// A bar clamps to its range; the content follows the bar so the two never disagree
	if(m_vertical) {
		// setValue fires eventChanged when the value changes, which reaches onScrolled and this
		// method again before this call finishes.
		m_vertical->setValue(y);
		y = m_vertical->getValue();
	}
	if(m_horizontal) {
		m_horizontal->setValue(x);
		x = m_horizontal->getValue();
	}
	const Point c = m_client->getSize();
	const Point v = getViewport()->getSize();
	if(!exact) {
		// For example, content 50 wide in a 100-pixel viewport gives x = -25, which places the
		// content at +25.
		if(c.x < v.x) x = c.x / 2 - v.x / 2;
		if(c.y < v.y) y = c.y / 2 - v.y / 2;
	}
	m_client->setPosition(-x, -y);
}

void Scrollpane::updateAutosize() {
	if(m_client == this || !isAutosize() || m_sizing) return;
	if(m_client->getChildCount() == 0) {
		setContentSize(0, 0);
		return;
	}
	Rect box(0, 0, 0, 0);
	// With fullsize the box starts as the whole viewport, so the content is never smaller than it.
	if(m_fullsize) box = Rect(Point(0, 0), getViewport()->getSize());
	for(Widget* c : *m_client) {
		if(c->isVisible()) box.include(Rect(c->getPosition(), c->getSize()));
	}
	setContentSize(box.w, box.h);
}

void Scrollpane::setSize(int w, int h) {
	Widget::setSize(w, h);
	if(isAutosize())
		updateAutosize();
	else
		setContentSize(getContentSize().x, getContentSize().y);
}

bool Scrollpane::onMouseWheel(int delta) {
	if(Widget::onMouseWheel(delta)) return true;
	if(m_vertical)
		m_vertical->setValue(m_vertical->getValue() - delta * 10);
	else if(m_client != this) {
		const Point p = m_client->getPosition();
		m_client->setPosition(p.x, p.y + delta * 10);
	}
	onScrolled(nullptr, 0);
	return true;
}

Widget* Scrollpane::clone(const char* typeName) const {
	Widget* copy = Widget::clone(typeName);
	if(Scrollpane* pane = cast<Scrollpane>(copy)) pane->m_fullsize = m_fullsize;
	return copy;
}

} // namespace gui
