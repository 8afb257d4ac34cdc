// The basic and value widgets built from a definition file, templates and parts included.
#include "src/gui/button.h"
#include "src/gui/icon.h"
#include "src/gui/progressbar.h"
#include "src/gui/registry.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "src/gui/spinbox.h"
#include "src/gui/textbox.h"
#include "tests/gui/log_capture.h"
#include "tests/support/testpaths.h"
#include <gtest/gtest.h>
#include <string>

TEST(GuiBasicWidgetsDefinition, TemplatesWithPartsComeOutConfigured) {
	// Registration comes before root.load, whose definition builds widgets by their registered
	// types.
	gui::registerWidget<gui::Label>();
	gui::registerWidget<gui::Icon>();
	gui::registerWidget<gui::Image>();
	gui::registerWidget<gui::Button>();
	gui::registerWidget<gui::Checkbox>();
	gui::registerWidget<gui::Scrollbar>();
	gui::registerWidget<gui::ProgressBar>();
	gui::registerWidget<gui::Textbox>();
	gui::registerWidget<gui::Spinbox>();
	gui::registerWidget<gui::SpinboxFloat>();
	gui::Root root(400, 300);
	// The log is captured around the load, and any "Error" in it fails the test with the whole log
	// printed.
	testing_gui::startLogCapture();
	ASSERT_NE(nullptr, root.load(testing_paths::data("gui/basicwidgets.xml").c_str()));
	const std::string log = testing_gui::endLogCapture();
	EXPECT_EQ(std::string::npos, log.find("Error")) << log;
	gui::Widget* top = root.getRootWidget();

	gui::Button* dig = top->getWidget<gui::Button>("dig");
	ASSERT_NE(nullptr, dig);
	EXPECT_STREQ("Dig", dig->getCaption());
	// The caption given to the button also reaches its _text part.
	gui::Label* text = dig->getTemplatePart<gui::Label>("_text");
	ASSERT_NE(nullptr, text);
	EXPECT_STREQ("Dig", text->getCaption());
	EXPECT_EQ(1, dig->getIcon());
	gui::Icon* icon = dig->getTemplatePart<gui::Icon>("_icon");
	ASSERT_NE(nullptr, icon);
	// The _icon part takes the root's "tools" icon list.
	EXPECT_EQ(root.getIconList("tools"), icon->getIconList());

	gui::Checkbox* fog = top->getWidget<gui::Checkbox>("fog");
	ASSERT_NE(nullptr, fog);
	EXPECT_TRUE(fog->isChecked());
	EXPECT_STREQ("Fog", fog->getCaption());

	gui::Scrollbar* volume = top->getWidget<gui::Scrollbar>("volume");
	ASSERT_NE(nullptr, volume);
	EXPECT_EQ(5, volume->getValue());
	EXPECT_EQ(Point(0, 10), volume->getRange());
	// The scroll block part is placed from the bar's value and range as they were loaded.
	gui::Widget* block = volume->findTemplatePart("_scrollBlock");
	ASSERT_NE(nullptr, block);
	EXPECT_EQ(42, block->getPosition().y);
	// The step buttons of a widget built from a template are wired to the new bar
	root.mouseEvent(Point(205, 105), 0, 0);
	// The sequence moves, presses the first button and releases at one spot, which is a single
	// click on a step button. It must raise the value by one step, from 5 to 6.
	root.mouseEvent(Point(205, 105), 1, 0);
	root.mouseEvent(Point(205, 105), 0, 0);
	EXPECT_EQ(6, volume->getValue());

	gui::ProgressBar* loading = top->getWidget<gui::ProgressBar>("loading");
	ASSERT_NE(nullptr, loading);
	gui::Widget* progress = loading->findTemplatePart("_progress");
	ASSERT_NE(nullptr, progress);
	EXPECT_EQ(50, progress->getSize().x);
	// The progress part keeps its colour, 0xFF00FF00, from the definition.
	EXPECT_EQ(0xFF00FF00u, progress->getColour());

	gui::Spinbox* count = top->getWidget<gui::Spinbox>("count");
	ASSERT_NE(nullptr, count);
	EXPECT_EQ(9, count->getValue());
	gui::Textbox* box = count->getTemplatePart<gui::Textbox>("_text");
	ASSERT_NE(nullptr, box);
	// The spinbox's text part shows its numeric value as text.
	EXPECT_STREQ("9", box->getText());
}
