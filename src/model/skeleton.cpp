/*
 * Poses a hierarchy of bones kept in a flat vector in creation order, each bone naming its parent
 * by index. addBone only accepts existing bones as parents, so parents always precede children,
 * and update can compute absolute and skin matrices in one forward pass. A bone's local transform
 * is edited either as orientation and position offsets (CHANGED) or as a matrix (LOCAL_SET), and
 * updateLocal converts one form into the other. storeRestPose snapshots the bones into a rest pose
 * shared by reference count with copies of the skeleton. blend samples animation tracks into the
 * bones and marks them CHANGED for the next update.
 */
#include "src/model/skeleton.h"
#include "src/model/animation.h"
#include "base/src/log.h"

#include <algorithm>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace base {
namespace bmodel {

	namespace {
		// Unnamed bones share this buffer, and the destructor and copy constructor compare against
		// its address.
		char s_emptyName[1] = "";
		const Matrix s_identityMatrix;
		const Quaternion s_identityRotation;
		const vec3 s_unitScale(1, 1, 1);
		// Rest-pose serials start above every possible bone count, so the bone-count key
		// of a skeleton without a rest pose never meets one.
		std::atomic<uint64_t> s_nextSerial{1ull << 32};

		// The code treats a Matrix as 16 floats, with the translation in elements 12 to 14 and
		// each column as 4 consecutive floats.
		inline vec3 translationOf(const Matrix& m) {
			const float* e = m;
			return vec3(e[12], e[13], e[14]);
		}

		inline void setTranslationOf(Matrix& m, const vec3& t) {
			float* e = m;
			e[12] = t.x;
			e[13] = t.y;
			e[14] = t.z;
		}

		// The length of a basis column is the scale along that axis.
		inline float columnLength(const Matrix& m, int column) {
			const float* e = m;
			const float* c = e + column * 4;
			return sqrtf(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
		}

		inline vec3 mul(const vec3& a, const vec3& b) { return vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

		// The rest rotation a bone's orientation is relative to; kept with the rest pose
		// so that resolving a bone does not extract it from the matrix every frame.
		struct RestPoseData : Skeleton::RestPose {
			Quaternion* rotation;
		};

		// Each rest pose is created as RestPoseData by storeRestPose, which makes this downcast
		// valid.
		void freeRestPose(Skeleton::RestPose* pose) {
			RestPoseData* data = static_cast<RestPoseData*>(pose);
			delete[] data->local;
			delete[] data->orientation;
			delete[] data->scale;
			delete[] data->inverseBind;
			delete[] data->rotation;
			delete data;
		}
	} // namespace

	// ---------------------------------------------------------------------------------- //

	Bone::~Bone() {
		if(m_name != s_emptyName) free(m_name);
	}

	// CHANGED makes the next updateLocal rebuild the local matrix from the orientation.
	void Bone::setOrientation(const vec3& euler) {
		m_orientation.fromEuler(euler);
		m_state = CHANGED;
	}

	vec3 Bone::getEuler() const {
		vec3 e;
		m_orientation.getEuler(e);
		return e;
	}

	// In the CHANGED state, the local matrix is the rest rotation times the orientation, and its
	// translation is the rest translation plus the position offset; a rest translation of (0,2,0)
	// with a position of (1,0,0) gives (1,2,0). In the LOCAL_SET state, the orientation, offset
	// and scale are read back from the matrix instead.
	void Bone::updateLocal() {
		const Skeleton::RestPose* rest = m_skeleton ? m_skeleton->getRestPose() : nullptr;
		const Matrix& restLocal = rest ? rest->local[m_index] : s_identityMatrix;
		// The low three bits hold the state kind; update ORs CURRENT on top of them.
		switch(m_state & 7) {
			case CHANGED: {
				const Quaternion restRotation =
				    rest ? static_cast<const RestPoseData*>(rest)->rotation[m_index] : Quaternion();
				(restRotation * m_orientation).toMatrix(m_local);
				setTranslationOf(m_local, translationOf(restLocal) + m_position);
				break;
			}
			case LOCAL_SET:
				m_orientation.fromMatrix(m_local);
				m_position = translationOf(m_local) - translationOf(restLocal);
				m_scale = vec3(columnLength(m_local, 0), columnLength(m_local, 1), columnLength(m_local, 2));
				break;
			default:
				break;
		}
		m_state = LOCAL_CURRENT;
	}

	// ---------------------------------------------------------------------------------- //

	Skeleton::Skeleton() {}

	// The flags are zeroed, and bones are copied field by field with their skeleton pointer set to
	// the new skeleton. Parent indices stay valid because the bone order is the same.
	Skeleton::Skeleton(const Skeleton& other) : m_flags(other.m_flags.size(), 0), m_skinMatrices(other.m_skinMatrices) {
		// A copy can be drawn before its first update: it starts with identities
		if(m_skinMatrices.empty()) m_skinMatrices.resize(other.m_bones.size(), Matrix());
		m_bones.reserve(other.m_bones.size());
		for(const Bone* from : other.m_bones) {
			Bone* b = new Bone();
			b->m_skeleton = this;
			b->m_index = from->m_index;
			b->m_parent = from->m_parent;
			b->m_name = from->m_name == s_emptyName ? s_emptyName : strdup(from->m_name);
			b->m_length = from->m_length;
			b->m_mode = from->m_mode;
			b->m_state = from->m_state;
			b->m_local = from->m_local;
			b->m_absolute = from->m_absolute;
			b->m_position = from->m_position;
			b->m_scale = from->m_scale;
			b->m_derivedScale = from->m_derivedScale;
			b->m_orientation = from->m_orientation;
			m_bones.push_back(b);
		}
		m_restPose = other.m_restPose;
		// The copy shares the rest pose, which is freed only when its last holder releases it.
		if(m_restPose) ++m_restPose->references;
	}

	Skeleton::~Skeleton() {
		for(Bone* b : m_bones) delete b;
		releaseRestPose();
	}

	// A parent from another skeleton is replaced by no parent, with a warning. The new bone's
	// absolute matrix is computed from the parent's current absolute matrix. Skin matrices grow
	// only if already in use.
	Bone* Skeleton::addBone(Bone* parent, const char* name, const Matrix* local, float length) {
		if(parent && parent->m_skeleton != this) {
			logPrint("Warning: Parent '%s' for bone '%s' is invalid\n", parent->getName(), name ? name : "");
			parent = nullptr;
		}
		Bone* b = new Bone();
		b->m_skeleton = this;
		b->m_index = (int)m_bones.size();
		b->m_parent = parent ? parent->m_index : -1;
		b->m_length = length;
		b->m_name = name && name[0] ? strdup(name) : s_emptyName;
		if(local) b->m_local = *local;
		b->m_absolute = parent ? parent->m_absolute * b->m_local : b->m_local;
		m_bones.push_back(b);
		m_flags.assign(m_bones.size(), 0);
		if(!m_skinMatrices.empty()) m_skinMatrices.resize(m_bones.size(), Matrix());
		// Adding a bone invalidates the stored rest pose, so storeRestPose must be called again.
		releaseRestPose();
		return b;
	}

	int Skeleton::storeRestPose() {
		releaseRestPose();
		const int count = (int)m_bones.size();
		RestPoseData* pose = new RestPoseData();
		pose->references = 1;
		pose->boneCount = count;
		// Each call takes a fresh serial from the atomic counter, so caches keyed on
		// getRestPoseKey see a new key.
		pose->serial = s_nextSerial++;
		pose->local = new Matrix[count];
		pose->orientation = new Quaternion[count];
		pose->scale = new vec3[count];
		pose->inverseBind = new Matrix[count];
		pose->rotation = new Quaternion[count];
		for(int i = 0; i < count; ++i) {
			const Bone* b = m_bones[i];
			pose->local[i] = b->m_local;
			pose->orientation[i] = b->m_orientation;
			pose->scale[i] = b->m_scale;
			pose->inverseBind[i].setRigidInverse(b->m_absolute);
			pose->rotation[i].fromMatrix(b->m_local);
		}
		m_restPose = pose;
		return count;
	}

	// Always clears this skeleton's pointer, even while other copies still hold the pose.
	void Skeleton::releaseRestPose() {
		if(m_restPose && --m_restPose->references <= 0) freeRestPose(m_restPose);
		m_restPose = nullptr;
	}

	// A skeleton with 30 bones and no rest pose returns 30; once a pose is stored, the key is at
	// least 2^32.
	uint64_t Skeleton::getRestPoseKey() const { return m_restPose ? m_restPose->serial : (uint64_t)m_bones.size(); }

	// Unnamed bones hold "", so they are never found.
	int Skeleton::getBoneIndex(const char* name) const {
		if(!name || !name[0]) return -1;
		for(size_t i = 0; i < m_bones.size(); ++i) {
			if(strcmp(m_bones[i]->m_name, name) == 0) return (int)i;
		}
		return -1;
	}

	Bone* Skeleton::getBone(const char* name) const {
		const int index = getBoneIndex(name);
		return index >= 0 ? m_bones[index] : nullptr;
	}

	// These getters return an identity or unit value when there is no rest pose or the index is
	// out of range.
	const Matrix& Skeleton::getRestLocalMatrix(int index) const {
		return m_restPose && index >= 0 && index < m_restPose->boneCount ? m_restPose->local[index] : s_identityMatrix;
	}

	const Matrix& Skeleton::getRestInverseBind(int index) const {
		return m_restPose && index >= 0 && index < m_restPose->boneCount ? m_restPose->inverseBind[index]
		                                                                 : s_identityMatrix;
	}

	const Quaternion& Skeleton::getRestOrientation(int index) const {
		return m_restPose && index >= 0 && index < m_restPose->boneCount ? m_restPose->orientation[index]
		                                                                 : s_identityRotation;
	}

	const vec3& Skeleton::getRestScale(int index) const {
		return m_restPose && index >= 0 && index < m_restPose->boneCount ? m_restPose->scale[index] : s_unitScale;
	}

	void Skeleton::setMode(int mode) {
		for(Bone* b : m_bones) b->m_mode = mode;
	}

	void Skeleton::resetPose() {
		for(size_t i = 0; i < m_bones.size(); ++i) resetBone((int)i);
	}

	void Skeleton::resetBone(int index) {
		Bone* b = m_bones[index];
		// KEEP and ABSOLUTE bones are never reset.
		if(b->m_mode == Bone::KEEP || b->m_mode == Bone::ABSOLUTE) return;
		// Without a rest pose there is nothing to return to
		if(!m_restPose || index >= m_restPose->boneCount) return;
		b->m_local = m_restPose->local[index];
		b->m_scale = m_restPose->scale[index];
		b->m_orientation = m_restPose->orientation[index];
		// The position is an offset from the rest translation, so resetting it means zero.
		b->m_position = vec3();
		b->m_state = Bone::LOCAL_CURRENT;
	}

	// Flags mark each bone recomputed in this pass, so every child of a recomputed parent is
	// recomputed too. A parent's derived scale multiplies the child's translation, and the
	// accumulated scale is applied only to the skin matrix. With a parent scale of (2,2,2), a
	// child translation of (0,1,0) becomes (0,2,0). Returns whether any bone changed.
	bool Skeleton::update() {
		const int count = (int)m_bones.size();
		std::fill(m_flags.begin(), m_flags.end(), 0);
		if((int)m_skinMatrices.size() != count) m_skinMatrices.resize(count, Matrix());
		bool changed = false;
		for(int i = 0; i < count; ++i) {
			Bone* b = m_bones[i];
			const Bone* parent = b->m_parent >= 0 ? m_bones[b->m_parent] : nullptr;
			if(b->m_mode != Bone::ABSOLUTE) {
				if(b->m_state < Bone::CURRENT || (parent && m_flags[b->m_parent])) {
					m_flags[i] = 1;
					changed = true;
					if((b->m_state & 7) == Bone::CHANGED) b->updateLocal();
					const vec3& parentScale = parent ? parent->m_derivedScale : s_unitScale;
					Matrix m = b->m_local;
					setTranslationOf(m, mul(translationOf(m), parentScale));
					b->m_derivedScale = mul(parentScale, b->m_scale);
					b->m_absolute = parent ? parent->m_absolute * m : m;
					Matrix skin = b->m_absolute;
					skin.scale(b->m_derivedScale);
					m_skinMatrices[i] = skin * getRestInverseBind(i);
				}
			} else if(b->m_state == Bone::ABSOLUTE_SET) {
				m_flags[i] = 1;
				changed = true;
				Matrix skin = b->m_local;
				skin.scale(b->m_scale);
				m_skinMatrices[i] = skin * getRestInverseBind(i);
			}
			// OR keeps the state kind in the low bits for the next updateLocal.
			b->m_state |= Bone::CURRENT;
		}
		return changed;
	}

	// A negative endBone poses the whole skeleton; otherwise only the subtree rooted at endBone is
	// posed. Flag 1 marks bones inside the subtree and flag 2 marks bones under a BLOCKING bone,
	// and flags pass to children by OR. With bone 4 BLOCKING under endBone 3, its child gets flag
	// 2, so a POSED child is skipped while a POSED_PARTIAL child is posed.
	int Skeleton::blend(Animation* animation, float frame, int endBone, int mode, float weight, const int* boneMap) {
		// In mode 0, weight 0 still runs, and blendBone then moves each bone to its rest
		// orientation and scale with a zero offset.
		if(!animation || (weight == 0 && mode > 0)) return 0;
		if(!boneMap) boneMap = animation->getBoneMap(this);
		if(!boneMap) return 0;
		const int count = (int)m_bones.size();
		const int start = endBone > 0 ? endBone : 0;
		// Flags left from an earlier pass must not leak into this subtree
		for(int i = 0; i < start && i < count; ++i) m_flags[i] = 0;
		int posed = 0;
		for(int i = start; i < count; ++i) {
			Bone* b = m_bones[i];
			uint8_t flag = (i == endBone || endBone < 0) ? 1 : 0;
			if(b->m_parent >= 0) flag |= m_flags[b->m_parent];
			bool pose = false;
			switch(b->m_mode) {
				case Bone::POSED:
					pose = flag == 1;
					break;
				case Bone::POSED_PARTIAL:
					pose = flag != 0;
					break;
				case Bone::BLOCKING:
					if(i != endBone) flag = 2;
					break;
				default:
					break;
			}
			m_flags[i] = flag;
			// A negative map entry means this bone has no track in the animation.
			if(pose && boneMap[i] >= 0) posed += blendBone(animation, boneMap[i], frame, b, mode, weight);
		}
		return posed;
	}

	// With a weight below 1, mode 1 blends between the bone's current values and the sample. Other
	// modes blend rotation and scale from the rest pose and scale the offset; a sampled position
	// of (2,0,0) at weight 0.5 gives (1,0,0). Mode 2 then adds the result on top of the current
	// pose.
	int Skeleton::blendBone(Animation* animation, int track, float frame, Bone* bone, int mode, float weight) {
		if(bone->m_mode != Bone::POSED && bone->m_mode != Bone::POSED_PARTIAL) return 0;
		Quaternion r;
		vec3 p, s;
		animation->sampleRotation(track, frame, 0, &r);
		animation->samplePosition(track, frame, 0, &p);
		animation->sampleScale(track, frame, 0, &s);
		if(weight != 1.f) {
			if(mode == 1) {
				// A matrix-edited bone has its orientation, offset and scale read back first, so
				// the blend starts from current values.
				if((bone->m_state & 7) == Bone::LOCAL_SET) bone->updateLocal();
				slerp(r, bone->m_orientation, r, weight);
				lerp(p, bone->m_position, p, weight);
				lerp(s, bone->m_scale, s, weight);
			} else {
				slerp(r, getRestOrientation(bone->m_index), r, weight);
				lerp(s, getRestScale(bone->m_index), s, weight);
				p = p * weight;
			}
		}
		if(mode == 2) {
			if((bone->m_state & 7) == Bone::LOCAL_SET) bone->updateLocal();
			r = bone->m_orientation * r;
			p = p + bone->m_position;
			s = mul(s, bone->m_scale);
		}
		bone->m_orientation = r;
		bone->m_position = p;
		bone->m_scale = s;
		// CHANGED makes the next update rebuild this bone's local matrix and recompute it and its
		// children.
		bone->m_state = Bone::CHANGED;
		return 1;
	}
} // namespace bmodel
} // namespace base
