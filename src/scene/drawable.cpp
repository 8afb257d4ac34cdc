/*
 * Keeps the drawable's transform, owned or borrowed, and records vertex and index buffers into a
 * vertex array object created on first use. Each buffer attribute goes to a fixed location picked
 * by its semantic, so shaders bind attributes by location, not name. When the GL entry points are
 * missing, m_vertexArray stays 0, and callers check it before drawing.
 */
#include "src/scene/drawable.h"
#include "src/scene/shader.h"
#include "src/model/hardwarebuffer.h"
#include "base/src/opengl.h"

namespace scene {

int getAttributeLocation(int semantic) {
	// Semantics outside 0 to 7, and semantic 7, give -1 and are skipped; semantic 2, for example,
	// maps to location 3.
	static const int locations[8] = {0, 1, 3, 4, 2, 5, 6, -1};
	return semantic >= 0 && semantic < 8 ? locations[semantic] : -1;
}

Drawable::Drawable()
    : m_visible(true), m_transform(new Matrix()), m_external(false), m_material(nullptr), m_custom(nullptr),
      m_renderQueue(0), m_vertexArray(0) {
	m_bounds.min = m_bounds.max = vec3(0, 0, 0);
}

Drawable::~Drawable() {
	// A borrowed matrix belongs to its owner and is not freed.
	if(!m_external) delete m_transform;
	deleteVertexArray();
}

void Drawable::deleteVertexArray() {
	if(m_vertexArray && glDeleteVertexArrays) glDeleteVertexArrays(1, &m_vertexArray);
	m_vertexArray = 0;
}

void Drawable::setExternalTransform(Matrix* matrix) {
	if(matrix) {
		if(!m_external) delete m_transform;
		m_transform = matrix;
		m_external = true;
	} else if(m_external) {
		m_transform = new Matrix();
		m_external = false;
	}
}

void Drawable::setTransform(const vec3& position, const Quaternion& orientation) {
	// With a borrowed matrix this writes into the owner's matrix.
	orientation.toMatrix(*m_transform);
	m_transform->setTranslation(position);
}

void Drawable::bindVertexArray() {
	// Without the entry points (no context) the drawable simply has no vertex array
	if(!m_vertexArray && glGenVertexArrays) glGenVertexArrays(1, &m_vertexArray);
	if(m_vertexArray) glBindVertexArray(m_vertexArray);
}

void Drawable::bindVertexBuffer(base::VertexBuffer* buffer) {
	if(!buffer) return;
	bindVertexArray();
	if(!m_vertexArray) return;
	const int stride = (int)buffer->attributes.getStride();
	// Each attribute's offset is added to the pointer bind returns.
	const char* base = static_cast<const char*>(buffer->bind());
	for(const base::VertexAttribute& attribute : buffer->attributes) {
		const int location = getAttributeLocation(attribute.semantic);
		if(location < 0) continue;
		const int components = base::getVertexTypeComponents(attribute.type);
		const GLenum type = base::getVertexTypeGLType(attribute.type);
		const void* pointer = base + attribute.offset;
		glEnableVertexAttribArray(location);
		// Index attributes take the integer pointer call, so their values reach the shader
		// unconverted.
		if(attribute.semantic == base::VA_INDICES) {
			glVertexAttribIPointer(location, components, type, stride, pointer);
		} else {
			// Colour bytes are normalised to 0 to 1.
			const bool normalised = attribute.type == base::VT_RGBA || attribute.type == base::VT_RGB;
			glVertexAttribPointer(location, components, type, normalised ? GL_TRUE : GL_FALSE, stride, pointer);
		}
		// Only attributes with a divisor are set to step per instance.
		if(attribute.divisor && glVertexAttribDivisor) glVertexAttribDivisor(location, attribute.divisor);
		GL_CHECK_ERROR();
	}
}

void Drawable::bindIndexBuffer(base::IndexBuffer* buffer) {
	if(!buffer) return;
	// Binding the array first records the index buffer in it.
	bindVertexArray();
	buffer->bind();
}

} // namespace scene
