// The one record the game's source files share: what the game state makes once and workers,
// items, the world controller and the save code reach without being handed it. The game state
// fills it during its construction and never changes it afterwards; before that every pointer
// is null and the variable is empty. It only points at what the game state owns.
#pragma once

#include "script/variable.h"

class Console;
class Resources;
namespace gui {
class Root;
}

struct GameGlobals {
	static Console* console;
	static Resources* resources;
	static gui::Root* gui;
	// Shares its children with the console's variable tree, so everything the game puts here
	// (the "speed", "items", "tiles" and "map" keys) can be listed and set from the console
	static script::Variable variables;

	// Empties the record again: the pointers null and the variable without children
	static void reset();
};
