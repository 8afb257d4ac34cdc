// Combobox: a face showing the chosen item's text ("_text": a Label, Button or Textbox) and
// icon ("_icon"), with a drop-down Listbox ("_list"). The drop-down shares the combo box's
// items from its first opening on and, while open, sits in the root widget so that it draws
// above everything else. The opener is "_button", or the combo box's client without one.
#pragma once

#include "src/gui/itemlist.h"
#include "src/gui/widget.h"

namespace gui {

class Listbox;
class Icon;
class IconList;
class Textbox;

class Combobox : public Widget, public ItemList {
public:
	WIDGET_TYPE(Combobox, Widget)
	Delegate<void(Combobox*, int)> eventSelected;        // an item was picked from the list
	Delegate<void(Combobox*, const char*)> eventChanged; // the text box part was edited
	Delegate<void(Combobox*)> eventSubmit;               // Enter in the text box part

	Combobox(const Rect& rect, Skin* skin);
	~Combobox() override;

	void setPosition(int x, int y) override;
	using Widget::setPosition;
	void setVisible(bool visible) override;
	Widget* clone(const char* typeName = nullptr) const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onLoseFocus() override;

	// Selects that item alone and shows its text and icon; an index past the end clears them.
	// Fires no event.
	void selectItem(unsigned index);
	void setText(const char* text);
	// Null without a label or text box part
	const char* getText() const;
	void setIconList(IconList* list);
	IconList* getIconList() const;
	void showList();
	void hideList();
	bool isListVisible() const;
	Listbox* getList() const { return m_list; }

protected:
	void onItemsChanged() override;
	void toggleList(Widget*, const Point&, int);
	void onListSelected(Listbox*, int index);
	void onListMouseUp(Widget*, const Point&, int);
	void onFocusLost(Widget*);
	void onTextChanged(Textbox*, const char* text);
	void onTextSubmit(Textbox*);

	Listbox* m_list;
	Icon* m_iconPart;
	Widget* m_textPart;
};

} // namespace gui
