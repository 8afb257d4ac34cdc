/*
 * Implements the mesh: reference counts on its buffers, skin group names held as strdup copies,
 * and position and normal offsets cached in floats whenever the vertex buffer changes. For
 * skinning, createSkinnedCopy makes a mesh that holds its own copy of the vertex data, and
 * skinPositions fills that mesh with positions blended from the skeleton's bones using this mesh's
 * skin weights and group indices. A copy and its source share their index buffer, while each has
 * its own vertex data.
 */
#include "src/model/mesh.h"
#include "src/model/skeleton.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace base {
namespace bmodel {

	Mesh::Mesh() {}

	// Copies only the buffers, the primitive and the cached offsets; skin groups are not copied,
	// so the copy has none and its destructor frees no names.
	Mesh::Mesh(const Mesh& other)
	    : m_primitive(other.m_primitive), m_vertexBuffer(other.m_vertexBuffer), m_skinBuffer(other.m_skinBuffer),
	      m_indexBuffer(other.m_indexBuffer), m_positionOffset(other.m_positionOffset),
	      m_normalOffset(other.m_normalOffset) {
		if(m_vertexBuffer) m_vertexBuffer->addRef();
		if(m_skinBuffer) m_skinBuffer->addRef();
		if(m_indexBuffer) m_indexBuffer->addRef();
	}

	Mesh::~Mesh() {
		if(m_vertexBuffer) m_vertexBuffer->release();
		if(m_skinBuffer) m_skinBuffer->release();
		if(m_indexBuffer) m_indexBuffer->release();
		// Each name came from strdup, so it is freed with free, and then the array that new[] made
		// is deleted.
		for(int i = 0; i < m_skinGroupCount; ++i) free(m_skinGroupNames[i]);
		delete[] m_skinGroupNames;
	}

	int Mesh::release() {
		const int count = --m_references;
		if(count <= 0) {
			delete this;
			return 0;
		}
		return count;
	}

	void Mesh::setVertexBuffer(VertexBuffer* buffer) {
		// Adding the new reference before releasing the old one keeps the buffer alive when the
		// same buffer is set again.
		if(buffer) buffer->addRef();
		if(m_vertexBuffer) m_vertexBuffer->release();
		m_vertexBuffer = buffer;
		m_positionOffset = m_normalOffset = -1;
		if(buffer) {
			const int position = buffer->getAttributeOffset(VA_VERTEX);
			const int normal = buffer->getAttributeOffset(VA_NORMAL);
			// The offsets are kept in floats: a normal at byte 12 is stored as 3.
			m_positionOffset = position >= 0 ? position / 4 : -1;
			m_normalOffset = normal >= 0 ? normal / 4 : -1;
		}
	}

	void Mesh::setSkinBuffer(VertexBuffer* buffer) {
		if(buffer) buffer->addRef();
		if(m_skinBuffer) m_skinBuffer->release();
		m_skinBuffer = buffer;
	}

	void Mesh::setIndexBuffer(IndexBuffer* buffer) {
		if(buffer) buffer->addRef();
		if(m_indexBuffer) m_indexBuffer->release();
		m_indexBuffer = buffer;
	}

	void Mesh::setSkinGroups(int count, int weightsPerVertex) {
		for(int i = 0; i < m_skinGroupCount; ++i) free(m_skinGroupNames[i]);
		delete[] m_skinGroupNames;
		if(count < 0) count = 0;
		// Value-initialised, so every slot starts null and the later free calls are harmless.
		m_skinGroupNames = count ? new char*[count]() : nullptr;
		m_skinGroupCount = count;
		m_weightsPerVertex = weightsPerVertex;
	}

	void Mesh::setSkinGroupName(int index, const char* name) {
		if(index < 0 || index >= m_skinGroupCount) return;
		free(m_skinGroupNames[index]);
		// The mesh keeps its own copy, so the caller's string may be discarded.
		m_skinGroupNames[index] = name ? strdup(name) : nullptr;
	}

	const char* Mesh::getSkinGroupName(int index) const {
		return index >= 0 && index < m_skinGroupCount ? m_skinGroupNames[index] : nullptr;
	}

	int Mesh::getVertexCount() const { return m_vertexBuffer ? (int)m_vertexBuffer->getVertexCount() : 0; }

	int Mesh::getIndexCount() const { return m_indexBuffer ? (int)m_indexBuffer->getIndexCount() : 0; }

	vec3* Mesh::getPosition(int vertex) {
		// getVertex steps by the byte stride, and the offset then counts in floats. With a 32-byte
		// stride and a normal at 3, vertex 2 reads from byte 64 + 12 = 76.
		return reinterpret_cast<vec3*>(static_cast<float*>(m_vertexBuffer->getVertex(vertex)) + m_positionOffset);
	}

	const vec3* Mesh::getPosition(int vertex) const {
		return reinterpret_cast<const vec3*>(static_cast<const float*>(m_vertexBuffer->getVertex(vertex)) +
		                                     m_positionOffset);
	}

	vec3* Mesh::getNormal(int vertex) {
		return reinterpret_cast<vec3*>(static_cast<float*>(m_vertexBuffer->getVertex(vertex)) + m_normalOffset);
	}

	const vec3* Mesh::getNormal(int vertex) const {
		return reinterpret_cast<const vec3*>(static_cast<const float*>(m_vertexBuffer->getVertex(vertex)) +
		                                     m_normalOffset);
	}

	vec3* Mesh::getIndexedPosition(int i) { return getPosition((uint16_t)m_indexBuffer->getIndex(i)); }

	vec3* Mesh::getIndexedNormal(int i) { return getNormal((uint16_t)m_indexBuffer->getIndex(i)); }

	const BoundingBox& Mesh::calculateBounds() {
		m_bounds.reset();
		// Without positions or CPU data the box is returned in its reset state.
		if(m_positionOffset < 0 || !m_vertexBuffer || !m_vertexBuffer->getData()) return m_bounds;
		const int count = getVertexCount();
		for(int i = 0; i < count; ++i) m_bounds.add(*getPosition(i));
		return m_bounds;
	}

	Mesh* Mesh::createSkinnedCopy() const {
		Mesh* copy = new Mesh();
		copy->m_primitive = m_primitive;
		// The index buffer is shared, and setIndexBuffer adds the reference the copy holds.
		if(m_indexBuffer) copy->setIndexBuffer(m_indexBuffer);
		// The new buffer gets its one reference from setVertexBuffer below, so deleting the copy
		// frees it.
		VertexBuffer* vb = new VertexBuffer(0);
		if(m_vertexBuffer) {
			vb->attributes = m_vertexBuffer->attributes;
			// If the source has no CPU data, the copy keeps the format but no vertices, and
			// skinPositions will then refuse to write into it.
			if(m_vertexBuffer->getData())
				vb->copyData(m_vertexBuffer->getData(), m_vertexBuffer->getVertexCount(), m_vertexBuffer->getStride());
		}
		copy->setVertexBuffer(vb);
		return copy;
	}

	bool Mesh::hasSkinData() const {
		if(!m_vertexBuffer || !m_vertexBuffer->getData() || m_vertexBuffer->getAttributeOffset(VA_VERTEX) < 0)
			return false;
		if(!m_skinBuffer || !m_skinBuffer->getData()) return false;
		// The weight count must fit the fixed four-slot arrays used in skinPositions.
		if(m_weightsPerVertex < 1 || m_weightsPerVertex > 4 || m_skinGroupCount <= 0) return false;
		if(m_skinBuffer->getVertexCount() < m_vertexBuffer->getVertexCount()) return false;
		return m_skinBuffer->getAttributeOffset(VA_WEIGHTS) >= 0 && m_skinBuffer->getAttributeOffset(VA_INDICES) >= 0;
	}

	void Mesh::skinPositions(const Skeleton* skeleton, const int* boneMap, Mesh* target) const {
		if(!skeleton || !boneMap || !target || !hasSkinData()) return;
		VertexBuffer* out = target->m_vertexBuffer;
		const int count = getVertexCount();
		// The same stride is required so that one position byte offset is valid in both the source
		// and the target vertices.
		if(!out || !out->getData() || (int)out->getVertexCount() < count ||
		   out->getStride() != m_vertexBuffer->getStride())
			return;

		const int groups = m_skinGroupCount;
		const int boneCount = skeleton->getBoneCount();
		std::vector<Matrix> matrices(groups);
		for(int g = 0; g < groups; ++g) {
			const int bone = boneMap[g];
			if(bone < 0 || bone >= boneCount) continue; // stays identity
			// A matrix takes a point from the bind pose to the bone's current pose.
			matrices[g] = skeleton->getBone(bone)->getAbsoluteMatrix() * skeleton->getRestInverseBind(bone);
		}

		const int W = m_weightsPerVertex;
		const size_t positionOffset = (size_t)m_vertexBuffer->getAttributeOffset(VA_VERTEX);
		const size_t weightOffset = (size_t)m_skinBuffer->getAttributeOffset(VA_WEIGHTS);
		const size_t indexOffset = (size_t)m_skinBuffer->getAttributeOffset(VA_INDICES);
		for(int j = 0; j < count; ++j) {
			const vec3& p =
			    *reinterpret_cast<const vec3*>(static_cast<const char*>(m_vertexBuffer->getVertex(j)) + positionOffset);
			// Skin vertices are packed at 6 bytes per weight, so with an odd weight count every
			// other vertex starts on a 2-byte boundary: copy the values out instead of casting
			const char* skinVertex = static_cast<const char*>(m_skinBuffer->getVertex(j));
			float weights[4];
			int16_t indices[4];
			// Only W values are read, so slots W to 3 stay unset and the loop below never reads
			// them.
			memcpy(weights, skinVertex + weightOffset, sizeof(float) * W);
			memcpy(indices, skinVertex + indexOffset, sizeof(int16_t) * W);
			vec3 result(0, 0, 0);
			for(int k = 0; k < W; ++k) {
				const float w = weights[k];
				// A non-positive or NaN weight ends the list, so the slots after it are not read.
				if(!(w > 0)) break;
				const int group = indices[k];
				// Groups outside the table were rejected by the reader; skip any that slip through
				if(group < 0 || group >= groups) continue;
				// Weights are used as stored and are not renormalised. With 0.75 on group a and
				// 0.25 on group b, the result is 0.75·Ma·p + 0.25·Mb·p.
				result += (matrices[group] * p) * w;
			}
			*reinterpret_cast<vec3*>(static_cast<char*>(out->getVertex(j)) + positionOffset) = result;
		}
	}
} // namespace bmodel
} // namespace base
