// What a game object animates through. The animator owns a copy of a model's skeleton and
// an animation state on it, takes its animations from a bank by id, and manages one looping
// base animation, speed-driven locomotion, one current action with an end behaviour, and
// layers above a reserved range of channels. Each update advances the channels, handles
// ends, cross-fades the low channels so their weights sum to 1, fades layers, poses the
// skeleton and extracts the root bone's motion for the owner to apply to the object.
// An animator bound to a model without a skeleton ignores every call.
// With a deferred pose, an update leaves the skeleton's pose pending and poses it only when
// it is looked at (getSkeleton, getState, the skeleton's skin matrices) or before a call
// changes what the pose is made of; the pose is then exactly the one the update would have
// made. An object off the screen thus costs its timing and root motion, not its pose.
#pragma once

#include "base/src/math.h"
#include "src/model/animation.h"
#include "src/model/animationbank.h"
#include "src/model/skeleton.h"

#include <vector>

namespace base {
namespace bmodel {
	class AnimationState;
	class Model;

	class Animator final : private Skeleton::PoseSource {
	public:
		// Channel record states: 0 to 2 are low channels (cross-faded), 3 to 5 layers
		enum ChannelState { BASE = 0, ACTION = 1, PARAMETER = 2, LAYER_HELD = 3, LAYER_IN = 4, LAYER_OUT = 5 };
		// What a finished non-looping channel does
		enum EndMode {
			END_HOLD = 0,
			END_LOOP = 1,
			END_STOP = 2,
			END_PINGPONG = 3,
			END_REVERSE_STOP = 4,
			END_REVERSE_HOLD = 5
		};

		struct ChannelInfo {
			AnimationBank::Entry* entry = nullptr;
			int state = ACTION;
			int endMode = END_HOLD;
			vec3 lastRootPosition;
			Quaternion lastRootRotation;
		};

		Animator();
		~Animator();
		Animator(const Animator&) = delete;
		Animator& operator=(const Animator&) = delete;

		// Copies the model's skeleton (sharing its rest pose) and plays on the copy
		void setModel(Model* model, AnimationBank* bank, bool rootMotion);
		void setBank(AnimationBank* bank);
		// Both pose a pending pose first: the caller may read the bones or change the channels
		Skeleton* getSkeleton() const {
			catchUp();
			return m_skeleton;
		}
		AnimationBank* getBank() const { return m_bank; }
		AnimationState* getState() const {
			catchUp();
			return m_state;
		}
		// Off by default: every update poses the skeleton
		void setDeferredPose(bool deferred);
		bool isPoseDeferred() const { return m_deferred; }
		bool isPosePending() const { return m_skeleton && m_skeleton->isPosePending(); }
		// Poses the skeleton now when a pose is pending
		void resolvePose() override;
		void setBlendTime(float seconds) { m_blendTime = seconds; }
		float getBlendTime() const { return m_blendTime; }
		void setFlag(int bit);

		void setBaseAnimation(const AnimationId& id);
		// Picks and cross-fades the locomotion clip nearest the speed; 0 stops walking
		void setParameter(float speed);
		// endMode as EndMode; fade starts the action at weight 0 and fades it in
		void play(const AnimationId& id, int endMode, float speed = 1, bool fade = true);
		void stopAction();
		void stopAll();
		void addLayer(const AnimationId& id, int endMode, bool fade);
		void playOnChannel(const AnimationId& id, int channel, float progress, float weight, bool additive);
		void stopLayer(const AnimationId& id, bool fade);
		void stopLayers(bool fade);
		int findLayer(const AnimationId& id) const;
		void setReservedChannels(int count);
		int getReservedChannels() const { return m_reserved; }
		int allocateChannel();
		void setChannel(int index, AnimationBank::Entry* entry, int state, int endMode);
		const ChannelInfo* getChannelInfo(int index) const;

		// 0 none, 1 locomotion is current, 2 playing, 3 finished
		int getActionState() const;
		const AnimationId& getAction() const { return m_actionId; }
		float getActionProgress() const;
		float getActionWeight() const;
		void setActionProgress(float t);
		void setActionSpeed(float speed);
		// The parameter times the summed weight of the locomotion channels
		float getSpeed() const;
		float getParameter() const { return m_parameter; }
		int getBaseChannel() const { return m_baseChannel; }
		int getCurrentChannel() const { return m_currentChannel; }
		int getRootBone() const { return m_rootBone; }

		const vec3& getRootMotionTranslation() const { return m_rootTranslation; }
		const Quaternion& getRootMotionRotation() const { return m_rootRotation; }

		void update(float seconds, bool updateSkeleton = true);
		void updateRootMotion(bool accumulate);

	private:
		void catchUp() const {
			if(m_skeleton && m_skeleton->isPosePending()) const_cast<Animator*>(this)->resolvePose();
		}
		// Blends the channels into the skeleton from its rest pose
		void pose(bool updateSkeleton);
		void removeChannel(int index);
		void moveChannel(int from, int to);
		bool hasRootTrack(int index) const;

		AnimationState* m_state = nullptr;
		Skeleton* m_skeleton = nullptr;
		AnimationBank* m_bank = nullptr;
		bool m_rootMotion = true;
		int m_flag = 0;
		AnimationId m_baseId;
		AnimationId m_actionId;
		float m_parameter = 0;
		int m_baseChannel = -1;
		int m_currentChannel = -1;
		int m_reserved = 2;
		int m_lastActionChannel = -1;
		float m_blendTime = 0.3f;
		bool m_deferred = false;
		bool m_pendingUpdate = true; // the pending pose updates the skeleton
		int m_rootBone = 0;
		vec3 m_rootTranslation;
		Quaternion m_rootRotation;
		Quaternion m_restRootRotation;
		Quaternion m_restInverseBindRotation;
		std::vector<ChannelInfo> m_channels;
	};
} // namespace bmodel
} // namespace base
