// Textures: a small value naming one OpenGL texture with its kind, format and size, and the
// operations that create, re-specify, bind and sample it. Copies name the same GL texture and
// release nothing; destroy() deletes it explicitly. Main thread only, context current.
// TextureFormat numbers the engine's pixel formats (1 to 4 equal the bytes per pixel, 5 to 9
// are block-compressed); TextureKind numbers the texture targets.
#pragma once

#include "base/src/math.h"
#include "base/src/opengl.h"
#include <cstddef>

enum TextureFormat {
	R8 = 1,
	LA8,
	RGB8,
	RGBA8,
	DXT1,
	DXT3,
	DXT5,
	RGTC1,
	RGTC2,
	R32F,
	RG32F,
	RGB32F,
	RGBA32F,
	R16F,
	RG16F,
	RGB16F,
	RGBA16F,
	R11F_G11F_B10F,
	RGB565,
	DEPTH16,
	DEPTH24,
	DEPTH32,
	DEPTH24_STENCIL8
};

enum TextureKind { TEX_1D, TEX_2D, TEX_3D, TEX_CUBE, TEX_1D_ARRAY, TEX_2D_ARRAY };

namespace base {
using ::TextureFormat;
using ::TextureKind;

// Fetches the texture entry points beyond GL 1.1 once a context is current; true when
// glActiveTextureARB was found. Later calls return at once.
bool loadTextureExtensions();

// Entry points shared with the material passes; null until loadTextureExtensions succeeds
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
extern PFNGLBLENDFUNCSEPARATEPROC glBlendFuncSeparate;

class Texture {
public:
	Texture();

	// levels holds one buffer per level (six per level for TEX_CUBE, face f of level l at
	// l * 6 + f). levels, and any buffer, may be null to allocate storage without data.
	static Texture create(TextureKind kind, int width, int height, int depth, TextureFormat format,
	                      unsigned char** levels, int levelCount);
	static Texture createSingle(TextureKind kind, int width, int height, int depth, TextureFormat format,
	                            const void* pixels, bool generateMipmaps);
	static Texture create2D(int width, int height, TextureFormat format, const void* pixels = nullptr,
	                        bool generateMipmaps = false);
	// 1 to 4 bytes per pixel pick R8, LA8, RGB8 or RGBA8; any other size gives an empty texture
	static Texture createFromPixels(int width, int height, int bytesPerPixel, const void* pixels,
	                                bool generateMipmaps = false);

	// Specifies one level anew; the recorded size and format stay
	bool setData(int width, int height, TextureFormat format, const void* pixels, int level = 0);
	// A layer of a TEX_2D_ARRAY or a face of a TEX_CUBE; false when format or kind do not fit
	bool setLayer(int width, int height, int layer, TextureFormat format, const void* pixels, int level = 0);
	// A rectangle of a TEX_2D level; false when format or kind do not fit
	bool setSubData(int x, int y, int width, int height, TextureFormat format, const void* pixels, int level = 0);

	void bind() const;
	// Binds on that unit, then makes unit 0 active again
	void bindToUnit(int unit) const;
	// OpenGL filter values
	void setMinMagFilter(int min, int mag);
	// 0 linear/nearest, 1 linear, 2 trilinear, 3 trilinear with anisotropy 4
	void setFilter(int mode);
	// 0 repeat, 1 clamp to edge, 2 clamp to border
	void setWrap(int s, int t, int r);
	void setWrap(int mode) { setWrap(mode, mode, mode); }
	void setBorderColour(const Colour& colour);
	// Deletes the GL texture once; a texture without a format is left alone
	void destroy();
	// Builds levels 1 and up of the bound 2-D texture on the CPU by 2x2 averaging, taking
	// m_depth as the bytes per texel; returns the number of levels including level 0
	int buildMipmaps(GLenum glFormat, const unsigned char* pixels);

	// Bytes of a level; 0 for a format outside 1 to 23
	static size_t dataSize(int format, int width, int height, int depth);
	static bool isCompressed(int format) { return format >= DXT1 && format <= RGTC2; }

	unsigned getID() const { return m_id; }
	int getWidth() const { return m_width; }
	int getHeight() const { return m_height; }
	int getDepth() const { return m_depth; }
	TextureFormat getFormat() const { return m_format; }
	TextureKind getKind() const { return m_kind; }
	GLenum getTarget() const;

	unsigned m_id;
	TextureKind m_kind;
	TextureFormat m_format;
	int m_width;
	int m_height;
	int m_depth;
};

// Fixed-function surface: colours and one texture per unit
class FixedMaterial {
public:
	FixedMaterial();
	void apply() const;

	Colour m_diffuse;
	Colour m_ambient;
	Colour m_specular;
	float m_shininess;
	Texture m_textures[16];
};

} // namespace base
