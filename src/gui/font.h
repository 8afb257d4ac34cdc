// gui::Font: a bitmap font for OpenGL. One texture holds the glyphs of character codes 0 to
// 127 and a table gives each code's source rectangle (all zero: no glyph). Built by
// rasterising a system face (white glyphs, coverage in alpha) or by cutting glyph boxes out
// of an image. Measures and prints text at any pixel size, scaling from its own size.
// Text is bytes 0 to 127; '\n' starts a new line. print sets no colour, blending or
// texturing state: the caller has. Main thread only, GL context current.
#pragma once

#include "base/src/math.h"

namespace gui {

class Font {
public:
	// An empty font: no texture, no glyphs; prints nothing
	Font();
	enum Source { SYSTEM_FACE, FONT_FILE };
	// Largest size rasterised; text is printed larger by scaling
	static constexpr int MAX_SIZE = 256;
	// A system face resolved by name (e.g. "helvetica"), or with FONT_FILE the face in the font
	// file of that path, at size pixels (1 to MAX_SIZE). The texture is as tall as the glyph
	// rows need.
	Font(const char* face, int size, Source source = SYSTEM_FACE);
	// Glyph boxes cut from a PNG; order gives the codes of the boxes in reading order
	// (null: 32, 33, ... up to 127)
	Font(const char* imageFile, const char* order);
	~Font();
	Font(const Font&) = delete;
	Font& operator=(const Font&) = delete;

	// Scaled glyph size; size 0 or less is the font's own size
	Point getGlyphSize(char c, int size) const;
	// Widest line and bottom of the lowest glyph of the first count characters (negative: all)
	Point measure(const char* text, int size = 0, int count = -1) const;
	// Draws the text; returns the pen position after it, in a value shared by every call
	const Point& print(int x, int y, int size, const char* text) const;
	const Point& print(int x, int y, const char* text) const { return print(x, y, m_size, text); }
	// Formats into 512 bytes (longer output is cut), then prints
	const Point& printf(int x, int y, int size, const char* format, ...) const __attribute__((format(printf, 5, 6)));
	const Point& printf(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));

	// Finds glyph boxes in pixels (bytesPerPixel bytes each, the first pixel's colour being
	// the separator) and sets the glyph table, the texture size fields and the font size;
	// returns the number of glyphs found. Creates no texture.
	int loadImageFont(const unsigned char* pixels, int width, int height, int bytesPerPixel, const char* order);

	int getSize() const { return m_size; }
	const Rect& getGlyph(int code) const;
	unsigned getTexture() const { return m_texture; }
	int getTextureWidth() const { return m_width; }
	int getTextureHeight() const { return m_height; }

private:
	void clearGlyphs();

	unsigned m_texture;
	int m_width; // 0: the font holds no texture
	int m_height;
	int m_size;
	Rect m_glyphs[128];
};

} // namespace gui
