// SplitPane: panes side by side (axis 0) or one above the other (axis 1) with a draggable sash
// between each two neighbours. Its own child list holds the sashes first, as template parts,
// then the panes; sash i lies between pane i and pane i + 1 and the panes fill the gaps.
// Size changes go to all panes in proportion, to the first pane or to the last one.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class SplitPane : public Widget {
public:
	WIDGET_TYPE(SplitPane, Widget)

	enum ResizeMode { PROPORTIONAL = 0, FIRST = 1, LAST = 2 };

	SplitPane(const Rect& rect, Skin* skin, int axis = 1);

	void setSize(int w, int h) override;
	// A thin sash can be grabbed within 4 pixels of its centre line
	Widget* getWidgetAt(const Point& p, bool intangibleToo = false, bool templatePartsToo = false) override;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	// Adding a third or later pane makes another sash; panes are laid out on the next resize
	void add(Widget* child, int index) override;
	bool remove(Widget* child) override;
	// A split pane never sizes itself to its content
	void updateAutosize() override {}
	using Widget::add;
	using Widget::setSize;

	void hookSash(Widget* sash);
	// Places and sizes the panes between the sashes
	void layoutPanes();
	// Keeps the sashes in order, apart and inside the pane
	void fitSashes();

	void onSashPressed(Widget* sash, const Point& p, int buttons);
	void onSashDragged(Widget* sash, const Point& p, int buttons);

	int getAxis() const { return m_axis; }
	int getResizeMode() const { return m_resizeMode; }
	void setResizeMode(int mode) { m_resizeMode = mode; }
	int getMinimumSize() const { return m_minimumSize; }
	void setMinimumSize(int size) { m_minimumSize = size; }
	int getPaneCount() const { return (int)(end() - begin()); }

private:
	int m_axis;
	int m_dragAnchor; // -100: no drag
	int m_draggedSash;
	int m_minimumSize;
	int m_resizeMode;
	Widget* m_sash;
};

} // namespace gui
