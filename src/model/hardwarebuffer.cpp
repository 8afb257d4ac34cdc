/*
 * Implements vertex formats and GL-backed buffers. A type code is looked up in a table ordered
 * like VertexType to get its GL type, component count and byte size, and VertexFormat uses those
 * sizes to place attributes and derive its stride. HardwareBuffer keeps the data in CPU memory.
 * Once createBuffer has loaded the buffer entry points and generated a name, every setData or
 * copyData is mirrored into the GL buffer through upload. The entry points are loaded once per
 * process and shared by every buffer, while VertexBuffer and IndexBuffer add their target and
 * count bookkeeping on top.
 */
#include "src/model/hardwarebuffer.h"
#include "base/src/opengl.h"

#include <cstring>

namespace base {

namespace {
	PFNGLBINDBUFFERPROC s_glBindBuffer = nullptr;
	PFNGLDELETEBUFFERSPROC s_glDeleteBuffers = nullptr;
	PFNGLGENBUFFERSPROC s_glGenBuffers = nullptr;
	PFNGLBUFFERDATAPROC s_glBufferData = nullptr;
	bool s_buffersSupported = false;

	// Indexed by the usage code a buffer was built with; the constructor maps any code above 8 to
	// 0, the first entry.
	const unsigned s_usageTable[] = {
	    GL_STATIC_DRAW,  GL_STATIC_READ, GL_STATIC_COPY, GL_DYNAMIC_DRAW, GL_DYNAMIC_READ,
	    GL_DYNAMIC_COPY, GL_STREAM_DRAW, GL_STREAM_READ, GL_STREAM_COPY,
	};

	// Buffer objects are core from GL 1.5. The entry points can only be fetched while a
	// context is current, so this is retried until one is.
	bool loadBufferEntryPoints() {
		// A non-null bind pointer marks an earlier load, so its result is reused, including a
		// failed version check.
		if(s_glBindBuffer) return s_buffersSupported;
		// Leaves every pointer null so the next call tries again.
		if(!glGetString(GL_VERSION)) return false; // no current context
		s_glBindBuffer = (PFNGLBINDBUFFERPROC)getGLProcAddress("glBindBuffer");
		s_glDeleteBuffers = (PFNGLDELETEBUFFERSPROC)getGLProcAddress("glDeleteBuffers");
		s_glGenBuffers = (PFNGLGENBUFFERSPROC)getGLProcAddress("glGenBuffers");
		s_glBufferData = (PFNGLBUFFERDATAPROC)getGLProcAddress("glBufferData");
		s_buffersSupported =
		    hasGLVersion(1, 5) && s_glBindBuffer && s_glDeleteBuffers && s_glGenBuffers && s_glBufferData;
		return s_buffersSupported;
	}

	struct TypeInfo {
		unsigned glType;
		int components;
		int size;
	};
	// Row n belongs to VertexType n; row 0 is the zero answer for VT_NONE and unknown codes.
	const TypeInfo s_types[] = {
	    {0, 0, 0},
	    {GL_FLOAT, 1, 4},
	    {GL_FLOAT, 2, 8},
	    {GL_FLOAT, 3, 12},
	    {GL_FLOAT, 4, 16},
	    {GL_SHORT, 1, 2},
	    {GL_SHORT, 2, 4},
	    {GL_SHORT, 3, 6},
	    {GL_SHORT, 4, 8},
	    {GL_INT, 1, 4},
	    {GL_INT, 2, 8},
	    {GL_INT, 3, 12},
	    {GL_INT, 4, 16},
	    {GL_UNSIGNED_BYTE, 1, 1},
	    {GL_UNSIGNED_BYTE, 2, 2},
	    {GL_UNSIGNED_BYTE, 3, 3},
	    {GL_UNSIGNED_BYTE, 4, 4},
	    {GL_UNSIGNED_BYTE, 4, 4},
	    {GL_UNSIGNED_BYTE, 3, 3},
	};
	const int s_typeCount = sizeof(s_types) / sizeof(s_types[0]);

	// Codes that are negative or past the table read as row 0, so an unknown type has size 0 and
	// adds nothing to a stride.
	const TypeInfo& typeInfo(int type) { return type > 0 && type < s_typeCount ? s_types[type] : s_types[0]; }

	VertexAttribute s_emptyAttribute;
	VertexAttribute s_emptyWritableAttribute;
} // namespace

unsigned getVertexTypeGLType(int type) { return typeInfo(type).glType; }
int getVertexTypeComponents(int type) { return typeInfo(type).components; }
int getVertexTypeSize(int type) { return typeInfo(type).size; }

// ------------------------------------------------------------------------------------ //

VertexAttribute& VertexFormat::addAttribute(int semantic, int type, int divisor) {
	// The int overload below treats a byte offset of 0 as "append", so an explicit size_t keeps
	// offset 0 possible.
	return addAttribute(semantic, type, (size_t)m_stride, divisor);
}

VertexAttribute& VertexFormat::addAttribute(int semantic, int type, size_t offset, int divisor) {
	VertexAttribute a;
	a.offset = offset;
	a.semantic = (VertexSemantic)semantic;
	a.type = (VertexType)type;
	a.divisor = divisor;
	m_attributes.push_back(a);
	updateStride();
	return m_attributes.back();
}

VertexAttribute& VertexFormat::addAttribute(int semantic, int type, int offset, int divisor) {
	return addAttribute(semantic, type, offset > 0 ? (size_t)offset : (size_t)m_stride, divisor);
}

int VertexFormat::removeAttribute(int semantic, bool compact) {
	int removed = 0;
	uint64_t removedBytes = 0;
	std::vector<VertexAttribute> kept;
	kept.reserve(m_attributes.size());
	for(const VertexAttribute& a : m_attributes) {
		if(a.semantic == semantic) {
			++removed;
			// Bytes are counted in list order, so each kept attribute moves back by the sizes of
			// the removed ones listed before it.
			removedBytes += getVertexTypeSize(a.type);
		} else {
			kept.push_back(a);
			// Example: float3 at 0, normal float3 at 12 and float2 at 24; removing the normal with
			// compact moves the float2 to 12, and the stride drops from 32 to 20.
			if(compact) kept.back().offset -= removedBytes;
		}
	}
	m_attributes.swap(kept);
	updateStride();
	return removed;
}

unsigned VertexFormat::pack() {
	uint64_t offset = 0;
	for(VertexAttribute& a : m_attributes) {
		// Example: float3, ubyte4 and float2 land at 0, 12 and 16, which gives a stride of 24.
		a.offset = offset;
		offset += getVertexTypeSize(a.type);
	}
	updateStride();
	return m_stride;
}

void VertexFormat::updateStride() {
	uint64_t stride = 0;
	for(const VertexAttribute& a : m_attributes) {
		// The stride is the furthest end of any attribute, not the sum of the sizes: a float3 at 0
		// and a float2 at 20 give 28.
		const uint64_t end = a.offset + getVertexTypeSize(a.type);
		if(end > stride) stride = end;
	}
	m_stride = (unsigned)stride;
}

const VertexAttribute& VertexFormat::operator[](size_t index) const {
	return index < m_attributes.size() ? m_attributes[index] : s_emptyAttribute;
}

VertexAttribute& VertexFormat::operator[](size_t index) {
	if(index < m_attributes.size()) return m_attributes[index];
	// Reset on each miss because a caller may have written through the reference returned for an
	// earlier miss.
	s_emptyWritableAttribute = VertexAttribute();
	return s_emptyWritableAttribute;
}

const VertexAttribute& VertexFormat::getAttribute(int semantic, int n) const {
	for(const VertexAttribute& a : m_attributes) {
		// n counts down only on matching attributes, so n = 1 picks the second attribute of that
		// semantic.
		if(a.semantic == semantic && n-- == 0) return a;
	}
	return s_emptyAttribute;
}

VertexAttribute& VertexFormat::getAttribute(int semantic, int n) {
	for(VertexAttribute& a : m_attributes) {
		if(a.semantic == semantic && n-- == 0) return a;
	}
	s_emptyWritableAttribute = VertexAttribute();
	return s_emptyWritableAttribute;
}

int VertexFormat::countAttributes(int semantic) const {
	int count = 0;
	for(const VertexAttribute& a : m_attributes) count += a.semantic == semantic;
	return count;
}

bool VertexFormat::operator==(const VertexFormat& other) const {
	if(m_attributes.size() != other.m_attributes.size()) return false;
	for(size_t i = 0; i < m_attributes.size(); ++i) {
		const VertexAttribute& a = m_attributes[i];
		const VertexAttribute& b = other.m_attributes[i];
		// The order of attributes matters, so the same attributes added in another order do not
		// compare equal.
		if(a.offset != b.offset || a.semantic != b.semantic || a.divisor != b.divisor || a.type != b.type) return false;
	}
	return true;
}

// ------------------------------------------------------------------------------------ //

HardwareBuffer::HardwareBuffer(unsigned usage) : m_usage(usage < 9 ? usage : 0) { loadBufferEntryPoints(); }

HardwareBuffer::~HardwareBuffer() {
	destroyBuffer();
	freeData();
}

int HardwareBuffer::release() {
	const int count = --m_references;
	// Nothing may touch members after the delete, so the count is kept in a local.
	if(count <= 0) delete this;
	return count;
}

void HardwareBuffer::createBuffer() {
	// Does nothing while there is no context or no buffer support, so the data stays client-side
	// until a later call succeeds.
	if(isCreated() || !loadBufferEntryPoints()) return;
	GLuint name = 0;
	s_glGenBuffers(1, &name);
	m_name = name;
	// A buffer made before its data stays empty on the GL side until setData or copyData uploads
	// it.
	if(m_data) upload();
}

void HardwareBuffer::destroyBuffer() {
	if(!isCreated() || !s_glDeleteBuffers) return;
	const GLuint name = m_name;
	s_glDeleteBuffers(1, &name);
	// Resetting the name lets createBuffer generate a new buffer later, and it stops upload and
	// bind from using the deleted one.
	m_name = ~0u;
}

void HardwareBuffer::upload() {
	if(!isCreated()) return;
	s_glBindBuffer(m_target, m_name);
	s_glBufferData(m_target, (GLsizeiptr)m_size, m_data, s_usageTable[m_usage]);
	// Unbinding afterwards stops a later draw from client arrays reading this buffer's offsets
	// instead of pointers.
	s_glBindBuffer(m_target, 0);
	GL_CHECK_ERROR();
}

void* HardwareBuffer::bind() const {
	if(isCreated()) {
		s_glBindBuffer(m_target, m_name);
		return nullptr;
	}
	// Unbinds any buffer left on the target so that the returned CPU pointer is read as an
	// address.
	if(s_glBindBuffer && s_buffersSupported) s_glBindBuffer(m_target, 0);
	return m_data;
}

void HardwareBuffer::setData(void* data, size_t bytes, bool own) {
	// Setting the pointer that is already held does not free it.
	if(data != m_data) freeData();
	m_data = data;
	m_size = bytes;
	m_ownsData = own;
	if(isCreated()) upload();
}

void HardwareBuffer::setData(uint16_t* indices, size_t count, bool own) { setData((void*)indices, count * 2, own); }

void HardwareBuffer::copyData(const void* src, size_t bytes) {
	// Allocates at least one byte so even an empty copy leaves m_data non-null and owned.
	char* copy = new char[bytes ? bytes : 1];
	if(bytes) memcpy(copy, src, bytes);
	// The old data is freed only after the copy, so src may point into this buffer's own data.
	freeData();
	m_data = copy;
	m_size = bytes;
	m_ownsData = true;
	if(isCreated()) upload();
}

void HardwareBuffer::freeData() {
	if(m_ownsData && m_data) delete[] static_cast<char*>(m_data);
	m_data = nullptr;
	m_ownsData = false;
}

// ------------------------------------------------------------------------------------ //

VertexBuffer::VertexBuffer(unsigned usage) : HardwareBuffer(usage) { m_target = GL_ARRAY_BUFFER; }

void VertexBuffer::setData(void* data, size_t count, size_t stride, bool own) {
	// Size in bytes is count times stride: 100 vertices of 32 bytes make 3200.
	HardwareBuffer::setData(data, count * stride, own);
	m_vertexCount = count;
	m_vertexStride = stride;
}

void VertexBuffer::copyData(const void* src, size_t count, size_t stride) {
	HardwareBuffer::copyData(src, count * stride);
	m_vertexCount = count;
	m_vertexStride = stride;
}

int VertexBuffer::getAttributeOffset(int semantic) const {
	const VertexAttribute& a = attributes.getAttribute(semantic, 0);
	return a.isValid() ? (int)a.offset : -1;
}

// ------------------------------------------------------------------------------------ //

namespace {
	// Both tables are indexed by m_indexType; type 0 (an unsupported width) has GL type 0 and
	// counts as one byte per index.
	const unsigned s_indexGLTypes[] = {0, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
	const size_t s_indexBytes[] = {1, 1, 2, 4};
} // namespace

IndexBuffer::IndexBuffer(int bits) : HardwareBuffer(0) {
	m_target = GL_ELEMENT_ARRAY_BUFFER;
	m_indexType = bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 3 : 0;
}

unsigned IndexBuffer::getGLType() const { return s_indexGLTypes[m_indexType]; }

// Example: 600 bytes of 16-bit indices make 300 indices.
size_t IndexBuffer::getIndexCount() const { return m_size / s_indexBytes[m_indexType]; }

uint32_t IndexBuffer::getIndex(int i) const {
	switch(m_indexType) {
		case 1:
			return getBytes()[i];
		case 2:
			return getShorts()[i];
		case 3:
			return getInts()[i];
		default:
			return 0;
	}
}

} // namespace base
