// Widget geometry: positions are stored absolute but set relative to the raw parent; children
// follow a resized parent by their anchors or their fractions; autosizing widgets keep their
// anchored edge. While a change is pushed down the tree the nesting counter is above zero, so
// only the widget changed from outside notifies its parent.
#include "base/src/log.h"
#include "src/gui/layout.h"
#include "src/gui/widget.h"

namespace gui {

static int s_nesting = 0;

Point Widget::getPosition() const {
	return m_parent ? m_rect.position() - m_parent->m_rect.position() : m_rect.position();
}

Rect Widget::getClientRect() const {
	return Rect(m_client->m_rect.position() - m_rect.position(), m_client->m_rect.size());
}

void Widget::setPosition(int x, int y) {
	++s_nesting;
	const Point old = m_rect.position();
	const Point position = m_parent ? Point(x, y) + m_parent->m_rect.position() : Point(x, y);
	// This widget's rectangle still holds the old position, so each child keeps its offset
	for(Widget* c : m_children) c->setPosition(c->getPosition() + position - old);
	--s_nesting;
	m_rect.x = position.x;
	m_rect.y = position.y;
	if(m_parent && s_nesting == 0) m_parent->onChildChanged(this);
	notifyChanged();
}

// How a child follows a change of its parent's length on one axis, by that axis's anchor
// nibble: moves (centre, far edge) or grows (stretched between two anchors)
static void followAnchor(int nibble, int length, int oldLength, int& position, int& size) {
	const int half = length / 2 - oldLength / 2;
	switch(nibble) {
		case 2:
			position += half;
			break;
		case 3:
			size += half;
			break;
		case 4:
			position += length - oldLength;
			break;
		case 5:
			size += length - oldLength;
			break;
		case 6:
			position += half;
			size += half;
			break;
		default:
			break;
	}
}

void Widget::setSize(int w, int h) {
	++s_nesting;
	const int ow = m_rect.w, oh = m_rect.h;
	if(!m_layout) {
		for(Widget* c : m_children) {
			if(const float* f = c->m_relative) {
				c->setPosition((int)(w * f[0]), (int)(h * f[1]));
				c->setSize((int)(w * f[2]), (int)(h * f[3]));
			} else if(c->m_anchor) {
				Point p = c->getPosition();
				Point s = c->getSize();
				followAnchor(c->m_anchor & 0x0f, w, ow, p.x, s.x);
				followAnchor(c->m_anchor >> 4, h, oh, p.y, s.y);
				c->setPosition(p);
				c->setSize(s);
			}
		}
	}
	--s_nesting;
	m_rect.w = w;
	m_rect.h = h;
	if(m_layout) applyLayout();
	if(m_parent && s_nesting == 0) m_parent->onChildChanged(this);
	notifyChanged();
	if(eventResized) eventResized(this);
}

void Widget::resizeAnchored(const Point& size) {
	Point p = getPosition();
	Point s = size;
	switch(m_anchor & 0x0f) {
		case 2:
			p.x -= (s.x - m_rect.w) / 2;
			break;
		case 4:
			p.x -= s.x - m_rect.w;
			break;
		case 3:
		case 5:
		case 7:
			s.x = m_rect.w;
			break;
		default:
			break;
	}
	switch(m_anchor >> 4) {
		case 2:
			p.y -= (s.y - m_rect.h) / 2;
			break;
		case 4:
			p.y -= s.y - m_rect.h;
			break;
		case 3:
		case 5:
		case 7:
			s.y = m_rect.h;
			break;
		default:
			break;
	}
	if(p != getPosition()) setPosition(p);
	if(s != getSize()) setSize(s);
}

void Widget::updateAutosize() {
	if(!isAutosize() || m_client->m_children.empty()) return;
	Rect box(0, 0, 0, 0);
	for(Widget* c : *this) {
		if(c->isVisible()) box.include(Rect(c->m_rect.position() - m_client->m_rect.position(), c->m_rect.size()));
	}
	Point size = box.size();
	if(m_client->m_layout) size += m_client->m_layout->getMargin();
	size += m_rect.size() - m_client->m_rect.size();
	resizeAnchored(size);
}

void Widget::applyLayout() {
	++s_nesting;
	if(m_client->m_layout) m_client->m_layout->apply(m_client);
	updateAutosize();
	--s_nesting;
}

void Widget::setLayout(Layout* layout) {
	Widget* client = m_client;
	// Take the new one first: setting the layout a widget already holds must not delete it
	if(layout) layout->addReference();
	Layout::release(client->m_layout);
	client->m_layout = layout;
	client->applyLayout();
	if(client != this) updateAutosize();
}

void Widget::setAnchor(unsigned char bits) {
	m_anchor = bits;
	updateAutosize();
	if(m_parent) m_parent->onChildChanged(this);
}

void Widget::setAnchor(const char* letters) {
	unsigned char bits = 0;
	for(const char* c = letters; c && *c; ++c) {
		switch(*c) {
			case 'l':
				bits |= 0x01;
				break;
			case 'c':
				bits |= 0x02;
				break;
			case 'r':
				bits |= 0x04;
				break;
			case 't':
				bits |= 0x10;
				break;
			case 'm':
				bits |= 0x20;
				break;
			case 'b':
				bits |= 0x40;
				break;
			default:
				break;
		}
	}
	setAnchor(bits);
}

unsigned char Widget::getAnchor(char* buffer) const {
	if(buffer) {
		static const char letters[] = "lcr_tmb";
		char* out = buffer;
		for(int i = 0; i < 7; ++i) {
			if(m_anchor & (1 << i)) *out++ = letters[i];
		}
		*out = 0;
	}
	return m_anchor;
}

void Widget::computeRelative() {
	float* f = m_relative;
	f[0] = f[1] = f[2] = f[3] = 0;
	if(!m_parent) return;
	const Widget* logical = getParent();
	const Point parentSize = logical ? logical->getSize() : m_parent->getSize();
	const Point p = getPosition();
	// A parent without size gives no fractions rather than infinities
	if(parentSize.x) {
		f[0] = (float)p.x / (float)parentSize.x;
		f[2] = (float)m_rect.w / (float)parentSize.x;
	}
	if(parentSize.y) {
		f[1] = (float)p.y / (float)parentSize.y;
		f[3] = (float)m_rect.h / (float)parentSize.y;
	}
}

void Widget::setRelative(bool relative) {
	if(relative) {
		if(m_relative) return;
		m_relative = new float[4];
		computeRelative();
	} else {
		delete[] m_relative;
		m_relative = nullptr;
	}
}

void Widget::setRelative(float fx, float fy, float fw, float fh) {
	if(!m_relative) m_relative = new float[4];
	m_relative[0] = fx;
	m_relative[1] = fy;
	m_relative[2] = fw;
	m_relative[3] = fh;
	if(m_parent) {
		const Point ps = m_parent->getSize();
		setPosition((int)(ps.x * fx), (int)(ps.y * fy));
		setSize((int)(ps.x * fw), (int)(ps.y * fh));
	}
}

} // namespace gui
