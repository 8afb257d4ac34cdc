// Image fonts: glyph boxes found in a pixel array, codes handed out in reading order of the
// boxes' top edges; measuring with the glyph table. No OpenGL is needed for either.
#include "src/gui/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// 12 by 7, one byte per pixel, separator 0: boxes A (1,1 3x2), B (6,1 2x4), D (10,1 2x2,
// touching the right edge) and C (1,4 2x2, its top edge met last)
std::vector<unsigned char> boxes() {
	const char* rows[] = {
	    "............", //
	    ".AAA..BB..DD", //
	    ".AAA..BB..DD", //
	    "......BB....", //
	    ".CC...BB....", //
	    ".CC.........", //
	    "............", //
	};
	std::vector<unsigned char> pixels;
	for(const char* row : rows) {
		for(int x = 0; x < 12; ++x) pixels.push_back(row[x] == '.' ? 0 : (unsigned char)row[x]);
	}
	return pixels;
}
} // namespace

TEST(GuiImageFont, BoxesBecomeGlyphsInReadingOrder) {
	const std::vector<unsigned char> pixels = boxes();
	const struct {
		const char* order;
		int codes[4]; // of A, B, D, C
	} cases[] = {
	    {nullptr, {32, 33, 34, 35}},
	    {"xyzw", {'x', 'y', 'z', 'w'}},
	    {"xy", {'x', 'y', -1, -1}}, // boxes past the order are ignored
	};
	const Rect expected[4] = {Rect(1, 1, 3, 2), Rect(6, 1, 2, 4), Rect(10, 1, 2, 2), Rect(1, 4, 2, 2)};
	for(const auto& c : cases) {
		gui::Font font;
		const int found = font.loadImageFont(pixels.data(), 12, 7, 1, c.order);
		const char* what = c.order ? c.order : "null order";
		int wanted = 0;
		for(int i = 0; i < 4; ++i) {
			if(c.codes[i] < 0) continue;
			++wanted;
			const Rect& g = font.getGlyph(c.codes[i]);
			EXPECT_EQ(expected[i].x, g.x) << what << " box " << i;
			EXPECT_EQ(expected[i].y, g.y) << what << " box " << i;
			EXPECT_EQ(expected[i].w, g.w) << what << " box " << i;
			EXPECT_EQ(expected[i].h, g.h) << what << " box " << i;
		}
		EXPECT_EQ(wanted, found) << what;
		EXPECT_EQ(4, font.getSize()) << what; // the tallest box
		EXPECT_EQ(12, font.getTextureWidth());
		EXPECT_EQ(7, font.getTextureHeight());
		EXPECT_EQ(0, font.getGlyph('a').w);
	}
}

TEST(GuiImageFont, SeparatorIsTheFirstPixelsColour) {
	// Two bytes per pixel; the separator is (9, 9), and (9, 0) counts as ink
	std::vector<unsigned char> pixels(6 * 3 * 2, 9);
	for(int x = 1; x < 5; ++x) pixels[(x + 1 * 6) * 2 + 1] = 0;
	gui::Font font;
	EXPECT_EQ(1, font.loadImageFont(pixels.data(), 6, 3, 2, nullptr));
	EXPECT_EQ(4, font.getGlyph(32).w);
	EXPECT_EQ(1, font.getGlyph(32).h);
}

TEST(GuiImageFont, Measure) {
	const std::vector<unsigned char> pixels = boxes();
	gui::Font font;
	font.loadImageFont(pixels.data(), 12, 7, 1, "abc\n"); // A 3x2, B 2x4, D 2x2
	const struct {
		const char* text;
		int size;
		int count;
		Point expected;
	} cases[] = {
	    {"abc", 0, -1, Point(7, 4)},   {"abc", 0, 0, Point(0, 0)},    {"abcabc", 0, 3, Point(7, 4)},
	    {"ac", 0, -1, Point(5, 2)},    {"ab\nc", 0, -1, Point(5, 6)}, // the second line starts at the first's bottom
	    {"c\nab", 0, -1, Point(5, 6)}, {"abc", 8, -1, Point(14, 8)},  {"abc", 2, -1, Point(3, 2)},
	    {"", 0, -1, Point(0, 0)},      {nullptr, 0, -1, Point(0, 0)}, {"zz", 0, -1, Point(0, 0)},
	};
	for(const auto& c : cases) {
		EXPECT_EQ(c.expected, font.measure(c.text, c.size, c.count))
		    << (c.text ? c.text : "null") << " size " << c.size << " count " << c.count;
	}
	EXPECT_EQ(Point(6, 4), font.getGlyphSize('a', 8));
	EXPECT_EQ(Point(3, 2), font.getGlyphSize('a', 0));
}

TEST(GuiImageFont, MissingOrBlankImageGivesAnEmptyFont) {
	gui::Font missing("tests/data/gui/no-such-font.png", nullptr);
	EXPECT_EQ(0, missing.getTextureWidth());
	EXPECT_EQ(Point(0, 0), missing.measure("abc"));
	EXPECT_EQ(Point(5, 6), missing.print(5, 6, "abc")); // draws nothing, pen stays

	const std::vector<unsigned char> blank(16, 0);
	gui::Font font;
	EXPECT_EQ(0, font.loadImageFont(blank.data(), 4, 4, 1, nullptr));
	EXPECT_EQ(0, font.loadImageFont(nullptr, 4, 4, 1, nullptr));
}
