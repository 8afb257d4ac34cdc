/*
 * Implements a pane that collapses to its header. m_client is the "_client" part or the pane
 * itself, and m_header and m_check are optional parts whose events are bound in initialise, so
 * caption, check, collapse and drag calls affect nothing until it has run. Collapsing sizes the
 * pane to the header and expanding grows it to cover the client rect; setSize then resizes the
 * header or client to match. With autosize on, adding or removing a non-template child refits the
 * client's height.
 */
#include "src/gui/collapsepane.h"
#include "src/gui/button.h"
#include "src/gui/layout.h"
#include <algorithm>
#include <cstdlib>

namespace gui {

CollapsePane::CollapsePane(const Rect& rect, Skin* skin)
    : Widget(rect, skin), m_header(nullptr), m_check(nullptr), m_fitToContent(false), m_collapsed(false),
      m_moveable(false), m_dragAnchor(0, 0) {}

void CollapsePane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	// Fitting is deferred until the parts are found and the caption is set.
	if(const char* fit = properties.get("autosize", nullptr)) m_fitToContent = atoi(fit) != 0;
	Widget* client = findTemplatePart("_client");
	m_client = client ? client : this;
	m_header = getTemplatePart<Button>("_header");
	m_check = getTemplatePart<Checkbox>("_check");
	if(m_header) m_header->eventPressed.bind(this, &CollapsePane::onHeaderPressed);
	if(m_check) m_check->eventToggled.bind(this, &CollapsePane::onCheckToggled);
	if(const char* caption = properties.get("caption", nullptr)) setCaption(caption);
	if(const char* moveable = properties.get("moveable", nullptr)) setMoveable(atoi(moveable) != 0);
	if(m_fitToContent && begin() != end()) fitToContent();
	if(const char* collapsed = properties.get("collapsed", nullptr)) {
		const bool collapse = atoi(collapsed) != 0;
		// Acts only when the requested state differs from the current one, which starts expanded.
		if(collapse != m_collapsed) setExpanded(!collapse);
	}
}

void CollapsePane::setCaption(const char* caption) {
	if(m_header) m_header->setCaption(caption);
}

const char* CollapsePane::getCaption() const { return m_header ? m_header->getCaption() : ""; }

void CollapsePane::setExpanded(bool expand) {
	m_collapsed = !expand;
	if(expand) {
		const Rect client = getClientRect();
		// The pane grows to the client's far corner: a client at (0, 20) sized 100 by 80 gives a
		// 100 by 100 pane.
		setSize(client.x + client.w, client.y + client.h);
	} else if(m_header)
		setSize(m_header->getSize());
}

void CollapsePane::setSize(int w, int h) {
	Widget::setSize(w, h);
	if(m_client == this) {
		if(m_collapsed && m_header) m_header->setSize(w, h);
		return;
	}
	if(m_collapsed) {
		if(!m_header) return;
		m_header->setSize(w, h);
		// The client is placed just below the header, whose height is the collapsed pane's height.
		m_client->setPosition(0, h);
	} else {
		const Point at = m_client->getPosition();
		// The client fills from its position to the pane's edges: a 200 by 150 pane with the
		// client at (0, 24) gives it 200 by 126.
		m_client->setSize(w - at.x, h - at.y);
	}
}

void CollapsePane::onHeaderPressed(Button*) { setExpanded(m_collapsed); }

void CollapsePane::fitToContent() {
	// The pane's own layout, else the one its client holds
	const Layout* layout = m_layout ? m_layout : getLayout();
	const int margin = layout ? layout->getMargin() : 0;
	int height = 0;
	// Height is the lowest child's bottom plus the margin: a child at y 40 that is 30 high, with
	// margin 4, gives 74.
	for(const Widget* child : *this) height = std::max(height, child->getPosition().y + child->getSize().y + margin);
	// Without a client part the pane is its own client and fitting is the pane's setSize
	m_client->setSize(m_client->getSize().x, height);
	// While collapsed, only the client changes size and the pane stays header-sized.
	if(!m_collapsed) setExpanded(true);
}

void CollapsePane::add(Widget* child, int index) {
	Widget::add(child, index);
	// Template parts are skipped so that the pane's own parts never trigger a refit.
	if(m_fitToContent && child && !child->isTemplatePart()) fitToContent();
}

bool CollapsePane::remove(Widget* child) {
	const bool found = Widget::remove(child);
	if(found && m_fitToContent && !child->isTemplatePart()) fitToContent();
	return found;
}

void CollapsePane::setAutoFit(bool fit) {
	// The fit happens once at the call, before the flag that makes later adds and removes refit.
	if(fit) fitToContent();
	m_fitToContent = fit;
}

void CollapsePane::setChecked(bool checked) {
	if(m_check) m_check->setChecked(checked);
}

bool CollapsePane::isChecked() const { return m_check && m_check->isChecked(); }

void CollapsePane::onCheckToggled(Button*) {
	if(eventChecked) eventChecked(this, m_check && m_check->isChecked());
}

void CollapsePane::setMoveable(bool moveable) {
	// Handlers are bound or reset only on a change of state; without a header only the flag
	// changes.
	if(moveable && !m_moveable && m_header) {
		m_header->eventMouseDown.bind(this, &CollapsePane::onDragStart);
		m_header->eventMouseMove.bind(this, &CollapsePane::onDragMove);
	} else if(!moveable && m_moveable && m_header) {
		m_header->eventMouseDown.reset();
		m_header->eventMouseMove.reset();
	}
	m_moveable = moveable;
}

void CollapsePane::onDragStart(Widget*, const Point& p, int buttons) {
	if(buttons == 1) m_dragAnchor = p;
}

void CollapsePane::onDragMove(Widget*, const Point& p, int buttons) {
	// The pane moves only vertically, with x forced to 0: an anchor at y 10 and a move to y 25
	// moves it down 15. Any move without button 1 sets the anchor's x to -1, which stops dragging
	// until the next press.
	if(buttons == 1 && m_dragAnchor.x >= 0)
		setPosition(0, getPosition().y + p.y - m_dragAnchor.y);
	else
		m_dragAnchor.x = -1;
}

} // namespace gui
