// The game screen's definition file: every widget, template and icon the game looks up is
// there with the type and place the game relies on, it loads without a complaint, and its
// texts fit their widgets on the 1280 x 1024 screen.
#include "src/gui/button.h"
#include "src/gui/combobox.h"
#include "src/gui/font.h"
#include "src/gui/icon.h"
#include "src/gui/iconlist.h"
#include "src/gui/label.h"
#include "src/gui/listbox.h"
#include "src/gui/progressbar.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "src/gui/scrollpane.h"
#include "src/gui/skin.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "src/gui/window.h"

#include "base/src/framebuffer.h"
#include "base/src/opengl.h"
#include "tests/support/gl_environment.h"
#include "tests/support/log_capture.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gui::Widget;

class ScreenDefinition : public testing::Test {
protected:
	void SetUp() override {
		GL_TEST_REQUIRE_CONTEXT();
		root.reset(new gui::Root(1280, 1024));
		testing_log::LogCapture capture;
		root->load(testing_paths::source("data/gui.xml").c_str());
		log = capture.text();
	}

	Widget* widget(const char* name) const { return root->getWidget<Widget>(name); }

	std::unique_ptr<gui::Root> root;
	std::string log;
};

std::string rectText(const Rect& r) {
	std::ostringstream s;
	s << r.x << "," << r.y << " " << r.w << "x" << r.h;
	return s.str();
}

bool inside(const Rect& outer, const Rect& r) {
	return r.x >= outer.x && r.y >= outer.y && r.right() <= outer.right() && r.bottom() <= outer.bottom();
}

TEST_F(ScreenDefinition, LoadsWithoutComplaint) {
	// The only line is the loader's own; a skin, template, image or class problem would add one
	std::istringstream lines(log);
	std::string line;
	while(std::getline(lines, line)) {
		if(line.rfind("Loading gui", 0) == 0 || line.rfind("new Font", 0) == 0) continue;
		ADD_FAILURE() << "unexpected log line: " << line;
	}
}

TEST_F(ScreenDefinition, EveryWidgetTheGameLooksUp) {
	struct Case {
		const char* name;
		const char* type;   // the class the game casts to
		const char* inside; // looked up within this widget, or null for the root
	};
	const Case cases[] = {
	    {"menu", "Widget", nullptr},           {"continue", "Button", "menu"},
	    {"newgame", "Button", nullptr},        {"showoptions", "Button", nullptr},
	    {"exit", "Button", nullptr},           {"options", "Window", nullptr},
	    {"resolution", "Combobox", nullptr},   {"musicvolume", "Scrollbar", nullptr},
	    {"sfxvolume", "Scrollbar", nullptr},   {"uivolume", "Scrollbar", nullptr},
	    {"nametags", "Checkbox", nullptr},     {"tools", "Widget", nullptr},
	    {"topbar", "Widget", nullptr},         {"speed", "Widget", nullptr},
	    {"paused", "Label", nullptr},          {"showmenu", "Button", "topbar"},
	    {"showshop", "Button", "topbar"},      {"showjobs", "Button", "topbar"},
	    {"generating", "Widget", nullptr},     {"genprogress", "ProgressBar", "generating"},
	    {"character", "Widget", nullptr},      {"digjob", "Button", "character"},
	    {"hauljob", "Button", "character"},    {"fightjob", "Button", "character"},
	    {"explorejob", "Button", "character"}, {"name", "Textbox", "character"},
	    {"tool", "Button", "character"},       {"bag", "Button", "character"},
	    {"ore", "Button", "character"},        {"joblist", "Window", nullptr},
	    {"jobs", "Table", "joblist"},          {"shop", "Window", nullptr},
	    {"shopitems", "Widget", "shop"},       {"orelabel", "Label", "shop"},
	    {"tileinfo", "Label", nullptr},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Widget* w = widget(c.name);
		ASSERT_NE(w, nullptr);
		EXPECT_STREQ(w->getTypeName(), c.type);
		if(c.inside) {
			Widget* parent = widget(c.inside);
			ASSERT_NE(parent, nullptr);
			EXPECT_EQ(parent->findWidget(c.name), w);
		}
	}
}

TEST_F(ScreenDefinition, ChildOrderTheGameCountsOn) {
	const struct {
		const char* parent;
		std::vector<const char*> children; // from child index first on
		int first;
		bool exact; // the parent holds nothing else
	} cases[] = {
	    {"tools", {"digtool", "steptool", "blocktool", "buildtool", "cleartool"}, 0, true},
	    {"speed", {"s0", "s1", "s2", "s3"}, 0, true},
	    {"character", {"digjob", "hauljob", "fightjob", "explorejob"}, 2, false},
	    {"joblist", {"jobs"}, 0, true},
	};
	for(const auto& c : cases) {
		SCOPED_TRACE(c.parent);
		Widget* parent = widget(c.parent);
		ASSERT_NE(parent, nullptr);
		if(c.exact) {
			EXPECT_EQ(parent->getChildCount(), (int)c.children.size());
		}
		for(size_t i = 0; i < c.children.size(); ++i) {
			Widget* child = parent->getChild(c.first + (int)i);
			ASSERT_NE(child, nullptr);
			EXPECT_STREQ(child->getName(), c.children[i]);
			EXPECT_EQ(child->getIndex(), c.first + (int)i);
		}
	}
	// The job and speed buttons take icon colours, the gear buttons icons and counts
	for(const char* name : {"s0", "s1", "s2", "s3", "digjob", "hauljob", "fightjob", "explorejob", "tool", "bag", "ore",
	                        "digtool", "showmenu"}) {
		SCOPED_TRACE(name);
		gui::Button* button = root->getWidget<gui::Button>(name);
		ASSERT_NE(button, nullptr);
		gui::Icon* icon = button->getTemplatePart<gui::Icon>("_icon");
		ASSERT_NE(icon, nullptr);
		EXPECT_EQ(icon->getIconList(), root->getIconList("tools"));
		EXPECT_GE(icon->getIcon(), 0);
		ASSERT_NE(button->getTemplatePart<gui::Label>("_text"), nullptr);
	}
	// The shop's entry container holds only the entry buttons, which a layout places
	Widget* items = widget("shopitems");
	ASSERT_NE(items, nullptr);
	EXPECT_EQ(items->getChildCount(), 0);
	EXPECT_NE(items->getLayout(), nullptr);
	// The information line has a container of its own, which the game shows and hides
	Widget* info = widget("tileinfo")->getParent();
	ASSERT_NE(info, nullptr);
	EXPECT_NE(info, root->getRootWidget());
	EXPECT_EQ(info->getChildCount(), 1);
}

TEST_F(ScreenDefinition, PartsOfTheCompositeWidgets) {
	gui::Window* joblist = root->getWidget<gui::Window>("joblist");
	gui::Window* shop = root->getWidget<gui::Window>("shop");
	for(gui::Window* w : {joblist, shop, root->getWidget<gui::Window>("options")}) {
		ASSERT_NE(w, nullptr);
		EXPECT_NE(w->getTemplatePart<gui::Button>("_close"), nullptr) << w->getName();
		EXPECT_NE(w->findTemplatePart("_client"), nullptr) << w->getName();
		EXPECT_STRNE(w->getCaption(), "") << w->getName();
	}
	gui::Table* jobs = root->getWidget<gui::Table>("jobs");
	ASSERT_NE(jobs, nullptr);
	EXPECT_NE(jobs->findTemplatePart("_header"), nullptr);
	EXPECT_NE(jobs->findTemplatePart("_headeritem"), nullptr);
	gui::Scrollpane* data = jobs->getTemplatePart<gui::Scrollpane>("_data");
	ASSERT_NE(data, nullptr);
	EXPECT_NE(data->findTemplatePart("_client"), nullptr);

	gui::Scrollbar* volume = root->getWidget<gui::Scrollbar>("musicvolume");
	ASSERT_NE(volume, nullptr);
	EXPECT_EQ(volume->getRange().x, 0);
	EXPECT_EQ(volume->getRange().y, 100);
	for(const char* part : {"_scrollUp", "_scrollDown", "_scrollBlock"}) {
		EXPECT_NE(volume->findTemplatePart(part), nullptr) << part;
	}

	gui::ProgressBar* progress = root->getWidget<gui::ProgressBar>("genprogress");
	ASSERT_NE(progress, nullptr);
	EXPECT_NE(progress->findTemplatePart("_progress"), nullptr);
	gui::Combobox* resolution = root->getWidget<gui::Combobox>("resolution");
	ASSERT_NE(resolution, nullptr);
	EXPECT_NE(resolution->getList(), nullptr);
}

TEST_F(ScreenDefinition, TemplatesTheGameBuildsFrom) {
	gui::Button* icon = root->createWidget<gui::Button>("iconbutton");
	ASSERT_NE(icon, nullptr);
	ASSERT_NE(icon->getTemplatePart<gui::Icon>("_icon"), nullptr);
	EXPECT_EQ(icon->getTemplatePart<gui::Icon>("_icon")->getIconList(), root->getIconList("tools"));
	delete icon;

	gui::Textbox* edit = root->createWidget<gui::Textbox>("editbox");
	EXPECT_NE(edit, nullptr);
	delete edit;

	// Seven shop entries (a hire and six items) fit the shop's client without scrolling
	Widget* items = widget("shopitems");
	ASSERT_NE(items, nullptr);
	for(int i = 0; i < 7; ++i) {
		gui::Button* entry = items->createWidget<gui::Button>("shopicon");
		ASSERT_NE(entry, nullptr);
		ASSERT_NE(entry->getTemplatePart<gui::Label>("_text"), nullptr);
		ASSERT_NE(entry->getTemplatePart<gui::Icon>("_icon"), nullptr);
		items->add(entry);
		entry->setCaption("10");
		entry->setIcon("recruit");
		EXPECT_EQ(entry->getIcon(), root->getIconList("tools")->find("recruit"));
	}
	for(Widget* entry : *items) {
		EXPECT_TRUE(inside(items->getRect(), entry->getRect()))
		    << rectText(entry->getRect()) << " outside " << rectText(items->getRect());
	}
}

TEST_F(ScreenDefinition, IconListInItsFixedOrder) {
	const char* names[] = {"dig",  "step",  "block",   "build", "clear", "idle", "slope", "tool",
	                       "haul", "fight", "explore", "gold",  "axe0",  "axe1", "axe2",  "bag0",
	                       "bag1", "bag2",  "recruit", "menu",  "shop",  "jobs", "pause", "play"};
	gui::IconList* list = root->getIconList("tools");
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->size(), 24);
	// The picture holds a whole cell for every icon
	const Point picture = root->getRenderer()->getImageSize(list->getImage());
	EXPECT_GE(picture.x, 8 * 32);
	EXPECT_GE(picture.y, 3 * 32);
	for(int i = 0; i < 24; ++i) {
		SCOPED_TRACE(names[i]);
		EXPECT_EQ(list->find(names[i]), i);
		const Rect& r = list->getRect(i);
		EXPECT_EQ(r.x, i % 8 * 32);
		EXPECT_EQ(r.y, i / 8 * 32);
		EXPECT_EQ(r.w, 32);
		EXPECT_EQ(r.h, 32);
	}
}

// Every caption in its widget's font is no larger than the widget, and every top-level
// widget lies on the screen, at the design size and at a smaller window
TEST_F(ScreenDefinition, TextsFitAndWidgetsStayOnScreen) {
	for(const Point& size : {Point(1280, 1024), Point(1024, 768)}) {
		SCOPED_TRACE(size.x);
		root->resize(size.x, size.y);
		const Rect screen(0, 0, size.x, size.y);
		for(Widget* top : *root->getRootWidget()) {
			EXPECT_TRUE(inside(screen, top->getRect())) << top->getName() << " at " << rectText(top->getRect());
		}
	}
	std::vector<Widget*> pending(root->getRootWidget()->begin(), root->getRootWidget()->end());
	int checked = 0;
	while(!pending.empty()) {
		Widget* w = pending.back();
		pending.pop_back();
		for(int i = 0; i < w->getTemplatePartCount(); ++i) pending.push_back(w->getTemplatePart(i));
		for(Widget* c : *w) {
			pending.push_back(c);
		}
		gui::Label* label = Widget::cast<gui::Label>(w);
		if(!label || !label->getCaption()[0] || label->getTemplatePart<gui::Label>("_text")) continue;
		const gui::Skin* skin = label->getSkin();
		ASSERT_NE(skin, nullptr) << label->getName();
		ASSERT_NE(skin->getFont(), nullptr) << label->getName();
		const int fontSize = label->getFontSize() ? label->getFontSize() : skin->getFontSize();
		const Point text = skin->getFont()->measure(label->getCaption(), fontSize);
		EXPECT_LE(text.x, label->getSize().x) << label->getCaption();
		EXPECT_LE(text.y, label->getSize().y) << label->getCaption();
		EXPECT_GE(fontSize, 13) << label->getCaption();
		++checked;
	}
	EXPECT_GT(checked, 10);
}

// The information line shows tooltips of up to four lines: its box grows around them and
// stays on the screen
TEST_F(ScreenDefinition, InformationLineGrowsWithItsText) {
	gui::Label* label = root->getWidget<gui::Label>("tileinfo");
	ASSERT_NE(label, nullptr);
	Widget* box = label->getParent();
	const char* texts[] = {
	    "Earth",
	    "Dig Tool\nMark areas for excavation.\nClick and drag to tag several tiles at once.\nInacessible orders will "
	    "be red",
	};
	for(const char* text : texts) {
		SCOPED_TRACE(text);
		label->setCaption(text);
		box->setVisible(true);
		const Point measured = label->getSkin()->getFont()->measure(text, label->getSkin()->getFontSize());
		EXPECT_GE(label->getSize().x, measured.x);
		EXPECT_GE(label->getSize().y, measured.y);
		EXPECT_TRUE(inside(box->getRect(), label->getRect()))
		    << rectText(label->getRect()) << " outside " << rectText(box->getRect());
		EXPECT_TRUE(inside(Rect(0, 0, 1280, 1024), box->getRect())) << rectText(box->getRect());
		EXPECT_FALSE(box->isTangible());
	}
}

// The pixels of an image of the root's renderer, RGBA rows from the top
std::vector<unsigned char> imagePixels(gui::Renderer* renderer, int image) {
	const Point size = renderer->getImageSize(image);
	std::vector<unsigned char> pixels((size_t)size.x * size.y * 4);
	renderer->bindImage(image);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	renderer->bindImage(-1);
	return pixels;
}

// Every state of a skin drawn from a generated image is one whole cell of it: a frame whose
// edges have the line's colour all round and a different colour inside. A rectangle that
// does not fit the cells shows a strip of the neighbouring state (a bright line beside a text
// box, like a caret after the combo box's button).
TEST_F(ScreenDefinition, SkinStatesAreWholeCellsOfTheirImages) {
	gui::Renderer* renderer = root->getRenderer();
	int checked = 0;
	for(const char* name : root->getSkinNames()) {
		const gui::Skin* skin = root->getSkin(name);
		if(skin->getImage() < 0) continue;
		const Point size = renderer->getImageSize(skin->getImage());
		const std::vector<unsigned char> pixels = imagePixels(renderer, skin->getImage());
		auto colour = [&](int x, int y) {
			const unsigned char* p = &pixels[((size_t)y * size.x + x) * 4];
			return (unsigned)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
		};
		for(int state = 0; state < skin->getStateCount(); ++state) {
			SCOPED_TRACE(std::string(name) + " state " + std::to_string(state));
			const Rect r = const_cast<gui::Skin*>(skin)->getState(state).m_rect;
			ASSERT_TRUE(r.w > 2 && r.h > 2 && inside(Rect(0, 0, size.x, size.y), r)) << rectText(r);
			const int midX = r.x + r.w / 2, midY = r.y + r.h / 2;
			const unsigned line = colour(r.x, midY);
			EXPECT_EQ(line, colour(r.right() - 1, midY)) << "right edge of " << rectText(r);
			EXPECT_EQ(line, colour(midX, r.y)) << "top edge of " << rectText(r);
			EXPECT_EQ(line, colour(midX, r.bottom() - 1)) << "bottom edge of " << rectText(r);
			EXPECT_NE(line, colour(midX, midY)) << "inside of " << rectText(r);
			++checked;
		}
	}
	EXPECT_GT(checked, 20);
}

// Windows, and a drop-down list lifted above everything, hide what lies behind them: drawn
// over white and over black, each shows the same pixels
TEST_F(ScreenDefinition, WindowsAndOpenListsHideWhatLiesBehindThem) {
	base::FrameBuffer target(1280, 1024, base::FrameBuffer::COLOUR);
	target.bind();
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// The pixels of the rectangle without its round corners, drawn over a grey level
	auto drawOver = [&](float background, const Rect& r) {
		glClearColor(background, background, background, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		root->draw();
		std::vector<unsigned char> pixels((size_t)r.w * r.h * 4);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(r.x, 1024 - r.bottom(), r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		for(int y = 0; y < r.h; ++y) {
			for(int x = 0; x < r.w; ++x) {
				const bool corner = (x < 8 || x >= r.w - 8) && (y < 8 || y >= r.h - 8);
				unsigned char* p = &pixels[((size_t)y * r.w + x) * 4];
				if(corner) p[0] = p[1] = p[2] = 0;
				p[3] = 0;
			}
		}
		return pixels;
	};
	// How many pixels of the rectangle show what lies behind
	auto seeThrough = [&](const Rect& r) {
		const std::vector<unsigned char> overWhite = drawOver(1, r), overBlack = drawOver(0, r);
		int count = 0;
		for(size_t i = 0; i < overWhite.size(); i += 4) count += memcmp(&overWhite[i], &overBlack[i], 4) != 0;
		return count;
	};
	auto showAlone = [&](Widget* shown) {
		for(Widget* top : *root->getRootWidget()) top->setVisible(top == shown);
	};
	int checked = 0;
	for(const char* name : {"options", "shop", "joblist"}) {
		SCOPED_TRACE(name);
		Widget* window = widget(name);
		ASSERT_NE(window, nullptr);
		showAlone(window);
		EXPECT_EQ(0, seeThrough(window->getRect())) << rectText(window->getRect());
		++checked;
	}
	gui::Combobox* resolution = root->getWidget<gui::Combobox>("resolution");
	ASSERT_NE(resolution, nullptr);
	for(const char* mode : {"640x480", "800x600", "1280x1024"}) resolution->addItem(mode, gui::Any());
	showAlone(widget("options"));
	resolution->showList();
	ASSERT_TRUE(resolution->isListVisible());
	for(Widget* top : *root->getRootWidget()) top->setVisible(top == resolution->getList());
	EXPECT_EQ(0, seeThrough(resolution->getList()->getRect())) << rectText(resolution->getList()->getRect());
	base::FrameBuffer::screen.bind();
	EXPECT_FALSE(GL_CHECK_ERROR());
	EXPECT_EQ(checked, 3);
}

// The volume sliders and the scroll bars of lists and tables show their value by where the
// block stands between the step buttons: it never covers a button, and it moves with the value
TEST_F(ScreenDefinition, ScrollBlocksMoveBetweenTheStepButtons) {
	std::vector<gui::Scrollbar*> bars;
	for(const char* name : {"musicvolume", "sfxvolume", "uivolume"})
		bars.push_back(root->getWidget<gui::Scrollbar>(name));
	gui::Combobox* resolution = root->getWidget<gui::Combobox>("resolution");
	ASSERT_NE(resolution, nullptr);
	bars.push_back(resolution->getList()->getTemplatePart<gui::Scrollbar>("_scroll"));
	gui::Table* jobs = root->getWidget<gui::Table>("jobs");
	ASSERT_NE(jobs, nullptr);
	bars.push_back(jobs->getTemplatePart<gui::Scrollbar>("_vscroll"));
	for(gui::Scrollbar* bar : bars) {
		ASSERT_NE(bar, nullptr);
		SCOPED_TRACE(bar->getName().c_str());
		Widget* up = bar->findTemplatePart("_scrollUp");
		Widget* down = bar->findTemplatePart("_scrollDown");
		Widget* block = bar->findTemplatePart("_scrollBlock");
		ASSERT_TRUE(up && down && block);
		// A list with nothing to scroll: give it a range and a block shorter than its track
		const Point range = bar->getRange();
		if(range.x == range.y) {
			bar->setRange(0, 100, 1);
			bar->setBlockSize(0.25f);
		}
		const int axis = bar->getOrientation();
		int last = -1;
		for(int value : {bar->getRange().x, (bar->getRange().x + bar->getRange().y) / 2, bar->getRange().y}) {
			bar->setValue(value);
			const Rect b = block->getRect();
			EXPECT_TRUE(inside(bar->getRect(), b)) << value << ": " << rectText(b);
			EXPECT_FALSE(Rect(b).intersect(up->getRect()).w > 0 && Rect(b).intersect(up->getRect()).h > 0)
			    << value << ": " << rectText(b) << " covers " << rectText(up->getRect());
			EXPECT_FALSE(Rect(b).intersect(down->getRect()).w > 0 && Rect(b).intersect(down->getRect()).h > 0)
			    << value << ": " << rectText(b) << " covers " << rectText(down->getRect());
			const int at = axis ? b.y : b.x;
			EXPECT_GT(at, last) << value;
			last = at;
		}
	}
}

// The combo box shows the chosen item's icon in its own icon part only: the arrow of its
// button stays an arrow pointing down
TEST_F(ScreenDefinition, ChoosingAResolutionKeepsTheArrowOfTheComboBox) {
	gui::Combobox* resolution = root->getWidget<gui::Combobox>("resolution");
	ASSERT_NE(resolution, nullptr);
	gui::Widget* button = resolution->findTemplatePart("_button");
	ASSERT_NE(button, nullptr);
	gui::IconList* glyphs = root->getIconList("glyphs");
	ASSERT_NE(glyphs, nullptr);
	auto arrow = [&]() -> gui::Icon* {
		for(int i = 0; i < button->getTemplatePartCount(); ++i) {
			if(gui::Icon* icon = Widget::cast<gui::Icon>(button->getTemplatePart(i))) return icon;
		}
		return nullptr;
	};
	ASSERT_NE(arrow(), nullptr);
	for(const char* mode : {"800x600", "1280x1024"}) resolution->addItem(mode, gui::Any());
	for(unsigned item : {1u, 0u, 5u}) {
		resolution->selectItem(item);
		EXPECT_EQ(arrow()->getIconList(), glyphs) << item;
		EXPECT_EQ(arrow()->getIcon(), glyphs->find("down")) << item;
	}
}

// The console opens 400 pixels down from the top and is translucent; its command line is its
// lowest row of text. Nothing the screen shows while playing may lie under that row at the
// game's window size, where it would show through the typed text.
TEST_F(ScreenDefinition, NothingOfThePlayScreenLiesUnderTheConsolesCommandLine) {
	const gui::Font consoleFont("helvetica", 24);
	const int lineHeight = consoleFont.measure("X", 16).y;
	ASSERT_GT(lineHeight, 10);
	const Rect commandLine(0, 400 - lineHeight, 1280, lineHeight);
	for(const char* name : {"tools", "topbar", "speed", "character", "info", "paused"}) {
		Widget* w = widget(name);
		ASSERT_NE(w, nullptr) << name;
		const Rect shared = Rect(w->getRect()).intersect(commandLine);
		EXPECT_FALSE(shared.w > 0 && shared.h > 0) << name << " at " << rectText(w->getRect());
	}
}

} // namespace
