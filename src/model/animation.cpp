/*
 * Keyframe storage and sampling for skeletal animations, plus the process-wide name registry
 * behind AnimationId. setKey keeps each channel sorted with unique frames. sampleKeys finds the
 * pair of keys around a fractional frame, reusing a caller's hint when it still fits, and blends
 * them with lerp or slerp. getBoneMap links skeleton bones to tracks by name and caches the result
 * under a shared mutex until the animation is destroyed. extract copies a frame range into a new
 * animation, giving each channel left empty there a key sampled at the range start.
 */
#include "src/model/animation.h"
#include "src/model/skeleton.h"
#include "base/src/hashmap.h"
#include "base/src/thread.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace base {
namespace bmodel {

	// ---------------------------------------------------------------------------------- //
	// Name registry. Built on first use and kept to the end of the program.

	namespace {
		struct NameRegistry {
			HashMap<int> map{8};
			std::vector<const char*> names;
		};

		NameRegistry& registry() {
			static NameRegistry instance;
			return instance;
		}

		// Serialises the insertions into the animations' bone-map caches
		Mutex& boneMapMutex() {
			static Mutex mutex;
			return mutex;
		}

		const Quaternion s_identity;
	} // namespace

	int registerAnimationName(const char* name) {
		// The first new name gets 0 and the next new one 1; registering the first again answers 0.
		if(!name || !name[0]) return -1;
		NameRegistry& r = registry();
		HashMap<int>::iterator it = r.map.find(name);
		if(it != r.map.end()) return it->value;
		const int index = (int)r.names.size();
		r.map[name] = index;
		r.names.push_back(r.map.find(name)->key);
		return index;
	}

	const char* getAnimationName(unsigned index) {
		const NameRegistry& r = registry();
		return index < r.names.size() ? r.names[index] : nullptr;
	}

	// The -1 from an empty name becomes ~0u, the same as the default handle, so isValid is false.
	AnimationId::AnimationId(const char* name) : m_index((unsigned)registerAnimationName(name)) {}
	bool AnimationId::isValid() const { return m_index < registry().names.size(); }
	const char* AnimationId::getName() const { return getAnimationName(m_index); }

	// ---------------------------------------------------------------------------------- //

	void lerp(vec3& out, const vec3& a, const vec3& b, float t) {
		out.x = a.x + (b.x - a.x) * t;
		out.y = a.y + (b.y - a.y) * t;
		out.z = a.z + (b.z - a.z) * t;
	}

	void slerp(Quaternion& out, const Quaternion& a, const Quaternion& b, float t) {
		float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
		// Rounding can push the dot of two equal unit quaternions just past 1
		if(d > 1.f)
			d = 1.f;
		else if(d < -1.f)
			d = -1.f;
		const float angle = acosf(d);
		const float s = sinf(angle);
		float wa, wb;
		// Near-equal or opposite rotations make s tiny; plain linear weights avoid dividing by it.
		if(s > 0.001f) {
			wa = sinf((1.f - t) * angle) / s;
			wb = sinf(t * angle) / s;
		} else {
			wa = 1.f - t;
			wb = t;
		}
		out.w = a.w * wa + b.w * wb;
		out.x = a.x * wa + b.x * wb;
		out.y = a.y * wa + b.y * wb;
		out.z = a.z * wa + b.z * wb;
	}

	namespace {
		inline void interpolate(vec3& out, const vec3& a, const vec3& b, float t) { lerp(out, a, b, t); }
		inline void interpolate(Quaternion& out, const Quaternion& a, const Quaternion& b, float t) {
			slerp(out, a, b, t);
		}

		template <class Key, class Value> void setKey(std::vector<Key>& keys, int frame, const Value& value) {
			// Appending past the last key is the common case and needs no search. Otherwise the
			// loop always reaches an equal or greater frame, since the last key is not below
			// frame. With keys 0,10,20, setting 15 inserts at index 2 and setting 10 replaces.
			if(keys.empty() || keys.back().frame < frame) {
				keys.push_back(Key{frame, value});
				return;
			}
			for(size_t i = 0; i < keys.size(); ++i) {
				if(keys[i].frame == frame) {
					keys[i].value = value;
					return;
				}
				if(keys[i].frame > frame) {
					keys.insert(keys.begin() + i, Key{frame, value});
					return;
				}
			}
		}

		template <class Key> bool removeKey(std::vector<Key>& keys, int frame) {
			for(size_t i = 0; i < keys.size(); ++i) {
				if(keys[i].frame == frame) {
					keys.erase(keys.begin() + i);
					return true;
				}
			}
			return false;
		}

		template <class Key, class Value>
		int sampleKeys(const std::vector<Key>& keys, float x, int h, Value* out, const Value& fallback) {
			const int n = (int)keys.size();
			if(n == 0) {
				*out = fallback;
				return 0;
			}
			if(n == 1) {
				*out = keys[0].value;
				return 0;
			}
			// The hint is reused only while x still lies between keys[h-1] and keys[h]; otherwise
			// a linear scan runs. With keys 0,10,20, x 12.5 gives h 2 and t 0.25, and x 14 with
			// hint 2 skips the scan.
			const bool stale = h < 0 || h > n || (h < n && x > keys[h].frame) || (h > 0 && x < keys[h - 1].frame);
			if(stale) {
				if(x >= keys[n - 1].frame)
					h = n;
				else {
					h = 0;
					while(keys[h].frame <= x) ++h;
				}
			}
			if(h == 0) {
				*out = keys[0].value;
				return 0;
			}
			if(h == n) {
				*out = keys[n - 1].value;
				return n;
			}
			const Key& a = keys[h - 1];
			const Key& b = keys[h];
			const float t = (x - (float)a.frame) / (float)(b.frame - a.frame);
			interpolate(*out, a.value, b.value, t);
			return h;
		}

		template <class Key> void copyRange(std::vector<Key>& to, const std::vector<Key>& from, int first, int last) {
			for(const Key& k : from) {
				// Bounds are inclusive and frames shift down by first, so extracting 30..60 turns
				// a key at 45 into 15. Source order is kept, so keys stay sorted.
				if(k.frame >= first && k.frame <= last) to.push_back(Key{k.frame - first, k.value});
			}
		}
	} // namespace

	// ---------------------------------------------------------------------------------- //

	Animation::Animation() : m_name(nullptr), m_length(0), m_rate(0), m_loop(true) {}

	Animation::~Animation() {
		for(Track* t : m_tracks) delete t;
		// The bone maps are arrays allocated by getBoneMap; m_name comes from strdup.
		for(BoneMapEntry& e : m_boneMaps) delete[] e.map;
		free(m_name);
	}

	void Animation::setName(const char* name) {
		free(m_name);
		// An empty name is stored as null, and getName then answers an empty string.
		m_name = name && name[0] ? strdup(name) : nullptr;
	}

	int Animation::addTrack(const char* boneName) {
		// Value-initialised, so a null boneName leaves an empty name.
		Track* t = new Track();
		if(boneName) {
			strncpy(t->name, boneName, sizeof(t->name) - 1);
			t->name[sizeof(t->name) - 1] = 0;
		}
		m_tracks.push_back(t);
		return (int)m_tracks.size() - 1;
	}

	int Animation::getTrackIndex(const char* boneName) const {
		if(!boneName) return -1;
		for(size_t i = 0; i < m_tracks.size(); ++i) {
			// With duplicate track names the first one wins.
			if(strcmp(m_tracks[i]->name, boneName) == 0) return (int)i;
		}
		return -1;
	}

	const Animation::Track* Animation::getTrack(int index) const {
		return index >= 0 && index < (int)m_tracks.size() ? m_tracks[index] : nullptr;
	}

	void Animation::setRotationKey(int track, int frame, const Quaternion& value) {
		if(track < 0 || track >= (int)m_tracks.size()) return;
		setKey(m_tracks[track]->rotation, frame, value);
		// The length only grows; removing keys never shortens it.
		if(frame > m_length) m_length = frame;
	}

	void Animation::setPositionKey(int track, int frame, const vec3& value) {
		if(track < 0 || track >= (int)m_tracks.size()) return;
		setKey(m_tracks[track]->position, frame, value);
		if(frame > m_length) m_length = frame;
	}

	void Animation::setScaleKey(int track, int frame, const vec3& value) {
		if(track < 0 || track >= (int)m_tracks.size()) return;
		setKey(m_tracks[track]->scale, frame, value);
		if(frame > m_length) m_length = frame;
	}

	bool Animation::removeRotationKey(int track, int frame) {
		return track >= 0 && track < (int)m_tracks.size() && removeKey(m_tracks[track]->rotation, frame);
	}
	bool Animation::removePositionKey(int track, int frame) {
		return track >= 0 && track < (int)m_tracks.size() && removeKey(m_tracks[track]->position, frame);
	}
	bool Animation::removeScaleKey(int track, int frame) {
		return track >= 0 && track < (int)m_tracks.size() && removeKey(m_tracks[track]->scale, frame);
	}

	int Animation::sampleRotation(int track, float frame, int hint, Quaternion* out) const {
		if(track < 0 || track >= (int)m_tracks.size()) {
			*out = Quaternion();
			return 0;
		}
		return sampleKeys(m_tracks[track]->rotation, frame, hint, out, Quaternion());
	}

	int Animation::samplePosition(int track, float frame, int hint, vec3* out) const {
		if(track < 0 || track >= (int)m_tracks.size()) {
			*out = vec3();
			return 0;
		}
		return sampleKeys(m_tracks[track]->position, frame, hint, out, vec3());
	}

	int Animation::sampleScale(int track, float frame, int hint, vec3* out) const {
		if(track < 0 || track >= (int)m_tracks.size()) {
			*out = vec3(1, 1, 1);
			return 0;
		}
		return sampleKeys(m_tracks[track]->scale, frame, hint, out, vec3(1, 1, 1));
	}

	const int* Animation::getBoneMap(const Skeleton* skeleton) {
		if(!skeleton) return nullptr;
		const uint64_t key = skeleton->getRestPoseKey();
		const int boneCount = skeleton->getBoneCount();
		// The lock covers both search and insertion, so concurrent callers neither race on
		// m_boneMaps nor add a second map for one key.
		MutexLock lock(&boneMapMutex());
		for(const BoneMapEntry& e : m_boneMaps) {
			if(e.key == key && e.boneCount == boneCount) return e.map;
		}
		// At least one element is allocated, so a boneless skeleton still gets a map. Entries hold
		// the map by pointer, so returned maps survive m_boneMaps growing.
		int* map = new int[boneCount > 0 ? boneCount : 1];
		for(int i = 0; i < boneCount; ++i) map[i] = getTrackIndex(skeleton->getBone(i)->getName());
		m_boneMaps.push_back(BoneMapEntry{map, boneCount, key});
		return map;
	}

	Animation* Animation::extract(int first, int last) const {
		Animation* a = new Animation();
		// Name and loop flag are not copied; the new animation keeps the default loop setting.
		a->m_length = last - first;
		a->m_rate = m_rate;
		const float start = (float)first;
		for(size_t i = 0; i < m_tracks.size(); ++i) {
			const Track& from = *m_tracks[i];
			Track& to = *a->m_tracks[a->addTrack(from.name)];
			copyRange(to.rotation, from.rotation, first, last);
			copyRange(to.position, from.position, first, last);
			copyRange(to.scale, from.scale, first, last);
			// A channel with no key inside the range gets one key at frame 0 holding the source
			// value at first, so its pose is kept.
			if(to.rotation.empty()) {
				RotationKey k{0, Quaternion()};
				sampleRotation((int)i, start, 0, &k.value);
				to.rotation.push_back(k);
			}
			if(to.position.empty()) {
				VectorKey k{0, vec3()};
				samplePosition((int)i, start, 0, &k.value);
				to.position.push_back(k);
			}
			if(to.scale.empty()) {
				VectorKey k{0, vec3()};
				sampleScale((int)i, start, 0, &k.value);
				to.scale.push_back(k);
			}
		}
		return a;
	}

	float getLoopMatch(const Animation* animation) {
		// No tracks leave 1; two tracks with dots 1 and 0.9 give 0.9.
		float match = 1.f;
		const float end = (float)animation->getLength();
		for(int i = 0; i < animation->getTrackCount(); ++i) {
			Quaternion a, b;
			animation->sampleRotation(i, 0.f, 0, &a);
			animation->sampleRotation(i, end, 0, &b);
			a.normalise();
			b.normalise();
			match *= a.dot(b);
		}
		return match;
	}
} // namespace bmodel
} // namespace base
