#include "src/scene/scene.h"
#include "base/src/camera.h"
#include "src/scene/drawable.h"
#include "src/scene/renderqueue.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace scene {

namespace {
	char* copyName(const char* name) {
		if(!name) return nullptr;
		const size_t length = strlen(name);
		char* copy = (char*)malloc(length + 1);
		memcpy(copy, name, length + 1);
		return copy;
	}

	// Stands in as the root's parent while transforms are updated, so the root is computed like
	// any other node with an identity parent
	SceneNode& placeholderNode() {
		static SceneNode* node = new SceneNode();
		return *node;
	}
} // namespace

// ---------------------------------------------------------------------------------
// Nodes

SceneNode::SceneNode(const char* name)
    : m_scale(1, 1, 1), m_depth(0), m_visible(true), m_name(copyName(name)), m_scene(nullptr), m_parent(nullptr),
      m_changed(false) {}

SceneNode::~SceneNode() {
	detach();
	// A parentless node of a scene (the root) still has to take its subtree out of the
	// changed lists before the children go
	for(SceneNode* child : m_children) deleteChild(child);
	m_children.clear();
	free(m_name);
}

void SceneNode::deleteChild(SceneNode* child) {
	// Without this a deleted node would stay behind in its scene's changed lists
	child->detached();
	child->m_parent = nullptr;
	child->m_scene = nullptr;
	child->m_depth = 0;
	delete child;
}

void SceneNode::setName(const char* name) {
	free(m_name);
	m_name = copyName(name);
}

SceneNode* SceneNode::createChild(const char* name, const vec3& position) {
	SceneNode* child = new SceneNode(name);
	child->setPosition(position);
	addChild(child);
	return child;
}

void SceneNode::addChild(SceneNode* child) {
	assert(child != this);
	if(child == this || !child) return;
	if(child->m_parent == this) return;
	// An ancestor taken in as a child would make a loop that every walk follows forever
	for(const SceneNode* up = m_parent; up; up = up->m_parent) {
		if(up == child) return;
	}
	if(child->m_parent) child->m_parent->removeChild(child);
	m_children.push_back(child);
	child->m_parent = this;
	child->attached();
}

bool SceneNode::removeChild(SceneNode* child) {
	for(size_t i = 0; i < m_children.size(); ++i) {
		if(m_children[i] != child) continue;
		m_children[i] = m_children.back();
		m_children.pop_back();
		child->detached();
		child->m_parent = nullptr;
		child->m_scene = nullptr;
		child->m_depth = 0;
		return true;
	}
	return false;
}

bool SceneNode::detach() {
	if(!m_parent) return false;
	return m_parent->removeChild(this);
}

void SceneNode::changed() {
	if(!m_changed && m_scene) m_scene->addChanged(this);
	m_changed = true;
}

void SceneNode::attached() {
	m_depth = m_parent->m_depth + 1;
	m_scene = m_parent->m_scene;
	for(SceneNode* child : m_children) child->attached();
	if(m_scene) m_scene->reserveDepth(this);
	// Whatever the flag was, the node enters the list of its new depth
	m_changed = false;
	changed();
}

bool SceneNode::prepareDraw(const base::Camera*) { return true; }

void SceneNode::detached() {
	if(m_scene) m_scene->removeChanged(this);
	for(SceneNode* child : m_children) child->detached();
	m_scene = nullptr;
}

void SceneNode::addDrawable(Drawable* drawable) {
	m_drawables.push_back(drawable);
	drawable->setExternalTransform(&m_derived);
}

void SceneNode::removeDrawable(Drawable* drawable) {
	for(size_t i = 0; i < m_drawables.size(); ++i) {
		if(m_drawables[i] != drawable) continue;
		m_drawables[i] = m_drawables.back();
		m_drawables.pop_back();
		drawable->setExternalTransform(nullptr);
		return;
	}
}

bool SceneNode::hasDrawable(const Drawable* drawable) const {
	for(const Drawable* d : m_drawables) {
		if(d == drawable) return true;
	}
	return false;
}

void SceneNode::deleteDrawables(bool recursive) {
	if(recursive) {
		for(SceneNode* child : m_children) child->deleteDrawables(true);
	}
	for(Drawable* d : m_drawables) delete d;
	m_drawables.clear();
}

void SceneNode::deleteChildren(bool withDrawables) {
	if(withDrawables) deleteDrawables(true);
	for(SceneNode* child : m_children) deleteChild(child);
	m_children.clear();
}

SceneNode* SceneNode::findChild(const char* name) const {
	if(!name) return nullptr;
	for(SceneNode* child : m_children) {
		if(child->m_name && strcmp(child->m_name, name) == 0) return child;
	}
	return nullptr;
}

bool SceneNode::areAncestorsVisible() const {
	if(!m_parent) return true;
	return m_parent->m_visible && m_parent->areAncestorsVisible();
}

void SceneNode::setPosition(const vec3& position) {
	m_position = position;
	changed();
}

void SceneNode::setOrientation(const Quaternion& orientation) {
	m_orientation = orientation;
	changed();
}

void SceneNode::setScale(const vec3& scale) {
	m_scale = scale;
	changed();
}

void SceneNode::setScale(float scale) { setScale(vec3(scale, scale, scale)); }

void SceneNode::setMatrix(const Matrix& matrix) {
	m_position = vec3(matrix.m[12], matrix.m[13], matrix.m[14]);
	m_orientation.fromMatrix(matrix);
	changed();
}

void SceneNode::setTransform(const vec3& position, const Quaternion& orientation) {
	m_position = position;
	m_orientation = orientation;
	changed();
}

void SceneNode::setTransform(const vec3& position, const Quaternion& orientation, const vec3& scale) {
	m_position = position;
	m_orientation = orientation;
	m_scale = scale;
	changed();
}

void SceneNode::move(const vec3& offset) {
	m_position += offset;
	changed();
}

void SceneNode::rotate(const Quaternion& q) {
	m_orientation = m_orientation * q;
	changed();
}

void SceneNode::getLocalTransform(Matrix& out) const {
	out.identity();
	m_orientation.toMatrix(out);
	out.setTranslation(m_position);
	out.scale(m_scale);
}

const Matrix& SceneNode::getDerivedMatrix() {
	if(!m_changed || !m_parent) return m_derived;
	const Matrix& parent = m_parent->getDerivedMatrix();
	Matrix local;
	getLocalTransform(local);
	m_derived = parent * local;
	// Leaving the node queued with a clear flag would keep it in the list after it is
	// detached or deleted; and its children depend on the new matrix
	if(m_scene)
		m_scene->removeChanged(this);
	else
		m_changed = false;
	for(SceneNode* child : m_children) child->changed();
	return m_derived;
}

// ---------------------------------------------------------------------------------
// Scene

Scene::Scene() : m_root(new SceneNode("SceneRoot")) { m_root->m_scene = this; }

Scene::~Scene() { delete m_root; }

SceneNode* Scene::add(SceneNode* node) {
	m_root->addChild(node);
	return node;
}

void Scene::reserveDepth(SceneNode* node) {
	if(node->m_depth >= m_changed.size()) m_changed.resize(node->m_depth + 4);
}

void Scene::addChanged(SceneNode* node) {
	// The root flagged before anything was attached finds no list yet
	reserveDepth(node);
	m_changed[node->m_depth].push_back(node);
}

void Scene::removeChanged(SceneNode* node) {
	if(!node->m_changed) return;
	node->m_changed = false;
	if(node->m_depth >= m_changed.size()) return;
	std::vector<SceneNode*>& list = m_changed[node->m_depth];
	for(size_t i = 0; i < list.size(); ++i) {
		if(list[i] == node) {
			list[i] = list.back();
			list.pop_back();
			return;
		}
	}
}

void Scene::updateTransforms() {
	m_root->m_parent = &placeholderNode();
	Matrix local;
	// Children are appended to the next list while a list is walked, which may grow the
	// outer array: index every access
	for(size_t d = 0; d < m_changed.size(); ++d) {
		for(size_t i = 0; i < m_changed[d].size(); ++i) {
			SceneNode* node = m_changed[d][i];
			if(!node->m_changed) continue;
			node->getLocalTransform(local);
			node->m_derived = node->m_parent->m_derived * local;
			node->m_changed = false;
			for(SceneNode* child : node->m_children) child->changed();
		}
		m_changed[d].clear();
	}
	m_root->m_parent = nullptr;
}

void Scene::collect(RenderQueue* queue, base::Camera* camera, uint8_t first, uint8_t last) {
	(void)first;
	(void)last;
	// The frustum of the camera as placed now: the view the automatic variables hand the shaders
	// is built from the current placement, while the camera's own planes follow only its update
	base::Camera view;
	if(camera) {
		view = *camera;
		view.update();
	}
	m_work.clear();
	m_work.push_back(m_root);
	for(size_t i = 0; i < m_work.size(); ++i) {
		SceneNode* node = m_work[i];
		if(!node->m_visible || !node->prepareDraw(camera ? &view : nullptr)) continue;
		for(Drawable* d : node->m_drawables) {
			if(!d->isVisible()) continue;
			if(camera && d->isCullable() && view.testBox(*d->getBounds(), 126) == 0) continue;
			queue->add(d, (uint8_t)(d->getRenderQueue() & 0xff));
		}
		for(SceneNode* child : node->m_children) m_work.push_back(child);
	}
}

} // namespace scene
