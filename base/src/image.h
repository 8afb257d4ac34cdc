// Plain pixel buffer in main memory: 8-bit channels, rows from the top of the picture,
// packed without gaps, channels R, G, B, A or grey then alpha. Read from and written to PNG.
// An empty image has no data and all fields 0; the image owns its malloc buffer.
#pragma once

namespace base {

class Image {
public:
	// Largest width or height accepted from a file or a constructor
	static constexpr int MAX_SIZE = 16384;

	Image() : m_data(nullptr), m_width(0), m_height(0), m_bitsPerPixel(0) {}
	// Copies width x height x bytesPerPixel bytes from pixels; null pixels gives every byte 0xFF
	Image(int width, int height, int bytesPerPixel, const void* pixels);
	Image(const Image& other);
	Image(Image&& other) noexcept;
	Image& operator=(const Image& other);
	Image& operator=(Image&& other) noexcept;
	~Image();

	// Grey 8, grey and alpha 16, RGB 24 or RGBA 32 bits per pixel; an empty image on failure
	static Image loadPNG(const char* path);
	// 0 written, -2 for an empty image, -1 on any other failure
	int savePNG(const char* path) const;

	unsigned char* getData() { return m_data; }
	const unsigned char* getData() const { return m_data; }
	int getWidth() const { return m_width; }
	int getHeight() const { return m_height; }
	int getBitsPerPixel() const { return m_bitsPerPixel; }
	int getBytesPerPixel() const { return m_bitsPerPixel / 8; }
	bool isEmpty() const { return !m_data; }
	// Bytes of the whole buffer
	unsigned long getSize() const;

	// Public so that loaders and tests can read them as plain fields
	unsigned char* m_data;
	int m_width;
	int m_height;
	int m_bitsPerPixel;
};

} // namespace base
