/*
 * Implements push buttons and checkboxes on top of Label. Button draws its skin in the current
 * state before Label draws the caption, and forwards caption and icon calls to the "_text" and
 * "_icon" template parts when the template supplies them, falling back to Label's own caption.
 * Checkbox keeps Button's drawing and parts but replaces its mouse handling so that a release
 * flips the selected flag instead of firing eventPressed.
 */
#include "src/gui/button.h"
#include "base/src/input.h"
#include "src/gui/icon.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include <cstdlib>

namespace gui {

Button::Button(const Rect& rect, Skin* skin, const char* caption) : Label(rect, skin, caption) {
	// These flags replace whatever Label's constructor set.
	m_flags = VISIBLE | ENABLED | TANGIBLE;
	m_colour = 0xFFFFFFFFu;
}

Button::~Button() {}

void Button::draw() {
	if(!isVisible()) return;
	// The skin is drawn only when a skin, a root and a renderer all exist; the label then draws
	// over it.
	if(m_skin && m_root && m_root->getRenderer())
		m_root->getRenderer()->drawSkin(m_skin, m_rect, m_colour, getState(), nullptr);
	Label::draw();
}

void Button::initialise(Root* root, const PropertyMap& properties) {
	Label::initialise(root, properties);
	// The icon part is initialised with the same properties as the button itself.
	if(Icon* icon = getTemplatePart<Icon>("_icon")) icon->initialise(root, properties);
}

void Button::onMouseButton(const Point& p, int pressed, int released) {
	Widget::onMouseButton(p, pressed, released);
	// The base handling runs first; the event then needs focus, a release of button 1 and a point
	// inside the rect, and the pressed value is not checked.
	if(hasFocus() && released == 1 && eventPressed && m_rect.contains(p)) eventPressed(this);
}

void Button::setCaption(const char* caption) {
	if(Label* text = getTemplatePart<Label>("_text"))
		text->setCaption(caption);
	else
		Label::setCaption(caption);
}

const char* Button::getCaption() const {
	if(const Label* text = getTemplatePart<Label>("_text")) return text->getCaption();
	return Label::getCaption();
}

void Button::setIcon(IconList* list, int index) {
	if(Icon* icon = getTemplatePart<Icon>("_icon")) icon->setIcon(list, index);
}

void Button::setIcon(int index) {
	if(Icon* icon = getTemplatePart<Icon>("_icon")) icon->setIcon(index);
}

void Button::setIcon(const char* name) {
	if(Icon* icon = getTemplatePart<Icon>("_icon")) icon->setIcon(name);
}

void Button::setIconColour(unsigned rgb, float alpha) {
	if(Icon* icon = getTemplatePart<Icon>("_icon")) icon->setColour(rgb, alpha);
}

int Button::getIcon() const {
	const Icon* icon = getTemplatePart<Icon>("_icon");
	return icon ? icon->getIcon() : 0;
}

Checkbox::Checkbox(const Rect& rect, Skin* skin, const char* caption) : Button(rect, skin, caption) {}

Checkbox::~Checkbox() {}

void Checkbox::initialise(Root* root, const PropertyMap& properties) {
	Button::initialise(root, properties);
	if(const char* v = properties.get("checked", nullptr)) {
		// A zero or non-numeric value leaves the state as it was rather than clearing it.
		if(atoi(v) != 0) setSelected(true);
	}
}

void Checkbox::toggle() {
	m_flags ^= SELECTED;
	if(eventToggled) eventToggled(this);
}

void Checkbox::onMouseButton(const Point& p, int pressed, int released) {
	// This does not call Button's handler, so eventPressed never fires for a checkbox, and the
	// release point is not tested against the rect.
	if(hasFocus() && released == 1) toggle();
	Widget::onMouseButton(p, pressed, released);
}

void Checkbox::onKey(int key, unsigned short, int) {
	// Other keys are swallowed here because the base onKey is not called.
	if(hasFocus() && key == KEY_SPACE) toggle();
}

} // namespace gui
