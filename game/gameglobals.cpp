/*
 * Defines the record's static members, null or empty at start; reset restores that state.
 */
#include "game/gameglobals.h"

Console* GameGlobals::console = nullptr;
Resources* GameGlobals::resources = nullptr;
gui::Root* GameGlobals::gui = nullptr;
script::Variable GameGlobals::variables;

void GameGlobals::reset() {
	console = nullptr;
	resources = nullptr;
	gui = nullptr;
	variables = script::Variable();
}
