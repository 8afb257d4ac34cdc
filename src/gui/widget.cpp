/*
 * Keeps the widget tree: flag setters, adding, removing and reordering children, name registration
 * in the root's table, breadth-first lookup, hit testing, skin state, drawing, focus and hover,
 * and deep cloning. Each children list keeps its template parts in front, counted by
 * m_templateCount, and public children always go into the client's list, so every index a caller
 * gives or gets is shifted past those parts. Attaching or detaching a subtree goes through
 * setRoot, which moves name entries between roots and clears the root's focus and hover pointers.
 * The root's m_focus, m_hover, m_widgets and m_changed are shared state written directly from
 * here.
 */
#include "src/gui/widget.h"
#include "base/src/log.h"
#include "src/gui/layout.h"
#include "src/gui/registry.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include <algorithm>
#include <cstring>
#include <deque>

namespace gui {

// Appending past every existing child
static const int APPEND = 0x3fffffff;

// Names match when both are absent (null) or both texts are equal; an allocated empty text
// therefore never matches an unnamed widget.
static bool nameMatches(const String& stored, const char* name) {
	const char* text = stored;
	return text == name || (text && name && strcmp(text, name) == 0);
}

// A new widget is its own client, visible, enabled, tangible with tangible children, and coloured
// opaque white.
Widget::Widget(const Rect& rect, Skin* skin)
    : m_rect(rect), m_skin(skin), m_colour(0xffffffff), m_anchor(0), m_layout(nullptr), m_relative(nullptr),
      m_flags(VISIBLE | ENABLED | TANGIBLE | CHILDREN_TANGIBLE), m_templateCount(0), m_parent(nullptr), m_client(this),
      m_root(nullptr) {}

Widget::~Widget() {
	if(m_root) {
		// The entry is erased only when it still points at this widget, because a later widget
		// with the same name may have taken the slot.
		if(!m_name.empty() && m_root->m_widgets.get(m_name, nullptr) == this) m_root->m_widgets.erase(m_name);
		// Deleted without being detached first: the root must not keep pointing at it. The
		// children's destructors do the same for a focus or hover inside it.
		if(m_root->m_focus == this) m_root->m_focus = nullptr;
		if(m_root->m_hover == this) m_root->m_hover = nullptr;
	}
	// Children are owned and deleted with their parent; they still see m_root, so each clears its
	// own focus, hover and name entry.
	for(Widget* c : m_children) delete c;
	Layout::release(m_layout);
	delete[] m_relative;
}

void Widget::setEnabled(bool enabled) {
	if(enabled)
		m_flags |= ENABLED;
	else
		m_flags &= ~ENABLED;
}

void Widget::setVisible(bool visible) {
	if(visible)
		m_flags |= VISIBLE;
	else
		m_flags &= ~VISIBLE;
	notifyChanged();
	if(m_parent) m_parent->applyLayout();
	// Hidden widgets cannot keep the keyboard: hand it back to the root widget
	if(!visible && m_root) {
		// Walks up from the focused widget; if it or any ancestor is now hidden, the root widget
		// takes the focus.
		for(Widget* w = m_root->m_focus; w; w = w->m_parent) {
			if(!w->isVisible()) {
				m_root->m_rootWidget->setFocus();
				break;
			}
		}
	}
}

void Widget::setTangible(bool self, bool children) {
	m_flags = (m_flags & ~(TANGIBLE | CHILDREN_TANGIBLE)) | (self ? TANGIBLE : 0) | (children ? CHILDREN_TANGIBLE : 0);
}

void Widget::setSelected(bool selected) {
	if(selected)
		m_flags |= SELECTED;
	else
		m_flags &= ~SELECTED;
}

void Widget::setInheritState(bool inherit) {
	if(inherit)
		m_flags |= INHERIT_STATE;
	else
		m_flags &= ~INHERIT_STATE;
}

bool Widget::isParentEnabled() const {
	for(const Widget* w = m_parent; w; w = w->m_parent) {
		if(!w->isEnabled()) return false;
	}
	return true;
}

void Widget::setAutosize(bool autosize) {
	if(autosize) {
		m_flags |= AUTOSIZE;
		updateAutosize();
	} else
		m_flags &= ~AUTOSIZE;
}

void Widget::flagTemplateParts() {
	m_flags |= TEMPLATE;
	for(Widget* c : *this) c->flagTemplateParts();
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

void Widget::add(Widget* child, int index) {
	// Refused when child is this widget's client or any ancestor of it.
	if(!child) return;
	// A widget inside its own subtree would make every walk of the tree endless
	for(const Widget* w = m_client; w; w = w->m_parent) {
		if(w == child) {
			logPrint("Error: Cannot add widget '%s' inside itself\n", child->m_name.c_str());
			return;
		}
	}
	Widget* client = m_client;
	// Negative or oversized indexes append; capping at APPEND keeps the later addition of the
	// template count from overflowing.
	if(index < 0 || index > APPEND) index = APPEND;
	// Public indexes are shifted past the parts: with 2 parts, index 0 becomes slot 2. A new part
	// is capped to the end of the parts, so -1 with 2 parts becomes slot 2, except in the root
	// widget.
	if(!child->isTemplatePart())
		index += client->m_templateCount;
	else if(!m_root || m_root->m_rootWidget != this)
		index = std::min(index, (int)client->m_templateCount);

	// The position is relative to the old parent, so it is read before detaching and set again
	// under the new parent, keeping the same offset.
	const Point position = child->getPosition();
	// If the old parent is this client, the child leaves the list before the index is used.
	if(child->m_parent) child->m_parent->remove(child);

	if(index >= (int)client->m_children.size())
		client->m_children.push_back(child);
	else
		client->m_children.insert(client->m_children.begin() + index, child);
	if(child->isTemplatePart()) ++client->m_templateCount;

	child->setRoot(m_root);
	child->m_parent = client;
	child->setPosition(position);

	// Zero width and height fractions mean the fractions were never computed, so they are derived
	// from the current geometry; otherwise the stored fractions are applied to the new parent.
	if(child->m_relative) {
		const float* f = child->m_relative;
		if(f[2] == 0 && f[3] == 0)
			child->computeRelative();
		else
			child->setRelative(f[0], f[1], f[2], f[3]);
	}

	// Runs on every add, even when there is no root; setRoot also calls it when the root goes from
	// none to one.
	child->onRootChanged();
	onChildChanged(child);
	notifyChanged();
}

void Widget::add(Widget* child, int x, int y) {
	add(child);
	// Positions only when add succeeded, which leaves a parent set.
	if(child && child->m_parent) child->setPosition(x, y);
}

bool Widget::remove(Widget* child) {
	Widget* client = m_client;
	std::vector<Widget*>::iterator it = std::find(client->m_children.begin(), client->m_children.end(), child);
	if(it == client->m_children.end()) return false;
	client->m_children.erase(it);
	// Clears focus, hover and name entries for the whole subtree; the child is not deleted and the
	// caller owns it.
	child->setRoot(nullptr);
	child->m_parent = nullptr;
	// The guard keeps the part count from going below zero.
	if(child->isTemplatePart() && client->m_templateCount > 0) --client->m_templateCount;
	onChildChanged(child);
	notifyChanged();
	return true;
}

int Widget::clear() {
	Widget* client = m_client;
	int deleted = 0;
	// Pops from the back until only template parts remain, so parts are never deleted; each child
	// is detached first so its destructor finds no root.
	while((int)client->m_children.size() > client->m_templateCount) {
		Widget* c = client->m_children.back();
		client->m_children.pop_back();
		c->setRoot(nullptr);
		c->m_parent = nullptr;
		delete c;
		++deleted;
	}
	if(deleted) notifyChanged();
	return deleted;
}

void Widget::removeFromParent() {
	if(Widget* parent = getParent()) parent->remove(this);
}

// A template part stays among the template parts, so the front of the list keeps holding
// exactly the parts the count says.
void Widget::raise() {
	if(!m_parent) return;
	std::vector<Widget*>& list = m_parent->m_children;
	std::vector<Widget*>::iterator it = std::find(list.begin(), list.end(), this);
	if(it == list.end()) return;
	const int index = (int)(it - list.begin());
	const int last = index < m_parent->m_templateCount ? m_parent->m_templateCount - 1 : (int)list.size() - 1;
	// Rotates this widget to the end of its own section. With parts [A,B] and children [C,D,E],
	// raising C gives [A,B,D,E,C]; raising A gives [B,A,C,D,E].
	std::rotate(it, it + 1, list.begin() + last + 1);
	notifyChanged();
}

Widget* Widget::getChild(int index) const {
	if(index < 0 || index >= getChildCount()) return nullptr;
	// With 2 template parts, public index 1 reads slot 3 of the client's list.
	return m_client->m_children[index + m_client->m_templateCount];
}

int Widget::getChildCount() const { return (int)m_client->m_children.size() - m_client->m_templateCount; }

Widget* Widget::getTemplatePart(int index) const {
	if(index < 0 || index >= m_templateCount || index >= (int)m_children.size()) return nullptr;
	return m_children[index];
}

int Widget::getIndex() const {
	if(!m_parent) return 0;
	const std::vector<Widget*>& list = m_parent->m_children;
	std::vector<Widget*>::const_iterator it = std::find(list.begin(), list.end(), this);
	if(it == list.end()) return -1;
	const int index = (int)(it - list.begin());
	// A part found past the count, or a public child found inside it, answers -1.
	if(isTemplatePart()) return index < m_parent->m_templateCount ? index : -1;
	return index >= m_parent->m_templateCount ? index - m_parent->m_templateCount : -1;
}

int Widget::getTemplatePartIndex() const {
	if(!m_parent) return 0;
	for(int i = 0; i < m_parent->m_templateCount && i < (int)m_parent->m_children.size(); ++i) {
		if(m_parent->m_children[i] == this) return i;
	}
	return -1;
}

Widget* Widget::getParent() const {
	if(isTemplatePart()) return m_parent;
	Widget* p = m_parent;
	while(p && p->isTemplatePart() && p->m_parent) p = p->m_parent;
	return p;
}

void Widget::setRoot(Root* root) {
	Root* old = m_root;
	if(old) {
		if(old->m_focus == this) old->m_focus = nullptr;
		if(old->m_hover == this) old->m_hover = nullptr;
	}
	if(!m_name.empty() && !isTemplatePart()) {
		if(old && old->m_widgets.get(m_name, nullptr) == this) old->m_widgets.erase(m_name);
		// Template parts are never registered by name, so their names may repeat across
		// composites.
		if(root) root->m_widgets[m_name] = this;
	}
	m_root = root;
	// onRootChanged fires only when the widget goes from no root to a root, not on a move between
	// roots.
	if(root && !old) onRootChanged();
	// Recurses over the raw list, so template parts follow the root too.
	for(Widget* c : m_children) c->setRoot(root);
}

// ---------------------------------------------------------------------------------------------
// Names

void Widget::setName(const char* name) {
	if(!name) name = "";
	// A null name counts as empty; an unchanged name returns before the table is touched, and
	// empty names are never registered.
	if(strcmp(m_name.c_str(), name) == 0) return;
	if(m_root && !isTemplatePart()) {
		if(!m_name.empty() && m_root->m_widgets.get(m_name, nullptr) == this) m_root->m_widgets.erase(m_name);
		// Assigning the slot takes it from any other widget that had the same name.
		if(name[0]) m_root->m_widgets[name] = this;
	}
	m_name = name;
}

Widget* Widget::findWidget(const char* name) const {
	std::deque<const Widget*> queue(1, this);
	while(!queue.empty()) {
		const Widget* w = queue.front();
		queue.pop_front();
		// Only public children are visited and the searched widget itself is never tested, so the
		// match nearest in depth wins.
		for(Widget* c : *w) {
			if(nameMatches(c->m_name, name)) return c;
			queue.push_back(c);
		}
	}
	return nullptr;
}

Widget* Widget::findTemplatePart(const char* name) const {
	std::deque<const Widget*> queue(1, this);
	while(!queue.empty()) {
		const Widget* w = queue.front();
		queue.pop_front();
		for(Widget* c : w->m_children) {
			// Parts lie at the front, so the first public child ends the scan of that list.
			if(!c->isTemplatePart()) break;
			if(nameMatches(c->m_name, name)) return c;
			queue.push_back(c);
		}
	}
	return nullptr;
}

Widget* Widget::createWidgetFromRoot(const char* templateName, const char* typeName, const char* widgetName,
                                     bool asType) {
	if(!m_root) return nullptr;
	return m_root->createWidget(templateName, typeName, widgetName, asType);
}

int widgetIndexFromName(const Widget* widget) {
	if(!widget) return -1;
	const char* name = widget->getName();
	// "_3" gives 3; "_12" gives -1 because the third character is not the terminator.
	if(name && name[0] == '_' && name[1] >= '0' && name[1] <= '9' && name[2] == 0) return name[1] - '0';
	return -1;
}

// ---------------------------------------------------------------------------------------------
// Hit testing, state and drawing

Widget* Widget::getWidgetAt(const Point& p, bool intangibleToo, bool templatePartsToo) {
	// p and m_rect are both absolute, so no offset is applied when descending.
	if(!isVisible() || !m_rect.contains(p)) return nullptr;
	const std::vector<Widget*>& list = templatePartsToo ? m_children : m_client->m_children;
	if(intangibleToo || isChildrenTangible()) {
		// Scanned last to first, so the child drawn on top is hit first.
		for(std::vector<Widget*>::const_reverse_iterator it = list.rbegin(); it != list.rend(); ++it) {
			if(Widget* hit = (*it)->getWidgetAt(p, intangibleToo, templatePartsToo)) return hit;
		}
	}
	// Without templatePartsToo a template part is never the result itself, and the hit falls to
	// its composite.
	if(isTemplatePart() && !templatePartsToo) return nullptr;
	return isTangible() || intangibleToo ? this : nullptr;
}

int Widget::getState() const {
	// An inheriting widget takes its parent's whole state, the selected bit included.
	if(isInheritState() && m_parent) return m_parent->getState();
	int s = 0;
	if(!isEnabled() || !isParentEnabled())
		s = 3;
	else if(m_root && m_root->m_hover == this) {
		s = 1;
		// Pressed means hovered with a button held while the pointer is still inside; disabled and
		// selected gives 3|4 = 7.
		if(m_root->m_mouseButtons && m_rect.contains(m_root->m_mousePosition)) s = 2;
	}
	if(isSelected()) s |= 4;
	return s;
}

void Widget::draw() {
	// An empty or hidden widget skips its children as well.
	if(!isVisible() || m_rect.w <= 0 || m_rect.h <= 0) return;
	drawSkin();
	drawChildren();
}

void Widget::drawSkin() {
	if(m_skin && m_root && m_root->getRenderer())
		m_root->getRenderer()->drawSkin(m_skin, m_rect, m_colour, getState(), nullptr);
}

void Widget::drawChildren() {
	if(m_children.empty() || !m_root || !m_root->getRenderer()) return;
	Renderer* renderer = m_root->getRenderer();
	// Children are clipped to this widget's rectangle and drawn in list order, template parts
	// first.
	renderer->pushClip(m_rect);
	for(Widget* c : m_children) c->draw();
	renderer->popClip();
}

// ---------------------------------------------------------------------------------------------
// Look

void Widget::setColour(unsigned rgb, float alpha) {
	m_colour = rgb;
	setAlpha(alpha);
}

void Widget::setAlpha(float alpha) {
	// Out-of-range (or NaN) alphas from a definition file are clamped rather than converted
	const float a = alpha >= 0 ? (alpha <= 1 ? alpha : 1) : 0;
	// An alpha of 0.5 gives 255 * 0.5 = 127.5, truncated to 127 in the top byte.
	m_colour = (m_colour & 0x00ffffff) | ((unsigned)(int)(255 * a) << 24);
}

void Widget::notifyChanged() {
	if(m_root) m_root->m_changed = true;
}

// ---------------------------------------------------------------------------------------------
// Focus, hover and events

void Widget::setFocus() {
	// m_focus is already updated when the old widget's callbacks run, and the old one hears of the
	// loss before the new one of the gain.
	if(!m_root || m_root->m_focus == this) return;
	Widget* old = m_root->m_focus;
	m_root->m_focus = this;
	if(old) {
		old->onLoseFocus();
		if(old->eventLostFocus) old->eventLostFocus(old);
	}
	onGainFocus();
	if(eventGainedFocus) eventGainedFocus(this);
}

bool Widget::hasFocus() const {
	if(!m_root) return false;
	if(m_root->m_focus == this) return true;
	for(int i = 0; i < m_templateCount && i < (int)m_children.size(); ++i) {
		if(m_children[i]->hasFocus()) return true;
	}
	return false;
}

void Widget::setHover() {
	if(!m_root) return;
	// The old widget's exit fires before the new widget's enter, with no check that they differ.
	if(Widget* old = m_root->m_hover) old->onMouseExit();
	m_root->m_hover = this;
	onMouseEnter();
}

bool Widget::isHovered() const {
	if(!m_root) return false;
	if(m_root->m_hover == this) return true;
	for(int i = 0; i < m_templateCount && i < (int)m_children.size(); ++i) {
		if(m_children[i]->isHovered()) return true;
	}
	return false;
}

void Widget::onMouseButton(const Point& p, int pressed, int released) {
	// Handled only while focused, counting a focused template part; positions are given relative
	// to the widget's top-left corner.
	if(!hasFocus()) return;
	if(pressed && eventMouseDown) eventMouseDown(this, p - m_rect.position(), pressed);
	if(released && eventMouseUp) eventMouseUp(this, p - m_rect.position(), released);
}

void Widget::onMouseMove(const Point&, const Point& p, int buttons) {
	if(eventMouseMove) eventMouseMove(this, p - m_rect.position(), buttons);
}

bool Widget::onMouseWheel(int delta) {
	// Returning false lets the caller offer the wheel elsewhere.
	if(!eventMouseWheel) return false;
	eventMouseWheel(this, delta);
	return true;
}

void Widget::onMouseEnter() {
	if(eventMouseEnter) eventMouseEnter(this);
}

void Widget::onMouseExit() {
	if(eventMouseExit) eventMouseExit(this);
}

void Widget::onKey(int, unsigned short, int) {}
void Widget::onGainFocus() {}
void Widget::onLoseFocus() {}
void Widget::onRootChanged() {}
void Widget::initialise(Root*, const PropertyMap&) {}
void Widget::onChildChanged(Widget*) { applyLayout(); }

// ---------------------------------------------------------------------------------------------
// Cloning

Widget* Widget::clone(const char* typeName) const {
	// An unknown type name is logged and the widget's own type is used instead.
	if(typeName && !widgetFactories.contains(typeName)) {
		logPrint("Error: Widget type %s not registered\n", typeName);
		typeName = nullptr;
	}
	if(!typeName) typeName = getTypeName();
	Widget* copy = createRegisteredWidget(typeName, m_rect, m_skin);
	// A class that was never registered still copies as a plain widget rather than failing
	if(!copy) copy = new Widget(m_rect, m_skin);

	copy->m_anchor = m_anchor;
	// The copy's default layout reference is dropped before it shares the original's layout.
	Layout::release(copy->m_layout);
	copy->m_layout = m_layout;
	if(m_layout) m_layout->addReference();
	delete[] copy->m_relative;
	copy->m_relative = nullptr;
	if(m_relative) {
		copy->m_relative = new float[4];
		std::copy(m_relative, m_relative + 4, copy->m_relative);
	}
	copy->m_flags = m_flags;
	copy->m_colour = m_colour;
	copy->m_templateCount = m_templateCount;
	copy->m_name = m_name;

	// Children are linked by hand rather than through add, so the copy has no root, registers no
	// names and keeps itself as client.
	for(const Widget* c : m_children) {
		Widget* child = c->clone(nullptr);
		child->m_parent = copy;
		copy->m_children.push_back(child);
	}
	// initialise runs with an empty property map and is where a composite can find its parts
	// again.
	copy->initialise(m_root, PropertyMap());
	return copy;
}

} // namespace gui
