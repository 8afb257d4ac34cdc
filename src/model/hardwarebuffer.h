// Vertex and index data held on the CPU and, once created, mirrored in an OpenGL buffer
// object. Until createBuffer succeeds (no context, or a GL without buffer objects) the data
// stays in client memory and bind() hands it out as a client-side array, so such a buffer
// still draws. Buffers are shared by plain reference counts; the last release frees the GL
// buffer, the owned data and the buffer object itself. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {

// Vertex attribute semantics; the drawables bind them to fixed shader attribute locations.
enum VertexSemantic {
	VA_VERTEX = 0,
	VA_NORMAL = 1,
	VA_TEXCOORD = 2,
	VA_COLOUR = 3,
	VA_TANGENT = 4,
	VA_INDICES = 5, // skin group indices, bound as an integer attribute
	VA_WEIGHTS = 6, // skin weights, also any extra per-vertex or per-instance floats
	VA_CUSTOM = 7,  // not bound by the mesh drawables
};

// Element types of one attribute. The float codes equal their component count and the
// 16-bit codes equal their component count plus 4; the model reader relies on both.
enum VertexType {
	VT_NONE = 0,
	VT_FLOAT,
	VT_FLOAT2,
	VT_FLOAT3,
	VT_FLOAT4,
	VT_SHORT,
	VT_SHORT2,
	VT_SHORT3,
	VT_SHORT4,
	VT_INT,
	VT_INT2,
	VT_INT3,
	VT_INT4,
	VT_UBYTE,
	VT_UBYTE2,
	VT_UBYTE3,
	VT_UBYTE4,
	VT_RGBA, // normalised bytes
	VT_RGB,  // normalised bytes
};

// GL type, component count and byte size of a type code; 0 for unknown codes.
unsigned getVertexTypeGLType(int type);
int getVertexTypeComponents(int type);
int getVertexTypeSize(int type);

// One attribute of a vertex format. Valid when its type is not VT_NONE.
struct VertexAttribute {
	uint64_t offset = 0; // bytes from the start of the vertex
	VertexSemantic semantic = VA_VERTEX;
	VertexType type = VT_NONE;
	int divisor = 0; // 0 advances per vertex, N once per N instances

	bool isValid() const { return type != VT_NONE; }
};

// The attributes of an interleaved vertex, in the order they were added. The stride is
// always the largest offset + size, so gaps, overlaps and any offset order are allowed.
class VertexFormat {
public:
	// Appends at the end of the vertex: offset = the current stride
	VertexAttribute& addAttribute(int semantic, int type, int divisor = 0);
	// Appends at the given byte offset
	VertexAttribute& addAttribute(int semantic, int type, size_t offset, int divisor);
	// Form of the mesh builders that extend a copied format: a plain int 0 as the third value
	// appends at the end like the three-value form, any other value is a byte offset. Pass a
	// size_t to place an attribute at offset 0 of a format that is not empty.
	VertexAttribute& addAttribute(int semantic, int type, int offset, int divisor);
	// Removes every attribute of the semantic; compact closes the gaps they leave.
	int removeAttribute(int semantic, bool compact);
	// Lays the attributes out back to back in list order; returns the new stride.
	unsigned pack();

	// An invalid (empty) attribute stands for a missing one
	const VertexAttribute& operator[](size_t index) const;
	VertexAttribute& operator[](size_t index);
	const VertexAttribute& getAttribute(int semantic, int n = 0) const;
	VertexAttribute& getAttribute(int semantic, int n = 0);
	int countAttributes(int semantic) const;

	size_t size() const { return m_attributes.size(); }
	unsigned getStride() const { return m_stride; }
	std::vector<VertexAttribute>::const_iterator begin() const { return m_attributes.begin(); }
	std::vector<VertexAttribute>::const_iterator end() const { return m_attributes.end(); }

	bool operator==(const VertexFormat& other) const;
	bool operator!=(const VertexFormat& other) const { return !(*this == other); }

private:
	void updateStride();

	std::vector<VertexAttribute> m_attributes;
	unsigned m_stride = 0;
};

// Shared block of buffer data. Owned data is released with delete[] as bytes: hand over
// arrays made with new[] of a plain type.
class HardwareBuffer {
public:
	explicit HardwareBuffer(unsigned usage = 0);
	// Virtual so that the last release frees vertex and index buffers whole
	virtual ~HardwareBuffer();
	HardwareBuffer(const HardwareBuffer&) = delete;
	HardwareBuffer& operator=(const HardwareBuffer&) = delete;

	void addRef() { ++m_references; }
	// Returns the new count; at 0 the buffer is destroyed and must not be used again.
	int release();
	int getReferenceCount() const { return m_references; }

	bool isCreated() const { return m_name != ~0u; }
	// Generates the GL buffer and uploads the data; needs a current context with buffer objects.
	void createBuffer();
	void destroyBuffer();
	void upload();
	// Binds for drawing; returns null when the GL buffer is bound (attribute offsets are
	// then buffer offsets), else the CPU data to add the offsets to.
	void* bind() const;

	void* getData() { return m_data; }
	const void* getData() const { return m_data; }
	const uint8_t* getBytes() const { return static_cast<const uint8_t*>(m_data); }
	const uint16_t* getShorts() const { return static_cast<const uint16_t*>(m_data); }
	const uint32_t* getInts() const { return static_cast<const uint32_t*>(m_data); }
	size_t getSize() const { return m_size; }
	bool ownsData() const { return m_ownsData; }
	unsigned getTarget() const { return m_target; }
	unsigned getGLName() const { return m_name; }

	void setData(void* data, size_t bytes, bool own);
	// Index data: size = count x 2 bytes whatever the index type
	void setData(uint16_t* indices, size_t count, bool own);
	void copyData(const void* src, size_t bytes);
	void freeData();

protected:
	int m_references = 0;
	unsigned m_name = ~0u;
	unsigned m_target = 0;
	unsigned m_usage = 0;
	size_t m_size = 0;
	void* m_data = nullptr;
	bool m_ownsData = false;
};

class VertexBuffer : public HardwareBuffer {
public:
	explicit VertexBuffer(unsigned usage = 0);

	using HardwareBuffer::setData;
	void setData(void* data, size_t count, size_t stride, bool own);
	void copyData(const void* src, size_t count, size_t stride);

	void* getVertex(int i) { return static_cast<char*>(m_data) + i * m_vertexStride; }
	const void* getVertex(int i) const { return static_cast<const char*>(m_data) + i * m_vertexStride; }
	size_t getVertexCount() const { return m_vertexCount; }
	size_t getStride() const { return m_vertexStride; }
	size_t getStrideInFloats() const { return m_vertexStride / 4; }
	// Byte offset of the first attribute of the semantic, -1 when there is none
	int getAttributeOffset(int semantic) const;

	VertexFormat attributes;

private:
	size_t m_vertexCount = 0;
	size_t m_vertexStride = 0;
};

class IndexBuffer : public HardwareBuffer {
public:
	// 8, 16 or 32 bits; any other width makes a buffer whose indices all read 0
	explicit IndexBuffer(int bits);

	unsigned getGLType() const;
	size_t getIndexCount() const;
	uint32_t getIndex(int i) const;
	int getIndexType() const { return m_indexType; }

private:
	int m_indexType;
};

} // namespace base
