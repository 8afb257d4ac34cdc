/*
 * Reads and writes DDS textures as a table of malloc'd buffers, one per face and mipmap level,
 * indexed level * faces + face, while the file holds each face's whole chain in turn. The integer
 * format is bytes per pixel for 1 to 4 and selects a 4×4 block codec for 5 to 9 in fourCCs order.
 * levelSize turns the format into buffer sizes for every method. read checks the header, the
 * dimensions, the mipmap count and the file length before allocating; flip and decompress then
 * rewrite the buffers in place. clear frees them using the current kind and mipmap count, and
 * format 0 marks an image as empty.
 */
#include "base/src/dds.h"
#include "base/src/file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace base {

namespace {
	// Largest total of level bytes accepted from a file header
	const size_t MAX_BYTES = size_t(1) << 30;

	// Pixel format flags of the file header
	const uint32_t FOURCC = 0x4;
	// RGBA is RGB with the 0x1 bit also set; read compares flags for equality, so any extra bit
	// defeats the match.
	const uint32_t RGB = 0x40;
	const uint32_t RGBA = 0x41;
	const uint32_t CAPS2_CUBE = 0x200;
	const uint32_t CAPS2_VOLUME = 0x200000;

	// Assembles the value byte by byte, so the result depends on neither the host byte order nor
	// alignment.
	uint32_t le32(const unsigned char* p) {
		return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
	}

	void put32(unsigned char* p, uint32_t v) {
		p[0] = (unsigned char)v;
		p[1] = (unsigned char)(v >> 8);
		p[2] = (unsigned char)(v >> 16);
		p[3] = (unsigned char)(v >> 24);
	}

	const char* const fourCCs[] = {"DXT1", "DXT3", "DXT5", "ATI1", "ATI2"};

	// Formats 5 and 8 have one 8-byte half per block; 6, 7 and 9 carry a second one.
	size_t blockBytes(int format) { return format == 5 || format == 8 ? 8 : 16; }

	int chainLength(int width, int height, int depth) {
		int largest = width > height ? width : height;
		if(depth > largest) largest = depth;
		// Counts levels down to 1 along the largest side: 256×64×1 halves 256 eight times, giving
		// 9.
		int levels = 1;
		while(largest > 1) {
			largest >>= 1;
			++levels;
		}
		return levels;
	}

	// Reverses the four 12-bit rows of the 48-bit index field of an alpha or RGTC block
	void flipAlphaIndices(unsigned char* block) {
		uint64_t bits = 0;
		// Bytes 2 to 7 are read little-endian, four 3-bit indices per 12-bit row, and the two
		// end-point bytes are left alone.
		for(int i = 0; i < 6; ++i) bits |= (uint64_t)block[2 + i] << (8 * i);
		uint64_t flipped = 0;
		for(int row = 0; row < 4; ++row) flipped |= ((bits >> (12 * row)) & 0xfff) << (12 * (3 - row));
		for(int i = 0; i < 6; ++i) block[2 + i] = (unsigned char)(flipped >> (8 * i));
	}

	// One row of colour indices per byte
	void flipColourIndices(unsigned char* block) {
		// Bytes 4 to 7 hold rows 0 to 3, so swapping 4 with 7 and 5 with 6 mirrors the block, and
		// the end points in bytes 0 to 3 stay.
		unsigned char t = block[4];
		block[4] = block[7];
		block[7] = t;
		t = block[5];
		block[5] = block[6];
		block[6] = t;
	}

	void flipBlock(int format, unsigned char* block) {
		switch(format) {
			case 5:
				flipColourIndices(block);
				break;
			case 6:
				// Format 6 stores explicit alpha as two bytes per row in its first half; swapping
				// pairs 0-1 with 6-7 and 2-3 with 4-5 reverses those rows.
				for(int i = 0; i < 2; ++i) {
					unsigned char a = block[i * 2], b = block[i * 2 + 1];
					block[i * 2] = block[6 - i * 2];
					block[i * 2 + 1] = block[7 - i * 2];
					block[6 - i * 2] = a;
					block[7 - i * 2] = b;
				}
				flipColourIndices(block + 8);
				break;
			case 7:
				flipAlphaIndices(block);
				flipColourIndices(block + 8);
				break;
			case 8:
				flipAlphaIndices(block);
				break;
			case 9:
				flipAlphaIndices(block);
				flipAlphaIndices(block + 8);
				break;
		}
	}

	// Published S3TC colour block: two RGB565 end points and 2-bit indices
	void decodeColourBlock(const unsigned char* block, bool threeColourMode, unsigned char out[16][4]) {
		const unsigned c0 = block[0] | block[1] << 8;
		const unsigned c1 = block[2] | block[3] << 8;
		unsigned palette[4][3];
		const unsigned ends[2] = {c0, c1};
		for(int i = 0; i < 2; ++i) {
			// Stretches each field to 0..255: a 5-bit 31 gives 255, and 16 gives 4080 / 31 = 131.
			palette[i][0] = ((ends[i] >> 11) & 31) * 255 / 31;
			palette[i][1] = ((ends[i] >> 5) & 63) * 255 / 63;
			palette[i][2] = (ends[i] & 31) * 255 / 31;
		}
		// c0 > c1 compares the raw 16-bit values. Only format 5 passes true and may get three
		// colours plus black; 6 and 7 always decode four.
		const bool four = !threeColourMode || c0 > c1;
		for(int c = 0; c < 3; ++c) {
			if(four) {
				palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
				palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
			} else {
				palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
				palette[3][c] = 0;
			}
		}
		const uint32_t indices = le32(block + 4);
		for(int p = 0; p < 16; ++p) {
			const unsigned index = (indices >> (2 * p)) & 3;
			// Alpha is never written here; channel 3 keeps what the caller put there.
			for(int c = 0; c < 3; ++c) out[p][c] = (unsigned char)palette[index][c];
		}
	}

	// Published 8-byte alpha block (DXT5 alpha, RGTC channels): two end points, 3-bit indices
	void decodeAlphaBlock(const unsigned char* block, unsigned char out[16][4], int channel) {
		const unsigned a0 = block[0], a1 = block[1];
		unsigned values[8] = {a0, a1};
		if(a0 > a1) {
			// With a0 70 and a1 0 the table is 70, 0, 60, 50, 40, 30, 20, 10. Otherwise there are
			// four steps plus a fixed 0 and 255.
			for(int i = 1; i <= 6; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
		} else {
			for(int i = 1; i <= 4; ++i) values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
			values[6] = 0;
			values[7] = 255;
		}
		uint64_t bits = 0;
		for(int i = 0; i < 6; ++i) bits |= (uint64_t)block[2 + i] << (8 * i);
		// Pixel p, counted row by row from the top-left, takes the 3 bits at 3p.
		for(int p = 0; p < 16; ++p) out[p][channel] = (unsigned char)values[(bits >> (3 * p)) & 7];
	}

	void decodeBlock(int format, const unsigned char* block, unsigned char out[16][4]) {
		switch(format) {
			case 5:
				decodeColourBlock(block, true, out);
				break;
			case 6:
				decodeColourBlock(block + 8, false, out);
				// Two pixels per byte, low nibble first; multiplying by 17 stretches 0..15 to
				// 0..255.
				for(int p = 0; p < 16; ++p) out[p][3] = (unsigned char)(((block[p / 2] >> (4 * (p & 1))) & 15) * 17);
				break;
			case 7:
				decodeColourBlock(block + 8, false, out);
				decodeAlphaBlock(block, out, 3);
				break;
			case 8:
				decodeAlphaBlock(block, out, 0);
				break;
			case 9:
				decodeAlphaBlock(block, out, 0);
				decodeAlphaBlock(block + 8, out, 1);
				break;
		}
	}

	// The channel count of decoded pixels doubles as the uncompressed format number and matches
	// the channels decodeBlock fills for each format.
	int decompressedFormat(int format) {
		switch(format) {
			case 5:
				return 3;
			case 6:
			case 7:
				return 4;
			case 8:
				return 1;
			case 9:
				return 2;
		}
		return format;
	}
} // namespace

DDSImage::DDSImage() : m_format(0), m_kind(0), m_mipmaps(0), m_width(0), m_height(0), m_depth(0), m_surfaces(nullptr) {}

// Starting from the default state means the move assignment's clear finds nothing to free.
DDSImage::DDSImage(DDSImage&& other) noexcept : DDSImage() { *this = static_cast<DDSImage&&>(other); }

DDSImage& DDSImage::operator=(DDSImage&& other) noexcept {
	if(&other == this) return *this;
	// clear must run before m_kind and m_mipmaps are overwritten, because it needs the old counts
	// to reach every level.
	clear();
	m_format = other.m_format;
	m_kind = other.m_kind;
	m_mipmaps = other.m_mipmaps;
	m_width = other.m_width;
	m_height = other.m_height;
	m_depth = other.m_depth;
	m_surfaces = other.m_surfaces;
	// Nulling other's table keeps a later clear of other from freeing buffers this image now owns.
	other.m_format = 0;
	other.m_surfaces = nullptr;
	return *this;
}

void DDSImage::clear() {
	if(m_surfaces) {
		const int count = (m_mipmaps + 1) * getFaces();
		// read allocates the table zeroed, so unfilled entries are null, and free ignores null.
		for(int i = 0; i < count; ++i) free(m_surfaces[i]);
		free(m_surfaces);
	}
	m_surfaces = nullptr;
	m_format = 0;
}

int DDSImage::levelDimension(int size, int level) {
	// Shifting an int by 31 or more is undefined, so the shift is skipped. 100 is 12 at level 3,
	// and at level 7 the shift gives 0, which becomes 1.
	if(level >= 31) return 1;
	const int s = size >> level;
	return s < 1 ? 1 : s;
}

size_t DDSImage::levelSize(int format, int width, int height, int depth) {
	const size_t w = width < 1 ? 1 : width;
	const size_t h = height < 1 ? 1 : height;
	const size_t d = depth < 1 ? 1 : depth;
	// Sides round up to whole blocks: format 5 at 5×3×1 is 2 × 1 × 1 × 8 = 16 bytes.
	if(format >= 5 && format <= 9) return ((w + 3) / 4) * ((h + 3) / 4) * d * blockBytes(format);
	return (size_t)(format < 0 ? 0 : format) * w * h * d;
}

DDSImage DDSImage::load(const char* path) {
	// A failed open gives the same empty result, format 0, as a file that read refuses.
	FILE* file = openRegularFile(path, "rb");
	if(!file) return DDSImage();
	DDSImage image = read(file);
	fclose(file);
	return image;
}

DDSImage DDSImage::read(FILE* file) {
	DDSImage image;
	unsigned char magic[4];
	if(fread(magic, 1, 4, file) != 4 || memcmp(magic, "DDS ", 4) != 0) return image;
	unsigned char header[124] = {};
	if(fread(header, 1, sizeof(header), file) < sizeof(header)) {
		// Missing header bytes count as zero
	}

	const uint32_t caps2 = le32(header + 108);
	const uint32_t depthField = le32(header + 20);
	int kind = FLAT;
	if(caps2 & CAPS2_CUBE) kind = CUBE;
	// A volume flag with zero depth leaves the image flat. The volume test runs after the cube
	// test, so a file flagged as both is read as a volume.
	if((caps2 & CAPS2_VOLUME) && depthField != 0) kind = VOLUME;

	int format = 0;
	const uint32_t flags = le32(header + 76);
	const uint32_t bits = le32(header + 84);
	// An unknown fourCC leaves format 0 and the file is refused; any other flags with 8 bits per
	// pixel become format 1.
	if(flags == FOURCC) {
		for(int i = 0; i < 5; ++i) {
			if(memcmp(header + 80, fourCCs[i], 4) == 0) format = 5 + i;
		}
	} else if((flags == RGBA || flags == RGB) && bits == 32) {
		format = 4;
	} else if(flags == RGB && bits == 24) {
		format = 3;
	} else if(bits == 8) {
		format = 1;
	}
	if(!format) return image;

	const uint32_t width = le32(header + 12);
	const uint32_t height = le32(header + 8);
	// Only a volume has slices. A stray depth on a flat image or a cube map would make every
	// level read that many times its bytes and push the later levels off their data.
	uint32_t depth = kind == VOLUME ? depthField : 1;
	// A depth with the top bit set is negative after this cast and, like 0, becomes 1.
	if((int32_t)depth <= 0) depth = 1;
	if(width < 1 || height < 1 || width > (uint32_t)MAX_SIZE || height > (uint32_t)MAX_SIZE ||
	   depth > (uint32_t)MAX_SIZE) {
		printf("DDS: invalid size %ux%ux%u\n", (unsigned)width, (unsigned)height, (unsigned)depth);
		return image;
	}
	const uint32_t mipCount = le32(header + 24);
	const int chain = chainLength((int)width, (int)height, (int)depth);
	if(mipCount > (uint32_t)chain) {
		printf("DDS: %u mipmap levels exceed the %d of a %ux%ux%u chain\n", (unsigned)mipCount, chain, (unsigned)width,
		       (unsigned)height, (unsigned)depth);
		return image;
	}
	// A header count of 0 means the top level alone.
	const int levels = mipCount == 0 ? 1 : (int)mipCount;
	const int faces = kind == CUBE ? 6 : 1;

	// Summed before any allocation: a 512×512 format-5 image with 10 levels comes to 174776 bytes.
	size_t total = 0;
	for(int l = 0; l < levels; ++l) {
		total +=
		    faces * levelSize(format, levelDimension(width, l), levelDimension(height, l), levelDimension(depth, l));
	}
	if(total > MAX_BYTES) {
		printf("DDS: %ux%ux%u image of %zu bytes is too large\n", (unsigned)width, (unsigned)height, (unsigned)depth,
		       total);
		return image;
	}

	// Memory must follow the file, not the header: a file that holds less than half of what
	// its header promises is refused (a header alone can promise a gigabyte), while one that
	// is only short is zero-filled below
	const int64_t available = remainingBytes(file);
	if(available < 0) {
		printf("DDS: the level data cannot be measured\n");
		return image;
	}
	// total - total / 2 rounds the half up, so 1001 promised bytes need at least 501 present.
	if((uint64_t)available < total - total / 2) {
		printf("DDS: file holds %lld of the %zu bytes of level data its header promises\n", (long long)available,
		       total);
		return image;
	}

	image.m_surfaces = (unsigned char**)calloc((size_t)faces * levels, sizeof(unsigned char*));
	if(!image.m_surfaces) return image;
	image.m_format = format;
	image.m_kind = kind;
	image.m_mipmaps = levels - 1;
	image.m_width = (int)width;
	image.m_height = (int)height;
	image.m_depth = (int)depth;
	printf("DDS: %d surfaces, %d mipmaps\n", faces, image.m_mipmaps);

	size_t missing = 0;
	// Cube face 1 at level 2 lands at 2 × 6 + 1 = 13 although the file stores it before any level
	// of face 2.
	for(int f = 0; f < faces; ++f) {
		for(int l = 0; l < levels; ++l) {
			const size_t size =
			    levelSize(format, levelDimension(width, l), levelDimension(height, l), levelDimension(depth, l));
			unsigned char* buffer = (unsigned char*)malloc(size);
			if(!buffer) {
				printf("DDS: out of memory for a level of %zu bytes\n", size);
				image.clear();
				return image;
			}
			const size_t got = fread(buffer, 1, size, file);
			if(got < size) {
				// Once the file ends, every later fread returns 0, so the remaining levels are
				// zero-filled too.
				memset(buffer + got, 0, size - got);
				missing += size - got;
			}
			image.m_surfaces[l * faces + f] = buffer;
		}
	}
	if(missing) printf("DDS: file ends %zu bytes early, the missing level data is zero\n", missing);
	return image;
}

bool DDSImage::save(const char* path) const {
	if(!m_format || !m_surfaces) return false;
	const bool compressed = isCompressed();
	const bool mipmapped = m_mipmaps > 0;
	unsigned char header[124] = {};
	put32(header + 0, 124);
	uint32_t flags = 0x1007 | (compressed ? 0x80000 : 0x8);
	if(m_kind == VOLUME) flags |= 0x800000;
	if(mipmapped) flags |= 0x20000;
	put32(header + 4, flags);
	put32(header + 8, m_height);
	put32(header + 12, m_width);
	// Compressed images record the top level's byte size. Otherwise the row pitch is rounded up to
	// 4 bytes: width 5 at 3 bytes per pixel gives (120 + 31) >> 3 = 18, masked to 16.
	if(compressed)
		put32(header + 16, (uint32_t)levelSize(m_format, m_width, m_height, m_depth));
	else
		put32(header + 16, (uint32_t)(((m_width * m_format * 8 + 31) >> 3) & ~3));
	if(m_kind == VOLUME) put32(header + 20, m_depth);
	// The count includes the top level and is written only when there is more than one level.
	if(mipmapped) put32(header + 24, m_mipmaps + 1);
	put32(header + 72, 32);
	switch(m_format) {
		case 1:
			put32(header + 76, 0x20000);
			put32(header + 84, 8);
			put32(header + 88, 0xff);
			break;
		case 2:
			put32(header + 76, 0x20001);
			put32(header + 84, 16);
			put32(header + 88, 0xff);
			put32(header + 100, 0xff00);
			break;
		case 3:
		case 4:
			put32(header + 76, m_format == 4 ? RGBA : RGB);
			put32(header + 84, m_format * 8);
			put32(header + 88, 0xff0000);
			put32(header + 92, 0xff00);
			put32(header + 96, 0xff);
			if(m_format == 4) put32(header + 100, 0xff000000);
			break;
		case 5:
		case 6:
		case 7:
		case 8:
		case 9:
			put32(header + 76, FOURCC);
			memcpy(header + 80, fourCCs[m_format - 5], 4);
			break;
	}
	uint32_t caps = 0x1000;
	if(m_kind == CUBE) caps |= 0x8;
	if(mipmapped) caps |= 0x400008;
	put32(header + 104, caps);
	put32(header + 108, m_kind == CUBE ? CAPS2_CUBE : m_kind == VOLUME ? CAPS2_VOLUME : 0);

	FILE* file = fopen(path, "wb");
	if(!file) return false;
	// Levels go out face by face in the order read takes them, and the first failed write ends the
	// loop.
	bool ok = fwrite("DDS ", 1, 4, file) == 4 && fwrite(header, 1, sizeof(header), file) == sizeof(header);
	const int faces = getFaces();
	for(int f = 0; f < faces && ok; ++f) {
		for(int l = 0; l <= m_mipmaps && ok; ++l) {
			const size_t size = levelSize(m_format, levelDimension(m_width, l), levelDimension(m_height, l),
			                              levelDimension(m_depth, l));
			ok = fwrite(m_surfaces[l * faces + f], 1, size, file) == size;
		}
	}
	// Buffered data can fail to reach the file only at close, so fclose counts towards the result.
	return fclose(file) == 0 && ok;
}

void DDSImage::flip() {
	if(!m_format || !m_surfaces) return;
	const int faces = getFaces();
	for(int l = 0; l <= m_mipmaps; ++l) {
		const int w = levelDimension(m_width, l);
		const int h = levelDimension(m_height, l);
		const int d = levelDimension(m_depth, l);
		for(int f = 0; f < faces; ++f) {
			unsigned char* level = m_surfaces[l * faces + f];
			if(!isCompressed()) {
				// Rows are w × format bytes with no padding; with an odd height the middle row
				// stays in place.
				const size_t row = (size_t)w * m_format;
				unsigned char* temp = (unsigned char*)malloc(row);
				if(!temp) return;
				for(int z = 0; z < d; ++z) {
					unsigned char* slice = level + row * h * z;
					for(int j = 0; j < h / 2; ++j) {
						memcpy(temp, slice + row * j, row);
						memcpy(slice + row * j, slice + row * (h - 1 - j), row);
						memcpy(slice + row * (h - 1 - j), temp, row);
					}
				}
				free(temp);
				continue;
			}
			// Levels lower than one block row stay as they are. A block row holds every
			// block of the row, partial ones included.
			if(h < 4) continue;
			const size_t block = blockBytes(m_format);
			// A block row spans every block across, and slice counts block rows rounded up, so
			// each depth slice starts after the previous one's last partial row.
			const size_t row = (size_t)((w + 3) / 4) * block;
			const int blockRows = h / 4;
			const size_t slice = row * ((h + 3) / 4);
			unsigned char* temp = (unsigned char*)malloc(row);
			if(!temp) return;
			for(int z = 0; z < d; ++z) {
				unsigned char* base = level + slice * z;
				// For h = 16 there are four block rows: rows 0 and 3 trade places, then rows 1 and
				// 2, and the loop below reverses each block's own pixel rows.
				for(int k = 0; k < blockRows / 2; ++k) {
					memcpy(temp, base + row * k, row);
					memcpy(base + row * k, base + row * (blockRows - 1 - k), row);
					memcpy(base + row * (blockRows - 1 - k), temp, row);
				}
				for(int k = 0; k < blockRows; ++k) {
					for(size_t b = 0; b < row; b += block) flipBlock(m_format, base + row * k + b);
				}
			}
			free(temp);
		}
		// Faces 2 and 3 trade pointers after every face of the level is flipped.
		if(m_kind == CUBE) {
			unsigned char* t = m_surfaces[l * faces + 2];
			m_surfaces[l * faces + 2] = m_surfaces[l * faces + 3];
			m_surfaces[l * faces + 3] = t;
		}
	}
}

void DDSImage::decompress() {
	if(!isCompressed() || !m_surfaces) return;
	const int target = decompressedFormat(m_format);
	const int faces = getFaces();
	const size_t block = blockBytes(m_format);
	for(int l = 0; l <= m_mipmaps; ++l) {
		const int w = levelDimension(m_width, l);
		const int h = levelDimension(m_height, l);
		const int d = levelDimension(m_depth, l);
		const int blocksWide = (w + 3) / 4;
		const int blocksHigh = (h + 3) / 4;
		for(int f = 0; f < faces; ++f) {
			const unsigned char* source = m_surfaces[l * faces + f];
			// The compressed buffer is freed only after its level is fully decoded into this new
			// one.
			unsigned char* pixels = (unsigned char*)malloc(levelSize(target, w, h, d));
			if(!pixels) {
				// Half-converted levels would be read with the wrong format
				printf("DDS: out of memory while decompressing\n");
				clear();
				return;
			}
			for(int z = 0; z < d; ++z) {
				unsigned char* slice = pixels + (size_t)w * h * target * z;
				// Blocks are read in file order, row by row and slice by slice, so source moves on
				// one block per step.
				for(int by = 0; by < blocksHigh; ++by) {
					for(int bx = 0; bx < blocksWide; ++bx) {
						unsigned char decoded[16][4] = {};
						decodeBlock(m_format, source, decoded);
						source += block;
						// The bounds clip blocks at the right and lower edges: width 6 gives two
						// blocks across, and the second writes only its first two columns.
						for(int y = 0; y < 4 && by * 4 + y < h; ++y) {
							for(int x = 0; x < 4 && bx * 4 + x < w; ++x) {
								unsigned char* out = slice + ((size_t)(by * 4 + y) * w + bx * 4 + x) * target;
								memcpy(out, decoded[y * 4 + x], target);
							}
						}
					}
				}
			}
			free(m_surfaces[l * faces + f]);
			m_surfaces[l * faces + f] = pixels;
		}
	}
	// decodeBlock reads m_format for every block, so the new format is set only after the last
	// level.
	m_format = target;
}

} // namespace base
