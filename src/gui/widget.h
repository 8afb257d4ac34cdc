// Widget: the node of the GUI's retained widget tree and the base of every widget kind.
// A widget stores its rectangle in ABSOLUTE screen pixels (top-left origin, y down) but is
// positioned relative to its parent. Its children list holds the template parts (the pieces a
// composite widget was built from) first, then the public children; public children always
// live in the client widget, which is the widget itself unless a composite points it at one of
// its parts. Events are public delegates that fire only when bound.
#pragma once

#include "base/src/delegate.h"
#include "base/src/hashmap.h"
#include "base/src/math.h"
#include "src/gui/string.h"
#include <vector>

namespace gui {

class Root;
class Skin;
class Layout;

// Attribute texts of one definition element, handed to Widget::initialise
typedef base::HashMap<const char*> PropertyMap;

// A fresh, process-unique id for a widget class; only equality of ids is ever used
int newWidgetTypeId();

// Run-time type information of a widget class: the type id, the registered type name and an
// isType that follows the class's base. Put it in the public part of every widget class.
#define WIDGET_TYPE(Class, BaseClass)                                                                                  \
	static int staticType() {                                                                                          \
		static const int id = ::gui::newWidgetTypeId();                                                                \
		return id;                                                                                                     \
	}                                                                                                                  \
	static const char* staticName() { return #Class; }                                                                 \
	int getType() const override { return staticType(); }                                                              \
	const char* getTypeName() const override { return staticName(); }                                                  \
	bool isType(int id) const override { return id == staticType() || BaseClass::isType(id); }

class Widget {
public:
	// State flags
	enum Flags : unsigned char {
		VISIBLE = 0x01,
		ENABLED = 0x02,
		TANGIBLE = 0x04,
		SELECTED = 0x08,
		TEMPLATE = 0x10,
		INHERIT_STATE = 0x20,
		CHILDREN_TANGIBLE = 0x40,
		AUTOSIZE = 0x80,
	};

	Delegate<void(Widget*, const Point&, int)> eventMouseDown; // buttons went down while focused
	Delegate<void(Widget*, const Point&, int)> eventMouseUp;   // buttons came up while focused
	Delegate<void(Widget*, const Point&, int)> eventMouseMove; // pointer moved while hovered
	Delegate<void(Widget*, int)> eventMouseWheel;              // bound means the wheel is handled
	Delegate<void(Widget*)> eventLostFocus;
	Delegate<void(Widget*)> eventGainedFocus;
	Delegate<void(Widget*, int, unsigned short, int)> eventKey; // key code, character, modifiers
	Delegate<void(Widget*)> eventResized;                       // after every size change
	Delegate<void(Widget*)> eventMouseEnter;
	Delegate<void(Widget*)> eventMouseExit;

	Widget(const Rect& rect, Skin* skin);

	static int staticType() {
		static const int id = newWidgetTypeId();
		return id;
	}
	static const char* staticName() { return "Widget"; }
	virtual int getType() const { return staticType(); }
	virtual const char* getTypeName() const { return staticName(); }
	virtual bool isType(int id) const { return id == staticType(); }

	virtual ~Widget();

	virtual void draw();
	// Position relative to the raw parent
	virtual void setPosition(int x, int y);
	virtual void setSize(int w, int h);
	virtual void setEnabled(bool enabled);
	virtual void setVisible(bool visible);
	virtual void setTangible(bool self, bool children);
	virtual void setSelected(bool selected);
	virtual void setInheritState(bool inherit);
	// The last matching descendant under p, or this widget when it can be hit; null otherwise
	virtual Widget* getWidgetAt(const Point& p, bool intangibleToo = false, bool templatePartsToo = false);
	// Deep copy built as typeName (null: this widget's own type); unattached
	virtual Widget* clone(const char* typeName = nullptr) const;
	// Reads the definition's properties and finds template parts; empty here
	virtual void initialise(Root* root, const PropertyMap& properties);
	// index counts public children; past the end appends
	virtual void add(Widget* child, int index);
	// Detaches without deleting; false when child is not in the client's list
	virtual bool remove(Widget* child);
	// Deletes the public children; returns how many
	virtual int clear();
	virtual void onMouseButton(const Point& p, int pressed, int released);
	virtual void onMouseMove(const Point& last, const Point& p, int buttons);
	virtual bool onMouseWheel(int delta);
	virtual void onMouseEnter();
	virtual void onMouseExit();
	virtual void onKey(int key, unsigned short character, int modifiers);
	virtual void onGainFocus();
	virtual void onLoseFocus();
	virtual void onChildChanged(Widget* child);
	virtual void onRootChanged();
	virtual void updateAutosize();

	// Geometry
	Point getPosition() const;
	const Point& getAbsolutePosition() const { return m_rect.position(); }
	const Point& getSize() const { return m_rect.size(); }
	const Rect& getRect() const { return m_rect; }
	Rect getRelativeRect() const { return Rect(getPosition(), getSize()); }
	// The client's rectangle relative to this widget
	Rect getClientRect() const;
	const Rect& getAbsoluteClientRect() const { return m_client->m_rect; }
	void setPosition(const Point& p) { setPosition(p.x, p.y); }
	void setSize(const Point& s) { setSize(s.x, s.y); }
	// Changes size while keeping the anchored edge where it is
	void resizeAnchored(const Point& size);

	// Flags
	bool isVisible() const { return m_flags & VISIBLE; }
	bool isEnabled() const { return m_flags & ENABLED; }
	bool isTangible() const { return m_flags & TANGIBLE; }
	bool isSelected() const { return m_flags & SELECTED; }
	bool isTemplatePart() const { return m_flags & TEMPLATE; }
	bool isChildrenTangible() const { return m_flags & CHILDREN_TANGIBLE; }
	bool isAutosize() const { return m_flags & AUTOSIZE; }
	bool isInheritState() const { return m_flags & INHERIT_STATE; }
	// True when every ancestor is enabled
	bool isParentEnabled() const;
	void setAutosize(bool autosize);
	void setTemplatePart() { m_flags |= TEMPLATE; }
	// This widget and all its public descendants become template parts
	void flagTemplateParts();

	// Anchors, relative geometry and layout
	void setAnchor(unsigned char bits);
	// Letters of "lcr_tmb"; other characters are ignored
	void setAnchor(const char* letters);
	// With a buffer, also writes the letters of the set bits
	unsigned char getAnchor(char* buffer = nullptr) const;
	bool isRelative() const { return m_relative != nullptr; }
	void setRelative(bool relative);
	void setRelative(float fx, float fy, float fw, float fh);
	// The layout of the client; shared by reference count
	void setLayout(Layout* layout);
	Layout* getLayout() const { return m_client->m_layout; }
	void applyLayout();

	// Hierarchy
	void add(Widget* child) { add(child, -1); }
	void add(Widget* child, int x, int y);
	void removeFromParent();
	// Moves the widget to the end of its parent's list (drawn last, hit first)
	void raise();
	Widget* getChild(int index) const;
	int getChildCount() const;
	Widget* getTemplatePart(int index) const;
	int getTemplatePartCount() const { return m_templateCount; }
	// Index among the parent's public children (template parts: among its template parts);
	// -1 when not found, 0 without a parent
	int getIndex() const;
	int getTemplatePartIndex() const;
	// Logical parent: public children answer the composite, not its client part
	Widget* getParent() const;
	Widget* getClient() const { return m_client; }
	Root* getRoot() const { return m_root; }
	void setRoot(Root* root);
	// Public children in order
	std::vector<Widget*>::const_iterator begin() const {
		return m_client->m_children.begin() + m_client->m_templateCount;
	}
	std::vector<Widget*>::const_iterator end() const { return m_client->m_children.end(); }

	// Names and lookup
	const String& getName() const { return m_name; }
	void setName(const char* name);
	// Breadth-first over public descendants; null finds the first unnamed one
	Widget* findWidget(const char* name) const;
	Widget* findTemplatePart(const char* name) const;
	template <class T> static T* cast(Widget* w) {
		return w && w->isType(T::staticType()) ? static_cast<T*>(w) : nullptr;
	}
	template <class T> T* getWidget(const char* name) const { return cast<T>(findWidget(name)); }
	template <class T> T* getTemplatePart(const char* name) const { return cast<T>(findTemplatePart(name)); }
	// Builds a T from the root's template and appends it as a public child; null without a root
	// or when creation fails, and nothing is appended then
	template <class T> T* createWidget(const char* templateName, const char* widgetName = nullptr);

	// Makes the next mouse event re-test the widget under the pointer
	void notifyChanged();

	// Look
	Skin* getSkin() const { return m_skin; }
	void setSkin(Skin* skin) { m_skin = skin; }
	unsigned getColour() const { return m_colour; }
	void setColour(unsigned rgb, float alpha = 1.0f);
	void setAlpha(float alpha);

	// Focus and hover
	void setFocus();
	bool hasFocus() const;
	void setHover();
	bool isHovered() const;
	// Skin state 0..7: normal, highlight, pressed, disabled, +4 when selected
	int getState() const;

protected:
	void drawSkin();
	void drawChildren();
	// Hands fresh fractions to a child that was made relative before it had a parent
	void computeRelative();

	Rect m_rect;
	Skin* m_skin;
	unsigned m_colour;
	unsigned char m_anchor;
	Layout* m_layout;
	float* m_relative;
	unsigned char m_flags;
	int m_templateCount; // wide enough for any number of parts a file can give
	Widget* m_parent;
	Widget* m_client;
	Root* m_root;
	String m_name;
	std::vector<Widget*> m_children;

private:
	friend class Root;
	Widget(const Widget&) = delete;
	Widget& operator=(const Widget&) = delete;
	Widget* createWidgetFromRoot(const char* templateName, const char* typeName, const char* widgetName, bool asType);
};

// For a widget named an underscore and one decimal digit, that digit; otherwise -1
int widgetIndexFromName(const Widget* widget);

template <class T> T* Widget::createWidget(const char* templateName, const char* widgetName) {
	Widget* w =
	    createWidgetFromRoot(templateName, T::staticName(), widgetName, T::staticType() != Widget::staticType());
	T* typed = cast<T>(w);
	if(!typed) {
		delete w;
		return nullptr;
	}
	add(typed);
	return typed;
}

} // namespace gui
