/*
 * Implements the drawing state and the render queue. RenderQueue::render walks its numbered queues
 * from first to last and may sort each one first. For each drawable it loads the transform and
 * custom value into the shared automatic variables, then hands the drawable the RenderState so it
 * can draw itself. RenderState remembers the current pass, both enabled-array masks and the
 * viewport, so repeated requests skip GL calls, and it counts the work it does in its stats.
 */
#include "src/scene/renderqueue.h"
#include "src/scene/autovariables.h"
#include "src/scene/drawable.h"
#include "src/scene/shader.h"
#include "src/model/hardwarebuffer.h"
#include "base/src/camera.h"
#include "base/src/framebuffer.h"

#include <algorithm>

namespace scene {

// ---------------------------------------------------------------------------------
// Render state

RenderState::RenderState()
    : m_autos(new AutoVariableSource()), m_camera(nullptr), m_pass(nullptr), m_override(nullptr), m_scheme(0),
      m_enabled(0), m_viewport(0, 0, 0, 0), m_stats() {}

RenderState::~RenderState() { delete m_autos; }

void RenderState::setCamera(base::Camera* camera) {
	// A null camera clears m_camera but leaves the automatic variables holding the previous
	// camera.
	if(camera) m_autos->setCamera(camera);
	m_camera = camera;
}

void RenderState::setTarget(base::FrameBuffer* target, const Rect& viewport) {
	if(!target) target = &base::FrameBuffer::screen;
	// Rebinds when another target is bound or the viewport differs from the remembered one.
	if(!target->isBound() || viewport != m_viewport) {
		target->bind(viewport);
		++m_stats.targetBinds;
	}
	m_viewport = viewport;
}

void RenderState::setTarget(base::FrameBuffer* target) {
	if(!target) target = &base::FrameBuffer::screen;
	if(!target->isBound()) {
		target->bind();
		++m_stats.targetBinds;
	}
	m_viewport = Rect(0, 0, target->getWidth(), target->getHeight());
}

void RenderState::setMaterial(Material* material) {
	// The override wins even over a null material, so a drawable without one still gets the
	// override's pass.
	if(m_override) material = m_override;
	Pass* pass = nullptr;
	if(material) {
		pass = material->getPass(m_scheme);
		// Falls back to the scheme 0 pass; when both are missing the pass is null and bindPass
		// unbinds everything.
		if(!pass) pass = material->getPass(0);
	}
	bindPass(pass);
}

void RenderState::bindPass(Pass* pass) {
	// A null pass turns off every client state and attribute array and switches to the null
	// shader.
	if(!pass) {
		setClientStates(0);
		setAttributeArrays(0);
		nullShader.use();
	} else if(pass == m_pass) {
		// The model matrix, skin matrices and custom value change from drawable to drawable
		pass->uploadVariables(m_autos, true);
		++m_stats.autoUploads;
	} else {
		pass->bind(m_autos);
		++m_stats.passBinds;
	}
	m_pass = pass;
}

void RenderState::setClientStates(int mask) {
	static const GLenum arrays[4] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY};
	// m_enabled keeps the client-state mask in its low 8 bits and the attribute mask from bit 8
	// up; only the four bits of the arrays table are compared.
	const unsigned old = m_enabled & 0xff;
	for(int i = 0; i < 4; ++i) {
		const unsigned bit = 1u << i;
		if((old & bit) == ((unsigned)mask & bit)) continue;
		if(mask & bit)
			glEnableClientState(arrays[i]);
		else
			glDisableClientState(arrays[i]);
	}
	m_enabled = (m_enabled & ~0xffu) | ((unsigned)mask & 0xff);
}

void RenderState::setAttributeArrays(unsigned mask) {
	// Example: old 0b101 and mask 0b001 give changed 0b100, so indices 0, 1 and 2 are visited: 0
	// is enabled, 1 and 2 are disabled.
	const unsigned old = m_enabled >> 8;
	m_enabled = (m_enabled & 0xff) | (mask << 8);
	const unsigned changed = old ^ mask;
	// Every index up to the highest changed one is set again
	for(unsigned i = 0; i < 24 && (changed >> i) != 0; ++i) {
		if(mask & (1u << i))
			Shader::enableAttribute(i);
		else
			Shader::disableAttribute(i);
	}
}

void RenderState::reset() {
	setMaterial(nullptr);
	m_scheme = 0;
	glDepthMask(GL_TRUE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	// The entry point is tested because it may not have been loaded.
	if(glBindVertexArray) glBindVertexArray(0);
	// Binding buffers that never got a GL name leaves both targets unbound
	static base::IndexBuffer* noIndices = new base::IndexBuffer(16);
	static base::VertexBuffer* noVertices = new base::VertexBuffer();
	noIndices->bind();
	noVertices->bind();
	// The remembered viewport must match what is bound, or a later bind of the same
	// target and viewport would be skipped
	base::FrameBuffer::screen.bind();
	m_viewport = Rect(0, 0, base::FrameBuffer::screen.getWidth(), base::FrameBuffer::screen.getHeight());
	m_pass = nullptr;
}

// ---------------------------------------------------------------------------------
// Render queue

RenderQueue::RenderQueue() {
	for(int& mode : m_sortModes) mode = SORT_NONE;
	getGLSLVersion();
}

RenderQueue::~RenderQueue() {}

void RenderQueue::clear() {
	for(std::vector<Drawable*>& queue : m_queues) queue.clear();
}

void RenderQueue::remove(Drawable* drawable, uint8_t queue) {
	std::vector<Drawable*>& list = m_queues[queue];
	for(size_t i = 0; i < list.size(); ++i) {
		if(list[i] == drawable) {
			list[i] = list.back();
			list.pop_back();
			return;
		}
	}
}

namespace {
	float sortKey(const Drawable* drawable, const vec3& view) {
		const Matrix* m = drawable->getTransform();
		return view.x * m->m[12] + view.y * m->m[13] + view.z * m->m[14];
	}
} // namespace

void RenderQueue::render(uint8_t first, uint8_t last) {
	// Without a camera there is no view point: sort against the origin
	const vec3 view = m_state.getCamera() ? m_state.getCamera()->getPosition() : vec3(0, 0, 0);
	AutoVariableSource* autos = m_state.getAutoVariables();
	unsigned interval = m_flushInterval;
	// Example: interval 32 with 1000 drawables gives max(32, ceil(1000 / 16) = 63) = 63, so this
	// call flushes at most 16 times. m_sinceFlush carries over between calls.
	if(interval) {
		size_t total = 0;
		for(int n = first; n <= last; ++n) total += m_queues[n].size();
		interval = std::max(interval, (unsigned)((total + MAX_FLUSHES - 1) / MAX_FLUSHES));
	}
	// n is an int so that a last of 255 ends the loop instead of wrapping a uint8_t counter.
	for(int n = first; n <= last; ++n) {
		std::vector<Drawable*>& queue = m_queues[n];
		if(m_sortModes[n] == SORT_ASCENDING) {
			std::sort(queue.begin(), queue.end(),
			          [&view](const Drawable* a, const Drawable* b) { return sortKey(a, view) < sortKey(b, view); });
		} else if(m_sortModes[n] == SORT_DESCENDING) {
			std::sort(queue.begin(), queue.end(),
			          [&view](const Drawable* a, const Drawable* b) { return sortKey(a, view) > sortKey(b, view); });
		}
		for(Drawable* drawable : queue) {
			// Set before draw so that a pass bound inside draw uploads this drawable's matrix and
			// custom value, even when the pass is unchanged and only its variables are sent again.
			autos->setModelMatrix(*drawable->getTransform());
			autos->setCustom(drawable->getCustom());
			++m_state.stats().drawables;
			drawable->draw(m_state);
			if(interval && ++m_sinceFlush >= interval) {
				glFlush();
				m_sinceFlush = 0;
				++m_state.stats().flushes;
			}
		}
	}
}

void setVertexAttribute(unsigned location, const void* base, const base::VertexAttribute& attribute, int stride) {
	const int components = base::getVertexTypeComponents(attribute.type);
	const GLenum type = base::getVertexTypeGLType(attribute.type);
	int mode = 0;
	// Index attributes and non-float custom ones get mode 2, other unsigned-byte attributes get
	// mode 1, and everything else gets mode 0. Example: an unsigned-byte colour gets 1, and a
	// float custom attribute gets 0.
	if(attribute.semantic == base::VA_INDICES)
		mode = 2;
	else if(attribute.semantic == base::VA_CUSTOM)
		mode = type == GL_FLOAT ? 0 : 2;
	else if(type == GL_UNSIGNED_BYTE)
		mode = 1;
	Shader::setAttributePointer(location, components, type, stride, mode,
	                            static_cast<const char*>(base) + attribute.offset);
}

} // namespace scene
