// The save file's content as plain values, and its byte form: "TQM2", the camera, the chest's
// position and gold, the grid size, the kind, type, visibility and order layers (one byte per
// tile each), the table of item type names, the workers and the items lying in the world.
// Little-endian, no padding. World::save and World::load (savefile.cpp) gather and apply it;
// this layer only turns it into bytes and back, so that a damaged file is found out before
// anything in the running world changes.
#pragma once

#include "base/src/math.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SavedWorker {
	std::string name;
	vec3 position;
	uint16_t jobFlags = 0;
	uint8_t tool = 0; // index into the type names, 1..N; 0 none
	uint8_t bag = 0;
	uint8_t gold = 0;
};

struct SavedItem {
	uint8_t type = 0; // 1..N
	vec3 position;
	Quaternion orientation;
};

struct SavedGame {
	vec3 camera;
	vec3 chest;
	int32_t gold = 0;
	int32_t width = 0;
	int32_t height = 0;
	std::vector<uint8_t> kinds; // width * height each, index x + y * width
	std::vector<uint8_t> types;
	std::vector<uint8_t> visibility;
	std::vector<uint8_t> orders;
	std::vector<std::string> typeNames; // entry i is type index i + 1
	std::vector<SavedWorker> workers;
	std::vector<SavedItem> items;
};

namespace savefile {

// What the format holds at most
constexpr size_t MAX_TYPES = 255;
constexpr size_t MAX_NAME = 255;
constexpr size_t MAX_WORKERS = 65535;
constexpr size_t MAX_ITEMS = 65535;
constexpr int MAX_CARRIED_GOLD = 255;

// The byte form. The caller keeps within the limits above (World::save does); what does not
// fit is cut: longer names are cut to 255 bytes, workers and items past 65535 and type names
// past 255 are left out.
std::vector<uint8_t> encode(const SavedGame& game);

enum Status {
	VALID,
	NOT_A_SAVE, // no "TQM2" at the start
	DAMAGED,    // the header was read (camera and size are set); something after it is wrong
	TRUNCATED,  // shorter than the header
};

// Reads and checks everything: the length against the counts, kinds 1 to 3 with a SOLID
// border and slopes only at corners, tile types below tileTypes, order bytes, type indices
// within the table, worker and item positions finite and inside the grid, names without
// NUL bytes, the chest's gold not negative. game is filled as far as it was read; problem
// names the first fault.
Status decode(const uint8_t* data, size_t size, int tileTypes, SavedGame& game, std::string& problem);

// The kind-layer rule the grid keeps: a blocked tile with exactly two open side neighbours
// that are perpendicular, never on the bottom or top row (outside the grid counts as blocked)
bool isCorner(const uint8_t* kinds, int width, int height, int x, int y);

// Largest file decode can accept for a grid of that size (bigger files are not read in whole)
size_t maxSize(int width, int height);

} // namespace savefile
