// Writes the game's models and their palette textures. Usage: makecharacter [data directory]
// (default "data"): character.bm, animations.bm, chest.bm, gold.bm, axe0-2.bm, bag0-2.bm,
// worker.png and props.png with their _n and _i maps.
#include "tools/makecharacter.h"
#include "tools/makecharacter_shapes.h"

#include <cstdio>
#include <string>

namespace {
bool write(const base::XML& xml, const std::string& path) {
	if(!xml.save(path.c_str())) {
		printf("Error: Cannot write '%s'\n", path.c_str());
		return false;
	}
	printf("Wrote %s\n", path.c_str());
	return true;
}
} // namespace

int main(int argc, char** argv) {
	const std::string dir = std::string(argc > 1 ? argv[1] : "data") + "/";
	bool ok = write(tools::makeWorker(), dir + "character.bm");
	ok &= write(tools::makeWorkerAnimations(), dir + "animations.bm");
	ok &= write(tools::makeChest(), dir + "chest.bm");
	ok &= write(tools::makeGold(), dir + "gold.bm");
	for(int i = 0; i < 3; ++i) {
		ok &= write(tools::makePick(i), dir + "axe" + std::to_string(i) + ".bm");
		ok &= write(tools::makeBag(i), dir + "bag" + std::to_string(i) + ".bm");
	}
	for(const char* name : {"worker", "props"}) {
		if(!tools::writePalette(dir + name)) {
			printf("Error: Cannot write the textures of '%s'\n", name);
			ok = false;
		}
	}
	return ok ? 0 : 1;
}
