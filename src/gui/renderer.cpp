/*
 * Implements the GUI renderer: a table of named images backed by GL textures, fixed-function
 * drawing of skins, text, icons, images, rectangles and line strips, and a stack of scissor clips.
 * begin sets up a pixel projection with y running down and turns on vertex arrays, and end
 * restores the projection, so every draw call belongs between the two. Draw calls go through
 * bindImage, which caches the bound index in m_boundImage along with that image's inverse width
 * and height; these turn pixel source rectangles into texture coordinates. Draw calls share the
 * file-level vertex arrays, so each call fills one and hands it straight to GL. Auto bevel images
 * are built once per colour set and found again by their name.
 */
#include "src/gui/renderer.h"

#include "src/gui/font.h"
#include "src/gui/iconlist.h"
#include "src/gui/skin.h"

#include "base/src/image.h"
#include "base/src/log.h"
#include "base/src/opengl.h"
#include "base/src/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gui {

namespace {

	// Vertices are {x, y, u, v}; the rectangle and image quads keep their texture coordinates
	// and only have their positions rewritten, corners top-left, bottom-left, bottom-right,
	// top-right.
	float rectQuad[16] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
	// Its texture coordinates span 0..1, so drawImage always maps the whole texture.
	float imageQuad[16] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
	// Both positions and texture coordinates are rewritten on each drawIcon call.
	float iconQuad[16];
	// A 4 by 4 grid of {x, y, u, v} vertices for drawSkin; an unbordered skin fills only the first
	// four.
	float nineSlice[16 * 4];
	// Vertices 0..3 are the outer corners top-left, top-right, bottom-right, bottom-left, so this
	// order gives top-left, bottom-left, bottom-right, top-right, the same winding as the other
	// quads.
	const GLubyte singleIndices[4] = {0, 3, 2, 1};
	// Nine quads of four indices into the grid, in the same winding; the first, 0 6 7 4, is the
	// top-left corner patch: (0,0), (0,T), (L,T), (L,0).
	const GLubyte nineIndices[36] = {0,  6, 7, 4,  4,  7, 8,  5, 5,  8,  9,  1,  6,  10, 11, 7,  7, 11,
	                                 12, 8, 8, 12, 13, 9, 10, 3, 14, 11, 11, 14, 15, 12, 12, 15, 2, 13};

	// Writes only x and y of each four-float vertex, leaving the texture coordinates in place.
	void setPositions(float* quad, float x0, float y0, float x1, float y1) {
		quad[0] = x0, quad[1] = y0;
		quad[4] = x0, quad[5] = y1;
		quad[8] = x1, quad[9] = y1;
		quad[12] = x1, quad[13] = y0;
	}

	// Positions of a quad over r, turned by angle radians about r's centre. The texture's
	// vertical axis runs along the rectangle's width, so at a quarter turn the quad covers r.
	void setQuadPositions(float* quad, const Rect& r, float angle) {
		// The general formula below lays the width along the vertical axis, so an unturned quad
		// takes this branch to cover r upright.
		if(angle == 0) {
			setPositions(quad, (float)r.x, (float)r.y, (float)(r.x + r.w), (float)(r.y + r.h));
			return;
		}
		// Example: r = (0, 0, 20, 10) at a quarter turn gives s = -1, k = 0, ax = -10, bx = 0, by
		// = 5. The vertices land at (20,0), (0,0), (0,10), (20,10), which cover r exactly.
		const float cx = (float)(r.x + r.w / 2), cy = (float)(r.y + r.h / 2);
		const float s = sinf(-angle), k = cosf(-angle);
		const float ax = r.w * s / 2, ay = r.w * k / 2;
		const float bx = r.h * k / 2, by = -r.h * s / 2;
		quad[0] = cx - ax - bx, quad[1] = cy - ay - by;
		quad[4] = cx + ax - bx, quad[5] = cy + ay - by;
		quad[8] = cx + ax + bx, quad[9] = cy + ay + by;
		quad[12] = cx - ax + bx, quad[13] = cy - ay + by;
	}

	// A stride of 16 bytes is four floats: positions start at offset 0 and texture coordinates at
	// offset 2.
	void drawQuad(const float* quad) {
		glVertexPointer(2, GL_FLOAT, 16, quad);
		glTexCoordPointer(2, GL_FLOAT, 16, quad + 2);
		glDrawArrays(GL_QUADS, 0, 4);
	}

	// A colour with zero alpha is made opaque, for example 0x000000a0 becomes 0xff0000a0; any
	// other alpha is kept.
	unsigned opaqueIfClear(unsigned colour) { return colour & 0xff000000u ? colour : colour | 0xff000000u; }

	// ARGB word to the bytes R, G, B, A
	void storeRGBA(unsigned char* out, unsigned colour) {
		out[0] = (colour >> 16) & 0xff;
		out[1] = (colour >> 8) & 0xff;
		out[2] = colour & 0xff;
		out[3] = colour >> 24;
	}

	// Palette index of each pixel of the 8 by 8 bevel pattern: four 4 by 4 cells, normal,
	// highlight, pressed and disabled, each a frame lit differently around a 2 by 2 centre
	const unsigned char bevelPattern[8][8] = {
	    {0, 0, 0, 0, 2, 2, 2, 2}, {0, 6, 6, 1, 2, 6, 6, 3}, {0, 6, 6, 1, 2, 6, 6, 3}, {0, 1, 1, 1, 2, 3, 3, 3},
	    {1, 1, 1, 1, 4, 4, 4, 4}, {1, 7, 7, 0, 4, 7, 7, 5}, {1, 7, 7, 0, 4, 7, 7, 5}, {1, 0, 0, 0, 4, 5, 5, 5},
	};

	// Fills 64 RGBA pixels. Palette entries 0..5 are shades of line, 6 is back, and 7 is back
	// shaded by backShade: -30 for normal rows, -50 for selected ones.
	void fillBevel(unsigned char* out, unsigned line, unsigned back, int backShade) {
		const unsigned palette[8] = {
		    line,
		    Renderer::brightenColour(line, -30),
		    Renderer::brightenColour(line, 40),
		    Renderer::brightenColour(line, 10),
		    Renderer::brightenColour(line, -60),
		    Renderer::brightenColour(line, -80),
		    back,
		    Renderer::brightenColour(back, backShade),
		};
		// Rows are stored top to bottom, and pixel (x, y) starts at byte (x + y * 8) * 4.
		for(int y = 0; y < 8; ++y) {
			for(int x = 0; x < 8; ++x) storeRGBA(out + (x + y * 8) * 4, palette[bevelPattern[y][x]]);
		}
	}

	// Reports any pending GL error, tagged with this file and the caller's line.
	void checkError(int line) { base::checkGLError("src/gui/renderer", line); }

} // namespace

// An m_boundImage of -1 means texturing is off; the inverse sizes stay 1 until an image is bound.
Renderer::Renderer() : m_screenSize(0, 0), m_boundImage(-1), m_invWidth(1), m_invHeight(1), m_references(0) {}

Renderer::~Renderer() {}

void Renderer::setGLColourARGB(unsigned colour) {
	glColor4ub((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff, colour >> 24);
}

// Alpha comes from the argument, and the colour's own top byte is ignored.
void Renderer::setGLColourAlpha(unsigned colour, float alpha) {
	glColor4f(((colour >> 16) & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f, (colour & 0xff) / 255.0f, alpha);
}

// Example: brightenColour(0x80102030, 40) gives 0x80384858, and a channel of 0xf0 plus 40 clamps
// to 0xff.
unsigned Renderer::brightenColour(unsigned colour, int delta) {
	unsigned result = colour & 0xff000000u;
	for(int shift = 0; shift < 24; shift += 8) {
		const int channel = std::clamp((int)((colour >> shift) & 0xff) + delta, 0, 255);
		result |= (unsigned)channel << shift;
	}
	return result;
}

void Renderer::bindImage(int index) {
	// The cache skips redundant binds; TEXT_BOUND never matches a table index, so the next real
	// bind after text always rebinds.
	if(index == m_boundImage) return;
	// Only a negative cache means texturing is off. An invalid index switches it back off just
	// below.
	if(m_boundImage < 0) glEnable(GL_TEXTURE_2D);
	// Out-of-range indexes collapse to -1, so the cache stays comparable.
	if(index < 0 || index >= getImageCount()) index = -1;
	m_boundImage = index;
	if(index < 0) {
		glDisable(GL_TEXTURE_2D);
		return;
	}
	// The inverse sizes are what drawSkin and drawIcon multiply pixel coordinates by.
	const ImageEntry& entry = m_images[index];
	glBindTexture(GL_TEXTURE_2D, entry.texture);
	m_invWidth = entry.invWidth;
	m_invHeight = entry.invHeight;
}

void Renderer::setScissor(const Rect& r) {
	// GL scissor boxes start at the bottom-left. Example: screen height 600 and r = (10, 20, 100,
	// 50) give glScissor(10, 530, 100, 50); a negative size becomes 0.
	glScissor(r.x, m_screenSize.y - (r.y + r.h), std::max(r.w, 0), std::max(r.h, 0));
}

Skin* Renderer::createDefaultSkin() {
	const int image = getAutoImage(0x000000a0, 0x80000060);
	Skin* skin = new Skin(0);
	skin->setImage(image);
	// (i & 1) * 4 picks x 0 or 4 and (i & 2) * 2 picks y 0 or 4, giving the four 4 by 4 cells of
	// the single 8 by 8 image.
	for(int i = 0; i < 4; ++i)
		skin->setState(i, Rect((i & 1) * 4, (i & 2) * 2, 4, 4), Skin::Border(2), 0xffffffff, Point(0, 0));
	return skin;
}

int Renderer::getAutoImage(unsigned line, unsigned back) { return getAutoImage(line, back, line, back); }

int Renderer::getAutoImage(unsigned line, unsigned back, unsigned selLine, unsigned selBack, bool selectedRows) {
	char name[64];
	// The name encodes every colour in hex, so the same colours always reach the same image
	// through findImage.
	const bool single = !selectedRows && selLine == line && selBack == back;
	if(single)
		snprintf(name, sizeof(name), "auto(%x,%x)", line, back);
	else
		snprintf(name, sizeof(name), "auto(%x,%x,%x,%x)", line, back, selLine, selBack);
	const int existing = findImage(name);
	if(existing >= 0) return existing;

	// Sized for the 8 by 16 case; a single image uploads only the top 8 rows.
	unsigned char pixels[8 * 16 * 4];
	fillBevel(pixels, opaqueIfClear(line), opaqueIfClear(back), -30);
	// The selected rows start 64 pixels in, that is, at row 8.
	if(!single) fillBevel(pixels + 8 * 8 * 4, opaqueIfClear(selLine), opaqueIfClear(selBack), -50);
	return addImage(name, 8, single ? 8 : 16, 4, pixels, false);
}

int Renderer::loadImage(const char* file) {
	if(!file) return -1;
	// The prefix is joined directly, with no separator added.
	const String path = m_imagePath.empty() ? String(file) : m_imagePath + file;
	const base::Image image = base::Image::loadPNG(path.c_str());
	if(!image.getData()) return -1;
	// The image is stored under the file name as given, not the prefixed path, which is what
	// findOrLoadImage looks up.
	return addImage(file, image.getWidth(), image.getHeight(), image.getBytesPerPixel(), image.getData(), false);
}

int Renderer::findOrLoadImage(const char* file) {
	const int index = findImage(file);
	return index >= 0 ? index : loadImage(file);
}

int Renderer::addImage(const char* name, int w, int h, int channels, const uint8_t* pixels, bool clamp) {
	if(w <= 0 || h <= 0 || channels < 1 || channels > 4) {
		logPrint("Error: Cannot make GUI image '%s' of %dx%d with %d channels\n", name ? name : "", w, h, channels);
		return -1;
	}
	base::Texture texture = base::Texture::createFromPixels(w, h, channels, pixels, false);
	if(clamp) texture.setWrap(1);
	// The entry takes its size as reported by the created texture.
	return addImage(name, texture.getWidth(), texture.getHeight(), texture.getID());
}

int Renderer::addImage(const char* name, int w, int h, unsigned texture) {
	ImageEntry entry;
	entry.name = name ? name : "";
	entry.texture = texture;
	entry.invWidth = w > 0 ? 1.0f / w : 0.0f;
	entry.invHeight = h > 0 ? 1.0f / h : 0.0f;
	entry.references = 0;
	// Entries are appended and never removed here, so every index handed out stays valid; a
	// repeated name still gets a new entry.
	m_images.push_back(entry);
	return getImageCount() - 1;
}

// This is a linear scan that returns the first match, so a later entry with a duplicate name is
// never found by name.
int Renderer::findImage(const char* name) const {
	if(!name) return -1;
	for(size_t i = 0; i < m_images.size(); ++i) {
		if(m_images[i].name == name) return (int)i;
	}
	return -1;
}

// The name and reference count are kept. While index is the bound image, bindImage(index) returns
// early, so the new texture and sizes take effect only after another image has been bound.
bool Renderer::replaceImage(int index, int w, int h, unsigned texture) {
	if(index < 0 || index >= getImageCount()) return false;
	ImageEntry& entry = m_images[index];
	entry.texture = texture;
	entry.invWidth = w > 0 ? 1.0f / w : 0.0f;
	entry.invHeight = h > 0 ? 1.0f / h : 0.0f;
	return true;
}

Point Renderer::getImageSize(int index) const {
	if(index < 0 || index >= getImageCount()) return Point(0, 0);
	const ImageEntry& entry = m_images[index];
	// The size is recovered from the stored reciprocal by rounding, for example an invWidth of 1/3
	// gives 3.
	const int w = entry.invWidth > 0 ? (int)lroundf(1.0f / entry.invWidth) : 0;
	const int h = entry.invHeight > 0 ? (int)lroundf(1.0f / entry.invHeight) : 0;
	return Point(w, h);
}

const char* Renderer::getImageName(int index) const {
	return index >= 0 && index < getImageCount() ? m_images[index].name.c_str() : "";
}

void Renderer::addImageReference(int index) {
	if(index >= 0 && index < getImageCount()) ++m_images[index].references;
}

void Renderer::releaseImage(int index) {
	// Counts stop at zero, and releasing never deletes the texture or the entry.
	if(index >= 0 && index < getImageCount() && m_images[index].references > 0) --m_images[index].references;
}

void Renderer::begin(int w, int h) {
	// Reports errors left by drawing done before the GUI's.
	checkError(__LINE__);
	// The scene's materials may leave another texture unit active; the GUI's state and
	// bindings belong to unit 0
	if(!base::glActiveTextureARB) base::loadTextureExtensions();
	if(base::glActiveTextureARB) base::glActiveTextureARB(GL_TEXTURE0);
	glDisable(GL_LIGHTING);
	glEnable(GL_TEXTURE_2D);
	glEnable(GL_BLEND);
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	// Maps x from 0 to w and y from 0 at the top to h at the bottom. The pushed projection is
	// popped in end, so each begin needs an end.
	glOrtho(0, w, h, 0, -1, 1);
	glMatrixMode(GL_MODELVIEW);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	// Depth testing is off so the GUI draws over the scene.
	glDisable(GL_DEPTH_TEST);
	// The bound-image cache starts at "texturing off", so the state must say the same:
	// otherwise the first untextured draw would sample whatever texture is bound
	glDisable(GL_TEXTURE_2D);
	m_screenSize = Point(w, h);
	m_boundImage = -1;
}

void Renderer::end() {
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	// Depth testing is switched on regardless of how it was before begin.
	glEnable(GL_DEPTH_TEST);
	glMatrixMode(GL_PROJECTION);
	glPopMatrix();
	glMatrixMode(GL_MODELVIEW);
	checkError(__LINE__);
}

void Renderer::drawSkin(const Skin* skin, const Rect& r, unsigned colour, int state, const char* text) {
	if(!skin || r.w <= 0 || r.h <= 0) return;
	const Skin::State& s = skin->getState(state);
	// A skin without an image draws no background, but its text is still drawn.
	if(skin->getImage() >= 0) {
		bindImage(skin->getImage());
		setGLColourARGB(colour);
		// W and H are the destination size, and w and h the size of the state's source cell.
		const int W = r.w, H = r.h, w = s.m_rect.w, h = s.m_rect.h;
		int L = s.m_border.left, T = s.m_border.top, R = s.m_border.right, B = s.m_border.bottom;
		const bool sliced = L || T || R || B;
		if(sliced) {
			// Corners keep their source size unless the rectangle is too small for both
			if(W < L + R && L + R > 0) {
				R = R * W / (L + R);
				L = W - R;
			}
			if(H < T + B && T + B > 0) {
				B = B * H / (T + B);
				T = H - B;
			}
		}
		// Each row holds the destination x and y relative to r, then the source x and y relative
		// to the cell. The first four rows are the outer corners, and the rest lie on the border
		// lines.
		const int offsets[16][4] = {
		    {0, 0, 0, 0},
		    {W, 0, w, 0},
		    {W, H, w, h},
		    {0, H, 0, h},
		    {L, 0, L, 0},
		    {W - R, 0, w - R, 0},
		    {0, T, 0, T},
		    {L, T, L, T},
		    {W - R, T, w - R, T},
		    {W, T, w, T},
		    {0, H - B, 0, h - B},
		    {L, H - B, L, h - B},
		    {W - R, H - B, w - R, h - B},
		    {W, H - B, w, h - B},
		    {L, H, L, h},
		    {W - R, H, w - R, h},
		};
		const int count = sliced ? 16 : 4;
		for(int i = 0; i < count; ++i) {
			float* v = nineSlice + i * 4;
			v[0] = (float)(r.x + offsets[i][0]);
			v[1] = (float)(r.y + offsets[i][1]);
			// These are pixel source coordinates scaled by the inverse size of the image bound
			// above.
			v[2] = (s.m_rect.x + offsets[i][2]) * m_invWidth;
			v[3] = (s.m_rect.y + offsets[i][3]) * m_invHeight;
		}
		glVertexPointer(2, GL_FLOAT, 16, nineSlice);
		glTexCoordPointer(2, GL_FLOAT, 16, nineSlice + 2);
		if(sliced)
			glDrawElements(GL_QUADS, 36, GL_UNSIGNED_BYTE, nineIndices);
		else
			glDrawElements(GL_QUADS, 4, GL_UNSIGNED_BYTE, singleIndices);
	}
	if(text) drawText(r, text, skin, state);
}

Point Renderer::drawText(const Point& p, const char* text, Font* font, int size) {
	// Text is drawn textured; a cache of -1 means texturing was switched off.
	if(m_boundImage < 0) glEnable(GL_TEXTURE_2D);
	Point end = p;
	if(font) end = font->print(p.x, p.y, size, text);
	// Whatever texture the font bound is not in the table, so the cache is marked to force the
	// next bindImage to rebind.
	m_boundImage = TEXT_BOUND;
	// The client arrays are switched on again so later quad draws find them on, whatever print
	// left.
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	return end;
}

Point Renderer::drawText(const Point& p, const char* text, const Skin* skin, int state) {
	if(!skin) return p;
	const Skin::State& s = skin->getState(state);
	if(m_boundImage < 0) glEnable(GL_TEXTURE_2D);
	setGLColourARGB(s.m_colour);
	// The offset is added to the print position and subtracted from the returned end, so the
	// caller gets a pen position in its own coordinates; without a font it gets p back.
	Point end = p + s.m_offset;
	if(skin->getFont()) end = skin->getFont()->print(p.x + s.m_offset.x, p.y + s.m_offset.y, skin->getFontSize(), text);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	m_boundImage = TEXT_BOUND;
	return end - s.m_offset;
}

Point Renderer::drawText(const Rect& r, const char* text, const Skin* skin, int state) {
	if(!skin) return r.position();
	const Skin::State& s = skin->getState(state);
	Point pos(r.x, r.y);
	const int align = skin->getAlign();
	// An alignment of 5 skips measuring and keeps the top-left position.
	if(align != 5 && skin->getFont()) {
		const Point size = skin->getFont()->measure(text, skin->getFontSize(), -1);
		// The low two bits choose the horizontal placement: 2 is right and 3 is centre. Example: r
		// = (10, 0, 100, 20) with text 40 wide and value 3 gives x = 10 + 50 - 20 = 40.
		switch(align & 3) {
			case 2:
				pos.x = r.x + r.w - size.x;
				break;
			case 3:
				pos.x = r.x + r.w / 2 - size.x / 2;
				break;
			default:
				break;
		}
		// Bits 4 and 8 choose the vertical placement: 8 is bottom, 12 is middle, and anything else
		// stays at the top.
		switch(align & 12) {
			case 8:
				pos.y = r.y + r.h - size.y;
				break;
			case 12:
				pos.y = r.y + r.h / 2 - size.y / 2;
				break;
			default:
				break;
		}
	}
	// The point form adds the offset once more: captions in a rectangle move by twice it
	return drawText(pos + s.m_offset, text, skin, state);
}

void Renderer::drawRect(const Rect& r, unsigned colour) {
	// Turns texturing off, so the quad is filled in flat colour.
	bindImage(-1);
	setGLColourAlpha(colour, 1.0f);
	setPositions(rectQuad, (float)r.x, (float)r.y, (float)(r.x + r.w), (float)(r.y + r.h));
	drawQuad(rectQuad);
	// Resets the colour to opaque white so draws that take the current colour, like the font form
	// of drawText, do not inherit this one.
	glColor4f(1, 1, 1, 1);
}

void Renderer::drawIcon(const IconList* list, int index, const Rect& r, float angle, unsigned colour) {
	if(!list || index < 0 || index >= list->size()) return;
	bindImage(list->getImage());
	setGLColourARGB(colour);
	setQuadPositions(iconQuad, r, angle);
	const Rect& icon = list->getRect(index);
	// The icon's pixel rectangle is scaled by the inverse size of the list's image, bound just
	// above.
	const float u0 = icon.x * m_invWidth, v0 = icon.y * m_invHeight;
	const float u1 = (icon.x + icon.w) * m_invWidth, v1 = (icon.y + icon.h) * m_invHeight;
	// Texture coordinates follow the vertex order top-left, bottom-left, bottom-right, top-right,
	// so a turn moves the picture with the quad.
	iconQuad[2] = u0, iconQuad[3] = v0;
	iconQuad[6] = u0, iconQuad[7] = v1;
	iconQuad[10] = u1, iconQuad[11] = v1;
	iconQuad[14] = u1, iconQuad[15] = v0;
	drawQuad(iconQuad);
	glColor4f(1, 1, 1, 1);
}

void Renderer::drawImage(int image, const Rect& r, float angle, unsigned colour, float alpha) {
	bindImage(image);
	setGLColourAlpha(colour, alpha);
	setQuadPositions(imageQuad, r, angle);
	drawQuad(imageQuad);
	glColor4f(1, 1, 1, 1);
}

void Renderer::drawLines(int count, const Point* points, float width, const Point& offset, unsigned colour) {
	if(count <= 0 || !points) return;
	bindImage(-1);
	setGLColourAlpha(colour, 1.0f);
	// The modelview matrix is moved by offset and moved back after drawing, leaving it as it was.
	glTranslatef((float)offset.x, (float)offset.y, 0);
	glLineWidth(width);
	// The points are read as tightly packed pairs of ints.
	glVertexPointer(2, GL_INT, 0, points);
	glTexCoordPointer(2, GL_INT, 0, points);
	glDrawArrays(GL_LINE_STRIP, 0, count);
	glTranslatef((float)-offset.x, (float)-offset.y, 0);
}

void Renderer::pushClip(const Rect& r) {
	Rect clip = r;
	// Intersecting with the current top means nested clips can only shrink; pushClipRaw skips this
	// step.
	if(!m_clipStack.empty()) clip.intersect(m_clipStack.back());
	pushClipRaw(clip);
}

void Renderer::pushClipRaw(const Rect& r) {
	// The scissor test is switched on by the first push and off by the last pop.
	if(m_clipStack.empty()) glEnable(GL_SCISSOR_TEST);
	m_clipStack.push_back(r);
	setScissor(r);
}

void Renderer::popClip() {
	// Popping an empty stack does nothing.
	if(m_clipStack.empty()) return;
	m_clipStack.pop_back();
	if(m_clipStack.empty())
		glDisable(GL_SCISSOR_TEST);
	else
		setScissor(m_clipStack.back());
}

} // namespace gui
