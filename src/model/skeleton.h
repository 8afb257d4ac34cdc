// Skeletons: a flat array of bones, parents before children, with a rest pose shared by
// every copy of the skeleton and one skin matrix per bone. A bone keeps its animated
// transform both as position, orientation and scale relative to the rest pose and as local
// and absolute matrices; setters only record which side changed and update() brings every
// changed bone and its descendants up to date in one pass.
#pragma once

#include "base/src/math.h"

#include <cstdint>
#include <vector>

namespace base {
namespace bmodel {
	class Animation;
	class Skeleton;

	class Bone {
	public:
		// Bone modes: how blending and updating treat the bone
		enum Mode { POSED = 0, POSED_PARTIAL = 1, BLOCKING = 2, KEEP = 3, ABSOLUTE = 4 };
		// States: which side of the transform was set last; update ors in CURRENT.
		enum State { NEW = 0, CHANGED = 1, LOCAL_SET = 2, LOCAL_CURRENT = 3, ABSOLUTE_SET = 4, CURRENT = 8 };

		void setPosition(const vec3& p) { m_position = p, m_state = CHANGED; }
		void move(const vec3& v) { m_position += v, m_state = CHANGED; }
		void setScale(float s) { m_scale = vec3(s, s, s), m_state = CHANGED; }
		void setScale(const vec3& s) { m_scale = s, m_state = CHANGED; }
		void setOrientation(const Quaternion& q) { m_orientation = q, m_state = CHANGED; }
		void setOrientation(const vec3& euler);
		void rotate(const Quaternion& q) { m_orientation = m_orientation * q, m_state = CHANGED; }
		void setLocalMatrix(const Matrix& m) { m_local = m, m_state = LOCAL_SET; }
		void setAbsoluteMatrix(const Matrix& m) { m_absolute = m, m_state = ABSOLUTE_SET; }
		// Every bone has mode 0 unless set otherwise
		void setMode(int mode) { m_mode = mode; }
		// Resolves a pending change so both sides agree
		void updateLocal();

		int getIndex() const { return m_index; }
		const char* getName() const { return m_name; }
		int getMode() const { return m_mode; }
		int getState() const { return m_state; }
		float getLength() const { return m_length; }
		Bone* getParent() const;
		Skeleton* getSkeleton() const { return m_skeleton; }
		const Matrix& getLocalMatrix() const { return m_local; }
		const Matrix& getAbsoluteMatrix() const { return m_absolute; }
		const Quaternion& getOrientation() const { return m_orientation; }
		const vec3& getPosition() const { return m_position; }
		const vec3& getScale() const { return m_scale; }
		const vec3& getDerivedScale() const { return m_derivedScale; }
		vec3 getEuler() const;

	private:
		friend class Skeleton;
		Bone() = default;
		~Bone();
		Bone(const Bone&) = delete;
		Bone& operator=(const Bone&) = delete;

		Skeleton* m_skeleton = nullptr;
		int m_index = 0;
		int m_parent = -1;
		char* m_name = nullptr; // owned copy, or the shared empty string
		float m_length = 1.f;
		int m_mode = 0;
		int m_state = NEW;
		Matrix m_local;
		Matrix m_absolute;
		vec3 m_position;
		vec3 m_scale = vec3(1, 1, 1);
		vec3 m_derivedScale;
		Quaternion m_orientation;
	};

	class Skeleton {
	public:
		// Whoever poses a skeleton only when its pose is looked at (the animator of an object
		// that is not always drawn): the skeleton asks it to catch up before its skin matrices
		// are read while a pose is pending
		class PoseSource {
		public:
			virtual void resolvePose() = 0;

		protected:
			~PoseSource() = default;
		};

		// Snapshot of the bones' rest transforms, shared by a skeleton and its copies
		struct RestPose {
			int references;
			int boneCount;
			uint64_t serial; // never reused, keys the animations' bone-map caches
			Matrix* local;
			Quaternion* orientation;
			vec3* scale;
			Matrix* inverseBind; // rigid inverse of each bone's rest absolute matrix
		};

		Skeleton();
		// The copy owns its own bones and shares the rest pose
		Skeleton(const Skeleton& other);
		~Skeleton();
		Skeleton& operator=(const Skeleton&) = delete;

		// A parent of another skeleton makes the bone a root (with a warning).
		Bone* addBone(Bone* parent, const char* name, const Matrix* local, float length);
		int storeRestPose();
		void releaseRestPose();
		const RestPose* getRestPose() const { return m_restPose; }
		// Identity of the rest pose, or the bone count when there is none
		uint64_t getRestPoseKey() const;

		int getBoneIndex(const char* name) const; // -1 for null, empty or missing names
		Bone* getBone(const char* name) const;
		Bone* getBone(int index) const { return m_bones[index]; }
		int getBoneCount() const { return (int)m_bones.size(); }
		const Matrix* getSkinMatrices() const {
			if(m_posePending) m_poseSource->resolvePose();
			return m_skinMatrices.empty() ? nullptr : m_skinMatrices.data();
		}
		// The source is asked to pose the skeleton while a pose is pending (null: never pending)
		void setPoseSource(PoseSource* source) { m_poseSource = source, m_posePending = false; }
		void setPosePending(bool pending) { m_posePending = pending && m_poseSource; }
		bool isPosePending() const { return m_posePending; }
		const Matrix& getRestLocalMatrix(int index) const;
		const Matrix& getRestInverseBind(int index) const;
		const Quaternion& getRestOrientation(int index) const;
		const vec3& getRestScale(int index) const;

		void setMode(int mode);
		void resetPose();
		void resetBone(int index);

		// Poses the bones of the animation at a frame (see the bone modes); endBone -1
		// poses every bone, E poses E's subtree. mode: 0 against the rest pose, 1 onto
		// the current pose, 2 additive. Returns the number of bones posed.
		int blend(Animation* animation, float frame, int endBone, int mode, float weight, const int* boneMap = nullptr);
		// Recomputes changed bones and their descendants; true when any was recomputed
		bool update();

	private:
		int blendBone(Animation* animation, int track, float frame, Bone* bone, int mode, float weight);

		std::vector<Bone*> m_bones;
		std::vector<uint8_t> m_flags;
		std::vector<Matrix> m_skinMatrices;
		RestPose* m_restPose = nullptr;
		PoseSource* m_poseSource = nullptr;
		bool m_posePending = false;
	};

	inline Bone* Bone::getParent() const { return m_parent >= 0 ? m_skeleton->getBone(m_parent) : nullptr; }
} // namespace bmodel
} // namespace base
