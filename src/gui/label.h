// Label: a caption drawn in its skin's font, with alignment, optional word wrap and automatic
// sizing. A label draws no background and lets the mouse pass through. Word wrap never edits
// the caption: it remembers which spaces break lines and turns them into newlines only while
// drawing and measuring.
#pragma once

#include "src/gui/string.h"
#include "src/gui/widget.h"
#include <vector>

namespace gui {

class Label : public Widget {
public:
	WIDGET_TYPE(Label, Widget)
	Label(const Rect& rect, Skin* skin, const char* caption = "");
	~Label() override;

	void draw() override;
	void setSize(int w, int h) override;
	using Widget::setSize;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void updateAutosize() override;

	// Null is taken as an empty caption
	virtual void setCaption(const char* caption);
	virtual const char* getCaption() const;
	virtual void setWordWrap(bool wrap);
	// 0 uses the skin's font size
	virtual void setFontSize(int size);
	// Alignment bits of the skin; 0 uses the skin's alignment
	virtual void setAlign(int align);

	bool getWordWrap() const { return m_wordWrap; }
	int getFontSize() const { return m_fontSize; }
	int getAlign() const { return m_align; }
	// Character indexes of the spaces where lines break
	const std::vector<int>& getBreaks() const { return m_breaks; }

protected:
	// Whether the caption uses the widget colour rather than the skin state's
	bool usesOwnColour() const;
	void updateWrap();
	// Draws just the caption (no children)
	void drawCaption();

	String m_caption;
	int m_fontSize;
	int m_align;
	bool m_wordWrap;
	std::vector<int> m_breaks;
};

} // namespace gui
