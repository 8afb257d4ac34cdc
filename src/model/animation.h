// Keyframe animations: one track per animated bone with rotation, position and scale keys
// at integer frames, played at a rate in frames per second. Tracks are matched to a
// skeleton's bones by name through a bone map cached per skeleton family. Animation names
// are interned in a process-wide registry so that code refers to them by AnimationId.
#pragma once

#include "base/src/math.h"

#include <cstdint>
#include <vector>

namespace base {
namespace bmodel {
	class Skeleton;

	// Handle of an animation name in the process-wide registry; -1 means none.
	class AnimationId {
	public:
		AnimationId() : m_index(~0u) {}
		AnimationId(const char* name); // registers the name on first use
		AnimationId(int index) : m_index((unsigned)index) {}

		bool isValid() const;
		const char* getName() const;
		unsigned getIndex() const { return m_index; }
		bool operator==(const AnimationId& o) const { return m_index == o.m_index; }
		bool operator!=(const AnimationId& o) const { return m_index != o.m_index; }

	private:
		unsigned m_index;
	};

	// -1 for a null or empty name, else the name's index (new names get the next one)
	int registerAnimationName(const char* name);
	// Null when the index is not registered
	const char* getAnimationName(unsigned index);

	class Animation {
	public:
		struct RotationKey {
			int frame;
			Quaternion value;
		};
		struct VectorKey {
			int frame;
			vec3 value;
		};
		struct Track {
			char name[64]; // longer names are cut to 63 characters
			std::vector<RotationKey> rotation;
			std::vector<VectorKey> position; // offsets from the bone's rest translation
			std::vector<VectorKey> scale;
		};

		Animation();
		~Animation();
		Animation(const Animation&) = delete;
		Animation& operator=(const Animation&) = delete;

		int addTrack(const char* boneName);
		int getTrackIndex(const char* boneName) const; // -1 when none
		int getTrackCount() const { return (int)m_tracks.size(); }
		const Track* getTrack(int index) const;

		// Keys stay sorted by frame; a key at an existing frame replaces it. The length
		// grows to the highest frame ever set.
		void setRotationKey(int track, int frame, const Quaternion& value);
		void setPositionKey(int track, int frame, const vec3& value);
		void setScaleKey(int track, int frame, const vec3& value);
		bool removeRotationKey(int track, int frame);
		bool removePositionKey(int track, int frame);
		bool removeScaleKey(int track, int frame);

		// Sample at a fractional frame; the hint starts the key search, the result is the
		// hint for the next sample. Missing keys give identity, (0,0,0) and (1,1,1).
		int sampleRotation(int track, float frame, int hint, Quaternion* out) const;
		int samplePosition(int track, float frame, int hint, vec3* out) const;
		int sampleScale(int track, float frame, int hint, vec3* out) const;

		// Per skeleton bone the index of the track named like it, or -1. Cached per
		// skeleton family (skeletons sharing a rest pose share the map); lives as long
		// as the animation.
		const int* getBoneMap(const Skeleton* skeleton);

		// New animation holding frames first .. last, moved down to start at frame 0
		Animation* extract(int first, int last) const;

		const char* getName() const { return m_name ? m_name : ""; }
		void setName(const char* name); // stores a copy
		int getLength() const { return m_length; }
		float getRate() const { return m_rate; }
		void setRate(float rate) { m_rate = rate; }
		bool getLoop() const { return m_loop; }
		void setLoop(bool loop) { m_loop = loop; }

	private:
		struct BoneMapEntry {
			int* map;
			int boneCount;
			uint64_t key;
		};

		std::vector<Track*> m_tracks;
		char* m_name;
		int m_length;
		float m_rate;
		bool m_loop;
		std::vector<BoneMapEntry> m_boneMaps;
	};

	// Product over the tracks of how well the rotations at frame 0 and at the end agree:
	// 1 when the clip ends in the pose it starts with.
	float getLoopMatch(const Animation* animation);

	// Component-wise linear interpolation
	void lerp(vec3& out, const vec3& a, const vec3& b, float t);
	// Spherical interpolation without sign correction; the result is not normalised.
	void slerp(Quaternion& out, const Quaternion& a, const Quaternion& b, float t);
} // namespace bmodel
} // namespace base
