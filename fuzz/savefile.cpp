// Fuzz target: the save reader over arbitrary bytes. Whatever it accepts obeys every rule of
// the format, so writing it again must give exactly the bytes it read.
#include "game/savefile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	SavedGame game;
	std::string problem;
	const savefile::Status status = savefile::decode(data, size, 4, game, problem);
	if(status != savefile::VALID) {
		if(problem.empty()) abort();
		return 0;
	}
	const std::vector<uint8_t> again = savefile::encode(game);
	if(again.size() != size || memcmp(again.data(), data, size) != 0) abort();
	for(const SavedItem& item : game.items) {
		if(item.type < 1 || item.type > game.typeNames.size()) abort();
	}
	return 0;
}
