/*
 * Collects coloured line segments in debug geometries and draws them through drawables the manager
 * owns once attached. Each shape helper reduces to pairs of push calls, so every shape becomes
 * separate segments, 2 vertices per segment, kept in the geometry's pending list. The manager
 * queues registrations and removals and applies them in update, which attaches drawables to its
 * node and calls flush to copy pending lines into each drawable. The drawable copies them into its
 * vertex buffer, records the layout in a vertex array on the first non-empty upload and draws
 * GL_LINES.
 */
#include "src/scene/debuggeometry.h"
#include "src/scene/material.h"
#include "src/scene/renderqueue.h"
#include "src/scene/scene.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "src/scene/autovariables.h"
#include "base/src/log.h"
#include "base/src/opengl.h"

#include <cassert>
#include <cmath>

// ---------------------------------------------------------------------------------
// Drawable

DebugGeometryDrawable::DebugGeometryDrawable(float lineWidth) : m_vertexCount(0), m_lineWidth(lineWidth), m_buffer(0) {}

// The vertex array object is freed by the Drawable destructor.
DebugGeometryDrawable::~DebugGeometryDrawable() {}

void DebugGeometryDrawable::setVertices(const DebugVertex* data, size_t count, const BoundingBox* bounds) {
	// The bounds are copied before the early return, so they are updated even when there is
	// nothing to upload.
	if(bounds) m_bounds = *bounds;
	// Nothing to upload and nothing shown: skip. With vertices shown and count 0, the code below
	// sets m_vertexCount to 0, so draw stops.
	if(count == 0 && m_vertexCount == 0) return;
	// A null pointer with a non-zero count is treated as empty.
	if(count && data)
		m_buffer.copyData(data, count, sizeof(DebugVertex));
	else
		count = 0;
	// When no vertex array could be made (no GL entry points), this block runs again on every
	// non-empty upload.
	if(!m_vertexArray && count) {
		m_buffer.createBuffer();
		// The check keeps the position and colour attributes from being added twice when this
		// block runs again; 12 bytes of floats plus 4 colour bytes give the 16-byte DebugVertex.
		if(m_buffer.attributes.size() == 0) {
			m_buffer.attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT3);
			m_buffer.attributes.addAttribute(base::VA_COLOUR, base::VT_RGBA);
		}
		bindVertexBuffer(&m_buffer);
		// Unbinding stops later vertex state changes from being recorded into this array.
		if(m_vertexArray) scene::glBindVertexArray(0);
	}
	m_vertexCount = count;
}

void DebugGeometryDrawable::draw(scene::RenderState& state) {
	// An empty upload (for example a per-frame geometry with no new lines) draws nothing.
	if(!m_vertexCount) return;
	state.setMaterial(m_material);
	bindVertexArray();
	// No vertex array means no GL entry points; nothing can be drawn.
	if(!m_vertexArray) return;
	const bool wide = m_lineWidth != 1.0f;
	// The width is changed only when it differs from 1 and is set back afterwards, so other line
	// drawing still gets width 1.
	if(wide) glLineWidth(m_lineWidth);
	glDrawArrays(GL_LINES, 0, (GLsizei)m_vertexCount);
	if(wide) glLineWidth(1.0f);
	GL_CHECK_ERROR();
}

// ---------------------------------------------------------------------------------
// Manager

DebugGeometryManager* DebugGeometryManager::s_instance = nullptr;

// Queue 10 holds until create or setRenderQueue changes it; the newest manager becomes the
// instance.
DebugGeometryManager::DebugGeometryManager()
    : m_renderQueue(10), m_node(new scene::SceneNode("Debug Lines")), m_material(nullptr) {
	s_instance = this;
}

DebugGeometryManager::~DebugGeometryManager() {
	// An older manager replaced by a newer one leaves the instance alone.
	if(s_instance == this) s_instance = nullptr;
	// Drawables of geometries never attached belong to those geometries
	m_node->deleteDrawables(false);
	delete m_node;
}

void DebugGeometryManager::create(scene::Scene* scene, int renderQueue, bool noDefaultMaterial) {
	// The constructor stores itself as the instance, which is how the new manager is reached.
	if(!s_instance) new DebugGeometryManager();
	// A material that is already set, default or not, is kept.
	if(!noDefaultMaterial && !s_instance->m_material) s_instance->setMaterial(getDefaultMaterial());
	s_instance->setRenderQueue(renderQueue);
	if(scene) scene->add(s_instance->m_node);
}

// Made on the first call and kept; a failed compile is logged but the same material is still
// returned on every later call.
scene::Material* DebugGeometryManager::getDefaultMaterial() {
	static scene::Material* material = nullptr;
	if(material) return material;
	static const char* const vertexSource =
	    "#version 130\nin vec4 vertex;\nin vec4 colour;\nout vec4 vColour;\nuniform "
	    "mat4 transform;\nvoid main() { gl_Position=transform * vertex; "
	    "vColour=colour; }\n";
	static const char* const fragmentSource =
	    "#version 130\nin vec4 vColour;\nout vec4 fragment;\nvoid main() { fragment = vColour; }\n";
	scene::ShaderPart* vertex = new scene::ShaderPart(scene::ShaderPart::VERTEX, vertexSource);
	scene::ShaderPart* fragment = new scene::ShaderPart(scene::ShaderPart::FRAGMENT, fragmentSource);
	scene::Shader* shader = new scene::Shader();
	shader->attach(vertex);
	shader->attach(fragment);
	// These locations must match what getAttributeLocation gives for the vertex and colour
	// semantics recorded in the drawable, or the shader reads the wrong streams.
	shader->bindAttribute("vertex", 0);
	shader->bindAttribute("colour", 4);
	material = new scene::Material();
	scene::Pass* pass = material->addPass("default");
	pass->setShader(shader);
	pass->getShaderVars()->setAuto("transform", scene::AutoVariableSource::MODELVIEWPROJECTION_MATRIX);
	pass->compile();
	if(!shader->isLinked()) logPrint("Error: Default debug material not compiled\n");
	return material;
}

void DebugGeometryManager::add(DebugGeometry* geometry) { m_additions.push_back(geometry); }

void DebugGeometryManager::remove(DebugGeometry* geometry) {
	// Added and destroyed before an update: the addition must not reach a dead geometry
	for(size_t i = 0; i < m_additions.size(); ++i) {
		if(m_additions[i] == geometry) {
			m_additions.erase(m_additions.begin() + (long)i);
			// Never attached, so the manager does not own the drawable yet: it is freed here and
			// no removal is queued.
			if(!m_geometries.count(geometry)) {
				delete geometry->m_drawable;
				geometry->m_drawable = nullptr;
				return;
			}
			break;
		}
	}
	m_removals.push_back(geometry);
}

void DebugGeometryManager::update() {
	// Removals run first so a drawable is detached and deleted before any addition of the same
	// frame is attached.
	for(DebugGeometry* geometry : m_removals) {
		auto it = m_geometries.find(geometry);
		// A geometry that was never attached needs no removal.
		if(it == m_geometries.end()) continue;
		m_node->removeDrawable(it->second);
		delete it->second;
		m_geometries.erase(it);
	}
	m_removals.clear();
	for(DebugGeometry* geometry : m_additions) {
		scene::Drawable* drawable = geometry->m_drawable;
		// The map keeps the drawable pointer, so a later removal deletes it without reading the
		// already destroyed geometry.
		m_geometries[geometry] = drawable;
		m_node->addDrawable(drawable);
		drawable->setMaterial(m_material);
		drawable->setRenderQueue(m_renderQueue);
	}
	m_additions.clear();
	for(auto& entry : m_geometries) {
		DebugGeometry* geometry = entry.first;
		// Per-frame geometries flush on every update, even when empty, so last frame's lines
		// vanish; kept geometries flush only when new lines are pending and otherwise keep showing
		// their old ones.
		if(geometry->m_mode == 1 || (geometry->m_mode == 2 && !geometry->m_pending.empty())) geometry->flush();
	}
}

void DebugGeometryManager::setRenderQueue(int queue) {
	m_renderQueue = queue;
	// Every drawable on the node is a debug drawable, so all of them move to the new queue.
	for(size_t i = 0; i < m_node->getDrawableCount(); ++i) m_node->getDrawable(i)->setRenderQueue(queue);
}

void DebugGeometryManager::setMaterial(scene::Material* material) {
	m_material = material;
	for(size_t i = 0; i < m_node->getDrawableCount(); ++i) m_node->getDrawable(i)->setMaterial(material);
}

// ---------------------------------------------------------------------------------
// Geometry

DebugGeometry::DebugGeometry(int mode, float lineWidth)
    : DebugGeometry(DebugGeometryManager::getInstance(), mode, lineWidth) {}

// The drawable is made even without a manager, so the destructor can free it in that case.
DebugGeometry::DebugGeometry(DebugGeometryManager* manager, int mode, float lineWidth)
    : m_manager(manager), m_mode(mode), m_drawable(new DebugGeometryDrawable(lineWidth)) {
	m_bounds.min = m_bounds.max = vec3(0, 0, 0);
	if(m_manager)
		m_manager->add(this);
	else
		logPrint("Debug Error: DebugGeometryManager does not exist\n");
}

DebugGeometry::~DebugGeometry() {
	if(m_manager && m_manager == DebugGeometryManager::getInstance())
		m_manager->remove(this);
	else if(!m_manager)
		delete m_drawable; // never registered, so never attached
}

void DebugGeometry::flush() {
	// An empty list passes null and 0; the bounds are reset after the hand-over, so the next batch
	// starts a new box.
	m_drawable->setVertices(m_pending.empty() ? nullptr : m_pending.data(), m_pending.size(), &m_bounds);
	m_bounds.reset();
	m_pending.clear();
}

void DebugGeometry::push(const vec3& p, int colour) {
	DebugVertex v;
	v.position = p;
	v.setColour(colour);
	m_pending.push_back(v);
}

void DebugGeometry::addLine(const vec3& a, const vec3& b, int colour) {
	push(a, colour);
	push(b, colour);
}

void DebugGeometry::addLineOffset(const vec3& start, const vec3& offset, int colour) {
	push(start, colour);
	push(start + offset, colour);
}

// The shaft, then four head lines from the tip to the corners around the point 80% along. q is
// perpendicular to d and r to both, neither normalised, so the head grows with the arrow: for d =
// (0,0,1), q = (-1,1,0) and r = (-1,-1,0).
void DebugGeometry::addArrow(const vec3& from, const vec3& to, int colour) {
	push(from, colour);
	push(to, colour);
	const vec3 d = to - from;
	const vec3 q = d.cross(vec3(1, 1, 4));
	const vec3 r = d.cross(q);
	const vec3 head = from * 0.2f + to * 0.8f;
	for(int i = 0; i < 4; ++i) {
		// The four iterations give the sign pairs (-,-), (+,-), (-,+) and (+,+).
		const float s1 = (i & 1) ? 1.f : -1.f;
		const float s2 = i < 2 ? -1.f : 1.f;
		push(to, colour);
		push(head + q * s1 + r * s2, colour);
	}
}

void DebugGeometry::addCross(const vec3& centre, float size, int colour) {
	addCross(centre, Quaternion(), size, colour);
}

void DebugGeometry::addCross(const vec3& centre, const Quaternion& orientation, float size, int colour) {
	// Three segments along the orientation's axes, each 2 * size long and crossing at the centre.
	const vec3 axes[3] = {orientation.xAxis(), orientation.yAxis(), orientation.zAxis()};
	for(const vec3& axis : axes) {
		const vec3 e = axis * size;
		push(centre - e, colour);
		push(centre + e, colour);
	}
}

void DebugGeometry::addAxes(const Matrix& m, float length) {
	// The origin comes from the translation elements; each end is the transformed point, so the
	// matrix's scale also scales the lines.
	const vec3 origin(m.m[12], m.m[13], m.m[14]);
	addLine(origin, m * vec3(length, 0, 0), 0xff0000);
	addLine(origin, m * vec3(0, length, 0), 0x00ff00);
	addLine(origin, m * vec3(0, 0, length), 0x0000ff);
}

void DebugGeometry::addCircle(const vec3& centre, const vec3& normal, float radius, int segments, int colour) {
	assert(segments <= 1024);
	if(segments <= 0 || segments > 1024) return;
	// q and r are perpendicular to the normal and scaled to the radius.
	const vec3 q = normal.cross(vec3(1, 1, 4)).normalised() * radius;
	const vec3 r = normal.cross(q).normalised() * radius;
	const float step = (float)(6.28318530717 / segments);
	vec3 previous = centre + r;
	// The last point, i = segments, lies at a full turn and meets the start, closing the loop; 2 *
	// segments vertices are pushed.
	for(int i = 1; i <= segments; ++i) {
		const float angle = (float)i * step;
		const vec3 point = centre + q * std::sin(angle) + r * std::cos(angle);
		push(previous, colour);
		push(point, colour);
		previous = point;
	}
}

void getBoxCorners(const vec3& centre, const vec3& half, vec3 corners[8]) {
	// For example, corner 5 sets bits 0 and 2, giving (+x, -y, +z).
	for(int i = 0; i < 8; ++i) {
		corners[i] = vec3(i & 1 ? centre.x + half.x : centre.x - half.x, i & 2 ? centre.y + half.y : centre.y - half.y,
		                  i & 4 ? centre.z + half.z : centre.z - half.z);
	}
}

void DebugGeometry::addBoxEdges(const vec3* corners, int colour) {
	// Twelve edges: the first four run around the -z face, the next four around the +z face and
	// the last four join the two faces.
	static const int edges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
	for(int index : edges) push(corners[index], colour);
}

void DebugGeometry::addBox(const BoundingBox& box, int colour) {
	vec3 corners[8];
	getBoxCorners(box.centre(), box.size() * 0.5f, corners);
	addBoxEdges(corners, colour);
}

void DebugGeometry::addBox(const BoundingBox& box, const Matrix& m, int colour) {
	vec3 corners[8];
	getBoxCorners(box.centre(), box.size() * 0.5f, corners);
	// The corners are built in box space and then transformed, so the box can rotate and scale.
	for(vec3& c : corners) c = m * c;
	addBoxEdges(corners, colour);
}

void DebugGeometry::addBox(const BoundingBox& box, const vec3& position, const Quaternion& q, int colour) {
	vec3 corners[8];
	getBoxCorners(box.centre(), box.size() * 0.5f, corners);
	for(vec3& c : corners) c = q * c + position;
	addBoxEdges(corners, colour);
}

void DebugGeometry::addBox(const vec3& half, const Matrix& m, int colour) {
	vec3 corners[8];
	getBoxCorners(vec3(0, 0, 0), half, corners);
	for(vec3& c : corners) c = m * c;
	addBoxEdges(corners, colour);
}

void DebugGeometry::addBox(const vec3& half, const vec3& position, const Quaternion& q, int colour) {
	vec3 corners[8];
	getBoxCorners(vec3(0, 0, 0), half, corners);
	for(vec3& c : corners) c = q * c + position;
	addBoxEdges(corners, colour);
}

void DebugGeometry::addBox(const vec3& half, const vec3& position, int colour) {
	vec3 corners[8];
	// An axis-aligned box centred on position.
	getBoxCorners(position, half, corners);
	addBoxEdges(corners, colour);
}

void DebugGeometry::addLineStrip(int count, const vec3* points, int colour) {
	// Fewer than two points add nothing; n points give n - 1 segments, each inner point pushed
	// twice because lines are drawn as separate pairs.
	for(int i = 1; i < count; ++i) addLine(points[i - 1], points[i], colour);
}

void DebugGeometry::addLines(int count, const vec3* points, int colour) {
	// An unpaired last point would join the next primitive's first point
	for(int i = 0; i + 1 < count; i += 2) addLine(points[i], points[i + 1], colour);
}
