// The animator's catalogue: per AnimationId a chain of entries (an animation with a
// selection weight and a mask of flag bits), plus the parameter-driven entries (locomotion)
// sorted by the speed at which they move the root bone. Adding an animation measures the
// root bone's motion over the clip. The bank owns its entries, not the animations.
#pragma once

#include "base/src/math.h"
#include "src/model/animation.h"

#include <vector>

namespace base {
namespace bmodel {
	class AnimationBank {
	public:
		struct Entry {
			AnimationId id;
			Animation* animation = nullptr;
			float speed = 0;  // root speed along z in units per second
			float weight = 0; // selection weight among entries of the same id
			int flags = 0;    // bit b set: usable under flag bit b
			vec3 rootStartPosition;
			vec3 rootTranslation; // root position at the end minus at the start
			Quaternion rootStartRotation;
			Quaternion rootRotation; // end rotation x conjugate(start rotation)
			Entry* next = nullptr;   // next entry of the same id
		};

		explicit AnimationBank(const char* rootBone);
		~AnimationBank();
		AnimationBank(const AnimationBank&) = delete;
		AnimationBank& operator=(const AnimationBank&) = delete;

		// Ignored for a null animation. byParameter also files it by speed for pickByParameter.
		void add(const AnimationId& id, Animation* animation, int flags = -1, float weight = 1,
		         bool byParameter = false);
		// Weighted random choice among the id's entries usable under the flag bit
		Entry* pick(const AnimationId& id, int flagBit) const;
		// The parameter-driven entry whose speed is nearest; null for speed 0
		Entry* pickByParameter(float speed, int flagBit) const;
		const char* getRootBone() const { return m_rootBone; }
		// True when the root moves along exactly one axis and ends in its start rotation
		bool isStraightMotion(const Animation* animation) const;

	private:
		void measureRootMotion(Entry* entry) const;

		std::vector<Entry*> m_chains;
		std::vector<Entry*> m_byParameter;
		char* m_rootBone;
	};
} // namespace bmodel
} // namespace base
