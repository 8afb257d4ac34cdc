/*
 * Tests base::FrameBuffer against a live OpenGL context. It covers creating colour and depth
 * attachments, binding and the viewport and draw buffers that follow, and what is printed when an
 * attachment is refused. It also checks which framebuffer is bound after construction, attachment
 * and destruction. The fixture loads three framebuffer entry points through base::getGLProcAddress
 * and binds the screen before each test. After each test it binds the screen again and requires
 * that no GL error is pending. Every test starts with GL_TEST_REQUIRE_CONTEXT, and SetUp and
 * TearDown return early without a context so they make no GL calls. printedBy captures standard
 * output, since the class reports problems by printing.
 */
#include "base/src/framebuffer.h"
#include "tests/support/gl_environment.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set in SetUp and left null when there is no context.
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
PFNGLISFRAMEBUFFERPROC isFramebuffer = nullptr;
PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC attachmentParameter = nullptr;

class FrameBufferGL : public testing::Test {
protected:
	void SetUp() override {
		if(!testing_gl::hasContext()) return;
		bindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)base::getGLProcAddress("glBindFramebuffer");
		isFramebuffer = (PFNGLISFRAMEBUFFERPROC)base::getGLProcAddress("glIsFramebuffer");
		attachmentParameter = (PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC)base::getGLProcAddress(
		    "glGetFramebufferAttachmentParameteriv");
		base::FrameBuffer::screen.bind(Rect(0, 0, 64, 64));
	}
	void TearDown() override {
		if(!testing_gl::hasContext()) return;
		// Rebinding the screen undoes whatever framebuffer a test left bound, so the next test
		// starts from the default target.
		base::FrameBuffer::screen.bind(Rect(0, 0, 64, 64));
		EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
	}
};

GLint integer(GLenum name) {
	GLint value = 0;
	glGetIntegerv(name, &value);
	return value;
}

GLint attachedName(GLenum point) {
	GLint name = 0;
	attachmentParameter(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
	return name;
}

// The fflush moves any buffered printf output into the capture before it is collected.
template <typename F> std::string printedBy(F f) {
	testing::internal::CaptureStdout();
	f();
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

// A quad over the whole target at depth z (-1 near, 1 far) in one colour
void drawQuad(float z, float r, float g, float b) {
	// Identity matrices make the vertices clip coordinates, so -1 to 1 covers the whole viewport;
	// texturing is enabled again at the end.
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_TEXTURE_2D);
	glDisable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	glDisable(GL_LIGHTING);
	glColor4f(r, g, b, 1);
	glBegin(GL_QUADS);
	glVertex3f(-1, -1, z);
	glVertex3f(1, -1, z);
	glVertex3f(1, 1, z);
	glVertex3f(-1, 1, z);
	glEnd();
	glEnable(GL_TEXTURE_2D);
}

TEST_F(FrameBufferGL, ColourAndDepthAttachmentsAreRenderedInto) {
	GL_TEST_REQUIRE_CONTEXT();
	// Runs inside printedBy so the test can require that creating, binding and drawing print
	// nothing.
	const std::string printed = printedBy([] {
		base::FrameBuffer fb(32, 16, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
		ASSERT_NE(0u, fb.getID());
		EXPECT_EQ(0, integer(GL_FRAMEBUFFER_BINDING)) << "construction keeps the screen bound";
		EXPECT_TRUE(base::FrameBuffer::screen.isBound());
		EXPECT_EQ(1, fb.getColourCount());
		EXPECT_EQ(RGBA8, fb.getColourTexture(0)->getFormat());
		EXPECT_EQ(DEPTH24_STENCIL8, fb.getDepthTexture()->getFormat());
		// A colour index past the count still returns a texture, one with format 0, rather than
		// null.
		EXPECT_EQ(0, fb.getColourTexture(1)->getFormat());
		EXPECT_EQ(0, fb.getColourTexture(9)->getFormat());

		ASSERT_TRUE(fb.bind());
		EXPECT_TRUE(fb.isBound());
		EXPECT_TRUE(fb.isComplete());
		EXPECT_EQ((GLint)fb.getID(), integer(GL_FRAMEBUFFER_BINDING));
		GLint viewport[4];
		glGetIntegerv(GL_VIEWPORT, viewport);
		// Binding sets the viewport to the framebuffer's own size, 32 by 16.
		EXPECT_EQ(32, viewport[2]);
		EXPECT_EQ(16, viewport[3]);

		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_LESS);
		glClearColor(0, 0, 1, 1);
		glClearDepth(1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		drawQuad(0.0f, 1, 0, 0);
		drawQuad(0.5f, 0, 1, 0); // behind the red quad: rejected by the depth test
		glFinish();

		unsigned char rgba[4];
		testing_gl::readPixel(5, 5, rgba);
		EXPECT_EQ(255, rgba[0]);
		EXPECT_EQ(0, rgba[1]);
		EXPECT_EQ(0, rgba[2]);

		// The attachments are textures holding the result
		std::vector<unsigned char> colour(32 * 16 * 4);
		fb.getColourTexture(0)->bind();
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
		// Index (8 * 32 + 20) * 4 is the red byte of pixel x 20, row 8, which lies inside the
		// quad.
		EXPECT_EQ(255, colour[(8 * 32 + 20) * 4]);
		EXPECT_EQ(0, colour[(8 * 32 + 20) * 4 + 2]);
		std::vector<float> depth(32 * 16);
		fb.getDepthTexture()->bind();
		glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
		// Depth 0 in clip space maps to 0.5 under the default 0 to 1 depth range.
		EXPECT_NEAR(0.5f, depth[8 * 32 + 20], 0.001f);
		GLint wrap = 0;
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
		EXPECT_EQ(GL_CLAMP_TO_EDGE, wrap);
		// The depth texture that carries stencil is attached at the combined depth-stencil point.
		EXPECT_EQ((GLint)fb.getDepthTexture()->getID(), attachedName(GL_DEPTH_STENCIL_ATTACHMENT));
	});
	EXPECT_EQ("", printed);
}

TEST_F(FrameBufferGL, UncreatedFramebuffersStandForTheScreen) {
	GL_TEST_REQUIRE_CONTEXT();
	// A zero width makes no GL framebuffer; the object takes the screen's size and has no colour.
	base::FrameBuffer empty(0, 64, base::FrameBuffer::COLOUR);
	EXPECT_EQ(0u, empty.getID());
	EXPECT_EQ(0, empty.getColourCount());
	EXPECT_TRUE(empty.isDepthOnly());
	EXPECT_EQ(base::FrameBuffer::screen.getWidth(), empty.getWidth());
	EXPECT_EQ(base::FrameBuffer::screen.getHeight(), empty.getHeight());

	base::FrameBuffer fb(8, 8, base::FrameBuffer::COLOUR);
	fb.bind();
	// Binding it returns false, yet framebuffer 0 ends up bound.
	EXPECT_FALSE(empty.bind(Rect(0, 0, 8, 8)));
	EXPECT_TRUE(empty.isBound());
	EXPECT_EQ(0, integer(GL_FRAMEBUFFER_BINDING));
	EXPECT_TRUE(base::FrameBuffer::screen.bind(Rect(0, 0, 8, 8)));
	EXPECT_TRUE(base::FrameBuffer::screen.isDepthOnly());

	base::FrameBuffer defaulted;
	EXPECT_EQ(0u, defaulted.getID());
}

TEST_F(FrameBufferGL, FlagsZeroMakesOnlyAName) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FrameBuffer other(4, 4, base::FrameBuffer::COLOUR);
	other.bind();
	// Flags 0 create only the framebuffer name, without attachments, and leave other bound.
	base::FrameBuffer bare(16, 16, 0);
	EXPECT_NE(0u, bare.getID());
	EXPECT_EQ(0, bare.getColourCount());
	EXPECT_TRUE(other.isBound());
	EXPECT_EQ((GLint)other.getID(), integer(GL_FRAMEBUFFER_BINDING));

	// Attaching while another framebuffer is bound leaves that one bound
	EXPECT_NE(0u, bare.attachColour(base::FrameBuffer::TEXTURE, (TextureFormat)0));
	EXPECT_NE(0u, bare.attachDepth(base::FrameBuffer::RENDERBUFFER, DEPTH24));
	EXPECT_EQ((GLint)other.getID(), integer(GL_FRAMEBUFFER_BINDING));
	EXPECT_EQ(RGBA8, bare.getColourTexture(0)->getFormat());
	bare.bind();
	EXPECT_TRUE(bare.isComplete());
	EXPECT_EQ(0, bare.getDepthTexture()->getFormat()) << "a renderbuffer has no texture";

	// Construction with flags restores exactly the binding it found
	base::FrameBuffer made(8, 8, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
	EXPECT_TRUE(bare.isBound());
	EXPECT_EQ((GLint)bare.getID(), integer(GL_FRAMEBUFFER_BINDING));
}

// The compositor makes its framebuffers bare, binds them and attaches colour afterwards
TEST_F(FrameBufferGL, ColourAttachedAfterABindCanBeReadBack) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FrameBuffer bare(8, 8, 0);
	bare.bind(Rect(0, 0, 8, 8));
	bare.attachColour(base::FrameBuffer::TEXTURE, RGBA8);
	bare.bind(Rect(0, 0, 8, 8));
	glClearColor(0, 1, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	unsigned char pixel[4] = {0, 0, 0, 0};
	glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
	EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
	EXPECT_EQ(0, pixel[0]);
	EXPECT_EQ(255, pixel[1]);
	// Sets the clear colour away from green so later tests do not inherit it.
	glClearColor(0, 0, 0.1f, 1);
}

TEST_F(FrameBufferGL, SeveralColourAttachmentsAreAllDrawn) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FrameBuffer fb(8, 8, 0);
	unsigned names[3];
	// Each call takes the next colour attachment point in turn.
	for(unsigned& name : names) name = fb.attachColour(base::FrameBuffer::TEXTURE, RGBA8);
	ASSERT_TRUE(fb.bind());
	ASSERT_TRUE(fb.isComplete());
	for(int i = 0; i < 3; ++i) {
		EXPECT_EQ((GLint)names[i], attachedName(GL_COLOR_ATTACHMENT0 + i)) << i;
		// Binding enables one draw buffer per colour attachment, in order, and none past them.
		EXPECT_EQ(GL_COLOR_ATTACHMENT0 + i, integer(GL_DRAW_BUFFER0 + i)) << i;
	}
	EXPECT_EQ(GL_NONE, integer(GL_DRAW_BUFFER3));

	glClearColor(0, 1, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	for(int i = 0; i < 3; ++i) {
		glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
		unsigned char rgba[4];
		testing_gl::readPixel(3, 3, rgba);
		EXPECT_EQ(0, rgba[0]) << i;
		EXPECT_EQ(255, rgba[1]) << i;
	}
	glReadBuffer(GL_COLOR_ATTACHMENT0);

	// A fourth attachment is accepted; the fifth is refused with the printed limit, and the count
	// stays 4.
	EXPECT_NE(0u, fb.attachColour(base::FrameBuffer::TEXTURE, RGBA8));
	std::string printed = printedBy([&] { EXPECT_EQ(0u, fb.attachColour(base::FrameBuffer::TEXTURE, RGBA8)); });
	EXPECT_EQ("Error: A frame buffer has at most 4 colour attachments\nError attaching colour texture 4\n", printed);
	EXPECT_EQ(4, fb.getColourCount());

	printed =
	    printedBy([&] { EXPECT_EQ(0u, base::FrameBuffer(4, 4, 0).attachColour(base::FrameBuffer::RENDERBUFFER)); });
	EXPECT_EQ("Colour renderbuffers not yet implemented\nError attaching colour renderbuffer 0\n", printed);

	printed = printedBy(
	    [&] { EXPECT_EQ(0u, base::FrameBuffer(4, 4, 0).attachColour(base::FrameBuffer::TEXTURE, (TextureFormat)30)); });
	EXPECT_EQ("Invalid texture format\nError attaching colour texture 0\n", printed);
}

TEST_F(FrameBufferGL, DepthAttachmentsByFormatAndType) {
	GL_TEST_REQUIRE_CONTEXT();
	const struct {
		int type;
		int format;
		GLenum point;
		bool attached;
		const char* printed;
	} cases[] = {
	    {base::FrameBuffer::TEXTURE, RGBA8, 0, false, ""},
	    {base::FrameBuffer::TEXTURE, 19, 0, false, ""},
	    {base::FrameBuffer::TEXTURE, 24, 0, false, ""},
	    {base::FrameBuffer::TEXTURE, DEPTH16, GL_DEPTH_ATTACHMENT, true, ""},
	    {base::FrameBuffer::TEXTURE, DEPTH24, GL_DEPTH_ATTACHMENT, true, ""},
	    {base::FrameBuffer::TEXTURE, DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, true, ""},
	    {base::FrameBuffer::RENDERBUFFER, DEPTH16, GL_DEPTH_ATTACHMENT, true, ""},
	    {base::FrameBuffer::RENDERBUFFER, DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, true, ""},
	    {0x1234, DEPTH24, 0, false, "Error attaching depth renderbuffer\n"},
	};
	// Only depth formats attach. DEPTH24_STENCIL8 goes to the combined point and the others to the
	// depth point. Other formats return 0 without printing, and only the unknown type prints an
	// error.
	for(const auto& c : cases) {
		base::FrameBuffer fb(8, 8, base::FrameBuffer::COLOUR);
		unsigned name = 0;
		const std::string printed = printedBy([&] { name = fb.attachDepth(c.type, (TextureFormat)c.format); });
		EXPECT_EQ(c.printed, printed) << c.format;
		EXPECT_EQ(c.attached, name != 0) << c.format;
		if(!c.attached) continue;
		fb.bind();
		EXPECT_TRUE(fb.isComplete()) << c.format;
		EXPECT_EQ((GLint)name, attachedName(c.point)) << c.format;
	}
}

TEST_F(FrameBufferGL, RefusedDepthRequestsKeepTheAttachedDepth) {
	GL_TEST_REQUIRE_CONTEXT();
	const struct {
		int type;
		int format;
		const char* printed;
	} cases[] = {
	    {0x1234, DEPTH24, "Error attaching depth renderbuffer\n"},
	    {0, DEPTH24_STENCIL8, "Error attaching depth renderbuffer\n"},
	    {base::FrameBuffer::TEXTURE, RGBA8, ""},
	    {base::FrameBuffer::RENDERBUFFER, 24, ""},
	};
	for(const auto& c : cases) {
		base::FrameBuffer fb(8, 8, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
		const unsigned depth = fb.getDepthTexture()->getID();
		ASSERT_NE(0u, depth);
		// Starts non-zero so a returned 0 is visible.
		unsigned name = 1;
		EXPECT_EQ(c.printed, printedBy([&] { name = fb.attachDepth(c.type, (TextureFormat)c.format); })) << c.type;
		EXPECT_EQ(0u, name) << c.type;
		// After every refusal the earlier depth texture stays attached and is not deleted.
		EXPECT_EQ(depth, fb.getDepthTexture()->getID()) << c.type;
		EXPECT_TRUE(glIsTexture(depth)) << c.type;
		fb.bind();
		EXPECT_TRUE(fb.isComplete()) << c.type;
		EXPECT_EQ((GLint)depth, attachedName(GL_DEPTH_STENCIL_ATTACHMENT)) << c.type;
	}
}

TEST_F(FrameBufferGL, DrawBuffersFollowTheBoundTarget) {
	GL_TEST_REQUIRE_CONTEXT();
	base::FrameBuffer depthOnly(8, 8, base::FrameBuffer::DEPTH);
	ASSERT_NE(0u, depthOnly.getID());
	depthOnly.bind();
	EXPECT_TRUE(depthOnly.isComplete());
	// A target with no colour sets both draw and read buffers to GL_NONE.
	EXPECT_EQ(GL_NONE, integer(GL_DRAW_BUFFER));
	EXPECT_EQ(GL_NONE, integer(GL_READ_BUFFER));

	base::FrameBuffer::screen.bind(Rect(0, 0, 8, 8));
	// Binding the screen after a depth-only target restores GL_BACK for both.
	EXPECT_EQ(GL_BACK, integer(GL_DRAW_BUFFER));
	EXPECT_EQ(GL_BACK, integer(GL_READ_BUFFER));

	// After a target with colour, the screen's own draw buffer is left as it is
	glDrawBuffer(GL_FRONT);
	base::FrameBuffer colour(8, 8, base::FrameBuffer::COLOUR);
	colour.bind();
	base::FrameBuffer::screen.bind(Rect(0, 0, 8, 8));
	EXPECT_EQ(GL_FRONT, integer(GL_DRAW_BUFFER));
	// Put back so later tests see the usual back buffer.
	glDrawBuffer(GL_BACK);
}

TEST_F(FrameBufferGL, DestructionDeletesAndUnbinds) {
	GL_TEST_REQUIRE_CONTEXT();
	unsigned id, colourId, depthId;
	{
		base::FrameBuffer fb(8, 8, base::FrameBuffer::COLOUR | base::FrameBuffer::DEPTH);
		id = fb.getID();
		colourId = fb.getColourTexture(0)->getID();
		depthId = fb.getDepthTexture()->getID();
		fb.bind();
		EXPECT_TRUE(isFramebuffer(id));
		EXPECT_TRUE(glIsTexture(colourId));
	}
	// Leaving the scope deletes the framebuffer and both textures, and because it was bound, the
	// screen is bound again.
	EXPECT_FALSE(isFramebuffer(id));
	EXPECT_FALSE(glIsTexture(colourId));
	EXPECT_FALSE(glIsTexture(depthId));
	EXPECT_TRUE(base::FrameBuffer::screen.isBound());
	EXPECT_EQ(0, integer(GL_FRAMEBUFFER_BINDING));

	// A framebuffer that is not current leaves the binding alone
	base::FrameBuffer kept(4, 4, base::FrameBuffer::COLOUR);
	kept.bind();
	{ base::FrameBuffer other(4, 4, base::FrameBuffer::COLOUR); }
	EXPECT_TRUE(kept.isBound());
	EXPECT_EQ((GLint)kept.getID(), integer(GL_FRAMEBUFFER_BINDING));
}

} // namespace
