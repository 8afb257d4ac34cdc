/*
 * Fills process-wide tables that map names to creators, and builds widgets and layouts from them.
 * Unknown or null names give null.
 */
#include "src/gui/registry.h"
#include "src/gui/button.h"
#include "src/gui/collapsepane.h"
#include "src/gui/combobox.h"
#include "src/gui/icon.h"
#include "src/gui/label.h"
#include "src/gui/layout.h"
#include "src/gui/listbox.h"
#include "src/gui/progressbar.h"
#include "src/gui/scrollbar.h"
#include "src/gui/scrollpane.h"
#include "src/gui/spinbox.h"
#include "src/gui/splitpane.h"
#include "src/gui/tabbedpane.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "src/gui/treeview.h"
#include "src/gui/window.h"

namespace gui {

base::HashMap<WidgetFactory> widgetFactories(8);
base::HashMap<LayoutFactory> layoutFactories(8);

// Ids start at 1 and rise by one per call, counted across all callers.
int newWidgetTypeId() {
	static int next = 0;
	return ++next;
}

void registerWidgetClasses() {
	// Only the first call registers, since "Widget" is then present.
	if(widgetFactories.contains("Widget")) return;
	registerWidget<Widget>();
	registerWidget<Icon>();
	registerWidget<Image>();
	registerWidget<Label>();
	registerWidget<Button>();
	registerWidget<Checkbox>();
	registerWidget<ProgressBar>();
	registerWidget<Textbox>();
	registerWidget<Spinbox>();
	registerWidget<SpinboxFloat>();
	registerWidget<Scrollbar>();
	registerWidget<Scrollpane>();
	registerWidget<TabbedPane>();
	registerWidget<Window>();
	registerWidget<Listbox>();
	registerWidget<Combobox>();
	registerWidget<TreeView>();
	registerWidget<Table>();
	registerWidget<SplitPane>();
	registerWidget<CollapsePane>();
	registerWidget<Popup>();

	// Layout classes go through registerWidget as well, which files them under layoutFactories
	// instead.
	registerWidget<HorizontalLayout>();
	registerWidget<VerticalLayout>();
	registerWidget<FlowLayout>();
	registerWidget<FixedGridLayout>();
	registerWidget<DynamicGridLayout>();
}

// A null name, or a name with no creator, gives null.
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
