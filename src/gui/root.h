// Root: the GUI manager. Owns the root widget (and with it the widget tree), the skins and the
// templates; holds the name tables of fonts, skins, icon lists, templates and named widgets that
// the definition file fills; shares one renderer by reference count; and turns the host's
// per-step mouse and keyboard state into widget events. Pointer positions are window pixels,
// origin top left, y down; button masks have bit b-1 set for button b.
// While a button is held the hover widget does not change, so the widget that got the press
// also gets the moves and the release.
// Ownership: the root deletes every skin it ever held (also those replaced under their name,
// since widgets may still use them), its templates, and the fonts and icon lists its
// definition reader made; fonts and icon lists handed in with addFont and addIconList stay
// with the caller.
#pragma once

#include "base/src/hashmap.h"
#include "base/src/math.h"
#include "src/gui/widget.h"
#include <vector>

namespace base {
class XMLElement;
}

namespace gui {

class Font;
class Skin;
class IconList;
class Renderer;

// Sections a definition load takes: 1 widgets, 2 templates, 4 fonts and skins, 8 icon lists
class LoadMask {
public:
	enum : int { WIDGETS = 1, TEMPLATES = 2, SKINS = 4, ICONS = 8, ALL = 255 };
	LoadMask(int mask = ALL) : m_mask(mask) {}
	// True when the masks share a bit
	bool operator&(const LoadMask& o) const { return (m_mask & o.m_mask) != 0; }
	LoadMask operator~() const { return LoadMask(~m_mask); }
	int value() const { return m_mask; }

private:
	int m_mask;
};

class Root {
public:
	// Without a renderer the root makes its own
	Root(int width, int height, Renderer* renderer = nullptr);
	~Root();

	void mouseEvent(const Point& position, int buttons, int wheel);
	void keyEvent(int key, unsigned short character);
	void update() {}
	void draw();

	void setModifiers(bool a, bool b, bool c, bool d) {
		m_modifiers = (a ? 1 : 0) | (b ? 2 : 0) | (c ? 4 : 0) | (d ? 8 : 0);
	}
	void setModifiers(int modifiers) { m_modifiers = modifiers; }
	void resize(int width, int height);

	Widget* getRootWidget() const { return m_rootWidget; }
	Widget* getFocusWidget() const { return m_focus; }
	Widget* getHoverWidget() const { return m_hover; }
	const Point& getMousePosition() const { return m_mousePosition; }
	int getMouseButtons() const { return m_mouseButtons; }
	bool isChanged() const { return m_changed; }
	Renderer* getRenderer() const { return m_renderer; }
	void setRenderer(Renderer* renderer);

	// Null for names not in the table; never creates entries
	Font* getFont(const char* name) const { return m_fonts.get(name, nullptr); }
	Skin* getSkin(const char* name) const { return m_skins.get(name, nullptr); }
	IconList* getIconList(const char* name) const { return m_iconLists.get(name, nullptr); }
	Widget* getTemplate(const char* name) const { return m_templates.get(name, nullptr); }
	template <class T> T* getWidget(const char* name) const { return Widget::cast<T>(m_widgets.get(name, nullptr)); }

	std::vector<const char*> getFontNames() const { return mapKeys(m_fonts); }
	std::vector<const char*> getSkinNames() const { return mapKeys(m_skins); }
	std::vector<const char*> getIconListNames() const { return mapKeys(m_iconLists); }
	std::vector<const char*> getTemplateNames() const { return mapKeys(m_templates); }

	// A deep copy of a template, or a typeName widget on the skin of that name; unattached.
	// asType builds the copy as typeName rather than as the template's own type.
	Widget* createWidget(const char* templateName, const char* typeName, const char* widgetName, bool asType);
	template <class T> T* createWidget(const char* templateName, const char* widgetName = nullptr);

	// Takes ownership; deletes the template stored before under that name
	void addTemplate(const char* name, Widget* widget);
	// Stores a clone (built as typeName when given); the widget stays with the caller
	void addTemplate(const char* name, const Widget* widget, const char* typeName);

	// Store under a name, replacing an entry without deleting it
	void addFont(const char* name, Font* font) { m_fonts[name] = font; }
	void addSkin(const char* name, Skin* skin);
	void addIconList(const char* name, IconList* list) { m_iconLists[name] = list; }

	// Definition files. A null parent means the root widget; each returns the first top-level
	// widget built, or null.
	Widget* load(const char* file, Widget* parent = nullptr, LoadMask mask = LoadMask::ALL);
	Widget* loadString(const char* text, Widget* parent = nullptr, LoadMask mask = LoadMask::ALL);
	// The first widget element of the file, unattached and unregistered
	Widget* loadWidget(const char* file);
	Widget* parse(const base::XMLElement& element, Widget* parent = nullptr, LoadMask mask = LoadMask::ALL);
	Widget* parseWidget(const base::XMLElement& element, bool isTemplate);

private:
	friend class Widget;
	Root(const Root&) = delete;
	Root& operator=(const Root&) = delete;

	void parseFont(const base::XMLElement& e);
	void parseSkin(const base::XMLElement& e);
	void parseGeneratedImage(const base::XMLElement& e);
	void parseIconList(const base::XMLElement& e);
	void parseTemplate(const base::XMLElement& e);
	// Sets a new hover widget after a re-test at p
	void moveHover(const Point& p);

	Widget* m_focus;
	Widget* m_hover;
	Widget* m_rootWidget;
	int m_modifiers;
	Point m_mousePosition;
	int m_mouseButtons;
	bool m_changed;
	base::HashMap<Font*> m_fonts;
	base::HashMap<Skin*> m_skins;
	base::HashMap<IconList*> m_iconLists;
	base::HashMap<Widget*> m_templates;
	base::HashMap<Widget*> m_widgets;
	Renderer* m_renderer;
	std::vector<Skin*> m_replacedSkins;
	std::vector<Font*> m_ownedFonts;
	std::vector<IconList*> m_ownedIconLists;
};

// A widget that is not a T is deleted rather than handed back as null and lost
template <class T> T* Root::createWidget(const char* templateName, const char* widgetName) {
	Widget* w = createWidget(templateName, T::staticName(), widgetName, T::staticType() != Widget::staticType());
	T* typed = Widget::cast<T>(w);
	if(!typed) delete w;
	return typed;
}

// Value readers of the definition file
// "x y w h"; (0, 0, 42, 20) when the text holds no number
Rect parseRect(const char* text);
// "x y"; missing values 0
Point parsePoint(const char* text);
// normal/highlight/pressed/disabled (first found) plus 4 for "selected"; -1 when none
int parseSkinState(const char* text);

} // namespace gui
