// What one model file becomes: named meshes (each with a material name, an optional parent
// bone and a skin bone map), at most one skeleton, the animations, and extensions that
// other subsystems attach by type. The model owns all of it: its mesh references, the
// skeleton, the animations and the extensions go with it. Banks and animators built from a
// model point into it, so it must outlive them.
#pragma once

#include <vector>

namespace base {
namespace bmodel {
	class Mesh;
	class Bone;
	class Skeleton;
	class Animation;
	class AnimationBank;

	// Object of another subsystem attached to a model, identified by a type id
	class ModelExtension {
	public:
		virtual ~ModelExtension() {}
		virtual int getType() const = 0;
		template <class T> T* cast() { return getType() == T::getStaticType() ? static_cast<T*>(this) : nullptr; }
	};

	// Holds and owns the model's animation bank
	class AnimationBankExtension : public ModelExtension {
	public:
		explicit AnimationBankExtension(AnimationBank* bank = nullptr) : bank(bank) {}
		~AnimationBankExtension() override;
		static int getStaticType() { return 2; }
		int getType() const override { return getStaticType(); }

		AnimationBank* bank;
	};

	class Model {
	public:
		struct MeshEntry {
			Mesh* mesh;
			Bone* parentBone;
			char* name;           // null for an unnamed mesh
			char* parentBoneName; // null when none
			char* materialName;   // null when none
			int* boneMap;         // skeleton bone per skin group, null without skin or skeleton
		};

		Model();
		~Model();
		Model(const Model&) = delete;
		Model& operator=(const Model&) = delete;

		int getMeshCount() const { return (int)m_meshes.size(); }
		// Takes a reference on the mesh; returns the new entry's index
		int addMesh(Mesh* mesh, const char* name = nullptr, const char* parentBone = nullptr);
		void removeMesh(int index);
		void removeMesh(const char* name);
		void removeMesh(Mesh* mesh);
		int getMeshIndex(const char* name) const; // -1 when none
		Mesh* getMesh(int index) const { return m_meshes[index].mesh; }
		Mesh* getMesh(const char* name) const;
		const char* getMeshName(int index) const { return m_meshes[index].name; }
		const char* getMeshName(const Mesh* mesh) const;
		Bone* getParentBone(int index) const { return m_meshes[index].parentBone; }
		Bone* getParentBone(const Mesh* mesh) const;
		Bone* getParentBone(const char* meshName) const;
		const int* getBoneMap(int index) const { return m_meshes[index].boneMap; }

		void setMaterialName(int index, const char* name);
		void setMaterialName(const char* name); // every entry
		// Never null: "" when the entry or its material is missing
		const char* getMaterialName(int index) const;
		const char* getMaterialName(const char* meshName) const;
		const char* getMaterialName(const Mesh* mesh) const;

		// Takes ownership; a different skeleton set earlier is deleted. Rebuilds every
		// entry's bone map and parent bone.
		void setSkeleton(Skeleton* skeleton);
		Skeleton* getSkeleton() const { return m_skeleton; }

		// Takes ownership
		void addAnimation(Animation* animation);
		Animation* getAnimation(const char* name) const;
		Animation* getAnimation(int index) const;
		unsigned getAnimationCount() const { return (unsigned)m_animations.size(); }

		// Takes ownership
		void addExtension(ModelExtension* extension);
		// The n-th extension of type T, or null
		template <class T> T* getExtension(int n = 0) const;

		void setUserData(void* data) { m_userData = data; }
		void* getUserData() const { return m_userData; }

		// Skins mesh 0 on the CPU into a copy kept as entry 1 ("skinned"). Runs only while
		// the user value is set and mesh 0 has positions, skin data and a skeleton to follow.
		void applySkinning();

		// New bone map for the mesh's skin groups, null without skin groups or skeleton.
		// The caller frees it with delete[].
		static int* createBoneMap(const Skeleton* skeleton, const Mesh* mesh);

	private:
		void freeEntry(MeshEntry& entry);

		std::vector<MeshEntry> m_meshes;
		Skeleton* m_skeleton;
		std::vector<Animation*> m_animations;
		void* m_userData;
		std::vector<ModelExtension*> m_extensions;
	};

	template <class T> T* Model::getExtension(int n) const {
		for(ModelExtension* e : m_extensions) {
			if(e->getType() == T::getStaticType() && n-- == 0) return static_cast<T*>(e);
		}
		return nullptr;
	}

	// Same as Model::createBoneMap, for users that hold no model (mesh drawables)
	inline int* createBoneMap(const Skeleton* skeleton, const Mesh* mesh) {
		return Model::createBoneMap(skeleton, mesh);
	}
} // namespace bmodel
} // namespace base

using base::bmodel::AnimationBankExtension;
