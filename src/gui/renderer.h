// gui::Renderer: the GUI's drawing back end. Draws in screen pixels (origin top left, y down)
// with OpenGL 1.1 fixed-function state and client vertex arrays over whatever is in the frame
// buffer, between begin(w, h) and end(). Owns the table of GUI images, referred to by index
// (an index never changes once given); skins and icon lists store those indexes. Draws skins
// as one quad or a nine-slice, text through gui::Font, icons, images, rectangles and line
// strips, and keeps a stack of scissor rectangles. Makes the "auto" bevel images and the
// generated frame images. Nothing is allocated while drawing. Shared by a plain reference
// count kept by its owners. Main thread only, GL context current.
// Colours are 32-bit ARGB words (alpha in the top byte).
#pragma once

#include "base/src/math.h"
#include "src/gui/string.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gui {

class Skin;
class Font;
class IconList;

enum CornerStyle { SQUARE = 0, ROUND = 1, CHAMFER = 2 };

// What generateImage draws: a frame cell per state, plus an optional strip of glyphs
struct GeneratedImageDesc {
	struct StateColours {
		unsigned line;
		unsigned back;
	};
	bool selected = true;                                      // draw the four selected states too
	int glyphSize = 0;                                         // edge of a glyph cell; 0 = no glyphs
	int radius = 0;                                            // corner size
	CornerStyle corners[4] = {SQUARE, SQUARE, SQUARE, SQUARE}; // tl, tr, bl, br
	StateColours states[8] = {};                               // ARGB, used exactly as given (alpha included)
	int lineWidth = 1;
	Point core = Point(2, 2); // straight middle part of each cell
};

// The pixels (bytes R, G, B, A, rows from the top) that generateImage uploads, and their size
std::vector<unsigned char> drawGeneratedImage(const GeneratedImageDesc& desc, int& width, int& height);

class Renderer {
public:
	struct ImageEntry {
		std::string name; // whole, however long: names are how images are shared
		unsigned texture;
		float invWidth;
		float invHeight;
		int references;
	};

	Renderer();
	virtual ~Renderer();
	Renderer(const Renderer&) = delete;
	Renderer& operator=(const Renderer&) = delete;

	// Binds an image's texture; an index out of range turns texturing off
	virtual void bindImage(int index);
	virtual void setScissor(const Rect& r);
	// New four-state skin on a dark blue auto image
	virtual Skin* createDefaultSkin();
	virtual int getAutoImage(unsigned line, unsigned back);
	// Finds or builds an 8x8 bevel image, 8x16 with distinct selected colours or when the
	// selected rows are asked for
	virtual int getAutoImage(unsigned line, unsigned back, unsigned selLine, unsigned selBack,
	                         bool selectedRows = false);
	// Adds the image, or refreshes the pixels of the image of that name; returns its index
	virtual int generateImage(const char* name, const GeneratedImageDesc& desc);
	// A PNG file as a new image; -1 when it cannot be read
	virtual int loadImage(const char* file);
	// The image of that name when there is one, else the file loaded; -1 when it cannot be read.
	// Every reader that names an image file goes through here, so each file loads once.
	int findOrLoadImage(const char* file);
	virtual int addImage(const char* name, int w, int h, int channels, const uint8_t* pixels, bool clamp);
	// An existing GL texture as a new image
	virtual int addImage(const char* name, int w, int h, unsigned texture);
	// First image of that name, -1 when none
	virtual int findImage(const char* name) const;
	// False when index is out of range
	virtual bool replaceImage(int index, int w, int h, unsigned texture);
	virtual void begin(int w, int h);
	virtual void end();
	// Skin background for a state, then the text (nothing when the rectangle is empty)
	virtual void drawSkin(const Skin* skin, const Rect& r, unsigned colour, int state, const char* text);
	// Text in the current GL colour; returns the pen position after it
	virtual Point drawText(const Point& p, const char* text, Font* font, int size);
	// Text in a skin state's font, size, colour and offset
	virtual Point drawText(const Point& p, const char* text, const Skin* skin, int state);
	// Text aligned in a rectangle by the skin's alignment
	virtual Point drawText(const Rect& r, const char* text, const Skin* skin, int state);
	// Opaque untextured rectangle: the colour's alpha is ignored
	virtual void drawRect(const Rect& r, unsigned colour);
	virtual void drawIcon(const IconList* list, int index, const Rect& r, float angle, unsigned colour);
	virtual void drawImage(int image, const Rect& r, float angle, unsigned colour, float alpha);
	virtual void drawLines(int count, const Point* points, float width, const Point& offset, unsigned colour);
	// Pushes r clipped to the current clip
	virtual void pushClip(const Rect& r);
	virtual void pushClipRaw(const Rect& r);
	virtual void popClip();

	int getImageCount() const { return (int)m_images.size(); }
	// (0, 0) when out of range
	Point getImageSize(int index) const;
	// "" when out of range
	const char* getImageName(int index) const;
	void addImageReference(int index);
	void releaseImage(int index);
	void setImagePath(const char* prefix) { m_imagePath = prefix; }
	const char* getImagePath() const { return m_imagePath.c_str(); }

	// Owners' reference count; the owner whose release returns 0 deletes the renderer
	int addReference() { return ++m_references; }
	int release() { return --m_references; }
	int getReferences() const { return m_references; }

	int getBoundImage() const { return m_boundImage; }
	const Point& getScreenSize() const { return m_screenSize; }
	int getClipDepth() const { return (int)m_clipStack.size(); }

	static void setGLColourARGB(unsigned colour);
	static void setGLColourAlpha(unsigned colour, float alpha);
	// Adds delta to each of red, green and blue (clamped to 0..255); alpha is kept
	static unsigned brightenColour(unsigned colour, int delta);
	// Bound-image value after text drawing: texturing on, none of the table's textures bound
	static constexpr int TEXT_BOUND = 0xFFFFFF;

private:
	Point m_screenSize;
	int m_boundImage;
	std::vector<Rect> m_clipStack;
	float m_invWidth, m_invHeight;
	std::vector<ImageEntry> m_images;
	String m_imagePath;
	int m_references;
};

} // namespace gui
