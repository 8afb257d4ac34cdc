/*
 * Checks base::Image's PNG reading and writing, and how images own their pixel buffers.
 * writeFixture drives libpng directly to make PNGs of each colour type, bit depth and interlace
 * mode; loadPNG must turn each into 8-bit channels laid out row by row. savePNG output is loaded
 * back and compared byte for byte. Hand-built headers from pngHeader and damaged copies of a saved
 * file must load as an empty image, printing a message only when the signature is wrong. Each test
 * writes into its own directory from testing_paths::scratch, one numbered file per case.
 */
#include "base/src/image.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A PNG in any colour type, bit depth and interlace, written straight through libpng so the
// fixtures cover what the engine's own writer never produces. samples holds one value per
// channel, row by row; a palette image gets the palette {i*10, i*10+1, i*10+2}.
struct PNGShape {
	// One of the PNG_COLOR_TYPE_ constants; channelsOf turns it into the number of samples per
	// pixel.
	int colourType;
	// Bits per sample, 1, 2, 4, 8 or 16, which decides how writeFixture packs samples into row
	// bytes.
	int bitDepth;
	bool interlaced;
	int transparent; // -1: no tRNS chunk; grey/RGB: the transparent grey/red value; palette: entries with alpha 0
	int width, height;
	// width * height * channelsOf(colourType) values, each within the range of bitDepth, since
	// sub-byte samples are ORed into shared bytes; a palette image holds indices into the 16-entry
	// palette.
	std::vector<unsigned> samples;
};

// Grey and palette images carry a single sample per pixel, so both fall to the default.
int channelsOf(int colourType) {
	switch(colourType) {
		case PNG_COLOR_TYPE_GRAY_ALPHA:
			return 2;
		case PNG_COLOR_TYPE_RGB:
			return 3;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			return 4;
		default:
			return 1;
	}
}

void writeFixture(const std::string& path, const PNGShape& shape) {
	FILE* file = fopen(path.c_str(), "wb");
	ASSERT_NE(nullptr, file);
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	png_init_io(png, file);
	png_set_IHDR(png, info, shape.width, shape.height, shape.bitDepth, shape.colourType,
	             shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
	             PNG_FILTER_TYPE_DEFAULT);
	png_color palette[16];
	png_byte paletteAlpha[16];
	if(shape.colourType == PNG_COLOR_TYPE_PALETTE) {
		for(int i = 0; i < 16; ++i) {
			palette[i] = {(png_byte)(i * 10), (png_byte)(i * 10 + 1), (png_byte)(i * 10 + 2)};
			// The first shape.transparent entries get alpha 0 and the rest 255; png_set_tRNS below
			// writes only those first entries.
			paletteAlpha[i] = i < shape.transparent ? 0 : 255;
		}
		// Writes 1 << min(bitDepth, 4) palette entries: 2 for depth 1, 4 for depth 2, and 16 for
		// depths 4 and 8.
		png_set_PLTE(png, info, palette, 1 << (shape.bitDepth < 4 ? shape.bitDepth : 4));
		if(shape.transparent >= 0) png_set_tRNS(png, info, paletteAlpha, shape.transparent, nullptr);
	} else if(shape.transparent >= 0) {
		png_color_16 colour = {};
		// Grey images use the gray field and RGB ones the red; green and blue stay 0, so a key of
		// 1 makes only RGB pixel (1, 0, 0) transparent, as in the "rgb 8 tRNS" case.
		colour.gray = colour.red = (png_uint_16)shape.transparent;
		png_set_tRNS(png, info, nullptr, 0, &colour);
	}
	png_write_info(png, info);

	const int channels = channelsOf(shape.colourType);
	// Rounded up to whole bytes; for example, a 3-pixel 1-bit grey row needs (3 + 7) / 8 = 1 byte.
	const size_t rowBytes = (shape.width * channels * shape.bitDepth + 7) / 8;
	// Rows start zeroed because samples below 8 bits are ORed into place.
	std::vector<std::vector<png_byte>> rows(shape.height, std::vector<png_byte>(rowBytes, 0));
	std::vector<png_bytep> pointers;
	for(int y = 0; y < shape.height; ++y) {
		for(int i = 0; i < shape.width * channels; ++i) {
			const unsigned v = shape.samples[y * shape.width * channels + i];
			if(shape.bitDepth == 16) {
				// 16-bit samples go high byte first, the order PNG stores them in.
				rows[y][i * 2] = (png_byte)(v >> 8);
				rows[y][i * 2 + 1] = (png_byte)v;
			} else if(shape.bitDepth == 8) {
				rows[y][i] = (png_byte)v;
			} else {
				const int bit = i * shape.bitDepth;
				// Sample i starts at bit i * bitDepth, counted from the high bit of the row. With
				// depth 2, sample 1 starts at bit 2 and shifts left by 8 - 2 - 2 = 4, landing in
				// bits 5 and 4 of byte 0.
				rows[y][bit / 8] |= (png_byte)(v << (8 - shape.bitDepth - bit % 8));
			}
		}
		pointers.push_back(rows[y].data());
	}
	// png_write_image does the Adam7 passes itself when IHDR asks for interlacing, so rows are
	// given in plain order.
	png_write_image(png, pointers.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	fclose(file);
}

// Copies the image's getSize() bytes, or gives an empty vector when it has no data, so EXPECT_EQ
// can compare the results.
std::vector<unsigned char> bytesOf(const base::Image& image) {
	if(!image.m_data) return {};
	return std::vector<unsigned char>(image.m_data, image.m_data + image.getSize());
}

void writeFile(const std::string& path, const std::string& bytes) {
	std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}

// Reads the whole file into a string; a missing file gives an empty string.
std::string fileBytes(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GCC 12 at -O3 takes the table's vectors for uninitialised on the unwinding path of its
// aggregate initialisation
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The expected bytes show loadPNG's conversions. Depths below 8 scale to 0-255 (2-bit 1 becomes
// 85). 16-bit samples keep their high byte (0xabff becomes 0xab). A tRNS chunk adds alpha, 0 on
// the keyed value and 255 elsewhere. Palettes expand to their RGB entries, and interlaced images
// come out in row order.
TEST(ImagePNG, EveryColourTypeAndDepthLoadsAsEightBitChannels) {
	const std::string dir = testing_paths::scratch("image_png_types");
	const struct {
		const char* label;
		PNGShape shape;
		int bitsPerPixel;
		std::vector<unsigned char> expected;
	} cases[] = {
	    {"grey 1", {PNG_COLOR_TYPE_GRAY, 1, false, -1, 3, 2, {0, 1, 1, 1, 0, 0}}, 8, {0, 255, 255, 255, 0, 0}},
	    {"grey 2", {PNG_COLOR_TYPE_GRAY, 2, false, -1, 4, 1, {0, 1, 2, 3}}, 8, {0, 85, 170, 255}},
	    {"grey 4", {PNG_COLOR_TYPE_GRAY, 4, false, -1, 3, 1, {0, 1, 15}}, 8, {0, 17, 255}},
	    {"grey 8", {PNG_COLOR_TYPE_GRAY, 8, false, -1, 2, 2, {1, 2, 3, 4}}, 8, {1, 2, 3, 4}},
	    {"grey 16", {PNG_COLOR_TYPE_GRAY, 16, false, -1, 2, 1, {0x1234, 0xabff}}, 8, {0x12, 0xab}},
	    {"grey 8 tRNS", {PNG_COLOR_TYPE_GRAY, 8, false, 5, 2, 1, {5, 7}}, 16, {5, 0, 7, 255}},
	    {"grey 2 tRNS", {PNG_COLOR_TYPE_GRAY, 2, false, 1, 2, 1, {1, 3}}, 16, {85, 0, 255, 255}},
	    {"grey alpha 8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, -1, 2, 1, {9, 8, 7, 6}}, 16, {9, 8, 7, 6}},
	    {"grey alpha 16", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, -1, 1, 1, {0x1122, 0x3344}}, 16, {0x11, 0x33}},
	    {"rgb 8", {PNG_COLOR_TYPE_RGB, 8, false, -1, 2, 1, {1, 2, 3, 4, 5, 6}}, 24, {1, 2, 3, 4, 5, 6}},
	    {"rgb 16", {PNG_COLOR_TYPE_RGB, 16, false, -1, 1, 1, {0x0102, 0x0304, 0x0506}}, 24, {1, 3, 5}},
	    {"rgb 8 tRNS", {PNG_COLOR_TYPE_RGB, 8, false, 1, 2, 1, {1, 0, 0, 2, 0, 0}}, 32, {1, 0, 0, 0, 2, 0, 0, 255}},
	    {"rgba 8",
	     {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, -1, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
	     32,
	     {1, 2, 3, 4, 5, 6, 7, 8}},
	    {"rgba 16",
	     {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, -1, 1, 1, {0xff00, 0x8001, 0x7f02, 0x0003}},
	     32,
	     {255, 128, 127, 0}},
	    {"palette 1", {PNG_COLOR_TYPE_PALETTE, 1, false, -1, 2, 1, {1, 0}}, 24, {10, 11, 12, 0, 1, 2}},
	    {"palette 2", {PNG_COLOR_TYPE_PALETTE, 2, false, -1, 2, 1, {3, 2}}, 24, {30, 31, 32, 20, 21, 22}},
	    {"palette 4", {PNG_COLOR_TYPE_PALETTE, 4, false, -1, 1, 1, {15}}, 24, {150, 151, 152}},
	    {"palette 8", {PNG_COLOR_TYPE_PALETTE, 8, false, -1, 1, 2, {4, 5}}, 24, {40, 41, 42, 50, 51, 52}},
	    {"palette 8 tRNS",
	     {PNG_COLOR_TYPE_PALETTE, 8, false, 2, 3, 1, {0, 1, 2}},
	     32,
	     {0, 1, 2, 0, 10, 11, 12, 0, 20, 21, 22, 255}},
	    {"rgb interlaced",
	     {PNG_COLOR_TYPE_RGB, 8, true, -1, 3, 3, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5,
	                                              5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9}},
	     24,
	     {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9}},
	    {"grey 1 interlaced",
	     {PNG_COLOR_TYPE_GRAY, 1, true, -1, 9, 1, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
	     8,
	     {255, 0, 0, 0, 0, 0, 0, 0, 255}},
	};
	// Numbers the fixture files so that no case reads another case's file.
	int n = 0;
	for(const auto& c : cases) {
		const std::string path = dir + "/" + std::to_string(n++) + ".png";
		writeFixture(path, c.shape);
		const base::Image image = base::Image::loadPNG(path.c_str());
		EXPECT_EQ(c.shape.width, image.m_width) << c.label;
		EXPECT_EQ(c.shape.height, image.m_height) << c.label;
		EXPECT_EQ(c.bitsPerPixel, image.m_bitsPerPixel) << c.label;
		EXPECT_EQ(c.expected, bytesOf(image)) << c.label;
	}
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(ImagePNG, SavedImagesReadBackUnchanged) {
	const std::string dir = testing_paths::scratch("image_png_save");
	for(int bytesPerPixel = 1; bytesPerPixel <= 4; ++bytesPerPixel) {
		std::vector<unsigned char> pixels(5 * 3 * bytesPerPixel);
		// Varied bytes, i * 37 + 11 truncated to 8 bits, so a swapped channel or row would show.
		for(size_t i = 0; i < pixels.size(); ++i) pixels[i] = (unsigned char)(i * 37 + 11);
		const base::Image image(5, 3, bytesPerPixel, pixels.data());
		const std::string path = dir + "/saved" + std::to_string(bytesPerPixel) + ".png";
		ASSERT_EQ(0, image.savePNG(path.c_str()));
		const base::Image loaded = base::Image::loadPNG(path.c_str());
		// An image saved with n bytes per pixel must load as n 8-bit channels holding the same
		// bytes.
		EXPECT_EQ(bytesPerPixel * 8, loaded.m_bitsPerPixel);
		EXPECT_EQ(pixels, bytesOf(loaded)) << bytesPerPixel << " bytes per pixel";
	}
}

TEST(ImagePNG, SaveRefusesWhatPNGCannotHold) {
	const std::string dir = testing_paths::scratch("image_png_refuse");
	// Five bytes per pixel matches no PNG colour type. savePNG returns -1 only after opening the
	// file, so an empty file stays behind.
	const base::Image wide(2, 2, 5, nullptr);
	const std::string widePath = dir + "/wide.png";
	EXPECT_EQ(-1, wide.savePNG(widePath.c_str()));
	EXPECT_EQ("", fileBytes(widePath));
	EXPECT_TRUE(std::ifstream(widePath).good()) << "the emptied file stays";

	const std::string emptyPath = dir + "/empty.png";
	// A default image has no data, and savePNG returns -2 without creating a file.
	EXPECT_EQ(-2, base::Image().savePNG(emptyPath.c_str()));
	EXPECT_FALSE(std::ifstream(emptyPath).good()) << "an empty image touches no file";

	const base::Image pixel(1, 1, 4, nullptr);
	// A path in a directory that does not exist also gives -1.
	EXPECT_EQ(-1, pixel.savePNG((dir + "/no/such/dir.png").c_str()));
}

// A PNG signature and an IHDR chunk with a valid CRC, for headers no encoder would write
std::string pngHeader(unsigned width, unsigned height, int depth, int colourType) {
	// Writes a big-endian 32-bit field, as PNG stores lengths, sizes and CRCs.
	auto be32 = [](unsigned v) { return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; };
	// The IHDR data is 13 bytes: width, height, depth and colour type, then zero for the
	// compression, filter and interlace methods.
	std::string chunk = "IHDR" + be32(width) + be32(height) + std::string{(char)depth, (char)colourType, 0, 0, 0};
	// The CRC covers the chunk type and data but not the length, so it matches and rejection must
	// come from what the header says.
	const unsigned crc = crc32(0, (const Bytef*)chunk.data(), chunk.size());
	return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(crc);
}

TEST(ImagePNG, MalformedFilesGiveAnEmptyImage) {
	const std::string dir = testing_paths::scratch("image_png_bad");
	std::vector<unsigned char> pixels(16 * 16 * 3, 90);
	const std::string good = dir + "/good.png";
	ASSERT_EQ(0, base::Image(16, 16, 3, pixels.data()).savePNG(good.c_str()));
	const std::string valid = fileBytes(good);

	std::string corrupt = valid;
	// Starts at byte 40, past the 8-byte signature and the 25-byte IHDR chunk, so the header
	// survives and the damage falls in later chunks.
	for(size_t i = 40; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5a;

	const struct {
		const char* label;
		std::string bytes;
		const char* printed;
	} cases[] = {
	    {"empty file", "", "Invalid PNG image\n"},
	    {"short signature", "\x89PNG", "Invalid PNG image\n"},
	    {"wrong signature", "GIF89a-not-a-png-file", "Invalid PNG image\n"},
	    {"signature only", std::string("\x89PNG\r\n\x1a\n", 8), ""},
	    {"truncated data", valid.substr(0, valid.size() / 2), ""},
	    {"corrupt data", corrupt, ""},
	    {"garbage after signature", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\x7f'), ""},
	    {"huge width", pngHeader(0x7fffffff, 4, 8, PNG_COLOR_TYPE_RGB), ""},
	    {"width over the cap", pngHeader(16385, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA), ""},
	    {"zero height", pngHeader(4, 0, 8, PNG_COLOR_TYPE_RGB), ""},
	    {"header without data", pngHeader(4, 4, 8, PNG_COLOR_TYPE_RGB), ""},
	    {"bad depth", pngHeader(4, 4, 3, PNG_COLOR_TYPE_RGB), ""},
	};
	// Only the three cases that fail at the signature print a message; every later failure must
	// load silently as an empty image.
	int n = 0;
	for(const auto& c : cases) {
		const std::string path = dir + "/" + std::to_string(n++) + ".png";
		writeFile(path, c.bytes);
		testing::internal::CaptureStdout();
		const base::Image image = base::Image::loadPNG(path.c_str());
		// printf output waits in the stdio buffer until flushed, and would otherwise miss the
		// capture.
		fflush(stdout);
		EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout()) << c.label;
		EXPECT_EQ(nullptr, image.m_data) << c.label;
		EXPECT_EQ(0, image.m_width) << c.label;
		EXPECT_EQ(0, image.m_bitsPerPixel) << c.label;
	}

	testing::internal::CaptureStdout();
	// A file that does not exist fails silently, unlike one with a wrong signature.
	const base::Image missing = base::Image::loadPNG((dir + "/missing.png").c_str());
	fflush(stdout);
	EXPECT_EQ("", testing::internal::GetCapturedStdout());
	EXPECT_EQ(nullptr, missing.m_data);
	EXPECT_EQ(nullptr, base::Image::loadPNG(dir.c_str()).m_data) << "a directory is no image";
}

TEST(Image, ConstructionCopyAndMoveOwnTheirBuffers) {
	// With null data the buffer is filled with 0xff: 2 * 2 pixels of 4 bytes give 16 such bytes.
	const base::Image white(2, 2, 4, nullptr);
	EXPECT_EQ(32, white.m_bitsPerPixel);
	EXPECT_EQ(std::vector<unsigned char>(16, 0xff), bytesOf(white));

	const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
	base::Image a(2, 1, 3, rgb);
	base::Image copy(a);
	ASSERT_NE(a.m_data, copy.m_data);
	EXPECT_EQ(bytesOf(a), bytesOf(copy));

	// Self-assignment through a reference; the data must come through unchanged.
	base::Image& alias = a;
	a = alias;
	EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 6), bytesOf(a)) << "self-assignment keeps the data";

	// A move hands over the buffer and leaves the source without data.
	base::Image moved(std::move(a));
	EXPECT_EQ(nullptr, a.m_data);
	EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 6), bytesOf(moved));

	base::Image target(1, 1, 1, nullptr);
	target = std::move(moved);
	EXPECT_EQ(nullptr, moved.m_data);
	EXPECT_EQ(2, target.m_width);
	EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 6), bytesOf(target));

	// Move-assigning a default image leaves the target with no data.
	target = base::Image();
	EXPECT_EQ(nullptr, target.m_data);

	const struct {
		int width, height, bytesPerPixel;
	} invalid[] = {{-1, 4, 4}, {4, -1, 4}, {4, 4, -3}, {100000, 100000, 4}, {16385, 1, 1}, {4, 4, 100}};
	// Each refusal prints a message and gives an image with no buffer and zero width.
	for(const auto& c : invalid) {
		testing::internal::CaptureStdout();
		const base::Image image(c.width, c.height, c.bytesPerPixel, nullptr);
		fflush(stdout);
		EXPECT_NE("", testing::internal::GetCapturedStdout());
		EXPECT_EQ(nullptr, image.m_data);
		EXPECT_EQ(0, image.m_width);
	}
}

} // namespace
