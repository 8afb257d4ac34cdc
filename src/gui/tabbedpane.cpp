/*
 * Manages pages that live either in a "_client" part or directly in the pane, with one tab button
 * per page cloned from the "_tab" template into the "_tabstrip" part. Page i is the container's
 * child i and tab i is strip part i plus firstTabPart, so addPage and removePage change pages and
 * tabs together. selectTab swaps the visible page and the selected tab and points m_client at the
 * shown page. addToContainer and removeFromContainer point m_client back at the pane around their
 * calls, so pages stay direct children. Children added before initialise become ordinary children.
 */
#include "src/gui/tabbedpane.h"

#include "base/src/log.h"
#include "src/gui/button.h"
#include "src/gui/font.h"
#include "src/gui/skin.h"

#include <cstdlib>
#include <cstring>

namespace gui {

TabbedPane::TabbedPane(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_tabTemplate(nullptr), m_tabStrip(nullptr), m_container(nullptr), m_current(-1) {}

void TabbedPane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_tabStrip = findTemplatePart("_tabstrip");
	m_container = findTemplatePart("_client");
	// Without a "_client" part the pane is its own container, and its pages sit after its template
	// parts.
	if(!m_container) m_container = this;
	m_tabTemplate = getTemplatePart<Button>("_tab");
	if(m_tabTemplate) m_tabTemplate->setVisible(false);
	m_client = m_container;

	m_current = 0;
	if(const char* tab = properties.get("tab", nullptr)) {
		m_current = indexOfPage(tab);
		// A "tab" value that names no page is read as an index, so "2" selects page 2 unless a
		// page is called "2"; text that is neither gives 0.
		if(m_current < 0) m_current = atoi(tab);
	}
}

// When the hidden template is itself a part of the strip it takes part 0, so the tabs start at
// part 1.
int TabbedPane::firstTabPart() const { return m_tabTemplate && m_tabTemplate->getParent() == m_tabStrip ? 1 : 0; }

// When the pane holds its own pages its client may point at the current page, so the pages
// are read and changed with the client pointed back at the pane
int TabbedPane::getPageCount() const {
	if(!m_container) return 0;
	if(m_container == this) return (int)m_children.size() - m_templateCount;
	return m_container->getChildCount();
}

Widget* TabbedPane::getPage(int index) const {
	if(!m_container || index < 0 || index >= getPageCount()) return nullptr;
	if(m_container == this) return m_children[m_templateCount + index];
	return m_container->getChild(index);
}

void TabbedPane::addToContainer(Widget* page, int index) {
	if(m_container != this) {
		m_container->add(page, index);
		return;
	}
	Widget* client = m_client;
	m_client = this;
	Widget::add(page, index);
	m_client = client;
}

bool TabbedPane::removeFromContainer(Widget* page) {
	if(m_container != this) return m_container->remove(page);
	Widget* client = m_client;
	m_client = this;
	const bool removed = Widget::remove(page);
	m_client = client == page ? this : client;
	return removed;
}

int TabbedPane::indexOfPage(const char* name) const {
	if(!name) return -1;
	const int count = getPageCount();
	for(int i = 0; i < count; ++i) {
		const String& pageName = getPage(i)->getName();
		if(!pageName.empty() && strcmp(pageName.c_str(), name) == 0) return i;
	}
	return -1;
}

const char* TabbedPane::getTabName(int index) const {
	const Widget* page = getPage(index);
	if(!page || page->getName().empty()) return nullptr;
	return page->getName().c_str();
}

Widget* TabbedPane::getTab(int index) const {
	if(!m_tabStrip || index < 0 || index >= getPageCount()) return nullptr;
	return m_tabStrip->getTemplatePart(index + firstTabPart());
}

void TabbedPane::add(Widget* child, int index) {
	// Definition children arrive before initialise and stay the pane's own
	if(!m_container || !child || child->isTemplatePart()) {
		Widget::add(child, index);
		return;
	}
	addPage(child->getName().c_str(), child, -1);
}

Widget* TabbedPane::addPage(const char* name, Widget* page, int index) {
	if(!m_container) {
		// Kept as a plain child so the caller's widget is neither lost nor freed under it
		logPrint("Error: Tabbed pane '%s' has no page container before initialise\n", getName().c_str());
		if(page) Widget::add(page, -1);
		return page;
	}
	// Out-of-range indices append, so the index always lies within 0..count.
	if(index < 0) index = getPageCount();
	if(index > getPageCount()) index = getPageCount();
	if(!page) page = new Widget(Rect(0, 0, 100, 100), m_container->getSkin());

	addToContainer(page, index);
	page->setPosition(0, 0);
	// The page fills the container from its origin, and only the page at the current index starts
	// visible.
	page->setSize(m_container->getSize());
	page->setAnchor(0x55);
	page->setName(name);
	page->setVisible(index == m_current);

	if(!m_tabTemplate || !m_tabStrip) return page;

	Button* tab = cast<Button>(m_tabTemplate->clone());
	if(!tab) {
		logPrint("Error: Tab button for page %s could not be made\n", name ? name : "");
		return page;
	}
	tab->setTemplatePart();
	tab->setCaption(name);
	tab->eventPressed.bind(this, &TabbedPane::onTabPressed);
	tab->setVisible(true);
	// The tab starts selected exactly when its page starts visible.
	tab->setSelected(page->isVisible());
	m_tabStrip->add(tab, index + firstTabPart());

	if(const Skin* skin = tab->getSkin()) {
		if(const Font* font = skin->getFont()) {
			// The tab's width is the caption's measured width plus 6; its height stays that of the
			// template.
			tab->setSize(font->measure(name ? name : "", skin->getFontSize()).x + 6, tab->getSize().y);
		}
	}
	layoutTabs();
	return page;
}

void TabbedPane::layoutTabs() {
	if(!m_tabStrip || !m_tabTemplate) return;
	// Tabs are laid left to right from the template's position. Hidden parts, such as the template
	// when it sits in the strip, take no space.
	Point pen = m_tabTemplate->getPosition();
	for(int i = 0; i < m_tabStrip->getTemplatePartCount(); ++i) {
		Widget* tab = m_tabStrip->getTemplatePart(i);
		if(!tab->isVisible()) continue;
		tab->setPosition(pen);
		pen.x += tab->getSize().x;
	}
}

void TabbedPane::selectTab(int index) {
	// Reselecting the current tab or giving an out-of-range index changes nothing and fires no
	// event.
	if(index == m_current || index < 0 || index >= getPageCount()) return;
	if(Widget* old = getPage(m_current)) old->setVisible(false);
	if(Widget* oldTab = getTab(m_current)) oldTab->setSelected(false);
	Widget* page = getPage(index);
	page->setVisible(true);
	if(Widget* tab = getTab(index)) tab->setSelected(true);
	m_current = index;
	m_client = page;
	if(eventTabChanged) eventTabChanged(this);
}

void TabbedPane::onTabPressed(Button* button) {
	if(!m_tabStrip) return;
	Widget* w = button;
	while(w && w->getParent() != m_tabStrip) w = w->getParent();
	if(w) selectTab(w->getTemplatePartIndex() - firstTabPart());
}

void TabbedPane::removePage(int index, bool destroy) {
	Widget* page = getPage(index);
	if(!page) return;
	// The tab is looked up before the page goes, while the index still maps to it.
	Widget* tab = getTab(index);
	// A page being removed must not stay the pane's client
	if(m_client == page) m_client = m_container;
	removeFromContainer(page);
	if(destroy) delete page;
	// Tabs are only made when a template exists, so without one there is no tab to remove.
	if(tab && m_tabTemplate) {
		m_tabStrip->remove(tab);
		delete tab;
	}
	layoutTabs();
}

} // namespace gui
