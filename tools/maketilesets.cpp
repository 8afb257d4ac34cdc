// Writes the tile content of the game. Usage: maketilesets [data directory] (default "data").
// - "tileset_earth.bm", "tileset_stone.bm", "tileset_ore.bm", "tileset_granite.bm": the piece
//   meshes of each tile type, named "p<slot>", 11 floats per vertex (position, normal, texture
//   coordinate, tangent). Positions are in tile units: x and y in [0, 1], z from 0 (the front
//   face) to -3 (the back wall). The front face of rock is split into quarters so that the
//   edge pieces and the corner pieces of one tile never overlap.
// - "tiles.png": the tile atlas, one column per tile type; the top half is the rock face, the
//   bottom half the dug-out back wall and the rock's side walls.
// - "digoverlay.png": the order atlas, one column per order kind (dig, block, slope, explore);
//   v from 0 to 0.25 the unreachable look, 0.25 to 0.5 the reachable one.
// - "white.png", "flat_n.png", "black_i.png": the default maps of the object materials.
#include "base/src/image.h"
#include "base/src/math.h"
#include "base/src/xml.h"
#include "tools/modelwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Texture rows of the atlas: the rock face, and walls with the back wall
// Kept a texel or so inside their half of the atlas, so that filtering never reaches the other
const float FACE_V0 = 0.02f, FACE_V1 = 0.48f;
const float WALL_V0 = 0.52f, WALL_V1 = 0.98f;
const float BACK = -3.0f;

struct Piece {
	std::vector<vec3> positions, normals, tangents;
	std::vector<vec2> texcoords;
	std::vector<unsigned> triangles;

	void vertex(const vec3& p, const vec3& n, const vec2& uv, const vec3& t) {
		positions.push_back(p);
		normals.push_back(n);
		texcoords.push_back(uv);
		tangents.push_back(t);
	}
	// Triangles wound counter-clockwise when seen from the side the normal points to
	void polygon(const std::vector<vec3>& corners, const std::vector<vec2>& uvs, const vec3& normal,
	             const vec3& tangent) {
		const unsigned base = (unsigned)positions.size();
		for(size_t i = 0; i < corners.size(); ++i) vertex(corners[i], normal, uvs[i], tangent);
		const vec3 face = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
		const bool flip = face.dot(normal) < 0;
		for(unsigned i = 1; i + 1 < corners.size(); ++i) {
			triangles.push_back(base);
			triangles.push_back(base + (flip ? i + 1 : i));
			triangles.push_back(base + (flip ? i : i + 1));
		}
	}
	// A rectangle of the front face
	void cap(float x0, float y0, float x1, float y1) {
		auto uv = [](float x, float y) { return vec2(x, FACE_V0 + (1 - y) * (FACE_V1 - FACE_V0)); };
		polygon({vec3(x0, y0, 0), vec3(x1, y0, 0), vec3(x1, y1, 0), vec3(x0, y1, 0)},
		        {uv(x0, y0), uv(x1, y0), uv(x1, y1), uv(x0, y1)}, vec3(0, 0, 1), vec3(1, 0, 0));
	}
	// A wall from the front face to the back along the segment a-b, facing normal
	void wall(const vec3& a, const vec3& b, const vec3& normal) {
		const float length = (b - a).length();
		polygon({a, b, vec3(b.x, b.y, BACK), vec3(a.x, a.y, BACK)},
		        {vec2(0, WALL_V0), vec2(length, WALL_V0), vec2(length, WALL_V1), vec2(0, WALL_V1)}, normal,
		        (b - a).normalised());
	}
	// The sides (bit 1 left, 2 below, 4 right, 8 above) as walls facing out of the tile
	void walls(int sides) {
		if(sides & 1) wall(vec3(0, 1, 0), vec3(0, 0, 0), vec3(-1, 0, 0));
		if(sides & 2) wall(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, -1, 0));
		if(sides & 4) wall(vec3(1, 0, 0), vec3(1, 1, 0), vec3(1, 0, 0));
		if(sides & 8) wall(vec3(1, 1, 0), vec3(0, 1, 0), vec3(0, 1, 0));
	}
	// The front quarters (bit 1 below-left, 2 below-right, 4 above-left, 8 above-right), merged
	// into halves or the whole face where they line up
	void quarters(int q) {
		if(q == 15) return cap(0, 0, 1, 1);
		if((q & 5) == 5) cap(0, 0, 0.5f, 1), q &= ~5;
		if((q & 10) == 10) cap(0.5f, 0, 1, 1), q &= ~10;
		if((q & 3) == 3) cap(0, 0, 1, 0.5f), q &= ~3;
		if((q & 12) == 12) cap(0, 0.5f, 1, 1), q &= ~12;
		if(q & 1) cap(0, 0, 0.5f, 0.5f);
		if(q & 2) cap(0.5f, 0, 1, 0.5f);
		if(q & 4) cap(0, 0.5f, 0.5f, 1);
		if(q & 8) cap(0.5f, 0.5f, 1, 1);
	}
};

// The quarters of the front face that touch the open sides of a side mask
int quartersOfSides(int sides) {
	int q = 0;
	if(sides & 1) q |= 1 | 4;
	if(sides & 2) q |= 1 | 2;
	if(sides & 4) q |= 2 | 8;
	if(sides & 8) q |= 4 | 8;
	return q;
}

// Slope n (0 to 3): open left and below, below and right, left and above, right and above.
// The front face keeps the triangle of the solid corner; the cut faces the open corner.
Piece slope(int n, bool diagonalOpen) {
	static const int openSides[4] = {3, 6, 9, 12};
	const int open = openSides[n];
	// The corner of the tile that stays solid, and the two ends of the cut
	const vec3 solid((open & 4) ? 0.f : 1.f, (open & 8) ? 0.f : 1.f, 0);
	const vec3 a(solid.x, 1 - solid.y, 0), b(1 - solid.x, solid.y, 0);
	Piece p;
	auto uv = [](const vec3& v) { return vec2(v.x, FACE_V0 + (1 - v.y) * (FACE_V1 - FACE_V0)); };
	p.polygon({solid, a, b}, {uv(solid), uv(a), uv(b)}, vec3(0, 0, 1), vec3(1, 0, 0));
	const vec3 out = vec3(0.5f - solid.x, 0.5f - solid.y, 0).normalised();
	p.wall(a, b, out);
	// With the diagonal neighbour inside the solid corner open, that corner is a thin spur:
	// its two short walls show it
	if(diagonalOpen) {
		const vec3 inward = solid * 0.9f + vec3(0.05f, 0.05f, 0);
		p.wall(vec3(inward.x, solid.y, 0), vec3(solid.x, inward.y, 0), out * -1.f);
	}
	return p;
}

Piece makePiece(int slot) {
	Piece p;
	if(slot == 0) {
		// The back wall: one quad at z = -3
		auto uv = [](float x, float y) { return vec2(x, WALL_V0 + (1 - y) * (WALL_V1 - WALL_V0)); };
		p.polygon({vec3(0, 0, BACK), vec3(1, 0, BACK), vec3(1, 1, BACK), vec3(0, 1, BACK)},
		          {uv(0, 0), uv(1, 0), uv(1, 1), uv(0, 1)}, vec3(0, 0, 1), vec3(1, 0, 0));
		return p;
	}
	if(slot <= 13) {
		static const int sides[14] = {0, 1, 2, 4, 8, 3, 6, 9, 12, 11, 7, 14, 13, 15};
		p.quarters(quartersOfSides(sides[slot]));
		p.walls(sides[slot]);
		return p;
	}
	if(slot <= 21) return slope((slot - 14) % 4, slot >= 18);
	// Corners: one quarter of the front face; an open diagonal adds a small bevel at the corner
	const int n = (slot - 22) % 4;
	p.quarters(1 << n);
	if(slot >= 26) {
		const float cx = (n & 1) ? 1.f : 0.f, cy = (n & 2) ? 1.f : 0.f;
		const float dx = (n & 1) ? -0.1f : 0.1f, dy = (n & 2) ? -0.1f : 0.1f;
		p.wall(vec3(cx + dx, cy, 0), vec3(cx, cy + dy, 0), vec3(-dx, -dy, 0).normalised());
	}
	return p;
}

std::string numbers(const float* values, size_t count) {
	std::string out;
	char text[32];
	for(size_t i = 0; i < count; ++i) {
		snprintf(text, sizeof(text), "%s%g", i ? " " : "", (double)values[i]);
		out += text;
	}
	return out;
}

void addPiece(base::XMLElement& model, const char* name, const Piece& p) {
	base::XMLElement& mesh = model.add("mesh");
	mesh.setAttribute("name", name);
	mesh.setAttribute("size", (int)p.positions.size());
	mesh.add("vertices").setText(numbers(&p.positions[0].x, p.positions.size() * 3).c_str());
	mesh.add("normals").setText(numbers(&p.normals[0].x, p.normals.size() * 3).c_str());
	mesh.add("texcoords").setText(numbers(&p.texcoords[0].x, p.texcoords.size() * 2).c_str());
	mesh.add("tangents").setText(numbers(&p.tangents[0].x, p.tangents.size() * 3).c_str());
	base::XMLElement& polygons = mesh.add("polygons");
	polygons.setAttribute("size", (int)(p.triangles.size() / 3));
	std::string text;
	for(unsigned i : p.triangles) text += (text.empty() ? "" : " ") + std::to_string(i);
	polygons.setText(text.c_str());
}

// A small hash for the speckles of the textures, the same on every run
unsigned noise(unsigned x, unsigned y, unsigned seed) {
	unsigned h = x * 374761393u + y * 668265263u + seed * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	return h ^ (h >> 16);
}

struct Rgb {
	int r, g, b;
};

bool savePicture(const std::string& path, int width, int height, int bytes, const std::vector<unsigned char>& pixels) {
	const base::Image image(width, height, bytes, pixels.data());
	if(image.savePNG(path.c_str()) != 0) {
		printf("Error: Cannot write '%s'\n", path.c_str());
		return false;
	}
	printf("Wrote %s\n", path.c_str());
	return true;
}
} // namespace

// The colours of the tile types, in type order; the tests compare rendered pixels with them
const Rgb TYPE_FACE[4] = {{150, 100, 60}, {120, 120, 125}, {200, 170, 40}, {70, 60, 80}};
const Rgb TYPE_WALL[4] = {{80, 52, 30}, {60, 60, 64}, {96, 80, 30}, {36, 30, 42}};

int main(int argc, char** argv) {
	const std::string directory = argc > 1 ? argv[1] : "data";
	static const char* const files[4] = {"tileset_earth.bm", "tileset_stone.bm", "tileset_ore.bm",
	                                     "tileset_granite.bm"};
	int failures = 0;
	for(const char* file : files) {
		base::XML xml = tools::newModel();
		for(int slot = 0; slot < 30; ++slot) {
			char name[8];
			snprintf(name, sizeof(name), "p%d", slot);
			addPiece(xml.getRoot(), name, makePiece(slot));
		}
		const std::string path = directory + "/" + file;
		if(!xml.save(path.c_str())) {
			printf("Error: Cannot write '%s'\n", path.c_str());
			++failures;
		} else {
			printf("Wrote %s\n", path.c_str());
		}
	}

	// Tile atlas: 4 columns of 32 x 64 texels, each an even colour with a faint speckle
	{
		const int cell = 32, width = cell * 4, height = cell * 2;
		std::vector<unsigned char> pixels((size_t)width * height * 3);
		for(int y = 0; y < height; ++y)
			for(int x = 0; x < width; ++x) {
				const int type = x / cell;
				const bool wall = y >= cell;
				Rgb c = wall ? TYPE_WALL[type] : TYPE_FACE[type];
				const int speckle = (int)(noise(x, y, 1) % 9) - 4;
				unsigned char* p = &pixels[((size_t)y * width + x) * 3];
				p[0] = (unsigned char)std::max(0, std::min(255, c.r + speckle));
				p[1] = (unsigned char)std::max(0, std::min(255, c.g + speckle));
				p[2] = (unsigned char)std::max(0, std::min(255, c.b + speckle));
			}
		failures += !savePicture(directory + "/tiles.png", width, height, 3, pixels);
	}

	// Order atlas: 4 columns of 32 x 32 texels per row. The reachable row is the order's colour
	// with a strong rim and an even fill. The unreachable row is red for every kind, as the dig
	// tool's tooltip promises, and striped: bright red and near-black diagonal bands, which read
	// as "cannot be reached" over any rock, the gold ore's yellow as much as the granite's dark;
	// a thin inner rim keeps the kind's colour so kinds still differ
	{
		const int cell = 32, width = cell * 4, height = cell * 4;
		const Rgb kinds[4] = {{245, 150, 40}, {60, 140, 230}, {240, 215, 60}, {80, 220, 90}};
		std::vector<unsigned char> pixels((size_t)width * height * 4, 0);
		for(int y = 0; y < cell * 2; ++y)
			for(int x = 0; x < width; ++x) {
				const Rgb k = kinds[x / cell];
				const bool reachable = y >= cell;
				const int lx = x % cell, ly = y % cell;
				const int edge = std::min(std::min(lx, ly), std::min(cell - 1 - lx, cell - 1 - ly));
				unsigned char* p = &pixels[((size_t)y * width + x) * 4];
				Rgb c;
				int alpha;
				if(reachable) {
					c = k;
					alpha = edge < 2 ? 230 : 140;
				} else if(edge < 2) {
					c = {230, 30, 30};
					alpha = 240;
				} else if(edge < 4) {
					c = k;
					alpha = 230;
				} else if((lx + ly + 2) / 4 % 2 == 0) { // the cell's centre lies inside a red band
					c = {255, 50, 40};
					alpha = 225;
				} else {
					c = {20, 5, 5};
					alpha = 200;
				}
				p[0] = (unsigned char)c.r, p[1] = (unsigned char)c.g, p[2] = (unsigned char)c.b;
				p[3] = (unsigned char)alpha;
			}
		failures += !savePicture(directory + "/digoverlay.png", width, height, 4, pixels);
	}

	// Object maps: plain white diffuse, a flat normal map, an info map with nothing in it
	{
		failures += !savePicture(directory + "/white.png", 4, 4, 3, std::vector<unsigned char>(4 * 4 * 3, 255));
		std::vector<unsigned char> flat(4 * 4 * 3);
		for(size_t i = 0; i < flat.size(); i += 3) flat[i] = 128, flat[i + 1] = 128, flat[i + 2] = 255;
		failures += !savePicture(directory + "/flat_n.png", 4, 4, 3, flat);
		failures += !savePicture(directory + "/black_i.png", 4, 4, 3, std::vector<unsigned char>(4 * 4 * 3, 0));
	}
	return failures ? 1 : 0;
}
