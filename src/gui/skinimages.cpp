// Generated skin images: frames with square, round or chamfered corners in up to eight
// state colourings, and a strip of small white glyphs, drawn on the CPU and uploaded as RGBA.
#include "src/gui/renderer.h"

#include "base/src/opengl.h"

#include <algorithm>
#include <deque>

namespace gui {

namespace {

	// Cell mask values: OUTSIDE stays transparent, INSIDE takes the state's back colour, and LINE
	// takes its line colour.
	enum MaskValue : unsigned char { OUTSIDE = 0, INSIDE = 1, LINE = 2 };

	// Fills the 0-valued region around start; stops at anything else and never leaves the bounds
	template <typename IsFree, typename Fill>
	void floodFill(int startX, int startY, int minX, int minY, int maxX, int maxY, IsFree isFree, Fill fill) {
		// Breadth-first. A cell may be queued more than once, but once filled it is no longer
		// free, so fill runs at most once per cell.
		std::deque<Point> queue;
		queue.push_back(Point(startX, startY));
		while(!queue.empty()) {
			const Point p = queue.front();
			queue.pop_front();
			if(p.x < minX || p.y < minY || p.x >= maxX || p.y >= maxY || !isFree(p.x, p.y)) continue;
			fill(p.x, p.y);
			queue.push_back(Point(p.x + 1, p.y));
			queue.push_back(Point(p.x - 1, p.y));
			queue.push_back(Point(p.x, p.y + 1));
			queue.push_back(Point(p.x, p.y - 1));
		}
	}

	class CellMask {
	public:
		CellMask(int width, int height) : m_width(width), m_height(height), m_data((size_t)width * height, OUTSIDE) {}

		// Cells outside the mask read as LINE, acting as a wall for the flood fill; set ignores
		// them.
		unsigned char get(int x, int y) const { return inside(x, y) ? m_data[x + y * m_width] : (unsigned char)LINE; }
		void set(int x, int y, unsigned char value) {
			if(inside(x, y)) m_data[x + y * m_width] = value;
		}
		// A point given for the top-left corner, mirrored into corner c (1 right, 2 bottom)
		void plot(int corner, int x, int y) {
			set(corner & 1 ? m_width - 1 - x : x, corner & 2 ? m_height - 1 - y : y, LINE);
		}
		int width() const { return m_width; }
		int height() const { return m_height; }
		unsigned char* data() { return m_data.data(); }

	private:
		bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
		int m_width, m_height;
		std::vector<unsigned char> m_data;
	};

	void drawCorner(CellMask& mask, int corner, CornerStyle style, int t, int lw) {
		switch(style) {
			case ROUND:
				for(int j = 0; j < lw; ++j) {
					// Midpoint circle of radius t - j around (t, t), one ring per line width,
					// plotting both octant mirrors into the corner.
					int y = t - j, k = 0, d = 1 - t;
					while(k < y) {
						++k;
						if(d > 0) {
							--y;
							d += 2 * (k - y) + 1;
						} else {
							d += 2 * k + 1;
						}
						mask.plot(corner, t - y, t - k);
						mask.plot(corner, t - k, t - y);
					}
				}
				break;
			case CHAMFER:
				for(int j = 0; j < lw; ++j) {
					// Each of the lw diagonals runs from (j, t) to (t - 1, j + 1).
					for(int i = 0; i < t - j; ++i) mask.plot(corner, i + j, t - i);
				}
				break;
			default:
				// Square corner: the corner pixel plus an L of lw-thick arms t pixels long.
				mask.plot(corner, 0, 0);
				for(int i = 1; i < t; ++i) {
					for(int j = 0; j < lw; ++j) {
						mask.plot(corner, i, j);
						mask.plot(corner, j, i);
					}
				}
				break;
		}
	}

	CellMask buildCellMask(const GeneratedImageDesc& desc) {
		const int radius = desc.radius;
		// t is the corner size, at least 1: radius 4 with an 8x6 core gives a 16x14 cell.
		const int t = std::max(1, radius);
		const Point core(std::max(0, desc.core.x), std::max(0, desc.core.y));
		CellMask mask(core.x + 2 * t, core.y + 2 * t);
		const int cw = mask.width(), ch = mask.height();
		int lw = std::max(1, desc.lineWidth);
		// A line cannot be thicker than a nonzero radius.
		if(radius > 0 && lw > radius) lw = radius;

		for(int c = 0; c < 4; ++c) {
			const CornerStyle style = desc.corners[c] == ROUND || desc.corners[c] == CHAMFER ? desc.corners[c] : SQUARE;
			drawCorner(mask, c, style, t, lw);
		}

		// Thick lines leave single-pixel holes in the corners; later positions see earlier fills
		if(lw > 1) {
			unsigned char* m = mask.data();
			for(int p = cw + 1; p < cw * (ch - 1) - 1; ++p) {
				if(m[p] == OUTSIDE && m[p - 1] == LINE && m[p + 1] == LINE && m[p - cw] == LINE && m[p + cw] == LINE)
					m[p] = LINE;
			}
		}

		for(int j = 0; j < lw; ++j) {
			// Straight edges between the corners, lw pixels thick on each side.
			for(int x = t; x < t + core.x; ++x) {
				mask.set(x, j, LINE);
				mask.set(x, ch - 1 - j, LINE);
			}
			for(int y = t; y < t + core.y; ++y) {
				mask.set(j, y, LINE);
				mask.set(cw - 1 - j, y, LINE);
			}
		}

		// Everything reachable from the centre without crossing a line becomes INSIDE; cells
		// outside the frame stay OUTSIDE.
		floodFill(
		    cw / 2, ch / 2, 0, 0, cw, ch, [&](int x, int y) { return mask.get(x, y) == OUTSIDE; },
		    [&](int x, int y) { mask.set(x, y, INSIDE); });
		return mask;
	}

	class Pixels {
	public:
		Pixels(int width, int height) : m_width(width), m_height(height), m_data((size_t)width * height * 4, 0) {}
		void set(int x, int y, unsigned colour) {
			if(x < 0 || y < 0 || x >= m_width || y >= m_height) return;
			unsigned char* p = &m_data[((size_t)x + (size_t)y * m_width) * 4];
			// Colour is ARGB and is stored as R, G, B, A bytes.
			p[0] = (colour >> 16) & 0xff;
			p[1] = (colour >> 8) & 0xff;
			p[2] = colour & 0xff;
			p[3] = colour >> 24;
		}
		bool isClear(int x, int y) const {
			const unsigned char* p = &m_data[((size_t)x + (size_t)y * m_width) * 4];
			return !p[0] && !p[1] && !p[2] && !p[3];
		}
		std::vector<unsigned char>& data() { return m_data; }

	private:
		int m_width, m_height;
		std::vector<unsigned char> m_data;
	};

	void drawGlyph(Pixels& image, int index, int x, int y, int g) {
		const unsigned white = 0xffffffff;
		// a is the glyph's half-extent and q shifts the triangles toward the centre: g 16 gives a
		// 7 and q 2.
		const int cx = x + g / 2, cy = y + g / 2;
		const int a = g / 2 - 1, q = a / 3;
		switch(index) {
			case 0:
			case 1:
			case 2:
			case 3:
				// Triangles: row n is 2n - 1 pixels wide, with k = 0 set twice. Index 0 points up,
				// 1 down, 2 left and 3 right. With g 16, index 0 fills rows cy - 1 to cy + 4.
				for(int n = 0; n < a; ++n) {
					for(int k = 0; k < n; ++k) {
						for(int sign = -1; sign <= 1; sign += 2) {
							if(index == 0)
								image.set(cx + sign * k, cy + n - q, white);
							else if(index == 1)
								image.set(cx + sign * k, cy + q - n, white);
							else if(index == 2)
								image.set(cx + n - q, cy + sign * k, white);
							else
								image.set(cx + q - n, cy + sign * k, white);
						}
					}
				}
				break;
			case 4: {
				// Circle outline of radius g / 2 - 3, at least 1, drawn by the midpoint method and
				// then filled from the centre.
				int r = std::max(1, g / 2 - 3);
				image.set(cx + r, cy, white);
				image.set(cx - r, cy, white);
				image.set(cx, cy + r, white);
				image.set(cx, cy - r, white);
				int k = 0, d = 1 - r;
				while(k < r) {
					++k;
					if(d > 0) {
						--r;
						d += 2 * (k - r) + 1;
					} else {
						d += 2 * k + 1;
					}
					for(int sx = -1; sx <= 1; sx += 2) {
						for(int sy = -1; sy <= 1; sy += 2) {
							image.set(cx + sx * r, cy + sy * k, white);
							image.set(cx + sx * k, cy + sy * r, white);
						}
					}
				}
				// Kept inside the glyph's own cell so a gap in the outline cannot flood the image
				floodFill(
				    cx, cy, x, y, x + g, y + g, [&](int px, int py) { return image.isClear(px, py); },
				    [&](int px, int py) { image.set(px, py, white); });
				break;
			}
			case 5: {
				// Two diagonals through the centre, each arm m pixels long.
				const int m = std::max(2, g / 2 - 3);
				for(int i = 0; i < m; ++i) {
					image.set(cx + i, cy + i, white);
					image.set(cx - i, cy + i, white);
					image.set(cx + i, cy - i, white);
					image.set(cx - i, cy - i, white);
				}
				break;
			}
			default:
				break;
		}
	}

} // namespace

std::vector<unsigned char> drawGeneratedImage(const GeneratedImageDesc& desc, int& width, int& height) {
	CellMask mask = buildCellMask(desc);
	const int cw = mask.width(), ch = mask.height();
	// States go in a grid two cells wide and two rows high, or four rows with selected; state n
	// sits in column n & 1, row n / 2.
	int W = 2 * cw;
	int H = desc.selected ? ch * 4 : ch * 2;

	const int g = desc.glyphSize;
	Point glyphCells[6];
	if(g > 0) {
		// Glyph cells stack in columns of per to the right of the state grid. A 16x14 cell
		// unselected gives H 28; g 10 then gives per 2, glyphs at x 32, 32, 42, 42, 52, 52, and W
		// 62.
		const int per = std::max(1, H / g);
		int bottom = H;
		for(int i = 0; i < 6; ++i) {
			glyphCells[i] = Point(2 * cw + g * (i / per), g * (i % per));
			bottom = std::max(bottom, glyphCells[i].y + g);
		}
		W = glyphCells[5].x + g;
		H = bottom;
	}

	Pixels image(W, H);
	const int states = desc.selected ? 8 : 4;
	for(int n = 0; n < states; ++n) {
		const int ox = (n & 1) * cw, oy = (n / 2) * ch;
		for(int y = 0; y < ch; ++y) {
			for(int x = 0; x < cw; ++x) {
				const unsigned char m = mask.get(x, y);
				if(m == INSIDE)
					image.set(ox + x, oy + y, desc.states[n].back);
				else if(m == LINE)
					image.set(ox + x, oy + y, desc.states[n].line);
			}
		}
	}
	// Space is reserved for any positive g, but glyphs are drawn only above 3 pixels.
	if(g > 3) {
		for(int i = 0; i < 6; ++i) drawGlyph(image, i, glyphCells[i].x, glyphCells[i].y, g);
	}
	width = W;
	height = H;
	// Moves the pixel buffer out rather than copying it.
	return std::move(image.data());
}

int Renderer::generateImage(const char* name, const GeneratedImageDesc& desc) {
	int w = 0, h = 0;
	const std::vector<unsigned char> pixels = drawGeneratedImage(desc, w, h);
	const int index = findImage(name);
	// A new name adds the image; an existing one keeps its index and texture and has its pixels
	// and size replaced.
	if(index < 0) return addImage(name, w, h, 4, pixels.data(), false);

	// Refreshed in place: skins already holding the index see the new pixels
	const unsigned texture = m_images[index].texture;
	replaceImage(index, w, h, texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	// Rows are read tightly packed.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	GL_CHECK_ERROR();
	return index;
}

} // namespace gui
