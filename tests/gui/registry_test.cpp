// Every widget kind of the toolkit can be made by its type name, as the definition file does.
#include "src/gui/layout.h"
#include "src/gui/registry.h"
#include "src/gui/widget.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Each listed name must create a widget whose getTypeName is that same name. An unknown name or
// null gives null instead of a fallback widget.
TEST(WidgetRegistry, EveryKindIsMadeByItsName) {
	// Registration must come before createRegisteredWidget, and calling it in each test keeps the
	// tests independent of their order.
	gui::registerWidgetClasses();
	const char* names[] = {"Widget",      "Icon",         "Image",   "Label",        "Button",    "Checkbox",
	                       "ProgressBar", "Textbox",      "Spinbox", "SpinboxFloat", "Scrollbar", "Scrollpane",
	                       "TabbedPane",  "Window",       "Listbox", "Combobox",     "TreeView",  "Table",
	                       "SplitPane",   "CollapsePane", "Popup"};
	for(const char* name : names) {
		// The unique_ptr owns each widget, so it is deleted even when an assertion ends the loop
		// early.
		std::unique_ptr<gui::Widget> widget(gui::createRegisteredWidget(name, Rect(0, 0, 40, 20), nullptr));
		ASSERT_NE(widget, nullptr) << name;
		EXPECT_EQ(std::string(widget->getTypeName()), name);
	}
	EXPECT_EQ(gui::createRegisteredWidget("NoSuchWidget", Rect(0, 0, 1, 1), nullptr), nullptr);
	EXPECT_EQ(gui::createRegisteredWidget(nullptr, Rect(0, 0, 1, 1), nullptr), nullptr);
}

// Each named layout is built from the two numbers given. An unknown name gives null.
TEST(WidgetRegistry, LayoutsAreMadeByName) {
	gui::registerWidgetClasses();
	for(const char* name :
	    {"HorizontalLayout", "VerticalLayout", "FlowLayout", "FixedGridLayout", "DynamicGridLayout"}) {
		std::unique_ptr<gui::Layout> layout(gui::createLayout(name, 2, 3));
		EXPECT_NE(layout, nullptr) << name;
	}
	EXPECT_EQ(gui::createLayout("no such layout", 0, 0), nullptr);
}

} // namespace
