#include "tools/makecharacter_shapes.h"

#include "base/src/image.h"

#include <cmath>
#include <vector>

namespace tools {

namespace {
	constexpr int CELLS = 8;      // cells per row and column
	constexpr int CELL_SIZE = 16; // pixels per cell side

	struct Rgb {
		unsigned char r, g, b;
	};

	// In PaletteColour order
	const Rgb palette[PALETTE_COLOURS] = {
	    {226, 174, 134}, // skin
	    {186, 132, 98},  // skin shade
	    {156, 92, 48},   // beard
	    {242, 192, 36},  // helmet
	    {255, 250, 200}, // lamp
	    {186, 58, 46},   // shirt
	    {58, 88, 148},   // overalls
	    {104, 78, 56},   // trousers
	    {52, 38, 30},    // boots
	    {92, 70, 48},    // gloves
	    {24, 20, 20},    // eyes
	    {146, 100, 58},  // wood
	    {98, 64, 36},    // dark wood
	    {128, 132, 140}, // iron
	    {82, 86, 96},    // dark iron
	    {252, 204, 52},  // gold
	    {204, 150, 28},  // dark gold
	    {196, 206, 222}, // steel
	    {196, 176, 124}, // canvas
	    {150, 130, 88},  // dark canvas
	    {132, 82, 46},   // leather
	    {206, 184, 134}, // rope
	    {116, 222, 242}, // crystal
	    {70, 52, 40},    // strap
	};

	void pushVertex(MeshData& mesh, const vec3& p, const vec3& n, const vec2& uv, int group) {
		mesh.positions.push_back(p);
		mesh.normals.push_back(n);
		mesh.texcoords.push_back(uv);
		for(int k = 0; k < mesh.weightsPerVertex; ++k) {
			mesh.weights.push_back(k == 0 ? 1.f : 0.f);
			mesh.groups.push_back(k == 0 ? group : 0);
		}
	}

	vec3 normalOf(const vec3& a, const vec3& b, const vec3& c) {
		vec3 n = (b - a).cross(c - a);
		const float length = n.length();
		return length > 0 ? n * (1.f / length) : vec3(0, 1, 0);
	}

	// Four corners counter-clockwise seen from outside
	void pushQuad(MeshData& mesh, const vec3* corners, const vec2& uv, int group) {
		const unsigned first = (unsigned)mesh.positions.size();
		const vec3 n = normalOf(corners[0], corners[1], corners[2]);
		for(int i = 0; i < 4; ++i) pushVertex(mesh, corners[i], n, uv, group);
		mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
	}

	// Corners of a box as 8 points: bit 0 x, bit 1 y, bit 2 z (0 = negative side)
	void pushHexahedron(MeshData& mesh, const vec3* p, int colour, int group) {
		static const int faces[6][4] = {
		    {1, 3, 7, 5}, // +x
		    {0, 4, 6, 2}, // -x
		    {2, 6, 7, 3}, // +y
		    {0, 1, 5, 4}, // -y
		    {4, 5, 7, 6}, // +z
		    {0, 2, 3, 1}, // -z
		};
		const vec2 uv = paletteCell(colour);
		for(const auto& f : faces) {
			const vec3 corners[4] = {p[f[0]], p[f[1]], p[f[2]], p[f[3]]};
			pushQuad(mesh, corners, uv, group);
		}
	}

	unsigned nextRandom(unsigned& state) {
		state = state * 1664525u + 1013904223u;
		return state >> 8;
	}
} // namespace

vec2 paletteCell(int colour) { return vec2(((colour % CELLS) + 0.5f) / CELLS, ((colour / CELLS) + 0.5f) / CELLS); }

bool writePalette(const std::string& base) {
	const int size = CELLS * CELL_SIZE;
	std::vector<unsigned char> diffuse(size * size * 3), normal(size * size * 3), info(size * size * 3);
	for(int y = 0; y < size; ++y) {
		for(int x = 0; x < size; ++x) {
			const int cell = (y / CELL_SIZE) * CELLS + x / CELL_SIZE;
			const Rgb c = cell < PALETTE_COLOURS ? palette[cell] : Rgb{255, 0, 255};
			unsigned char* d = &diffuse[(y * size + x) * 3];
			d[0] = c.r;
			d[1] = c.g;
			d[2] = c.b;
			unsigned char* n = &normal[(y * size + x) * 3];
			n[0] = 128;
			n[1] = 128;
			n[2] = 255;
			// Info: red is glow; the lamp shines, gold and crystal catch the light a little
			unsigned char* i = &info[(y * size + x) * 3];
			i[0] = cell == LAMP ? 255 : cell == GOLD || cell == GOLD_DARK ? 70 : cell == CRYSTAL ? 90 : 0;
			i[1] = 0;
			i[2] = 0;
		}
	}
	const struct {
		const char* suffix;
		const std::vector<unsigned char>& pixels;
	} files[] = {{".png", diffuse}, {"_n.png", normal}, {"_i.png", info}};
	for(const auto& f : files) {
		if(base::Image(size, size, 3, f.pixels.data()).savePNG((base + f.suffix).c_str()) != 0) return false;
	}
	return true;
}

void addBox(MeshData& mesh, const vec3& centre, const vec3& half, int colour, int group, const Quaternion& rotation) {
	vec3 p[8];
	for(int i = 0; i < 8; ++i) {
		const vec3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
		p[i] = centre + rotation * corner;
	}
	pushHexahedron(mesh, p, colour, group);
}

void addTaperedBox(MeshData& mesh, const vec3& centre, const vec3& half, float taper, int colour, int group) {
	vec3 p[8];
	for(int i = 0; i < 8; ++i) {
		const float shrink = (i & 2) ? 0.f : taper;
		const float hx = half.x - shrink, hz = half.z - shrink;
		p[i] = centre + vec3((i & 1) ? hx : -hx, (i & 2) ? half.y : -half.y, (i & 4) ? hz : -hz);
	}
	pushHexahedron(mesh, p, colour, group);
}

void addLump(MeshData& mesh, const vec3& centre, float radius, float squash, int colour, unsigned seed) {
	// An octahedron split once into 32 faces, its corners pushed in and out at random
	std::vector<vec3> points = {vec3(1, 0, 0),  vec3(-1, 0, 0), vec3(0, 1, 0),
	                            vec3(0, -1, 0), vec3(0, 0, 1),  vec3(0, 0, -1)};
	std::vector<unsigned> faces = {0, 2, 4, 4, 2, 1, 1, 2, 5, 5, 2, 0, 4, 3, 0, 1, 3, 4, 5, 3, 1, 0, 3, 5};
	std::vector<unsigned> split;
	auto middle = [&](unsigned a, unsigned b) {
		vec3 m = (points[a] + points[b]) * 0.5f;
		m *= 1.f / m.length();
		points.push_back(m);
		return (unsigned)points.size() - 1;
	};
	for(size_t f = 0; f < faces.size(); f += 3) {
		const unsigned a = faces[f], b = faces[f + 1], c = faces[f + 2];
		const unsigned ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
		split.insert(split.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
	}
	// Midpoints shared by two faces were made twice: both copies get the same jitter because
	// it is keyed on the rounded direction
	std::vector<vec3> shaped(points.size());
	for(size_t i = 0; i < points.size(); ++i) {
		const vec3& d = points[i];
		unsigned key = seed;
		key = key * 31 + (unsigned)lroundf(d.x * 100 + 1000);
		key = key * 31 + (unsigned)lroundf(d.y * 100 + 1000);
		key = key * 31 + (unsigned)lroundf(d.z * 100 + 1000);
		unsigned state = key * 2654435761u;
		const float jitter = 0.75f + 0.5f * (nextRandom(state) % 1000) / 1000.f;
		shaped[i] = vec3(d.x * radius * jitter, d.y * radius * squash * jitter, d.z * radius * jitter);
		if(d.y < -0.99f) shaped[i].y = -radius * squash; // a flat-ish bottom to rest on
	}
	const vec2 uv = paletteCell(colour);
	for(size_t f = 0; f < split.size(); f += 3) {
		const vec3 a = centre + shaped[split[f]], b = centre + shaped[split[f + 1]], c = centre + shaped[split[f + 2]];
		const vec3 n = normalOf(a, b, c);
		const unsigned first = (unsigned)mesh.positions.size();
		pushVertex(mesh, a, n, uv, 0);
		pushVertex(mesh, b, n, uv, 0);
		pushVertex(mesh, c, n, uv, 0);
		mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2});
	}
}

} // namespace tools
