/*
 * Base behaviour for things placed in the scene. Each object keeps a script variable holding its
 * definition under "data", with its position bound to the node. loadModel turns a cached model's
 * meshes into drawables with materials; it creates a single animator for skinned meshes and shares
 * its skeleton among them. The animation bank is stored on the model, so every object using that
 * model shares it. getObjectMaterial finds a material by name, or clones a fallback under that
 * name and binds textures found by naming convention.
 */
#include "game/object.h"

#include "base/src/log.h"
#include "base/src/texture.h"
#include "game/gameglobals.h"
#include "src/model/animationbank.h"
#include "src/model/animator.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// These are returned by reference, so they need static storage.
const vec3 s_anchor(0, 0, 0);
const Matrix s_identity;

// Names starting with "Move_", or containing "Walk" or "Run", are registered as moving animations
// in the bank.
bool isMovingAnimation(const char* name) {
	return strncmp(name, "Move_", 5) == 0 || strstr(name, "Walk") || strstr(name, "Run");
}

// Chosen by bone weights per vertex: 0 means a static mesh, while 4 and any other count each get
// their own material.
const char* defaultMaterial(int weights) {
	return weights == 0 ? "object.mat" : weights == 4 ? "animated.mat" : "animated1.mat";
}

// Binds <base><suffix>.png to the uniform when the texture manager can load it
void bindTexture(Resources* resources, scene::Pass* pass, const char* base, int length, const char* suffix,
                 const char* uniform) {
	char file[64];
	// %.*s takes only the first length characters of base, which lets a caller leave off a ".png"
	// ending. "rock" with "_n" is expected to produce the 10 characters of rock_n.png.
	snprintf(file, sizeof(file), "%.*s%s.png", length, base, suffix);
	// A name cut short by the buffer is some other file: better none than a wrong one
	if(strlen(file) != (size_t)length + strlen(suffix) + 4) return;
	ResourceManagerBase& textures = resources->textures;
	// A texture is bound only if its file exists or the manager already holds it, so a missing map
	// is skipped.
	if(!textures.findFile(file, nullptr, 0) && !resources->textures.contains(file)) return;
	if(base::Texture* texture = resources->textures.get(file)) pass->setTexture(uniform, texture);
}
} // namespace

Object::Object(const script::Variable& definition, const char* name)
    : scene::SceneNode(nullptr), m_animator(nullptr), m_tileGrid(nullptr), m_custom{0, 0, 0, 0} {
	// Without an explicit name, a string "id" in the definition names the node; otherwise null is
	// passed.
	if(!name) name = definition.getChild("id").isString() ? definition.getChild("id").getString() : nullptr;
	setName(name);
	m_data.makeObject();
	m_data["data"] = definition;
	// Binding makes script reads and writes of "position" go straight to m_position.
	m_data.bind<vec3>("position", &m_position, 0);
}

Object::~Object() {
	// The drawables, which hold the animator's skeleton, are removed before the animator is
	// deleted.
	deleteDrawables(false);
	delete m_animator;
	// A copy of the variable may outlive the object: it must not keep writing into the node
	if(m_data.getChild("position").isBound()) m_data["position"].unbind();
}

void Object::update(float) {}

const vec3& Object::getAnchor() const { return s_anchor; }

const Matrix& Object::getBoneTransform(const char* bone) const {
	if(!m_animator || !m_animator->getSkeleton()) return s_identity;
	const base::bmodel::Bone* b = m_animator->getSkeleton()->getBone(bone);
	return b ? b->getAbsoluteMatrix() : s_identity;
}

// The cast truncates toward zero, so x = -0.5 also gives tile 0.
Point Object::getTile() const { return Point((int)m_position.x, (int)m_position.y); }

bool Object::hitTest(const Ray&, float&, vec3&) const { return false; }

void Object::activate(float, float, void*) {}

void Object::setTileGrid(TileGrid* grid) { m_tileGrid = grid; }

base::bmodel::Model* Object::loadModel(const char* file, bool animated, bool rootMotion) {
	Resources* resources = GameGlobals::resources;
	base::bmodel::Model* model = resources && file ? resources->models.get(file) : nullptr;
	if(!model) return nullptr;
	// A string in data.material overrides the material of every mesh.
	const char* material =
	    m_data.getPath("data.material").isString() ? m_data.getPath("data.material").getString() : nullptr;
	// Animation is switched off for a model without a skeleton.
	animated = animated && model->getSkeleton();
	bool skinned = false;
	for(int i = 0; i < model->getMeshCount(); ++i) {
		const char* meshName = model->getMeshName(i);
		// Meshes whose names start with COLLISION are skipped and never drawn.
		if(meshName && strncmp(meshName, "COLLISION", 9) == 0) continue;
		base::bmodel::Mesh* mesh = model->getMesh(i);
		if(!mesh) continue;
		scene::DrawableMesh* drawable = new scene::DrawableMesh(mesh, nullptr, 0);
		const int weights = animated ? mesh->getWeightsPerVertex() : 0;
		drawable->setMaterial(getObjectMaterial(material ? material : model->getMaterialName(i), weights, nullptr));
		drawable->setCustom(m_custom);
		if(animated && weights != 0) {
			// Only one animator is made per object; later skinned meshes reuse its skeleton.
			if(!m_animator) {
				m_animator = new base::bmodel::Animator();
				m_animator->setModel(model, setupAnimations(model), rootMotion);
			}
			drawable->setSkeleton(m_animator->getSkeleton());
			skinned = true;
		}
		addDrawable(drawable);
	}
	if(animated && !skinned) logPrint("Error: Model %s has no skinned mesh to animate\n", file);
	return model;
}

base::bmodel::AnimationBank* Object::setupAnimations(base::bmodel::Model* model) {
	if(!model) return nullptr;
	// The bank lives on the model as an extension, so it is built once and shared by every object
	// using that model.
	if(AnimationBankExtension* extension = model->getExtension<AnimationBankExtension>())
		if(extension->bank) return extension->bank;
	base::bmodel::AnimationBank* bank = new base::bmodel::AnimationBank("root");
	model->addExtension(new AnimationBankExtension(bank));
	for(unsigned i = 0; i < model->getAnimationCount(); ++i) {
		base::bmodel::Animation* animation = model->getAnimation((int)i);
		if(!animation) continue;
		const char* name = animation->getName();
		bank->add(base::bmodel::AnimationId(name), animation, -1, 1.0f, isMovingAnimation(name));
	}
	return bank;
}

scene::Material* getObjectMaterial(const char* name, int weights, const char* fallback) {
	Resources* resources = GameGlobals::resources;
	if(!resources) return nullptr;
	// An empty or null name gives the default material for the weight count.
	if(!name || !name[0]) return resources->materials.get(defaultMaterial(weights));
	// A name containing ".mat" is loaded as a file; any other name is only looked up, for example
	// one registered by an earlier clone.
	scene::Material* found = strstr(name, ".mat") ? resources->materials.get(name) : resources->materials.find(name);
	if(found) return found;

	// The fallback is resolved with a null fallback of its own, so a null fallback ends at the
	// default material.
	scene::Material* source = getObjectMaterial(fallback, weights, nullptr);
	if(!source) {
		logPrint("Error: No material to make %s from\n", name);
		return nullptr;
	}
	scene::Material* clone = source->clone();
	// The clone is registered under the requested name, so the next call finds it instead of
	// cloning again.
	resources->materials.add(name, clone, nullptr, 1);
	scene::Pass* pass = clone->getPass(0);
	if(!pass) return clone;
	int length = (int)strlen(name);
	// "crate.png" becomes the base "crate", which binds crate.png, crate_n.png and crate_i.png
	// where those files are present.
	if(length > 4 && strcmp(name + length - 4, ".png") == 0) length -= 4;
	bindTexture(resources, pass, name, length, "", "diffusemap");
	bindTexture(resources, pass, name, length, "_n", "normalmap");
	bindTexture(resources, pass, name, length, "_i", "infomap");
	// The pass is compiled only after all texture bindings are made.
	pass->compile();
	return clone;
}
