// Textbox: a single-line editable text field. Holds a growable zero-terminated buffer with a
// caret and a signed selection measured from the caret, scrolls the text sideways to keep the
// caret in view, and can be made read-only. Widths are measured only when the caret or the
// selection moves, never per frame. Needs a skin with a font to measure anything.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class Textbox : public Widget {
public:
	WIDGET_TYPE(Textbox, Widget)

	Delegate<void(Textbox*, const char*)> eventChanged; // after edits by key; the box and its text
	Delegate<void(Textbox*)> eventSubmit;               // Enter was pressed

	Textbox(const Rect& rect, Skin* skin);
	~Textbox() override;

	void draw() override;
	void setPosition(int x, int y) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& p, int pressed, int released) override;
	void onMouseMove(const Point& last, const Point& p, int buttons) override;
	void onKey(int key, unsigned short character, int modifiers) override;

	// Null counts as ""; clears the selection, puts the caret at the end and fires nothing
	void setText(const char* text);
	// Never null
	const char* getText() const { return m_buffer; }
	// Owned by the box; valid until the caret or the selection next changes
	const char* getSelectedText();
	// Replaces the selection, or inserts at the caret; nothing when read-only
	void insertText(const char* text);
	// Caret index and signed selection length; with extend and no length the far end of the
	// old selection stays put
	void select(int caret, int selection, bool extend = false);
	void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
	bool isReadOnly() const { return m_readOnly; }

	// The caret shows for the first BLINK_PERIOD milliseconds of every 2 * BLINK_PERIOD of a
	// monotonic millisecond clock. setClock replaces that clock (null: the steady clock again).
	static constexpr unsigned BLINK_PERIOD = 512;
	typedef unsigned (*MillisecondClock)();
	static void setClock(MillisecondClock clock);
	static unsigned milliseconds();
	// Stored only; drawing and editing use the real text
	void setPasswordChar(char c) { m_mask = c; }
	char getPasswordChar() const { return m_mask; }

	int getLength() const { return m_length; }
	int getCapacity() const { return m_capacity; }
	int getCaret() const { return m_caret; }
	int getSelectionLength() const { return m_selection; }
	int getScroll() const { return m_scroll; }
	// Screen rectangle of the caret, or of the selection when there is one
	const Rect& getCaretRect() const { return m_caretRect; }
	// Character index under x pixels from the box's left edge
	int charIndexAt(int x) const;
	// Shifts the text so the caret (its right end when useRight) lies inside the box
	void scrollToCaret(bool useRight);

private:
	int textWidth(int start, int count) const;
	int textOffsetX() const;
	void removeAtCaret();
	void changed();

	char* m_buffer;
	int m_capacity;
	int m_length;
	int m_caret;
	int m_selection;
	Rect m_caretRect;
	unsigned m_highlight;
	bool m_readOnly;
	char m_mask;
	int m_anchor; // where the last button-1 press landed
	int m_scroll; // pixels the text is shifted left
	char* m_selectedText;
};

} // namespace gui
