/*
 * A draggable, resizable window and owned pop-up menus built on Widget. Window::initialise binds
 * its named template parts so that dragging the caption moves the window and dragging the sizer
 * resizes it. Both drags are measured from an anchor that onDragStart records. Pop-ups form an
 * owner tree through m_owner and m_subPopups, kept in step by setOwner. showAt either attaches a
 * pop-up to the one holding its opener or makes it top-level with the focus, and close walks the
 * tree downwards.
 */
#include "src/gui/window.h"
#include "base/src/log.h"
#include "src/gui/button.h"
#include "src/gui/root.h"
#include <algorithm>
#include <cstdio>

namespace gui {

Window::Window(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_caption(nullptr), m_dragAnchor(0, 0), m_minimumSize(80, 40) {}

void Window::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	// Falls back to the window itself when no _client part exists.
	m_client = this;
	m_caption = getTemplatePart<Button>("_caption");
	Button* close = getTemplatePart<Button>("_close");
	Widget* sizer = findTemplatePart("_sizebr");
	Widget* client = findTemplatePart("_client");
	if(client)
		m_client = client;
	else
		logPrint("Warning: window has no client\n");

	if(const char* caption = properties.get("caption", nullptr)) setCaption(caption);
	if(const char* minimum = properties.get("minimum", nullptr)) {
		Point size = m_minimumSize;
		// With only one number the second keeps the current minimum, so "120" on the default gives
		// 120x40.
		sscanf(minimum, "%d %d", &size.x, &size.y);
		setMinimumSize(size.x, size.y);
	}

	if(m_caption) {
		m_caption->eventMouseDown.bind(this, &Window::onDragStart);
		m_caption->eventMouseMove.bind(this, &Window::onCaptionDragged);
	}
	if(sizer) {
		sizer->eventMouseDown.bind(this, &Window::onDragStart);
		sizer->eventMouseMove.bind(this, &Window::onSizerDragged);
	}
	if(close) close->eventPressed.bind(this, &Window::onClosePressed);
}

void Window::setCaption(const char* caption) {
	if(m_caption) m_caption->setCaption(caption);
}

const char* Window::getCaption() const { return m_caption ? m_caption->getCaption() : ""; }

void Window::setMinimumSize(int w, int h) {
	m_minimumSize = Point(w, h);
	const Point& size = getSize();
	if(size.x >= w && size.y >= h) return;
	setSize(std::max(size.x, w), std::max(size.y, h));
}

void Window::onClosePressed(Button*) {
	setVisible(false);
	if(eventClosed) eventClosed(this);
}

void Window::onDragStart(Widget*, const Point& p, int buttons) {
	if(buttons == 1) m_dragAnchor = p;
}

void Window::onCaptionDragged(Widget*, const Point& p, int buttons) {
	// A drag is live while a button is held and the anchor x is positive; a move without a button
	// ends it with x = -1. Anchor (10,5) and pointer (14,7) move the window by (4,2).
	if(buttons && m_dragAnchor.x > 0) {
		const Point position = getPosition();
		setPosition(position.x + p.x - m_dragAnchor.x, position.y + p.y - m_dragAnchor.y);
	} else
		m_dragAnchor.x = -1;
}

void Window::onSizerDragged(Widget*, const Point& p, int buttons) {
	if(buttons && m_dragAnchor.x > 0) {
		const Point& size = getSize();
		// Size 200x100, anchor (5,5), pointer (15,3) and minimum 80x40 give 210x98.
		setSize(std::max(size.x + p.x - m_dragAnchor.x, m_minimumSize.x),
		        std::max(size.y + p.y - m_dragAnchor.y, m_minimumSize.y));
	} else
		m_dragAnchor.x = -1;
}

Popup::Popup(const Rect& rect, Skin* skin) : Widget(rect, skin), m_owner(nullptr) {}

Popup::~Popup() {
	setOwner(nullptr);
	// Cleared directly, because setOwner would erase from m_subPopups while it is being iterated.
	for(Popup* sub : m_subPopups) sub->m_owner = nullptr;
}

void Popup::setOwner(Popup* owner) {
	// Keeps the pop-up from being pushed twice into one owner's list.
	if(owner == m_owner) return;
	if(m_owner) {
		std::vector<Popup*>& list = m_owner->m_subPopups;
		list.erase(std::remove(list.begin(), list.end(), this), list.end());
	}
	m_owner = owner;
	if(owner) owner->m_subPopups.push_back(this);
}

bool Popup::isOwnerOf(const Popup* popup) const {
	// The owner chain is free of cycles: setOwner is refused any that would close one
	for(; popup; popup = popup->m_owner) {
		if(popup == this) return true;
	}
	return false;
}

void Popup::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	setVisible(false);
}

// The nearest pop-up at or above w, following logical parents
static Popup* enclosingPopup(Widget* w) {
	for(; w; w = w->getParent()) {
		if(Popup* p = Widget::cast<Popup>(w)) return p;
	}
	return nullptr;
}

void Popup::showAt(Root* root, const Point& position, Widget* opener) {
	if(!root) return;
	if(getParent()) removeFromParent();
	root->getRootWidget()->add(this, position.x, position.y);
	setVisible(true);
	// A nested pop-up leaves the focus alone and binds no focus handler; its owner's close hides
	// it.
	if(Popup* owner = enclosingPopup(opener)) {
		// Owning itself, directly or through its sub-pop-ups, would make close recurse forever
		if(!isOwnerOf(owner)) setOwner(owner);
		return;
	}
	setOwner(nullptr);
	eventLostFocus.bind(this, &Popup::onFocusLost);
	setFocus();
}

void Popup::showBeside(Widget* widget, int side) {
	if(!widget) return;
	const Point& at = widget->getAbsolutePosition();
	const Point& size = widget->getSize();
	Point p = at;
	// Widget at (100,50) sized 40x20, pop-up 60x30: side 0 gives (40,50), 1 gives (140,50), 2
	// gives (100,20), 3 gives (100,70), any other gives (100,50).
	switch(side) {
		case 0:
			p.x -= getSize().x;
			break;
		case 1:
			p.x = at.x + size.x;
			break;
		case 2:
			p.y -= getSize().y;
			break;
		case 3:
			p.y = at.y + size.y;
			break;
		default:
			break;
	}
	showAt(widget->getRoot(), p, widget);
}

void Popup::close() {
	setVisible(false);
	// The recursion ends because showAt never lets a pop-up own itself, so the tree has no cycles.
	for(Popup* sub : m_subPopups) sub->close();
}

void Popup::onFocusLost(Widget*) {
	if(!m_root) return;
	Widget* focus = m_root->getFocusWidget();
	// A null focus also gives null here, so the whole tree closes.
	Popup* inside = enclosingPopup(focus);
	if(!inside) {
		close();
		return;
	}
	// Rebinding on the new focus widget catches the next focus loss; only the branches below the
	// pop-up now holding the focus close.
	focus->eventLostFocus.bind(this, &Popup::onFocusLost);
	for(Popup* sub : inside->m_subPopups) sub->close();
}

Widget* Popup::addItem(Root* root, const char* templateName, const char* name, const char* caption,
                       const Delegate<void(Button*)>& handler) {
	if(!root) return nullptr;
	Widget* item = root->createWidget(templateName, nullptr, nullptr, false);
	if(!item) return nullptr;
	int y = 0;
	if(begin() != end()) {
		const Widget* last = *(end() - 1);
		// Last child at y 40 with height 20: the item goes to 60, and a 20-high item makes the
		// pop-up 80 high.
		y = last->getPosition().y + last->getSize().y;
	}
	if(Label* label = cast<Label>(item)) label->setCaption(caption);
	if(Button* button = cast<Button>(item)) button->eventPressed = handler;
	item->setName(name);
	item->setSize(getSize().x, item->getSize().y);
	item->setAnchor("lr");
	add(item, 0, y);
	setSize(getSize().x, y + item->getSize().y);
	return item;
}

} // namespace gui
