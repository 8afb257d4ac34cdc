// Plays any number of animations at once on one skeleton. Each channel has its own frame,
// speed, weight, loop flag, blend mode and end bone; advancing moves every frame by speed x
// rate x time (wrapping or clamping), applying blends the channels in index order into the
// skeleton. Channel indices are stable: free channels are reused, never renumbered.
#pragma once

#include <vector>

namespace base {
namespace bmodel {
	class Animation;
	class Skeleton;

	class AnimationState {
	public:
		struct Channel {
			Animation* animation; // null: the channel is free
			int mode;             // skeleton blend mode: 0 rest pose, 1 onto the pose, 2 additive
			int endBone;          // -1 poses every bone
			float weight;
			float speed;
			float frame;
			bool loop;
			bool changed;
			int loopCount; // wraps during the last advance, negative backwards
			const int* boneMap;
		};

		explicit AnimationState(Skeleton* skeleton);
		~AnimationState();

		// loop < 0 takes the animation's own loop flag. index < 0 takes the first free
		// channel. Returns the channel, -1 for a null animation.
		int add(Animation* animation, float speed = 1, int mode = 0, float weight = 1, signed char loop = -128,
		        int endBone = -1, int index = -1);
		int findFree() const;
		int allocate();
		void ensureChannel(int index);
		void remove(int index);
		void swap(int a, int b);
		// Next used channel after i (start with -1); -1 at the end
		int next(int i) const;
		int find(const Animation* animation, int endBone = -1) const;
		int getChannelCount() const { return (int)m_channels.size(); }

		void setSpeed(float speed, int index);
		float getSpeed(int index) const;
		void setFrame(float frame, int index);
		float getFrame(int index) const;
		// Position within the animation, 0 to 1 (0 for clips shorter than two frames)
		void setProgress(float t, int index);
		float getProgress(int index) const;
		void setWeight(float weight, int index);
		float getWeight(int index) const;
		void setLoop(bool loop, int index);
		bool getLoop(int index) const;
		int getMode(int index) const;
		int getLoopCount(int index) const;
		const int* getBoneMap(int index) const;
		Animation* getAnimation(int index) const;

		// Both return true while the weight has not reached its end (1 or 0)
		bool fadeIn(float amount, int index);
		bool fadeOut(float amount, int index);
		bool isFinished(int index) const;
		void advanceChannel(float frames, int index);

		// Advances every channel; true when any changed (and, with apply, the pose changed)
		bool advance(float seconds, bool apply);
		// Blends the channels into the skeleton; update also recomputes the bones
		bool apply(bool update);

		Skeleton* getSkeleton() const { return m_skeleton; }

	private:
		bool valid(int index) const { return index >= 0 && index < (int)m_channels.size(); }
		bool used(int index) const { return valid(index) && m_channels[index].animation; }

		std::vector<Channel> m_channels;
		Skeleton* m_skeleton;
	};
} // namespace bmodel
} // namespace base
