/*
 * Wraps OpenGL framebuffer objects. loadFramebufferExtensions fetches the entry points under core
 * or EXT names, and each FrameBuffer owns one GL framebuffer with up to MAX_COLOUR colour
 * attachments and one depth attachment. The static screen object has name 0, so it stands for the
 * window, and current records which object bind() last bound. The attach methods bind their own
 * framebuffer only for the length of the call and then rebind current's name, so the GL binding
 * and current agree again afterwards. A context must be current before a sized framebuffer is
 * built, because its constructor loads the entry points.
 */
#include "base/src/framebuffer.h"
#include "base/src/game.h"
#include "base/src/window.h"

#include <cstdio>

namespace base {

// screen keeps GL name 0, so binding it binds the window's default framebuffer.
FrameBuffer FrameBuffer::screen;
// current is never left dangling: the destructor hands it back to screen when the bound
// framebuffer is destroyed.
FrameBuffer* FrameBuffer::current = &FrameBuffer::screen;

namespace {
	// Each pointer stays null until loadFramebufferExtensions finds it. bindName, isComplete and
	// the destructor test for null before calling, so they still work without framebuffer support.
	PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
	PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;
	PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
	PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;
	PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
	PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
	PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
	PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
	PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;
	PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
	PFNGLDRAWBUFFERSPROC glDrawBuffers = nullptr;

	// glDrawBuffers reads only the first m_colourCount entries. With two colour textures, for
	// example, drawing goes to attachments 0 and 1.
	const GLenum drawBuffers[FrameBuffer::MAX_COLOUR] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
	                                                     GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};

	// Gives the renderbuffer internal format for a depth format. Every value other than the three
	// plain depth sizes, DEPTH24_STENCIL8 included, gets packed depth-and-stencil storage.
	GLenum renderbufferStorage(int format) {
		switch(format) {
			case DEPTH16:
				return GL_DEPTH_COMPONENT16;
			case DEPTH24:
				return GL_DEPTH_COMPONENT24;
			case DEPTH32:
				return GL_DEPTH_COMPONENT32;
			default:
				return GL_DEPTH24_STENCIL8;
		}
	}

	// which is 1 for the core name, 2 for the extension name, and 0 to leave the pointer null.
	template <typename T> void fetch(T& pointer, const char* core, const char* ext, int which) {
		pointer = which == 1 ? (T)getGLProcAddress(core) : which == 2 ? (T)getGLProcAddress(ext) : nullptr;
	}

	void bindName(unsigned id) {
		if(glBindFramebuffer) glBindFramebuffer(GL_FRAMEBUFFER, id);
	}
} // namespace

// A loaded glBindRenderbuffer marks the work as done. Without a current context glGetString gives
// null, nothing is fetched and the call fails; a later call made with a context can still succeed.
// glDrawBuffers is found by its own test, GL 2.0 or ARB_draw_buffers, and its absence does not
// change the result.
bool loadFramebufferExtensions() {
	if(glBindRenderbuffer) return true;
	if(glGetString(GL_VERSION)) {
		// 1: the core names; 2: the names of the older extension
		const int which = hasGLVersion(3, 0) || hasGLExtension("GL_ARB_framebuffer_object") ? 1
		                  : hasGLExtension("GL_EXT_framebuffer_object")                     ? 2
		                                                                                    : 0;
		fetch(glBindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT", which);
		fetch(glDeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT", which);
		fetch(glGenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT", which);
		fetch(glRenderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT", which);
		fetch(glBindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT", which);
		fetch(glDeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT", which);
		fetch(glGenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT", which);
		fetch(glCheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT", which);
		fetch(glFramebufferTexture2D, "glFramebufferTexture2D", "glFramebufferTexture2DEXT", which);
		fetch(glFramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT", which);
		fetch(glDrawBuffers, "glDrawBuffers", "glDrawBuffersARB",
		      hasGLVersion(2, 0)                      ? 1
		      : hasGLExtension("GL_ARB_draw_buffers") ? 2
		                                              : 0);
	}
	// The message repeats on every failed call, including the one inside each sized constructor.
	if(!glBindFramebuffer) printf("Error: Framebuffers not initialised\n");
	return glBindRenderbuffer != nullptr;
}

FrameBuffer::FrameBuffer() : m_width(0), m_height(0), m_id(0), m_colourCount(0) {}

// Zero width or height, or missing support, leaves m_id at 0. The object then reports the window's
// size, and bind() binds the window but returns false.
FrameBuffer::FrameBuffer(int width, int height, int flags)
    : m_width(width), m_height(height), m_id(0), m_colourCount(0) {
	const bool ready = loadFramebufferExtensions();
	if(width == 0 || height == 0 || !ready) return;
	glGenFramebuffers(1, &m_id);
	if(flags == 0) return;

	// The previous target is restored at the end, so building a framebuffer mid-frame does not
	// redirect drawing.
	FrameBuffer* const previous = current;
	glBindFramebuffer(GL_FRAMEBUFFER, m_id);
	// With current set to this, the attach calls below find their framebuffer already bound, so
	// they neither rebind it nor switch back to the old target between attachments.
	current = this;
	if(flags & COLOUR) {
		attachColour(TEXTURE, RGBA8);
	} else {
		// A framebuffer without colour attachments needs draw and read buffers of none; otherwise
		// the completeness check fails for a missing colour attachment.
		glDrawBuffer(GL_NONE);
		glReadBuffer(GL_NONE);
	}
	if(flags & DEPTH) attachDepth(TEXTURE, DEPTH24_STENCIL8);
	// isComplete tests whatever is bound, and here that is this framebuffer.
	if(m_id == 0 || !isComplete()) printf("Error creating frame buffer\n");

	// Back to exactly what was bound before; draw buffers are per framebuffer state
	glBindFramebuffer(GL_FRAMEBUFFER, previous->m_id);
	current = previous;
	GL_CHECK_ERROR();
}

// Deletes the attachments this object made and its GL name. If it was bound, the window is bound
// in its place first.
FrameBuffer::~FrameBuffer() {
	// The screen goes at exit, when there may be no context left to talk to
	if(this == &screen) return;
	if(current == this) {
		bindName(0);
		current = &screen;
	}
	for(int i = 0; i < m_colourCount; ++i) m_colour[i].m_texture.destroy();
	// m_kind tells which GL object the depth slot holds: 1 for a texture, 2 for a renderbuffer.
	if(m_depth.m_kind == 1) m_depth.m_texture.destroy();
	if(m_depth.m_kind == 2 && m_depth.m_id && glDeleteRenderbuffers) glDeleteRenderbuffers(1, &m_depth.m_id);
	if(m_id && glDeleteFramebuffers) glDeleteFramebuffers(1, &m_id);
}

// bindForAttach and unbindAfterAttach bracket an attach call. For a framebuffer other than current
// they bind it, then bind current's name back; for current itself both do nothing.
void FrameBuffer::bindForAttach() const {
	if(current != this) bindName(m_id);
}

void FrameBuffer::unbindAfterAttach() const {
	if(current != this) bindName(current->m_id);
}

// The new attachment takes slot n = m_colourCount and attachment point COLOR_ATTACHMENT0 + n. The
// count rises only on success, so a failed attempt leaves the slot free for the next call. Only
// textures are supported: a renderbuffer request prints a message and returns 0.
unsigned FrameBuffer::attachColour(int type, TextureFormat format) {
	const int n = m_colourCount;
	const char* typeName = type == TEXTURE ? "texture" : "renderbuffer";
	if(n >= MAX_COLOUR) {
		printf("Error: A frame buffer has at most %d colour attachments\n", MAX_COLOUR);
		printf("Error attaching colour %s %d\n", typeName, n);
		return 0;
	}
	if(!format) format = RGBA8;
	if(type == TEXTURE && m_id && glFramebufferTexture2D) {
		Attachment& slot = m_colour[n];
		slot.m_kind = 1;
		// The texture has the framebuffer's own size and no initial data.
		slot.m_texture = Texture::create2D(m_width, m_height, format, nullptr, false);
		slot.m_id = slot.m_texture.getID();
		if(slot.m_id) {
			bindForAttach();
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + n, GL_TEXTURE_2D, slot.m_id, 0);
			unbindAfterAttach();
			GL_CHECK_ERROR();
			++m_colourCount;
			return slot.m_id;
		}
		slot.m_kind = 0;
	} else if(type == RENDERBUFFER) {
		printf("Colour renderbuffers not yet implemented\n");
	}
	printf("Error attaching colour %s %d\n", typeName, n);
	return 0;
}

// A later call replaces the existing depth attachment. The packed DEPTH24_STENCIL8 format goes to
// the depth-and-stencil point, so one object serves both tests; the smaller formats go to the
// depth point.
unsigned FrameBuffer::attachDepth(int type, TextureFormat format) {
	if(format < DEPTH16 || format > DEPTH24_STENCIL8) return 0;
	const GLenum point = format == DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
	// A request of an unknown type is refused before anything is touched: it must not cost
	// the framebuffer the depth attachment it already has
	if(m_id && glFramebufferTexture2D && (type == TEXTURE || type == RENDERBUFFER)) {
		// A second depth attachment replaces the first; the old one goes
		if(m_depth.m_kind == 1) m_depth.m_texture.destroy();
		if(m_depth.m_kind == 2 && m_depth.m_id) glDeleteRenderbuffers(1, &m_depth.m_id);
		m_depth = Attachment();

		if(type == TEXTURE) {
			m_depth.m_kind = 1;
			m_depth.m_texture = Texture::create2D(m_width, m_height, format, nullptr, false);
			m_depth.m_texture.setWrap(1);
			m_depth.m_id = m_depth.m_texture.getID();
			if(m_depth.m_id) {
				bindForAttach();
				glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, m_depth.m_id, 0);
				unbindAfterAttach();
				GL_CHECK_ERROR();
				return m_depth.m_id;
			}
		} else if(type == RENDERBUFFER) {
			m_depth.m_kind = 2;
			// The renderbuffer gets storage of the framebuffer's size in the format
			// renderbufferStorage maps to, for example DEPTH16 to GL_DEPTH_COMPONENT16.
			glGenRenderbuffers(1, &m_depth.m_id);
			glBindRenderbuffer(GL_RENDERBUFFER, m_depth.m_id);
			glRenderbufferStorage(GL_RENDERBUFFER, renderbufferStorage(format), m_width, m_height);
			if(m_depth.m_id) {
				bindForAttach();
				glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, m_depth.m_id);
				unbindAfterAttach();
				GL_CHECK_ERROR();
				return m_depth.m_id;
			}
		}
	}
	printf("Error attaching depth %s\n", type == TEXTURE ? "texture" : "renderbuffer");
	return 0;
}

// Returns false when the check itself is unavailable.
bool FrameBuffer::isComplete() const {
	return glCheckFramebufferStatus && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// With m_id 0 (the screen, or a framebuffer that failed) this reports the window's width, for
// example 800 in an 800 x 600 window, or 0 when there is no window yet.
int FrameBuffer::getWidth() const {
	if(m_id) return m_width;
	return Game::getWindow() ? Game::getWidth() : 0;
}

int FrameBuffer::getHeight() const {
	if(m_id) return m_height;
	return Game::getWindow() ? Game::getHeight() : 0;
}

// Binds the GL name, sets the viewport and records this object as current. Draw buffers are
// per-framebuffer state and are set on every bind: a depth-only framebuffer draws and reads
// nothing, and one with n colour attachments draws to the first n and reads from the first.
bool FrameBuffer::bind(const Rect& viewport) {
	bindName(m_id);
	glViewport(viewport.x, viewport.y, viewport.w, viewport.h);
	if(m_id) {
		if(m_colourCount == 0) {
			glDrawBuffer(GL_NONE);
			glReadBuffer(GL_NONE);
		} else {
			if(glDrawBuffers) glDrawBuffers(m_colourCount, drawBuffers);
			// A framebuffer bound before its first colour attachment had its read buffer
			// set to none; reading pixels back needs it on the first attachment again
			glReadBuffer(GL_COLOR_ATTACHMENT0);
		}
	} else if(current && current->m_colourCount == 0) {
		// Switching to the window from a framebuffer without colour attachments, or from the
		// window itself, points drawing and reading at the back buffer again.
		glDrawBuffer(GL_BACK);
		glReadBuffer(GL_BACK);
	}
	current = this;
	// A framebuffer never created binds name 0, so drawing goes to the window, yet the call still
	// reports false.
	return m_id != 0 || this == &screen;
}

bool FrameBuffer::bind() { return bind(Rect(0, 0, getWidth(), getHeight())); }

// An index that is in range but past the attachments returns that slot's empty texture. An index
// outside 0..MAX_COLOUR-1 returns one shared empty texture.
const Texture* FrameBuffer::getColourTexture(int n) const {
	static const Texture none;
	return n >= 0 && n < MAX_COLOUR ? &m_colour[n].m_texture : &none;
}

} // namespace base
