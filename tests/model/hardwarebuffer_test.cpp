/*
 * Checks the vertex type tables, vertex format layout, vertex buffer data handling and index
 * buffer widths, all on CPU-side data with no GL buffer created. Formats are built with
 * addAttribute, which either appends at the current stride or places an attribute at an explicit
 * byte offset, and the stride is checked after every change. Buffers are heap objects that each
 * test pins with addRef and frees with release, so the count that release returns shows whether
 * the object and any data it owns are gone.
 */
#include "src/model/hardwarebuffer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace base;

// Each row gives a type, its GL component type, its component count and its byte size. The rows 19
// and -1 are out of range and expect zeros in every column, so the lookups must reject bad type
// numbers rather than read past their tables.
TEST(VertexType, TableColumns) {
	struct Case {
		int type;
		unsigned glType;
		int components;
		int size;
	} cases[] = {
	    {VT_NONE, 0, 0, 0},
	    {VT_FLOAT, GL_FLOAT, 1, 4},
	    {VT_FLOAT3, GL_FLOAT, 3, 12},
	    {VT_FLOAT4, GL_FLOAT, 4, 16},
	    {VT_SHORT, GL_SHORT, 1, 2},
	    {VT_SHORT4, GL_SHORT, 4, 8},
	    {VT_INT2, GL_INT, 2, 8},
	    {VT_INT4, GL_INT, 4, 16},
	    {VT_UBYTE, GL_UNSIGNED_BYTE, 1, 1},
	    {VT_UBYTE3, GL_UNSIGNED_BYTE, 3, 3},
	    {VT_RGBA, GL_UNSIGNED_BYTE, 4, 4},
	    {VT_RGB, GL_UNSIGNED_BYTE, 3, 3},
	    {19, 0, 0, 0},
	    {-1, 0, 0, 0},
	};
	for(const Case& c : cases) {
		// Labels any failure with the type number, since the loop checks every row in one test.
		SCOPED_TRACE(c.type);
		EXPECT_EQ(getVertexTypeGLType(c.type), c.glType);
		EXPECT_EQ(getVertexTypeComponents(c.type), c.components);
		EXPECT_EQ(getVertexTypeSize(c.type), c.size);
	}
	// The model reader builds types from component counts
	for(int n = 1; n <= 4; ++n) {
		// Types 1 to 4 carry n float components and types 5 to 8 carry n shorts. For example, type
		// 7 has 3 components of GL_SHORT.
		EXPECT_EQ(getVertexTypeComponents(n), n);
		EXPECT_EQ(getVertexTypeComponents(n + 4), n);
		EXPECT_EQ(getVertexTypeGLType(n + 4), (unsigned)GL_SHORT);
	}
}

// Appending places each attribute at the stride so far. FLOAT3 takes 12 bytes, so the texcoord
// starts at 12. FLOAT2 takes 8, so the colour starts at 20. RGBA takes 4, so the indices start at
// 24. SHORT3 takes 6, which gives a stride of 30.
TEST(VertexFormat, AppendedAttributesFollowTheStride) {
	VertexFormat f;
	EXPECT_EQ(f.getStride(), 0u);
	f.addAttribute(VA_VERTEX, VT_FLOAT3);
	f.addAttribute(VA_TEXCOORD, VT_FLOAT2);
	f.addAttribute(VA_COLOUR, VT_RGBA);
	f.addAttribute(VA_INDICES, VT_SHORT3);
	const uint64_t offsets[] = {0, 12, 20, 24};
	ASSERT_EQ(f.size(), 4u);
	for(size_t i = 0; i < 4; ++i) EXPECT_EQ(f[i].offset, offsets[i]) << i;
	EXPECT_EQ(f.getStride(), 30u);
	// Index 4 is past the four attributes and gives back an invalid attribute instead of failing.
	EXPECT_FALSE(f[4].isValid());
}

// The stride is the largest offset plus size over all attributes, not their sum: 16 + 12 = 28 for
// the position, against 0 + 4 for the normal.
TEST(VertexFormat, ExplicitOffsetsKeepTheLargestEnd) {
	VertexFormat f;
	f.addAttribute(VA_VERTEX, VT_FLOAT3, (size_t)16, 0);
	f.addAttribute(VA_NORMAL, VT_FLOAT, (size_t)0, 0);
	EXPECT_EQ(f.getStride(), 28u);
	// Overlapping attributes are allowed and do not add up
	f.addAttribute(VA_CUSTOM, VT_FLOAT2, (size_t)4, 1);
	EXPECT_EQ(f.getStride(), 28u);
	EXPECT_EQ(f.getAttribute(VA_CUSTOM).divisor, 1);
	// A new appended attribute starts at the stride
	EXPECT_EQ(f.addAttribute(VA_WEIGHTS, VT_FLOAT).offset, 28u);
	EXPECT_EQ(f.getStride(), 32u);
}

// The int overload reads 0 as "append", so the attribute goes after 12 + 12 + 8 = 32 bytes and the
// stride becomes 36. A size_t 0 is a real offset of 0, and the stride stays 32. Any other int is
// an explicit offset, so 40 + 4 gives 44.
TEST(VertexFormat, ExtendingACopiedFormat) {
	// Mesh builders copy a piece's format and add one more attribute with a plain 0 as the
	// third value, expecting it at the end with the stride following; a size_t places it.
	VertexFormat piece;
	piece.addAttribute(VA_VERTEX, VT_FLOAT3);
	piece.addAttribute(VA_NORMAL, VT_FLOAT3);
	piece.addAttribute(VA_TEXCOORD, VT_FLOAT2);
	struct Case {
		bool asSize;
		int third;
		uint64_t offset;
		unsigned stride;
	} cases[] = {
	    {false, 0, 32, 36}, // appended
	    {true, 0, 0, 32},   // explicit offset 0
	    {false, 8, 8, 32},  // explicit offset
	    {false, 40, 40, 44},
	};
	for(const Case& c : cases) {
		VertexFormat f;
		// Each case starts from a fresh copy of the piece, so attributes added in earlier cases do
		// not build up and the size is always 4.
		f = piece;
		const VertexAttribute& a = c.asSize ? f.addAttribute(VA_WEIGHTS, VT_FLOAT, (size_t)c.third, 0)
		                                    : f.addAttribute(VA_WEIGHTS, VT_FLOAT, c.third, 0);
		EXPECT_EQ(a.offset, c.offset) << c.asSize << " " << c.third;
		EXPECT_EQ(a.divisor, 0);
		EXPECT_EQ(f.getStride(), c.stride) << c.asSize << " " << c.third;
		EXPECT_EQ(f.size(), 4u);
	}
}

// The layout is weights 0..4, position 4..16, normal 16..28, texcoord 28..36 and a second position
// 36..48. Removing both positions without compacting keeps every offset, and the stride becomes
// the texcoord end, 36. Compacting subtracts the size of each removed attribute that stands
// earlier in the list. The normal loses 12 and moves to 4. The texcoord loses 24 and also moves to
// 4, overlapping the normal, so the stride is 4 + 12 = 16.
TEST(VertexFormat, RemoveWithAndWithoutCompacting) {
	struct Case {
		bool compact;
		uint64_t normalOffset, texOffset;
		unsigned stride;
	} cases[] = {
	    {false, 16, 28, 36},
	    {true, 4, 4, 16}, // both removed positions stood before the texture coordinates in the list
	};
	for(const Case& c : cases) {
		VertexFormat f;
		f.addAttribute(VA_WEIGHTS, VT_FLOAT);
		f.addAttribute(VA_VERTEX, VT_FLOAT3);
		f.addAttribute(VA_NORMAL, VT_FLOAT3);
		f.addAttribute(VA_VERTEX, VT_FLOAT3, (size_t)36, 0); // a second position at the end
		f.addAttribute(VA_TEXCOORD, VT_FLOAT2, (size_t)28, 0);
		EXPECT_EQ(f.removeAttribute(VA_VERTEX, c.compact), 2);
		EXPECT_EQ(f.countAttributes(VA_VERTEX), 0);
		ASSERT_EQ(f.size(), 3u);
		EXPECT_EQ(f.getAttribute(VA_WEIGHTS).offset, 0u);
		EXPECT_EQ(f.getAttribute(VA_NORMAL).offset, c.normalOffset);
		EXPECT_EQ(f.getAttribute(VA_TEXCOORD).offset, c.texOffset);
		EXPECT_EQ(f.getStride(), c.stride);
	}
	VertexFormat f;
	f.addAttribute(VA_VERTEX, VT_FLOAT3);
	// Removing a type that is not present returns 0 and leaves the layout alone.
	EXPECT_EQ(f.removeAttribute(VA_NORMAL, true), 0);
	EXPECT_EQ(f.getStride(), 12u);
}

// pack lays the attributes out again in list order, ignoring their old offsets: 0, then 8 after a
// FLOAT2, then 20 after a FLOAT3, for 28 bytes in total.
TEST(VertexFormat, PackLookupsAndEquality) {
	VertexFormat f;
	f.addAttribute(VA_TEXCOORD, VT_FLOAT2, (size_t)40, 0);
	f.addAttribute(VA_VERTEX, VT_FLOAT3, (size_t)8, 0);
	f.addAttribute(VA_TEXCOORD, VT_FLOAT2, (size_t)100, 0);
	EXPECT_EQ(f.pack(), 28u);
	EXPECT_EQ(f[0].offset, 0u);
	EXPECT_EQ(f[1].offset, 8u);
	EXPECT_EQ(f[2].offset, 20u);

	// The second argument picks the nth attribute of that type in list order, so texcoord 1 is the
	// one that was at 100.
	EXPECT_EQ(f.getAttribute(VA_TEXCOORD, 1).offset, 20u);
	EXPECT_FALSE(f.getAttribute(VA_TEXCOORD, 2).isValid());
	EXPECT_FALSE(f.getAttribute(VA_VERTEX, 1).isValid());
	EXPECT_FALSE(f.getAttribute(VA_NORMAL).isValid());
	EXPECT_EQ(f.countAttributes(VA_TEXCOORD), 2);

	VertexFormat copy;
	copy = f;
	EXPECT_TRUE(copy == f);
	EXPECT_EQ(copy.getStride(), 28u);
	copy.addAttribute(VA_NORMAL, VT_FLOAT3);
	EXPECT_FALSE(copy == f);
	// Equality also compares divisors, so changing only the divisor of one attribute makes the
	// formats differ.
	VertexFormat other = f;
	other[1].divisor = 2;
	EXPECT_TRUE(other != f);
}

// setData takes the vertex count and byte stride, and the last argument passes ownership. Three
// vertices of 20 bytes give 60 bytes and 5 floats per vertex. Vertex 2 therefore starts at float
// 10.
TEST(VertexBuffer, DataCountStrideAndOffsets) {
	VertexBuffer* b = new VertexBuffer(0);
	b->addRef();
	b->attributes.addAttribute(VA_TEXCOORD, VT_FLOAT2);
	b->attributes.addAttribute(VA_VERTEX, VT_FLOAT3);
	float* data = new float[3 * 5];
	for(int i = 0; i < 15; ++i) data[i] = (float)i;
	b->setData(data, 3, 20, true);
	EXPECT_EQ(b->getVertexCount(), 3u);
	EXPECT_EQ(b->getStride(), 20u);
	EXPECT_EQ(b->getStrideInFloats(), 5u);
	EXPECT_EQ(b->getSize(), 60u);
	EXPECT_EQ(static_cast<float*>(b->getVertex(2))[0], 10.f);
	// Attribute offsets here are in bytes, and a missing type gives -1.
	EXPECT_EQ(b->getAttributeOffset(VA_VERTEX), 8);
	EXPECT_EQ(b->getAttributeOffset(VA_TEXCOORD), 0);
	EXPECT_EQ(b->getAttributeOffset(VA_NORMAL), -1);
	EXPECT_FALSE(b->isCreated());
	// Without a GL buffer the data is handed out as a client array
	EXPECT_EQ(b->bind(), (void*)data);

	const float src[4] = {1, 2, 3, 4};
	// copyData allocates and owns a private copy of 2 vertices of 8 bytes, so src can go out of
	// scope.
	b->copyData(src, 2, 8);
	EXPECT_NE(b->getData(), (const void*)src);
	EXPECT_TRUE(b->ownsData());
	EXPECT_EQ(memcmp(b->getData(), src, sizeof(src)), 0);
	EXPECT_EQ(b->getVertexCount(), 2u);
	EXPECT_EQ(b->release(), 0); // frees the copy; leaks show under the sanitiser
}

// Two references are taken so that the first release can show a remaining count of 1.
TEST(HardwareBuffer, OwnershipOfReplacedData) {
	static float borrowed[4] = {5, 6, 7, 8};
	VertexBuffer* b = new VertexBuffer(0);
	b->addRef();
	b->addRef();
	// The owned char block is freed when the next setData replaces it.
	b->setData(new char[16], 16, true);
	// Replacing owned data frees it; borrowed data is never freed
	b->setData(borrowed, 16, false);
	EXPECT_FALSE(b->ownsData());
	// Passing the pointer already held must not free or drop it, even if it were owned.
	b->setData(borrowed, 16, false); // setting the same pointer again keeps it intact
	EXPECT_EQ(b->getData(), (void*)borrowed);
	// freeData clears the pointer but leaves the borrowed array untouched.
	b->freeData();
	EXPECT_EQ(b->getData(), nullptr);
	EXPECT_EQ(borrowed[3], 8.f);
	EXPECT_EQ(b->release(), 1);
	EXPECT_EQ(b->release(), 0);
}

// The index width picks the GL type, and the index count is the 12 bytes divided by the width. A
// width of 24 has no GL type, and its count and index 1 reads are listed as shown.
TEST(IndexBuffer, WidthsCountsAndIndices) {
	struct Case {
		int bits;
		unsigned glType;
		size_t count; // of a 12-byte block
	} cases[] = {
	    {8, GL_UNSIGNED_BYTE, 12},
	    {16, GL_UNSIGNED_SHORT, 6},
	    {32, GL_UNSIGNED_INT, 3},
	    {24, 0, 12},
	};
	uint8_t bytes[12];
	for(int i = 0; i < 12; ++i) bytes[i] = (uint8_t)(i + 1);
	for(const Case& c : cases) {
		SCOPED_TRACE(c.bits);
		IndexBuffer* b = new IndexBuffer(c.bits);
		b->addRef();
		EXPECT_EQ(b->getTarget(), (unsigned)GL_ELEMENT_ARRAY_BUFFER);
		b->copyData(bytes, sizeof(bytes));
		EXPECT_EQ(b->getGLType(), c.glType);
		EXPECT_EQ(b->getIndexCount(), c.count);
		uint32_t expected = 0;
		// Bytes hold 1 to 12, and index 1 reads little-endian. At 8 bits it is byte 1, which is 2.
		// At 16 bits it is bytes 3 and 4, which is 0x0403. At 32 bits it is bytes 5 to 8, which is
		// 0x08070605.
		if(c.bits == 8) expected = 2;
		if(c.bits == 16) expected = 0x0403;
		if(c.bits == 32) expected = 0x08070605;
		EXPECT_EQ(b->getIndex(1), expected);
		b->release();
	}
	// Filled through the 16-bit form: 6 indices are 12 bytes
	IndexBuffer* b = new IndexBuffer(16);
	b->addRef();
	uint16_t* indices = new uint16_t[6]{0, 1, 2, 2, 1, 65535};
	// In this form the count is in indices, not bytes, and the buffer owns the array. The largest
	// 16-bit value, 65535, reads back unchanged.
	b->setData(indices, 6, true);
	EXPECT_EQ(b->getSize(), 12u);
	EXPECT_EQ(b->getIndexCount(), 6u);
	EXPECT_EQ(b->getIndex(5), 65535u);
	b->release();
}
