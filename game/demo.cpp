// The game state: construction, the fixed step, drawing, and the flows of a new game, the
// start area, loading and saving.
#include "game/demo.h"

#include "audio/audio.h"
#include "base/src/camera.h"
#include "base/src/file.h"
#include "base/src/game.h"
#include "base/src/input.h"
#include "base/src/log.h"
#include "base/src/window.h"
#include "game/character.h"
#include "game/digoverlay.h"
#include "game/gameglobals.h"
#include "game/item.h"
#include "game/object.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "game/world.h"
#include "script/console.h"
#include "script/names.h"
#include "script/script.h"
#include "script/variable.h"
#include "src/gui/button.h"
#include "src/gui/font.h"
#include "src/gui/progressbar.h"
#include "src/gui/root.h"
#include "src/gui/table.h"
#include "src/gui/textbox.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/debuggeometry.h"
#include "src/scene/renderqueue.h"
#include "src/scene/resources.h"
#include "src/scene/scene.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Length of one update in seconds; the world step scales it by m_speed.
constexpr float STEP = 1.0f / 60.0f;
// The start area stamped around the start tile: 16 columns, 8 rows from the top down
const char START_AREA[] = "*******/    /***"
                          "*/   /*        /"
                          "*               "
                          "*               "
                          "*             11"
                          "***/         110"
                          "****00000000001*"
                          "*****0000000000*";

// The live game state for the plain display-lost handler; it is set at the end of construction and
// cleared in the destructor only while it is still this instance.
Demo* running = nullptr;

void onDisplayLost() {
	if(running) running->saveBeforeLostDisplay();
}
} // namespace

// A single Script object compiles and runs every file in turn on the same root, so a later file
// can overwrite keys that an earlier one set.
void runScriptDirectory(script::Variable& root, const char* directory, const char* extension) {
	base::Directory listing(directory);
	script::Script script;
	for(const base::Directory::Entry& entry : listing) {
		// The entry's extension is an offset into its name, so the comparison reads the name from
		// that offset on.
		if(entry.isDirectory || strcmp(entry.name + entry.extension, extension) != 0) continue;
		const std::string path = std::string(directory) + "/" + entry.name;
		base::File file(path.c_str(), base::File::DATA);
		if(!file.getData() || !script.compile(file.getData())) continue;
		logPrint("Running script %s\n", path.c_str());
		script.run(root);
	}
}

// The order matters: the GUI and setupScreen come before anything that touches widgets,
// GameGlobals are set before the definition scripts run, the map size comes from those
// definitions, and loadGame runs last, once the world and menu exist.
Demo::Demo()
    : base::GameState(0, 0, 0), m_camera(nullptr), m_renderQueue(nullptr), m_compositor(nullptr), m_scene(nullptr),
      m_gui(nullptr), m_console(nullptr), m_resources(nullptr), m_tileGrid(nullptr), m_digOverlay(nullptr),
      m_world(nullptr), m_visibility(nullptr), m_shop(nullptr), m_menu(nullptr), m_generating(nullptr),
      m_tools(nullptr), m_topBar(nullptr), m_characterPanel(nullptr), m_jobList(nullptr), m_shownCharacter(nullptr),
      m_followTarget(nullptr), m_panAnchor(0, 0, 0), m_cameraVelocity(0, 0, 0), m_cameraDistance(8.0f), m_paused(false),
      m_tool(0), m_noTool(true), m_speed(1.0f), m_menuSlide(0.999f), m_consoleFont(nullptr), m_axisLines(nullptr),
      m_frameLines(nullptr), m_tileInfo(nullptr), m_lastGoodSpeed(1.0f), m_awaitingStart(false), m_oneStep(false),
      m_exitSaveRefused(false), m_dragStart(0, 0), m_rightClick(0), m_lastMouse(0, 0), m_lastMouseSet(false) {
	const Point size = base::Game::getSize();
	m_renderQueue = new scene::RenderQueue();
	m_scene = new scene::Scene();

	m_camera = new base::Camera(90.0f, (float)size.x / (float)size.y, 0.1f, 200.0f);
	m_camera->setPosition(vec3(256, 128, 100));
	m_cameraDistance = 8.0f;

	m_gui = new gui::Root(size.x, size.y);
	m_gui->load("data/gui.xml", nullptr, gui::LoadMask(255));

	m_consoleFont = new gui::Font("helvetica", 24);
	m_console = new Console(m_consoleFont, Point(size.x, 400), 32);

	setupScreen();

	audio::loadBank("data/audio.xml");
	audio::createObject();
	audio::play(0, "music");

	m_resources = new Resources();
	m_resources->models.addPath("data");
	m_resources->materials.addPath("data");
	m_resources->textures.addPath("data");
	m_resources->shaders.addPath("data");
	m_resources->models.addPath("data");
	m_resources->shaders.addPath("data/compositor");
	m_resources->loadResourceFile("data/compositor.xml");
	// Without the "Main" graph m_compositor stays null; draw and checkResize both check for that.
	if(scene::CompositorGraph* graph = m_resources->graphs.get("Main")) {
		m_compositor = new scene::CompositorChain(graph);
		m_compositor->build(size.x, size.y);
		m_compositor->setCamera(m_camera);
	} else {
		logPrint("Error: The compositor graph Main is missing; the world is drawn without it\n");
	}

	GameGlobals::console = m_console;
	GameGlobals::resources = m_resources;
	GameGlobals::variables = m_console->getVariables();
	// The console writes "speed" straight into m_speed; onSpeedChanged then checks the value and
	// restores the last good one if needed.
	script::Variable& speed = GameGlobals::variables["speed"];
	speed.bind(&m_speed, 0);
	Delegate<void(script::Variable*)> speedChanged;
	speedChanged.bind(this, &Demo::onSpeedChanged);
	speed.setChangeHandler(speedChanged);
	GameGlobals::gui = m_gui;

	script::Variable definitions;
	runScriptDirectory(definitions, "data", "def");
	// Only these three keys of the definitions are copied into the console's variables.
	for(const char* key : {"items", "tiles", "map"}) GameGlobals::variables[key] = definitions[key];
	script::Variable& items = GameGlobals::variables["items"];
	// Each item definition gets an "id" child holding its own key as an unsigned value.
	for(const script::Variable::Entry& entry : items) {
		script::Variable id;
		id.setType(script::Variable::UINT);
		id.setUInt(entry.key);
		entry.value->set(script::nameToId("id"), id);
	}

	DebugGeometryManager::create(m_scene, 2, false);
	m_axisLines = new DebugGeometry(DebugGeometry::KEPT, 1.0f);
	m_axisLines->addLine(vec3(0, 0, 0), vec3(1, 0, 0), 0xff0000);
	m_axisLines->addLine(vec3(0, 0, 0), vec3(0, 1, 0), 0x00ff00);
	m_axisLines->addLine(vec3(0, 0, 0), vec3(0, 0, 1), 0x0000ff);
	m_frameLines = new DebugGeometry(DebugGeometry::PER_FRAME, 1.0f);

	const vec2 mapSize = definitions.createPath("map.size").getVec2();
	// The grid is sized from "map.size" in the definitions, so a missing entry gives whatever
	// getVec2 returns for it.
	m_tileGrid = new TileGrid((int)mapSize.x, (int)mapSize.y, 32);
	for(const script::Variable::Entry& entry : definitions["tiles"]) m_tileGrid->addTileset(*entry.value);
	m_scene->add(m_tileGrid);

	m_visibility = new VisibilityMap(m_tileGrid);
	m_digOverlay = new DigOverlay(m_tileGrid, 32);
	m_scene->add(m_digOverlay);
	m_world = new World(m_tileGrid, m_digOverlay, m_visibility);
	m_visibility->bindMask(m_resources->compositors.get("visibility"));

	m_shop = new Shop(m_gui->getWidget<gui::Widget>("shop"), m_world, definitions["items"]);
	m_shop->setTileGrid(m_tileGrid);
	m_shop->setName("Shop Chest");
	m_scene->add(m_shop);
	m_world->setShop(m_shop);

	// The display-lost handler is registered only after the world and shop exist, because it may
	// save the game.
	running = this;
	base::Window::setDisplayLostHandler(onDisplayLost);

	// Resumes "exit.sav" when it loads; otherwise a new world starts generating.
	if(!loadGame("exit.sav")) {
		// A save the game refused (damaged, or needing data that was broken at the time) is
		// still the player's game: it must not be lost to the next save on leaving
		m_exitSaveRefused = base::pathExists("exit.sav");
		newGame();
	}
}

Demo::~Demo() {
	// Clearing the handler first means a display loss during teardown no longer reaches this
	// instance.
	if(running == this) {
		running = nullptr;
		base::Window::setDisplayLostHandler(nullptr);
	}
	// The workers and items are the world's and hang in the scene: the world lets them go
	// while the scene still holds the grid and the overlay
	m_world->clear();
	delete m_world;
	delete m_camera;
	delete m_renderQueue;
	delete m_compositor;
	// The line manager's node hangs in this scene: it goes with it, and a later game state
	// makes a new one
	delete m_frameLines;
	delete m_axisLines;
	delete DebugGeometryManager::getInstance();
	// Deleting the grid stops and joins a generation still running
	delete m_scene;
	delete m_visibility;
	delete m_gui;
	delete m_console;
	delete m_consoleFont;
	// GameGlobals are reset before the resources they point to are deleted.
	GameGlobals::reset();
	delete m_resources;
}

Demo* Demo::getRunning() { return running; }

bool Demo::isMenuShown() const { return m_menu && m_menu->isVisible(); }

bool Demo::hasGame() const {
	const gui::Button* resume = m_menu ? m_menu->getWidget<gui::Button>("continue") : nullptr;
	return resume && resume->isEnabled();
}

// Stays true after the generation threads finish and until startArea clears m_awaitingStart.
bool Demo::isGenerating() const { return m_tileGrid->isGenerating() || m_awaitingStart; }

void Demo::onSpeedChanged(script::Variable*) {
	// The console writes the bound value before this runs: a value outside 0 to 100 is undone
	if(!std::isfinite(m_speed) || m_speed < 0 || m_speed > 100) {
		logPrint("Warning: speed must be a number from 0 to 100\n");
		m_speed = m_lastGoodSpeed;
		return;
	}
	m_lastGoodSpeed = m_speed;
}

// One fixed step, in this order: escape, resize, console, pause keys, widget input, menu slide and
// generation progress. The world is then skipped while the menu is shown; input and the world step
// run only once the start area exists.
void Demo::update() {
	handleEscape();
	checkResize();
	m_console->update();
	// Keys are blocked for the world while the console is open or a text box has focus.
	const bool blocked = m_console->isVisible() || gui::Widget::cast<gui::Textbox>(m_gui->getFocusWidget());
	handlePauseKeys(blocked);

	int mx = 0, my = 0;
	// A button pressed and let go within one step is held for this step as the widgets see
	// it, or they would never notice the click; they see it let go in the next
	const int buttons = base::Game::mousePosition(mx, my) | base::Game::mouseClicked();
	const Point size = base::Game::getSize();
	// Widget coordinates have y flipped: a pointer at my = 100 in a 720-high window is sent at y =
	// 620.
	m_gui->mouseEvent(Point(mx, size.y - my), buttons, (int)base::Game::mouseWheel());
	m_gui->keyEvent(base::Game::lastKey(), (unsigned short)base::Game::lastChar());
	m_gui->update();
	const bool overGui = m_gui->getHoverWidget() != nullptr;

	slideMenu();

	if(m_awaitingStart) {
		if(gui::ProgressBar* bar = m_gui->getWidget<gui::ProgressBar>("genprogress"))
			bar->setValue(m_tileGrid->getProgress());
		// The start area is built on the first step that reads a progress of exactly 1.0.
		if(m_tileGrid->getProgress() == 1.0f) startArea();
	}

	// While the menu is shown the world, the camera and the audio positions are all left
	// unchanged.
	if(isMenuShown()) return;

	// The picking ray through the pointer
	const vec3 origin = m_camera->getPosition();
	// The pointer unprojected at depth 1 gives a far point, and the ray runs from the camera
	// toward it.
	const vec3 far = m_camera->unproject(vec3((float)mx, (float)my, 1.0f), size);
	const Ray ray(origin, (far - origin).normalised());

	// Until the start area exists the generation threads own the tiles
	if(!m_awaitingStart) {
		const Point tile = m_tileGrid->pick(ray);
		handleWorldInput(ray, tile, overGui, blocked);

		if(!m_paused) {
			// At speed 2 each step advances the world by 1/30 s.
			const float dt = STEP * m_speed;
			for(size_t i = 0; i < m_active.size(); ++i) static_cast<Object*>(m_active[i])->update(dt);
			m_world->syncActiveNodes(m_active);
		}
		m_tileGrid->updateMeshes();
		m_visibility->upload();
		m_digOverlay->rebuildMeshes();
	}
	m_scene->updateTransforms();
	updateCamera(ray, STEP, blocked);
	audio::setListenerPosition(m_camera->getPosition());
	audio::setObjectPosition(0, m_camera->getPosition());
}

void Demo::draw() {
	if(DebugGeometryManager* lines = DebugGeometryManager::getInstance()) lines->update();
	m_renderQueue->clear();
	if(m_compositor) m_compositor->execute(m_scene, m_renderQueue);
	// The render state is reset after the scene is drawn so the GUI starts from defaults.
	m_renderQueue->getState().reset();
	m_gui->draw();
	m_console->draw();
}

// A speed of 0 pauses but keeps m_speed, so the next non-zero speed replaces it. The speed bar's
// child whose index equals the speed is lit; e.g. 2 lights the third button, and 0 lights the
// first.
void Demo::setSpeed(float speed) {
	if((speed == 0) != m_paused) {
		m_paused = speed == 0;
		if(gui::Widget* paused = m_gui->getWidget<gui::Widget>("paused")) paused->setVisible(m_paused);
	}
	if(speed > 0) {
		m_speed = speed;
		m_lastGoodSpeed = speed;
	}
	if(gui::Widget* bar = m_gui->getWidget<gui::Widget>("speed")) {
		for(int i = 0; i < bar->getChildCount(); ++i) {
			if(gui::Button* button = gui::Widget::cast<gui::Button>(bar->getChild(i)))
				button->setIconColour((float)i == speed ? 0xffffff : 0x808080, 1.0f);
		}
	}
}

void Demo::checkResize() {
	const Point size = base::Game::getSize();
	const Point current = m_gui->getRootWidget()->getSize();
	// A zero or negative size, as a minimised window may report, is ignored, as is an unchanged
	// size.
	if(size == current || size.x <= 0 || size.y <= 0) return;
	logPrint("[Resized to %dx%d]\n", size.x, size.y);
	m_gui->resize(size.x, size.y);
	if(m_compositor) m_compositor->build(size.x, size.y);
	m_camera->setAspect((float)size.x / (float)size.y);
}

// Refused during generation. Otherwise the world, the shown and followed objects, the active list
// and the job rows are cleared before the new world starts generating.
void Demo::newGame() {
	if(isGenerating()) {
		logPrint("Warning: A world is still being generated\n");
		return;
	}
	m_world->clear();
	m_shownCharacter = nullptr;
	m_followTarget = nullptr;
	m_active.clear();
	clearJobRows();
	m_visibility->fill(false);
	// "map.seed" (from a definition file, or typed into the console before "newgame") replays
	// one world; without it, or at 0, every new game takes the clock
	const script::Variable& map = GameGlobals::variables["map"];
	const script::Variable& seed = map.getChild("seed");
	// A seed that is not a number is passed as 0.
	if(!m_tileGrid->generate(map, seed.isNumber() ? seed.getInt() : 0, 2)) {
		logPrint("Error: Could not start generating a world\n");
		return;
	}
	// From here on, update polls the progress bar until startArea runs.
	m_awaitingStart = true;
	m_generating->setVisible(true);
	m_shop->setGold(0);
	m_cameraDistance = 8.0f;
}

void Demo::startArea() {
	m_awaitingStart = false;
	// The start column is the middle of the map. The row is the ground height there, kept at 2 or
	// more so that the 16 by 8 stamp, placed 8 columns left of and 2 rows from the start, begins
	// at row 0 or above.
	Point start(m_tileGrid->getWidth() / 2, m_tileGrid->getHeight() - 30);
	start.y = (int)m_tileGrid->getGroundHeight(vec2(start.x + 0.5f, (float)start.y));
	if(start.y <= 1) start.y = 2;
	m_tileGrid->stamp(start - Point(8, 2), Point(16, 8), START_AREA);
	// The generation is finished only after the start area is stamped into the tiles.
	m_tileGrid->finishGeneration();
	m_camera->setPosition(vec3((float)start.x, (float)start.y + 2, m_cameraDistance));
	m_shop->setPosition(vec3((float)start.x - 3, (float)start.y, -2));
	// spawnCharacter may return null; the starting axe and bag are then not spawned.
	if(Character* first = m_world->spawnCharacter(start)) {
		first->equip(m_world->spawnItem("axe0"));
		first->equip(m_world->spawnItem("bag0"));
	}
	m_visibility->reveal(start, 6);
	m_tileGrid->updateMeshes();
	m_digOverlay->rebuildMeshes();
	m_visibility->upload();
	m_scene->updateTransforms();
	m_generating->setVisible(false);
	// Unpauses at normal speed and lights the matching speed button.
	setSpeed(1);
}

bool Demo::loadGame(const char* path) {
	if(isGenerating()) {
		logPrint("Error: Cannot load %s while a world is being generated\n", path);
		return false;
	}
	vec3 camera;
	// If the world fails to load, nothing else here changes.
	if(!m_world->load(path, camera)) return false;
	m_active.clear();
	m_followTarget = nullptr;
	m_shownCharacter = nullptr;
	m_camera->setPosition(camera);
	// The saved camera z doubles as the camera distance.
	m_cameraDistance = camera.z;
	m_tileGrid->updateMeshes();
	m_digOverlay->rebuildMeshes();
	m_visibility->upload();
	m_scene->updateTransforms();
	m_world->syncActiveNodes(m_active);
	if(gui::Button* resume = m_menu->getWidget<gui::Button>("continue")) resume->setEnabled(true);
	clearJobRows();
	// The job table is rebuilt from the characters among the active nodes just synced.
	for(scene::SceneNode* node : m_active) {
		if(Character* character = dynamic_cast<Character*>(node)) addJobRow(character);
	}
	return true;
}

bool Demo::saveGame(const char* path) {
	if(isGenerating()) {
		logPrint("Error: Cannot save %s while a world is being generated\n", path);
		return false;
	}
	// Only the first save over a refused "exit.sav" moves it aside with ".refused" added. If that
	// fails, nothing is saved, so the refused file is not overwritten.
	if(m_exitSaveRefused && strcmp(path, "exit.sav") == 0 && base::pathExists(path)) {
		std::string kept, problem;
		if(!base::keepAside(path, ".refused", kept, &problem)) {
			logPrint("Error: Could not save %s: the refused save could not be kept (%s)\n", path, problem.c_str());
			return false;
		}
		logPrint("Warning: The refused %s is kept as %s\n", path, kept.c_str());
		m_exitSaveRefused = false;
	}
	return m_world->save(path, m_camera->getPosition());
}

void Demo::saveBeforeLostDisplay() {
	// Saves only when a game exists and no world is generating, since the tiles cannot be read
	// while generating.
	if(hasGame() && !isGenerating()) saveGame("exit.sav");
}
