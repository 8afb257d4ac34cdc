// Reading the GUI definition file: fonts, skins, generated images, icon lists, templates and
// widgets, in document order, into a Root. The reader never stops early: each problem is one
// log line and the element or attribute is skipped or defaulted.
#include "base/src/log.h"
#include "base/src/xml.h"
#include "src/gui/font.h"
#include "src/gui/iconlist.h"
#include "src/gui/layout.h"
#include "src/gui/registry.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include <cstdio>
#include <cstring>

namespace gui {

// Coordinates from a file are kept well inside the int range, so that sums of positions and
// sizes can never overflow
static const long COORDINATE_LIMIT = 1 << 24;
// Caps at 16777216 either way, so 10000000000 read from a file becomes 16777216.
static int clampCoordinate(long v) {
	return (int)(v < -COORDINATE_LIMIT ? -COORDINATE_LIMIT : v > COORDINATE_LIMIT ? COORDINATE_LIMIT : v);
}

// Numbers missing from the text keep their defaults: "10 20" gives a rectangle at 10,20 sized 42
// by 20, and no text gives 0,0,42,20.
Rect parseRect(const char* text) {
	long values[4] = {0, 0, 42, 20};
	parseValues<long>(text, 4, values);
	return Rect(clampCoordinate(values[0]), clampCoordinate(values[1]), clampCoordinate(values[2]),
	            clampCoordinate(values[3]));
}

Point parsePoint(const char* text) {
	long values[2] = {0, 0};
	parseValues<long>(text, 2, values);
	return Point(clampCoordinate(values[0]), clampCoordinate(values[1]));
}

// Names are found as substrings in the order normal, highlight, pressed, disabled, and the first
// match wins; "selected" adds 4. So "highlight selected" gives 5, "selected" alone 4, and text
// naming none gives -1.
int parseSkinState(const char* text) {
	if(!text) return -1;
	static const char* const names[] = {"normal", "highlight", "pressed", "disabled"};
	int state = -1;
	for(int i = 0; i < 4 && state < 0; ++i) {
		if(strstr(text, names[i])) state = i;
	}
	if(strstr(text, "selected")) state = state < 0 ? 4 : state + 4;
	return state;
}

// A TAG of that name; text and comment nodes never match
static bool isElement(const base::XMLElement& e, const char* name) { return e.type() == base::XML::TAG && e == name; }

// Colours of skin states and widgets are always opaque
static unsigned opaque(unsigned colour) { return colour | 0xff000000u; }

// A null file is logged as an empty name and yields null.
Widget* Root::load(const char* file, Widget* parent, LoadMask mask) {
	logPrint("Loading gui %s\n", file ? file : "");
	if(!file) return nullptr;
	const base::XML xml = base::XML::load(file);
	return parse(xml.getRoot(), parent, mask);
}

Widget* Root::loadString(const char* text, Widget* parent, LoadMask mask) {
	logPrint("Loading gui\n");
	if(!text) return nullptr;
	const base::XML xml = base::XML::parse(text);
	return parse(xml.getRoot(), parent, mask);
}

// Builds only the first widget element under the document root. The widget is attached to no
// parent, and the document's fonts, skins and templates are ignored. Returns null when there is no
// such element.
Widget* Root::loadWidget(const char* file) {
	if(!file) return nullptr;
	const base::XML xml = base::XML::load(file);
	const base::XMLElement& e = xml.getRoot().child("widget");
	if(!e.name()) return nullptr;
	return parseWidget(e, false);
}

// Returns the first widget built, or null when the element has no name or no widget was made.
// Fonts and skins need SKINS in the mask, but generated images are always read.
Widget* Root::parse(const base::XMLElement& element, Widget* parent, LoadMask mask) {
	Widget* target = parent ? parent : m_rootWidget;
	if(!element.name()) return nullptr;
	const Point targetSize = target->getSize();
	const Point size(clampCoordinate(element.attribute("width", targetSize.x)),
	                 clampCoordinate(element.attribute("height", targetSize.y)));

	// Content designed for another size is built at that size, then resized to the target so
	// that anchors and relative geometry adapt
	Widget* real = nullptr;
	if(size != targetSize) {
		real = target;
		target = new Widget(Rect(0, 0, size.x, size.y), nullptr);
	}

	Widget* first = nullptr;
	for(const base::XMLElement& e : element) {
		if(isElement(e, "font")) {
			if(mask & LoadMask::SKINS) parseFont(e);
		} else if(isElement(e, "skin")) {
			if(mask & LoadMask::SKINS) parseSkin(e);
		} else if(isElement(e, "genimage")) {
			parseGeneratedImage(e);
		} else if(isElement(e, "iconlist")) {
			if(mask & LoadMask::ICONS) parseIconList(e);
		} else if(isElement(e, "template")) {
			if(mask & LoadMask::TEMPLATES) parseTemplate(e);
		} else if(isElement(e, "widget")) {
			if(!(mask & LoadMask::WIDGETS)) continue;
			// Names enter the named-widget table when the widget is attached under this root
			if(Widget* w = parseWidget(e, false)) {
				if(!first) first = w;
				target->add(w);
			}
		}
	}

	// The temporary widget is resized to the real target before its children move, so anchored
	// children adapt. Children are taken from the front, which keeps their order, and the emptied
	// temporary widget is deleted.
	if(real) {
		target->setSize(real->getSize());
		while(target->getChildCount() > 0) real->add(target->getChild(0));
		delete target;
	}
	return first;
}

// Without a source, the name is also used as the source. The font goes into m_ownedFonts as well
// as under its name.
void Root::parseFont(const base::XMLElement& e) {
	const char* name = e.attribute("name", "");
	const char* source = e.attribute("source", name);
	const int size = e.attribute("size", 16);
	logPrint("new Font %s (%s, %d)\n", name, source, size);
	Font* font = new Font(source, size);
	m_ownedFonts.push_back(font);
	addFont(name, font);
}

void Root::parseSkin(const base::XMLElement& e) {
	const char* name = e.attribute("name", "");
	const char* inherit = e.attribute("inherit", "");
	Skin* skin = nullptr;
	// A missing inherited skin is logged, and the new skin starts empty instead.
	if(inherit[0]) {
		if(const Skin* base = getSkin(inherit))
			skin = new Skin(*base);
		else
			logPrint("Skin '%s' not found when creating '%s'\n", inherit, name);
	}
	if(!skin) skin = new Skin(0);

	for(const base::XMLElement& c : e) {
		if(isElement(c, "state")) {
			const char* stateName = c.attribute("name", "normal");
			const int n = parseSkinState(stateName);
			if(n < 0) {
				logPrint("Error: Invalid skin state: %s\n", stateName);
				continue;
			}
			// Before the first state is set, state 0 is set with colour 0, so a file that defines
			// only other states still has a state 0.
			if(skin->getStateCount() == 0) {
				Skin::State zero;
				zero.m_colour = 0;
				skin->setState(0, zero);
			}
			Skin::State state = skin->getState(n);
			// Each value starts from the current state, so an attribute overrides only the numbers
			// it gives: coord "4 8" moves the rectangle and keeps its size. This is how an
			// inherited skin is adjusted.
			int coord[4] = {state.m_rect.x, state.m_rect.y, state.m_rect.w, state.m_rect.h};
			parseValues<int>(c.attribute("coord"), 4, coord);
			state.m_rect = Rect(coord[0], coord[1], coord[2], coord[3]);
			int offset[2] = {state.m_offset.x, state.m_offset.y};
			parseValues<int>(c.attribute("offset"), 2, offset);
			state.m_offset = Point(offset[0], offset[1]);
			short border[4] = {state.m_border.left, state.m_border.top, state.m_border.right, state.m_border.bottom};
			parseValues<short>(c.attribute("border"), 4, border);
			state.m_border = Skin::Border(border[0], border[1], border[2], border[3]);
			// The normal state defaults to white and other states keep their colour. The alpha
			// byte is then forced, so 0x336699 becomes 0xff336699.
			state.m_colour = opaque(c.attribute("colour", n == 0 ? 0xffffffu : state.m_colour));
			skin->setState(n, state);
		} else if(isElement(c, "font")) {
			Font* font = getFont(c.attribute("name", ""));
			const int size = c.attribute("size", 18);
			const char* align = c.attribute("align", "");
			static const char* const horizontal[] = {"left", "right", "centre"};
			static const char* const vertical[] = {"top", "bottom", "middle"};
			// Flags are left 1, right 2, centre 3 and top 4, bottom 8, middle 12. On each axis the
			// last name in that order that is found wins, so "right middle" gives 14 and no align
			// gives 5.
			int h = 1, v = 4;
			for(int i = 0; i < 3; ++i) {
				if(strstr(align, horizontal[i])) h = i + 1;
				if(strstr(align, vertical[i])) v = (i + 1) * 4;
			}
			skin->setFont(font, size, h | v);
		} else if(isElement(c, "image")) {
			const char* file = c.attribute("file", "");
			const int index = m_renderer->findOrLoadImage(file);
			if(index < 0) logPrint("Failed to load image '%s' for skin '%s'\n", file, name);
			skin->setImage(index);
		} else if(isElement(c, "generate")) {
			// Selected colours default to the unselected ones.
			const unsigned line = c.attribute("line", 0xffffffu);
			const unsigned back = c.attribute("back", 0xffffffu);
			const unsigned selLine = c.attribute("selline", line);
			const unsigned selBack = c.attribute("selback", back);
			const char* states = c.attribute("states", "");
			const bool selected = strstr(states, "selected");
			// Selected states point into the rows below the first eight, so the image needs
			// them even when their colours repeat the others
			skin->setImage(m_renderer->getAutoImage(line, back, selLine, selBack, selected));
			const Skin::Border border(2);
			// State 0 is always set, so the first cell serves when "normal" is not listed. Each
			// listed state i takes the 4 by 4 cell at x (i&1)*4, y (i&2)*2, for example pressed at
			// 0,4. Its selected twin sits 8 pixels lower.
			skin->setState(0, Rect(0, 0, 4, 4), border, 0xffffffff, Point());
			static const char* const names[] = {"normal", "highlight", "pressed", "disabled"};
			for(int i = 0; i < 4; ++i) {
				if(!strstr(states, names[i])) continue;
				skin->setState(i, Rect((i & 1) * 4, (i & 2) * 2, 4, 4), border, 0xffffffff, Point());
				if(selected)
					skin->setState(i + 4, Rect((i & 1) * 4, 8 + (i & 2) * 2, 4, 4), border, 0xffffffff, Point());
			}
		}
	}
	// A skin with no states still gets an empty state 0.
	if(skin->getStateCount() == 0) skin->setState(0, Rect(0, 0, 0, 0), Skin::Border(0), 0xffffffff, Point());
	// Widgets built earlier keep the skin they were given, so a replaced skin stays alive
	addSkin(name, skin);
}

// Defaults are radius 0, core 2 by 2 and line width 1. Corner names are substrings, so "tl br"
// styles two corners, and an unknown style is square. Any state of 4 or more marks the image as
// selected.
void Root::parseGeneratedImage(const base::XMLElement& e) {
	GeneratedImageDesc desc;
	desc.radius = e.attribute("radius", 0);
	desc.core = parsePoint(e.attribute("core", "2 2"));
	desc.lineWidth = e.attribute("line", 1);
	bool selected = false;
	static const char* const corners[] = {"tl", "tr", "bl", "br"};
	static const char* const styles[] = {"square", "round", "chamfer"};
	for(const base::XMLElement& c : e) {
		if(isElement(c, "glyph"))
			desc.glyphSize = c.attribute("size", 16);
		else if(isElement(c, "corner")) {
			const char* cornerName = c.attribute("name", "");
			const CornerStyle style = (CornerStyle)indexOfName(c.attribute("style", ""), styles, SQUARE);
			for(int i = 0; i < 4; ++i) {
				if(strstr(cornerName, corners[i])) desc.corners[i] = style;
			}
		} else if(isElement(c, "state")) {
			const char* stateName = c.attribute("name", "normal");
			const int n = parseSkinState(stateName);
			if(n < 0) {
				logPrint("Error: Invalid skin state: %s\n", stateName);
				continue;
			}
			desc.states[n].back = c.attribute("back", 0u);
			desc.states[n].line = c.attribute("line", 0u);
			if(n >= 4) selected = true;
		}
	}
	desc.selected = selected;
	m_renderer->generateImage(e.attribute("name", "generated"), desc);
}

// An icon list already known by this name is extended: named icons already in it get their
// rectangle replaced, and the rest are appended. A new list is also kept in m_ownedIconLists.
void Root::parseIconList(const base::XMLElement& e) {
	const char* name = e.attribute("name", "");
	IconList* list = getIconList(name);
	const bool existing = list != nullptr;
	if(!list) {
		list = new IconList();
		m_ownedIconLists.push_back(list);
	}
	for(const base::XMLElement& c : e) {
		if(isElement(c, "icon")) {
			const char* iconName = c.attribute("name", "");
			const Rect r = parseRect(c.attribute("rect"));
			const int index = existing && iconName[0] ? list->find(iconName) : -1;
			if(index >= 0)
				list->setRect(index, r);
			else
				list->add(iconName, r);
		} else if(isElement(c, "image")) {
			const char* file = c.attribute("file", "");
			const int index = m_renderer->findOrLoadImage(file);
			if(index < 0) logPrint("Failed to load image '%s' for icon set '%s'\n", file, name);
			list->setImage(index);
		}
	}
	addIconList(name, list);
}

// A template without a name is deleted. A template reusing a name deletes the one it replaces.
void Root::parseTemplate(const base::XMLElement& e) {
	Widget* w = parseWidget(e, true);
	if(!w) {
		logPrint("Failed to load template %s\n", e.attribute("name", ""));
		return;
	}
	if(w->getName().empty()) {
		logPrint("Error: Template has no name\n");
		delete w;
		return;
	}
	// Only the template's top widget loses the template flag; its descendants were built with it
	// set.
	w->m_flags &= ~Widget::TEMPLATE;
	const char* name = w->getName();
	if(Widget* old = getTemplate(name)) {
		logPrint("Replacing template %s\n", name);
		delete old;
	}
	m_templates[name] = w;
}

// Returns null only when a named template is missing. An unregistered class falls back to the
// template's class, or to plain Widget when there is no template.
Widget* Root::parseWidget(const base::XMLElement& e, bool isTemplate) {
	const char* typeName = e.attribute("class", "Widget");
	const char* skinName = e.attribute("skin", "default");
	const char* templateName = e.attribute("template", "");
	const Rect r = parseRect(e.attribute("rect"));
	const bool unregistered = !widgetFactories.contains(typeName);

	Widget* w = nullptr;
	if(templateName[0]) {
		const Widget* t = getTemplate(templateName);
		if(!t) {
			logPrint("Error: Can't find template '%s'\n", templateName);
			return nullptr;
		}
		if(unregistered)
			logPrint("Warning: Widget type %s not registered. Using %s as fallback\n", typeName, t->getTypeName());
		// Without a class attribute, or with an unregistered one, the clone keeps the template's
		// class; otherwise it takes the named class.
		if(!e.hasAttribute("class") || unregistered) typeName = t->getTypeName();
		if(strcmp(typeName, t->getTypeName()) != 0) logPrint("Changing type %s -> %s\n", t->getTypeName(), typeName);
		w = t->clone(typeName);
		// The parsed rectangle always replaces the template's, so leaving out rect gives 0,0 sized
		// 42 by 20.
		w->setPosition(r.x, r.y);
		w->setSize(r.w, r.h);
		if(e.hasAttribute("skin")) {
			if(Skin* skin = getSkin(skinName)) w->setSkin(skin);
		}
		if(isTemplate)
			w->m_flags |= Widget::TEMPLATE;
		else
			w->m_flags &= ~Widget::TEMPLATE;
	} else {
		// A missing skin is logged, but the widget is still built with a null skin.
		Skin* skin = getSkin(skinName);
		if(!skin) logPrint("Error: Skin %s undefined for %s '%s'\n", skinName, typeName, e.attribute("name", ""));
		if(unregistered) {
			logPrint("Warning: Widget type %s not registered. Using %s as fallback\n", typeName, "Widget");
			w = new Widget(r, skin);
		} else
			w = createRegisteredWidget(typeName, r, skin);
		if(isTemplate) w->m_flags |= Widget::TEMPLATE;
	}

	w->setName(e.attribute("name", ""));
	if(e.hasAttribute("anchor")) w->setAnchor(e.attribute("anchor", ""));
	if(e.attribute("relative", 0)) w->setRelative(true);
	if(e.attribute("inheritstate", 0)) w->setInheritState(true);
	if(!e.attribute("visible", 1)) w->setVisible(false);
	if(!e.attribute("enabled", 1)) w->setEnabled(false);
	if(e.attribute("autosize", 0)) w->setAutosize(true);
	if(e.hasAttribute("tangible")) w->setTangible(e.attribute("tangible", 1) != 0, w->isChildrenTangible());
	if(e.hasAttribute("colour")) w->setColour(e.attribute("colour", 0xffffffu), 1.0f);
	if(e.hasAttribute("alpha")) w->setAlpha(e.attribute("alpha", 1.0f));

	// Item properties are named by their index; "count" holds the index of the last item. The
	// texts point into the document and live until initialise returns.
	PropertyMap properties(8);
	// Element attributes go in first, and property children override them. Items fill keys "0",
	// "1" and so on, so three items give keys 0 to 2 and a "count" of "2".
	for(base::XMLElement::attribute_iterator a = e.attributeBegin(); a != e.attributeEnd(); ++a)
		properties[a->key] = a->value.c_str();
	char countText[16];
	int items = 0;
	for(const base::XMLElement& c : e) {
		if(isElement(c, "property")) {
			for(base::XMLElement::attribute_iterator a = c.attributeBegin(); a != c.attributeEnd(); ++a)
				properties[a->key] = a->value.c_str();
		} else if(isElement(c, "item")) {
			const char* text = c.text();
			if(!text) text = c.attribute("text", "");
			char key[16];
			snprintf(key, sizeof(key), "%d", items);
			properties[key] = text;
			snprintf(countText, sizeof(countText), "%d", items);
			properties["count"] = countText;
			++items;
		}
	}

	// Children are built before initialise, so the widget can find its template parts among them.
	for(const base::XMLElement& c : e) {
		if(!isElement(c, "widget")) continue;
		if(Widget* child = parseWidget(c, isTemplate)) w->add(child);
	}

	w->initialise(this, properties);

	// An unknown layout name is logged, and null is still passed to setLayout.
	if(e.hasAttribute("layout")) {
		const char* layoutName = e.attribute("layout", "");
		Layout* layout = createLayout(layoutName, e.attribute("margin", 0), e.attribute("spacing", 0));
		if(!layout) logPrint("Error: Layout '%s' undefined\n", layoutName);
		w->setLayout(layout);
	}
	// Only plain Widget instances may lack a skin without an error.
	if(!w->getSkin() && w->getType() != Widget::staticType()) {
		logPrint("Error: widget '%s' [%s] has no skin\n", w->getName().c_str(), w->getTypeName());
	}
	return w;
}

} // namespace gui
