// Window: a movable, resizable panel with a caption bar, a close button, a resize handle at its
// bottom-right corner and a client area. Closing only hides it; the program shows it again.
// Popup: a menu panel shown at a point or beside a widget; its items stack one under the other.
// A top-level pop-up closes when the keyboard focus leaves every pop-up; pop-ups opened from
// inside another one close with their owner. Closing never destroys a pop-up.
#pragma once

#include "base/src/delegate.h"
#include "src/gui/widget.h"
#include <vector>

namespace gui {

class Button;

class Window : public Widget {
public:
	WIDGET_TYPE(Window, Widget)

	// Fired after the close button hid the window
	Delegate<void(Window*)> eventClosed;

	Window(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;

	// Without a caption part these do nothing and answer an empty text
	void setCaption(const char* caption);
	const char* getCaption() const;
	// Grows the window at once when it is smaller
	void setMinimumSize(int w, int h);
	const Point& getMinimumSize() const { return m_minimumSize; }

	// Template part handlers
	void onClosePressed(Button* button);
	void onDragStart(Widget* part, const Point& p, int buttons);
	void onCaptionDragged(Widget* caption, const Point& p, int buttons);
	void onSizerDragged(Widget* handle, const Point& p, int buttons);

private:
	Button* m_caption;
	Point m_dragAnchor; // x = -1: no drag in progress
	Point m_minimumSize;
};

class Popup : public Widget {
public:
	WIDGET_TYPE(Popup, Widget)

	Popup(const Rect& rect, Skin* skin);
	// Leaves its owner's list; its sub-pop-ups become top-level
	~Popup() override;

	// Hides the pop-up until it is shown
	void initialise(Root* root, const PropertyMap& properties) override;

	// Shows the pop-up on top of the GUI at position; an opener inside another pop-up makes this
	// one its sub-pop-up, which leaves the focus where it is. An opener inside this pop-up or
	// inside one of its own sub-pop-ups only moves it: a pop-up never owns itself.
	void showAt(Root* root, const Point& position, Widget* opener);
	// side 0 left of the widget, 1 right, 2 above, 3 below
	void showBeside(Widget* widget, int side);
	// Hides this pop-up and all its sub-pop-ups
	void close();
	void onFocusLost(Widget* widget);
	// Appends an item made from a template under the last item; null when it cannot be made
	Widget* addItem(Root* root, const char* templateName, const char* name, const char* caption,
	                const Delegate<void(Button*)>& handler);

	Popup* getOwner() const { return m_owner; }
	const std::vector<Popup*>& getSubPopups() const { return m_subPopups; }

private:
	// Moves this pop-up from its old owner's sub-pop-ups to the new owner's (null: none)
	void setOwner(Popup* owner);
	// True when popup is this one or lies below it in the owner chain
	bool isOwnerOf(const Popup* popup) const;

	Popup* m_owner;
	std::vector<Popup*> m_subPopups; // each once; a pop-up leaves when it gets another owner
};

} // namespace gui
