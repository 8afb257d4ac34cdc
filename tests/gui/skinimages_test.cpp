// Generated skin images drawn on the CPU: image size from cells and glyphs, the cell mask
// (outside, inside, line) per corner style and line width, and the state colours.
#include "src/gui/renderer.h"

#include <gtest/gtest.h>

#include <vector>

using gui::GeneratedImageDesc;

namespace {
// Pixels are stored as four bytes each in row order, in the byte order red, green, blue, alpha.
struct Image {
	std::vector<unsigned char> pixels;
	int w = 0, h = 0;
	// ARGB word of a pixel
	unsigned at(int x, int y) const {
		const unsigned char* p = &pixels[(x + y * w) * 4];
		// Repacks a pixel as 0xAARRGGBB so it can be compared with colour constants written that
		// way.
		return (unsigned)p[3] << 24 | (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
	}
};

Image draw(const GeneratedImageDesc& desc) {
	Image image;
	image.pixels = gui::drawGeneratedImage(desc, image.w, image.h);
	// Four bytes per pixel, so the buffer must match the size the call reports.
	EXPECT_EQ(size_t(image.w * image.h * 4), image.pixels.size());
	return image;
}

const unsigned LINE = 0xff102030, BACK = 0x80405060;

// Only state 0, the normal one, gets colours, and all four corners share one style. The pixel
// checks below therefore read the top-left cell.
GeneratedImageDesc frame(int radius, int lineWidth, gui::CornerStyle style) {
	GeneratedImageDesc desc;
	desc.selected = false;
	desc.radius = radius;
	desc.lineWidth = lineWidth;
	for(auto& c : desc.corners) c = style;
	desc.states[0] = {LINE, BACK};
	return desc;
}
} // namespace

// A cell is the core plus a border on each side, and four states make two rows of two cells. With
// radius 4 a cell is 2 + 8 = 10, giving 20 by 20; with radius 0 the cases show 2 + 2 = 4, giving 8
// by 8. A selected set doubles the height. Glyph columns are added on the right: 20 + 6 × 16 = 116
// and 8 + 3 × 3 = 17.
TEST(GuiGeneratedImage, SizeFromCellsAndGlyphs) {
	const struct {
		bool selected;
		int radius, glyphSize;
		Point core;
		int w, h;
	} cases[] = {
	    {true, 0, 0, Point(2, 2), 8, 16},     {false, 0, 0, Point(2, 2), 8, 8},
	    {false, 4, 16, Point(2, 2), 116, 20}, // one glyph per column
	    {true, 4, 16, Point(2, 2), 68, 40},   // per = 40 / 16 = 2: three columns of two
	    {false, 0, 3, Point(2, 2), 17, 8},    {false, 2, 0, Point(5, 1), 18, 10},
	};
	// With radius 2 and core 5 by 1, a cell is 9 by 5, so the image is 18 by 10.
	for(const auto& c : cases) {
		GeneratedImageDesc desc;
		desc.selected = c.selected;
		desc.radius = c.radius;
		desc.glyphSize = c.glyphSize;
		desc.core = c.core;
		const Image image = draw(desc);
		EXPECT_EQ(c.w, image.w) << "radius " << c.radius << " glyph " << c.glyphSize;
		EXPECT_EQ(c.h, image.h) << "radius " << c.radius << " glyph " << c.glyphSize;
	}
}

// Cells are 4 by 4: normal at (0, 0), highlight at (4, 0), pressed at (0, 4) and disabled at (4,
// 4).
TEST(GuiGeneratedImage, StatesUseTheirColoursExactly) {
	GeneratedImageDesc desc;
	desc.selected = false;
	desc.states[0] = {0xff000001, 0xff000002};
	desc.states[1] = {0xff000003, 0x00000004}; // alpha 0 stays transparent
	const Image image = draw(desc);
	const struct {
		int x, y;
		unsigned colour;
	} cases[] = {
	    {0, 0, 0xff000001}, {1, 1, 0xff000002}, {3, 3, 0xff000001}, // normal: frame around a 2 by 2 inside
	    {4, 0, 0xff000003}, {5, 2, 0x00000004},                     // highlight
	    {0, 4, 0},          {5, 5, 0},                              // pressed and disabled were never given
	};
	for(const auto& c : cases) EXPECT_EQ(c.colour, image.at(c.x, c.y)) << c.x << ", " << c.y;
}

TEST(GuiGeneratedImage, CornersAndLineWidths) {
	const struct {
		int radius, lineWidth;
		gui::CornerStyle style;
		Point pixel;
		unsigned colour;
		const char* what;
	} cases[] = {
	    {0, 1, gui::SQUARE, Point(0, 0), LINE, "square corner"},
	    {4, 1, gui::SQUARE, Point(0, 0), LINE, "square corner, radius 4"},
	    {4, 1, gui::ROUND, Point(0, 0), 0, "round corner leaves its tip outside"},
	    {4, 1, gui::ROUND, Point(4, 0), LINE, "round corner meets the top edge"},
	    {4, 1, gui::ROUND, Point(1, 0), 0, "outside the arc"},
	    {4, 1, gui::ROUND, Point(1, 1), LINE, "on the arc"},
	    {4, 1, gui::ROUND, Point(2, 2), BACK, "just inside the arc"},
	    {4, 1, gui::ROUND, Point(3, 3), BACK, "inside the arc"},
	    {4, 1, gui::CHAMFER, Point(0, 0), 0, "chamfer cuts the corner"},
	    {4, 1, gui::CHAMFER, Point(2, 2), LINE, "on the diagonal"},
	    {4, 1, gui::CHAMFER, Point(3, 3), BACK, "inside the diagonal"},
	    {4, 6, gui::SQUARE, Point(4, 3), LINE, "line clamped to the radius: 4 rows"},
	    {4, 6, gui::SQUARE, Point(4, 4), BACK, "fifth row is inside"},
	    {0, 3, gui::SQUARE, Point(1, 1), LINE, "radius 0 keeps line 3: all line, nothing filled"},
	    {4, 2, gui::ROUND, Point(4, 1), LINE, "second ring"},
	};
	// Each case draws a fresh frame and reads one pixel in the normal cell at the top left.
	for(const auto& c : cases) {
		const Image image = draw(frame(c.radius, c.lineWidth, c.style));
		EXPECT_EQ(c.colour, image.at(c.pixel.x, c.pixel.y)) << c.what;
	}
}

// Corners are indexed top left, top right, bottom left, bottom right. Each corner's shape is the
// top-left one mirrored, so the chamfer's diagonal point (2, 2) appears at (2, 7) in the
// bottom-left corner of a 10-high cell.
TEST(GuiGeneratedImage, CornerStylesApplyPerCornerMirrored) {
	GeneratedImageDesc desc = frame(4, 1, gui::SQUARE);
	desc.corners[1] = gui::ROUND;   // top right
	desc.corners[2] = gui::CHAMFER; // bottom left
	const Image image = draw(desc); // cells 10 by 10
	EXPECT_EQ(LINE, image.at(0, 0));
	// The round top-right corner leaves its tip clear, while (5, 0) is still on the straight top
	// edge.
	EXPECT_EQ(0u, image.at(9, 0));
	EXPECT_EQ(LINE, image.at(5, 0));
	EXPECT_EQ(0u, image.at(0, 9));
	EXPECT_EQ(LINE, image.at(2, 7));
	EXPECT_EQ(LINE, image.at(9, 9));
	EXPECT_EQ(BACK, image.at(5, 5));
}

TEST(GuiGeneratedImage, Glyphs) {
	GeneratedImageDesc desc = frame(4, 1, gui::SQUARE); // cells 10 by 10, image height 20
	desc.glyphSize = 16;
	const Image image = draw(desc);
	ASSERT_EQ(116, image.w);
	const unsigned white = 0xffffffff;
	// Glyph i sits at (20 + 16 i, 0); its centre is (28 + 16 i, 8); a = 7, q = 2
	const struct {
		int x, y;
		unsigned colour;
		const char* what;
	} cases[] = {
	    {28, 8 + 5 - 2, white, "up triangle: wide row below the centre"},
	    {28 + 5, 8 + 6 - 2, white, "up triangle row 6 spans 11 pixels"},
	    {28, 8 - 2, 0, "up triangle row 0 is empty"},
	    {44, 8 + 2 - 5, white, "down triangle"},
	    {60 + 5 - 2, 8, white, "left triangle"},
	    {76 + 2 - 5, 8, white, "right triangle"},
	    {92, 8, white, "dot is filled"},
	    {92 + 4, 8 + 2, white, "inside the dot's outline"},
	    {92 + 7, 8, 0, "outside the dot"},
	    {108 + 4, 8 + 4, white, "cross arm"},
	    {108 - 4, 8 + 4, white, "cross arm"},
	    {108, 8 + 4, 0, "between the arms"},
	    {20, 0, 0, "cell corner"},
	};
	for(const auto& c : cases) EXPECT_EQ(c.colour, image.at(c.x, c.y)) << c.what;

	desc.glyphSize = 3; // cells exist but stay clear
	const Image small = draw(desc);
	for(int y = 0; y < small.h; ++y) {
		// The scan starts at x = 20, past the state cells, so only the glyph area must be clear.
		for(int x = 20; x < small.w; ++x) EXPECT_EQ(0u, small.at(x, y)) << x << ", " << y;
	}
}

TEST(GuiGeneratedImage, OddInputStaysInsideTheImage) {
	const struct {
		int radius, lineWidth;
		Point core;
	} cases[] = {{0, 9, Point(2, 2)}, {0, 1, Point(-5, -5)}, {3, 1, Point(-10, 4)}, {0, 100, Point(0, 0)}};
	for(const auto& c : cases) {
		GeneratedImageDesc desc = frame(c.radius, c.lineWidth, gui::ROUND);
		desc.core = c.core;
		const Image image = draw(desc); // the sanitizer would catch a write outside
		EXPECT_GT(image.w, 0);
	}
}
