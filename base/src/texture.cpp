/*
 * Creates and configures GL textures of six kinds and 23 formats. Entry points beyond GL 1.1 are
 * looked up once per process by loadTextureExtensions, which every constructor and every create
 * call try until a context answers. Texture::create uploads a chain of levels the caller supplies;
 * createSingle uploads one level and can have GL generate the rest. Each setter binds the texture
 * first, so the GL binding changes as a side effect. FixedMaterial binds up to 16 textures to
 * units and sets the fixed-function material colours.
 */
#include "base/src/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

// These two are visible to other files, the rest only here; a null pointer means the feature is
// unavailable, and each caller checks it before calling.
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLBLENDFUNCSEPARATEPROC glBlendFuncSeparate = nullptr;

namespace {
	PFNGLTEXIMAGE3DPROC glTexImage3D = nullptr;
	PFNGLTEXSUBIMAGE3DPROC glTexSubImage3D = nullptr;
	PFNGLCOMPRESSEDTEXIMAGE1DPROC glCompressedTexImage1D = nullptr;
	PFNGLCOMPRESSEDTEXIMAGE2DPROC glCompressedTexImage2D = nullptr;
	PFNGLCOMPRESSEDTEXIMAGE3DPROC glCompressedTexImage3D = nullptr;
	PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC glCompressedTexSubImage1D = nullptr;
	PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC glCompressedTexSubImage2D = nullptr;
	PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC glCompressedTexSubImage3D = nullptr;
	PFNGLGENERATEMIPMAPPROC glGenerateMipmap = nullptr;
	// Set by the first call that finds a current context, and never reset for another context.
	bool extensionsLoaded = false;
	bool hasAnisotropy = false;

	struct FormatInfo {
		GLenum internal;
		GLenum format;
		GLenum type;
		int bytesPerPixel; // 0 for the block-compressed formats
	};

	// Indexed by the format value; row 0 stands for no format, which is how destroy recognises an
	// empty texture. The compressed rows have no pixel format because the compressed upload calls
	// take only the internal format.
	const FormatInfo formats[24] = {
	    {0, 0, 0, 0},
	    {GL_RED, GL_RED, GL_UNSIGNED_BYTE, 1},
	    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
	    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3},
	    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4},
	    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, GL_UNSIGNED_BYTE, 0},
	    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, GL_UNSIGNED_BYTE, 0},
	    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, GL_UNSIGNED_BYTE, 0},
	    {GL_COMPRESSED_RED_RGTC1, 0, GL_UNSIGNED_BYTE, 0},
	    {GL_COMPRESSED_RG_RGTC2, 0, GL_UNSIGNED_BYTE, 0},
	    {GL_R32F, GL_RED, GL_FLOAT, 4},
	    {GL_RG32F, GL_RG, GL_FLOAT, 8},
	    {GL_RGB32F, GL_RGB, GL_FLOAT, 12},
	    {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16},
	    {GL_R16F, GL_RED, GL_HALF_FLOAT, 2},
	    {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4},
	    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT, 6},
	    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8},
	    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_BYTE, 4},
	    {GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE, 2},
	    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 2},
	    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 3},
	    {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 4},
	    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4},
	};

	// targetOf indexes this by kind, so its order has to follow the kind values.
	const GLenum targets[6] = {GL_TEXTURE_1D,       GL_TEXTURE_2D,       GL_TEXTURE_3D,
	                           GL_TEXTURE_CUBE_MAP, GL_TEXTURE_1D_ARRAY, GL_TEXTURE_2D_ARRAY};

	bool validFormat(int format) { return format >= 1 && format <= 23; }
	// An unknown kind falls back to 2D.
	GLenum targetOf(int kind) { return kind >= 0 && kind < 6 ? targets[kind] : GL_TEXTURE_2D; }

	template <typename T> void fetch(T& pointer, const char* name, bool present) {
		// The pointer is left null when the version or extension test says no, so a non-null
		// pointer always means the feature was reported.
		pointer = present ? (T)getGLProcAddress(name) : nullptr;
	}

	// Uploads one level (or one cube face) with the shape of the texture's kind
	void uploadLevel(TextureKind kind, GLenum target, int level, int format, int w, int h, int d, const void* pixels) {
		const FormatInfo& f = formats[format];
		if(Texture::isCompressed(format)) {
			// Compressed uploads need the exact byte count, which dataSize computes from the 4x4
			// blocks.
			const GLsizei size = (GLsizei)Texture::dataSize(format, w, h, d);
			switch(kind) {
				case TEX_1D:
					// If the entry point is missing, the level is skipped without any message.
					if(glCompressedTexImage1D) glCompressedTexImage1D(target, level, f.internal, w, 0, size, pixels);
					break;
				case TEX_3D:
				case TEX_2D_ARRAY:
					if(glCompressedTexImage3D) {
						glCompressedTexImage3D(target, level, f.internal, w, h, d, 0, size, pixels);
					}
					break;
				// Covers 2D, each cube face and the 1D array, which GL stores as a 2D image.
				default:
					if(glCompressedTexImage2D) glCompressedTexImage2D(target, level, f.internal, w, h, 0, size, pixels);
					break;
			}
		} else {
			switch(kind) {
				case TEX_1D:
					glTexImage1D(target, level, f.internal, w, 0, f.format, f.type, pixels);
					break;
				case TEX_3D:
				case TEX_2D_ARRAY:
					if(glTexImage3D) glTexImage3D(target, level, f.internal, w, h, d, 0, f.format, f.type, pixels);
					break;
				default:
					glTexImage2D(target, level, f.internal, w, h, 0, f.format, f.type, pixels);
					break;
			}
		}
	}

	int levelsOfChain(int w, int h, int d) {
		// Example: 256x64x1 halves 8 times to reach 1, giving 9 levels; 5x3 goes 5, 2, 1, giving
		// 3.
		int largest = w > h ? w : h;
		if(d > largest) largest = d;
		int levels = 1;
		while(largest > 1) {
			largest >>= 1;
			++levels;
		}
		return levels;
	}
} // namespace

bool loadTextureExtensions() {
	// Later calls return the cached answer; true means at least multitexturing is available.
	if(extensionsLoaded) return glActiveTextureARB != nullptr;
	// Without a current context there is nothing to ask; a later texture tries again
	if(!glGetString(GL_VERSION)) return false;
	extensionsLoaded = true;

	const bool gl12 = hasGLVersion(1, 2);
	const bool gl13 = hasGLVersion(1, 3);
	const bool multitexture = gl13 || hasGLExtension("GL_ARB_multitexture");
	const bool compression = gl13 || hasGLExtension("GL_ARB_texture_compression");
	const bool arrays = hasGLVersion(3, 0) || hasGLExtension("GL_EXT_texture_array");
	// The core name from 1.3 on, the ARB name before that.
	fetch(glActiveTextureARB, gl13 ? "glActiveTexture" : "glActiveTextureARB", multitexture);
	fetch(glTexImage3D, "glTexImage3D", gl12);
	fetch(glTexSubImage3D, "glTexSubImage3D", gl12);
	fetch(glCompressedTexImage1D, "glCompressedTexImage1D", compression);
	fetch(glCompressedTexImage2D, "glCompressedTexImage2D", compression);
	// Compressed 3D uploads need either 3D textures or texture arrays.
	fetch(glCompressedTexImage3D, "glCompressedTexImage3D", compression && (gl12 || arrays));
	fetch(glCompressedTexSubImage1D, "glCompressedTexSubImage1D", compression);
	fetch(glCompressedTexSubImage2D, "glCompressedTexSubImage2D", compression);
	fetch(glCompressedTexSubImage3D, "glCompressedTexSubImage3D", compression && (gl12 || arrays));
	// The core name on 3.0 or with ARB_framebuffer_object, the EXT name otherwise; both go into
	// the same pointer.
	if(hasGLVersion(3, 0) || hasGLExtension("GL_ARB_framebuffer_object")) {
		fetch(glGenerateMipmap, "glGenerateMipmap", true);
	} else {
		fetch(glGenerateMipmap, "glGenerateMipmapEXT", hasGLExtension("GL_EXT_framebuffer_object"));
	}
	fetch(glBlendFuncSeparate, "glBlendFuncSeparate", hasGLVersion(1, 4));
	hasAnisotropy = hasGLVersion(4, 6) || hasGLExtension("GL_EXT_texture_filter_anisotropic") ||
	                hasGLExtension("GL_ARB_texture_filter_anisotropic");
	return glActiveTextureARB != nullptr;
}

// A default Texture is empty (id 0, format 0); constructing one also tries to load the entry
// points.
Texture::Texture() : m_id(0), m_kind(TEX_2D), m_format((TextureFormat)0), m_width(0), m_height(0), m_depth(0) {
	loadTextureExtensions();
}

size_t Texture::dataSize(int format, int width, int height, int depth) {
	if(!validFormat(format) || width < 0 || height < 0 || depth < 0) return 0;
	if(isCompressed(format)) {
		// Example: DXT5 at 10x6x1 is 3 by 2 blocks of 16 bytes, 96 bytes; uncompressed RGB at the
		// same size is 3*10*6 = 180 bytes.
		const size_t block = format == DXT1 || format == RGTC1 ? 8 : 16;
		return (size_t)((width + 3) / 4) * (size_t)((height + 3) / 4) * (size_t)depth * block;
	}
	return (size_t)formats[format].bytesPerPixel * width * height * depth;
}

GLenum Texture::getTarget() const { return targetOf(m_kind); }

Texture Texture::create(TextureKind kind, int width, int height, int depth, TextureFormat format,
                        unsigned char** levels, int levelCount) {
	loadTextureExtensions();
	// An invalid request returns an empty Texture with format 0, which createSingle relies on.
	if(!validFormat(format)) {
		printf("Invalid texture format\n");
		return Texture();
	}
	// A size of 0 is a valid, empty level; a negative size or an unknown kind can only be a
	// caller's mistake and would leave a GL name that can never hold a level
	if(width < 0 || height < 0 || depth < 0 || kind < TEX_1D || kind > TEX_2D_ARRAY) {
		printf("Invalid texture size %dx%dx%d\n", width, height, depth);
		return Texture();
	}
	Texture texture;
	texture.m_kind = kind;
	texture.m_format = format;
	texture.m_width = width;
	texture.m_height = height;
	texture.m_depth = depth;

	const GLenum target = targetOf(kind);
	glGenTextures(1, &texture.m_id);
	glBindTexture(target, texture.m_id);
	// Rows are read tightly packed, with no padding to four bytes.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Every level given is used: the last one is levelCount - 1
	glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
	// A levelCount of 0 or 1 limits sampling to level 0; a levelCount of 0 still creates a GL name
	// but uploads nothing.
	glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levelCount > 1 ? levelCount - 1 : 0);
	// Mipmap filtering is used only when more than one level was given.
	glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levelCount < 2 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

	int w = width, h = height, d = depth;
	for(int l = 0; l < levelCount; ++l) {
		if(kind == TEX_CUBE) {
			for(int f = 0; f < 6; ++f) {
				// Level l of a cube map reads levels[l*6] to levels[l*6+5]; with levels null,
				// storage is allocated with undefined contents.
				const void* pixels = levels ? levels[l * 6 + f] : nullptr;
				uploadLevel(kind, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, l, format, w, h, d, pixels);
			}
		} else {
			uploadLevel(kind, target, l, format, w, h, d, levels ? levels[l] : nullptr);
		}
		GL_CHECK_ERROR();
		// Each dimension halves down to 1, except the layer count (the height of a 1D array, the
		// depth of a 2D array): a 64x64x8 2D array has level 1 at 32x32x8.
		if(w > 1) w /= 2;
		if(h > 1 && kind != TEX_1D_ARRAY) h /= 2;
		if(d > 1 && kind != TEX_2D_ARRAY) d /= 2;
	}
	return texture;
}

Texture Texture::createSingle(TextureKind kind, int width, int height, int depth, TextureFormat format,
                              const void* pixels, bool generateMipmaps) {
	unsigned char* level = (unsigned char*)pixels;
	// A cube map reads six buffers per level: the one picture goes to every face rather than
	// letting the upload read five pointers past a single one
	unsigned char* cube[6] = {level, level, level, level, level, level};
	Texture texture = create(kind, width, height, depth, format, kind == TEX_CUBE ? cube : &level, 1);
	// A matching format and a non-zero id show that create succeeded.
	if(generateMipmaps && texture.m_format == format && texture.m_id && glGenerateMipmap) {
		// The generated levels reach down to 1x1; open the range and sample them
		const GLenum target = texture.getTarget();
		// Array layers are not halved, so they do not lengthen the chain
		const int chainHeight = kind == TEX_1D_ARRAY ? 1 : height;
		const int chainDepth = kind == TEX_3D ? depth : 1;
		// Example: a 256x128 2D texture has a 9-level chain, so the maximum level is 8.
		glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levelsOfChain(width, chainHeight, chainDepth) - 1);
		glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		glGenerateMipmap(target);
		GL_CHECK_ERROR();
	}
	return texture;
}

Texture Texture::create2D(int width, int height, TextureFormat format, const void* pixels, bool generateMipmaps) {
	return createSingle(TEX_2D, width, height, 1, format, pixels, generateMipmaps);
}

Texture Texture::createFromPixels(int width, int height, int bytesPerPixel, const void* pixels, bool generateMipmaps) {
	// Byte counts 1 to 4 are the table's first four formats: red, luminance-alpha, RGB and RGBA.
	if(bytesPerPixel < 1 || bytesPerPixel > 4) return Texture();
	return createSingle(TEX_2D, width, height, 1, (TextureFormat)bytesPerPixel, pixels, generateMipmaps);
}

bool Texture::setData(int width, int height, TextureFormat format, const void* pixels, int level) {
	if(!validFormat(format)) return false;
	bind();
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// The stored size and format stay as they were.
	if(m_kind != TEX_CUBE) uploadLevel(m_kind, getTarget(), level, format, width, height, 1, pixels);
	GL_CHECK_ERROR();
	return true;
}

bool Texture::setLayer(int width, int height, int layer, TextureFormat format, const void* pixels, int level) {
	if(format != m_format || !validFormat(format)) return false;
	if(m_kind != TEX_2D_ARRAY && m_kind != TEX_CUBE) return false;
	// For a cube map the layer is a face, counted from GL_TEXTURE_CUBE_MAP_POSITIVE_X in GL's
	// order.
	if(m_kind == TEX_CUBE && (layer < 0 || layer > 5)) return false;
	bind();
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	const FormatInfo& f = formats[format];
	if(m_kind == TEX_2D_ARRAY) {
		if(isCompressed(format)) {
			if(glCompressedTexSubImage3D) {
				glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, width, height, 1, f.internal,
				                          (GLsizei)dataSize(format, width, height, 1), pixels);
			}
		} else if(glTexSubImage3D) {
			glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, width, height, 1, f.format, f.type, pixels);
		}
	} else {
		uploadLevel(TEX_CUBE, GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer, level, format, width, height, 1, pixels);
	}
	GL_CHECK_ERROR();
	return true;
}

bool Texture::setSubData(int x, int y, int width, int height, TextureFormat format, const void* pixels, int level) {
	// Only 2D textures of the same format take a partial update.
	if(format != m_format || !validFormat(format) || m_kind != TEX_2D) return false;
	bind();
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	const FormatInfo& f = formats[format];
	if(isCompressed(format)) {
		if(glCompressedTexSubImage2D) {
			glCompressedTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, f.internal,
			                          (GLsizei)dataSize(format, width, height, 1), pixels);
		}
	} else {
		glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, f.format, f.type, pixels);
	}
	GL_CHECK_ERROR();
	return true;
}

void Texture::bind() const { glBindTexture(getTarget(), m_id); }

void Texture::bindToUnit(int unit) const {
	if(glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0 + unit);
	bind();
	// Unit 0 is made active again, so later binds without a unit land there.
	if(glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0);
}

void Texture::setMinMagFilter(int min, int mag) {
	bind();
	glTexParameteri(getTarget(), GL_TEXTURE_MIN_FILTER, min);
	glTexParameteri(getTarget(), GL_TEXTURE_MAG_FILTER, mag);
}

void Texture::setFilter(int mode) {
	// Modes 0 to 3; any other value leaves the filters unchanged. Mode 0 magnifies with the
	// nearest texel, and mode 3 adds 4x anisotropy where it is supported.
	switch(mode) {
		case 0:
			setMinMagFilter(GL_LINEAR, GL_NEAREST);
			break;
		case 1:
			setMinMagFilter(GL_LINEAR, GL_LINEAR);
			break;
		case 2:
			setMinMagFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
			break;
		case 3:
			setMinMagFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
			if(hasAnisotropy) glTexParameterf(getTarget(), GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
			break;
	}
}

void Texture::setWrap(int s, int t, int r) {
	static const GLint modes[3] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
	bind();
	const GLenum target = getTarget();
	// 0 repeats, 1 clamps to the edge and 2 clamps to the border colour; an index outside 0 to 2
	// leaves that axis unchanged, as with setWrap(1, 1, -1) on a 2D texture.
	if(s >= 0 && s < 3) glTexParameteri(target, GL_TEXTURE_WRAP_S, modes[s]);
	if(t >= 0 && t < 3) glTexParameteri(target, GL_TEXTURE_WRAP_T, modes[t]);
	if(r >= 0 && r < 3) glTexParameteri(target, GL_TEXTURE_WRAP_R, modes[r]);
}

void Texture::setBorderColour(const Colour& colour) {
	bind();
	const GLfloat values[4] = {colour.r, colour.g, colour.b, colour.a};
	glTexParameterfv(getTarget(), GL_TEXTURE_BORDER_COLOR, values);
}

void Texture::destroy() {
	// Format 0 marks an empty texture, so destroying twice, or destroying a default Texture,
	// deletes nothing.
	if(!m_format) return;
	glDeleteTextures(1, &m_id);
	m_id = 0;
	m_format = (TextureFormat)0;
	m_width = m_height = m_depth = 0;
}

int Texture::buildMipmaps(GLenum glFormat, const unsigned char* pixels) {
	const int bytes = m_depth;
	// Returns the number of levels including the base, 1 when nothing was built.
	if(!pixels || bytes < 1 || bytes > 4 || m_width < 2 || m_height < 2) return 1;
	int w = m_width / 2, h = m_height / 2;
	// Two scratch areas used in turn: one of level 1's size and one of a quarter of that
	unsigned char* scratch[2] = {(unsigned char*)malloc((size_t)w * h * bytes),
	                             (unsigned char*)malloc((size_t)((w + 1) / 2) * ((h + 1) / 2) * bytes)};
	if(!scratch[0] || !scratch[1]) {
		free(scratch[0]);
		free(scratch[1]);
		return 1;
	}
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	const unsigned char* source = pixels;
	int sourceWidth = m_width;
	int levels = 1;
	// Stops once a dimension reaches 0: an 8x4 base gives 4x2 and 2x1, then 1x0 ends the loop,
	// returning 3.
	while(w > 0 && h > 0) {
		// Level n is written to scratch[(n-1)&1] while reading the previous level from the other
		// area, so source and target never overlap; the caller's pixels are read only for level 1.
		unsigned char* target = scratch[(levels - 1) & 1];
		for(int y = 0; y < h; ++y) {
			for(int x = 0; x < w; ++x) {
				const unsigned char* a = source + ((size_t)(2 * y) * sourceWidth + 2 * x) * bytes;
				const unsigned char* c = a + (size_t)sourceWidth * bytes;
				for(int k = 0; k < bytes; ++k) {
					// Each texel is the truncated mean of a 2x2 block: 10, 20, 30 and 41 sum to
					// 101, and 101>>2 gives 25.
					target[((size_t)y * w + x) * bytes + k] = (a[k] + a[k + bytes] + c[k] + c[k + bytes]) >> 2;
				}
			}
		}
		glTexImage2D(GL_TEXTURE_2D, levels, glFormat, w, h, 0, glFormat, GL_UNSIGNED_BYTE, target);
		++levels;
		source = target;
		sourceWidth = w;
		w /= 2;
		h /= 2;
	}
	free(scratch[0]);
	free(scratch[1]);
	return levels;
}

// The same values as the fixed-function pipeline's initial material.
FixedMaterial::FixedMaterial()
    : m_diffuse(0.8f, 0.8f, 0.8f, 1.0f), m_ambient(0.2f, 0.2f, 0.2f, 1.0f), m_specular(0, 0, 0, 1), m_shininess(0) {}

void FixedMaterial::apply() const {
	int last = -1;
	for(int i = 0; i < 16; ++i) {
		// Empty slots are skipped, leaving whatever that unit already had bound.
		if(!m_textures[i].m_id) continue;
		if(i > 0 && glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0 + i);
		m_textures[i].bind();
		last = i;
	}
	// Unit 0 is made active again only if another unit was selected.
	if(last > 0 && glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0);
	// Enables or disables texturing on the active unit, which is unit 0 at this point.
	if(last >= 0)
		glEnable(GL_TEXTURE_2D);
	else
		glDisable(GL_TEXTURE_2D);

	const GLfloat diffuse[4] = {m_diffuse.r, m_diffuse.g, m_diffuse.b, m_diffuse.a};
	const GLfloat ambient[4] = {m_ambient.r, m_ambient.g, m_ambient.b, m_ambient.a};
	const GLfloat specular[4] = {m_specular.r, m_specular.g, m_specular.b, m_specular.a};
	// The diffuse colour also becomes the current colour, which applies when lighting is off.
	glColor4fv(diffuse);
	glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
	glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
	glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m_shininess);
}

} // namespace base
