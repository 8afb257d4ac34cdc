/*
 * Holds a list of channels, each playing one animation on the shared skeleton with its own frame,
 * speed, weight and loop settings. A channel whose animation is null is free. add reuses the first
 * free channel, and remove only resets a slot, so indices held elsewhere stay valid. advance moves
 * the frames and reports each change once, clearing every changed flag it reads. apply then blends
 * the used channels into the skeleton in index order.
 */
#include "src/model/animationstate.h"
#include "src/model/animation.h"
#include "src/model/skeleton.h"

#include <cmath>
#include <cstring>

namespace base {
namespace bmodel {

	AnimationState::AnimationState(Skeleton* skeleton) : m_skeleton(skeleton) {}

	AnimationState::~AnimationState() {}

	// With an explicit index the slot is overwritten whatever it held, and the frame restarts at
	// 0.
	int AnimationState::add(Animation* animation, float speed, int mode, float weight, signed char loop, int endBone,
	                        int index) {
		if(!animation) return -1;
		if(index < 0)
			index = allocate();
		else
			ensureChannel(index);
		Channel& c = m_channels[index];
		c.animation = animation;
		c.mode = mode;
		c.endBone = endBone;
		c.weight = weight;
		c.speed = speed;
		c.frame = 0;
		// The default -128 takes the animation's own flag; 0 turns looping off and any positive
		// value turns it on.
		c.loop = loop < 0 ? animation->getLoop() : loop != 0;
		c.changed = true;
		c.loopCount = 0;
		// The bone map depends on the skeleton; without a skeleton the channel keeps a null map.
		c.boneMap = m_skeleton ? animation->getBoneMap(m_skeleton) : nullptr;
		return index;
	}

	int AnimationState::findFree() const {
		for(size_t i = 0; i < m_channels.size(); ++i) {
			if(!m_channels[i].animation) return (int)i;
		}
		// When no slot is free the result is one past the end, which allocate then creates.
		return (int)m_channels.size();
	}

	int AnimationState::allocate() {
		const int index = findFree();
		ensureChannel(index);
		return index;
	}

	void AnimationState::ensureChannel(int index) {
		// New slots are value-initialised, so their animation is null and they count as free.
		if(index >= (int)m_channels.size()) m_channels.resize(index + 1, Channel{});
	}

	void AnimationState::remove(int index) {
		if(valid(index)) m_channels[index] = Channel{};
	}

	void AnimationState::swap(int a, int b) {
		if(a == b || a < 0 || b < 0) return;
		// Swapping with an index past the end first creates it, so a channel can be moved into an
		// empty slot.
		ensureChannel(a > b ? a : b);
		std::swap(m_channels[a], m_channels[b]);
	}

	int AnimationState::next(int i) const {
		for(int j = i + 1; j < (int)m_channels.size(); ++j) {
			if(m_channels[j].animation) return j;
		}
		return -1;
	}

	int AnimationState::find(const Animation* animation, int endBone) const {
		for(size_t i = 0; i < m_channels.size(); ++i) {
			// The end bone must match too, so the same animation posing different bone ranges
			// holds separate channels.
			if(m_channels[i].animation && m_channels[i].animation == animation && m_channels[i].endBone == endBone)
				return (int)i;
		}
		return -1;
	}

	void AnimationState::setSpeed(float speed, int index) {
		if(valid(index)) m_channels[index].speed = speed;
	}
	float AnimationState::getSpeed(int index) const { return valid(index) ? m_channels[index].speed : 0; }

	void AnimationState::setFrame(float frame, int index) {
		if(!valid(index)) return;
		Channel& c = m_channels[index];
		if(c.frame != frame) c.changed = true;
		c.frame = frame;
	}
	float AnimationState::getFrame(int index) const { return valid(index) ? m_channels[index].frame : 0; }

	void AnimationState::setProgress(float t, int index) {
		if(!used(index)) return;
		const int length = m_channels[index].animation->getLength();
		// Example: a clip of 11 frames at t 0.5 lands on frame 5. Progress 1 is frame length - 1,
		// but playback clamps at length, so a finished clip reads slightly above 1.
		m_channels[index].frame = length > 1 ? (float)(length - 1) * t : 0.f;
	}

	float AnimationState::getProgress(int index) const {
		if(!used(index)) return 0;
		const int length = m_channels[index].animation->getLength();
		// A clip of one frame or none has nowhere to progress
		return length > 1 ? m_channels[index].frame / (float)(length - 1) : 0.f;
	}

	void AnimationState::setWeight(float weight, int index) {
		if(!valid(index)) return;
		Channel& c = m_channels[index];
		if(c.weight != weight) c.changed = true;
		c.weight = weight;
	}
	float AnimationState::getWeight(int index) const { return valid(index) ? m_channels[index].weight : 0; }

	void AnimationState::setLoop(bool loop, int index) {
		if(valid(index)) m_channels[index].loop = loop;
	}
	bool AnimationState::getLoop(int index) const { return valid(index) && m_channels[index].loop; }
	int AnimationState::getMode(int index) const { return valid(index) ? m_channels[index].mode : 0; }
	int AnimationState::getLoopCount(int index) const { return valid(index) ? m_channels[index].loopCount : 0; }
	const int* AnimationState::getBoneMap(int index) const {
		return valid(index) ? m_channels[index].boneMap : nullptr;
	}
	Animation* AnimationState::getAnimation(int index) const {
		return valid(index) ? m_channels[index].animation : nullptr;
	}

	bool AnimationState::fadeIn(float amount, int index) {
		if(!valid(index)) return false;
		const float w = m_channels[index].weight + amount;
		setWeight(w < 1.f ? w : 1.f, index);
		// Example: a weight of 0.8 faded in by 0.3 is set to 1, and the call returns false.
		return w < 1.f;
	}

	bool AnimationState::fadeOut(float amount, int index) {
		if(!valid(index)) return false;
		const float w = m_channels[index].weight - amount;
		setWeight(w > 0.f ? w : 0.f, index);
		return w > 0.f;
	}

	bool AnimationState::isFinished(int index) const {
		if(!used(index)) return true;
		const Channel& c = m_channels[index];
		if(c.loop) return false;
		const float length = (float)c.animation->getLength();
		// Exact comparison works because advance clamps a non-looping frame to exactly 0 or
		// length. A channel with speed 0 never counts as finished; a free channel always does.
		return (c.frame == length && c.speed > 0) || (c.frame == 0 && c.speed < 0);
	}

	void AnimationState::advanceChannel(float frames, int index) {
		if(!used(index)) return;
		Channel& c = m_channels[index];
		const float length = (float)c.animation->getLength();
		const float old = c.frame;
		c.frame += frames;
		// Example: with length 10, frame 8 moved by 5 wraps to 3, and frame 2 moved by -4 wraps to
		// 8. loopCount is not touched here.
		if(c.loop && length > 0)
			c.frame -= floorf(c.frame / length) * length;
		else if(c.frame < 0)
			c.frame = 0;
		else if(c.frame > length)
			c.frame = length;
		if(c.frame != old) c.changed = true;
	}

	bool AnimationState::advance(float seconds, bool apply) {
		bool any = false;
		for(Channel& c : m_channels) {
			if(!c.animation) continue;
			if(c.speed != 0) {
				const float old = c.frame;
				const float length = (float)c.animation->getLength();
				// Frames per call are speed x rate x seconds: speed 1 at rate 30 for 0.5 s moves
				// 15 frames.
				c.frame += c.speed * c.animation->getRate() * seconds;
				// A rate or time from damaged data must not carry the frame off the clip
				if(!std::isfinite(c.frame)) c.frame = old;
				if(c.loop && length > 0) {
					const float loops = floorf(c.frame / length);
					// Clamped to plus or minus 1e9 so the conversion from float to int stays in
					// range.
					c.loopCount = loops > 1e9f ? 1000000000 : loops < -1e9f ? -1000000000 : (int)loops;
					c.frame -= loops * length;
					// Rounding can leave a frame a hair below 0 or equal to the length
					if(c.frame < 0 || c.frame >= length) c.frame = 0;
				} else if(c.frame < 0)
					c.frame = 0;
				else if(c.frame > length)
					c.frame = length;
				if(c.frame != old) c.changed = true;
			} else
				c.loopCount = 0;
			// The flag is cleared once counted, so a change made by a setter is reported by the
			// next advance only.
			if(c.changed) {
				any = true;
				c.changed = false;
			}
		}
		if(apply && any) return this->apply(true);
		return any;
	}

	bool AnimationState::apply(bool update) {
		int posed = 0;
		if(!m_skeleton) return false;
		for(Channel& c : m_channels) {
			// Zero-weight channels are skipped unless they are in mode 0.
			if(!c.animation || (c.weight == 0 && c.mode != 0)) continue;
			posed += m_skeleton->blend(c.animation, c.frame, c.endBone, c.mode, c.weight, c.boneMap);
		}
		// The skeleton is updated only when at least one channel posed bones; otherwise the result
		// is false.
		if(update) return posed > 0 ? m_skeleton->update() : false;
		return posed > 0;
	}
} // namespace bmodel
} // namespace base
