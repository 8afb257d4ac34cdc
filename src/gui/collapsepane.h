// CollapsePane: a panel whose header button folds it down to the header and out again, with an
// optional check box in the header, an option to fit its height to its content and an option
// to be dragged up and down by its header. Public children live in the client part.
#pragma once

#include "base/src/delegate.h"
#include "src/gui/widget.h"

namespace gui {

class Button;
class Checkbox;

class CollapsePane : public Widget {
public:
	WIDGET_TYPE(CollapsePane, Widget)

	// Fired with the check box's new state
	Delegate<void(CollapsePane*, bool)> eventChecked;

	CollapsePane(const Rect& rect, Skin* skin);

	// Collapsed, the header takes the size and the client waits just below it; expanded, the
	// client fills the pane from its position to the bottom-right corner
	void setSize(int w, int h) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void add(Widget* child, int index) override;
	bool remove(Widget* child) override;
	using Widget::add;
	using Widget::setSize;

	// Without a header these do nothing and answer an empty text
	void setCaption(const char* caption);
	const char* getCaption() const;
	// Expanded, the pane just encloses its client; collapsed, it shrinks to its header
	void setExpanded(bool expand);
	bool isExpanded() const { return !m_collapsed; }
	void setAutoFit(bool fit);
	bool isAutoFit() const { return m_fitToContent; }
	// The client's height follows its lowest public child plus the layout margin
	void fitToContent();
	// Without a check box these do nothing and answer false
	void setChecked(bool checked);
	bool isChecked() const;
	// A moveable pane is dragged up and down by its header
	void setMoveable(bool moveable);
	bool isMoveable() const { return m_moveable; }

	// Template part handlers
	void onHeaderPressed(Button* header);
	void onCheckToggled(Button* check);
	void onDragStart(Widget* header, const Point& p, int buttons);
	void onDragMove(Widget* header, const Point& p, int buttons);

private:
	Button* m_header;
	Checkbox* m_check;
	bool m_fitToContent;
	bool m_collapsed;
	bool m_moveable;
	Point m_dragAnchor; // x = -1: no drag in progress
};

} // namespace gui
