/*
 * Draws one icon cut from an icon list, or a whole renderer image, inside the widget rectangle,
 * shifted by the skin offset of the current state. Settings come from definition properties in
 * initialise. Every setter ends in updateAutosize, which, when autosize is on, resizes the widget
 * to the icon rectangle or the image size. Nothing is drawn until the widget has a root with a
 * renderer.
 */
#include "src/gui/icon.h"
#include "base/src/log.h"
#include "src/gui/iconlist.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include <cstdlib>

namespace gui {

namespace {
	// The widget rectangle shifted by the skin offset of its current state
	Rect stateRect(const Rect& rect, Skin* skin, int state) {
		Rect r = rect;
		// Without a skin, or with a skin that has no states, the rectangle is used as it is.
		if(skin && skin->getStateCount() > 0) {
			const Point& o = skin->getState(state).m_offset;
			r.x += o.x;
			r.y += o.y;
		}
		return r;
	}
} // namespace

Icon::Icon(const Rect& rect, Skin* skin) : Widget(rect, skin), m_iconList(nullptr), m_icon(0), m_angle(0) {
	// Replaces the base flags outright, unlike Image, which adds to them.
	m_flags = VISIBLE | ENABLED | INHERIT_STATE;
}

Icon::~Icon() {}

void Icon::draw() {
	// Any missing piece skips the children too, not only the icon.
	if(!isVisible() || !m_iconList || !m_root || !m_root->getRenderer()) return;
	const Rect r = stateRect(m_rect, m_skin, getState());
	m_root->getRenderer()->drawIcon(m_iconList, m_icon, r, m_angle, m_colour);
	drawChildren();
}

Widget* Icon::clone(const char* typeName) const {
	Widget* w = Widget::clone(typeName);
	if(Icon* icon = cast<Icon>(w)) {
		icon->m_iconList = m_iconList;
		icon->m_icon = m_icon;
	}
	return w;
}

void Icon::initialise(Root* root, const PropertyMap& properties) {
	// Read before "icon" so that a name is looked up in the list just set.
	if(const char* v = properties.get("iconlist", nullptr)) {
		if(root) m_iconList = root->getIconList(v);
	}
	if(const char* v = properties.get("icon", nullptr)) {
		char* end;
		const long index = strtol(v, &end, 10);
		// Any leading digits count as an index: "12abc" gives 12, while a value with no leading
		// digits is looked up by name.
		if(end != v)
			setIcon((int)index);
		else
			setIcon(v);
	}
	if(const char* v = properties.get("angle", nullptr)) m_angle = (float)atof(v);
}

void Icon::updateAutosize() {
	// getRect does not check its index, so the range is checked here.
	if(!isAutosize() || !m_iconList || m_icon < 0 || m_icon >= m_iconList->size()) return;
	resizeAnchored(m_iconList->getRect(m_icon).size());
}

void Icon::setIcon(IconList* list, int index) {
	m_iconList = list;
	m_icon = index;
	updateAutosize();
}

void Icon::setIcon(int index) {
	m_icon = index;
	updateAutosize();
}

void Icon::setIcon(const char* name) {
	if(m_iconList) m_icon = name ? m_iconList->find(name) : -1;
	if(m_icon < 0) logPrint("Error: Icon %s not found\n", name ? name : "(null)");
	updateAutosize();
}

Image::Image(const Rect& rect, Skin* skin) : Widget(rect, skin), m_image(-1), m_angle(0) { m_flags |= INHERIT_STATE; }

Image::~Image() {}

void Image::draw() {
	if(!isVisible() || !m_root || !m_root->getRenderer()) return;
	const Rect r = stateRect(m_rect, m_skin, getState());
	// The top byte of the colour is the opacity: 0x80 gives 128 / 255, about 0.5.
	m_root->getRenderer()->drawImage(m_image, r, m_angle, m_colour, (m_colour >> 24) / 255.0f);
	drawChildren();
}

Widget* Image::clone(const char* typeName) const {
	Widget* w = Widget::clone(typeName);
	if(Image* image = cast<Image>(w)) {
		image->m_image = m_image;
		image->m_colour = m_colour;
	}
	return w;
}

void Image::initialise(Root* root, const PropertyMap& properties) {
	if(const char* v = properties.get("angle", nullptr)) m_angle = (float)atof(v);
	if(const char* v = properties.get("image", nullptr)) {
		if(root && root->getRenderer()) {
			Renderer* renderer = root->getRenderer();
			const int index = renderer->findOrLoadImage(v);
			setImage(index);
			// setImage's own autosize goes through m_root; this resize uses the root argument, so
			// it also works while m_root is null.
			if(isAutosize() && index >= 0) resizeAnchored(renderer->getImageSize(index));
		}
	}
}

void Image::updateAutosize() {
	if(!isAutosize() || m_image < 0 || !m_root || !m_root->getRenderer()) return;
	resizeAnchored(m_root->getRenderer()->getImageSize(m_image));
}

void Image::setImage(int index) {
	m_image = index;
	updateAutosize();
}

void Image::setImage(const char* name) {
	int index = -1;
	if(name && m_root && m_root->getRenderer()) {
		index = m_root->getRenderer()->findOrLoadImage(name);
	}
	setImage(index);
}

} // namespace gui
