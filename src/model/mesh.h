// One drawable piece of geometry: a vertex buffer with its format, an optional skin buffer
// (per-vertex weights and skin group indices), an optional index buffer, the primitive
// type, the names of the skin groups and a bounding box. Each buffer the mesh holds carries
// one reference of the mesh's. Meshes are counted by their owners (a model holds one
// reference per entry); the last release deletes the mesh.
#pragma once

#include "base/src/math.h"
#include "src/model/hardwarebuffer.h"

namespace base {
namespace bmodel {
	class Skeleton;

	class Mesh {
	public:
		enum Primitive { TRIANGLES, QUADS, LINES, POINTS, TRIANGLE_STRIP, LINE_STRIP };

		Mesh();
		// The copy shares the source's buffers and starts uncounted with a zero box
		Mesh(const Mesh& other);
		~Mesh();
		Mesh& operator=(const Mesh&) = delete;

		void addRef() { ++m_references; }
		// Returns the new count; at 0 the mesh is deleted
		int release();

		void setPrimitive(int primitive) { m_primitive = primitive; }
		int getPrimitive() const { return m_primitive; }

		void setVertexBuffer(VertexBuffer* buffer);
		void setSkinBuffer(VertexBuffer* buffer);
		void setIndexBuffer(IndexBuffer* buffer);
		VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }
		VertexBuffer* getSkinBuffer() const { return m_skinBuffer; }
		IndexBuffer* getIndexBuffer() const { return m_indexBuffer; }

		// Allocates count unnamed groups; weightsPerVertex is 1 to 4 for usable skin data
		void setSkinGroups(int count, int weightsPerVertex);
		void setSkinGroupName(int index, const char* name);
		const char* getSkinGroupName(int index) const; // null outside 0 .. count-1
		int getSkinGroupCount() const { return m_skinGroupCount; }
		int getWeightsPerVertex() const { return m_weightsPerVertex; }

		int getVertexCount() const;
		int getIndexCount() const;
		// Offsets in floats of the first position and normal attribute; -1 when missing
		int getPositionOffset() const { return m_positionOffset; }
		int getNormalOffset() const { return m_normalOffset; }

		// Positions and normals in the CPU copy; the caller makes sure the attribute exists
		vec3* getPosition(int vertex);
		const vec3* getPosition(int vertex) const;
		vec3* getNormal(int vertex);
		const vec3* getNormal(int vertex) const;
		vec3* getIndexedPosition(int i);
		vec3* getIndexedNormal(int i);

		// Box of every vertex position; an empty mesh leaves the box reset (1e37, -1e37)
		const BoundingBox& calculateBounds();
		const BoundingBox& getBounds() const { return m_bounds; }
		// For builders that know the box without reading positions back
		void setBounds(const BoundingBox& bounds) { m_bounds = bounds; }

		// New uncounted mesh sharing the index buffer, with an owned copy of the vertex data
		Mesh* createSkinnedCopy() const;
		// Writes the positions skinned by the skeleton's current pose into target's CPU
		// data. Does nothing unless this mesh has positions and usable skin data.
		void skinPositions(const Skeleton* skeleton, const int* boneMap, Mesh* target) const;
		// True when positions, a skin buffer with weights and indices, and 1 to 4 weights exist
		bool hasSkinData() const;

	private:
		int m_references = 0;
		int m_primitive = TRIANGLES;
		BoundingBox m_bounds;
		VertexBuffer* m_vertexBuffer = nullptr;
		VertexBuffer* m_skinBuffer = nullptr;
		IndexBuffer* m_indexBuffer = nullptr;
		int m_positionOffset = -1;
		int m_normalOffset = -1;
		int m_skinGroupCount = 0;
		int m_weightsPerVertex = 0;
		char** m_skinGroupNames = nullptr;
	};
} // namespace bmodel
} // namespace base
