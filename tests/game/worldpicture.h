// Small hand-made worlds for the tile world tests, drawn as text pictures with the top row
// first: '#' solid, '.' or ' ' empty, '/' slope, digits solid of that type. The picture's
// lower-left character lands on tile (0, 0) of a minimum-size grid whose other tiles stay solid.
#pragma once

#include "game/tilemap.h"

#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/traversal.h"

// Lets test failures print tiles
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

namespace testing_world {

inline std::unique_ptr<TileGrid> makeGrid(const std::vector<std::string>& rows, int width = 32, int height = 33) {
	std::unique_ptr<TileGrid> grid(new TileGrid(width, height, 32));
	const int w = grid->getWidth(), h = grid->getHeight();
	std::vector<uint8_t> kinds(grid->getKindData(), grid->getKindData() + (size_t)w * h);
	std::vector<uint8_t> types(grid->getTypeData(), grid->getTypeData() + (size_t)w * h);
	for(size_t r = 0; r < rows.size(); ++r) {
		const int y = (int)(rows.size() - 1 - r);
		for(size_t x = 0; x < rows[r].size(); ++x) {
			const char c = rows[r][x];
			const size_t i = x + (size_t)y * w;
			if(c == '.' || c == ' ')
				kinds[i] = TileGrid::EMPTY;
			else if(c == '/')
				kinds[i] = TileGrid::SLOPE;
			else if(c >= '0' && c <= '9')
				kinds[i] = TileGrid::SOLID, types[i] = (uint8_t)(c - '0');
			else
				kinds[i] = TileGrid::SOLID;
		}
	}
	grid->load(kinds.size(), kinds.data(), types.data());
	return grid;
}

// The kinds of the rectangle [0, width) x [0, height) as a picture, top row first
inline std::vector<std::string> kindPicture(const TileGrid& grid, int width, int height) {
	std::vector<std::string> rows;
	for(int y = height - 1; y >= 0; --y) {
		std::string row;
		for(int x = 0; x < width; ++x) {
			const int k = grid.getKind(x, y);
			row += k == TileGrid::EMPTY ? '.' : k == TileGrid::SLOPE ? '/' : '#';
		}
		rows.push_back(row);
	}
	return rows;
}

// A random cave: rock with open pockets and slopes at corners inside a solid border
inline std::unique_ptr<TileGrid> randomCave(std::mt19937& random, int w, int h, int openPercent) {
	std::unique_ptr<TileGrid> grid(new TileGrid(w, h, 32));
	std::vector<uint8_t> kinds((size_t)w * h, TileGrid::SOLID), types((size_t)w * h, 0);
	for(int y = 1; y < h - 1; ++y)
		for(int x = 1; x < w - 1; ++x) {
			const int r = (int)(random() % 100);
			kinds[x + y * w] = r < openPercent        ? TileGrid::EMPTY
			                   : r < openPercent + 15 ? TileGrid::SLOPE
			                                          : TileGrid::SOLID;
		}
	grid->load(kinds.size(), kinds.data(), types.data());
	grid->fixSlopes(Point(0, 0), Point(w, h));
	return grid;
}

// A flood without its log line
inline void quietFlood(TraversalMap& map, int x, int y) {
	testing::internal::CaptureStdout();
	map.flood(x, y);
	testing::internal::GetCapturedStdout();
}
} // namespace testing_world
