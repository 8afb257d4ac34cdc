// Drawables: what the render queue draws. A drawable has a material, a transform (its own
// matrix, or a scene node's derived matrix while attached), a render queue index of which
// only the low 8 bits count, an optional custom shader value and a world-space bounding box.
// Vertex attributes are recorded once in a vertex array object, each semantic at the fixed
// location the shader programs bind. Main thread only, GL context current.
#pragma once

#include "base/src/math.h"

namespace base {
class VertexBuffer;
class IndexBuffer;
} // namespace base

namespace scene {
class Material;
class RenderState;

// Shader attribute location of a vertex semantic, -1 for one that is never bound
int getAttributeLocation(int semantic);

class Drawable {
public:
	Drawable();
	// Frees the own matrix and the vertex array object
	virtual ~Drawable();
	Drawable(const Drawable&) = delete;
	Drawable& operator=(const Drawable&) = delete;

	virtual void draw(RenderState& state) = 0;
	virtual void setMaterial(Material* material) { m_material = material; }
	// Fills the world-space bounds; nothing in the base
	virtual void updateBounds() {}

	// Non-null: use that matrix (owned elsewhere). Null: an own identity matrix again.
	void setExternalTransform(Matrix* matrix);
	// Writes rotation and translation into the matrix the transform points at
	void setTransform(const vec3& position, const Quaternion& orientation);
	Matrix* getTransform() const { return m_transform; }
	bool hasExternalTransform() const { return m_external; }
	const BoundingBox* getBounds() const { return &m_bounds; }
	// Set by owners that keep the bounds current (they do not move or animate between bounds
	// updates): only such drawables are left out of a pass when their box is outside the view
	void setCullable(bool cullable) { m_cullable = cullable; }
	bool isCullable() const { return m_cullable; }

	void setVisible(bool visible) { m_visible = visible; }
	bool isVisible() const { return m_visible; }
	Material* getMaterial() const { return m_material; }
	void setRenderQueue(int queue) { m_renderQueue = queue; }
	int getRenderQueue() const { return m_renderQueue; }
	// Four floats that must live as long as the drawable uses them; null for the default
	void setCustom(const float* custom) { m_custom = custom; }
	const float* getCustom() const { return m_custom; }

	// Creates the vertex array object on first use and binds it
	void bindVertexArray();
	// Records the buffer's attributes in the vertex array object; null does nothing
	void bindVertexBuffer(base::VertexBuffer* buffer);
	void bindIndexBuffer(base::IndexBuffer* buffer);
	unsigned getVertexArray() const { return m_vertexArray; }

protected:
	// Deletes the vertex array object, if any
	void deleteVertexArray();

	bool m_visible;
	bool m_cullable = false;
	BoundingBox m_bounds;
	Matrix* m_transform;
	bool m_external;
	Material* m_material;
	const float* m_custom;
	int m_renderQueue;
	unsigned m_vertexArray;
};

} // namespace scene
