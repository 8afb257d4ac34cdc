// The player's input on the world: pause keys, picking, clicks on workers and the chest, the
// tool drag that places orders, explore markers, the tile cursor, key commands and the camera.
#include "base/src/camera.h"
#include "base/src/game.h"
#include "base/src/input.h"
#include "game/character.h"
#include "game/demo.h"
#include "game/digoverlay.h"
#include "game/item.h"
#include "game/object.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "game/world.h"
#include "src/scene/debuggeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
enum Buttons { LEFT = 1, RIGHT = 4 };

} // namespace

// Space switches between paused and the stored speed, unless blocked. If left shift is held while
// unpausing, the game runs only until the next call, which pauses it again.
void Demo::handlePauseKeys(bool blocked) {
	// The one-step flag set on the previous call is used up here, so the game runs only between
	// those two calls.
	if(m_oneStep) {
		setSpeed(0);
		m_oneStep = false;
	}
	if(base::Game::keyPressed(KEY_SPACE) && !blocked) {
		setSpeed(m_paused ? m_speed : 0);
		if(!m_paused && base::Game::keyDown(KEY_LSHIFT)) m_oneStep = true;
	}
}

void Demo::handleWorldInput(const Ray& ray, const Point& tile, bool overGui, bool blocked) {
	const int clicked = base::Game::mouseClicked();
	const int buttons = base::Game::mouseButtons();
	int mx = 0, my = 0;
	base::Game::mousePosition(mx, my);
	const Point mouse(mx, my);

	// Hovering
	Object* hovered = nullptr;
	if(!overGui) {
		float distance = 100000000.0f;
		vec3 point(0, 0, 0);
		// The first active object whose hitTest succeeds wins and ends the search. The chest is
		// tried only when no object was hit.
		for(scene::SceneNode* node : m_active) {
			Object* object = static_cast<Object*>(node);
			if(object->hitTest(ray, distance, point)) {
				hovered = object;
				break;
			}
		}
		if(!hovered && m_shop->hitTest(ray, distance, point)) hovered = m_shop;
	}
	// Anything under the pointer, GUI or object, stops the world actions below (cancel, drag,
	// explore marker, tile cursor) from acting on the tile.
	const bool underPointer = overGui || hovered;

	// Left click on the chest or a worker
	if(clicked == LEFT && hovered) {
		if(hovered == m_shop) {
			m_shop->show(true);
		} else if(Character* character = dynamic_cast<Character*>(hovered)) {
			// Clicking the worker who is already shown makes the camera follow that worker.
			if(character == m_shownCharacter) m_followTarget = character;
			showCharacter(character);
		}
	}

	// A right click that did not turn into a camera drag cancels
	if(!m_lastMouseSet) {
		// Set on the first call so that the first frame never looks like a mouse move.
		m_lastMouse = mouse;
		m_lastMouseSet = true;
	}
	// m_rightClick stays 1 from a right press until release. Any move with only the right button
	// held turns the press into a camera pan instead. A release while it is still 1 cancels: with
	// no tool it closes the worker panel, otherwise it drops the tool.
	if(clicked == RIGHT) {
		m_rightClick = 1;
	} else if(buttons == RIGHT && mouse != m_lastMouse) {
		m_rightClick = 0;
	} else if(buttons == 0 && m_rightClick == 1) {
		if(!underPointer) {
			if(m_noTool)
				showCharacter(nullptr);
			else
				clearTool();
		}
		m_rightClick = 0;
	} else if(buttons != RIGHT) {
		m_rightClick = 0;
	}
	m_lastMouse = mouse;

	// Tool drag
	DebugGeometry* lines = m_frameLines;
	// A left click on open ground with a tool starts a drag at that tile. Point(0, 0) ends a drag,
	// and the test below treats a start with either coordinate 0 as no drag.
	if(clicked == LEFT && !underPointer && !m_noTool) {
		m_dragStart = tile;
	} else if(m_dragStart.x != 0 && m_dragStart.y != 0) {
		// Holding any right button aborts the drag without placing orders.
		if(buttons & RIGHT) {
			m_dragStart = Point(0, 0);
		} else if(buttons == LEFT) {
			if(lines) {
				// The centre and half sizes make the box cover whole tiles. A drag from (2, 5) to
				// (4, 5) gives centre (3.5, 5.5) and half sizes (1.5, 0.5), spanning x 2 to 5 and
				// y 5 to 6.
				const double cx = 0.5 + (m_dragStart.x + tile.x) / 2.0, cy = 0.5 + (m_dragStart.y + tile.y) / 2.0;
				const double hx = 0.5 + std::abs(m_dragStart.x - tile.x) / 2.0;
				const double hy = 0.5 + std::abs(m_dragStart.y - tile.y) / 2.0;
				lines->addBox(vec3((float)hx, (float)hy, 1.5f), vec3((float)cx, (float)cy, -1.5f), 0xffffff);
			}
		} else if(buttons == 0) {
			// Releasing all buttons places the tool's orders over the rectangle, tells the world,
			// then ends the drag.
			m_digOverlay->setOrders(m_dragStart, tile, m_tool);
			m_world->ordersChanged();
			m_dragStart = Point(0, 0);
		}
	}

	// Explore marker
	if(m_noTool && clicked == LEFT && !underPointer && m_visibility->isVisible(tile) &&
	   (m_digOverlay->getOrder(tile) & 3) == 0)
		m_world->toggleExploreMarker(tile);

	showCharacter(m_shownCharacter);

	// Tile cursor
	if(!underPointer && lines) {
		const vec3 centre(tile.x + 0.5f, tile.y + 0.5f, 0);
		// A blocked tile gets a box from z -3 up to 0; an open tile gets only a flat square at z
		// -3.
		if(m_tileGrid->isBlocked(tile))
			lines->addBox(vec3(0.5f, 0.5f, 1.5f), vec3(centre.x, centre.y, -1.5f), 0xffffff);
		else
			lines->addBox(vec3(0.5f, 0.5f, 0.0f), vec3(centre.x, centre.y, -3.0f), 0xffffff);
	}

	updateInfo(hovered, tile, overGui);
	handleKeyCommands(tile, blocked);
}

void Demo::handleKeyCommands(const Point& tile, bool blocked) {
	using base::Game;
	// blocked gates only the tool and speed keys; the function keys below work regardless.
	if(!blocked) {
		// Keys 1, 2, 3 and 5 select tools 1, 3, 2 and 0.
		if(Game::keyPressed(KEY_1)) selectTool(1);
		if(Game::keyPressed(KEY_2)) selectTool(3);
		if(Game::keyPressed(KEY_3)) selectTool(2);
		if(Game::keyPressed(KEY_5)) selectTool(0);
		// Minus lowers the speed only while running. Equals from a pause starts at speed 1;
		// otherwise it raises the speed by one, up to 3.
		if(Game::keyPressed(KEY_MINUS) && !m_paused) setSpeed(m_speed - 1);
		if(Game::keyPressed(KEY_EQUALS) && m_speed < 3) setSpeed(m_paused ? 1 : m_speed + 1);
	}
	if(Game::keyPressed(KEY_F3)) toggleShop();
	if(Game::keyPressed(KEY_F4)) toggleJobList();
	if(Game::keyPressed(KEY_HOME)) {
		m_followTarget = m_shop;
		m_cameraDistance = 12;
	}
	// With left alt held, F9 adds ten gold to the chest and F10 drops a gold item on the cursor
	// tile. F11 spawns a worker where the tile and the one above it are open. F12 sets the whole
	// visibility map to the opposite of tile (0, 0)'s state, then reveals around the chest with a
	// range of 5.
	const bool alt = Game::keyDown(KEY_LALT);
	if(alt && Game::keyPressed(KEY_F9)) m_shop->addGold(10);
	if(alt && Game::keyPressed(KEY_F10)) {
		if(Item* gold = m_world->spawnItem("gold")) gold->drop(m_tileGrid, tile);
	}
	if(alt && Game::keyPressed(KEY_F11) && !m_tileGrid->isBlocked(tile) && !m_tileGrid->isBlocked(tile + Point(0, 1)))
		m_world->spawnCharacter(tile);
	if(alt && Game::keyPressed(KEY_F12)) {
		m_visibility->fill(!m_visibility->isVisible(Point(0, 0)));
		m_visibility->reveal(m_shop->getTile(), 5);
	}
	if(Game::keyPressed(KEY_F1)) m_world->refreshArea(Rect(0, 0, m_tileGrid->getWidth(), m_tileGrid->getHeight()));
	if(Game::keyPressed(KEY_F5)) saveGame("quick.sav");
	if(Game::keyPressed(KEY_F7)) loadGame("quick.sav");
}

void Demo::updateCamera(const Ray& ray, float dt, bool blocked) {
	using base::Game;
	vec3 m(0, 0, 0);
	vec3 p = m_camera->getPosition();
	if(!blocked) {
		if(Game::keyDown(KEY_W) || Game::keyDown(KEY_UP)) m.y += 1;
		if(Game::keyDown(KEY_S) || Game::keyDown(KEY_DOWN)) m.y -= 1;
		if(Game::keyDown(KEY_A) || Game::keyDown(KEY_LEFT)) m.x -= 1;
		if(Game::keyDown(KEY_D) || Game::keyDown(KEY_RIGHT)) m.x += 1;
	}
	// m is a displacement per call, scaled by height so panning looks the same at any zoom: at
	// height 12 a key moves 0.36 units.
	m = m * (p.z * 0.03f);
	const int buttons = Game::mouseButtons();
	const bool rightHeld = buttons == RIGHT;
	vec3 h = ray.origin + ray.direction * (-ray.origin.z / ray.direction.z);
	if(Game::mouseClicked() == RIGHT) m_panAnchor = h;
	const float k = 6 * dt;

	// Each wheel step scales the target distance by 0.8 before the clamp to 4..190, so 12 becomes
	// 9.6.
	double distance = m_cameraDistance * (1.0 - 0.2 * Game::mouseWheel());
	m_cameraDistance = (float)std::min(190.0, std::max(4.0, distance));
	// The height moves the fraction 6·dt of the way to the target on each call.
	p.z = p.z * (1 - k) + m_cameraDistance * k;

	// Shifts the camera so that the ray, cast along the same direction from the new position,
	// meets the ground at h. While the right button is held, h is the anchor from the press, which
	// gives a drag. While zooming, h is the point that was under the cursor, so that point stays
	// under it.
	if(!m_followTarget && (rightHeld || p.z != m_cameraDistance)) {
		if(rightHeld) h = m_panAnchor;
		const vec3 q = p + ray.direction * (-p.z / ray.direction.z);
		p += h - q;
	}

	// Velocity moves toward m by a step of height·dt per call. The step is cut to a tenth unless
	// there is input and the velocity exceeds m by more than a factor of √2. Without input the
	// camera therefore coasts to a stop.
	const float f = m.length2() > 0 && m_cameraVelocity.length2() > 2 * m.length2() ? 1.0f : 0.1f;
	const float step = p.z * dt * f;
	const vec3 towards = m - m_cameraVelocity;
	if(step > towards.length())
		m_cameraVelocity = m;
	else
		m_cameraVelocity += towards.normalised() * step;
	p += m_cameraVelocity;

	if(m_followTarget) {
		// Any right button or key pan cancels the follow. Otherwise the camera glides toward the
		// target's x and y at its current height, closing min(1, 5·dt) of the gap per call.
		if((buttons & RIGHT) || !(m == vec3(0, 0, 0))) {
			m_followTarget = nullptr;
		} else {
			vec3 target = m_followTarget->getPosition();
			target.z = p.z;
			p = lerp(p, target, std::min(1.0f, 5 * dt));
		}
	}
	m_camera->setPosition(p);
}
