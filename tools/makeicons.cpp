// Writes the game's icon atlas. Usage: makeicons [output file] (default "data/gui/icons.png").
// Cells of 32 x 32 pixels, 8 to a row, row-major from the top left, in the order the GUI
// definition's icon list "tools" names them. Each icon is a few flat shapes with a dark outline,
// drawn at 4 x 4 samples per pixel so that edges stay smooth at 32 pixels.
#include "base/src/image.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {
// CELL is the side of one icon in pixels, COLUMNS the icons per atlas row, and SAMPLES the test
// points per axis. fill therefore tests 4 x 4 = 16 points in each pixel.
const int CELL = 32, COLUMNS = 8, SAMPLES = 4;

// Channels are 0..1 with straight (not premultiplied) alpha, which is the form fill composites in.
struct Colour {
	float r, g, b, a;
};
// Splits a 0xRRGGBB integer into channels. For example, 0x8a5a34 gives r = 138/255 ≈ 0.54, g =
// 90/255, b = 52/255, and alpha is opaque unless given.
Colour rgb(int hex, float a = 1) {
	return {((hex >> 16) & 255) / 255.f, ((hex >> 8) & 255) / 255.f, (hex & 255) / 255.f, a};
}

const Colour OUTLINE = rgb(0x1c1612);

struct P {
	float x, y;
};

// A shape is a coverage test in cell coordinates (0..32, y down)
typedef std::function<bool(float, float)> Shape;

// Projects p onto the line through a and b, and clamps t to [0, 1] so points beyond an end measure
// to that endpoint. With a = (0,0), b = (10,0): p = (5,5) gives t = 0.5 and distance 5, while p =
// (15,0) gives t = 1.5, clamped to 1, and distance 5. A zero-length segment uses t = 0, so the
// distance is to a.
float segmentDistance(P p, P a, P b) {
	const float dx = b.x - a.x, dy = b.y - a.y;
	const float len2 = dx * dx + dy * dy;
	float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
	t = std::max(0.f, std::min(1.f, t));
	const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
	return std::sqrt(ex * ex + ey * ey);
}

// Covers every point within width/2 of the segment, so the stroke has rounded ends that reach
// width/2 past a and b.
Shape line(P a, P b, float width) {
	return [=](float x, float y) { return segmentDistance({x, y}, a, b) <= width / 2; };
}
Shape disc(P c, float r) {
	return [=](float x, float y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r; };
}
Shape ring(P c, float r, float width) {
	return [=](float x, float y) {
		const float d = std::sqrt((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y));
		return std::fabs(d - r) <= width / 2;
	};
}
Shape ellipse(P c, float rx, float ry) {
	return [=](float x, float y) { return (x - c.x) * (x - c.x) / (rx * rx) + (y - c.y) * (y - c.y) / (ry * ry) <= 1; };
}
// Even-odd crossing test: a ray to the left of the point flips inside at each edge it crosses. An
// edge with equal y at both ends fails the first condition, so its division is never reached.
// Corners may be listed in either winding.
Shape polygon(std::vector<P> points) {
	return [=](float x, float y) {
		bool inside = false;
		for(size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
			const P& a = points[i];
			const P& b = points[j];
			if((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
		}
		return inside;
	};
}
// Because the crossing test ignores winding, the corners may come in either order.
Shape rect(float x0, float y0, float x1, float y1) { return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }
// The shape grown by `by` pixels: samples around each point
Shape grow(Shape s, float by) {
	// Approximates growing by testing the point itself and 12 points 30° apart on a circle of
	// radius by. This costs up to 13 shape tests per sample.
	return [=](float x, float y) {
		if(s(x, y)) return true;
		for(int k = 0; k < 12; ++k) {
			const float a = k * 3.14159265f / 6;
			if(s(x + by * std::cos(a), y + by * std::sin(a))) return true;
		}
		return false;
	};
}

class Atlas {
public:
	// Rows round up: 24 icons / 8 gives 3 rows (256 x 96 pixels), and 9 icons would give 2. The
	// buffer is RGBA, and the zeros start every pixel fully transparent.
	explicit Atlas(int icons)
	    : m_rows((icons + COLUMNS - 1) / COLUMNS), m_pixels(COLUMNS * CELL * m_rows * CELL * 4, 0) {}

	// Paints a shape into a cell, optionally with a dark outline around it first
	void paint(int cell, const Shape& s, Colour c, float outline = 1.4f) {
		// The grown shape goes down first so the shape's own fill covers its middle, leaving only
		// a rim of about `outline` pixels dark. An outline of 0 or less skips it.
		if(outline > 0) fill(cell, grow(s, outline), OUTLINE);
		fill(cell, s, c);
	}
	void fill(int cell, const Shape& s, Colour c) {
		// The cell index is row-major: cell 10 is column 2, row 1, so ox = 64 and oy = 32. Shapes
		// are tested in cell coordinates with sample offsets 0.125, 0.375, 0.625 and 0.875 within
		// each pixel.
		const int ox = (cell % COLUMNS) * CELL, oy = (cell / COLUMNS) * CELL;
		const int width = COLUMNS * CELL;
		for(int py = 0; py < CELL; ++py) {
			for(int px = 0; px < CELL; ++px) {
				int hits = 0;
				for(int sy = 0; sy < SAMPLES; ++sy)
					for(int sx = 0; sx < SAMPLES; ++sx)
						hits += s(px + (sx + 0.5f) / SAMPLES, py + (sy + 0.5f) / SAMPLES);
				// Pixels with no hits are left as they are, so earlier layers show through around
				// the shape.
				if(!hits) continue;
				// Coverage is the hit fraction scaled by the colour's alpha. For example, 8 of 16
				// hits at alpha 0.55 gives 0.275.
				const float cover = c.a * hits / (float)(SAMPLES * SAMPLES);
				unsigned char* out = &m_pixels[((oy + py) * width + ox + px) * 4];
				// Over-compositing on straight alpha
				const float da = out[3] / 255.f;
				// Porter-Duff "over". Over a transparent pixel (da = 0), a = cover and the colour
				// becomes exactly src, so the soft edges of the first layer keep their colour
				// instead of blending toward the buffer's black.
				const float a = cover + da * (1 - cover);
				const float src[3] = {c.r, c.g, c.b};
				for(int k = 0; k < 3; ++k) {
					const float dst = out[k] / 255.f;
					// a is 0 only when both cover and da are 0; the guard avoids dividing by it.
					const float v = a > 0 ? (src[k] * cover + dst * da * (1 - cover)) / a : 0;
					out[k] = (unsigned char)lroundf(v * 255);
				}
				out[3] = (unsigned char)lroundf(a * 255);
			}
		}
	}
	bool save(const char* path) const {
		// Succeeds only when savePNG returns 0.
		return base::Image(COLUMNS * CELL, m_rows * CELL, 4, m_pixels.data()).savePNG(path) == 0;
	}

private:
	int m_rows;
	// Row-major RGBA; each atlas row is COLUMNS * CELL pixels wide.
	std::vector<unsigned char> m_pixels;
};

// --- Pieces shared by several icons ---------------------------------------------------------

void pick(Atlas& a, int cell, Colour head, Colour tip, float scale = 1, P at = {0, 0}) {
	// s maps the 32-unit design coordinates through scale and the offset `at`. The handle width is
	// scaled too, and the handle is painted before the head so the head overlaps it.
	auto s = [&](P p) { return P{at.x + p.x * scale, at.y + p.y * scale}; };
	a.paint(cell, line(s({7, 27}), s({23, 9}), 3.6f * scale), rgb(0x9a6a3c));
	a.paint(cell, polygon({s({9, 5}), s({17, 6}), s({26, 12}), s({29, 20}), s({24, 14}), s({16, 10}), s({8, 9})}),
	        head);
	// The tip highlights are filled without an outline so they sit inside the head's outline.
	a.fill(cell, polygon({s({26, 14}), s({29, 20}), s({25, 15.5f})}), tip);
	a.fill(cell, polygon({s({8, 6}), s({11, 5.5f}), s({10, 8.5f}), s({8, 8.5f})}), tip);
}

void nugget(Atlas& a, int cell, P c, float r) {
	// Corners lie at fractions of r around c, so the nugget spans about c.x ± r. The highlight and
	// shadow polygons after it are filled inside that outline.
	a.paint(cell,
	        polygon({{c.x - r, c.y + r * 0.5f},
	                 {c.x - r * 0.7f, c.y - r * 0.5f},
	                 {c.x - r * 0.1f, c.y - r * 0.9f},
	                 {c.x + r * 0.8f, c.y - r * 0.4f},
	                 {c.x + r, c.y + r * 0.4f},
	                 {c.x + r * 0.3f, c.y + r * 0.8f}}),
	        rgb(0xf2c232));
	a.fill(cell,
	       polygon({{c.x - r * 0.5f, c.y - r * 0.3f},
	                {c.x - r * 0.1f, c.y - r * 0.65f},
	                {c.x + r * 0.3f, c.y - r * 0.3f},
	                {c.x - r * 0.1f, c.y - r * 0.05f}}),
	       rgb(0xfff2a0));
	a.fill(
	    cell,
	    polygon(
	        {{c.x + r * 0.2f, c.y + r * 0.55f}, {c.x + r * 0.85f, c.y + r * 0.3f}, {c.x + r * 0.6f, c.y + r * 0.05f}}),
	    rgb(0xb88412));
}

void bag(Atlas& a, int cell, float size, Colour cloth, bool straps) {
	// size grows the bag. Size 0 gives w = 8.5 and h = 10, so the neck runs from y = 18.5 up to
	// 14. Size 2 gives w = 13.5 and h = 16, with the neck from 12.2 up to 6.2. The body ellipse's
	// lowest point is bottom + 0.05h, just below bottom.
	const float w = 8.5f + 2.5f * size, h = 10 + 3 * size, cx = 16, bottom = 29;
	a.paint(cell, ellipse({cx, bottom - h * 0.55f}, w, h * 0.6f), cloth);
	a.paint(cell,
	        polygon({{cx - 3.5f, bottom - h * 1.05f},
	                 {cx + 3.5f, bottom - h * 1.05f},
	                 {cx + 2, bottom - h * 1.3f - 2},
	                 {cx - 2, bottom - h * 1.3f - 2}}),
	        cloth);
	// The tie band is drawn across the base of the neck.
	a.fill(cell, line({cx - 4, bottom - h * 1.05f}, {cx + 4, bottom - h * 1.05f}, 2.2f), rgb(0xd8c28a));
	if(straps) {
		a.fill(cell, line({cx - w * 0.55f, bottom - h * 0.95f}, {cx - w * 0.55f, bottom - 2}, 2), rgb(0x4a3426));
		a.fill(cell, line({cx + w * 0.55f, bottom - h * 0.95f}, {cx + w * 0.55f, bottom - 2}, 2), rgb(0x4a3426));
		a.fill(cell, rect(cx - 3, bottom - h * 0.6f, cx + 3, bottom - h * 0.25f), rgb(0x5a4030));
	}
}

void helmetHead(Atlas& a, int cell, P c, float s) {
	// Drawing order matters here: face, then a collar with a thinner 1.0 outline, then the helmet
	// and brim. Each later layer covers the top of the earlier ones.
	a.paint(cell, disc({c.x, c.y + 2 * s}, 6.5f * s), rgb(0xe2ae86));
	a.paint(cell,
	        polygon({{c.x - 6 * s, c.y + 4 * s},
	                 {c.x + 6 * s, c.y + 4 * s},
	                 {c.x + 4 * s, c.y + 10 * s},
	                 {c.x - 4 * s, c.y + 10 * s}}),
	        rgb(0x9c5c30), 1.0f);
	a.paint(cell, ellipse({c.x, c.y - 2 * s}, 7.5f * s, 5 * s), rgb(0xf2c024));
	a.fill(cell, rect(c.x - 9 * s, c.y - 1 * s, c.x + 9 * s, c.y + 1 * s), rgb(0xf2c024));
	a.fill(cell, disc({c.x, c.y - 3 * s}, 1.8f * s), rgb(0xfffad0));
}

// --- The icons, in atlas order -------------------------------------------------------------

const char* const NAMES[] = {"dig",  "step",  "block",   "build", "clear", "idle", "slope", "tool",
                             "haul", "fight", "explore", "gold",  "axe0",  "axe1", "axe2",  "bag0",
                             "bag1", "bag2",  "recruit", "menu",  "shop",  "jobs", "pause", "play"};
// This is 24, and it sizes the atlas and is checked at the end of draw.
const int ICONS = sizeof(NAMES) / sizeof(NAMES[0]);

void draw(Atlas& a) {
	const Colour earth = rgb(0x8a5a34), stone = rgb(0x8c8c94), white = rgb(0xf4f0e8);
	// i is the running cell index. Each icon block must advance it exactly once so that cell i
	// matches NAMES[i].
	int i = 0;
	// dig: a pick striking
	pick(a, i, rgb(0x9aa0aa), rgb(0xd8dee8));
	a.fill(i, line({24, 24}, {28, 28}, 1.6f), white);
	a.fill(i, line({26, 22}, {30, 23}, 1.6f), white);
	++i;
	// step: stairs cut into the ground
	a.paint(i, polygon({{3, 28}, {3, 22}, {11, 22}, {11, 15}, {19, 15}, {19, 8}, {29, 8}, {29, 28}}), earth);
	a.fill(i, line({4, 22}, {10, 22}, 1.2f), rgb(0xc89a64));
	a.fill(i, line({12, 15}, {18, 15}, 1.2f), rgb(0xc89a64));
	a.fill(i, line({20, 8}, {28, 8}, 1.2f), rgb(0xc89a64));
	++i;
	// block: a block of stone bricks
	a.paint(i, rect(4, 6, 28, 27), stone);
	for(float y : {13.f, 20.f}) a.fill(i, line({4.5f, y}, {27.5f, y}, 1.2f), rgb(0x55555c));
	// Each vector is {x, y0, y1}, a vertical joint staggered between the brick courses.
	for(const auto& l : {std::vector<float>{16, 6, 13}, {10, 13, 20}, {22, 13, 20}, {16, 20, 27}})
		a.fill(i, line({l[0], l[1]}, {l[0], l[2]}, 1.2f), rgb(0x55555c));
	++i;
	// build: a hammer
	a.paint(i, line({9, 28}, {20, 11}, 3.6f), rgb(0x9a6a3c));
	a.paint(i, polygon({{12, 5}, {26, 11}, {24, 16}, {10, 10}}), rgb(0x707680));
	a.fill(i, polygon({{12, 5.5f}, {25.5f, 11.2f}, {25, 12.5f}, {11.6f, 7}}), rgb(0xb0b8c4));
	++i;
	// clear: a red cross
	a.paint(i, line({8, 8}, {24, 24}, 5), rgb(0xd83c30));
	a.paint(i, line({24, 8}, {8, 24}, 5), rgb(0xd83c30));
	// Refilling the first stroke without an outline covers the second stroke's dark rim where it
	// crosses it. Since both strokes share one colour, the cross shows no seam. The recruit plus
	// does the same.
	a.fill(i, line({8, 8}, {24, 24}, 5), rgb(0xd83c30));
	++i;
	// idle: sleeping Zs
	a.paint(
	    i,
	    polygon({{5, 14}, {15, 14}, {15, 16.5f}, {9, 24}, {15, 24}, {15, 27}, {5, 27}, {5, 24.5f}, {11, 17}, {5, 17}}),
	    rgb(0x8cc8ff));
	a.paint(
	    i,
	    polygon({{17, 5}, {27, 5}, {27, 7.5f}, {21, 15}, {27, 15}, {27, 18}, {17, 18}, {17, 15.5f}, {23, 8}, {17, 8}}),
	    rgb(0x8cc8ff));
	++i;
	// slope: a wedge of earth
	a.paint(i, polygon({{4, 27}, {28, 27}, {28, 5}}), earth);
	a.fill(i, line({6, 26}, {27, 7}, 1.4f), rgb(0xc89a64));
	++i;
	// tool: a shovel
	a.paint(i, line({22, 4}, {12, 19}, 3.2f), rgb(0x9a6a3c));
	a.paint(i, line({19, 2.5f}, {25, 6.5f}, 3), rgb(0x9a6a3c));
	a.paint(i, polygon({{9, 16}, {16, 21}, {12, 29}, {4, 26}}), rgb(0x9aa0aa));
	++i;
	// haul: a sack of gold with an arrow
	bag(a, i, 0, rgb(0xc4b07c), false);
	nugget(a, i, {15, 21}, 5);
	a.paint(i, polygon({{21, 4}, {29, 4}, {29, 12}, {26.5f, 9.5f}, {22, 13.5f}, {19.5f, 11}, {23.5f, 7}}),
	        rgb(0x60d060));
	++i;
	// fight: crossed swords with gold guards and red grips, bright against the brown panels
	for(int side = 0; side < 2; ++side) {
		// For side 1 this mirrors x around the cell width, so (5, 5) becomes (27, 5) and the
		// swords cross.
		auto m = [&](P p) { return P{side ? 32 - p.x : p.x, p.y}; };
		a.paint(i, line(m({5, 5}), m({22, 22}), 3.4f), rgb(0xe8ecf4));
		a.fill(i, line(m({6, 5.2f}), m({21.5f, 20.7f}), 1), rgb(0xffffff));
		a.paint(i, line(m({17.5f, 26.5f}), m({26.5f, 17.5f}), 3), rgb(0xf2c232));
		a.paint(i, line(m({23, 23}), m({27, 27}), 3.2f), rgb(0xd04030));
		a.paint(i, disc(m({28, 28}), 2), rgb(0xf2c232), 1);
	}
	++i;
	// explore: a magnifying glass
	a.paint(i, line({19, 19}, {28, 28}, 4.5f), rgb(0x6a4a2a));
	a.paint(i, ring({13, 13}, 8, 3.2f), rgb(0xb0b8c4));
	// The glass is translucent (alpha 0.55) and fills just to the ring's inner edge.
	a.fill(i, disc({13, 13}, 6.4f), rgb(0xbfe8ff, 0.55f));
	a.fill(i, disc({10.5f, 10.5f}, 2), rgb(0xffffff, 0.8f));
	++i;
	// gold
	nugget(a, i, {14, 18}, 10);
	nugget(a, i, {24, 24}, 5);
	++i;
	// axe0-2: picks of rising grade
	pick(a, i++, rgb(0x5a5e68), rgb(0x8a8e98));
	pick(a, i++, rgb(0x9aa0aa), rgb(0xe0e4ea));
	pick(a, i++, rgb(0xc4ccd8), rgb(0x74dcf2));
	// bag0-2: pouch, sack, backpack
	bag(a, i++, 0, rgb(0xc4b07c), false);
	bag(a, i++, 1, rgb(0xb09a64), false);
	bag(a, i++, 2, rgb(0x8a5430), true);
	// recruit: a worker's head with a plus
	helmetHead(a, i, {13, 15}, 1.1f);
	a.paint(i, rect(21.5f, 19, 24.5f, 30), rgb(0x60d060));
	a.paint(i, rect(17.5f, 23, 28.5f, 26), rgb(0x60d060));
	a.fill(i, rect(21.5f, 19, 24.5f, 30), rgb(0x60d060));
	++i;
	// menu: three bars
	for(float y : {9.f, 16.f, 23.f}) a.paint(i, line({7, y}, {25, y}, 3.4f), white);
	++i;
	// shop: a chest
	a.paint(i, rect(4, 14, 28, 27), rgb(0x94643a));
	a.paint(i, polygon({{4, 14}, {5, 9}, {9, 6}, {23, 6}, {27, 9}, {28, 14}}), rgb(0x6e4422));
	a.fill(i, rect(9, 6.5f, 11.5f, 26.5f), rgb(0x50545c));
	a.fill(i, rect(20.5f, 6.5f, 23, 26.5f), rgb(0x50545c));
	a.paint(i, rect(14, 12, 18, 18), rgb(0xf2c232), 1);
	++i;
	// jobs: a clipboard with a list
	a.paint(i, rect(6, 5, 26, 29), rgb(0xb08050));
	a.fill(i, rect(8.5f, 8, 23.5f, 27), rgb(0xf4f0e0));
	a.paint(i, rect(12, 3, 20, 7), rgb(0x8a8e98), 1);
	for(float y : {12.f, 17.f, 22.f}) {
		a.fill(i, disc({11.5f, y}, 1.3f), rgb(0x40a040));
		a.fill(i, line({14.5f, y}, {21.5f, y}, 1.6f), rgb(0x5a5048));
	}
	++i;
	// pause
	a.paint(i, rect(8, 6, 13.5f, 26), white);
	a.paint(i, rect(18.5f, 6, 24, 26), white);
	++i;
	// play
	a.paint(i, polygon({{9, 5}, {26, 16}, {9, 27}}), white);
	++i;
	// Only prints. main still saves the atlas and returns 0.
	if(i != ICONS) printf("Error: %d icons drawn for %d names\n", i, ICONS);
}
} // namespace

int main(int argc, char** argv) {
	const char* path = argc > 1 ? argv[1] : "data/gui/icons.png";
	Atlas atlas(ICONS);
	draw(atlas);
	// On a failed save the program returns 1 and lists no names.
	if(!atlas.save(path)) {
		printf("Error: Cannot write '%s'\n", path);
		return 1;
	}
	printf("Wrote %s:", path);
	// Lists index and name pairs in atlas order.
	for(int i = 0; i < ICONS; ++i) printf(" %d %s", i, NAMES[i]);
	printf("\n");
	return 0;
}
