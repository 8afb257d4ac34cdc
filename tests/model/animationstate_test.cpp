/*
 * These tests check AnimationState, a set of numbered channels that each play an Animation with a
 * speed, mode, weight and loop flag. Each test builds a Clip and an AnimationState, and can bind
 * the state to a Rig skeleton so that apply and advance pose its bone. The tests cover advance
 * (frames move by seconds × rate × speed, then wrap or clamp), its changed-channel result, channel
 * allocation and lookup, progress, fades and blending.
 */
#include "src/model/animationstate.h"
#include "src/model/animation.h"
#include "src/model/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace base::bmodel;

namespace {
// A clip of the given length at rate 10 moving bone "arm" from x 0 to x length
struct Clip {
	Animation animation;
	// Keys at frame 0 and frame length make the arm's x equal the frame number, and rate 10 plays
	// ten frames a second.
	explicit Clip(int length) {
		animation.setRate(10);
		const int t = animation.addTrack("arm");
		animation.setPositionKey(t, 0, vec3(0, 0, 0));
		animation.setPositionKey(t, length, vec3((float)length, 0, 0));
	}
};

struct Rig {
	Skeleton skeleton;
	Rig() {
		// The bone is named "arm" so the clip's only track binds to it.
		skeleton.addBone(nullptr, "arm", nullptr, 1);
		skeleton.storeRestPose();
	}
};
} // namespace

TEST(AnimationState, AdvanceWrapsOrClamps) {
	// Case 1: 18 + 0.5 × 10 × 1 = 23 wraps over the 20-frame cycle to 3 with one loop. Case 2: 2 −
	// 5 = −3 wraps to 17 with loop count −1. Without looping, the frame clamps at 0 or 20 and the
	// channel is finished.
	struct Case {
		bool loop;
		float startFrame, speed, seconds;
		float frame;
		int loopCount;
		bool finished;
	} cases[] = {
	    {true, 18, 1, 0.5f, 3, 1, false}, {true, 2, -1, 0.5f, 17, -1, false}, {true, 5, 1, 4.5f, 10, 2, false},
	    {false, 18, 1, 1, 20, 0, true},   {false, 2, -1, 1, 0, 0, true},      {false, 5, 1, 0.5f, 10, 0, false},
	    {false, 20, -1, 0, 20, 0, false}, // at the end but playing backwards
	};
	Clip clip(20);
	for(const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "loop " << c.loop << " from " << c.startFrame << " speed " << c.speed);
		AnimationState state(nullptr);
		const int ch = state.add(&clip.animation, c.speed, 0, 1, c.loop ? 1 : 0);
		state.setFrame(c.startFrame, ch);
		state.advance(c.seconds, false);
		EXPECT_FLOAT_EQ(state.getFrame(ch), c.frame);
		EXPECT_EQ(state.getLoopCount(ch), c.loopCount);
		EXPECT_EQ(state.isFinished(ch), c.finished);
	}
}

TEST(AnimationState, ChangedChannelsCount) {
	Clip clip(20);
	AnimationState state(nullptr);
	const int ch = state.add(&clip.animation, 0, 0, 1, 1);
	// Speed 0 keeps the frame still, so only the new channel makes this advance report a change.
	EXPECT_TRUE(state.advance(0.1f, false)); // new channels count once
	EXPECT_FALSE(state.advance(0.1f, false));
	EXPECT_EQ(state.getLoopCount(ch), 0);
	state.setWeight(1, ch); // the same value: no change
	EXPECT_FALSE(state.advance(0.1f, false));
	state.setWeight(0.5f, ch);
	EXPECT_TRUE(state.advance(0.1f, false));
	state.setFrame(4, ch);
	EXPECT_TRUE(state.advance(0.1f, false));
	EXPECT_EQ(state.getFrame(ch), 4.f);
	state.setSpeed(1, ch);
	EXPECT_TRUE(state.advance(0.1f, false));
	// Speed 1 at rate 10 for 0.1 s moves one frame, from 4 to 5.
	EXPECT_FLOAT_EQ(state.getFrame(ch), 5.f);
}

TEST(AnimationState, ChannelsAndIndices) {
	Clip clip(10);
	AnimationState state(nullptr);
	EXPECT_EQ(state.add(nullptr), -1);
	EXPECT_EQ(state.add(&clip.animation), 0);
	EXPECT_EQ(state.add(&clip.animation), 1);
	// Asking for index 5 creates empty channels 2 to 4, so the count becomes 6.
	EXPECT_EQ(state.add(&clip.animation, 1, 0, 1, -128, -1, 5), 5);
	EXPECT_EQ(state.getChannelCount(), 6);
	for(int i = 2; i < 5; ++i) EXPECT_EQ(state.getAnimation(i), nullptr) << i;
	EXPECT_TRUE(state.getLoop(5)); // -128 takes the clip's own flag
	EXPECT_EQ(state.findFree(), 2);
	EXPECT_EQ(state.next(-1), 0);
	EXPECT_EQ(state.next(1), 5);
	EXPECT_EQ(state.next(5), -1);
	state.remove(0);
	// An index past the end is ignored.
	state.remove(42);
	EXPECT_EQ(state.next(-1), 1);
	EXPECT_EQ(state.add(&clip.animation, 2, 2, 0.25f, 0, 3), 0); // reuses the free channel
	EXPECT_EQ(state.find(&clip.animation, 3), 0);
	EXPECT_EQ(state.find(&clip.animation, 4), -1);
	// The swap grows the count to 8 and moves the channel's settings to 7.
	state.swap(0, 7);
	EXPECT_EQ(state.getChannelCount(), 8);
	EXPECT_EQ(state.getAnimation(0), nullptr);
	EXPECT_EQ(state.getMode(7), 2);
	EXPECT_EQ(state.getWeight(7), 0.25f);
	EXPECT_FALSE(state.getLoop(7));
	EXPECT_TRUE(state.isFinished(0));
	// A channel that does not exist counts as finished.
	EXPECT_TRUE(state.isFinished(99));
	EXPECT_EQ(state.getAnimation(99), nullptr);
}

TEST(AnimationState, ProgressAndFades) {
	struct Case {
		int length;
		float frame;
		float progress;
	} cases[] = {{10, 9, 1}, {10, 4.5f, 0.5f}, {1, 0, 0}, {0, 0, 0}};
	for(const Case& c : cases) {
		Clip clip(c.length);
		AnimationState state(nullptr);
		const int ch = state.add(&clip.animation);
		state.setFrame(c.frame, ch);
		EXPECT_FLOAT_EQ(state.getProgress(ch), c.progress) << c.length;
		state.setProgress(0.5f, ch);
		EXPECT_FLOAT_EQ(state.getFrame(ch), c.length > 1 ? (c.length - 1) * 0.5f : 0.f);
	}

	Clip clip(10);
	AnimationState state(nullptr);
	const int ch = state.add(&clip.animation, 1, 0, 0.9f);
	// From a weight of 0.9, adding 0.25 clamps at 1. Fades return true only while the weight stays
	// strictly between 0 and 1.
	EXPECT_FALSE(state.fadeIn(0.25f, ch));
	EXPECT_EQ(state.getWeight(ch), 1.f);
	EXPECT_TRUE(state.fadeOut(0.25f, ch));
	EXPECT_FLOAT_EQ(state.getWeight(ch), 0.75f);
	EXPECT_FALSE(state.fadeOut(1, ch));
	EXPECT_EQ(state.getWeight(ch), 0.f);
	EXPECT_TRUE(state.fadeIn(0.5f, ch));
}

TEST(AnimationState, ApplyBlendsIntoTheSkeleton) {
	Clip clip(10);
	Rig rig;
	AnimationState state(&rig.skeleton);
	const int ch = state.add(&clip.animation, 1, 0, 1, 0);
	EXPECT_NE(state.getBoneMap(ch), nullptr);
	state.setFrame(4, ch);
	EXPECT_TRUE(state.apply(true));
	EXPECT_EQ(rig.skeleton.getBone(0)->getPosition().x, 4.f);
	// Element 12 of the absolute matrix carries the x translation.
	EXPECT_EQ(((const float*)rig.skeleton.getBone(0)->getAbsoluteMatrix())[12], 4.f);

	// An additive channel of weight 0 is skipped; a mode-0 channel of weight 0 still resets
	const int add = state.add(&clip.animation, 1, 2, 0, 0);
	state.setFrame(10, add);
	state.setWeight(0, ch);
	EXPECT_TRUE(state.apply(false));
	EXPECT_EQ(rig.skeleton.getBone(0)->getPosition().x, 0.f);
	state.remove(ch);
	// Only the additive channel of weight 0 remains, and it is skipped, so nothing is applied.
	EXPECT_FALSE(state.apply(false));

	// advance with apply poses as it goes
	state.setWeight(1, add);
	// The additive channel is held at its last frame, so it adds x = 10 to the rest x of 0.
	EXPECT_TRUE(state.advance(0.5f, true));
	EXPECT_EQ(rig.skeleton.getBone(0)->getPosition().x, 10.f);
}

TEST(AnimationState, NonFiniteRatesLeaveTheFrame) {
	const float rates[] = {INFINITY, -INFINITY, NAN};
	for(float rate : rates) {
		Clip clip(20);
		clip.animation.setRate(rate);
		for(int loop = 0; loop < 2; ++loop) {
			AnimationState state(nullptr);
			const int ch = state.add(&clip.animation, 1, 0, 1, loop);
			state.setFrame(5, ch);
			state.advance(0.5f, false);
			// Infinite or NaN rates move neither the frame nor the loop count, whether looping or
			// not.
			EXPECT_EQ(state.getFrame(ch), 5.f) << rate;
			EXPECT_EQ(state.getLoopCount(ch), 0);
		}
	}
}
