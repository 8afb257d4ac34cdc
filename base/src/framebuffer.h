// Framebuffers: an OpenGL framebuffer object with up to four colour attachments and one
// depth (or depth-and-stencil) attachment, each a texture or a renderbuffer. The static
// screen framebuffer stands for the window, so rendering code binds screen and off-screen
// targets alike. FrameBuffer::current names the framebuffer bound last through bind(), which
// is the one bound in OpenGL as long as all binding goes through this class.
// A framebuffer owns its GL objects and deletes them when destroyed. Main thread only.
#pragma once

#include "base/src/math.h"
#include "base/src/texture.h"

namespace base {

// Fetches the framebuffer entry points once a context is current; true when they exist
bool loadFramebufferExtensions();

class FrameBuffer {
public:
	// Construction flags
	static const int COLOUR = 0x2000;
	static const int DEPTH = 0x1000;
	// Attachment types
	static const int TEXTURE = 0x8000;
	static const int RENDERBUFFER = 0x4000;
	static const int MAX_COLOUR = 4;

	struct Attachment {
		int m_kind; // 0 none, 1 texture, 2 renderbuffer
		unsigned m_id;
		Texture m_texture;
		Attachment() : m_kind(0), m_id(0) {}
	};

	// An empty framebuffer like the screen; touches no OpenGL state
	FrameBuffer();
	// With flags 0 only the GL name is made and nothing is bound. COLOUR attaches an RGBA8
	// texture and DEPTH a depth-and-stencil texture; the binding current before is kept.
	FrameBuffer(int width, int height, int flags);
	~FrameBuffer();
	FrameBuffer(const FrameBuffer&) = delete;
	FrameBuffer& operator=(const FrameBuffer&) = delete;

	// GL name of the new attachment, or 0. A format of 0 means RGBA8.
	unsigned attachColour(int type, TextureFormat format = RGBA8);
	// Depth formats DEPTH16 to DEPTH24_STENCIL8 only; GL name of the attachment, or 0
	unsigned attachDepth(int type, TextureFormat format = DEPTH24_STENCIL8);
	// Tests the framebuffer bound at the time: bind this one first
	bool isComplete() const;

	// Own size with a GL name, otherwise the window's client size
	int getWidth() const;
	int getHeight() const;
	// Binds for drawing and sets the viewport. False for a framebuffer never created.
	bool bind(const Rect& viewport);
	bool bind();
	bool isDepthOnly() const { return m_colourCount == 0; }
	bool isBound() const { return current == this; }
	unsigned getID() const { return m_id; }
	int getColourCount() const { return m_colourCount; }

	// Textures of the attachments; an empty texture for a slot without one
	const Texture* getDepthTexture() const { return &m_depth.m_texture; }
	const Texture* getColourTexture(int n) const;

	static FrameBuffer screen;
	static FrameBuffer* current;

private:
	// Binds this framebuffer for an attachment when it is not the current one
	void bindForAttach() const;
	void unbindAfterAttach() const;

	int m_width;
	int m_height;
	unsigned m_id;
	Attachment m_colour[MAX_COLOUR];
	Attachment m_depth;
	int m_colourCount;
};

} // namespace base
