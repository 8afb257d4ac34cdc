// DDS images: the levels of a 2-D image, cube map or volume exactly as a DDS file stores them,
// uncompressed (R8, RGB8, RGBA8) or in DXT1, DXT3, DXT5, ATI1 (RGTC1) and ATI2 (RGTC2) blocks.
// The format numbers are TextureFormat numbers, so the levels can go to Texture::create as
// they are. Anything outside that subset, or with impossible sizes, loads as an empty image.
#pragma once

#include <cstddef>
#include <cstdio>

namespace base {

class DDSImage {
public:
	enum Kind { FLAT = 0, CUBE = 1, VOLUME = 2 };

	// Largest width, height or depth accepted from a file
	static constexpr int MAX_SIZE = 16384;

	DDSImage();
	DDSImage(DDSImage&& other) noexcept;
	DDSImage& operator=(DDSImage&& other) noexcept;
	DDSImage(const DDSImage&) = delete;
	DDSImage& operator=(const DDSImage&) = delete;
	~DDSImage() { clear(); }

	// Frees every level and leaves the image empty (format 0)
	void clear();

	static DDSImage load(const char* path);
	// Reads a DDS file from an open, seekable stream positioned at its start. A file holding
	// less than half the level data its header promises is refused with a message; one that
	// is shorter than that promise but not by as much gets zeros for the missing bytes.
	static DDSImage read(FILE* file);
	// False for an empty image or a file that cannot be opened
	bool save(const char* path) const;

	// Mirrors every level of every face top to bottom
	void flip();
	// Block-compressed levels become plain pixels: DXT1 to RGB8, DXT3 and DXT5 to RGBA8,
	// RGTC1 to R8, RGTC2 to LA8. Uncompressed images stay as they are.
	void decompress();
	bool isCompressed() const { return m_format >= 5 && m_format <= 9; }

	static size_t levelSize(int format, int width, int height, int depth);

	int getFaces() const { return m_kind == CUBE ? 6 : 1; }
	int getLevels() const { return m_format ? m_mipmaps + 1 : 0; }
	// Buffer of one level of one face, laid out as in the file
	unsigned char* getSurface(int level, int face = 0) const { return m_surfaces[level * getFaces() + face]; }
	// Size of a level along one axis: halved per level, never below 1
	static int levelDimension(int size, int level);

	int m_format;
	int m_kind;
	int m_mipmaps;
	int m_width;
	int m_height;
	int m_depth;
	unsigned char** m_surfaces;
};

} // namespace base
