/*
 * Runs a drop-down chooser: initialise finds the list, text, icon and opener parts and binds their
 * events to the handlers here. Opening moves the list into the root widget at the same screen spot
 * and sizes it to the items; closing hides it and hands it back to the combo box at the same
 * offset. Picking a row selects that item, shows its text and icon and fires eventSelected. A
 * mouse-up on the list, or focus lost while the list lacks it, closes the list, and editing a text
 * box part clears the selection.
 */
#include "src/gui/combobox.h"
#include "src/gui/icon.h"
#include "src/gui/label.h"
#include "src/gui/listbox.h"
#include "src/gui/root.h"
#include "src/gui/textbox.h"

namespace gui {

Combobox::Combobox(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_list(nullptr), m_iconPart(nullptr), m_textPart(nullptr) {}

Combobox::~Combobox() {
	// An open drop-down belongs to the root widget, which may itself be tearing down its
	// children right now; taking the list out of it here would disturb that walk. So the list
	// stays there, hidden, keeping its own share of the items, and goes with the root widget.
	if(m_list && m_list->getParent() != this) {
		m_list->setVisible(false);
		// It outlives this combo box, so it must not call back into it
		m_list->eventSelected.unbind();
		m_list->eventMouseUp.unbind();
		m_list->eventLostFocus.unbind();
	}
}

void Combobox::initialise(Root* root, const PropertyMap& properties) {
	m_list = getTemplatePart<Listbox>("_list");
	if(m_list) {
		m_list->setMultiSelect(false);
		m_list->eventSelected.bind(this, &Combobox::onListSelected);
		m_list->eventMouseUp.bind(this, &Combobox::onListMouseUp);
		m_list->eventLostFocus.bind(this, &Combobox::onFocusLost);
		m_list->setVisible(false);
	}
	m_textPart = findTemplatePart("_text");
	m_iconPart = getTemplatePart<Icon>("_icon");
	const char* iconList = properties.get("iconlist", nullptr);
	if(iconList && root) setIconList(root->getIconList(iconList));

	if(Textbox* textbox = cast<Textbox>(m_textPart)) {
		textbox->eventChanged.bind(this, &Combobox::onTextChanged);
		textbox->eventSubmit.bind(this, &Combobox::onTextSubmit);
		textbox->setText(properties.get("text", ""));
	}

	Widget* opener = findTemplatePart("_button");
	// Without a "_button" part, a press anywhere on the client opens or closes the list.
	if(!opener) opener = m_client;
	opener->eventMouseDown.bind(this, &Combobox::toggleList);
	opener->eventLostFocus.bind(this, &Combobox::onFocusLost);

	addItems(properties);
}

bool Combobox::isListVisible() const { return m_list && m_list->isVisible(); }

void Combobox::showList() {
	if(!m_list || !m_root) return;
	m_list->shareItems(this);
	// Read before the list changes parent, so that it keeps its place on screen.
	const Point p = m_list->getAbsolutePosition();
	Widget* top = m_root->getRootWidget();
	top->add(m_list);
	m_list->setPosition(p - top->getAbsolutePosition());

	// Height is items times row height, 20 when empty, at most 800 and at most the root widget's
	// height less the list's absolute top. For example, 50 rows of 20 give 1000, cut to 800; with
	// a 600-high root and the list at 450, it becomes 150.
	int h = (int)getItemCount() * m_list->getRowHeight();
	if(h == 0) h = 20;
	if(h > 800) h = 800;
	const int room = top->getSize().y - p.y;
	if(h > room) h = room;
	m_list->setSize(m_list->getSize().x, h);
	m_list->setVisible(true);
}

void Combobox::hideList() {
	if(!m_list) return;
	m_list->setVisible(false);
	// A combo box that is itself the root widget never moved its list.
	if(m_root && m_list->getParent() == m_root->getRootWidget() && m_root->getRootWidget() != this) {
		const Point relative = m_list->getAbsolutePosition() - getAbsolutePosition();
		m_root->getRootWidget()->remove(m_list);
		add(m_list);
		m_list->setPosition(relative);
	}
}

void Combobox::toggleList(Widget*, const Point&, int) {
	if(isListVisible())
		hideList();
	else
		showList();
}

void Combobox::onListSelected(Listbox*, int index) {
	selectItem(index);
	if(eventSelected) eventSelected(this, index);
}

void Combobox::onListMouseUp(Widget*, const Point&, int) { hideList(); }

void Combobox::onFocusLost(Widget*) {
	// Focus passing into the list itself must not close it before the click there selects a row.
	if(m_list && !m_list->hasFocus()) hideList();
}

void Combobox::onLoseFocus() {
	if(m_list && !m_list->hasFocus()) hideList();
	Widget::onLoseFocus();
}

void Combobox::onTextChanged(Textbox*, const char* text) {
	// Typed text no longer matches a chosen item, so the list closes and the selection is dropped.
	hideList();
	clearSelection();
	if(eventChanged) eventChanged(this, text);
}

void Combobox::onTextSubmit(Textbox*) {
	if(eventSubmit) eventSubmit(this);
}

void Combobox::selectItem(unsigned index) {
	ItemList::selectItem(index, true);
	if(getSelectionCount() > 0) {
		setText(getSelectedName(0));
		if(m_iconPart) m_iconPart->setIcon(getSelectedIcon(0));
	} else {
		setText("");
		if(m_iconPart) m_iconPart->setIcon(-1);
	}
}

void Combobox::setText(const char* text) {
	if(Label* label = cast<Label>(m_textPart))
		label->setCaption(text);
	else if(Textbox* textbox = cast<Textbox>(m_textPart))
		textbox->setText(text);
}

const char* Combobox::getText() const {
	if(Label* label = cast<Label>(m_textPart)) return label->getCaption();
	if(Textbox* textbox = cast<Textbox>(m_textPart)) return textbox->getText();
	return nullptr;
}

void Combobox::setIconList(IconList* list) {
	if(m_iconPart) m_iconPart->setIcon(list, 0);
	if(m_list) m_list->setIconList(list);
}

IconList* Combobox::getIconList() const {
	if(m_iconPart && m_iconPart->getIconList()) return m_iconPart->getIconList();
	return m_list ? m_list->getIconList() : nullptr;
}

void Combobox::setPosition(int x, int y) {
	// An open list sits in the root widget and would not follow the move, so it is closed first.
	hideList();
	Widget::setPosition(x, y);
}

void Combobox::setVisible(bool visible) {
	Widget::setVisible(visible);
	hideList();
}

void Combobox::onItemsChanged() {
	if(m_list) m_list->updateScroll();
}

Widget* Combobox::clone(const char* typeName) const {
	Widget* copy = Widget::clone(typeName);
	Combobox* combo = cast<Combobox>(copy);
	// Items are added to the copy one by one, with each item's name, data and icon.
	if(combo)
		for(unsigned i = 0; i < getItemCount(); ++i) combo->addItem(getItemName(i), getItemData(i), getItemIcon(i));
	return copy;
}

} // namespace gui
