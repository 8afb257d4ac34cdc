// Scrollpane: shows a content widget through a viewport and moves it under scroll bars or the
// mouse wheel. The viewport is the "_client" part (or the pane), the content is the viewport's
// first template part (or a plain widget made for it), and public children added to the pane
// live in the content and scroll with it. The scroll offset is the negated position of the
// content inside the viewport. With fullsize the content is never smaller than the viewport.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class Scrollbar;

class Scrollpane : public Widget {
public:
	WIDGET_TYPE(Scrollpane, Widget)

	Delegate<void(Scrollpane*)> eventScrolled; // after every re-placement of the content

	Scrollpane(const Rect& rect, Skin* skin);

	void setSize(int w, int h) override;
	using Widget::setSize;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	bool onMouseWheel(int delta) override;
	void updateAutosize() override;

	// The content's parent; the pane itself before initialise
	Widget* getViewport() const;
	Point getContentSize() const { return m_client->getSize(); }
	// Sizes the content (at least the viewport with fullsize) and the bars' ranges
	void setContentSize(int w, int h);
	void setFullsize(bool fullsize);
	bool isFullsize() const { return m_fullsize; }
	// Without exact, a content smaller than the viewport is centred
	void scrollTo(int x, int y, bool exact = false);
	Point getScrollOffset() const;
	// Places the content from the bars; bound to both bars
	void onScrolled(Scrollbar* bar, int value);

	Scrollbar* getVerticalScrollbar() const { return m_vertical; }
	Scrollbar* getHorizontalScrollbar() const { return m_horizontal; }

private:
	bool m_fullsize;
	Scrollbar* m_vertical;
	Scrollbar* m_horizontal;
	bool m_sizing; // sizing the content moves it, which reports back here
};

} // namespace gui
