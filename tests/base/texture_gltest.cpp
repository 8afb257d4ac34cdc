/*
 * Exercises base::Texture against a live GL context, apart from the dataSize table, which needs
 * none. It creates textures of each kind and format, reads levels back with glGetTex* calls and
 * compares them with the uploaded bytes. It also checks sampling state, partial updates and
 * deletion. makeDDS builds DDS data in memory and passes it through DDSImage::read, so compressed
 * uploads can be compared with the CPU decoder. Messages printed by refused creations are captured
 * and must match exactly. Tests that change GL state for drawing or materials set some of it back
 * at the end.
 */
#include "base/src/texture.h"
#include "base/src/dds.h"
#include "tests/support/gl_environment.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The texture is bound first because glGetTexParameteriv reads whatever is bound to the target.
GLint parameter(const base::Texture& t, GLenum name) {
	t.bind();
	GLint value = 0;
	glGetTexParameteriv(t.getTarget(), name, &value);
	return value;
}

// target and level name a single image, so a cube face needs its own face target.
GLint levelParameter(const base::Texture& t, GLenum target, int level, GLenum name) {
	t.bind();
	GLint value = 0;
	glGetTexLevelParameteriv(target, level, name, &value);
	return value;
}

std::vector<unsigned char> readBack(const base::Texture& t, GLenum target, int level, GLenum format, size_t size) {
	t.bind();
	// Pack alignment 1 keeps rows unpadded, so a 5-pixel RGB row is 15 bytes, as in the uploaded
	// data. The buffer starts filled with 0xcd so that bytes GL leaves unwritten do not read as
	// zeros.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	std::vector<unsigned char> pixels(size, 0xcd);
	glGetTexImage(target, level, format, GL_UNSIGNED_BYTE, pixels.data());
	return pixels;
}

std::vector<unsigned char> filled(size_t size, int seed) {
	std::vector<unsigned char> v(size);
	// Bytes wrap modulo 256, and each seed shifts the pattern so that levels and faces can be told
	// apart.
	for(size_t i = 0; i < size; ++i) v[i] = (unsigned char)(i * 7 + seed * 31);
	return v;
}

// Runs f and returns what it printed
template <typename F> std::string printedBy(F f) {
	testing::internal::CaptureStdout();
	f();
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

// Block formats round each side up to a multiple of 4 pixels. DXT5 at 5x5 is 2 x 2 blocks of 16
// bytes = 64, and DXT1 at 2x2 is one 8-byte block. RGTC2 at 9x1 is three 16-byte blocks = 48, and
// DXT3 at 8x4 with depth 2 is 2 blocks x 16 x 2 = 64. DEPTH24 takes 3 bytes a pixel, and the
// unknown formats 0, 24 and -1 give 0.
TEST(TextureGL, FormatSizesFollowTheTable) {
	const struct {
		int format, w, h, d;
		size_t size;
	} cases[] = {
	    {R8, 3, 5, 1, 15},
	    {LA8, 3, 5, 1, 30},
	    {RGB8, 3, 5, 2, 90},
	    {RGBA8, 2, 2, 1, 16},
	    {DXT1, 2, 2, 1, 8},
	    {DXT5, 5, 5, 1, 64},
	    {DXT3, 8, 4, 2, 64},
	    {RGTC1, 1, 1, 1, 8},
	    {RGTC2, 9, 1, 1, 48},
	    {R32F, 2, 2, 1, 16},
	    {RGBA32F, 1, 1, 1, 16},
	    {RGB16F, 2, 1, 1, 12},
	    {R11F_G11F_B10F, 2, 2, 1, 16},
	    {RGB565, 2, 2, 1, 8},
	    {DEPTH24, 2, 2, 1, 12},
	    {DEPTH24_STENCIL8, 2, 2, 1, 16},
	    {0, 4, 4, 1, 0},
	    {24, 4, 4, 1, 0},
	    {-1, 4, 4, 1, 0},
	};
	for(const auto& c : cases) EXPECT_EQ(c.size, base::Texture::dataSize(c.format, c.w, c.h, c.d)) << c.format;
}

TEST(TextureGL, TwoDimensionalTexturesHoldTheirPixels) {
	GL_TEST_REQUIRE_CONTEXT();
	ASSERT_TRUE(base::loadTextureExtensions());
	const struct {
		int bytesPerPixel;
		TextureFormat format;
		GLenum readFormat;
	} cases[] = {{1, R8, GL_RED}, {2, LA8, GL_LUMINANCE_ALPHA}, {3, RGB8, GL_RGB}, {4, RGBA8, GL_RGBA}};
	// Bytes per pixel 1 to 4 select R8, LA8, RGB8 and RGBA8. Without mipmaps the texture keeps
	// linear filters and a single level.
	for(const auto& c : cases) {
		const std::vector<unsigned char> pixels = filled(5 * 3 * c.bytesPerPixel, c.bytesPerPixel);
		base::Texture t = base::Texture::createFromPixels(5, 3, c.bytesPerPixel, pixels.data(), false);
		ASSERT_NE(0u, t.getID());
		EXPECT_EQ(c.format, t.getFormat());
		EXPECT_EQ((GLenum)GL_TEXTURE_2D, t.getTarget());
		EXPECT_EQ(5, t.getWidth());
		EXPECT_EQ(3, t.getHeight());
		EXPECT_EQ(GL_LINEAR, parameter(t, GL_TEXTURE_MIN_FILTER));
		EXPECT_EQ(GL_LINEAR, parameter(t, GL_TEXTURE_MAG_FILTER));
		EXPECT_EQ(0, parameter(t, GL_TEXTURE_MAX_LEVEL));
		EXPECT_EQ(pixels, readBack(t, GL_TEXTURE_2D, 0, c.readFormat, pixels.size())) << c.bytesPerPixel;
		t.destroy();
	}

	// A pixel size of 5 returns an empty texture without printing anything, while an invalid
	// format given to create2D prints one line. Neither leaves a GL error.
	std::string printed = printedBy([] {
		const base::Texture none = base::Texture::createFromPixels(2, 2, 5, nullptr, false);
		EXPECT_EQ(0u, none.getID());
		EXPECT_EQ(0, none.getFormat());
	});
	EXPECT_EQ("", printed);

	printed = printedBy([] {
		const base::Texture bad = base::Texture::create2D(2, 2, (TextureFormat)24, nullptr, true);
		EXPECT_EQ(0u, bad.getID());
		EXPECT_EQ(0, bad.getFormat());
	});
	EXPECT_EQ("Invalid texture format\n", printed);
	EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());

	// An empty level is still a texture with a name; only negative sizes are refused
	const struct {
		int w, h;
		bool made;
		const char* printed;
	} sizes[] = {
	    {0, 0, true, ""},
	    {0, 4, true, ""},
	    {-1, 2, false, "Invalid texture size -1x2x1\n"},
	    {2, -3, false, "Invalid texture size 2x-3x1\n"},
	};
	// Each size goes through create2D with RGBA8. The captured output must match exactly, and a
	// refused size leaves the id, format and width at 0.
	for(const auto& c : sizes) {
		base::Texture t;
		EXPECT_EQ(c.printed, printedBy([&] { t = base::Texture::create2D(c.w, c.h, RGBA8); })) << c.w << "x" << c.h;
		EXPECT_EQ(c.made, t.getID() != 0) << c.w << "x" << c.h;
		EXPECT_EQ(c.made ? RGBA8 : 0, t.getFormat()) << c.w << "x" << c.h;
		EXPECT_EQ(c.made ? c.w : 0, t.getWidth()) << c.w << "x" << c.h;
		t.destroy();
	}
	EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST(TextureGL, ADrawnTextureShowsOnScreen) {
	GL_TEST_REQUIRE_CONTEXT();
	const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
	base::Texture t = base::Texture::create2D(2, 2, RGBA8, pixels);
	// Mode 0 gives nearest magnification, so each texel fills exactly one of the 2x2 viewport
	// pixels.
	t.setFilter(0);
	glViewport(0, 0, 2, 2);
	// Identity matrices make the quad from -1 to 1 cover the whole viewport. Depth, culling,
	// blending and lighting are off, so the pixels read back equal the texels.
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glDisable(GL_LIGHTING);
	glEnable(GL_TEXTURE_2D);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
	t.bind();
	glBegin(GL_QUADS);
	glTexCoord2f(0, 0);
	glVertex2f(-1, -1);
	glTexCoord2f(1, 0);
	glVertex2f(1, -1);
	glTexCoord2f(1, 1);
	glVertex2f(1, 1);
	glTexCoord2f(0, 1);
	glVertex2f(-1, 1);
	glEnd();
	// glFinish lets the draw complete before the back buffer is read.
	glFinish();
	glReadBuffer(GL_BACK);
	// Texture row 0 lies at the bottom of the quad
	const struct {
		int x, y;
		unsigned char rgb[3];
	} cases[] = {{0, 0, {255, 0, 0}}, {1, 0, {0, 255, 0}}, {0, 1, {0, 0, 255}}, {1, 1, {255, 255, 255}}};
	for(const auto& c : cases) {
		unsigned char rgba[4];
		testing_gl::readPixel(c.x, c.y, rgba);
		EXPECT_EQ(c.rgb[0], rgba[0]) << c.x << "," << c.y;
		EXPECT_EQ(c.rgb[1], rgba[1]) << c.x << "," << c.y;
		EXPECT_EQ(c.rgb[2], rgba[2]) << c.x << "," << c.y;
	}
	// Depth testing is turned back on for later tests that share the context.
	glEnable(GL_DEPTH_TEST);
	t.destroy();
}

// A DDS file in memory: header fields the reader needs, then every level of every face
base::DDSImage makeDDS(int width, int height, int depth, int mips, const char* fourCC, int bits, unsigned caps2) {
	// The 124-byte header follows the 4-byte magic, and put writes each field little-endian at its
	// offset.
	std::string header(124, '\0');
	auto put = [&](size_t offset, unsigned v) {
		for(int i = 0; i < 4; ++i) header[offset + i] = (char)(v >> (8 * i));
	};
	put(8, height);
	put(12, width);
	put(20, depth);
	put(24, mips);
	// Without a four-character code, a different pixel-format flag value is written and the bit
	// count field is used instead.
	put(76, fourCC ? 4 : 0x41);
	if(fourCC) header.replace(80, 4, fourCC);
	put(84, bits);
	put(108, caps2);
	std::string data = "DDS " + header;
	// Seeding from the size makes each image repeatable, and 1 << 20 payload bytes cover every
	// level the tests ask for.
	std::mt19937 random(width * 131 + height);
	for(int i = 0; i < 1 << 20; ++i) data += (char)(random() & 0xff);
	// fmemopen reads straight from data, which stays alive until fclose, and whatever read prints
	// is captured and dropped.
	FILE* file = fmemopen((void*)data.data(), data.size(), "rb");
	testing::internal::CaptureStdout();
	base::DDSImage image = base::DDSImage::read(file);
	testing::internal::GetCapturedStdout();
	fclose(file);
	return image;
}

TEST(TextureGL, DDSChainsUploadEveryLevel) {
	GL_TEST_REQUIRE_CONTEXT();
	// A 256x256 DXT5 file whose levels run from 256 down to 1 pixel, nine in all, so MAX_LEVEL is
	// 8.
	const base::DDSImage image = makeDDS(256, 256, 0, 9, "DXT5", 0, 0);
	ASSERT_EQ(DXT5, image.m_format);
	const std::string printed = printedBy([&] {
		base::Texture t = base::Texture::create(TEX_2D, image.m_width, image.m_height, image.m_depth,
		                                        (TextureFormat)image.m_format, image.m_surfaces, image.m_mipmaps + 1);
		EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, parameter(t, GL_TEXTURE_MIN_FILTER));
		EXPECT_EQ(8, parameter(t, GL_TEXTURE_MAX_LEVEL));
		// A DXT5 block is 4x4 pixels and 16 bytes. 256x256 is 64 x 64 blocks = 65536 bytes, and
		// every level from 4x4 down is a single 16-byte block.
		const size_t sizes[] = {65536, 16384, 4096, 1024, 256, 64, 16, 16, 16};
		for(int l = 0; l < 9; ++l) {
			EXPECT_EQ(256 >> l, levelParameter(t, GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH)) << l;
			EXPECT_EQ((GLint)sizes[l], levelParameter(t, GL_TEXTURE_2D, l, GL_TEXTURE_COMPRESSED_IMAGE_SIZE)) << l;
			EXPECT_EQ(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
			          levelParameter(t, GL_TEXTURE_2D, l, GL_TEXTURE_INTERNAL_FORMAT));
		}
		t.destroy();
	});
	EXPECT_EQ("", printed);
}

TEST(TextureGL, CompressedUploadsDecodeLikeTheImageDecoder) {
	GL_TEST_REQUIRE_CONTEXT();
	const struct {
		const char* fourCC;
		int channels;
		GLenum readFormat;
	} cases[] = {
	    {"DXT1", 3, GL_RGB}, {"DXT3", 4, GL_RGBA}, {"DXT5", 4, GL_RGBA}, {"ATI1", 1, GL_RED}, {"ATI2", 2, GL_RG}};
	for(const auto& c : cases) {
		base::DDSImage image = makeDDS(8, 8, 0, 0, c.fourCC, 0, 0);
		base::Texture t = base::Texture::create(TEX_2D, 8, 8, 1, (TextureFormat)image.m_format, image.m_surfaces, 1);
		image.decompress();
		// channels matches readFormat: RGB for DXT1, RGBA for DXT3 and DXT5, and one or two
		// channels for ATI1 and ATI2.
		const size_t size = 8 * 8 * c.channels;
		const std::vector<unsigned char> gl = readBack(t, GL_TEXTURE_2D, 0, c.readFormat, size);
		const unsigned char* ours = image.getSurface(0);
		int worst = 0;
		for(size_t i = 0; i < size; ++i) worst = std::max(worst, std::abs((int)gl[i] - (int)ours[i]));
		// Interpolated values may round either way by one step
		EXPECT_LE(worst, 1) << c.fourCC;
		t.destroy();
	}
}

TEST(TextureGL, EveryKindKeepsItsLevelShapes) {
	GL_TEST_REQUIRE_CONTEXT();
	const struct {
		const char* label;
		TextureKind kind;
		int w, h, d, levels;
		GLenum target;
		std::vector<std::vector<int>> shapes; // width, height, depth per level
	} cases[] = {
	    {"1d", TEX_1D, 16, 1, 1, 3, GL_TEXTURE_1D, {{16, 1, 1}, {8, 1, 1}, {4, 1, 1}}},
	    {"2d", TEX_2D, 16, 4, 1, 4, GL_TEXTURE_2D, {{16, 4, 1}, {8, 2, 1}, {4, 1, 1}, {2, 1, 1}}},
	    {"3d", TEX_3D, 4, 4, 4, 3, GL_TEXTURE_3D, {{4, 4, 4}, {2, 2, 2}, {1, 1, 1}}},
	    {"1d array", TEX_1D_ARRAY, 32, 4, 1, 3, GL_TEXTURE_1D_ARRAY, {{32, 4, 1}, {16, 4, 1}, {8, 4, 1}}},
	    {"2d array", TEX_2D_ARRAY, 64, 64, 8, 3, GL_TEXTURE_2D_ARRAY, {{64, 64, 8}, {32, 32, 8}, {16, 16, 8}}},
	};
	// Levels halve until they reach 1. Array layers are not halved, so the 1D array keeps a height
	// of 4 and the 2D array a depth of 8, while the 3D texture halves all three sides.
	for(const auto& c : cases) {
		std::vector<std::vector<unsigned char>> data;
		std::vector<unsigned char*> levels;
		for(int l = 0; l < c.levels; ++l) {
			const auto& s = c.shapes[l];
			// Each level gets its own RGBA8 buffer sized from its shape and seeded by level, so a
			// swapped level fails.
			data.push_back(filled((size_t)s[0] * s[1] * s[2] * 4, l + 1));
		}
		for(auto& d : data) levels.push_back(d.data());
		base::Texture t = base::Texture::create(c.kind, c.w, c.h, c.d, RGBA8, levels.data(), c.levels);
		ASSERT_NE(0u, t.getID()) << c.label;
		EXPECT_EQ(c.target, t.getTarget()) << c.label;
		EXPECT_EQ(c.levels - 1, parameter(t, GL_TEXTURE_MAX_LEVEL)) << c.label;
		for(int l = 0; l < c.levels; ++l) {
			EXPECT_EQ(c.shapes[l][0], levelParameter(t, c.target, l, GL_TEXTURE_WIDTH)) << c.label << l;
			EXPECT_EQ(c.shapes[l][1], levelParameter(t, c.target, l, GL_TEXTURE_HEIGHT)) << c.label << l;
			EXPECT_EQ(c.shapes[l][2], levelParameter(t, c.target, l, GL_TEXTURE_DEPTH)) << c.label << l;
			EXPECT_EQ(data[l], readBack(t, c.target, l, GL_RGBA, data[l].size())) << c.label << " level " << l;
		}
		t.destroy();
	}
}

TEST(TextureGL, CubeMapsTakeSixFacesPerLevel) {
	GL_TEST_REQUIRE_CONTEXT();
	std::vector<std::vector<unsigned char>> data;
	std::vector<unsigned char*> levels;
	// Levels are laid out level-major with six faces each, so face f of level l is entry l * 6 +
	// f. The faces follow GL's order from POSITIVE_X.
	for(int l = 0; l < 2; ++l) {
		for(int f = 0; f < 6; ++f) data.push_back(filled((size_t)(4 >> l) * (4 >> l) * 3, l * 6 + f));
	}
	for(auto& d : data) levels.push_back(d.data());
	base::Texture cube = base::Texture::create(TEX_CUBE, 4, 4, 1, RGB8, levels.data(), 2);
	EXPECT_EQ((GLenum)GL_TEXTURE_CUBE_MAP, cube.getTarget());
	for(int l = 0; l < 2; ++l) {
		for(int f = 0; f < 6; ++f) {
			EXPECT_EQ(data[l * 6 + f],
			          readBack(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, l, GL_RGB, data[l * 6 + f].size()))
			    << "face " << f << " level " << l;
		}
	}

	// A face replaced through setLayer
	const std::vector<unsigned char> face = filled(4 * 4 * 3, 99);
	// Layer 3 is the fourth face, NEGATIVE_Y. setSubData on a cube is refused, and so are layer 6
	// and any format other than the texture's own.
	EXPECT_TRUE(cube.setLayer(4, 4, 3, RGB8, face.data(), 0));
	EXPECT_EQ(face, readBack(cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_RGB, face.size()));
	EXPECT_FALSE(cube.setSubData(0, 0, 1, 1, RGB8, face.data(), 0));
	EXPECT_FALSE(cube.setLayer(4, 4, 6, RGB8, face.data(), 0));
	EXPECT_FALSE(cube.setLayer(4, 4, 0, RGBA8, face.data(), 0));
	cube.destroy();

	// One pixel buffer for all six faces of a single-level cube
	const std::vector<unsigned char> one = filled(2 * 2 * 4, 5);
	base::Texture single = base::Texture::createSingle(TEX_CUBE, 2, 2, 1, RGBA8, one.data(), false);
	for(int f = 0; f < 6; ++f)
		EXPECT_EQ(one, readBack(single, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, one.size()));
	single.destroy();
}

TEST(TextureGL, PartialUpdatesCheckFormatAndKind) {
	GL_TEST_REQUIRE_CONTEXT();
	std::vector<unsigned char> pixels(4 * 4, 0);
	base::Texture t = base::Texture::create2D(4, 4, R8, pixels.data());
	const unsigned char patch[] = {1, 2, 3, 4};
	// The patch sits at x 1, y 2 and is 2x2. Row-major index y * 4 + x gets 1 and 2 in row 2 and 3
	// and 4 in row 3.
	EXPECT_TRUE(t.setSubData(1, 2, 2, 2, R8, patch, 0));
	std::vector<unsigned char> expected(16, 0);
	expected[2 * 4 + 1] = 1;
	expected[2 * 4 + 2] = 2;
	expected[3 * 4 + 1] = 3;
	expected[3 * 4 + 2] = 4;
	EXPECT_EQ(expected, readBack(t, GL_TEXTURE_2D, 0, GL_RED, 16));
	// A format other than R8 is refused, and so is setLayer on a plain 2D texture.
	EXPECT_FALSE(t.setSubData(0, 0, 1, 1, RGBA8, patch, 0));
	EXPECT_FALSE(t.setLayer(2, 2, 0, R8, patch, 0));

	// setData re-specifies a level with a new size; the recorded size stays
	const std::vector<unsigned char> bigger = filled(8 * 2, 3);
	EXPECT_TRUE(t.setData(8, 2, R8, bigger.data(), 0));
	EXPECT_EQ(8, levelParameter(t, GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH));
	EXPECT_EQ(bigger, readBack(t, GL_TEXTURE_2D, 0, GL_RED, bigger.size()));
	EXPECT_EQ(4, t.getWidth());
	t.destroy();

	std::vector<std::vector<unsigned char>> layers;
	std::vector<unsigned char*> levels;
	for(int l = 0; l < 1; ++l) layers.push_back(std::vector<unsigned char>(2 * 2 * 3 * 4, 0));
	for(auto& d : layers) levels.push_back(d.data());
	// All three layers of the 2x2 RGBA8 array share one 48-byte level buffer.
	base::Texture array = base::Texture::create(TEX_2D_ARRAY, 2, 2, 3, RGBA8, levels.data(), 1);
	const std::vector<unsigned char> layer = filled(2 * 2 * 4, 8);
	EXPECT_TRUE(array.setLayer(2, 2, 1, RGBA8, layer.data(), 0));
	std::vector<unsigned char> all(2 * 2 * 3 * 4, 0);
	// Layer 1 starts after one 2x2x4 = 16-byte layer.
	std::copy(layer.begin(), layer.end(), all.begin() + 16);
	EXPECT_EQ(all, readBack(array, GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, all.size()));
	array.destroy();
	EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST(TextureGL, GeneratedMipmapsReachOnePixel) {
	GL_TEST_REQUIRE_CONTEXT();
	std::vector<unsigned char> pixels(16 * 4 * 4);
	for(size_t i = 0; i < pixels.size(); i += 4) {
		pixels[i] = (i / 4) % 2 ? 200 : 100;
		pixels[i + 1] = 50;
		pixels[i + 2] = 0;
		pixels[i + 3] = 255;
	}
	base::Texture t = base::Texture::create2D(16, 4, RGBA8, pixels.data(), true);
	// 16x4 gives levels 16x4, 8x2, 4x1, 2x1 and 1x1, so MAX_LEVEL is 4. The side that reaches 1
	// first stays at 1.
	EXPECT_EQ(4, parameter(t, GL_TEXTURE_MAX_LEVEL));
	EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, parameter(t, GL_TEXTURE_MIN_FILTER));
	EXPECT_EQ(1, levelParameter(t, GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH));
	const std::vector<unsigned char> last = readBack(t, GL_TEXTURE_2D, 4, GL_RGBA, 4);
	// Red alternates between 100 and 200 from pixel to pixel, so the 1x1 level averages to 150
	// within rounding, and green stays at 50.
	EXPECT_NEAR(150, last[0], 1);
	EXPECT_EQ(50, last[1]);
	t.destroy();

	std::vector<unsigned char> grey = {0, 4, 8, 12, 16, 20, 24, 28};
	base::Texture cpu = base::Texture::create2D(4, 2, R8, grey.data());
	cpu.bind();
	// buildMipmaps is called with the texture bound. Level 1 of the 4x2 image is 2x1, and each of
	// its pixels averages a 2x2 block of the top level.
	EXPECT_EQ(2, cpu.buildMipmaps(GL_RED, grey.data()));
	EXPECT_EQ((std::vector<unsigned char>{(0 + 4 + 16 + 20) / 4, (8 + 12 + 24 + 28) / 4}),
	          readBack(cpu, GL_TEXTURE_2D, 1, GL_RED, 2));
	cpu.destroy();
}

TEST(TextureGL, SamplingStateAndDestruction) {
	GL_TEST_REQUIRE_CONTEXT();
	base::Texture t = base::Texture::create2D(2, 2, RGBA8);
	const struct {
		int mode;
		GLint min, mag;
	} filters[] = {{0, GL_LINEAR, GL_NEAREST},
	               {1, GL_LINEAR, GL_LINEAR},
	               {2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
	               {3, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}};
	// Mode 0 uses nearest magnification, mode 1 linear, and modes 2 and 3 trilinear minification.
	for(const auto& f : filters) {
		t.setFilter(f.mode);
		EXPECT_EQ(f.min, parameter(t, GL_TEXTURE_MIN_FILTER)) << f.mode;
		EXPECT_EQ(f.mag, parameter(t, GL_TEXTURE_MAG_FILTER)) << f.mode;
	}
	// After mode 3, anisotropy is 4 wherever the extension exists.
	if(base::hasGLExtension("GL_EXT_texture_filter_anisotropic")) {
		GLfloat anisotropy = 0;
		glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
		EXPECT_EQ(4.0f, anisotropy);
	}
	// Mode 7, outside the listed modes, still leaves linear magnification.
	t.setFilter(7);
	EXPECT_EQ(GL_LINEAR, parameter(t, GL_TEXTURE_MAG_FILTER));

	// Wrap values 0, 1 and 2 give repeat, clamp to edge and clamp to border for S, T and R in
	// turn. A single argument of 1 sets S to clamp.
	t.setWrap(0, 1, 2);
	EXPECT_EQ(GL_REPEAT, parameter(t, GL_TEXTURE_WRAP_S));
	EXPECT_EQ(GL_CLAMP_TO_EDGE, parameter(t, GL_TEXTURE_WRAP_T));
	EXPECT_EQ(GL_CLAMP_TO_BORDER, parameter(t, GL_TEXTURE_WRAP_R));
	t.setWrap(1);
	EXPECT_EQ(GL_CLAMP_TO_EDGE, parameter(t, GL_TEXTURE_WRAP_S));

	t.setBorderColour(Colour(0.25f, 0.5f, 0.75f, 1.0f));
	GLfloat border[4] = {};
	glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
	EXPECT_EQ(0.5f, border[1]);

	// bindToUnit binds on unit 3 but leaves unit 0 active.
	t.bindToUnit(3);
	GLint active = 0, bound = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	base::glActiveTextureARB(GL_TEXTURE3);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	base::glActiveTextureARB(GL_TEXTURE0);
	EXPECT_EQ(GL_TEXTURE0, active);
	EXPECT_EQ((GLint)t.getID(), bound);

	// A copy names the same texture; destroying twice deletes once
	const base::Texture copy = t;
	const GLuint id = t.getID();
	t.destroy();
	EXPECT_FALSE(glIsTexture(id));
	// destroy zeroes the id but keeps the kind, so the second destroy deletes nothing, even if
	// next reused the freed name. The copy still holds the old id.
	EXPECT_EQ(0u, t.getID());
	EXPECT_EQ(TEX_2D, t.getKind());
	base::Texture next = base::Texture::create2D(1, 1, R8);
	t.destroy();
	EXPECT_TRUE(glIsTexture(next.getID()));
	EXPECT_EQ(id, copy.getID());
	next.destroy();
	EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST(TextureGL, FixedMaterialBindsItsUnits) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FixedMaterial material;
	material.m_textures[0] = base::Texture::create2D(1, 1, RGBA8);
	material.m_textures[2] = base::Texture::create2D(1, 1, RGBA8);
	material.m_diffuse = Colour(0.5f, 0.25f, 1.0f, 1.0f);
	// apply binds each set texture to its unit, returns to unit 0, enables 2D texturing and sets
	// the current colour from m_diffuse.
	material.apply();
	GLint active = 0, bound = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	EXPECT_EQ(GL_TEXTURE0, active);
	base::glActiveTextureARB(GL_TEXTURE2);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	base::glActiveTextureARB(GL_TEXTURE0);
	EXPECT_EQ((GLint)material.m_textures[2].getID(), bound);
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	GLfloat colour[4];
	glGetFloatv(GL_CURRENT_COLOR, colour);
	EXPECT_EQ(0.25f, colour[1]);
	material.m_textures[0].destroy();
	material.m_textures[2].destroy();
	// A default material disables 2D texturing, so it is enabled again for later tests.
	base::FixedMaterial().apply();
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	glEnable(GL_TEXTURE_2D);
}

} // namespace
