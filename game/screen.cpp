// The game screen: which widgets of "data/gui.xml" the game finds, the handlers of their
// events, and the screen's share of each step (Escape, the sliding bars, the information line).
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/log.h"
#include "base/src/window.h"
#include "audio/audio.h"
#include "game/character.h"
#include "game/demo.h"
#include "game/item.h"
#include "game/object.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/traversal.h"
#include "game/visibilitymap.h"
#include "game/world.h"
#include "script/variable.h"
#include "src/gui/any.h"
#include "src/gui/button.h"
#include "src/gui/combobox.h"
#include "src/gui/label.h"
#include "src/gui/root.h"
#include "src/gui/scrollbar.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "src/gui/window.h"

#include <cstdio>
#include <cstring>

namespace {
// RGB colours for icons: white when the job can be carried out, dark red when it cannot.
const unsigned VALID_COLOUR = 0xffffff;
const unsigned INVALID_COLOUR = 0x802020;

// Icons of the list "tools" picked by number
enum Icons { ICON_DIG = 0, ICON_IDLE = 5, ICON_HAUL = 8, ICON_FIGHT = 9, ICON_EXPLORE = 10 };

// The row's data is a Character pointer wrapped in gui::Any. A row holding anything else yields
// null.
Character* rowCharacter(gui::Table* table, int row) {
	Character* const* c = table->getRow((unsigned)row).cast<Character*>();
	return c ? *c : nullptr;
}

// Looks the widget up by name and type and binds the member event to the handler. A missing widget
// is logged with its type name and skipped, so the screen still starts.
template <class T, class D, class H>
void bindEvent(gui::Root* gui, const char* name, D T::*event, Demo* demo, H handler) {
	if(T* widget = gui->getWidget<T>(name))
		(widget->*event).bind(demo, handler);
	else
		logPrint("Error: The screen has no %s '%s'\n", T::staticName(), name);
}
} // namespace

// Binds the handlers first, then makes sure the six widgets the step code uses exist, sets the
// initial visibility, builds the job table, fills the resolution list and registers tooltips.
void Demo::setupScreen() {
	gui::Root* gui = m_gui;
	bindEvent<gui::Button>(gui, "newgame", &gui::Button::eventPressed, this, &Demo::onNewGame);
	bindEvent<gui::Button>(gui, "continue", &gui::Button::eventPressed, this, &Demo::onContinue);
	bindEvent<gui::Button>(gui, "showoptions", &gui::Button::eventPressed, this, &Demo::onShowOptions);
	bindEvent<gui::Button>(gui, "exit", &gui::Button::eventPressed, this, &Demo::onExit);
	bindEvent<gui::Combobox>(gui, "resolution", &gui::Combobox::eventSelected, this, &Demo::onResolution);
	// All three scrollbars share onVolume, which tells them apart by the first letter of their
	// name.
	for(const char* name : {"musicvolume", "sfxvolume", "uivolume"})
		bindEvent<gui::Scrollbar>(gui, name, &gui::Scrollbar::eventChanged, this, &Demo::onVolume);
	bindEvent<gui::Checkbox>(gui, "nametags", &gui::Checkbox::eventToggled, this, &Demo::onNameTags);
	for(const char* name : {"digtool", "steptool", "blocktool", "buildtool", "cleartool"})
		bindEvent<gui::Button>(gui, name, &gui::Button::eventPressed, this, &Demo::onToolButton);
	for(const char* name : {"digjob", "hauljob", "fightjob", "explorejob"})
		bindEvent<gui::Button>(gui, name, &gui::Button::eventPressed, this, &Demo::onJobToggle);
	bindEvent<gui::Textbox>(gui, "name", &gui::Textbox::eventChanged, this, &Demo::onNameEdit);
	bindEvent<gui::Textbox>(gui, "name", &gui::Textbox::eventSubmit, this, &Demo::onNameDone);
	bindEvent<gui::Button>(gui, "showmenu", &gui::Button::eventPressed, this, &Demo::onShowMenu);
	bindEvent<gui::Button>(gui, "showshop", &gui::Button::eventPressed, this, &Demo::toggleShop);
	bindEvent<gui::Button>(gui, "showjobs", &gui::Button::eventPressed, this, &Demo::toggleJobList);
	for(const char* name : {"joblist", "shop"})
		bindEvent<gui::Window>(gui, name, &gui::Window::eventClosed, this, &Demo::onWindowClosed);
	// These three widgets share onEquipmentClick, which tells them apart by the first letter of
	// their name.
	for(const char* name : {"tool", "bag", "ore"})
		bindEvent<gui::Widget>(gui, name, &gui::Widget::eventMouseUp, this, &Demo::onEquipmentClick);
	if(gui::Widget* speed = gui->getWidget<gui::Widget>("speed")) {
		// Each Button child of "speed" passes its child index as the speed, so child 0 gives 0.
		// Non-button children still count toward the index.
		for(int i = 0; i < speed->getChildCount(); ++i) {
			if(gui::Button* button = gui::Widget::cast<gui::Button>(speed->getChild(i)))
				button->eventPressed.bind(this, &Demo::setSpeed, (float)i);
		}
	}

	// The screen cannot work without these; a definition file that lacks one gets an empty
	// stand-in, so that the game runs and says what is missing
	gui::Widget** kept[] = {&m_menu, &m_tools, &m_topBar, &m_generating, &m_characterPanel, &m_jobList};
	// These names are parallel to kept, with six entries each.
	const char* names[] = {"menu", "tools", "topbar", "generating", "character", "joblist"};
	for(int i = 0; i < 6; ++i) {
		*kept[i] = gui->getWidget<gui::Widget>(names[i]);
		if(!*kept[i]) {
			logPrint("Error: The screen has no widget '%s'\n", names[i]);
			*kept[i] = new gui::Widget(Rect(0, 0, 0, 0), nullptr);
			(*kept[i])->setVisible(false);
			gui->getRootWidget()->add(*kept[i]);
		}
	}

	gui->getRootWidget()->setTangible(false, true);
	m_characterPanel->setVisible(false);
	m_generating->setVisible(false);
	// Continue stays disabled until a new game has been started.
	if(gui::Button* resume = m_menu->getWidget<gui::Button>("continue")) resume->setEnabled(false);
	if(gui::Widget* options = gui->getWidget<gui::Widget>("options")) options->setVisible(false);
	m_menu->setVisible(true);

	setupJobTable();

	if(gui::Combobox* resolution = gui->getWidget<gui::Combobox>("resolution")) {
		const Point current = base::Game::getSize();
		for(const Point& mode : base::Window::getDisplayModes()) {
			char text[32];
			snprintf(text, sizeof text, "%dx%d", mode.x, mode.y);
			resolution->addItem(text, gui::Any(mode));
			// The mode equal to the current size is selected. onResolution only resizes when a
			// mode differs from the current size.
			if(mode == current) resolution->selectItem(resolution->getItemCount() - 1);
		}
	}

	// Tooltips are stored per widget for updateInfo. A name with no widget gets no tooltip and no
	// message.
	setTooltip("showmenu", "System Menu");
	setTooltip("showshop", "Show shop interface");
	setTooltip("showjobs", "Show character list");
	setTooltip("digtool", "Dig Tool\nMark areas for excavation.\nClick and drag to tag several tiles at once.\n"
	                      "Inacessible orders will be red");
	setTooltip("steptool",
	           "Slope Tool\nTurn corners into sloped blocks.\nOrders will only be placed on valid corner blocks");
	setTooltip("blocktool", "Block Tool\nPlace a block of earth.\nMust be placed on background tiles");
	setTooltip("buildtool", "Build Objects (COMING SOON)\nThese will usually require resources.");
	setTooltip("cleartool", "Clear Jobs\nRemove any orders placed on the map.\nDrag a box to cover multiple tiles.");
	setTooltip("digjob",
	           "Dig Job.\nClick to toggle.\nThis character will execute dig orders.\nNeeds a pickaxe equipped");
	setTooltip("hauljob", "Haul Job.\nClick to toggle.\nThis character will haul items back to the chest.\n"
	                      "This icon will turn red if there is no valid route.");
	setTooltip("fightjob", "Fight Job.\nClick to toggle.\nThis character will attack enemies (incomplete)");
	setTooltip("explorejob", "Explore Job.\nClick to toggle.\nThis character will move to '?' job markers");
	setTooltip("tool", "Currently equipped tool\nRight click to drop");
	setTooltip("bag", "Currently equipped bag\nRight click to drop");
	setTooltip("ore", "Ore being carried\nRight click to drop");
	setTooltip("s0", "Pause Game");
	setTooltip("s1", "Normal Speed");
	setTooltip("s2", "Faster Speed");
	setTooltip("s3", "Fastest Speed.");
}

void Demo::setTooltip(const char* name, const char* text) {
	if(gui::Widget* widget = m_gui->getWidget<gui::Widget>(name)) m_tooltips[widget] = text;
}

// Column indices matter elsewhere: 0 is the state, 1 the name, and 2 to 5 the jobs, which
// updateJobCell and onJobCell map to flag bits 0 to 3.
void Demo::setupJobTable() {
	gui::Table* table = m_gui->getWidget<gui::Table>("jobs");
	if(table) {
		table->addColumn("state", "State", 32, "iconbutton");
		table->addColumn("name", "Name", 100, "editbox");
		table->addColumn("dig", "Dig", 32, "iconbutton");
		table->addColumn("haul", "Haul", 32, "iconbutton");
		table->addColumn("fight", "Fight", 32, "iconbutton");
		table->addColumn("explore", "Explore", 32, "iconbutton");
		table->eventUpdateCell.bind(this, &Demo::updateJobCell);
		table->eventCellChanged.bind(this, &Demo::onJobCell);
		table->setRowHeight(32);
		table->showHeader(false);
	} else {
		logPrint("Error: The screen has no Table 'jobs'\n");
	}
	// Hidden even when the table is missing.
	m_jobList->setVisible(false);
}

void Demo::clearJobRows() {
	if(gui::Table* table = m_gui->getWidget<gui::Table>("jobs")) table->clearRows();
}

void Demo::addJobRow(Character* character) {
	if(gui::Table* table = m_gui->getWidget<gui::Table>("jobs")) table->addRow(gui::Any(character));
}

// ---------------------------------------------------------------------------------------------
// Menu

void Demo::onNewGame(gui::Button*) {
	// Enables Continue, then calls onContinue to hide the menu and apply the stored speed.
	if(hasGame()) newGame();
	if(gui::Button* resume = m_menu->getWidget<gui::Button>("continue")) resume->setEnabled(true);
	onContinue(nullptr);
}

void Demo::onContinue(gui::Button*) {
	if(gui::Widget* options = m_gui->getWidget<gui::Widget>("options")) options->setVisible(false);
	m_menu->setVisible(false);
	setSpeed(m_speed);
}

void Demo::onShowOptions(gui::Button*) {
	if(gui::Widget* options = m_gui->getWidget<gui::Widget>("options")) options->setVisible(true);
}

void Demo::onShowMenu(gui::Button*) { m_menu->setVisible(true); }

void Demo::onExit(gui::Button*) {
	// Leaves even when saving fails; the failure is only logged.
	if(hasGame() && !saveGame("exit.sav")) logPrint("Error: The game was not saved on leaving\n");
	setState(nullptr);
}

void Demo::onResolution(gui::Combobox* box, int index) {
	const Point* mode = box->getItemData((unsigned)index).cast<Point>();
	// Resizes only when the chosen mode differs from the current size.
	if(mode && *mode != base::Game::getSize()) base::Game::getWindow()->setSize(mode->x, mode->y);
}

void Demo::onVolume(gui::Scrollbar* bar, int value) {
	const char* variable = nullptr;
	switch(bar->getName()[0]) {
		case 'm':
			variable = "music_volume";
			break;
		case 's':
			variable = "sfx_volume";
			break;
		case 'u':
			variable = "gui_volume";
			break;
		default:
			return;
	}
	// The scrollbar's value is divided by 100, so 75 becomes 0.75.
	audio::setVariable(variable, value / 100.0f);
}

void Demo::onNameTags(gui::Button*) {}

// ---------------------------------------------------------------------------------------------
// Top bar

void Demo::toggleShop(gui::Button* button) {
	// Escape calls this with no button, so the button is looked up by name. Its selection always
	// follows the shop's visibility; toggleJobList works the same way.
	m_shop->show(!m_shop->isVisible());
	if(!button) button = m_gui->getWidget<gui::Button>("showshop");
	if(button) button->setSelected(m_shop->isVisible());
}

void Demo::toggleJobList(gui::Button* button) {
	m_jobList->setVisible(!m_jobList->isVisible());
	if(!button) button = m_gui->getWidget<gui::Button>("showjobs");
	if(button) button->setSelected(m_jobList->isVisible());
}

// Resyncs both top-bar buttons, whichever window was closed.
void Demo::onWindowClosed(gui::Window*) {
	if(gui::Button* jobs = m_gui->getWidget<gui::Button>("showjobs")) jobs->setSelected(m_jobList->isVisible());
	if(gui::Button* shop = m_gui->getWidget<gui::Button>("showshop")) shop->setSelected(m_shop->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Tool bar

void Demo::onToolButton(gui::Button* button) {
	// Maps the button's index in the tool bar to a tool kind: 0 to 1, 1 to 3, 2 to 2, and 4 to 0.
	// Index 3 does nothing.
	switch(button->getIndex()) {
		case 0:
			selectTool(1);
			break;
		case 1:
			selectTool(3);
			break;
		case 2:
			selectTool(2);
			break;
		case 4:
			selectTool(0);
			break;
		default:
			break;
	}
}

void Demo::selectTool(int kind) {
	// The inverse of onToolButton's mapping: kind 0 selects button 4, kind 1 button 0, kind 2
	// button 2 and kind 3 button 1.
	static const int buttons[] = {4, 0, 2, 1};
	m_noTool = false;
	m_tool = kind;
	// A kind outside 0..3 leaves every button deselected.
	selectButton(m_tools, kind >= 0 && kind < 4 ? buttons[kind] : -1);
}

// m_noTool separates having no tool from tool kind 0, which selectTool(0) sets with m_noTool
// false.
void Demo::clearTool() {
	if(m_noTool) return;
	selectButton(m_tools, -1);
	m_tool = 0;
	m_noTool = true;
}

void Demo::selectButton(gui::Widget* parent, int index) {
	// An index of -1 deselects every child.
	for(int i = 0; i < parent->getChildCount(); ++i) parent->getChild(i)->setSelected(i == index);
}

// ---------------------------------------------------------------------------------------------
// Job table and character panel

bool Demo::isHaulValid(Character* character) const {
	// Hauling is valid when the character's traversal map reaches the shop's tile. A character
	// with no map cannot haul.
	const TraversalMap* map = character->getTraversalMap();
	return map && map->isAccessible(m_shop->getTile());
}

// Returns true on every path.
bool Demo::updateJobCell(gui::Table* table, int row, int column, gui::Widget* cell) {
	Character* character = rowCharacter(table, row);
	if(!character) return true;
	if(column == 1) {
		gui::Textbox* name = gui::Widget::cast<gui::Textbox>(cell);
		// The name is not overwritten while its box has focus, so typing is never interrupted.
		if(name && !name->hasFocus() && strcmp(name->getText(), character->getName()) != 0)
			name->setText(character->getName());
		return true;
	}
	gui::Button* button = gui::Widget::cast<gui::Button>(cell);
	if(!button) return true;
	if(column == 0) {
		switch(character->getJobState()) {
			case Character::IDLE:
				button->setIcon(ICON_IDLE);
				break;
			case Character::DIGGING:
				button->setIcon(ICON_DIG);
				break;
			case Character::EXPLORING:
				button->setIcon(ICON_EXPLORE);
				break;
			case Character::FETCHING:
			case Character::DELIVERING:
				button->setIcon(ICON_HAUL);
				break;
			default:
				break;
		}
		return true;
	}
	if(column < 2 || column > 5) return true;
	// Columns 2 to 5 map to flags 1, 2, 4 and 8, the same bits onJobCell toggles.
	const unsigned flag = 1u << (column - 2);
	button->setSelected((character->getJobFlags() & flag) != 0);
	bool valid = true;
	float alpha = 1.0f;
	int icon = 0;
	switch(column) {
		case 2:
			// Digging needs a tool, and the tool's own icon is shown. Haul validity comes from the
			// route, and its icon is dimmed to 0.3 without a bag. Fight is always dimmed, and
			// explore is always valid.
			valid = character->getTool() != nullptr;
			icon = valid ? character->getTool()->getIcon() : ICON_DIG;
			break;
		case 3:
			valid = isHaulValid(character);
			icon = character->getBag() ? character->getBag()->getIcon() : ICON_HAUL;
			alpha = character->getBag() ? 1.0f : 0.3f;
			break;
		case 4:
			icon = ICON_FIGHT;
			alpha = 0.3f;
			break;
		case 5:
			icon = ICON_EXPLORE;
			break;
	}
	button->setIconColour(valid ? VALID_COLOUR : INVALID_COLOUR, alpha);
	button->setIcon(icon);
	return true;
}

void Demo::onJobCell(gui::Table* table, int row, int column, gui::Widget* cell) {
	Character* character = rowCharacter(table, row);
	if(!character) return;
	if(column == 0) {
		// Clicking the state icon makes the view follow the character and opens its panel.
		m_followTarget = character;
		showCharacter(character);
	} else if(column == 1) {
		if(gui::Textbox* name = gui::Widget::cast<gui::Textbox>(cell)) character->setName(name->getText());
		// Moving focus to the root lets updateJobCell resume refreshing the name.
		m_gui->getRootWidget()->setFocus();
	} else if(column >= 2 && column <= 5) {
		character->setJobFlags(character->getJobFlags() ^ (1u << (column - 2)));
	}
	// The row is redrawn after a click on any column.
	table->refreshRow((unsigned)row);
}

// A null character hides the panel. The job table is refreshed first, when it is visible, so that
// both views agree.
void Demo::showCharacter(Character* character) {
	m_shownCharacter = character;
	m_characterPanel->setVisible(character != nullptr);
	if(m_jobList->isVisible()) {
		// Expects the table to be the job list's first child.
		if(gui::Table* table = gui::Widget::cast<gui::Table>(m_jobList->getChild(0))) table->refresh();
	}
	if(!character) return;
	const unsigned flags = character->getJobFlags();
	setJobIcon("digjob", character->getTool() != nullptr, flags & Character::JOB_DIG);
	setJobIcon("hauljob", isHaulValid(character), flags & Character::JOB_HAUL);
	// The fight job's colour is based on having a tool.
	setJobIcon("fightjob", character->getTool() != nullptr, flags & Character::JOB_FIGHT);
	setJobIcon("explorejob", true, flags & Character::JOB_EXPLORE);

	if(gui::Textbox* name = m_characterPanel->getWidget<gui::Textbox>("name")) {
		if(strcmp(name->getText(), character->getName()) != 0) name->setText(character->getName());
	}
	gui::Button* tool = m_characterPanel->getWidget<gui::Button>("tool");
	gui::Button* bag = m_characterPanel->getWidget<gui::Button>("bag");
	gui::Button* ore = m_characterPanel->getWidget<gui::Button>("ore");
	if(tool) {
		tool->setVisible(character->getTool() != nullptr);
		if(character->getTool()) tool->setIcon(character->getTool()->getIcon());
	}
	if(bag) {
		bag->setVisible(character->getBag() != nullptr);
		if(character->getBag()) bag->setIcon(character->getBag()->getIcon());
	}
	if(ore) {
		// The ore button is shown only when gold is carried, and its caption is the amount.
		ore->setVisible(character->getCarriedGold() > 0);
		char text[16];
		snprintf(text, sizeof text, "%d", character->getCarriedGold());
		ore->setCaption(text);
	}
}

void Demo::setJobIcon(const char* name, bool valid, bool on) {
	gui::Button* button = m_characterPanel->getWidget<gui::Button>(name);
	if(!button) return;
	button->setSelected(on);
	button->setIconColour(valid ? VALID_COLOUR : INVALID_COLOUR, 1.0f);
}

void Demo::onJobToggle(gui::Button* button) {
	if(!m_shownCharacter) return;
	// The job buttons' index within their parent, minus 2, gives the flag bit, so indices 2 to 5
	// map to bits 0 to 3. Any other index is ignored.
	const int bit = button->getIndex() - 2;
	if(bit < 0 || bit > 3) return;
	m_shownCharacter->setJobFlags(m_shownCharacter->getJobFlags() ^ (1u << bit));
	showCharacter(m_shownCharacter);
}

void Demo::onNameEdit(gui::Textbox*, const char* text) {
	// The name changes with every edit, not only when editing is done.
	if(m_shownCharacter) m_shownCharacter->setName(text);
}

void Demo::onNameDone(gui::Textbox*) { m_gui->getRootWidget()->setFocus(); }

void Demo::onEquipmentClick(gui::Widget* widget, const Point&, int buttons) {
	// Acts only when bit 4 of buttons is set and a character is shown.
	if(!(buttons & 4) || !m_shownCharacter) return;
	Character* character = m_shownCharacter;
	switch(widget->getName()[0]) {
		case 'b':
			if(!character->getBag()) return;
			character->drop(character->getBag());
			break;
		case 't':
			if(!character->getTool()) return;
			character->drop(character->getTool());
			break;
		case 'o':
			// Spawns one gold item per carried unit on the character's tile, so 3 gold gives 3
			// items. The count is zeroed even when a spawn returns null.
			for(int i = 0; i < character->getCarriedGold(); ++i) {
				if(Item* gold = m_world->spawnItem("gold")) gold->drop(m_tileGrid, character->getTile());
			}
			character->setCarriedGold(0);
			break;
		default:
			return;
	}
	// Any drop cancels the current job. The returns above keep the job when there was nothing to
	// drop.
	character->cancelJob();
}

// ---------------------------------------------------------------------------------------------
// The screen's share of the step

void Demo::handleEscape() {
	if(!base::Game::keyPressed(KEY_ESCAPE)) return;
	gui::Widget* options = m_gui->getWidget<gui::Widget>("options");
	// Each press closes one thing, in priority order: options, shop, job list, tool, character
	// panel. Otherwise it opens the menu, or exits when the menu is already open.
	if(options && options->isVisible())
		options->setVisible(false);
	else if(m_shop->isVisible())
		toggleShop();
	else if(m_jobList->isVisible())
		toggleJobList();
	else if(!m_noTool)
		clearTool();
	else if(m_characterPanel->isVisible())
		showCharacter(nullptr);
	else if(!m_menu->isVisible())
		m_menu->setVisible(true);
	else
		onExit(nullptr);
	// The stored speed is reapplied whenever the menu ends up visible.
	if(m_menu->isVisible()) setSpeed(m_speed);
}

void Demo::slideMenu() {
	const bool away = m_menu->isVisible() || m_generating->isVisible();
	// Returns once the slide has reached 0 or 1 in the wanted direction.
	if(!((m_menuSlide < 1 && away) || (m_menuSlide > 0 && !away))) return;
	// Moves 0.05 per call, so a full slide takes 20 calls.
	m_menuSlide += (away ? 3.0f : -3.0f) * (1.0f / 60.0f);
	if(m_menuSlide < 0) m_menuSlide = 0;
	if(m_menuSlide > 1) m_menuSlide = 1;
	// The bars move out by their own size times the slide fraction: a 200-pixel-wide tool bar at
	// 0.5 sits at x = -100.
	m_tools->setPosition((int)(-m_menuSlide * m_tools->getSize().x), m_tools->getPosition().y);
	m_topBar->setPosition(m_topBar->getPosition().x, (int)(-m_menuSlide * m_topBar->getSize().y));
	if(gui::Widget* speed = m_gui->getWidget<gui::Widget>("speed"))
		speed->setPosition(speed->getPosition().x, (int)(-m_menuSlide * speed->getSize().y));
}

// Text comes from the first source that applies: a hovered object's name, then the GUI (a tooltip,
// a job-table column name, or the shop's tooltip), then a visible tile, and otherwise "Unknown".
// The caption is only set when it changes, and its box is hidden while the text is empty.
void Demo::updateInfo(Object* hovered, const Point& tile, bool overGui) {
	static const char* const columns[] = {"Current task", "Character Name", "Dig job",
	                                      "Haul job",     "Fight job",      "Explore job"};
	// The label is looked up once and then cached.
	if(!m_tileInfo) m_tileInfo = m_gui->getWidget<gui::Label>("tileinfo");
	if(!m_tileInfo) return;
	std::string text;
	if(hovered) {
		text = hovered->getName();
	} else if(overGui) {
		gui::Widget* widget = m_gui->getHoverWidget();
		auto tip = m_tooltips.find(widget);
		gui::Widget* parent = widget->getParent();
		if(tip != m_tooltips.end()) {
			text = tip->second.c_str();
		} else if(gui::Table* table = parent ? gui::Widget::cast<gui::Table>(parent) : nullptr) {
			// Uses the job-table column under the mouse to show that column's name.
			const int column = table->getCellAt(m_gui->getMousePosition(), true).x;
			if(column >= 0 && column < 6) text = columns[column];
		} else {
			text = m_shop->getTooltip(widget);
		}
	} else if(m_visibility->isVisible(tile)) {
		// The tile definition names its type, whatever the order of the types
		if(m_tileGrid->isBlocked(tile)) {
			const script::Variable& name = m_tileGrid->getTileDefinition(m_tileGrid->getType(tile)).getChild("name");
			// A definition with no string name shows "Rock".
			text = name.isString() ? name.getString() : "Rock";
		} else {
			text = "Nothing";
		}
	} else {
		text = "Unknown";
	}
	if(text != m_tileInfo->getCaption()) m_tileInfo->setCaption(text.c_str());
	if(gui::Widget* box = m_tileInfo->getParent()) box->setVisible(!text.empty());
}
