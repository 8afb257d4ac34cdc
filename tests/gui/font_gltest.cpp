// A system font rasterised from "helvetica" at size 24: texture size, glyph table and
// metrics of codes 32 to 127, coverage in the texture, and printing into a target.
#include "src/gui/font.h"

#include "base/src/framebuffer.h"
#include "base/src/opengl.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"
#include "tests/support/watched_fifo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
const int SIZE = 256;

// Alpha coverage of the texture, row by row
std::vector<unsigned char> coverage(const gui::Font& font) {
	std::vector<unsigned char> la((size_t)font.getTextureWidth() * font.getTextureHeight() * 2);
	glBindTexture(GL_TEXTURE_2D, font.getTexture());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la.data());
	std::vector<unsigned char> alpha(la.size() / 2);
	for(size_t i = 0; i < alpha.size(); ++i) alpha[i] = la[i * 2 + 1];
	return alpha;
}

int inkIn(const std::vector<unsigned char>& alpha, int width, const Rect& r) {
	int ink = 0;
	for(int y = r.y; y < r.y + r.h; ++y) {
		for(int x = r.x; x < r.x + r.w; ++x) ink += alpha[x + y * width] > 64;
	}
	return ink;
}

class FontGL : public testing::Test {
protected:
	static void SetUpTestSuite() {
		if(testing_gl::hasContext()) font = new gui::Font("helvetica", 24);
	}
	static void TearDownTestSuite() {
		delete font;
		font = nullptr;
	}
	static gui::Font* font;
};
gui::Font* FontGL::font = nullptr;
} // namespace

TEST_F(FontGL, GlyphTableOfTheSystemFace) {
	GL_TEST_REQUIRE_CONTEXT();
	EXPECT_EQ(24, font->getSize());
	EXPECT_EQ(512, font->getTextureWidth());
	EXPECT_EQ(256, font->getTextureHeight());
	EXPECT_NE(0u, font->getTexture());

	const int lineHeight = font->getGlyph('A').h;
	EXPECT_GE(lineHeight, 24);
	EXPECT_LE(lineHeight, 32);
	for(int code = 0; code < 32; ++code) EXPECT_EQ(0, font->getGlyph(code).w) << code;
	Rect previous(0, 0, 0, 0);
	for(int code = 32; code < 127; ++code) {
		const Rect& g = font->getGlyph(code);
		EXPECT_GT(g.w, 0) << code;
		EXPECT_EQ(lineHeight, g.h) << code;
		// Clear of the texture's edges, where filtering would wrap around to the far side
		EXPECT_GT(g.x, 0) << code;
		EXPECT_GT(g.y, 0) << code;
		EXPECT_LT(g.x + g.w, font->getTextureWidth()) << code;
		EXPECT_LT(g.y + g.h, font->getTextureHeight()) << code;
		// Laid out in reading order, with a free texel between neighbours: same row further
		// right, or the start of a lower row
		if(code > 32) {
			const bool sameRow = g.y == previous.y && g.x > previous.x + previous.w;
			const bool nextRow = g.y > previous.y + lineHeight && g.x < previous.x;
			EXPECT_TRUE(sameRow || nextRow) << code;
		}
		previous = g;
	}
	// Proportional advances
	EXPECT_GT(font->getGlyph('W').w, font->getGlyph('i').w);
	EXPECT_EQ(font->getGlyph('0').w, font->getGlyph('8').w); // tabular digits
	EXPECT_GE(font->getGlyph('M').w, 15);
	EXPECT_LE(font->getGlyph('M').w, 24);
}

TEST_F(FontGL, CoverageSitsInsideTheGlyphCells) {
	GL_TEST_REQUIRE_CONTEXT();
	const std::vector<unsigned char> alpha = coverage(*font);
	const int width = font->getTextureWidth();
	EXPECT_EQ(0, inkIn(alpha, width, font->getGlyph(' ')));
	const char letters[] = "AHMWgjy@";
	for(const char* c = letters; *c; ++c) EXPECT_GT(inkIn(alpha, width, font->getGlyph(*c)), 20) << *c;
	// A descender reaches below the baseline, a capital does not
	const Rect& g = font->getGlyph('g');
	const Rect& h = font->getGlyph('H');
	const Rect gBottom(g.x, g.y + g.h - g.h / 6, g.w, g.h / 6);
	const Rect hBottom(h.x, h.y + h.h - h.h / 6, h.w, h.h / 6);
	EXPECT_GT(inkIn(alpha, width, gBottom), 0);
	EXPECT_EQ(0, inkIn(alpha, width, hBottom));
	// Luminance is white everywhere: colour comes from the caller
	std::vector<unsigned char> la((size_t)width * font->getTextureHeight() * 2);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la.data());
	EXPECT_EQ(255, la[0]);
	EXPECT_EQ(255, la[(g.x + 3 + (g.y + 10) * width) * 2]);
}

TEST_F(FontGL, MeasureAndPrintAgree) {
	GL_TEST_REQUIRE_CONTEXT();
	const int a = font->getGlyph('a').w, b = font->getGlyph('b').w, line = font->getGlyph('a').h;
	const struct {
		const char* text;
		int size;
		Point measured;
		Point pen; // after printing at (10, 20)
	} cases[] = {
	    {"ab", 24, Point(a + b, line), Point(10 + a + b, 20)},
	    {"ab", 48, Point(2 * (a + b), 2 * line), Point(10 + 2 * a + 2 * b, 20)},
	    {"ab", 0, Point(a + b, line), Point(10 + a + b, 20)},
	    {"a\nbb", 24, Point(2 * b > a ? 2 * b : a, 2 * line), Point(10 + 2 * b, 20 + line)},
	    {"\x01\x02", 24, Point(0, 0), Point(10, 20)}, // codes without glyphs neither draw nor advance
	    {"", 24, Point(0, 0), Point(10, 20)},
	};
	for(const auto& c : cases) {
		EXPECT_EQ(c.measured, font->measure(c.text, c.size)) << c.text << " at " << c.size;
		EXPECT_EQ(c.pen, font->print(10, 20, c.size, c.text)) << c.text << " at " << c.size;
	}
	// Half size truncates the pen to whole pixels after each glyph
	const int afterA = (int)(10 + a * 0.5f);
	EXPECT_EQ(Point((int)(afterA + b * 0.5f), 20), font->print(10, 20, 12, "ab"));
	EXPECT_EQ(Point(2 * font->getGlyph('W').w, 2 * line), font->getGlyphSize('W', 48));
	const Point fmt = font->printf(0, 0, "%d%s", 12, "ab");
	EXPECT_EQ(font->measure("12ab").x, fmt.x);
}

TEST_F(FontGL, PrintDrawsEveryGlyphIncludingPastThe32QuadBuffer) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FrameBuffer target(SIZE, SIZE, base::FrameBuffer::COLOUR);
	target.bind();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	glOrtho(0, SIZE, SIZE, 0, -1, 1);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glEnable(GL_TEXTURE_2D);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glColor4f(1, 1, 1, 1);

	// 33 visible glyphs at size 6, the last one alone on the second batch
	const std::string text(33, 'H');
	const int advance = font->getGlyphSize('H', 6).x;
	ASSERT_GT(advance, 0);
	const Point end = font->print(0, 0, 6, text.c_str());
	auto lit = [&](int x0, int x1) {
		int count = 0;
		for(int x = x0; x < x1; ++x) {
			for(int y = 0; y < 8; ++y) {
				unsigned char p[4];
				testing_gl::readPixel(x, SIZE - 1 - y, p);
				count += p[0] > 100;
			}
		}
		return count;
	};
	const int lastStart = (int)(font->print(0, 0, 6, std::string(32, 'H').c_str()).x);
	EXPECT_GT(lit(0, advance), 0) << "first glyph";
	EXPECT_GT(lit(lastStart, end.x), 0) << "33rd glyph";
	EXPECT_EQ(0, lit(end.x + 1, end.x + 10)) << "nothing after the text";
	EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));

	glMatrixMode(GL_PROJECTION);
	glPopMatrix();
	glMatrixMode(GL_MODELVIEW);
	glEnable(GL_DEPTH_TEST);
	base::FrameBuffer::screen.bind();
	EXPECT_FALSE(GL_CHECK_ERROR());
}

TEST(FontFaceGL, UnknownFacesFallBackToADefaultFace) {
	GL_TEST_REQUIRE_CONTEXT();
	// fontconfig always answers with some installed face
	gui::Font font("no such face at all", 16);
	EXPECT_EQ(256, font.getTextureWidth());
	EXPECT_GT(font.getGlyph('A').w, 0);
	gui::Font bad("helvetica", 0);
	EXPECT_EQ(0, bad.getTextureWidth());
	EXPECT_EQ(Point(3, 4), bad.print(3, 4, "abc"));
}

// A face of the fonts package the project installs, found by its file name so that the
// machine's font configuration cannot change the answer
std::string pinnedFace(const char* fileName) {
	std::error_code error;
	for(auto it = std::filesystem::recursive_directory_iterator("/usr/share/fonts", error);
	    !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
		if(it->path().filename() == fileName) return it->path().string();
	}
	return std::string();
}

// White text printed on black into an off-screen target with the state the GUI draws in,
// read back whole. Rows count from the top.
class TextTarget {
public:
	static const int SIZE = 128;
	TextTarget() : m_buffer(SIZE, SIZE, base::FrameBuffer::COLOUR), m_pixels(SIZE * SIZE * 4) {
		m_buffer.bind();
		glMatrixMode(GL_PROJECTION);
		glPushMatrix();
		glLoadIdentity();
		glOrtho(0, SIZE, SIZE, 0, -1, 1);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glDisable(GL_DEPTH_TEST);
		glEnable(GL_TEXTURE_2D);
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}
	~TextTarget() {
		glMatrixMode(GL_PROJECTION);
		glPopMatrix();
		glMatrixMode(GL_MODELVIEW);
		glEnable(GL_DEPTH_TEST);
		base::FrameBuffer::screen.bind();
	}
	void print(const gui::Font& font, int size, const char* text) {
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glColor4f(1, 1, 1, 1);
		font.print(8, 8, size, text);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
	}
	// The lowest row holding a pixel of at least a sixth of full brightness; -1 when none
	int lowestInk() const {
		for(int row = SIZE - 1; row >= 0; --row) {
			const unsigned char* line = m_pixels.data() + (size_t)(SIZE - 1 - row) * SIZE * 4;
			for(int x = 0; x < SIZE; ++x) {
				if(line[x * 4] > 42) return row;
			}
		}
		return -1;
	}

private:
	base::FrameBuffer m_buffer;
	std::vector<unsigned char> m_pixels;
};

// Glyphs lie next to each other in the font's texture. A glyph must show nothing of its
// neighbours: neither a neighbour's bitmap reaching into its cell (the hook of a descending J
// left a speck under the I) nor, when the text is scaled, texels that filtering reads across
// the cell's edge. Letters that never descend must leave every row below the baseline dark.
TEST(FontFaceGL, LettersWithoutDescendersLeaveTheRowsBelowTheBaselineDark) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Face {
		std::string name;
		int size;
		gui::Font::Source source;
	};
	// The faces the game's screen and console use, and installed faces pinned by file
	std::vector<Face> faces = {{"sans", 18, gui::Font::SYSTEM_FACE},
	                           {"sans:bold", 13, gui::Font::SYSTEM_FACE},
	                           {"sans:bold", 20, gui::Font::SYSTEM_FACE},
	                           {"sans:bold", 34, gui::Font::SYSTEM_FACE},
	                           {"helvetica", 24, gui::Font::SYSTEM_FACE}};
	for(const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "DejaVuSans.ttf"}) {
		const std::string path = pinnedFace(file);
		if(path.empty()) continue;
		for(int size : {12, 17, 24}) faces.push_back({path, size, gui::Font::FONT_FILE});
	}
	const char letters[] = "ABCDEFGHIKLMNOPRSTUVWXZabcdefhiklmnorstuvwxz";
	TextTarget target;
	for(const Face& face : faces) {
		const gui::Font font(face.name.c_str(), face.size, face.source);
		ASSERT_GT(font.getGlyph('H').w, 0) << face.name;
		// At the font's own size, and scaled down and up as the console and the tables do
		for(int size : {face.size, face.size * 2 / 3, face.size * 3 / 2}) {
			target.print(font, size, "H");
			const int baseline = target.lowestInk();
			ASSERT_GT(baseline, 8) << face.name << " " << face.size;
			for(const char* c = letters; *c; ++c) {
				const char text[] = {*c, 0};
				target.print(font, size, text);
				// Round letters may reach a row lower than the flat H
				EXPECT_LE(target.lowestInk(), baseline + 1)
				    << "'" << *c << "' of " << face.name << " " << face.size << " printed at " << size;
			}
		}
	}
	EXPECT_FALSE(GL_CHECK_ERROR());
}

TEST(FontFaceGL, EveryGlyphRectangleLiesInsideItsTexture) {
	GL_TEST_REQUIRE_CONTEXT();
	for(const char* file : {"LiberationSans-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationMono-Regular.ttf"}) {
		const std::string path = pinnedFace(file);
		ASSERT_FALSE(path.empty()) << file << " (package fonts-liberation2) is missing";
		for(int size = 5; size <= 40; ++size) {
			SCOPED_TRACE(std::string(file) + " at " + std::to_string(size));
			gui::Font font(path.c_str(), size, gui::Font::FONT_FILE);
			ASSERT_GT(font.getGlyph('A').w, 0);
			int bottom = 0;
			for(int code = 32; code < 128; ++code) {
				const Rect& g = font.getGlyph(code);
				EXPECT_GE(g.x, 0) << code;
				EXPECT_GE(g.y, 0) << code;
				EXPECT_LE(g.x + g.w, font.getTextureWidth()) << code;
				EXPECT_LE(g.y + g.h, font.getTextureHeight()) << code;
				bottom = std::max(bottom, g.y + g.h);
			}
			// Grown only as far as needed: a power of two at least half the width
			EXPECT_TRUE(font.getTextureHeight() == font.getTextureWidth() / 2 || bottom > font.getTextureHeight() / 2);
		}
	}
}

// A font file named by a definition may be anything: a pipe must not stall the program, and
// nothing but a regular file is read. Each gives a font without glyphs.
TEST(FontFaceGL, FontFilesThatAreNoRegularFilesGiveNoGlyphs) {
	GL_TEST_REQUIRE_CONTEXT();
	const std::string dir = testing_paths::scratch("font_fifo");
	testing_fifo::WatchedFifo fifo(dir + "/face.ttf");
	ASSERT_TRUE(fifo.made());
	for(const std::string& path : {std::string(fifo.path()), dir, std::string("/dev/zero"), dir + "/missing.ttf"}) {
		gui::Font font(path.c_str(), 16, gui::Font::FONT_FILE);
		EXPECT_EQ(Point(0, 0), font.getGlyph('A').size()) << path;
		EXPECT_EQ(Point(0, 0), font.measure("abc")) << path;
	}
	EXPECT_FALSE(fifo.opened());
}

TEST(FontFaceGL, CodesOfTheUpperHalfAndInvalidSizesDrawNothing) {
	GL_TEST_REQUIRE_CONTEXT();
	const std::string path = pinnedFace("LiberationSans-Regular.ttf");
	ASSERT_FALSE(path.empty());
	gui::Font font(path.c_str(), 16, gui::Font::FONT_FILE);
	// Bytes of 128 and above have no glyph: no width, no height, no quad
	for(int code : {128, 200, 255}) {
		const char text[] = {'a', (char)code, 'b', 0};
		EXPECT_EQ(font.measure("ab"), font.measure(text)) << code;
		EXPECT_EQ(Point(0, 0), font.getGlyphSize((char)code, 16)) << code;
		const Point plain = font.print(0, 0, "ab"); // a copy: print answers one shared value
		EXPECT_EQ(plain, font.print(0, 0, text)) << code;
	}
	EXPECT_EQ(Point(0, 0), font.getGlyph(-1).size());
	EXPECT_EQ(Point(0, 0), font.getGlyph(128).size());
	// Size 0 or less, or beyond the largest, makes an empty font that measures and prints nothing
	for(int size : {0, -3, gui::Font::MAX_SIZE + 1, 1 << 30}) {
		gui::Font empty(path.c_str(), size, gui::Font::FONT_FILE);
		EXPECT_EQ(0, empty.getTextureWidth()) << size;
		EXPECT_EQ(0u, empty.getTexture()) << size;
		EXPECT_EQ(Point(0, 0), empty.measure("abc")) << size;
		EXPECT_EQ(Point(3, 4), empty.print(3, 4, "abc")) << size;
	}
}

TEST(ImageFontGL, NewlineMovesByTheTallestGlyphOfTheWholeText) {
	GL_TEST_REQUIRE_CONTEXT();
	// Glyph 'a' is 3 by 2, 'b' 2 by 4 (the separator is the first pixel's value 0)
	const char* rows[] = {"........", ".aaa.bb.", ".aaa.bb.", ".....bb.", ".....bb.", "........"};
	std::vector<unsigned char> pixels;
	for(const char* row : rows) {
		for(int x = 0; x < 8; ++x) pixels.push_back(row[x] == '.' ? 0 : 255);
	}
	gui::Font font;
	ASSERT_EQ(2, font.loadImageFont(pixels.data(), 8, 6, 1, "ab"));
	const struct {
		const char* text;
		int size;
		Point pen;
	} cases[] = {
	    {"a\na", 4, Point(13, 22)},    // only 'a' met: down 2
	    {"b\na\na", 4, Point(13, 28)}, // 'b' stays the tallest on later lines: down 4 twice
	    {"a\nb\na", 4, Point(13, 26)}, // 2, then 4
	    {"ab", 8, Point(10 + 6 + 4, 20)}, {"a\na", 8, Point(16, 24)},
	    {"a?b", 4, Point(15, 20)}, // no glyph for '?': no advance
	};
	for(const auto& c : cases) EXPECT_EQ(c.pen, font.print(10, 20, c.size, c.text)) << c.text << " at " << c.size;
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_FALSE(GL_CHECK_ERROR());
}
