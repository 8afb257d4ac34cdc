/*
 * Implements a single-line text field over a heap buffer that always ends in a zero byte. Every
 * edit goes through insertText or removeAtCaret, and every caret or selection move goes through
 * select. select keeps m_caretRect in screen coordinates, covering the selection when there is
 * one, and calls scrollToCaret to shift m_scroll. draw only reads these cached values, so no text
 * is measured per frame. The caret blinks on a replaceable clock kept at file scope.
 */
#include "src/gui/textbox.h"

#include "base/src/input.h"
#include "base/src/log.h"
#include "src/gui/font.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {
	unsigned steadyMilliseconds() {
		using namespace std::chrono;
		return (unsigned)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
	}
	// Shared by every textbox; setClock swaps it, for instance to drive the blink from a fixed
	// clock.
	Textbox::MillisecondClock caretClock = steadyMilliseconds;

	const int kInitialCapacity = 16;
	const int kSpare = 16; // bytes kept free beyond the text so typing rarely reallocates

	int caretHeight(const Skin* skin) {
		// Without a font, a 16-pixel caret is used so the box still has a visible caret.
		if(!skin || !skin->getFont()) return 16;
		return skin->getFont()->getGlyphSize('x', skin->getFontSize()).y;
	}

	// Draws the first count characters (all when negative) and moves the pen past them
	void drawTextRun(Renderer* renderer, Point& pen, char* text, int count, const Skin* skin, int state) {
		// A zero count, or an empty remaining string, draws nothing and leaves the pen where it
		// was.
		if(count == 0 || !text[0]) return;
		if(count < 0) {
			pen = renderer->drawText(pen, text, skin, state);
			return;
		}
		// Cuts the string by writing a zero after count characters for the draw, then puts the
		// byte back, so the buffer is briefly changed while drawing.
		const char cut = text[count];
		text[count] = 0;
		pen = renderer->drawText(pen, text, skin, state);
		text[count] = cut;
	}
} // namespace

Textbox::Textbox(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_buffer(new char[kInitialCapacity]), m_capacity(kInitialCapacity), m_length(0), m_caret(0),
      m_selection(0), m_caretRect(rect.x, rect.y, 1, caretHeight(skin)), m_highlight(0x80ffff00), m_readOnly(false),
      m_mask(0), m_anchor(0), m_scroll(0), m_selectedText(nullptr) {
	// The text starts empty, so getText can return the buffer straight away.
	m_buffer[0] = 0;
}

Textbox::~Textbox() {
	delete[] m_buffer;
	delete[] m_selectedText;
}

void Textbox::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* text = properties.get("text", nullptr)) setText(text);
	if(const char* readOnly = properties.get("readonly", nullptr)) m_readOnly = atoi(readOnly) != 0;
	// Only the first character of the password property is kept.
	if(const char* password = properties.get("password", nullptr)) m_mask = password[0];
}

int Textbox::textWidth(int start, int count) const {
	if(count <= 0 || !m_skin || !m_skin->getFont()) return 0;
	// Measures count bytes starting at start, so a width of a prefix such as textWidth(0, 3) is
	// the pixel offset of index 3.
	return m_skin->getFont()->measure(m_buffer + start, m_skin->getFontSize(), count).x;
}

int Textbox::textOffsetX() const { return m_skin ? m_skin->getState(getState()).m_offset.x : 0; }

void Textbox::setText(const char* text) {
	if(!text) text = "";
	const int length = (int)strlen(text);
	// The test is >= because the terminator needs one byte beyond length; growing adds kSpare so
	// the next few keystrokes fit.
	if(length >= m_capacity) {
		delete[] m_buffer;
		m_capacity = length + kSpare;
		m_buffer = new char[m_capacity];
	}
	memcpy(m_buffer, text, length + 1);
	m_length = length;
	// Re-measure from scratch: the old caret rectangle describes text that is gone
	m_caret = 0;
	m_selection = 0;
	m_scroll = 0;
	m_caretRect = Rect(m_rect.x, m_rect.y, 1, caretHeight(m_skin));
	delete[] m_selectedText;
	m_selectedText = nullptr;
	// Runs after the reset to caret 0, so select sees a new index, measures afresh and leaves the
	// caret at the end. Empty text keeps caret 0.
	if(length > 0) select(length, 0, false);
}

const char* Textbox::getSelectedText() {
	if(m_selection == 0) return "";
	// The copy is cached until select or setText clears it.
	if(!m_selectedText) {
		const int left = m_selection < 0 ? m_caret + m_selection : m_caret;
		const int count = abs(m_selection);
		m_selectedText = new char[count + 1];
		memcpy(m_selectedText, m_buffer + left, count);
		m_selectedText[count] = 0;
	}
	return m_selectedText;
}

void Textbox::select(int a, int b, bool extend) {
	if(a < 0) a = 0;
	if(a > m_length) a = m_length;
	// Clamps the selection so that both of its ends stay inside 0..m_length.
	if(a + b < 0) b = -a;
	if(a + b > m_length) b = m_length - a;
	if(a == m_caret && b == m_selection) return;
	// Keeps the old far end (caret + selection) fixed. Example: caret 5, selection -2 (far end 3),
	// extending left to 4 gives b = 5 - 2 - 4 = -1, so 3..4 stays selected.
	if(b == 0 && extend) b = m_caret + m_selection - a;

	delete[] m_selectedText;
	m_selectedText = nullptr;

	// The caret rectangle starts at the left end of the selection. Example: "hello", a 5, b -2
	// gives left 3, so x is the width of "hel" minus the scroll, and w is the width of "lo".
	const int left = b < 0 ? a + b : a;
	if(a != m_caret) {
		m_caretRect.x = m_rect.x + textWidth(0, left) - m_scroll;
		m_caretRect.y = m_rect.y;
		m_caret = a;
	} else if(b != 0 || m_selection != 0) {
		// The caret stays but the selection's left end may have moved
		m_caretRect.x = m_rect.x + textWidth(0, left) - m_scroll;
	}
	m_caretRect.w = b != 0 ? textWidth(left, abs(b)) : 1;
	m_selection = b;
	scrollToCaret(false);
}

void Textbox::scrollToCaret(bool useRight) {
	const int lo = m_rect.x + textOffsetX();
	const int hi = m_rect.right() - 1;
	const int e = useRight ? m_caretRect.right() : m_caretRect.x;
	int f = 0;
	// f is the shift that brings edge e back inside [lo, hi]. Example: e at rect.x + 120 and hi at
	// rect.x + 99 give f = -21, which moves the caret 21 pixels left and adds 21 to the scroll.
	if(e < lo)
		f = lo - e;
	else if(e > hi)
		f = hi - e;
	m_caretRect.x += f;
	m_scroll -= f;
}

void Textbox::insertText(const char* s) {
	if(m_readOnly) return;
	if(!s) s = "";
	// Normalises the selection into the range [start, end) that is replaced.
	int start = m_caret, end = m_caret + m_selection;
	if(m_selection < 0) {
		start = m_caret + m_selection;
		end = m_caret;
	}
	const int tail = m_length - end;
	const int n = (int)strlen(s);
	const int length = start + n + tail;
	if(length + 1 > m_capacity) {
		m_capacity = length + kSpare;
		logPrint("Resize buffer %d\n", m_capacity);
		char* buffer = new char[m_capacity];
		// When the buffer grows, the text before the range, the new text and the tail are copied
		// as three pieces.
		memcpy(buffer, m_buffer, start);
		memcpy(buffer + start, s, n);
		memcpy(buffer + start + n, m_buffer + end, tail);
		delete[] m_buffer;
		m_buffer = buffer;
	} else {
		// The tail is moved before s is copied in, because a longer insert would otherwise
		// overwrite tail bytes that have not been moved yet. Example: "abc", caret 1, selection 1,
		// inserting "XY" gives "aXYc" with the caret at 3.
		memmove(m_buffer + start + n, m_buffer + end, tail);
		memcpy(m_buffer + start, s, n);
	}
	m_length = length;
	// The tail copies above do not include the terminator, so it is written here.
	m_buffer[m_length] = 0;
	// The caret may keep its index while the text under it changed, so measure afresh
	m_caret = -1;
	m_selection = 0;
	select(start + n, 0, false);
}

void Textbox::removeAtCaret() {
	// Moves m_length - m_caret bytes, which includes the terminator, over the character at the
	// caret. The caret rectangle is not measured again.
	memmove(m_buffer + m_caret, m_buffer + m_caret + 1, m_length - m_caret);
	--m_length;
}

void Textbox::changed() {
	if(eventChanged) eventChanged(this, m_buffer);
}

void Textbox::onKey(int key, unsigned short character, int modifiers) {
	const bool extend = modifiers == 2;
	switch(key) {
		case KEY_BACKSPACE:
			if(m_selection)
				insertText("");
			else if(m_caret > 0 && !m_readOnly) {
				// Moves the caret back first, so the character removed is the one that was left of
				// the caret.
				select(m_caret - 1, 0, false);
				removeAtCaret();
			}
			changed();
			break;
		case KEY_DELETE:
			if(m_selection)
				insertText("");
			else if(m_caret < m_length && !m_readOnly)
				removeAtCaret();
			changed();
			break;
		case KEY_ENTER:
			if(eventSubmit) eventSubmit(this);
			break;
		case KEY_HOME:
			select(0, 0, extend);
			break;
		case KEY_END:
			select(m_length, 0, extend);
			break;
		case KEY_LEFT:
			select(m_caret - 1, 0, extend);
			break;
		case KEY_RIGHT:
			select(m_caret + 1, 0, extend);
			break;
		default:
			// Character codes below 32 and input with modifier value 1 are not inserted. Only the
			// low byte of the character goes into the buffer.
			if(character < 32 || m_readOnly || modifiers == 1) break;
			{
				const char text[2] = {(char)(character & 0xff), 0};
				insertText(text);
				changed();
			}
			break;
	}
}

int Textbox::charIndexAt(int x) const {
	// Turns the box-relative x into an offset within the text by adding the scroll and removing
	// the skin's text offset.
	int a = x + m_scroll - textOffsetX();
	const Font* font = m_skin ? m_skin->getFont() : nullptr;
	for(int i = 0; i < m_length; ++i) {
		const int w = font ? font->getGlyphSize(m_buffer[i], m_skin->getFontSize()).x : 0;
		// A position in the left half of glyph i maps to i, and one in the right half maps to i +
		// 1. Example: with glyphs 10 pixels wide, a = 14 passes glyph 0 and leaves 4, which is
		// below 5, so the index is 1.
		if(a < w / 2) return i;
		a -= w;
	}
	return m_length;
}

void Textbox::onMouseButton(const Point& p, int pressed, int released) {
	if(pressed == 1) {
		select(charIndexAt(p.x - m_rect.x), 0, false);
		m_anchor = m_caret;
	}
	Widget::onMouseButton(p, pressed, released);
}

void Textbox::onMouseMove(const Point&, const Point& p, int buttons) {
	if(buttons != 1) return;
	const int i = charIndexAt(p.x - m_rect.x);
	// The caret follows the pointer and the selection runs back to the press point.
	select(i, m_anchor - i, false);
	// When dragging right of the anchor, the caret is the right end of the selection rectangle, so
	// that end is kept in view.
	scrollToCaret(m_anchor < i);
}

void Textbox::setPosition(int x, int y) {
	const int oldX = m_rect.x;
	Widget::setPosition(x, y);
	// The caret rectangle is in screen coordinates, so it moves by the same amount as the box.
	m_caretRect.x += m_rect.x - oldX;
	m_caretRect.y = m_rect.y;
}

void Textbox::draw() {
	if(!isVisible() || !m_root) return;
	Renderer* renderer = m_root->getRenderer();
	const int state = getState();
	renderer->drawSkin(m_skin, m_rect, m_colour, state, nullptr);
	renderer->pushClip(m_rect);
	Point pen(m_rect.x - m_scroll, m_rect.y);
	if(m_selection != 0) {
		// The highlight is drawn under the text. The three runs draw the text before the
		// selection, the selection, and the rest.
		renderer->drawRect(m_caretRect, m_highlight);
		const int left = m_selection < 0 ? m_caret + m_selection : m_caret;
		const int count = m_selection < 0 ? -m_selection : m_selection;
		drawTextRun(renderer, pen, m_buffer, left, m_skin, state);
		drawTextRun(renderer, pen, m_buffer + left, count, m_skin, state);
		drawTextRun(renderer, pen, m_buffer + left + count, -1, m_skin, state);
	} else {
		renderer->drawText(pen, m_buffer, m_skin, state);
		// Wall time, not processor time: the blink keeps its pace however busy the program is
		if(hasFocus() && (milliseconds() / BLINK_PERIOD) % 2 == 0) renderer->drawRect(m_caretRect, m_highlight);
	}
	renderer->popClip();
	drawChildren();
}

// Passing null restores the steady clock.
void Textbox::setClock(MillisecondClock clock) { caretClock = clock ? clock : steadyMilliseconds; }

unsigned Textbox::milliseconds() { return caretClock(); }

} // namespace gui
