// The one game state: builds the whole game in its constructor, runs one fixed step in update
// and draws a frame in draw. It owns the flows of a new game, the start area, loading and the
// exit save (demo.cpp), the screen's widget handlers (screen.cpp) and the player's input on
// the world with the camera (input.cpp).
#pragma once

#include "base/src/gamestate.h"
#include "base/src/math.h"
#include "src/gui/string.h"

#include <map>
#include <vector>

namespace base {
class Camera;
}
namespace scene {
class RenderQueue;
class CompositorChain;
class Scene;
class SceneNode;
} // namespace scene
namespace gui {
class Root;
class Font;
class Widget;
class Button;
class Combobox;
class Scrollbar;
class Textbox;
class Table;
class Window;
class Label;
} // namespace gui
namespace script {
class Variable;
}
class Console;
class DebugGeometry;
class Resources;
class TileGrid;
class DigOverlay;
class World;
class VisibilityMap;
class Shop;
class Character;
class Object;

// Runs every file of the directory with that extension (exact, case-sensitive) on the root,
// in the directory's listing order; files that cannot be read or compiled are skipped
void runScriptDirectory(script::Variable& root, const char* directory, const char* extension);

class Demo : public base::GameState {
public:
	Demo();
	~Demo() override;
	void update() override;
	void draw() override;

	// Game flows
	void newGame();
	void startArea();
	bool loadGame(const char* path);
	// The world controller's save with the camera position; refused (false, with a message)
	// while a world is being generated
	bool saveGame(const char* path);
	void setSpeed(float speed);
	void checkResize();
	// True from a first game (loaded or started) on: the menu's "continue" is enabled
	bool hasGame() const;
	// While the generation threads write the tiles nothing else may read or change them
	bool isGenerating() const;
	// Writes "exit.sav" when a game exists and no world is being generated; used when the
	// display is lost and the program must end at once
	void saveBeforeLostDisplay();

	// Screen (screen.cpp)
	void setupScreen();
	void setTooltip(const char* widget, const char* text);
	void setupJobTable();
	void showCharacter(Character* character);
	void setJobIcon(const char* button, bool valid, bool on);
	void selectTool(int kind);
	void clearTool();
	void selectButton(gui::Widget* parent, int index);
	void toggleShop(gui::Button* button = nullptr);
	void toggleJobList(gui::Button* button = nullptr);
	void onNewGame(gui::Button*);
	void onContinue(gui::Button*);
	void onShowOptions(gui::Button*);
	void onShowMenu(gui::Button*);
	void onExit(gui::Button*);
	void onResolution(gui::Combobox* box, int index);
	void onVolume(gui::Scrollbar* bar, int value);
	void onNameTags(gui::Button*);
	void onToolButton(gui::Button* button);
	void onJobToggle(gui::Button* button);
	void onNameEdit(gui::Textbox* box, const char* text);
	void onNameDone(gui::Textbox* box);
	void onWindowClosed(gui::Window*);
	void onEquipmentClick(gui::Widget* widget, const Point& point, int buttons);
	void onSpeedButton(gui::Button* button);
	bool updateJobCell(gui::Table* table, int row, int column, gui::Widget* cell);
	void onJobCell(gui::Table* table, int row, int column, gui::Widget* cell);
	void handleEscape();
	void slideMenu();
	void updateInfo(Object* hovered, const Point& tile, bool overGui);

	// Input on the world (input.cpp)
	void handlePauseKeys(bool blocked);
	void handleWorldInput(const Ray& ray, const Point& tile, bool overGui, bool blocked);
	void handleKeyCommands(const Point& tile, bool blocked);
	void updateCamera(const Ray& ray, float dt, bool blocked);

	// The game state while it exists
	static Demo* getRunning();

	// For tests and benchmarks
	World* getWorld() const { return m_world; }
	TileGrid* getTileGrid() const { return m_tileGrid; }
	DigOverlay* getDigOverlay() const { return m_digOverlay; }
	VisibilityMap* getVisibility() const { return m_visibility; }
	Shop* getShop() const { return m_shop; }
	gui::Root* getGui() const { return m_gui; }
	base::Camera* getCamera() const { return m_camera; }
	Console* getConsole() const { return m_console; }
	const std::vector<scene::SceneNode*>& getActive() const { return m_active; }
	Character* getShownCharacter() const { return m_shownCharacter; }
	Object* getFollowTarget() const { return m_followTarget; }
	bool isPaused() const { return m_paused; }
	float getSpeed() const { return m_speed; }
	int getTool() const { return m_noTool ? -1 : m_tool; }
	float getCameraDistance() const { return m_cameraDistance; }
	bool isMenuShown() const;

private:
	void onSpeedChanged(script::Variable* speed);
	void clearJobRows();
	void addJobRow(Character* character);
	bool isHaulValid(Character* character) const;

	base::Camera* m_camera;
	scene::RenderQueue* m_renderQueue;
	scene::CompositorChain* m_compositor;
	scene::Scene* m_scene;
	gui::Root* m_gui;
	Console* m_console;
	Resources* m_resources;
	TileGrid* m_tileGrid;
	DigOverlay* m_digOverlay;
	std::vector<scene::SceneNode*> m_active;
	World* m_world;
	VisibilityMap* m_visibility;
	Shop* m_shop;
	gui::Widget* m_menu;
	gui::Widget* m_generating;
	gui::Widget* m_tools;
	gui::Widget* m_topBar;
	gui::Widget* m_characterPanel;
	gui::Widget* m_jobList;
	Character* m_shownCharacter;
	Object* m_followTarget;
	std::map<gui::Widget*, gui::String> m_tooltips;
	vec3 m_panAnchor;
	vec3 m_cameraVelocity;
	float m_cameraDistance;
	bool m_paused;
	int m_tool;
	bool m_noTool;
	float m_speed;
	float m_menuSlide;

	gui::Font* m_consoleFont;
	// Kept axis lines at the origin; lines redrawn every frame (the drag box, the tile cursor)
	DebugGeometry* m_axisLines;
	DebugGeometry* m_frameLines;
	gui::Label* m_tileInfo;
	float m_lastGoodSpeed;
	// The world is generating and the start area is still to come
	bool m_awaitingStart;
	bool m_oneStep;
	// "exit.sav" was there at the start but refused: it is kept aside before a save replaces it
	bool m_exitSaveRefused;
	// Tool drag start ((0, 0): none), right-click state and the previous mouse position
	Point m_dragStart;
	int m_rightClick;
	Point m_lastMouse;
	bool m_lastMouseSet;
};
