/*
 * Draws a label's caption through the renderer, using one shared single-state skin filled each
 * time with the label's font, size, alignment, colour and state offset. Word wrap stores break
 * positions in m_breaks, and applyBreaks turns them into newlines in a copy of the caption for
 * drawing and measuring. Changes to caption, font size or width rerun the wrap before autosize, so
 * the size is measured with current breaks.
 */
#include "src/gui/label.h"
#include "src/gui/font.h"
#include "src/gui/registry.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include <cstdlib>
#include <cstring>
#include <string>

namespace gui {

namespace {
	// One record of font, size, alignment, colour and offset, refilled by each label as it draws
	Skin& textSkin() {
		// Created once and never freed; each draw refills it before use.
		static Skin* skin = new Skin(1);
		return *skin;
	}

	// The caption with its break spaces turned into newlines
	std::string applyBreaks(const char* text, const std::vector<int>& breaks) {
		std::string s(text);
		for(int b : breaks) {
			// Break indexes outside the text are skipped.
			if(b >= 0 && b < (int)s.size()) s[b] = '\n';
		}
		return s;
	}
} // namespace

Label::Label(const Rect& rect, Skin* skin, const char* caption)
    : Widget(rect, skin), m_caption(caption ? caption : ""), m_fontSize(0), m_align(0), m_wordWrap(false) {
	m_flags = VISIBLE | ENABLED;
	m_colour = 0;
}

Label::~Label() {}

bool Label::usesOwnColour() const {
	// A plain Label treats colour 0, its constructor value, as unset; other types treat 0xFFFFFFFF
	// as unset.
	if(getType() == Label::staticType()) return m_colour != 0;
	return m_colour != 0xFFFFFFFFu;
}

void Label::drawCaption() {
	if(m_caption.empty() || !m_skin || !m_skin->getFont() || !m_root || !m_root->getRenderer()) return;
	const Skin::State& state = m_skin->getState(getState());
	Skin& text = textSkin();
	text.setFont(m_skin->getFont(), m_fontSize ? m_fontSize : m_skin->getFontSize(),
	             m_align ? m_align : m_skin->getAlign());
	// Without its own colour the label takes the state colour with the widget's alpha bits ORed
	// in.
	const unsigned colour = usesOwnColour() ? m_colour : (state.m_colour | (m_colour & 0xFF000000u));
	text.setState(0, state.m_rect, state.m_border, colour, state.m_offset);
	if(m_breaks.empty()) {
		m_root->getRenderer()->drawText(m_rect, m_caption.c_str(), &text, 0);
	} else {
		const std::string broken = applyBreaks(m_caption.c_str(), m_breaks);
		m_root->getRenderer()->drawText(m_rect, broken.c_str(), &text, 0);
	}
}

void Label::draw() {
	if(!isVisible()) return;
	drawCaption();
	drawChildren();
}

void Label::setSize(int w, int h) {
	Widget::setSize(w, h);
	if(m_wordWrap) updateWrap();
}

Widget* Label::clone(const char* typeName) const {
	Widget* w = Widget::clone(typeName);
	if(Label* l = cast<Label>(w)) {
		l->m_wordWrap = m_wordWrap;
		l->m_fontSize = m_fontSize;
		l->m_align = m_align;
		l->setCaption(getCaption());
	}
	return w;
}

void Label::initialise(Root*, const PropertyMap& properties) {
	if(const char* v = properties.get("align", nullptr)) m_align = atoi(v);
	if(const char* v = properties.get("wrap", nullptr)) setWordWrap(atoi(v) != 0);
	if(const char* v = properties.get("fontsize", nullptr)) m_fontSize = atoi(v);
	if(const char* v = properties.get("caption", nullptr)) setCaption(v);
}

void Label::setCaption(const char* caption) {
	m_caption = caption ? caption : "";
	if(m_wordWrap) updateWrap();
	updateAutosize();
}

const char* Label::getCaption() const { return m_caption.c_str(); }

void Label::setWordWrap(bool wrap) {
	m_wordWrap = wrap;
	if(wrap)
		updateWrap();
	else
		m_breaks.clear();
}

void Label::setFontSize(int size) {
	m_fontSize = size;
	if(m_wordWrap) updateWrap();
	updateAutosize();
}

void Label::setAlign(int align) { m_align = align; }

void Label::updateAutosize() {
	if(!isAutosize() || !m_skin || !m_skin->getFont()) return;
	const int size = m_fontSize ? m_fontSize : m_skin->getFontSize();
	// An empty caption is measured as "XX" so the label keeps a nonzero size.
	const char* text = m_caption.empty() ? "XX" : m_caption.c_str();
	const Point t = m_skin->getFont()->measure(applyBreaks(text, m_breaks).c_str(), size);
	const Point o = m_skin->getStateCount() > 0 ? m_skin->getState(0).m_offset : Point();
	const Point old = m_rect.size();
	setSize(t.x + 2 * o.x, t.y + 2 * o.y);
	const int align = m_align ? m_align : m_skin->getAlign();
	Point p = getPosition();
	const int dw = m_rect.w - old.x, dh = m_rect.h - old.y;
	// When the low two bits are 2 the position moves left by the whole growth, keeping x + w
	// fixed; when they are 3 it moves by half, keeping the middle fixed. Values 8 and 12 in bits 4
	// and 8 do the same vertically.
	if((align & 3) == 2)
		p.x -= dw;
	else if((align & 3) == 3)
		p.x -= dw / 2;
	if((align & 12) == 8)
		p.y -= dh;
	else if((align & 12) == 12)
		p.y -= dh / 2;
	if(p.x != getPosition().x || p.y != getPosition().y) setPosition(p.x, p.y);
}

void Label::updateWrap() {
	m_breaks.clear();
	if(!m_skin || !m_skin->getFont()) return;
	const Font* font = m_skin->getFont();
	const int size = m_fontSize ? m_fontSize : m_skin->getFontSize();
	const char* text = m_caption.c_str();
	const int width = m_rect.w;
	// A caption that fits on one line gets no breaks.
	if(font->measure(text, size).x <= width) return;
	const int length = (int)strlen(text);
	int lineStart = 0, lastSpace = -1, pos = 0;
	while(pos <= length) {
		const char* space = strchr(text + pos, ' ');
		const int e = space ? (int)(space - text) : length;
		const int w = font->measure(text + lineStart, size, e - lineStart).x;
		// When the line up to this word is too wide, break at the previous space and measure the
		// same word again from the new line start; a single word wider than the label has no
		// earlier space in its line and stays unbroken.
		if(w > width && lastSpace >= lineStart) {
			// With room for "aa bb" but not "aa bb cc", reaching the end of cc breaks at index 5,
			// so cc starts the second line.
			m_breaks.push_back(lastSpace);
			lineStart = lastSpace + 1;
			continue;
		}
		if(e >= length) break;
		lastSpace = e;
		pos = e + 1;
	}
}

} // namespace gui
