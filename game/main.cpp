// Entry point of Burrowdeep.
#include "audio/audio.h"
#include "base/src/game.h"
#include "base/src/gamestate.h"
#include "base/src/log.h"
#include "game/demo.h"

#include <string>

// The audio thread's messages. They reach the log with its colour rule applied to their
// beginning; a '%' in a message is printed as it stands, never read as a conversion.
void printHook(const char* text) {
	std::string format;
	for(const char* c = text; *c; ++c) {
		format += *c;
		if(*c == '%') format += '%';
	}
	logPrint(format.c_str(), 0);
}

int main() {
	base::Game* game = base::Game::create(1280, 1024, 32, false, 60, 0);
	game->setTitle("Burrowdeep");
	audio::initialise();
	game->setState(new Demo());
	game->run();
	// Closing the window ends the loop without the state ending itself: its destructor still
	// has to stop a world generation that may be running
	delete Demo::getRunning();
	audio::shutdown();
	delete game;
	return 0;
}
