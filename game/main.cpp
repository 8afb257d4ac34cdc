// Entry point of Burrowdeep.
#include "base/src/game.h"
#include "base/src/gamestate.h"
#include "base/src/log.h"

namespace {
// Stands in until the colony game state exists: keeps the window open and cleared.
class EmptyState : public base::GameState {
public:
	void begin() override { logPrint("Warning: the colony game is not built yet; showing an empty window\n"); }
	void update() override {}
	void draw() override {}
};
} // namespace

int main() {
	base::Game* game = base::Game::create(1280, 1024, 32, false, 60, 0);
	game->setTitle("Burrowdeep");
	game->setState(new EmptyState());
	game->run();
	delete game;
	return 0;
}
