// The GUI renderer drawing into an off-screen target, read back pixel by pixel: rectangles,
// images (plain and turned), icons, nine-slice skins, auto images, text, lines and clipping;
// and its image table.
#include "src/gui/font.h"
#include "src/gui/iconlist.h"
#include "src/gui/renderer.h"
#include "src/gui/skin.h"

#include "base/src/framebuffer.h"
#include "base/src/image.h"
#include "base/src/opengl.h"
#include "base/src/texture.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// The off-screen target is square, and its height is what pixel() flips y against.
const int SIZE = 128;

// The channels are ints so that the differences taken in near() cannot wrap around.
struct RGBA {
	int r, g, b, a;
};

// Pixel in GUI coordinates (y down)
RGBA pixel(int x, int y) {
	// readPixel counts rows from the bottom, as GL does, so y is flipped to match GUI coordinates.
	unsigned char p[4];
	testing_gl::readPixel(x, SIZE - 1 - y, p);
	return RGBA{p[0], p[1], p[2], p[3]};
}

// Compares only red, green and blue, each within the tolerance, and ignores alpha; the default of
// 3 absorbs blending round-off.
bool near(const RGBA& p, int r, int g, int b, int tolerance = 3) {
	return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

std::string describe(const RGBA& p) {
	return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

// 2 by 2: red, green on top; blue, white below
const unsigned char quadrants[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// Sharp texel edges, so that pixel counts do not depend on filtering
void nearest(gui::Renderer& renderer, int image) {
	// The filters apply to whatever texture is bound, so the image is bound first and unbound
	// afterwards. Otherwise later draws would start with it still bound.
	renderer.bindImage(image);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	renderer.bindImage(-1);
}

class RendererGL : public testing::Test {
protected:
	void SetUp() override {
		// Without a context the test is skipped and target stays null, which tells TearDown there
		// is nothing to undo.
		if(!testing_gl::hasContext()) return;
		target.reset(new base::FrameBuffer(SIZE, SIZE, base::FrameBuffer::COLOUR));
		target->bind();
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		// begin is given the target's size so that GUI pixels map one to one onto the framebuffer.
		renderer.begin(SIZE, SIZE);
	}
	// Pops every clip left by a test before end(), then binds the screen again so the next test
	// starts from the default framebuffer.
	void TearDown() override {
		if(!target) return;
		while(renderer.getClipDepth()) renderer.popClip();
		renderer.end();
		base::FrameBuffer::screen.bind();
	}
	// The whole target, whatever the clip stack says
	void clear() {
		// glClear obeys the scissor test, so scissoring is switched off around the clear and then
		// restored. Otherwise a clip left pushed would keep old pixels outside it.
		const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
		glDisable(GL_SCISSOR_TEST);
		glClear(GL_COLOR_BUFFER_BIT);
		if(scissor) glEnable(GL_SCISSOR_TEST);
	}

	// Null when no context exists.
	std::unique_ptr<base::FrameBuffer> target;
	gui::Renderer renderer;
};
} // namespace

TEST_F(RendererGL, DrawRectIsOpaqueAndResetsTheColour) {
	GL_TEST_REQUIRE_CONTEXT();
	renderer.drawRect(Rect(10, 20, 30, 40), 0x00ff0000); // alpha byte 0 is ignored
	EXPECT_TRUE(near(pixel(10, 20), 255, 0, 0)) << describe(pixel(10, 20));
	// The rectangle covers x 10 to 39 and y 20 to 59: x + w and y + h are the first pixels
	// outside.
	EXPECT_TRUE(near(pixel(39, 59), 255, 0, 0));
	EXPECT_TRUE(near(pixel(40, 20), 0, 0, 0)) << "right edge is exclusive";
	EXPECT_TRUE(near(pixel(10, 60), 0, 0, 0)) << "bottom edge is exclusive";
	EXPECT_TRUE(near(pixel(9, 19), 0, 0, 0));
	float colour[4];
	glGetFloatv(GL_CURRENT_COLOR, colour);
	// Each component lies between 0 and 1, so a product of 1 means all four are 1: the current
	// colour is back to opaque white.
	EXPECT_EQ(1.0f, colour[0] * colour[1] * colour[2] * colour[3]);
	EXPECT_EQ(-1, renderer.getBoundImage());
	EXPECT_FALSE(GL_CHECK_ERROR());
}

TEST_F(RendererGL, DrawImagePlainAndTurned) {
	GL_TEST_REQUIRE_CONTEXT();
	const int image = renderer.addImage("quadrants", 2, 2, 4, quadrants, false);
	// The table starts empty in each fixture, so the first image gets index 0.
	ASSERT_EQ(0, image);
	nearest(renderer, image);
	const struct {
		float angle;
		int corners[4][3]; // colour seen at the top-left, top-right, bottom-left, bottom-right
		const char* what;
	} cases[] = {
	    {0, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, "unturned"},
	    // a quarter turn clockwise: the top-left texel moves to the top right
	    {(float)M_PI / 2, {{0, 0, 255}, {255, 0, 0}, {255, 255, 255}, {0, 255, 0}}, "quarter turn"},
	    {(float)M_PI, {{255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}}, "half turn"},
	};
	// The centre of each 32-pixel quarter of the 64 by 64 drawing.
	const Point probes[4] = {Point(16, 16), Point(48, 16), Point(16, 48), Point(48, 48)};
	for(const auto& c : cases) {
		clear();
		renderer.drawImage(image, Rect(0, 0, 64, 64), c.angle, 0xffffff, 1.0f);
		for(int i = 0; i < 4; ++i) {
			const RGBA p = pixel(probes[i].x, probes[i].y);
			EXPECT_TRUE(near(p, c.corners[i][0], c.corners[i][1], c.corners[i][2], 8))
			    << c.what << " corner " << i << ": " << describe(p);
		}
	}
	// Colour and alpha tint the image over what is there
	clear();
	renderer.drawImage(image, Rect(0, 0, 64, 64), 0, 0xff00ff, 0.5f);
	// The bottom-right texel is white. Tinted magenta it gives 255,0,255, and at alpha 0.5 over
	// black about 128,0,128.
	EXPECT_TRUE(near(pixel(48, 48), 128, 0, 128, 4)) << describe(pixel(48, 48));
	// An image index out of range draws the quad untextured
	clear();
	renderer.drawImage(7, Rect(0, 0, 8, 8), 0, 0x00ff00, 1.0f);
	EXPECT_TRUE(near(pixel(4, 4), 0, 255, 0));
	// Index 7 is past the table's end, and nothing is left bound after the untextured quad.
	EXPECT_EQ(-1, renderer.getBoundImage());
}

TEST_F(RendererGL, BeginTakesUnitZeroAndTexturingOffWhateverWasLeftBound) {
	GL_TEST_REQUIRE_CONTEXT();
	const int image = renderer.addImage("quadrants", 2, 2, 4, quadrants, false);
	nearest(renderer, image);
	// Ends the fixture's frame, so the GL state can be disturbed as a scene might leave it before
	// begin is called again.
	renderer.end();
	ASSERT_TRUE(base::loadTextureExtensions());
	// As the scene may leave things: a texture bound and enabled on unit 0, another unit
	// active with texturing on
	unsigned char blackTexel[4] = {0, 0, 0, 255};
	const base::Texture black = base::Texture::createFromPixels(1, 1, 4, blackTexel, false);
	glBindTexture(GL_TEXTURE_2D, black.getID());
	glEnable(GL_TEXTURE_2D);
	base::glActiveTextureARB(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, black.getID());
	glEnable(GL_TEXTURE_2D);
	renderer.begin(SIZE, SIZE);
	GLint active = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	// begin switches back to unit 0 even though unit 1 was active.
	EXPECT_EQ(GL_TEXTURE0, active);
	// Unit 1's texture still modulates everything: switched off here so that the pixels
	// show what unit 0 does
	base::glActiveTextureARB(GL_TEXTURE1);
	glDisable(GL_TEXTURE_2D);
	base::glActiveTextureARB(GL_TEXTURE0);

	clear();
	renderer.drawRect(Rect(0, 0, 16, 16), 0xff00ff00);
	// Green rather than black shows that begin turned off unit 0's texturing, which still had the
	// black texture bound.
	EXPECT_TRUE(near(pixel(8, 8), 0, 255, 0)) << "untextured, not the black texel: " << describe(pixel(8, 8));
	renderer.drawImage(image, Rect(16, 0, 32, 32), 0, 0xffffff, 1.0f);
	// The image spans x 16 to 48, so pixel (20, 4) falls in its top-left quarter, which is red.
	EXPECT_TRUE(near(pixel(20, 4), 255, 0, 0)) << describe(pixel(20, 4));
	EXPECT_FALSE(GL_CHECK_ERROR());
	// glDeleteTextures needs the address of an id, so the id is copied into a local first.
	const unsigned id = black.getID();
	glDeleteTextures(1, &id);
}

TEST_F(RendererGL, ImageNamesOfAnyLengthAreFound) {
	GL_TEST_REQUIRE_CONTEXT();
	const std::string longName = "data/gui/" + std::string(200, 'n') + ".png";
	const int a = renderer.addImage(longName.c_str(), 2, 2, 4, quadrants, false);
	// The first 127 characters of the long name form a distinct name, and a distinct image.
	const int b = renderer.addImage(longName.substr(0, 127).c_str(), 2, 2, 4, quadrants, false);
	EXPECT_EQ(a, renderer.findImage(longName.c_str()));
	EXPECT_EQ(b, renderer.findImage(longName.substr(0, 127).c_str())) << "a prefix is another image";
	EXPECT_EQ(longName, renderer.getImageName(a));
	// A name one character longer than any stored name finds nothing.
	EXPECT_EQ(-1, renderer.findImage((longName + "x").c_str()));
}

TEST_F(RendererGL, AutoImageWithSelectedRowsAsked) {
	GL_TEST_REQUIRE_CONTEXT();
	// The same colours for the selected states: only asking for the rows makes them
	const int plain = renderer.getAutoImage(0xff0000, 0x00ff00, 0xff0000, 0x00ff00);
	const int rows = renderer.getAutoImage(0xff0000, 0x00ff00, 0xff0000, 0x00ff00, true);
	EXPECT_NE(plain, rows);
	// Asking for selected rows doubles the height from 8 to 16.
	EXPECT_EQ(Point(8, 8), renderer.getImageSize(plain));
	EXPECT_EQ(Point(8, 16), renderer.getImageSize(rows));
	// A second identical request returns the cached image rather than adding a new one.
	EXPECT_EQ(rows, renderer.getAutoImage(0xff0000, 0x00ff00, 0xff0000, 0x00ff00, true));
}

TEST_F(RendererGL, DrawIconTurnedAQuarterCoversItsRectangle) {
	GL_TEST_REQUIRE_CONTEXT();
	gui::IconList icons;
	icons.setImage(renderer.addImage("sheet", 2, 2, 4, quadrants, false));
	nearest(renderer, icons.getImage());
	// 'red' covers only the top-left texel, while 'all' covers the whole 2 by 2 sheet.
	const int red = icons.add("red", Rect(0, 0, 1, 1));
	const int all = icons.add("all", Rect(0, 0, 2, 2));

	renderer.drawIcon(&icons, red, Rect(10, 10, 20, 20), 0, 0xffffffff);
	// The icon is drawn at 10 to 30, so (20, 20) is its centre.
	EXPECT_TRUE(near(pixel(20, 20), 255, 0, 0)) << describe(pixel(20, 20));

	clear();
	// A rectangle that is not square shows that the quarter-turned icon still fills exactly this
	// rectangle, not a turned copy of it.
	const Rect r(20, 40, 32, 16);
	renderer.drawIcon(&icons, all, r, (float)M_PI / 2, 0xffffffff);
	const struct {
		int x, y;
		int rgb[3];
	} probes[] = {
	    {r.x + 1, r.y + 1, {0, 0, 255}},       // top left: the icon's bottom-left texel
	    {r.right() - 2, r.y + 1, {255, 0, 0}}, // its top edge runs down the right side
	    {r.right() - 2, r.bottom() - 2, {0, 255, 0}},
	    {r.x + 1, r.bottom() - 2, {255, 255, 255}},
	    {r.x - 1, r.y + 8, {0, 0, 0}}, // nothing outside the rectangle
	    {r.right(), r.y + 8, {0, 0, 0}},
	    {r.x + 16, r.y - 1, {0, 0, 0}},
	    {r.x + 16, r.bottom(), {0, 0, 0}},
	};
	for(const auto& p : probes) {
		EXPECT_TRUE(near(pixel(p.x, p.y), p.rgb[0], p.rgb[1], p.rgb[2], 8))
		    << p.x << "," << p.y << ": " << describe(pixel(p.x, p.y));
	}

	clear(); // indexes out of range draw nothing
	renderer.drawIcon(&icons, -1, Rect(0, 0, 20, 20), 0, 0xffffffff);
	// With two icons in the list, index 2 is one past the end.
	renderer.drawIcon(&icons, 2, Rect(0, 0, 20, 20), 0, 0xffffffff);
	EXPECT_TRUE(near(pixel(10, 10), 0, 0, 0));
}

TEST_F(RendererGL, NineSliceBordersShrinkToFit) {
	GL_TEST_REQUIRE_CONTEXT();
	// 12 by 2: four red columns, four green, four blue
	unsigned char pixels[12 * 2 * 4];
	for(int y = 0; y < 2; ++y) {
		for(int x = 0; x < 12; ++x) {
			unsigned char* p = pixels + (x + y * 12) * 4;
			// Each row is 4 red columns, then 4 green, then 4 blue.
			p[0] = x < 4 ? 255 : 0, p[1] = x >= 4 && x < 8 ? 255 : 0, p[2] = x >= 8 ? 255 : 0, p[3] = 255;
		}
	}
	gui::Skin skin;
	skin.setImage(renderer.addImage("slices", 12, 2, 4, pixels, false));
	nearest(renderer, skin.getImage());
	// The cases show 4 source pixels kept at each side: the red and blue columns.
	skin.setState(0, Rect(0, 0, 12, 2), gui::Skin::Border(4, 0, 4, 0), 0xffffffff, Point(0, 0));

	// When the width is smaller than the two borders together (8), the right border becomes 4 *
	// width / 8 and the left takes the rest. For width 6: right 4 * 6 / 8 = 3, left 6 - 3 = 3.
	const struct {
		int width;
		int red, green, blue; // columns of each colour
	} cases[] = {
	    {40, 4, 32, 4}, // corners keep their source size, the centre stretches
	    {6, 3, 0, 3},   // too narrow: left 3, right 3
	    {7, 4, 0, 3},   // right 4 * 7 / 8 = 3, left 7 - 3
	};
	for(const auto& c : cases) {
		clear();
		renderer.drawSkin(&skin, Rect(10, 10, c.width, 10), 0xffffffff, 0, nullptr);
		int red = 0, green = 0, blue = 0;
		for(int x = 10; x < 10 + c.width; ++x) {
			const RGBA p = pixel(x, 15);
			red += p.r > 200 && p.g < 60 && p.b < 60;
			green += p.g > 200 && p.r < 60 && p.b < 60;
			blue += p.b > 200 && p.r < 60 && p.g < 60;
		}
		EXPECT_EQ(c.red, red) << "width " << c.width;
		EXPECT_EQ(c.green, green) << "width " << c.width;
		EXPECT_EQ(c.blue, blue) << "width " << c.width;
		// The pixel just past the right edge stays black: nothing is drawn beyond the rectangle.
		EXPECT_TRUE(near(pixel(10 + c.width, 15), 0, 0, 0)) << "width " << c.width;
	}

	// All borders 0: one stretched quad over the whole source rectangle
	skin.setState(0, Rect(4, 0, 4, 2), gui::Skin::Border(0), 0xffffffff, Point(0, 0));
	clear();
	// The source rectangle is the green band, so the whole width reads green, ends included.
	renderer.drawSkin(&skin, Rect(0, 0, 50, 10), 0xffffffff, 0, nullptr);
	EXPECT_TRUE(near(pixel(1, 5), 0, 255, 0, 8)) << describe(pixel(1, 5));
	EXPECT_TRUE(near(pixel(48, 5), 0, 255, 0, 8)) << describe(pixel(48, 5));
}

TEST_F(RendererGL, DefaultSkinUsesTheAutoImageStates) {
	GL_TEST_REQUIRE_CONTEXT();
	std::unique_ptr<gui::Skin> skin(renderer.createDefaultSkin());
	ASSERT_EQ(4, skin->getStateCount());
	EXPECT_STREQ("auto(a0,80000060)", renderer.getImageName(skin->getImage()));
	// State 3's cell starts at (4, 4).
	EXPECT_EQ(Rect(4, 4, 4, 4).x, skin->getState(3).m_rect.x);
	EXPECT_EQ(4, skin->getState(3).m_rect.y);
	EXPECT_EQ(2, skin->getState(2).m_border.bottom);

	const struct {
		int state;
		int blue;    // centre: the half-transparent back over black
		int edge[3]; // top-left frame pixel: the opaque line shade
	} cases[] = {
	    {0, 0x30, {0, 0, 0xa0}},        // back, line
	    {1, 0x30, {40, 40, 0xa0 + 40}}, // highlight frame is brighter
	    {2, 0x21, {0, 0, 0xa0 - 30}},   // pressed centre darker, frame sunken
	    {3, 0x21, {0, 0, 0xa0 - 60}},
	};
	for(const auto& c : cases) {
		clear();
		renderer.drawSkin(skin.get(), Rect(20, 20, 40, 40), 0xffffffff, c.state, nullptr);
		EXPECT_TRUE(near(pixel(40, 40), 0, 0, c.blue, 3)) << "state " << c.state << ": " << describe(pixel(40, 40));
		EXPECT_TRUE(near(pixel(20, 20), c.edge[0], c.edge[1], c.edge[2], 3))
		    << "state " << c.state << ": " << describe(pixel(20, 20));
	}

	clear(); // an empty rectangle draws nothing at all
	// A zero width or a null skin draws nothing, not even the text.
	renderer.drawSkin(skin.get(), Rect(20, 20, 0, 40), 0xffffffff, 0, "text");
	renderer.drawSkin(nullptr, Rect(20, 20, 40, 40), 0xffffffff, 0, "text");
	EXPECT_TRUE(near(pixel(20, 20), 0, 0, 0));
}

TEST_F(RendererGL, TextAlignedInARectangleGetsTheOffsetTwice) {
	GL_TEST_REQUIRE_CONTEXT();
	// A positive texture width shows the font loaded.
	gui::Font font("helvetica", 24);
	ASSERT_GT(font.getTextureWidth(), 0);
	const char* text = "Ok";
	const Point size = font.measure(text);
	gui::Skin skin;
	skin.setState(0, Rect(0, 0, 1, 1), gui::Skin::Border(0), 0xffffffff, Point(2, 3));
	const Rect r(0, 0, 100, 60);
	const struct {
		int align;
		Point start;
	} cases[] = {
	    {5, Point(0, 0)},
	    {3 | 12, Point(50 - size.x / 2, 30 - size.y / 2)},
	    {2 | 8, Point(100 - size.x, 60 - size.y)},
	    {1 | 12, Point(0, 30 - size.y / 2)},
	};
	for(const auto& c : cases) {
		skin.setFont(&font, 0, c.align);
		clear();
		const Point end = renderer.drawText(r, text, &skin, 0);
		// The returned pen is the aligned start plus one offset plus the advances
		EXPECT_EQ(c.start.x + 2 + size.x, end.x) << "align " << c.align;
		EXPECT_EQ(c.start.y + 3, end.y) << "align " << c.align;
		// After drawing text, the font texture counts as the bound image.
		EXPECT_EQ(gui::Renderer::TEXT_BOUND, renderer.getBoundImage());
		// Ink lies inside the text box moved by twice the offset and nowhere else
		int inside = 0, outside = 0;
		for(int y = 0; y < 70; ++y) {
			for(int x = 0; x < 110; ++x) {
				const RGBA p = pixel(x, y);
				// Only bright pixels count as ink.
				if(p.r < 128) continue;
				// With the offset at (2, 3), the expected ink box lies 4 right and 6 down from the
				// aligned start.
				const bool in = x >= c.start.x + 4 && x < c.start.x + 4 + size.x && y >= c.start.y + 6 &&
				                y < c.start.y + 6 + size.y;
				(in ? inside : outside)++;
			}
		}
		// More than 20 ink pixels, so that an empty draw cannot pass by having nothing outside.
		EXPECT_GT(inside, 20) << "align " << c.align;
		EXPECT_EQ(0, outside) << "align " << c.align;
	}

	// A skin without a font draws no text; the point form adds the offset once
	gui::Skin bare;
	bare.setState(0, Rect(0, 0, 1, 1), gui::Skin::Border(0), 0xffffffff, Point(1, 1));
	clear();
	// Without a font the returned pen is the given point, unchanged.
	EXPECT_EQ(Point(10, 10), renderer.drawText(Point(10, 10), text, &bare, 0));
	EXPECT_TRUE(near(pixel(12, 15), 0, 0, 0));
	skin.setFont(&font, 0, 5);
	const Point end = renderer.drawText(Point(10, 10), text, &skin, 0);
	// With a font, the returned pen moves right by the text width and keeps its y.
	EXPECT_EQ(Point(10 + size.x, 10), end);
}

TEST_F(RendererGL, LinesAndClipping) {
	GL_TEST_REQUIRE_CONTEXT();
	const Point line[3] = {Point(10, 50), Point(100, 50), Point(100, 100)};
	// The offset moves the line from y 50 to y 60. A one-pixel line can land on either
	// neighbouring row, so both rows are accepted.
	renderer.drawLines(3, line, 1.0f, Point(0, 10), 0x0000ff00);
	const RGBA a = pixel(50, 60), b = pixel(50, 59);
	EXPECT_TRUE(near(a, 0, 255, 0) || near(b, 0, 255, 0)) << describe(a) << " / " << describe(b);
	EXPECT_TRUE(near(pixel(50, 50), 0, 0, 0)) << "drawn at the offset, not the points";

	clear();
	renderer.pushClip(Rect(10, 10, 50, 50));
	EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
	// A pushed clip meets the one below it, so only 40 to 60 on each axis passes.
	renderer.pushClip(Rect(40, 40, 50, 50)); // intersected: (40, 40) to (60, 60)
	renderer.drawRect(Rect(0, 0, SIZE, SIZE), 0xffffff);
	EXPECT_TRUE(near(pixel(40, 40), 255, 255, 255));
	EXPECT_TRUE(near(pixel(59, 59), 255, 255, 255));
	// x 60 and x 39 lie just outside the intersection.
	EXPECT_TRUE(near(pixel(60, 50), 0, 0, 0));
	EXPECT_TRUE(near(pixel(39, 50), 0, 0, 0));

	// The intersection of disjoint rectangles is empty, so every pixel is rejected.
	renderer.pushClip(Rect(100, 100, 10, 10)); // disjoint: nothing passes
	clear();
	renderer.drawRect(Rect(0, 0, SIZE, SIZE), 0xffffff);
	EXPECT_TRUE(near(pixel(50, 50), 0, 0, 0));
	EXPECT_TRUE(near(pixel(105, 105), 0, 0, 0));

	renderer.popClip();
	renderer.popClip(); // back to the first clip
	clear();
	renderer.drawRect(Rect(0, 0, SIZE, SIZE), 0xffffff);
	EXPECT_TRUE(near(pixel(12, 12), 255, 255, 255));
	// Back at the first clip, x 70 lies past its right edge at 60.
	EXPECT_TRUE(near(pixel(70, 12), 0, 0, 0));

	renderer.popClip();
	// Popping the last clip turns the scissor test off.
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	renderer.popClip(); // empty: nothing happens
	EXPECT_EQ(0, renderer.getClipDepth());
	renderer.pushClipRaw(Rect(100, 100, 10, 10));
	// A raw push replaces the clip without intersecting it, so pixels at 0 to 5 pass even though
	// the clip below covers 100 to 110.
	renderer.pushClipRaw(Rect(0, 0, 5, 5)); // raw: not intersected
	clear();
	renderer.drawRect(Rect(0, 0, SIZE, SIZE), 0xffffff);
	EXPECT_TRUE(near(pixel(2, 2), 255, 255, 255));
}

TEST_F(RendererGL, ImageTable) {
	GL_TEST_REQUIRE_CONTEXT();
	// Passing the same two colours again, or repeating them as the two optional colours, gives
	// back the same image; only one image exists.
	const int a = renderer.getAutoImage(0xff0000, 0x00ff00);
	EXPECT_EQ(a, renderer.getAutoImage(0xff0000, 0x00ff00));
	EXPECT_EQ(a, renderer.getAutoImage(0xff0000, 0x00ff00, 0xff0000, 0x00ff00));
	EXPECT_EQ(1, renderer.getImageCount());
	EXPECT_STREQ("auto(ff0000,ff00)", renderer.getImageName(a));
	EXPECT_EQ(Point(8, 8), renderer.getImageSize(a));
	// Different extra colours add the selected rows: 8 by 16.
	const int b = renderer.getAutoImage(0xff0000, 0x00ff00, 0x0000ff, 0);
	EXPECT_STREQ("auto(ff0000,ff00,ff,0)", renderer.getImageName(b));
	EXPECT_EQ(Point(8, 16), renderer.getImageSize(b));

	// Auto image pixels: colours without alpha become opaque; line shades per cell
	std::vector<unsigned char> texels(8 * 16 * 4);
	renderer.bindImage(b);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	// The texels are read back row by row, 8 wide and 4 bytes each.
	auto texel = [&](int x, int y) { return &texels[(x + y * 8) * 4]; };
	const struct {
		int x, y;
		unsigned char rgba[4];
	} cases[] = {
	    {0, 0, {255, 0, 0, 255}},   {1, 1, {0, 255, 0, 255}}, {3, 1, {225, 0, 0, 255}}, // line - 30
	    {4, 0, {255, 40, 40, 255}}, {1, 5, {0, 225, 0, 255}}, {5, 7, {175, 0, 0, 255}}, // line - 80
	    {0, 8, {0, 0, 255, 255}},   {1, 13, {0, 0, 0, 255}},  {1, 9, {0, 0, 0, 255}},
	};
	for(const auto& c : cases) {
		EXPECT_EQ(0, memcmp(c.rgba, texel(c.x, c.y), 4)) << c.x << "," << c.y << ": " << (int)texel(c.x, c.y)[0] << " "
		                                                 << (int)texel(c.x, c.y)[1] << " " << (int)texel(c.x, c.y)[2];
	}

	const unsigned char grey[7 * 13] = {};
	// A single-channel image with odd sizes is accepted, and it keeps its 7 by 13 size.
	const int odd = renderer.addImage("odd", 7, 13, 1, grey, true);
	EXPECT_EQ(Point(7, 13), renderer.getImageSize(odd));
	EXPECT_EQ(odd, renderer.findImage("odd"));
	EXPECT_EQ(-1, renderer.findImage("even"));
	// An index past the table's end reports a size of 0 by 0, and -1 an empty name.
	EXPECT_EQ(Point(0, 0), renderer.getImageSize(renderer.getImageCount()));
	EXPECT_STREQ("", renderer.getImageName(-1));
	// replaceImage refuses an index past the end, but resizes an existing image.
	EXPECT_FALSE(renderer.replaceImage(renderer.getImageCount(), 1, 1, 0));
	EXPECT_TRUE(renderer.replaceImage(odd, 3, 5, 0));
	EXPECT_EQ(Point(3, 5), renderer.getImageSize(odd));
	// A channel count of 5 is rejected with -1.
	EXPECT_EQ(-1, renderer.addImage("bad", 4, 4, 5, grey, false));

	renderer.bindImage(a);
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	// An out-of-range index unbinds and turns texturing off, just as -1 does.
	renderer.bindImage(renderer.getImageCount()); // like -1
	EXPECT_EQ(-1, renderer.getBoundImage());
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

	// Reference calls on a valid index and on 99, which is past the end, with two releases after
	// one added reference.
	renderer.addImageReference(a);
	renderer.addImageReference(99);
	renderer.releaseImage(a);
	renderer.releaseImage(a); // never below 0

	const std::string dir = testing_paths::scratch("gui_renderer_images");
	const base::Image png(2, 2, 4, quadrants);
	ASSERT_EQ(0, png.savePNG((dir + "/small.png").c_str()));
	const int loaded = renderer.loadImage((dir + "/small.png").c_str());
	ASSERT_GE(loaded, 0);
	EXPECT_EQ(Point(2, 2), renderer.getImageSize(loaded));
	EXPECT_EQ(loaded, renderer.findImage((dir + "/small.png").c_str()));
	// loadImage does not reuse a path already in the table; each call adds a new image.
	EXPECT_NE(loaded, renderer.loadImage((dir + "/small.png").c_str())) << "loaded again, not shared";
	EXPECT_EQ(-1, renderer.loadImage((dir + "/missing.png").c_str()));
	renderer.setImagePath((dir + "/").c_str());
	// The image path is put in front of the file name when loading, but the stored name is the one
	// passed in.
	const int prefixed = renderer.loadImage("small.png");
	ASSERT_GE(prefixed, 0);
	EXPECT_STREQ("small.png", renderer.getImageName(prefixed));
}

TEST_F(RendererGL, GeneratedImageIsUploadedAndRefreshedInPlace) {
	GL_TEST_REQUIRE_CONTEXT();
	gui::GeneratedImageDesc desc;
	desc.selected = false;
	desc.states[0] = {0xff112233, 0xff445566};
	// With one state and no selected rows, the generated image is 8 by 8.
	const int index = renderer.generateImage("frame", desc);
	ASSERT_GE(index, 0);
	EXPECT_EQ(Point(8, 8), renderer.getImageSize(index));

	desc.selected = true;
	desc.radius = 3;
	desc.glyphSize = 8;
	desc.states[5] = {0xffffffff, 0xff000000};
	const int count = renderer.getImageCount();
	// Generating under a name already taken updates that image in place: same index, same image
	// count.
	EXPECT_EQ(index, renderer.generateImage("frame", desc));
	EXPECT_EQ(count, renderer.getImageCount());
	int w = 0, h = 0;
	const std::vector<unsigned char> expected = gui::drawGeneratedImage(desc, w, h);
	// The new size is whatever drawGeneratedImage produces for the changed description.
	EXPECT_EQ(Point(w, h), renderer.getImageSize(index));

	std::vector<unsigned char> texels(expected.size());
	renderer.bindImage(index);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	// The uploaded texels match the same drawing done in memory, byte for byte.
	EXPECT_TRUE(texels == expected);
	EXPECT_FALSE(GL_CHECK_ERROR());
}
