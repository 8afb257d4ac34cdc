/*
 * Tests base::DDSImage by building DDS files byte by byte in a scratch directory and loading them.
 * Loading goes through DDSImage::load with stdout captured, so the printed messages can be checked
 * too. The checks cover format codes, image kinds, level sizes and surface order, rejection of
 * malformed or truncated files, zero filling of short data, save round trips and written header
 * fields, flipping, block decompression, and moves. ddsFile builds the header and loadBytes writes
 * and reads a numbered file. levelSizes derives per-face level sizes from the image's format and
 * dimensions. makeImage first loads a probe to learn the total size, then reloads the same header
 * with seeded random data.
 */
#include "base/src/dds.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The header values ddsFile writes. fourCC is four characters or null for uncompressed data. caps2
// selects the kind: in these tests 0x200 gives a six-face cube and 0x200000 a volume.
struct Header {
	uint32_t width, height, depth, mipCount;
	uint32_t pixelFlags;
	const char* fourCC;
	uint32_t bits;
	uint32_t caps2;
};

// Writes v little-endian into four existing bytes of s. It indexes rather than appends, so s must
// already reach offset + 4.
void put32(std::string& s, size_t offset, uint32_t v) {
	for(int i = 0; i < 4; ++i) s[offset + i] = (char)(v >> (8 * i));
}

// "DDS " and a 124-byte header with the fields the reader looks at, then data
std::string ddsFile(const Header& h, const std::string& data = "") {
	// Offsets count from the start of the header, after the four magic bytes. Height is stored
	// before width, and every field not written below stays zero.
	std::string header(124, '\0');
	put32(header, 0, 124);
	put32(header, 8, h.height);
	put32(header, 12, h.width);
	put32(header, 20, h.depth);
	put32(header, 24, h.mipCount);
	put32(header, 72, 32);
	put32(header, 76, h.pixelFlags);
	// With no fourCC these four bytes stay zero, as the uncompressed cases need.
	if(h.fourCC) memcpy(&header[80], h.fourCC, 4);
	put32(header, 84, h.bits);
	put32(header, 108, h.caps2);
	return "DDS " + header + data;
}

// Bytes come from the low byte of a seeded mt19937, so two calls with the same seed give identical
// data. makeImage relies on this to build twin images.
std::string pattern(size_t size, unsigned seed) {
	std::string s(size, '\0');
	std::mt19937 random(seed);
	for(char& c : s) c = (char)(random() & 0xff);
	return s;
}

// Each test gets its own scratch directory. m_files numbers the files loadBytes writes, so no file
// in a test is overwritten.
class DDSTest : public testing::Test {
public:
	void SetUp() override { m_dir = testing_paths::scratch("dds"); }

	base::DDSImage loadBytes(const std::string& bytes, std::string* printed = nullptr) {
		const std::string path = m_dir + "/" + std::to_string(m_files++) + ".dds";
		// The temporary stream is destroyed at the end of this statement, which closes and flushes
		// the file before load opens it.
		std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
		testing::internal::CaptureStdout();
		base::DDSImage image = base::DDSImage::load(path.c_str());
		// Flushes stdout before the capture is read, so buffered output is not lost from the
		// captured text.
		fflush(stdout);
		const std::string out = testing::internal::GetCapturedStdout();
		if(printed) *printed = out;
		return image;
	}

	std::string path(const char* name) const { return m_dir + "/" + name; }

	std::string m_dir;
	int m_files = 0;
};

// Gives one entry per level, from 0 to m_mipmaps inclusive, so m_mipmaps counts the levels after
// the first. Sizes come from the current format and dimensions, not from stored data, so they
// follow the image through decompress.
std::vector<size_t> levelSizes(const base::DDSImage& image) {
	std::vector<size_t> sizes;
	for(int l = 0; l <= image.m_mipmaps; ++l) {
		sizes.push_back(base::DDSImage::levelSize(image.m_format, base::DDSImage::levelDimension(image.m_width, l),
		                                          base::DDSImage::levelDimension(image.m_height, l),
		                                          base::DDSImage::levelDimension(image.m_depth, l)));
	}
	return sizes;
}

// Copies exactly one face's level; the size is per face.
std::string levelBytes(const base::DDSImage& image, int level, int face) {
	const size_t size = levelSizes(image)[level];
	return std::string((const char*)image.getSurface(level, face), size);
}

// Example: the DXT5 case at 256x256 gives 64x64 blocks of 16 bytes, 65536 bytes. The levels from
// 4x4 down to 1x1 each still take one whole block of 16. DXT3 at 13x5 rounds up to 4x2 blocks, 128
// bytes. A mip count of 0 or 1 both give 0 mipmaps. The volume bit wins over the cube bit, and a
// depth field counts only with the volume bit.
TEST_F(DDSTest, MipChainsOfEveryKindHaveTheirLevelSizes) {
	const struct {
		const char* label;
		Header header;
		int format, kind, faces, depth;
		std::vector<size_t> sizes;
		const char* printed;
	} cases[] = {
	    {"dxt5 256",
	     {256, 256, 0, 9, 4, "DXT5", 0, 0},
	     7,
	     0,
	     1,
	     1,
	     {65536, 16384, 4096, 1024, 256, 64, 16, 16, 16},
	     "DDS: 1 surfaces, 8 mipmaps\n"},
	    {"dxt1 cube 64",
	     {64, 64, 0, 7, 4, "DXT1", 0, 0x200},
	     5,
	     1,
	     6,
	     1,
	     {2048, 512, 128, 32, 8, 8, 8},
	     "DDS: 6 surfaces, 6 mipmaps\n"},
	    {"dxt3 13x5", {13, 5, 0, 2, 4, "DXT3", 0, 0}, 6, 0, 1, 1, {128, 32}, "DDS: 1 surfaces, 1 mipmaps\n"},
	    {"ati1 8x8", {8, 8, 0, 4, 4, "ATI1", 0, 0}, 8, 0, 1, 1, {32, 8, 8, 8}, "DDS: 1 surfaces, 3 mipmaps\n"},
	    {"ati2 4x4", {4, 4, 0, 0, 4, "ATI2", 0, 0}, 9, 0, 1, 1, {16}, "DDS: 1 surfaces, 0 mipmaps\n"},
	    {"mip count 1", {4, 4, 0, 1, 0x41, nullptr, 32, 0}, 4, 0, 1, 1, {64}, "DDS: 1 surfaces, 0 mipmaps\n"},
	    {"rgb volume",
	     {4, 2, 4, 3, 0x40, nullptr, 24, 0x200000},
	     3,
	     2,
	     1,
	     4,
	     {96, 12, 3},
	     "DDS: 1 surfaces, 2 mipmaps\n"},
	    {"volume beats cube",
	     {2, 2, 4, 0, 0x40, nullptr, 32, 0x200200},
	     4,
	     2,
	     1,
	     4,
	     {64},
	     "DDS: 1 surfaces, 0 mipmaps\n"},
	    {"volume bit, no depth",
	     {2, 2, 0, 0, 0x20000, nullptr, 8, 0x200000},
	     1,
	     0,
	     1,
	     1,
	     {4},
	     "DDS: 1 surfaces, 0 mipmaps\n"},
	    {"depth field on a flat image",
	     {2, 2, 4, 0, 0x20000, nullptr, 8, 0},
	     1,
	     0,
	     1,
	     1,
	     {4},
	     "DDS: 1 surfaces, 0 mipmaps\n"},
	};
	for(const auto& c : cases) {
		// Every level of every face gets its own byte value so the order can be checked
		std::string data;
		for(int f = 0; f < c.faces; ++f) {
			// File data is face-major: every level of face 0, then every level of face 1, and so
			// on. Each level is filled with f * 16 + l.
			for(size_t l = 0; l < c.sizes.size(); ++l) data += std::string(c.sizes[l], (char)(f * 16 + l));
		}
		std::string printed;
		const base::DDSImage image = loadBytes(ddsFile(c.header, data), &printed);
		EXPECT_EQ(c.printed, printed) << c.label;
		ASSERT_EQ(c.format, image.m_format) << c.label;
		EXPECT_EQ(c.kind, image.m_kind) << c.label;
		EXPECT_EQ(c.faces, image.getFaces()) << c.label;
		EXPECT_EQ(c.depth, image.m_depth) << c.label;
		EXPECT_EQ(c.sizes, levelSizes(image)) << c.label;
		for(int f = 0; f < c.faces; ++f) {
			for(size_t l = 0; l < c.sizes.size(); ++l) {
				EXPECT_EQ(std::string(c.sizes[l], (char)(f * 16 + l)), levelBytes(image, (int)l, f))
				    << c.label << " face " << f << " level " << l;
				// m_surfaces is indexed level-major (l * faces + f), while the file is face-major.
				// The loader therefore reorders the pieces, and getSurface must agree with that
				// layout.
				EXPECT_EQ(image.m_surfaces[l * c.faces + f], image.getSurface((int)l, f));
			}
		}
	}
}

// Across these cases: 8, 24 and 32 bits are accepted whatever the extra flag bits, and 16 bits
// never are. A fourCC is accepted only with flags exactly 4 and in upper case. Format codes 1 to 4
// are also the bytes per pixel that pixelAt uses.
TEST_F(DDSTest, PixelFormatsOutsideTheSubsetGiveAnEmptyImage) {
	const struct {
		uint32_t flags;
		const char* fourCC;
		uint32_t bits;
		int format;
	} cases[] = {
	    {4, "DXT1", 0, 5},         {4, "DXT3", 0, 6},      {4, "DXT5", 0, 7},      {4, "ATI1", 0, 8},
	    {4, "ATI2", 0, 9},         {4, "DXT2", 0, 0},      {4, "dxt1", 0, 0},      {5, "DXT1", 0, 0},
	    {0x41, nullptr, 32, 4},    {0x40, nullptr, 32, 4}, {0x40, nullptr, 24, 3}, {0x20000, nullptr, 8, 1},
	    {0, nullptr, 8, 1},        {0x41, nullptr, 16, 0}, {0x40, nullptr, 16, 0}, {0x41, nullptr, 24, 0},
	    {0x20001, nullptr, 16, 0}, {0, nullptr, 0, 0},
	};
	for(const auto& c : cases) {
		const base::DDSImage image =
		    loadBytes(ddsFile({4, 4, 0, 0, c.flags, c.fourCC, c.bits, 0}, std::string(64, 'x')));
		EXPECT_EQ(c.format, image.m_format)
		    << std::hex << c.flags << " " << (c.fourCC ? c.fourCC : "") << " " << c.bits;
		// A refused format leaves no surfaces allocated.
		if(!c.format) {
			EXPECT_EQ(nullptr, image.m_surfaces);
		}
	}

	// 32-bit files keep their bytes in stored order, whatever the masks say
	std::string bgra = ddsFile({1, 1, 0, 0, 0x41, nullptr, 32, 0}, "\x01\x02\x03\x04");
	// The 4 + skips the magic; these words lie inside the pixel-format block. Changing them must
	// not reorder the stored bytes.
	put32(bgra, 4 + 88, 0xff00);
	put32(bgra, 4 + 96, 0xff0000);
	const base::DDSImage image = loadBytes(bgra);
	ASSERT_EQ(4, image.m_format);
	EXPECT_EQ("\x01\x02\x03\x04", levelBytes(image, 0, 0));
}

// The empty, wrong-magic and magic-only files fail silently, while size and mip-count errors print
// their reason. 0x80000000 is printed unsigned. A 4x4 chain has three levels (4, 2, 1) and 256x1
// has nine. 16384 * 16384 * 16 * 4 bytes is 17179869184, which exceeds 32 bits, so the expected
// message shows the size counted past 32 bits.
TEST_F(DDSTest, MalformedFilesGiveAnEmptyImageAndAMessage) {
	const struct {
		const char* label;
		std::string bytes;
		const char* printed;
	} cases[] = {
	    {"empty file", "", ""},
	    {"wrong magic", "DDS_" + std::string(124, '\0'), ""},
	    {"magic only", "DDS ", ""},
	    {"zero width", ddsFile({0, 4, 0, 0, 0x41, nullptr, 32, 0}), "DDS: invalid size 0x4x1\n"},
	    {"zero height", ddsFile({4, 0, 0, 0, 4, "DXT1", 0, 0}), "DDS: invalid size 4x0x1\n"},
	    {"negative width", ddsFile({0x80000000u, 4, 0, 0, 4, "DXT5", 0, 0}), "DDS: invalid size 2147483648x4x1\n"},
	    {"width over the cap", ddsFile({16385, 4, 0, 0, 0x40, nullptr, 24, 0}), "DDS: invalid size 16385x4x1\n"},
	    {"deep volume", ddsFile({4, 4, 100000, 0, 0x40, nullptr, 24, 0x200000}), "DDS: invalid size 4x4x100000\n"},
	    {"mip count beyond the chain", ddsFile({4, 4, 0, 4, 4, "DXT1", 0, 0}),
	     "DDS: 4 mipmap levels exceed the 3 of a 4x4x1 chain\n"},
	    {"absurd mip count", ddsFile({256, 1, 0, 0xffffffffu, 0x41, nullptr, 32, 0}),
	     "DDS: 4294967295 mipmap levels exceed the 9 of a 256x1x1 chain\n"},
	    {"too many bytes", ddsFile({16384, 16384, 16, 0, 0x41, nullptr, 32, 0x200000}),
	     "DDS: 16384x16384x16 image of 17179869184 bytes is too large\n"},
	};
	for(const auto& c : cases) {
		std::string printed;
		const base::DDSImage image = loadBytes(c.bytes, &printed);
		EXPECT_EQ(0, image.m_format) << c.label;
		EXPECT_EQ(nullptr, image.m_surfaces) << c.label;
		EXPECT_EQ(c.printed, printed) << c.label;
	}

	// A missing file and a directory both give format 0.
	EXPECT_EQ(0, base::DDSImage::load(path("missing.dds").c_str()).m_format);
	EXPECT_EQ(0, base::DDSImage::load(m_dir.c_str()).m_format) << "a directory is no image";
}

TEST_F(DDSTest, ShortFilesAreZeroFilled) {
	std::string printed;
	// The header promises 64 + 16 + 4 bytes; the file has 70
	const base::DDSImage image =
	    loadBytes(ddsFile({4, 4, 0, 3, 0x41, nullptr, 32, 0}, std::string(70, '\x7f')), &printed);
	// The header asks for 3 levels of 64 + 16 + 4 = 84 bytes and the file has 70, so 14 are
	// missing. Level 0 is whole, level 1 gets 6 real bytes and 10 zeros, and level 2 is all zeros.
	ASSERT_EQ(4, image.m_format);
	EXPECT_EQ("DDS: 1 surfaces, 2 mipmaps\nDDS: file ends 14 bytes early, the missing level data is zero\n", printed);
	EXPECT_EQ(std::string(64, '\x7f'), levelBytes(image, 0, 0));
	EXPECT_EQ(std::string(6, '\x7f') + std::string(10, '\0'), levelBytes(image, 1, 0));
	EXPECT_EQ(std::string(4, '\0'), levelBytes(image, 2, 0));

	// A header cut short reads as zeros: no format, an empty image
	EXPECT_EQ(0, loadBytes(ddsFile({4, 4, 0, 0, 0x41, nullptr, 32, 0}).substr(0, 60)).m_format);
}

// Data under half of what the header promises is refused, and half or more is zero-filled. With 64
// bytes promised, 31 is refused and 32 is accepted. The one-face cube holds 2048 of 6 * 2048 =
// 12288 bytes.
TEST_F(DDSTest, FilesFarShorterThanTheirHeaderAreRefused) {
	const struct {
		const char* label;
		std::string bytes;
		int format;
		const char* printed;
	} cases[] = {
	    {"largest picture, no data", ddsFile({16384, 16384, 0, 0, 0x41, nullptr, 32, 0}), 0,
	     "DDS: file holds 0 of the 1073741824 bytes of level data its header promises\n"},
	    {"cube map with one face", ddsFile({64, 64, 0, 0, 4, "DXT1", 0, 0x200}, std::string(2048, 'x')), 0,
	     "DDS: file holds 2048 of the 12288 bytes of level data its header promises\n"},
	    {"one byte under half", ddsFile({4, 4, 0, 0, 0x41, nullptr, 32, 0}, std::string(31, 'x')), 0,
	     "DDS: file holds 31 of the 64 bytes of level data its header promises\n"},
	    {"half", ddsFile({4, 4, 0, 0, 0x41, nullptr, 32, 0}, std::string(32, 'x')), 4,
	     "DDS: 1 surfaces, 0 mipmaps\nDDS: file ends 32 bytes early, the missing level data is zero\n"},
	};
	for(const auto& c : cases) {
		std::string printed;
		const base::DDSImage image = loadBytes(c.bytes, &printed);
		EXPECT_EQ(c.format, image.m_format) << c.label;
		EXPECT_EQ(c.printed, printed) << c.label;
		if(!c.format) {
			EXPECT_EQ(nullptr, image.m_surfaces) << c.label;
		}
	}
}

// Builds an image in memory through the writer's own file. The probe learns the level sizes
// from a file with more data than any of these headers asks for.
base::DDSImage makeImage(DDSTest& test, const Header& header, unsigned seed) {
	// The probe's 65536 zero bytes exceed the data any header here needs. Its printed output is
	// captured and dropped.
	base::DDSImage probe = test.loadBytes(ddsFile(header, std::string(1 << 16, '\0')));
	size_t total = 0;
	for(size_t size : levelSizes(probe)) total += size;
	// levelSizes is per face, so the total is multiplied by the face count.
	return test.loadBytes(ddsFile(header, pattern(total * probe.getFaces(), seed)));
}

TEST_F(DDSTest, WrittenFilesReadBackTheSame) {
	const struct {
		const char* label;
		Header header;
	} cases[] = {
	    {"r8", {5, 3, 0, 3, 0x20000, nullptr, 8, 0}},
	    {"rgb8", {3, 7, 0, 0, 0x40, nullptr, 24, 0}},
	    {"rgba8 cube", {8, 8, 0, 4, 0x41, nullptr, 32, 0x200}},
	    {"rgba8 volume", {4, 4, 8, 4, 0x41, nullptr, 32, 0x200000}},
	    {"dxt1", {16, 8, 0, 5, 4, "DXT1", 0, 0}},
	    {"dxt3 cube", {8, 8, 0, 2, 4, "DXT3", 0, 0x200}},
	    {"dxt5 volume", {8, 8, 4, 4, 4, "DXT5", 0, 0x200000}},
	    {"ati1", {12, 4, 0, 0, 4, "ATI1", 0, 0}},
	    {"ati2", {4, 12, 0, 2, 4, "ATI2", 0, 0}},
	};
	// n seeds each case differently and also names the saved file.
	int n = 0;
	for(const auto& c : cases) {
		const base::DDSImage image = makeImage(*this, c.header, n);
		ASSERT_NE(0, image.m_format) << c.label;
		const std::string file = path(("saved" + std::to_string(n++) + ".dds").c_str());
		ASSERT_TRUE(image.save(file.c_str())) << c.label;
		testing::internal::CaptureStdout();
		const base::DDSImage back = base::DDSImage::load(file.c_str());
		fflush(stdout);
		// The reload's output is discarded; only the reloaded fields and bytes are compared.
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(image.m_format, back.m_format) << c.label;
		EXPECT_EQ(image.m_kind, back.m_kind) << c.label;
		EXPECT_EQ(image.m_width, back.m_width) << c.label;
		EXPECT_EQ(image.m_height, back.m_height) << c.label;
		EXPECT_EQ(image.m_depth, back.m_depth) << c.label;
		ASSERT_EQ(image.m_mipmaps, back.m_mipmaps) << c.label;
		for(int f = 0; f < image.getFaces(); ++f) {
			for(int l = 0; l <= image.m_mipmaps; ++l) {
				EXPECT_EQ(levelBytes(image, l, f), levelBytes(back, l, f)) << c.label;
			}
		}
	}

	// An empty image must not save and must not leave a file behind.
	EXPECT_FALSE(base::DDSImage().save(path("empty.dds").c_str()));
	EXPECT_FALSE(std::ifstream(path("empty.dds")).good());
	const base::DDSImage image = makeImage(*this, {4, 4, 0, 0, 0x41, nullptr, 32, 0}, 1);
	// Saving into a directory that does not exist must report failure.
	EXPECT_FALSE(image.save(path("no/such/dir.dds").c_str()));
}

TEST_F(DDSTest, WrittenHeadersCarryPitchAndFlags) {
	// Saves the image and returns its 124 header bytes with the magic stripped.
	auto header = [&](const Header& h) {
		const base::DDSImage image = makeImage(*this, h, 3);
		const std::string file = path("header.dds");
		EXPECT_TRUE(image.save(file.c_str()));
		std::ifstream in(file, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).substr(4, 124);
	};
	// Reads a little-endian word, mirroring put32.
	auto field = [](const std::string& h, size_t offset) {
		uint32_t v = 0;
		for(int i = 0; i < 4; ++i) v |= (uint32_t)(unsigned char)h[offset + i] << (8 * i);
		return v;
	};
	// The pitch field holds an uncompressed row pitch rounded up to four bytes: 3 pixels * 3 bytes
	// = 9 becomes 12. For compressed data it holds the level-0 byte size: DXT1 at 8x8 is 2 * 2
	// blocks * 8 = 32. The mip field is 0 without mipmaps and otherwise the level count.
	const struct {
		Header header;
		uint32_t flags, pitch, depth, mips, caps, caps2;
	} cases[] = {
	    {{3, 2, 0, 0, 0x40, nullptr, 24, 0}, 0x100f, 12, 0, 0, 0x1000, 0},
	    {{5, 2, 0, 0, 0x41, nullptr, 32, 0}, 0x100f, 20, 0, 0, 0x1000, 0},
	    {{8, 8, 0, 4, 4, "DXT1", 0, 0x200}, 0xa1007, 32, 0, 4, 0x401008, 0x200},
	    // A compressed volume's linear size is its whole level 0, every slice included
	    {{8, 4, 2, 0, 4, "DXT5", 0, 0x200000}, 0x881007, 64, 2, 0, 0x1000, 0x200000},
	    {{4, 4, 3, 2, 4, "ATI1", 0, 0x200000}, 0x8a1007, 24, 3, 2, 0x401008, 0x200000},
	};
	for(const auto& c : cases) {
		const std::string h = header(c.header);
		EXPECT_EQ(124u, field(h, 0));
		EXPECT_EQ(c.flags, field(h, 4));
		EXPECT_EQ(c.pitch, field(h, 16));
		EXPECT_EQ(c.depth, field(h, 20));
		EXPECT_EQ(c.mips, field(h, 24));
		EXPECT_EQ(c.caps, field(h, 104));
		EXPECT_EQ(c.caps2, field(h, 108));
	}
}

// Pixel (x, y) of slice z of a decompressed level
std::string pixelAt(const base::DDSImage& image, int level, int face, int x, int y, int z = 0) {
	const int w = base::DDSImage::levelDimension(image.m_width, level);
	const int h = base::DDSImage::levelDimension(image.m_height, level);
	const size_t offset = (((size_t)z * h + y) * w + x) * image.m_format;
	return std::string((const char*)image.getSurface(level, face) + offset, image.m_format);
}

TEST_F(DDSTest, FlipMirrorsEveryFormatRowForRow) {
	// Flipping block data must give the same pixels as decoding first and mirroring after,
	// also when the width is not a multiple of the block size
	const struct {
		Header header;
	} cases[] = {
	    {{8, 8, 0, 0, 4, "DXT1", 0, 0}},
	    {{6, 8, 0, 0, 4, "DXT1", 0, 0}},
	    {{13, 4, 0, 0, 4, "DXT3", 0, 0}},
	    {{3, 12, 0, 0, 4, "DXT5", 0, 0}},
	    {{8, 8, 2, 0, 4, "DXT5", 0, 0x200000}},
	    {{10, 8, 0, 0, 4, "ATI1", 0, 0}},
	    {{4, 16, 0, 0, 4, "ATI2", 0, 0}},
	    {{5, 3, 0, 0, 0x20000, nullptr, 8, 0}},
	    {{7, 5, 3, 0, 0x41, nullptr, 32, 0x200000}},
	};
	int seed = 10;
	for(const auto& c : cases) {
		base::DDSImage flipped = makeImage(*this, c.header, seed);
		// Uses the same seed as the line above before incrementing, so both images start
		// identical.
		base::DDSImage plain = makeImage(*this, c.header, seed++);
		flipped.flip();
		flipped.decompress();
		plain.decompress();
		const int w = plain.m_width, h = plain.m_height;
		for(int z = 0; z < plain.m_depth; ++z) {
			for(int y = 0; y < h; ++y) {
				for(int x = 0; x < w; ++x) {
					// Row y of the plain image must equal row h - 1 - y of the flipped one within
					// the same slice. The flip mirrors rows, not slice order.
					ASSERT_EQ(pixelAt(plain, 0, 0, x, y, z), pixelAt(flipped, 0, 0, x, h - 1 - y, z))
					    << c.header.width << "x" << c.header.height << " at " << x << "," << y << "," << z;
				}
			}
		}
	}
}

TEST_F(DDSTest, FlipTwiceRestoresAndTradesCubeFaces) {
	const Header headers[] = {
	    {16, 16, 0, 5, 4, "DXT1", 0, 0x200},    {8, 8, 0, 4, 4, "DXT3", 0, 0},
	    {12, 8, 0, 2, 4, "DXT5", 0, 0},         {8, 4, 0, 3, 4, "ATI1", 0, 0},
	    {8, 8, 0, 4, 4, "ATI2", 0, 0x200},      {5, 7, 3, 3, 0x40, nullptr, 24, 0x200000},
	    {4, 4, 0, 3, 0x41, nullptr, 32, 0x200},
	};
	int seed = 50;
	for(const Header& header : headers) {
		base::DDSImage image = makeImage(*this, header, seed);
		// Same seed as image, so original keeps the unflipped bytes for comparison.
		const base::DDSImage original = makeImage(*this, header, seed++);
		image.flip();
		if(image.m_kind == base::DDSImage::CUBE) {
			// The smallest levels are not flipped in place, so faces 2 and 3 arrive as they were
			const int last = image.m_mipmaps;
			EXPECT_EQ(levelBytes(original, last, 3), levelBytes(image, last, 2));
			EXPECT_EQ(levelBytes(original, last, 2), levelBytes(image, last, 3));
		}
		// A second flip must restore every level of every face, the swapped cube faces included.
		image.flip();
		for(int f = 0; f < image.getFaces(); ++f) {
			for(int l = 0; l <= image.m_mipmaps; ++l) EXPECT_EQ(levelBytes(original, l, f), levelBytes(image, l, f));
		}
	}
}

// Builds raw bytes from small ints; each value is narrowed to a char.
std::string block(std::initializer_list<int> bytes) {
	std::string s;
	for(int b : bytes) s += (char)b;
	return s;
}

// The index byte 0xe4 gives pixels 0 to 3 the codes 0 to 3. In DXT1, 0xf800 is pure red and 0x001f
// pure blue, so the thirds are 170 and 85. With 0x0821, each field is 1: five bits expand to 8 and
// six bits to 4. For DXT5 alpha with 200 over 100, index 2 gives (6 * 200 + 100) / 7 = 185 and
// index 7 gives 800 / 7 = 114. In the ATI1 four-value mode, index 6 would give 0 and index 7 gives
// 255.
TEST_F(DDSTest, DecompressFollowsTheBlockRules) {
	const struct {
		const char* label;
		const char* fourCC;
		std::string data;
		int format;
		std::vector<std::string> firstRow; // pixels (0..3, 0)
	} cases[] = {
	    // Red and blue end points, four-colour mode: thirds rounded down
	    {"dxt1 four",
	     "DXT1",
	     block({0x00, 0xf8, 0x1f, 0x00, 0xe4, 0, 0, 0}),
	     3,
	     {block({255, 0, 0}), block({0, 0, 255}), block({170, 0, 85}), block({85, 0, 170})}},
	    // c0 <= c1: the midpoint and black
	    {"dxt1 three",
	     "DXT1",
	     block({0x1f, 0x00, 0x00, 0xf8, 0xe4, 0, 0, 0}),
	     3,
	     {block({0, 0, 255}), block({255, 0, 0}), block({127, 0, 127}), block({0, 0, 0})}},
	    // One step of each 5- and 6-bit field
	    {"dxt1 expansion",
	     "DXT1",
	     block({0x21, 0x08, 0, 0, 0, 0, 0, 0}),
	     3,
	     {block({8, 4, 8}), block({8, 4, 8}), block({8, 4, 8}), block({8, 4, 8})}},
	    {"dxt3",
	     "DXT3",
	     block({0x21, 0xf3, 0, 0, 0, 0, 0, 0, 0x00, 0xf8, 0x1f, 0x00, 0xe4, 0, 0, 0}),
	     4,
	     {block({255, 0, 0, 17}), block({0, 0, 255, 34}), block({170, 0, 85, 51}), block({85, 0, 170, 255})}},
	    // The colour part of DXT3/5 never uses the three-colour mode
	    {"dxt5",
	     "DXT5",
	     block({200, 100, 0x90, 0x0e, 0, 0, 0, 0, 0x1f, 0x00, 0x00, 0xf8, 0xe4, 0, 0, 0}),
	     4,
	     {block({0, 0, 255, 200}), block({255, 0, 0, 185}), block({85, 0, 170, 185}), block({170, 0, 85, 114})}},
	    {"ati1 six",
	     "ATI1",
	     block({200, 100, 0x90, 0x0e, 0, 0, 0, 0}),
	     1,
	     {block({200}), block({185}), block({185}), block({114})}},
	    {"ati1 four",
	     "ATI1",
	     block({100, 200, 0xd1, 0x0b, 0, 0, 0, 0}),
	     1,
	     {block({200}), block({120}), block({255}), block({180})}},
	    {"ati2",
	     "ATI2",
	     block({10, 20, 0x01, 0, 0, 0, 0, 0, 30, 40, 0, 0, 0, 0, 0, 0}),
	     2,
	     {block({20, 30}), block({10, 30}), block({10, 30}), block({10, 30})}},
	};
	for(const auto& c : cases) {
		base::DDSImage image = loadBytes(ddsFile({4, 4, 0, 0, 4, c.fourCC, 0, 0}, c.data));
		image.decompress();
		ASSERT_EQ(c.format, image.m_format) << c.label;
		// Only the first row is checked. Each case's indices for the other rows are zero.
		for(int x = 0; x < 4; ++x) EXPECT_EQ(c.firstRow[x], pixelAt(image, 0, 0, x, 0)) << c.label << " pixel " << x;
	}
}

// After decompression, DXT1 becomes 3 bytes per pixel, so the 8x6 levels are 144, 36, 6 and 3
// bytes. ATI2 becomes 2 bytes per pixel: 6 * 5 * 3 slices * 2 = 180. Data that is already
// uncompressed keeps its format and bytes.
TEST_F(DDSTest, DecompressKeepsEveryLevelAndFace) {
	base::DDSImage image = makeImage(*this, {8, 6, 0, 4, 4, "DXT1", 0, 0x200}, 7);
	image.decompress();
	ASSERT_EQ(3, image.m_format);
	EXPECT_EQ((std::vector<size_t>{144, 36, 6, 3}), levelSizes(image));

	base::DDSImage volume = makeImage(*this, {6, 5, 3, 0, 4, "ATI2", 0, 0x200000}, 8);
	volume.decompress();
	EXPECT_EQ(2, volume.m_format);
	EXPECT_EQ((std::vector<size_t>{180}), levelSizes(volume));

	base::DDSImage plain = makeImage(*this, {4, 4, 0, 0, 0x40, nullptr, 24, 0}, 9);
	const std::string before = levelBytes(plain, 0, 0);
	plain.decompress();
	EXPECT_EQ(3, plain.m_format);
	EXPECT_EQ(before, levelBytes(plain, 0, 0));
}

// A move hands the surface pointer to the target and leaves the source empty, with format 0 and no
// surfaces. clear empties an image the same way.
TEST_F(DDSTest, MovesHandOverTheLevels) {
	base::DDSImage image = makeImage(*this, {4, 4, 0, 3, 4, "DXT5", 0, 0}, 4);
	unsigned char** surfaces = image.m_surfaces;
	base::DDSImage moved(std::move(image));
	EXPECT_EQ(0, image.m_format);
	EXPECT_EQ(nullptr, image.m_surfaces);
	EXPECT_EQ(surfaces, moved.m_surfaces);
	base::DDSImage target;
	target = std::move(moved);
	EXPECT_EQ(7, target.m_format);
	EXPECT_EQ(2, target.m_mipmaps);
	target.clear();
	EXPECT_EQ(0, target.m_format);
	EXPECT_EQ(nullptr, target.m_surfaces);
}

} // namespace
