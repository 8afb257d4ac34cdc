// TabbedPane: pages of which one is shown, with one tab button per page in a tab strip.
// Pages are the public children of the page container (the "_client" part, or the pane);
// tabs are clones of the hidden "_tab" button and template parts of the "_tabstrip" part,
// placed side by side from the template's place. After a tab is selected the pane's public
// children are those of the current page. Indices outside the pages never fail.
#pragma once

#include "src/gui/widget.h"

namespace gui {

class Button;

class TabbedPane : public Widget {
public:
	WIDGET_TYPE(TabbedPane, Widget)

	Delegate<void(TabbedPane*)> eventTabChanged; // after the selected tab changed

	TabbedPane(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;
	// After initialise every added child becomes a page named after it
	void add(Widget* child, int index) override;
	using Widget::add;

	// A negative index appends; a null page makes a plain one. Returns the page.
	Widget* addPage(const char* name, Widget* page = nullptr, int index = -1);
	int getPageCount() const;
	Widget* getPage(int index) const;
	Widget* getPage(const char* name) const { return getPage(indexOfPage(name)); }
	// -1 when no page has that name; unnamed pages never match
	int indexOfPage(const char* name) const;
	// Null out of range or for an unnamed page
	const char* getTabName(int index) const;
	const char* getCurrentTabName() const { return getTabName(m_current); }
	int getCurrentTab() const { return m_current; }
	Widget* getCurrentPage() const { return getPage(m_current); }
	// Null without a strip or out of range
	Widget* getTab(int index) const;
	void selectTab(int index);
	void selectTab(const char* name) { selectTab(indexOfPage(name)); }
	void removePage(int index, bool destroy = true);
	void removePage(const char* name, bool destroy = true) { removePage(indexOfPage(name), destroy); }
	void layoutTabs();
	void onTabPressed(Button* tab);

private:
	// The template part index of tab 0 in the strip
	int firstTabPart() const;
	void addToContainer(Widget* page, int index);
	bool removeFromContainer(Widget* page);

	Button* m_tabTemplate;
	Widget* m_tabStrip;
	Widget* m_container;
	int m_current;
};

} // namespace gui
