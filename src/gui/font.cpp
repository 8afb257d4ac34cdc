// Glyph rasterisation goes through FreeType with the face found by fontconfig; nothing else
// in the GUI sees either library.
#include "src/gui/font.h"

#include "base/src/file.h"
#include "base/src/image.h"
#include "base/src/log.h"
#include "base/src/opengl.h"
#include "base/src/texture.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace gui {

namespace {

	// Path and face index of the installed font that best matches the name; empty when none
	std::string findFontFile(const char* face, int& index) {
		index = 0;
		std::string result;
		FcConfig* config = FcInitLoadConfigAndFonts();
		if(!config) return result;
		FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face && face[0] ? face : "sans"));
		if(pattern) {
			FcConfigSubstitute(config, pattern, FcMatchPattern);
			FcDefaultSubstitute(pattern);
			FcResult matchResult = FcResultNoMatch;
			FcPattern* match = FcFontMatch(config, pattern, &matchResult);
			if(match) {
				FcChar8* file = nullptr;
				if(FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
					result = reinterpret_cast<const char*>(file);
					FcPatternGetInteger(match, FC_INDEX, 0, &index);
				}
				FcPatternDestroy(match);
			}
			FcPatternDestroy(pattern);
		}
		FcConfigDestroy(config);
		return result;
	}

	// A face opened at a pixel size, from a font file or through fontconfig's best match for
	// a name; closes itself
	class OpenFace {
	public:
		OpenFace(const char* face, int size, bool isFile) : m_library(nullptr), m_face(nullptr), m_bytes(nullptr) {
			int faceIndex = 0;
			std::string file;
			if(isFile) {
				file = face ? face : "";
			} else {
				file = findFontFile(face, faceIndex);
				if(file.empty()) {
					logPrint("Error: No font found for face '%s'\n", face ? face : "");
					return;
				}
			}
			if(FT_Init_FreeType(&m_library)) {
				logPrint("Error: Font rasteriser failed to start\n");
				m_library = nullptr;
				return;
			}
			// Read through the regular-file check, so a name that leads to a pipe or a device
			// cannot stall the program; the face reads from these bytes while it is open
			size_t length = 0;
			m_bytes = base::readWholeFile(file.c_str(), &length);
			if(!m_bytes ||
			   FT_New_Memory_Face(m_library, (const FT_Byte*)m_bytes, (FT_Long)length, faceIndex, &m_face) ||
			   FT_Set_Pixel_Sizes(m_face, 0, size)) {
				logPrint("Error: Failed to open font file %s for face '%s'\n", file.c_str(), face ? face : "");
				if(m_face) FT_Done_Face(m_face);
				m_face = nullptr;
			}
		}
		~OpenFace() {
			if(m_face) FT_Done_Face(m_face);
			if(m_library) FT_Done_FreeType(m_library);
			free(m_bytes);
		}
		OpenFace(const OpenFace&) = delete;
		OpenFace& operator=(const OpenFace&) = delete;
		FT_Face get() const { return m_face; }
		int ascent() const { return (int)((m_face->size->metrics.ascender + 63) >> 6); }
		int lineHeight() const {
			const int descent = (int)((-m_face->size->metrics.descender + 63) >> 6);
			return std::max(1, ascent() + descent);
		}

	private:
		FT_Library m_library;
		FT_Face m_face;
		char* m_bytes;
	};

	// Transparent texels around every glyph cell and along the texture's edges. A glyph quad
	// samples its texture with linear filtering, which reads one texel beyond the cell's edge
	// when text is drawn at another size than the font's own; that texel must never belong to
	// a neighbour, nor wrap around to the far edge of the texture.
	const int GLYPH_GAP = 1;

	// Glyph rectangles of codes 32 to 127 in rows of the line height, each as wide as the
	// character's advance (never wider than the texture), apart by the gap; returns the bottom
	// of the last row including the gap below it
	int layoutGlyphs(const OpenFace& face, int width, Rect* glyphs) {
		const int lineHeight = face.lineHeight();
		Point pen(GLYPH_GAP, GLYPH_GAP);
		for(int code = 32; code < 128; ++code) {
			if(FT_Load_Char(face.get(), code, FT_LOAD_DEFAULT)) continue;
			const int advance = std::min(width - 2 * GLYPH_GAP, (int)((face.get()->glyph->advance.x + 32) >> 6));
			if(pen.x + advance + GLYPH_GAP > width) {
				pen.x = GLYPH_GAP;
				pen.y += lineHeight + GLYPH_GAP;
			}
			glyphs[code] = Rect(pen.x, pen.y, advance, lineHeight);
			pen.x += advance + GLYPH_GAP;
		}
		return pen.y + lineHeight + GLYPH_GAP;
	}

	// White text on black: byte 0 of each output pixel is the luminance (always 255), byte 1
	// the coverage, drawn into the glyph rectangles. A glyph only ever inks its own rectangle:
	// one whose bitmap reaches past its advance (the hook of a J or a j, the arm of an f) is
	// moved inside it as far as the rectangle allows and cut at its edges, so that no glyph
	// shows a piece of another.
	void rasterise(const OpenFace& face, const Rect* glyphs, int width, int height, unsigned char* out) {
		const int ascent = face.ascent();
		for(int code = 32; code < 128; ++code) {
			const Rect& cell = glyphs[code];
			if(cell.w <= 0 || FT_Load_Char(face.get(), code, FT_LOAD_RENDER)) continue;
			const FT_GlyphSlot slot = face.get()->glyph;
			const FT_Bitmap& bitmap = slot->bitmap;
			int left = cell.x + slot->bitmap_left;
			if(left + (int)bitmap.width > cell.x + cell.w) left = cell.x + cell.w - (int)bitmap.width;
			if(left < cell.x) left = cell.x;
			const int top = cell.y + ascent - slot->bitmap_top;
			const int right = std::min(width, cell.x + cell.w), bottom = std::min(height, cell.y + cell.h);
			for(unsigned row = 0; row < bitmap.rows; ++row) {
				const int y = top + (int)row;
				if(y < cell.y || y >= bottom) continue;
				const unsigned char* src = bitmap.buffer + (long)row * bitmap.pitch;
				for(unsigned col = 0; col < bitmap.width; ++col) {
					const int x = left + (int)col;
					if(x < cell.x || x >= right) continue;
					unsigned char value = src[col];
					if(bitmap.pixel_mode == FT_PIXEL_MODE_MONO) value = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
					unsigned char& alpha = out[(x + y * width) * 2 + 1];
					alpha = std::max(alpha, value);
				}
			}
		}
	}

	float scaleOf(int size, int fontSize) { return fontSize > 0 ? (float)size / (float)fontSize : 1.0f; }

	float vertices[512];
	Point penResult;

} // namespace

Font::Font() : m_texture(0), m_width(0), m_height(0), m_size(0) { clearGlyphs(); }

Font::Font(const char* face, int size, Source source) : m_texture(0), m_width(64), m_height(32), m_size(size) {
	clearGlyphs();
	// Larger sizes would ask for textures of gigabytes
	if(size <= 0 || size > MAX_SIZE) {
		logPrint("Error: Invalid font size %d for face '%s'\n", size, face ? face : "");
		m_width = m_height = m_size = 0;
		return;
	}
	while(m_width < 12 * size && m_width < 16384) m_width *= 2;
	m_height = m_width / 2;
	const OpenFace opened(face, size, source == FONT_FILE);
	if(opened.get()) {
		// Rows of tall faces may not fit half the width: the texture grows until every
		// glyph rectangle lies inside it
		const int bottom = layoutGlyphs(opened, m_width, m_glyphs);
		while(m_height < bottom) m_height *= 2;
	}
	const size_t count = (size_t)m_width * m_height;
	unsigned char* pixels = static_cast<unsigned char*>(malloc(count * 2));
	for(size_t i = 0; i < count; ++i) {
		pixels[i * 2] = 255;
		pixels[i * 2 + 1] = 0;
	}
	if(opened.get()) rasterise(opened, m_glyphs, m_width, m_height, pixels);
	m_texture = base::Texture::createFromPixels(m_width, m_height, 2, pixels, false).getID();
	free(pixels);
}

Font::Font(const char* imageFile, const char* order) : m_texture(0), m_width(0), m_height(0), m_size(0) {
	clearGlyphs();
	const base::Image image = base::Image::loadPNG(imageFile);
	const int bytes = image.getBytesPerPixel();
	if(image.getData() && loadImageFont(image.getData(), image.getWidth(), image.getHeight(), bytes, order) > 0) {
		m_texture =
		    base::Texture::createFromPixels(image.getWidth(), image.getHeight(), bytes, image.getData(), false).getID();
		return;
	}
	logPrint("Failed to load image font %s\n", imageFile ? imageFile : "");
	clearGlyphs();
	m_width = m_height = 0;
}

Font::~Font() {
	if(m_width > 0 && m_texture) glDeleteTextures(1, &m_texture);
}

void Font::clearGlyphs() {
	for(Rect& r : m_glyphs) r.set(0, 0, 0, 0);
}

const Rect& Font::getGlyph(int code) const {
	static const Rect none(0, 0, 0, 0);
	return code >= 0 && code < 128 ? m_glyphs[code] : none;
}

int Font::loadImageFont(const unsigned char* pixels, int width, int height, int bytes, const char* order) {
	clearGlyphs();
	m_size = 0;
	m_width = width;
	m_height = height;
	if(!pixels || width <= 0 || height <= 0 || bytes <= 0) return 0;

	const unsigned char* separator = pixels;
	auto ink = [&](int x, int y) { return memcmp(pixels + ((size_t)y * width + x) * bytes, separator, bytes) != 0; };

	// Codes are handed to boxes in the order their top edges are met
	const size_t orderLength = order ? strlen(order) : 0;
	size_t nextIndex = 0;
	auto takeCode = [&]() -> int {
		if(order) {
			while(nextIndex < orderLength) {
				const int code = (unsigned char)order[nextIndex++];
				if(code < 128) return code;
			}
			return -1;
		}
		const int code = 32 + (int)nextIndex;
		if(code > 127) return -1;
		++nextIndex;
		return code;
	};

	bool open[128] = {};
	int found = 0;
	for(int y = 0; y < height; ++y) {
		int current = -1; // box whose top row started latest on this row
		bool inRun = false;
		for(int x = 0; x <= width; ++x) {
			const bool isInk = x < width && ink(x, y);
			if(isInk && !inRun) {
				inRun = true;
				if(y == 0 || !ink(x, y - 1)) {
					current = takeCode();
					if(current >= 0) {
						m_glyphs[current].set(x, y, 0, 0);
						open[current] = true;
					}
				} else {
					current = -1;
				}
			} else if(!isInk && inRun) {
				// A run ends before x; the row's width belongs to a box only on its top row
				inRun = false;
				if(current >= 0 && m_glyphs[current].y == y && open[current])
					m_glyphs[current].w = x - m_glyphs[current].x;
				current = -1;
				if(y == height - 1 || !ink(x - 1, y + 1)) {
					for(int code = 0; code < 128; ++code) {
						Rect& g = m_glyphs[code];
						if(!open[code] || g.x + g.w != x) continue;
						g.h = y - g.y + 1;
						open[code] = false;
						m_size = std::max(m_size, g.h);
						++found;
						break;
					}
				}
			}
		}
	}
	// Boxes never closed have no height: they are not glyphs
	for(int code = 0; code < 128; ++code) {
		if(open[code]) m_glyphs[code].set(0, 0, 0, 0);
	}
	return found;
}

Point Font::getGlyphSize(char c, int size) const {
	if(size <= 0) size = m_size;
	const Rect& g = getGlyph((unsigned char)c);
	if(m_size <= 0) return Point(g.w, g.h);
	return Point(size * g.w / m_size, size * g.h / m_size);
}

Point Font::measure(const char* text, int size, int count) const {
	if(size <= 0) size = m_size;
	const float scale = scaleOf(size, m_size);
	int width = 0, height = 0, lineWidth = 0, lineTop = 0;
	if(!text) return Point(0, 0);
	for(int i = 0; text[i] && (count < 0 || i < count); ++i) {
		const unsigned char c = (unsigned char)text[i];
		if(c == '\n') {
			lineWidth = 0;
			lineTop = height;
			continue;
		}
		const Rect& g = getGlyph(c);
		lineWidth = (int)(g.w * scale + lineWidth);
		width = std::max(width, lineWidth);
		if(g.h * scale + lineTop > height) height = (int)(g.h * scale + lineTop);
	}
	return Point(width, height);
}

const Point& Font::print(int x, int y, int size, const char* text) const {
	penResult = Point(x, y);
	if(!text || !text[0] || m_width == 0) return penResult;
	if(size <= 0) size = m_size;
	const float scale = scaleOf(size, m_size);
	const float u = 1.0f / m_width, v = 1.0f / m_height;
	glBindTexture(GL_TEXTURE_2D, m_texture);
	glVertexPointer(2, GL_FLOAT, 16, vertices);
	glTexCoordPointer(2, GL_FLOAT, 16, vertices + 2);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);

	Point pen(x, y);
	int tallest = 0;
	int used = 0;
	auto put = [&](float px, float py, float tu, float tv) {
		vertices[used++] = px;
		vertices[used++] = py;
		vertices[used++] = tu;
		vertices[used++] = tv;
	};
	for(const char* p = text; *p; ++p) {
		const unsigned char c = (unsigned char)*p;
		const Rect& g = getGlyph(c);
		tallest = std::max(tallest, g.h);
		if(g.w > 0) {
			const float w = g.w * scale, h = g.h * scale;
			put(pen.x, pen.y, g.x * u, g.y * v);
			put(pen.x, pen.y + h, g.x * u, (g.y + g.h) * v);
			put(pen.x + w, pen.y + h, (g.x + g.w) * u, (g.y + g.h) * v);
			put(pen.x + w, pen.y, (g.x + g.w) * u, g.y * v);
			pen.x = (int)(pen.x + w);
			if(used == 512) {
				glDrawArrays(GL_QUADS, 0, 128);
				used = 0;
			}
		}
		if(c == '\n') {
			pen.x = x;
			pen.y = (int)(pen.y + tallest * scale);
		}
	}
	if(used) glDrawArrays(GL_QUADS, 0, used / 4);
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	penResult = pen;
	return penResult;
}

const Point& Font::printf(int x, int y, int size, const char* format, ...) const {
	char buffer[512];
	va_list args;
	va_start(args, format);
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	return print(x, y, size, buffer);
}

const Point& Font::printf(int x, int y, const char* format, ...) const {
	char buffer[512];
	va_list args;
	va_start(args, format);
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	return print(x, y, m_size, buffer);
}

} // namespace gui
