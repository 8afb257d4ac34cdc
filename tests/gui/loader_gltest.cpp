/*
 * Runs the GUI loader with a live GL context, so that images really load and widgets really draw.
 * Each test hands definition text to a Root and captures stdout around the load, expecting only
 * the "Loading gui" header. The first test checks that two skins naming one file share a single
 * renderer image, and that generated skin images have the expected size and per-state cells. The
 * second checks the same sharing across skins and icon lists, using a very long path. The last
 * reads back pixels after Root::draw to check skin colours, hidden widgets and clipping of
 * children to their parent.
 */
#include "src/gui/iconlist.h"
#include "src/gui/renderer.h"
#include "src/gui/root.h"
#include "src/gui/skin.h"
#include "src/gui/widget.h"
#include "tests/gui/log_capture.h"
#include "base/src/image.h"
#include "tests/support/gl_environment.h"
#include "tests/support/testpaths.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <string>

using gui::Root;
using gui::Widget;

namespace {
// Formats a rectangle as "x y w h", so that one string holds the whole expectation and a failure
// prints all four fields.
std::string rectText(const Rect& r) {
	return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " + std::to_string(r.h);
}
// Used both for the Root and for the viewport, and to flip y when reading pixels back (SIZE - 1 -
// y).
const int SIZE = 256; // the test window
} // namespace

TEST(LoaderGL, SkinImagesAreLoadedOnceAndGeneratedOnes) {
	GL_TEST_REQUIRE_CONTEXT();
	Root root(SIZE, SIZE);
	// Capture starts before loadString, so any extra line from a failed image or an unknown state
	// would break the log check below.
	testing_gui::startLogCapture();
	root.loadString(
	    "<gui>"
	    "<skin name='a'><image file='tests/data/gui/red.png'/></skin>"
	    "<skin name='b'><image file='tests/data/gui/red.png'/></skin>"
	    "<skin name='auto'><generate line='#ff0000' back='#00ff00' states='normal pressed selected'/></skin>"
	    "<genimage name='frame' radius='0' line='1' core='2 2'>"
	    "<state name='normal' back='#ff000000' line='#ffffffff'/><state name='highlight'/></genimage>"
	    "</gui>");
	EXPECT_EQ("Loading gui\n", testing_gui::endLogCapture());
	gui::Renderer* renderer = root.getRenderer();
	// Skins 'a' and 'b' both name red.png, so they must get the same index, and it must be the one
	// findImage returns for that path.
	const int image = root.getSkin("a")->getImage();
	ASSERT_GE(image, 0);
	EXPECT_EQ(image, root.getSkin("b")->getImage());
	EXPECT_EQ(image, renderer->findImage("tests/data/gui/red.png"));

	const gui::Skin* generated = root.getSkin("auto");
	// Selected states without colours of their own still get the rows they point at
	ASSERT_GE(generated->getImage(), 0);
	// The auto skin asks for selected states, so its image is 8 wide and 16 tall: four 4-pixel
	// rows instead of the two of a plain auto image.
	EXPECT_EQ(Point(8, 16), renderer->getImageSize(generated->getImage()));
	// Eight states: the four plain ones and their selected forms, numbered as parseSkinState
	// numbers them.
	ASSERT_EQ(8, generated->getStateCount());
	// The rectangles show which cell each state reads. Highlight (1) shares normal's cell at y 0,
	// and disabled (3) shares pressed's cell at y 4. Selected (4) and selected pressed (6) get the
	// rows at y 8 and 12, and state 7 reads the pressed cell again. State 5 is not checked.
	struct Case {
		int state;
		const char* rect;
	} cases[] = {{0, "0 0 4 4"}, {1, "0 0 4 4"},  {2, "0 4 4 4"}, {3, "0 4 4 4"},
	             {4, "0 8 4 4"}, {6, "0 12 4 4"}, {7, "0 4 4 4"}};
	for(const Case& c : cases) EXPECT_EQ(c.rect, rectText(generated->getState(c.state).m_rect)) << c.state;
	// In the 4-pixel cells the generated state has a border of 2, half of the cell.
	EXPECT_EQ(2, generated->getState(0).m_border.left);

	// A genimage is stored in the renderer's table under its name attribute, so findImage finds it
	// by that name.
	const int frame = renderer->findImage("frame");
	ASSERT_GE(frame, 0);
	EXPECT_EQ(8, renderer->getImageSize(frame).x); // two state cells of 4 pixels, no selected row
	EXPECT_EQ(8, renderer->getImageSize(frame).y);
}

// Four elements name one file, and the renderer must hold it only once.
TEST(LoaderGL, SkinsAndIconListsNamingOneFileShareOneImage) {
	GL_TEST_REQUIRE_CONTEXT();
	// A path longer than any fixed name field, so that only a whole-name match finds it again
	const std::string file = testing_paths::scratch("loader") + "/" + std::string(150, 'i') + ".png";
	const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
	// savePNG returns 0 on success; without the file every later lookup would fail for the wrong
	// reason.
	ASSERT_EQ(0, base::Image(2, 2, 4, pixels).savePNG(file.c_str()));
	Root root(SIZE, SIZE);
	// Taken after the Root is built, so that the count check measures only what this load adds.
	const int before = root.getRenderer()->getImageCount();
	const std::string element = "<image file='" + file + "'/>";
	const std::string text = "<gui><skin name='a'>" + element + "</skin>" +                                       //
	                         "<iconlist name='icons'>" + element + "<icon name='x' rect='0 0 1 1'/></iconlist>" + //
	                         "<skin name='b'>" + element + "</skin>" +                                            //
	                         "<iconlist name='more'>" + element + "</iconlist></gui>";
	testing_gui::startLogCapture();
	root.loadString(text.c_str());
	EXPECT_EQ("Loading gui\n", testing_gui::endLogCapture());
	// Exactly one new image: the later skin and icon lists found the first load by its whole name.
	EXPECT_EQ(before + 1, root.getRenderer()->getImageCount()) << "the file loads once";
	const int image = root.getSkin("a")->getImage();
	ASSERT_GE(image, 0);
	EXPECT_EQ(image, root.getSkin("b")->getImage());
	// Icon lists share the same index as the skins, not a copy of their own.
	EXPECT_EQ(image, root.getIconList("icons")->getImage());
	EXPECT_EQ(image, root.getIconList("more")->getImage());
}

// The box spans 10 to 50 on both axes. The child's rectangle reaches beyond the box's right edge,
// so pixels there show whether drawing is clipped to the parent.
TEST(LoaderGL, WidgetsDrawTheirSkinsAndClipTheirChildren) {
	GL_TEST_REQUIRE_CONTEXT();
	Root root(SIZE, SIZE);
	testing_gui::startLogCapture();
	// With no skin attribute, the widgets draw with the skin named 'default', whose back colour is
	// green.
	root.loadString("<gui>"
	                "<skin name='default'><generate line='#0000ff' back='#00ff00' states='normal'/></skin>"
	                "<widget name='box' rect='10 10 40 40'><widget name='over' rect='30 0 100 20'/></widget>"
	                "<widget name='hidden' rect='100 100 40 40' visible='0'/>"
	                "</gui>");
	testing_gui::endLogCapture();
	// Root::draw paints into whatever framebuffer is current, so the viewport is set and the
	// target cleared to opaque black; pixels nothing touched then read 0,0,0.
	glViewport(0, 0, SIZE, SIZE);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// glFinish makes sure the drawing has completed before pixels are read back.
	root.draw();
	glFinish();

	struct Case {
		// The coordinates are in GUI space, and each read flips y as SIZE - 1 - y.
		int x, y; // top-down
		unsigned char r, g, b;
		const char* what;
	} cases[] = {
	    {30, 40, 0, 255, 0, "centre of the box: back colour"},
	    {45, 15, 0, 255, 0, "the child inside the box"},
	    {70, 15, 0, 0, 0, "the child outside the box is clipped"},
	    {120, 120, 0, 0, 0, "hidden widget"},
	    {5, 5, 0, 0, 0, "nothing drawn"},
	};
	for(const Case& c : cases) {
		unsigned char rgba[4];
		testing_gl::readPixel(c.x, SIZE - 1 - c.y, rgba);
		EXPECT_EQ(c.r, rgba[0]) << c.what;
		EXPECT_EQ(c.g, rgba[1]) << c.what;
		EXPECT_EQ(c.b, rgba[2]) << c.what;
	}
}
