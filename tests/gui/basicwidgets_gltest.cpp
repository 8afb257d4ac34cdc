// Labels, buttons and images drawn by a root into an off-screen target: the text colour rule
// and the plain rectangle of an image without a texture, checked on real pixels.
#include "src/gui/button.h"
#include "src/gui/font.h"
#include "src/gui/icon.h"
#include "src/gui/label.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"

#include "base/src/framebuffer.h"
#include "base/src/opengl.h"
#include "tests/support/gl_environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// SIZE is the side, in pixels, of the square off-screen target and of the root. countColour flips
// rows against it.
const int SIZE = 128;

// Counts the pixels of the box that are near the colour (0xRRGGBB)
int countColour(const Rect& box, unsigned rgb) {
	int n = 0;
	for(int y = box.y; y < box.y + box.h; ++y) {
		for(int x = box.x; x < box.x + box.w; ++x) {
			unsigned char p[4];
			// Widget y grows downward but the pixel read counts rows from the bottom, so y = 10
			// reads row 117.
			testing_gl::readPixel(x, SIZE - 1 - y, p);
			const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
			// A tolerance of 8 per channel absorbs blending at glyph edges. For example, (250, 5,
			// 0) still counts as 0xFF0000.
			if(std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8) ++n;
		}
	}
	return n;
}
} // namespace

TEST(GuiBasicWidgetsGL, TextTakesTheSkinColourUntilTheWidgetHasItsOwn) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FrameBuffer target(SIZE, SIZE, base::FrameBuffer::COLOUR);
	target.bind();
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	gui::Font font("helvetica", 24);
	ASSERT_GT(font.getTextureWidth(), 0);
	gui::Skin skin;
	skin.setFont(&font, 0, 1 | 4);
	// The state colour 0xFF00FF00 is opaque green, the ink expected while a widget keeps its
	// constructor colour.
	skin.setState(0, Rect(0, 0, 1, 1), gui::Skin::Border(0), 0xFF00FF00, Point(0, 0));

	struct Case {
		bool button;
		unsigned rgb;   // 0: leave the constructor's colour
		unsigned alpha; // of the set colour
		unsigned ink;
	} cases[] = {
	    {false, 0, 0, 0x00FF00},
	    {false, 0xFF0000, 255, 0xFF0000},
	    {true, 0, 0, 0x00FF00},
	    {true, 0xFFFF00, 255, 0xFFFF00},
	};
	for(const Case& c : cases) {
		gui::Root root(SIZE, SIZE);
		// Both kinds go through the Label pointer, since a Button is drawn through the same
		// caption path.
		gui::Label* label = c.button ? new gui::Button(Rect(0, 0, 100, 40), &skin, "Mm")
		                             : new gui::Label(Rect(0, 0, 100, 40), &skin, "Mm");
		root.getRootWidget()->add(label, 10, 10);
		// The 0..255 alpha becomes the 0..1 fraction that setColour takes.
		if(c.rgb) label->setColour(c.rgb, c.alpha / 255.0f);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		root.draw();
		const unsigned others[] = {0x00FF00, 0xFF0000, 0xFFFF00};
		// More than 20 pixels of the expected ink must appear, and none of the other two colours,
		// so the skin colour cannot leak past an explicit one.
		EXPECT_GT(countColour(Rect(10, 10, 100, 40), c.ink), 20) << std::hex << c.ink;
		for(unsigned other : others) {
			if(other != c.ink) {
				EXPECT_EQ(0, countColour(Rect(10, 10, 100, 40), other)) << std::hex << other;
			}
		}
	}
	// The screen is bound again before the target goes out of scope.
	base::FrameBuffer::screen.bind();
	EXPECT_FALSE(GL_CHECK_ERROR());
}

TEST(GuiBasicWidgetsGL, ImageWithoutATextureIsAPlainRectangle) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FrameBuffer target(SIZE, SIZE, base::FrameBuffer::COLOUR);
	target.bind();
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	gui::Root root(SIZE, SIZE);
	// The second argument is null, so the image has nothing to sample and draws its colour as a
	// flat fill.
	gui::Image* image = new gui::Image(Rect(0, 0, 30, 20), nullptr);
	image->setColour(0x0000FF);
	root.getRootWidget()->add(image, 40, 50);
	gui::Image* hidden = new gui::Image(Rect(0, 0, 30, 20), nullptr);
	hidden->setColour(0xFF0000);
	hidden->setVisible(false);
	root.getRootWidget()->add(hidden, 0, 0);
	root.draw();
	// A 30 by 20 rectangle holds 600 pixels, so every pixel at (40, 50) must be blue.
	EXPECT_EQ(600, countColour(Rect(40, 50, 30, 20), 0x0000FF));
	// Neither the area around the shown image nor the hidden image's own place at (0, 0) may
	// contain red.
	EXPECT_EQ(0, countColour(Rect(30, 40, 50, 40), 0xFF0000));
	EXPECT_EQ(0, countColour(Rect(0, 0, 30, 20), 0xFF0000));
	base::FrameBuffer::screen.bind();
	EXPECT_FALSE(GL_CHECK_ERROR());
}
