/*
 * Loads and saves 8-bit-per-channel PNG files into Image's malloc-owned pixel buffers, and handles
 * copying, moving and releasing that buffer. loadPNG checks the signature, then readPNG has libpng
 * convert every accepted format to 1 to 4 bytes per pixel and hands over a buffer that the Image
 * then owns. savePNG passes the buffer to writePNG, which picks the PNG colour type from the bytes
 * per pixel. bufferSize is the single size check used by both the constructor and the reader, so
 * both reject the same dimensions. Copying duplicates the buffer; moving transfers it and nulls
 * the source pointer.
 */
#include "base/src/image.h"
#include "base/src/file.h"

#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

namespace {
	// Caps bytesPerPixel in bufferSize; the formats read and written here use at most 4.
	const int MAX_BYTES_PER_PIXEL = 16;

	// Bytes of a width x height x bytesPerPixel buffer, or 0 when the sizes are not
	// acceptable. The caps keep the product far below the range of size_t.
	size_t bufferSize(int width, int height, int bytesPerPixel) {
		if(width <= 0 || height <= 0 || bytesPerPixel <= 0) return 0;
		if(width > Image::MAX_SIZE || height > Image::MAX_SIZE || bytesPerPixel > MAX_BYTES_PER_PIXEL) return 0;
		// The casts do the multiplication in size_t rather than int; for example 100 x 50 x 4
		// gives 20000 bytes.
		return (size_t)width * (size_t)height * (size_t)bytesPerPixel;
	}

	// Result of readPNG: data is a malloc buffer that the receiver must free, and the sizes are
	// copied into an Image unchanged.
	struct PNGPixels {
		unsigned char* data;
		int width;
		int height;
		int bitsPerPixel;
	};

	// The libpng part of reading. It stays C-style: libpng reports errors by longjmp to
	// the setjmp below, so nothing with a destructor may live in this function, and the
	// locals that change after setjmp are volatile.
	bool readPNG(FILE* file, PNGPixels* out) {
		png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		if(!png) return false;
		png_infop info = png_create_info_struct(png);
		if(!info) {
			png_destroy_read_struct(&png, nullptr, nullptr);
			return false;
		}

		unsigned char* volatile data = nullptr;
		png_bytep* volatile rows = nullptr;
		// libpng jumps here on any error after this point, including inside png_read_image; the
		// buffers are freed through the volatile pointers, which keep their values across the
		// jump.
		if(setjmp(png_jmpbuf(png))) {
			png_destroy_read_struct(&png, &info, nullptr);
			free(rows);
			free(data);
			return false;
		}

		png_set_user_limits(png, Image::MAX_SIZE, Image::MAX_SIZE);
		png_init_io(png, file);
		// The caller has already read and checked the 8 signature bytes, so libpng must not expect
		// them again.
		png_set_sig_bytes(png, 8);
		png_read_info(png, info);

		const int colourType = png_get_color_type(png, info);
		const int bitDepth = png_get_bit_depth(png, info);
		// These transforms reduce every input to 8-bit grey, grey and alpha, RGB or RGBA: palettes
		// become RGB, low-depth grey is widened, a tRNS chunk becomes alpha, 16-bit samples are
		// cut to 8 and interlaced images are deinterlaced.
		if(colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
		if(colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
		if(png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
		if(bitDepth == 16) png_set_strip_16(png);
		if(bitDepth < 8) png_set_packing(png);
		png_set_interlace_handling(png);
		// Must follow the transforms, so that the colour type, bit depth and row bytes read next
		// describe the transformed output.
		png_read_update_info(png, info);

		const png_uint_32 width = png_get_image_width(png, info);
		const png_uint_32 height = png_get_image_height(png, info);
		// Stays 0 for any colour type not listed, which makes bufferSize return 0 and the image is
		// rejected.
		int bytesPerPixel = 0;
		switch(png_get_color_type(png, info)) {
			case PNG_COLOR_TYPE_GRAY:
				bytesPerPixel = 1;
				break;
			case PNG_COLOR_TYPE_GRAY_ALPHA:
				bytesPerPixel = 2;
				break;
			case PNG_COLOR_TYPE_RGB:
				bytesPerPixel = 3;
				break;
			case PNG_COLOR_TYPE_RGB_ALPHA:
				bytesPerPixel = 4;
				break;
		}
		// Checking the size before the casts keeps a large png_uint_32 from turning negative as an
		// int.
		const size_t size = width > (png_uint_32)Image::MAX_SIZE || height > (png_uint_32)Image::MAX_SIZE
		                        ? 0
		                        : bufferSize((int)width, (int)height, bytesPerPixel);
		const size_t rowBytes = (size_t)width * bytesPerPixel;
		// The row pointers below step by rowBytes, so the image is refused unless libpng's own row
		// length matches it exactly.
		if(size == 0 || png_get_bit_depth(png, info) != 8 || png_get_rowbytes(png, info) != rowBytes) {
			printf("Invalid PNG image size %ux%u\n", (unsigned)width, (unsigned)height);
			png_destroy_read_struct(&png, &info, nullptr);
			return false;
		}

		data = (unsigned char*)malloc(size);
		rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
		if(!data || !rows) {
			printf("Out of memory for a PNG image of %ux%u\n", (unsigned)width, (unsigned)height);
			png_destroy_read_struct(&png, &info, nullptr);
			free(rows);
			free(data);
			return false;
		}
		// Rows are stored top first and packed: with width 10 and RGBA, rowBytes is 40 and row 3
		// starts at byte 120.
		for(png_uint_32 i = 0; i < height; ++i) rows[i] = data + i * rowBytes;
		png_read_image(png, rows);
		png_read_end(png, nullptr);
		png_destroy_read_struct(&png, &info, nullptr);
		// Only the row pointer array is freed here; data passes to out.
		free(rows);

		out->data = data;
		out->width = (int)width;
		out->height = (int)height;
		out->bitsPerPixel = bytesPerPixel * 8;
		return true;
	}

	// The libpng part of writing, C-style for the same reason as reading
	int writePNG(FILE* file, const unsigned char* data, int width, int height, int bytesPerPixel) {
		png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		if(!png) return -1;
		png_infop info = png_create_info_struct(png);
		if(!info) {
			png_destroy_write_struct(&png, nullptr);
			return -1;
		}
		png_bytep* volatile rows = nullptr;
		// On a libpng error during writing, control returns here and the row array is released.
		if(setjmp(png_jmpbuf(png))) {
			png_destroy_write_struct(&png, &info);
			free(rows);
			return -1;
		}

		int colourType;
		// Any bytesPerPixel other than 1 to 4 has no 8-bit PNG colour type, so it fails with -1.
		switch(bytesPerPixel) {
			case 1:
				colourType = PNG_COLOR_TYPE_GRAY;
				break;
			case 2:
				colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
				break;
			case 3:
				colourType = PNG_COLOR_TYPE_RGB;
				break;
			case 4:
				colourType = PNG_COLOR_TYPE_RGB_ALPHA;
				break;
			default:
				png_destroy_write_struct(&png, &info);
				return -1;
		}
		// Always 8 bits per channel and not interlaced, which is the layout loadPNG produces.
		png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		             PNG_FILTER_TYPE_DEFAULT);

		rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
		if(!rows) {
			png_destroy_write_struct(&png, &info);
			return -1;
		}
		const size_t rowBytes = (size_t)width * bytesPerPixel;
		// Same packed, top-first layout as reading; data must hold height rows of rowBytes each.
		for(int i = 0; i < height; ++i) rows[i] = (png_bytep)data + i * rowBytes;
		png_init_io(png, file);
		png_set_rows(png, info, rows);
		// PNG_TRANSFORM_IDENTITY writes the rows as given; the file stays open, and savePNG closes
		// it.
		png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
		free(rows);
		png_destroy_write_struct(&png, &info);
		return 0;
	}
} // namespace

Image::Image(int width, int height, int bytesPerPixel, const void* pixels)
    : m_data(nullptr), m_width(0), m_height(0), m_bitsPerPixel(0) {
	const size_t size = bufferSize(width, height, bytesPerPixel);
	// A rejected size leaves the image empty with all fields 0. All-zero arguments are the silent
	// way to make an empty image; any other bad size is reported.
	if(size == 0) {
		if(width || height || bytesPerPixel) {
			printf("Invalid image size %dx%d with %d bytes per pixel\n", width, height, bytesPerPixel);
		}
		return;
	}
	m_data = (unsigned char*)malloc(size);
	if(!m_data) {
		printf("Out of memory for an image of %dx%d\n", width, height);
		return;
	}
	if(pixels)
		memcpy(m_data, pixels, size);
	else
		memset(m_data, 0xff, size);
	// The sizes are set only once the buffer exists, so a failed allocation also leaves an empty
	// image.
	m_width = width;
	m_height = height;
	m_bitsPerPixel = bytesPerPixel * 8;
}

// The fields start as null and 0 because the assignment operator frees m_data before copying.
Image::Image(const Image& other) : m_data(nullptr), m_width(0), m_height(0), m_bitsPerPixel(0) { *this = other; }

Image::Image(Image&& other) noexcept
    : m_data(other.m_data), m_width(other.m_width), m_height(other.m_height), m_bitsPerPixel(other.m_bitsPerPixel) {
	// Only the pointer is cleared, so the source keeps its width and height, but isEmpty reports
	// true and its destructor frees nothing.
	other.m_data = nullptr;
}

Image& Image::operator=(const Image& other) {
	// Without this check, freeing m_data first would destroy the source buffer before it was
	// copied.
	if(&other == this) return *this;
	free(m_data);
	m_data = nullptr;
	m_width = other.m_width;
	m_height = other.m_height;
	m_bitsPerPixel = other.m_bitsPerPixel;
	if(other.m_data) {
		const size_t size = other.getSize();
		m_data = (unsigned char*)malloc(size ? size : 1);
		// On allocation failure the sizes are already copied but m_data stays null, so isEmpty
		// reports true.
		if(m_data)
			memcpy(m_data, other.m_data, size);
		else
			printf("Out of memory for an image of %dx%d\n", m_width, m_height);
	}
	return *this;
}

Image& Image::operator=(Image&& other) noexcept {
	// Frees the old buffer, then takes the source's pointer and nulls it there, so the buffer
	// keeps a single owner.
	if(&other == this) return *this;
	free(m_data);
	m_data = other.m_data;
	m_width = other.m_width;
	m_height = other.m_height;
	m_bitsPerPixel = other.m_bitsPerPixel;
	other.m_data = nullptr;
	return *this;
}

Image::~Image() {
	free(m_data);
	m_data = nullptr;
	m_width = m_height = m_bitsPerPixel = 0;
}

unsigned long Image::getSize() const {
	// Derived from the fields, not from the allocation: 640 x 480 at 32 bits gives 640 * 480 * 4 =
	// 1228800 bytes.
	if(m_width <= 0 || m_height <= 0 || m_bitsPerPixel <= 0) return 0;
	return (unsigned long)m_width * (unsigned long)m_height * (unsigned long)(m_bitsPerPixel / 8);
}

Image Image::loadPNG(const char* path) {
	Image image;
	// Every failure path returns the still-empty image, whose destructor frees nothing.
	FILE* file = openRegularFile(path, "rb");
	if(!file) return image;
	unsigned char signature[8];
	// These are the 8 bytes that readPNG tells libpng to skip, so the file position must stay just
	// after them.
	if(fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
		printf("Invalid PNG image\n");
		fclose(file);
		return image;
	}
	PNGPixels pixels = {nullptr, 0, 0, 0};
	// On success the Image takes ownership of the malloc buffer and frees it in its destructor.
	if(readPNG(file, &pixels)) {
		image.m_data = pixels.data;
		image.m_width = pixels.width;
		image.m_height = pixels.height;
		image.m_bitsPerPixel = pixels.bitsPerPixel;
	}
	fclose(file);
	return image;
}

int Image::savePNG(const char* path) const {
	// The check comes before opening, so an empty image never creates or truncates a file.
	if(!m_data || m_width <= 0 || m_height <= 0 || m_bitsPerPixel <= 0) return -2;
	FILE* file = fopen(path, "wb");
	if(!file) return -1;
	const int result = writePNG(file, m_data, m_width, m_height, m_bitsPerPixel / 8);
	// A failed close is reported as -1 even when writing succeeded, since buffered bytes may not
	// have reached the file.
	if(fclose(file) != 0) return -1;
	return result;
}

} // namespace base
