#include "src/gui/registry.h"

namespace gui {

base::HashMap<WidgetFactory> widgetFactories(8);
base::HashMap<LayoutFactory> layoutFactories(8);

int newWidgetTypeId() {
	static int next = 0;
	return ++next;
}

void registerWidgetClasses() {
	if(widgetFactories.contains("Widget")) return;
	registerWidget<Widget>();
	// The widget kinds register here, in this order, as their classes join the toolkit:
	// Icon, Image, Label, Button, Checkbox, ProgressBar, Textbox, Spinbox, SpinboxFloat,
	// Scrollbar, Scrollpane, TabbedPane, Window, Listbox, Combobox, TreeView, Table, SplitPane,
	// CollapsePane, Popup.

	registerWidget<HorizontalLayout>();
	registerWidget<VerticalLayout>();
	registerWidget<FlowLayout>();
	registerWidget<FixedGridLayout>();
	registerWidget<DynamicGridLayout>();
}

Widget* createRegisteredWidget(const char* typeName, const Rect& rect, Skin* skin) {
	if(!typeName) return nullptr;
	const WidgetFactory factory = widgetFactories.get(typeName, nullptr);
	return factory ? factory(rect, skin) : nullptr;
}

Layout* createLayout(const char* name, int margin, int spacing) {
	if(!name) return nullptr;
	const LayoutFactory factory = layoutFactories.get(name, nullptr);
	return factory ? factory(margin, spacing) : nullptr;
}

} // namespace gui
