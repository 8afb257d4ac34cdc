/*
 * Ties the widget tree to a renderer and to input. The constructor makes the root widget the
 * window's size, takes a renderer by reference count, making one when given none, and registers
 * the widget classes; draw wraps the tree's drawing in the renderer's begin and end. mouseEvent
 * compares each call's position and button mask with the last call's to find moves, presses and
 * releases, updating hover and focus before delivering button and wheel events. keyEvent goes only
 * to the focused widget. The destructor deletes the skins, templates and owned fonts and icon
 * lists.
 */
#include "src/gui/root.h"
#include "base/src/log.h"
#include "src/gui/registry.h"
#include "src/gui/renderer.h"
#include "src/gui/font.h"
#include "src/gui/iconlist.h"
#include "src/gui/skin.h"
#include <set>

namespace gui {

// m_renderer starts null so that setRenderer has no old renderer to release the first time.
Root::Root(int width, int height, Renderer* renderer)
    : m_focus(nullptr), m_hover(nullptr), m_rootWidget(nullptr), m_modifiers(0), m_mouseButtons(0), m_changed(false),
      m_fonts(8), m_skins(8), m_iconLists(8), m_templates(8), m_widgets(8), m_renderer(nullptr) {
	m_rootWidget = new Widget(Rect(0, 0, width, height), nullptr);
	// Set directly: the root widget's own name never enters the named-widget table
	m_rootWidget->m_root = this;
	// A renderer made here reaches a count of 1 through setRenderer, so it is deleted when the
	// root lets it go.
	setRenderer(renderer ? renderer : new Renderer());
	registerWidgetClasses();
}

Root::~Root() {
	// Releases the renderer, which is deleted only when no other owner holds a reference.
	setRenderer(nullptr);
	delete m_rootWidget;
	m_rootWidget = nullptr;
	m_focus = m_hover = nullptr;
	for(auto& e : m_templates) delete e.value;
	// The set merges replaced and current skins, so a skin stored under two names, or replaced and
	// stored again, is deleted once.
	std::set<Skin*> skins(m_replacedSkins.begin(), m_replacedSkins.end());
	for(auto& e : m_skins) skins.insert(e.value);
	for(Skin* skin : skins) delete skin;
	for(Font* font : m_ownedFonts) delete font;
	for(IconList* list : m_ownedIconLists) delete list;
}

void Root::addSkin(const char* name, Skin* skin) {
	Skin*& slot = m_skins[name];
	// Storing the same pointer again does not queue it as replaced.
	if(slot && slot != skin) m_replacedSkins.push_back(slot);
	slot = skin;
}

void Root::setRenderer(Renderer* renderer) {
	// Returns early for the same renderer, so its count does not change.
	if(renderer == m_renderer) return;
	if(m_renderer && m_renderer->release() <= 0) delete m_renderer;
	if(renderer) renderer->addReference();
	m_renderer = renderer;
}

void Root::resize(int width, int height) { m_rootWidget->setSize(width, height); }

void Root::draw() {
	if(!m_renderer) return;
	m_renderer->begin(m_rootWidget->getSize().x, m_rootWidget->getSize().y);
	m_rootWidget->draw();
	m_renderer->end();
}

void Root::moveHover(const Point& p) {
	Widget* w = m_rootWidget->getWidgetAt(p, false, true);
	if(w)
		w->setHover();
	else if(m_hover) {
		Widget* old = m_hover;
		m_hover = nullptr;
		old->onMouseExit();
	}
}

void Root::mouseEvent(const Point& p, int buttons, int wheel) {
	const int old = m_mouseButtons;
	// Example: a previous mask of 1 and buttons of 3 give pressed 2 and released 0; then buttons
	// of 0 give released 3.
	const int released = old & ~buttons;
	const int pressed = buttons & ~old;
	const bool moved = p != m_mousePosition;

	// m_changed forces a new hit test even when the pointer has not moved.
	if(moved || m_changed) {
		// The widget gets both the previous and the new position, because m_mousePosition is
		// updated only near the end.
		if(moved && m_hover && m_hover->isEnabled()) m_hover->onMouseMove(m_mousePosition, p, buttons);
		Widget* w = m_rootWidget->getWidgetAt(p, false, true);
		// While a button is held the hover widget keeps the pointer (capture)
		if(w != m_hover && buttons == 0) {
			// When every button comes up over another widget, the old hover gets the release
			// before hover moves on.
			if(m_hover && m_hover->isEnabled() && released) m_hover->onMouseButton(p, 0, released);
			if(w)
				w->setHover();
			else if(m_hover) {
				Widget* exited = m_hover;
				m_hover = nullptr;
				exited->onMouseExit();
			}
		}
	}

	// A press moves focus to the hover widget. A press over nothing clears focus, and m_focus is
	// null before the callbacks run.
	if(pressed && m_focus != m_hover) {
		if(m_hover)
			m_hover->setFocus();
		else if(m_focus) {
			Widget* lost = m_focus;
			m_focus = nullptr;
			lost->onLoseFocus();
			if(lost->eventLostFocus) lost->eventLostFocus(lost);
		}
	}

	if(wheel) {
		// The wheel passes up through the parents until one handles it or a disabled widget is
		// reached.
		for(Widget* w = m_hover; w && w->isEnabled(); w = w->m_parent) {
			if(w->onMouseWheel(wheel)) break;
		}
	}

	if(m_hover && m_hover->isEnabled() && (pressed || released)) m_hover->onMouseButton(p, pressed, released);

	m_mousePosition = p;
	m_mouseButtons = buttons;

	// The pointer was captured while buttons were held, so after the last release the hover widget
	// is tested again if the pointer has left it.
	if(released && buttons == 0 && m_hover && !m_hover->getRect().contains(p)) moveHover(p);
}

void Root::keyEvent(int key, unsigned short character) {
	if(!m_focus || !m_focus->isEnabled()) return;
	m_focus->onKey(key, character, m_modifiers);
	// onKey may have moved the focus
	if(m_focus && m_focus->eventKey) m_focus->eventKey(m_focus, key, character, m_modifiers);
}

Widget* Root::createWidget(const char* templateName, const char* typeName, const char* widgetName, bool asType) {
	Widget* result = nullptr;
	// A template comes first; a skin with a registered type name is the fallback, giving a 100 by
	// 100 widget at the origin.
	if(Widget* t = templateName ? getTemplate(templateName) : nullptr) {
		if(asType && t->getType() != Widget::staticType() && (!typeName || strcmp(t->getTypeName(), typeName) != 0)) {
			logPrint("Warning: Creating %s widget as %s\n", t->getTypeName(), typeName ? typeName : "");
		}
		result = t->clone(asType ? typeName : nullptr);
	} else if(Skin* skin = templateName ? getSkin(templateName) : nullptr;
	          skin && typeName && widgetFactories.contains(typeName)) {
		result = createRegisteredWidget(typeName, Rect(0, 0, 100, 100), skin);
		if(result) result->initialise(this, PropertyMap());
	}
	if(!result) {
		logPrint("Error: widget template %s not found\n", templateName ? templateName : "");
		return nullptr;
	}
	result->setName(widgetName);
	// The copy's TEMPLATE flag is cleared.
	result->m_flags &= ~Widget::TEMPLATE;
	return result;
}

void Root::addTemplate(const char* name, Widget* widget) {
	if(!name || !widget) return;
	widget->flagTemplateParts();
	// Records how many children the widget and its client have at the time it is stored.
	widget->m_templateCount = (int)widget->m_children.size();
	widget->m_client->m_templateCount = (int)widget->m_client->m_children.size();
	Widget*& slot = m_templates[name];
	// The old template is deleted unless the same pointer is stored again.
	if(slot && slot != widget) delete slot;
	slot = widget;
}

void Root::addTemplate(const char* name, const Widget* widget, const char* typeName) {
	if(!name || !widget) return;
	addTemplate(name, widget->clone(typeName));
}

} // namespace gui
