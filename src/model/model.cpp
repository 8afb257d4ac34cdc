/*
 * Implements the model container: addMesh takes a reference on the mesh, copies its names and
 * builds a skin bone map against the current skeleton, and freeEntry undoes each of those before
 * an entry is erased or the model is destroyed. Lookups by name or by mesh pointer scan the
 * entries in order and return the first match, or -1, null or "" when nothing matches. setSkeleton
 * rebuilds every entry's bone map and parent bone, so meshes may be added before or after the
 * skeleton. applySkinning treats entry 0 as the skinning source and entry 1 as its target.
 */
#include "src/model/model.h"
#include "src/model/animation.h"
#include "src/model/animationbank.h"
#include "src/model/mesh.h"
#include "src/model/skeleton.h"
#include "base/src/log.h"

#include <cstdlib>
#include <cstring>

namespace base {
namespace bmodel {

	namespace {
		// Null and empty names are both stored as null, so an unnamed entry never matches a
		// lookup; getMeshIndex("") returns -1.
		char* copyName(const char* name) { return name && name[0] ? strdup(name) : nullptr; }
		bool sameName(const char* stored, const char* name) { return stored && name && strcmp(stored, name) == 0; }
	} // namespace

	// Deleting the extension through the model's extension list also deletes the bank it holds.
	AnimationBankExtension::~AnimationBankExtension() { delete bank; }

	Model::Model() : m_skeleton(nullptr), m_userData(nullptr) {}

	Model::~Model() {
		// Meshes are released by reference, while animations, extensions and the skeleton are
		// deleted outright.
		for(MeshEntry& e : m_meshes) freeEntry(e);
		for(Animation* a : m_animations) delete a;
		for(ModelExtension* e : m_extensions) delete e;
		delete m_skeleton;
	}

	// free pairs with strdup in copyName, and delete[] pairs with new[] in createBoneMap; the mesh
	// is released rather than deleted because addMesh took a reference on it.
	void Model::freeEntry(MeshEntry& e) {
		delete[] e.boneMap;
		free(e.materialName);
		free(e.parentBoneName);
		free(e.name);
		if(e.mesh) e.mesh->release();
		// Resetting the entry leaves only nulls behind, so a second freeEntry on the same entry
		// releases nothing twice.
		e = MeshEntry{};
	}

	// A null mesh is accepted: it takes no reference and gets no bone map. With two entries
	// already present, the new index is 2.
	int Model::addMesh(Mesh* mesh, const char* name, const char* parentBone) {
		MeshEntry e{};
		e.mesh = mesh;
		if(mesh) mesh->addRef();
		e.name = copyName(name);
		e.parentBoneName = copyName(parentBone);
		// This is null while no skeleton is set; setSkeleton builds the map later.
		e.boneMap = createBoneMap(m_skeleton, mesh);
		if(m_skeleton && e.parentBoneName) e.parentBone = m_skeleton->getBone(e.parentBoneName);
		m_meshes.push_back(e);
		return (int)m_meshes.size() - 1;
	}

	// An out-of-range index is ignored. Later entries move down by one, so indices held by callers
	// go stale.
	void Model::removeMesh(int index) {
		if(index < 0 || index >= (int)m_meshes.size()) return;
		freeEntry(m_meshes[index]);
		m_meshes.erase(m_meshes.begin() + index);
	}

	// An unknown name gives -1, which the index overload ignores.
	void Model::removeMesh(const char* name) { removeMesh(getMeshIndex(name)); }

	void Model::removeMesh(Mesh* mesh) {
		for(size_t i = 0; i < m_meshes.size(); ++i) {
			// Only the first entry holding this mesh is removed.
			if(m_meshes[i].mesh == mesh) return removeMesh((int)i);
		}
	}

	int Model::getMeshIndex(const char* name) const {
		for(size_t i = 0; i < m_meshes.size(); ++i) {
			if(sameName(m_meshes[i].name, name)) return (int)i;
		}
		return -1;
	}

	Mesh* Model::getMesh(const char* name) const {
		const int i = getMeshIndex(name);
		return i >= 0 ? m_meshes[i].mesh : nullptr;
	}

	const char* Model::getMeshName(const Mesh* mesh) const {
		for(const MeshEntry& e : m_meshes) {
			if(e.mesh == mesh) return e.name;
		}
		return nullptr;
	}

	Bone* Model::getParentBone(const Mesh* mesh) const {
		for(const MeshEntry& e : m_meshes) {
			if(e.mesh == mesh) return e.parentBone;
		}
		return nullptr;
	}

	Bone* Model::getParentBone(const char* meshName) const {
		const int i = getMeshIndex(meshName);
		return i >= 0 ? m_meshes[i].parentBone : nullptr;
	}

	// An empty or null name frees the old copy and leaves null, so getMaterialName then returns
	// "".
	void Model::setMaterialName(int index, const char* name) {
		if(index < 0 || index >= (int)m_meshes.size()) return;
		free(m_meshes[index].materialName);
		m_meshes[index].materialName = copyName(name);
	}

	void Model::setMaterialName(const char* name) {
		for(size_t i = 0; i < m_meshes.size(); ++i) setMaterialName((int)i, name);
	}

	const char* Model::getMaterialName(int index) const {
		if(index < 0 || index >= (int)m_meshes.size() || !m_meshes[index].materialName) return "";
		return m_meshes[index].materialName;
	}

	const char* Model::getMaterialName(const char* meshName) const { return getMaterialName(getMeshIndex(meshName)); }

	const char* Model::getMaterialName(const Mesh* mesh) const {
		for(size_t i = 0; i < m_meshes.size(); ++i) {
			if(m_meshes[i].mesh == mesh) return getMaterialName((int)i);
		}
		return "";
	}

	// Passing the current skeleton again keeps it and only rebuilds the maps. Passing null deletes
	// the old skeleton and clears each named parent bone.
	void Model::setSkeleton(Skeleton* skeleton) {
		if(m_skeleton != skeleton) delete m_skeleton;
		m_skeleton = skeleton;
		for(MeshEntry& e : m_meshes) {
			delete[] e.boneMap;
			e.boneMap = createBoneMap(skeleton, e.mesh);
			// The old skeleton's bones are gone, so a parent bone is always looked up again
			if(e.parentBoneName) e.parentBone = skeleton ? skeleton->getBone(e.parentBoneName) : nullptr;
		}
	}

	// Maps skin group k to a skeleton bone index. With groups "hip" and "knee", where hip is bone
	// 0 and knee is bone 3, the map is {0, 3}. A group with no matching bone is logged and mapped
	// to bone 0, so every entry stays a valid bone index.
	int* Model::createBoneMap(const Skeleton* skeleton, const Mesh* mesh) {
		if(!skeleton || !mesh || mesh->getSkinGroupCount() <= 0) return nullptr;
		const int count = mesh->getSkinGroupCount();
		int* map = new int[count];
		for(int k = 0; k < count; ++k) {
			const char* name = mesh->getSkinGroupName(k);
			const int bone = skeleton->getBoneIndex(name);
			if(bone < 0) logPrint("Error: No bone for skin %s\n", name ? name : "(null)");
			map[k] = bone < 0 ? 0 : bone;
		}
		return map;
	}

	// Null animations can be stored; the name lookup skips them.
	void Model::addAnimation(Animation* animation) { m_animations.push_back(animation); }

	Animation* Model::getAnimation(const char* name) const {
		if(!name) return nullptr;
		for(Animation* a : m_animations) {
			if(a && strcmp(a->getName(), name) == 0) return a;
		}
		return nullptr;
	}

	Animation* Model::getAnimation(int index) const {
		return index >= 0 && index < (int)m_animations.size() ? m_animations[index] : nullptr;
	}

	void Model::addExtension(ModelExtension* extension) { m_extensions.push_back(extension); }

	// The first call adds a skinned copy of mesh 0 as entry 1. Later calls skin into whatever
	// entry 1 holds, including a mesh added second by the caller.
	void Model::applySkinning() {
		if(!m_userData || !m_skeleton || m_meshes.empty()) return;
		const MeshEntry& source = m_meshes[0];
		if(!source.mesh || !source.boneMap || !source.mesh->hasSkinData()) return;
		// addMesh can reallocate the vector and invalidate the source reference, so the next line
		// indexes m_meshes afresh.
		if(m_meshes.size() == 1) addMesh(m_meshes[0].mesh->createSkinnedCopy(), "skinned", nullptr);
		m_meshes[0].mesh->skinPositions(m_skeleton, m_meshes[0].boneMap, m_meshes[1].mesh);
	}
} // namespace bmodel
} // namespace base
