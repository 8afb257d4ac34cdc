/*
 * Draws a model mesh. setMesh records the mesh's vertex, skin and index buffers and any instance
 * buffer into a fresh vertex array; setSkeleton then builds a bone map for that mesh, so a
 * skeleton must be set after the mesh it belongs to. Each draw uploads skin matrices as auto
 * variables, applies the material and issues one draw call, instanced once the instance count
 * reaches 2.
 */
#include "src/scene/drawablemesh.h"
#include "src/scene/autovariables.h"
#include "src/scene/renderqueue.h"
#include "src/scene/shader.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "base/src/opengl.h"

namespace scene {

namespace {
	// Indexed by the mesh's primitive number; numbers outside 0 to 5 draw triangles.
	const GLenum primitives[6] = {GL_TRIANGLES, GL_QUADS, GL_LINES, GL_POINTS, GL_TRIANGLE_STRIP, GL_LINE_STRIP};

	const Matrix* identitySkin() {
		// Allocated once, never freed and shared by every mesh drawn without a posed skeleton.
		static const Matrix* matrices = new Matrix[DrawableMesh::MAX_BIND_POSE_GROUPS];
		return matrices;
	}
} // namespace

DrawableMesh::DrawableMesh(base::bmodel::Mesh* mesh, Material* material, int renderQueue)
    : m_mesh(nullptr), m_skeleton(nullptr), m_boneMap(nullptr), m_instanceCount(1), m_instanceBuffer(nullptr) {
	m_renderQueue = renderQueue;
	m_material = material;
	setMesh(mesh);
}

DrawableMesh::~DrawableMesh() {
	// The instance buffer is reference-counted, so it is released rather than deleted.
	if(m_instanceBuffer) m_instanceBuffer->release();
	delete[] m_boneMap;
}

void DrawableMesh::setMesh(base::bmodel::Mesh* mesh) {
	m_mesh = mesh;
	// The old vertex array is dropped, so the instance buffer must be recorded again below.
	deleteVertexArray();
	if(mesh) {
		bindVertexBuffer(mesh->getVertexBuffer());
		bindVertexBuffer(mesh->getSkinBuffer());
		bindIndexBuffer(mesh->getIndexBuffer());
	}
	bindVertexBuffer(m_instanceBuffer);
	if(m_vertexArray) glBindVertexArray(0);
}

void DrawableMesh::setSkeleton(base::bmodel::Skeleton* skeleton) {
	m_skeleton = skeleton;
	delete[] m_boneMap;
	m_boneMap = nullptr;
	// A skeleton is kept only with a mesh that has skin groups; otherwise it is cleared along with
	// the bone map.
	if(skeleton && m_mesh && m_mesh->getSkinGroupCount() > 0)
		m_boneMap = base::bmodel::Model::createBoneMap(skeleton, m_mesh);
	else
		m_skeleton = nullptr;
}

void DrawableMesh::setInstanceBuffer(base::VertexBuffer* buffer) {
	// Setting the same buffer again would take a second reference.
	if(buffer == m_instanceBuffer) return;
	if(m_instanceBuffer) m_instanceBuffer->release();
	m_instanceBuffer = buffer;
	if(buffer) {
		buffer->addRef();
		bindVertexBuffer(buffer);
		if(m_vertexArray) glBindVertexArray(0);
	}
}

void DrawableMesh::draw(RenderState& state) {
	// No vertex array (no GL entry points) or no mesh: nothing to draw.
	if(!m_vertexArray || !m_mesh) return;
	GL_CHECK_ERROR();
	applySkin(state);
	state.setMaterial(m_material);
	GL_CHECK_ERROR();
	// With no linked program the draw call would have no valid shader, so it is skipped.
	if(!Shader::getCurrent() || !Shader::getCurrent()->isLinked()) return;
	bindVertexArray();
	GL_CHECK_ERROR();
	drawGeometry();
	GL_CHECK_ERROR();
}

void DrawableMesh::applySkin(RenderState& state) {
	AutoVariableSource* autos = state.getAutoVariables();
	if(!autos) return;
	// A posed skeleton gets its matrices remapped through the bone map; a skinned mesh without one
	// gets identity matrices; an unskinned mesh clears the skin.
	const int groups = m_mesh->getSkinGroupCount();
	if(m_skeleton && m_skeleton->getSkinMatrices()) {
		autos->setSkinMatrices(groups, m_skeleton->getSkinMatrices(), m_boneMap);
	} else if(groups > 0) {
		// The shared identities cover only so many groups; the rest of a larger mesh is cut
		const int count = groups < MAX_BIND_POSE_GROUPS ? groups : MAX_BIND_POSE_GROUPS;
		autos->setSkinMatrices(count, identitySkin(), nullptr);
	} else {
		autos->setSkinMatrices(0, nullptr, nullptr);
	}
}

void DrawableMesh::drawGeometry() {
	const int index = m_mesh->getPrimitive();
	const GLenum primitive = index >= 0 && index < 6 ? primitives[index] : GL_TRIANGLES;
	base::IndexBuffer* indices = m_mesh->getIndexBuffer();
	// Counts 0 and 1 both make one ordinary draw.
	if(m_instanceCount < 2) {
		if(indices) {
			const void* pointer = indices->bind();
			glDrawElements(primitive, (GLsizei)indices->getIndexCount(), indices->getGLType(), pointer);
		} else {
			glDrawArrays(primitive, 0, m_mesh->getVertexCount());
		}
	} else if(indices) {
		const void* pointer = indices->bind();
		glDrawElementsInstanced(primitive, (GLsizei)indices->getIndexCount(), indices->getGLType(), pointer,
		                        (GLsizei)m_instanceCount);
	} else {
		glDrawArraysInstanced(primitive, 0, m_mesh->getVertexCount(), (GLsizei)m_instanceCount);
	}
}

void DrawableMesh::updateBounds() {
	m_bounds.reset();
	if(!m_mesh) return;
	const BoundingBox& box = m_mesh->getBounds();
	for(int i = 0; i < 8; ++i) {
		// All eight corners are transformed and enclosed, so a rotated mesh gets a box holding its
		// whole rotated box; without a mesh the bounds stay reset.
		const vec3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
		m_bounds.add(*m_transform * corner);
	}
}

} // namespace scene
