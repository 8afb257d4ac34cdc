// The scene graph: a tree of nodes under a root named "SceneRoot", each with a local
// transform and a derived (world) matrix that its drawables use as their transform. A node
// that changes is queued once in its scene's list for its depth; updateTransforms recomputes
// the queued nodes level by level, top down, so a parent is always computed before its
// children and untouched subtrees are never visited. Nodes own their children; drawables are
// only deleted through deleteDrawables. Main thread only.
#pragma once

#include "base/src/math.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {
class Camera;
}

namespace scene {
class Drawable;
class RenderQueue;
class Scene;

class SceneNode {
public:
	explicit SceneNode(const char* name = nullptr);
	// Detaches the node and deletes its children; the drawables are not deleted
	virtual ~SceneNode();
	SceneNode(const SceneNode&) = delete;
	SceneNode& operator=(const SceneNode&) = delete;

	// Marks the derived matrix for recomputation, queueing the node once in its scene
	virtual void changed();
	// Run on a node right after it was linked under a parent
	virtual void attached();
	// Run on a node that is being taken out of its parent
	virtual void detached();
	// Asked by a pass that collects the drawables of a visible node, before it takes them:
	// false leaves the node, its drawables and its children out of that pass. The view is the
	// pass's camera as placed now, null without one. The base takes every node.
	virtual bool prepareDraw(const base::Camera* view);

	// Null clears the name
	void setName(const char* name);
	// "" when the node has no name
	const char* getName() const { return m_name ? m_name : ""; }

	SceneNode* createChild(const char* name, const vec3& position);
	void addChild(SceneNode* child);
	// False when it is not a child; the order of the remaining children changes
	bool removeChild(SceneNode* child);
	// False without a parent
	bool detach();

	// The node's derived matrix becomes the drawable's transform
	void addDrawable(Drawable* drawable);
	// The drawable gets its own transform back; nothing when absent
	void removeDrawable(Drawable* drawable);
	bool hasDrawable(const Drawable* drawable) const;
	void deleteDrawables(bool recursive);
	void deleteChildren(bool withDrawables);

	SceneNode* getParent() const { return m_parent; }
	SceneNode* getChild(size_t index) const { return m_children[index]; }
	size_t getChildCount() const { return m_children.size(); }
	Drawable* getDrawable(size_t index) const { return m_drawables[index]; }
	size_t getDrawableCount() const { return m_drawables.size(); }
	// The first direct child of that name, null when none
	SceneNode* findChild(const char* name) const;
	Scene* getScene() const { return m_scene; }
	size_t getDepth() const { return m_depth; }
	bool isChanged() const { return m_changed; }

	const vec3& getPosition() const { return m_position; }
	const Quaternion& getOrientation() const { return m_orientation; }
	const vec3& getScale() const { return m_scale; }

	void setVisible(bool visible) { m_visible = visible; }
	bool isVisible() const { return m_visible; }
	// Whether every ancestor is visible; the node's own flag is not part of it
	bool areAncestorsVisible() const;

	void setPosition(const vec3& position);
	void setOrientation(const Quaternion& orientation);
	void setScale(const vec3& scale);
	void setScale(float scale);
	// Position and orientation from the matrix; the scale stays
	void setMatrix(const Matrix& matrix);
	void setTransform(const vec3& position, const Quaternion& orientation);
	void setTransform(const vec3& position, const Quaternion& orientation, const vec3& scale);
	void move(const vec3& offset);
	// q acts first, in the node's own frame
	void rotate(const Quaternion& q);

	// Brings a changed node up to date on the spot through its ancestors
	const Matrix& getDerivedMatrix();
	// The stored matrix, without any update
	Matrix* getDerivedMatrixPointer() { return &m_derived; }

	// translation * rotation * scale of the node's own values
	void getLocalTransform(Matrix& out) const;

protected:
	vec3 m_position;
	Quaternion m_orientation;
	vec3 m_scale;
	Matrix m_derived;
	size_t m_depth;
	bool m_visible;
	char* m_name;
	Scene* m_scene;
	SceneNode* m_parent;
	std::vector<SceneNode*> m_children;
	std::vector<Drawable*> m_drawables;
	bool m_changed;

private:
	friend class Scene;
	// Takes a child out of the changed lists, unlinks and deletes it
	void deleteChild(SceneNode* child);
};

class Scene {
public:
	Scene();
	// Deletes the root and every node still in the tree
	~Scene();
	Scene(const Scene&) = delete;
	Scene& operator=(const Scene&) = delete;

	SceneNode* getRoot() const { return m_root; }
	// Adds the node under the root
	SceneNode* add(SceneNode* node);
	// Recomputes the derived matrices of the changed nodes, parents before children
	void updateTransforms();
	// Adds every visible drawable of every visible node that takes part (prepareDraw) to the
	// queue of its own index, breadth first. With a camera, a cullable drawable whose bounds
	// lie outside the view is left out; the range does not restrict anything.
	void collect(RenderQueue* queue, base::Camera* camera, uint8_t first, uint8_t last);

	// Bookkeeping of the node operations
	void reserveDepth(SceneNode* node);
	void addChanged(SceneNode* node);
	void removeChanged(SceneNode* node);

	// Number of changed lists, and the nodes waiting in one of them
	size_t getChangedListCount() const { return m_changed.size(); }
	size_t getChangedCount(size_t depth) const { return depth < m_changed.size() ? m_changed[depth].size() : 0; }

private:
	SceneNode* m_root;
	std::vector<std::vector<SceneNode*>> m_changed;
	std::vector<SceneNode*> m_work; // breadth-first list of collect, kept for its storage
};

} // namespace scene
