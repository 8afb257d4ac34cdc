// A drawable for one mesh of a model, drawn through a vertex array object that records the
// mesh's vertex, skin, index and instance buffers. Optionally skinned by a skeleton (its
// skin matrices, through a bone map made for the mesh) and optionally instanced (two or
// more instances select the instanced draw calls). A skinned mesh without a skeleton is
// drawn in its bind pose. The drawable owns neither mesh, material nor skeleton.
#pragma once

#include "src/scene/drawable.h"

namespace base {
class VertexBuffer;
namespace bmodel {
	class Mesh;
	class Skeleton;
} // namespace bmodel
} // namespace base

namespace scene {

class DrawableMesh : public Drawable {
public:
	// Skin groups a mesh drawn without a skeleton can have identity matrices for
	static const int MAX_BIND_POSE_GROUPS = 100;

	DrawableMesh(base::bmodel::Mesh* mesh, Material* material = nullptr, int renderQueue = 0);
	~DrawableMesh() override;

	void draw(RenderState& state) override;
	// The world-space box around the mesh's box under the transform
	void updateBounds() override;

	// Records the mesh's buffers in a new vertex array object
	void setMesh(base::bmodel::Mesh* mesh);
	base::bmodel::Mesh* getMesh() const { return m_mesh; }
	// Null, or a mesh without skin groups, leaves no skeleton
	void setSkeleton(base::bmodel::Skeleton* skeleton);
	base::bmodel::Skeleton* getSkeleton() const { return m_skeleton; }
	const int* getBoneMap() const { return m_boneMap; }
	void setInstanceCount(unsigned count) { m_instanceCount = count; }
	unsigned getInstanceCount() const { return m_instanceCount; }
	// Holds a reference to the buffer; null leaves none
	void setInstanceBuffer(base::VertexBuffer* buffer);
	base::VertexBuffer* getInstanceBuffer() const { return m_instanceBuffer; }

protected:
	void applySkin(RenderState& state);
	void drawGeometry();

	base::bmodel::Mesh* m_mesh;
	base::bmodel::Skeleton* m_skeleton;
	int* m_boneMap;
	unsigned m_instanceCount;
	base::VertexBuffer* m_instanceBuffer;
};

} // namespace scene
