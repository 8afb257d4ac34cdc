// Every placed thing of the game (workers, items, the chest) is an Object: a scene node that
// carries its definition, builds its drawables from a model file with materials chosen by
// name, may animate the model, and answers the per-step update, tile and ray hit-test queries.
// The object owns its drawables, its animator and its variable; the model, the materials and
// the animation bank belong to the resources (the bank lives in the model, shared by every
// object of that model).
#pragma once

#include "base/src/math.h"
#include "script/variable.h"
#include "src/scene/scene.h"

class TileGrid;
namespace scene {
class Material;
}
namespace base {
namespace bmodel {
	class Animator;
	class AnimationBank;
	class Model;
} // namespace bmodel
} // namespace base

class Object : public scene::SceneNode {
public:
	// A null name takes the definition's "id" when that is a text
	explicit Object(const script::Variable& definition, const char* name = nullptr);
	// Deletes the drawables (not the children's), the animator and the variable
	~Object() override;

	// Nothing in the base
	virtual void update(float dt);
	// (0, 0, 0)
	virtual const vec3& getAnchor() const;
	// The posed absolute matrix of that bone; identity without an animator or such a bone
	virtual const Matrix& getBoneTransform(const char* bone) const;
	// The position's x and y truncated toward zero
	virtual Point getTile() const;
	// distance may be narrowed to the hit's distance; false in the base
	virtual bool hitTest(const Ray& ray, float& distance, vec3& point) const;
	// Nothing in the base
	virtual void activate(float a, float b, void* data);
	virtual void setTileGrid(TileGrid* grid);

	TileGrid* getTileGrid() const { return m_tileGrid; }
	// An object with "data" (sharing the definition's children) and "position" (bound to the
	// node's position)
	script::Variable& getData() { return m_data; }
	const script::Variable& getData() const { return m_data; }
	// Null unless an animated model with a skinned mesh was loaded: callers must check
	base::bmodel::Animator* getAnimator() const { return m_animator; }
	// Four floats every drawable of the object passes to its shader as "custom"
	float* getCustom() { return m_custom; }

	// Adds a drawable per mesh of the model (meshes named "COLLISION..." get none). Animated
	// (and the model has a skeleton): the first skinned mesh makes the animator and every
	// skinned mesh follows its posed skeleton. An animated load that finds no skinned mesh
	// logs an error naming the model and leaves the object without an animator. Returns the
	// model, or null (nothing changed) when it cannot be loaded.
	base::bmodel::Model* loadModel(const char* file, bool animated, bool rootMotion);
	// The model's animation bank rooted at "root", made once per model and kept in it
	static base::bmodel::AnimationBank* setupAnimations(base::bmodel::Model* model);

protected:
	script::Variable m_data;
	base::bmodel::Animator* m_animator;
	TileGrid* m_tileGrid;
	float m_custom[4];
};

// The material for a mesh: without a name the default by skin weights per vertex ("object.mat"
// for 0, "animated.mat" for 4, else "animated1.mat"); a name containing ".mat" is loaded as a
// file, any other name is looked up among the loaded materials. A name not found becomes a
// clone of the fallback (or the default) registered under that name, with <name>.png,
// <name>_n.png and <name>_i.png bound as "diffusemap", "normalmap" and "infomap" where they
// exist. Null without resources or when even the default cannot be loaded.
scene::Material* getObjectMaterial(const char* name, int weightsPerVertex, const char* fallback);
