#include "src/model/hardwarebuffer.h"
#include "base/src/opengl.h"
#include "tests/support/gl_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace base;

namespace {
// Reads back the whole GL storage of a buffer
std::vector<uint8_t> readBack(const HardwareBuffer& b) {
	auto bindBuffer = (PFNGLBINDBUFFERPROC)getGLProcAddress("glBindBuffer");
	auto getSubData = (PFNGLGETBUFFERSUBDATAPROC)getGLProcAddress("glGetBufferSubData");
	auto getParameter = (PFNGLGETBUFFERPARAMETERIVPROC)getGLProcAddress("glGetBufferParameteriv");
	GLint size = 0;
	bindBuffer(b.getTarget(), b.getGLName());
	getParameter(b.getTarget(), GL_BUFFER_SIZE, &size);
	std::vector<uint8_t> out(size);
	if(size) getSubData(b.getTarget(), 0, size, out.data());
	bindBuffer(b.getTarget(), 0);
	return out;
}
} // namespace

TEST(HardwareBufferGL, CreateUploadsAndDataChangesReupload) {
	GL_TEST_REQUIRE_CONTEXT();
	VertexBuffer* b = new VertexBuffer(0);
	b->addRef();
	const float first[3] = {1, 2, 3};
	b->copyData(first, 1, 12);
	EXPECT_FALSE(b->isCreated());
	b->createBuffer();
	ASSERT_TRUE(b->isCreated());
	const unsigned name = b->getGLName();
	b->createBuffer(); // a second call does nothing
	EXPECT_EQ(b->getGLName(), name);

	std::vector<uint8_t> stored = readBack(*b);
	ASSERT_EQ(stored.size(), 12u);
	EXPECT_EQ(memcmp(stored.data(), first, 12), 0);

	// Every data change replaces the whole GPU storage at once
	float* second = new float[6]{4, 5, 6, 7, 8, 9};
	b->setData(second, 2, 12, true);
	stored = readBack(*b);
	ASSERT_EQ(stored.size(), 24u);
	EXPECT_EQ(memcmp(stored.data(), second, 24), 0);

	// A created buffer binds its GL name and hands out no client pointer
	EXPECT_EQ(b->bind(), nullptr);
	GLint bound = 0;
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_EQ((unsigned)bound, name);
	EXPECT_FALSE(GL_CHECK_ERROR());
	b->release();
}

TEST(HardwareBufferGL, EmptyBufferUploadsOnFirstData) {
	GL_TEST_REQUIRE_CONTEXT();
	IndexBuffer* b = new IndexBuffer(16);
	b->addRef();
	b->createBuffer();
	ASSERT_TRUE(b->isCreated());
	EXPECT_TRUE(readBack(*b).empty());
	uint16_t* indices = new uint16_t[3]{7, 8, 9};
	b->setData(indices, 3, true);
	const std::vector<uint8_t> stored = readBack(*b);
	ASSERT_EQ(stored.size(), 6u);
	EXPECT_EQ(memcmp(stored.data(), indices, 6), 0);

	// A buffer that never asked for a GL name binds 0 and serves its CPU data
	VertexBuffer* client = new VertexBuffer(0);
	client->addRef();
	const float data[2] = {1, 2};
	client->copyData(data, 1, 8);
	EXPECT_EQ(client->bind(), client->getData());
	GLint bound = -1;
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_EQ(bound, 0);
	client->release();
	b->release();
	EXPECT_FALSE(GL_CHECK_ERROR());
}
