#include "src/model/animator.h"
#include "src/model/animationstate.h"
#include "src/model/model.h"
#include "src/model/modelreader.h"
#include "src/model/skeleton.h"
#include "tests/support/testpaths.h"
#include "tools/modelwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace base::bmodel;

namespace {
// A root bone resting at (0, 0.5, 0) with a body above it, and clips at rate 10:
// "Idle" and "Act" (one second each) move only the body; "Loop3" carries the root 3
// units along z per three-second cycle; "Slow" and "Fast" move it at 1 and 4 units a second.
struct Rig {
	Model model;
	AnimationBank bank{"root"};
	Animator animator;

	static Animation* clip(const char* name, int length, const char* bone, const vec3& end) {
		Animation* a = new Animation();
		a->setName(name);
		a->setRate(10);
		const int t = a->addTrack(bone);
		a->setPositionKey(t, 0, vec3(0, 0, 0));
		a->setPositionKey(t, length, end);
		return a;
	}

	Rig() {
		Skeleton* s = new Skeleton();
		Matrix rest;
		rest.setTranslation(vec3(0, 0.5f, 0));
		Bone* root = s->addBone(nullptr, "root", &rest, 1);
		rest.setTranslation(vec3(0, 1, 0));
		s->addBone(root, "body", &rest, 1);
		s->storeRestPose();
		model.setSkeleton(s);
		model.addAnimation(clip("Idle", 10, "body", vec3(0, 0.1f, 0)));
		model.addAnimation(clip("Act", 10, "body", vec3(1, 0, 0)));
		model.addAnimation(clip("Hold", 10, "body", vec3(0, 0, 1)));
		model.addAnimation(clip("Loop3", 30, "root", vec3(0, 0, 3)));
		model.addAnimation(clip("Slow", 10, "root", vec3(0, 0, 1)));
		model.addAnimation(clip("Fast", 10, "root", vec3(0, 0, 4)));
		for(unsigned i = 0; i < model.getAnimationCount(); ++i) {
			Animation* a = model.getAnimation((int)i);
			const bool byParameter = a->getName()[0] == 'S' || a->getName()[0] == 'F';
			bank.add(a->getName(), a, -1, 1, byParameter);
		}
		animator.setModel(&model, &bank, true);
	}

	AnimationState& state() { return *animator.getState(); }
	float weight(int channel) { return state().getWeight(channel); }
	int channelOf(const char* name) {
		for(int i = state().next(-1); i >= 0; i = state().next(i))
			if(strcmp(state().getAnimation(i)->getName(), name) == 0) return i;
		return -1;
	}
};
} // namespace

TEST(Animator, BaseAnimationFadesIn) {
	Rig r;
	r.animator.setBaseAnimation("Idle");
	const int base = r.animator.getBaseChannel();
	ASSERT_GE(base, 0);
	EXPECT_EQ(r.weight(base), 0.f);
	EXPECT_EQ(r.state().getMode(base), 2);
	EXPECT_TRUE(r.state().getLoop(base));
	const float expected[] = {0.5f, 1.f, 1.f};
	for(float w : expected) {
		r.animator.update(0.15f);
		EXPECT_FLOAT_EQ(r.weight(base), w);
	}
	// Setting it again keeps the channel
	r.animator.setBaseAnimation("Idle");
	EXPECT_EQ(r.animator.getBaseChannel(), base);
	EXPECT_EQ(r.animator.getActionState(), 0);
}

TEST(Animator, ActionCrossFade) {
	Rig r;
	r.animator.setBaseAnimation("Idle");
	r.animator.update(1);
	const int base = r.animator.getBaseChannel();
	r.animator.play("Act", 1, 1, true);
	const int action = r.animator.getCurrentChannel();
	ASSERT_NE(action, base);
	EXPECT_EQ(r.weight(action), 0.f);
	EXPECT_EQ(r.animator.getActionState(), 2);
	EXPECT_TRUE(r.animator.getAction() == AnimationId("Act"));

	r.animator.update(0.1f);
	EXPECT_FLOAT_EQ(r.weight(action), 1 / 3.f);
	EXPECT_FLOAT_EQ(r.weight(base), 2 / 3.f);
	EXPECT_FLOAT_EQ(r.animator.getActionWeight(), 1 / 3.f);

	// A second action cuts in before the first is fully in
	r.animator.play("Hold", 1, 1, true);
	const int second = r.animator.getCurrentChannel();
	r.animator.update(0.1f);
	EXPECT_FLOAT_EQ(r.weight(second), 1 / 3.f);
	EXPECT_NEAR(r.weight(base) + r.weight(action) + r.weight(second), 1.f, 1e-6f);
	r.animator.update(0.1f);
	r.animator.update(0.1f);
	r.animator.update(0.1f); // three thirds add up to a hair below 1 in floats
	// At 1 the base weighs 0 but stays; the other low channel is gone
	EXPECT_EQ(r.weight(r.animator.getCurrentChannel()), 1.f);
	EXPECT_EQ(r.animator.getBaseChannel() >= 0 ? r.weight(r.animator.getBaseChannel()) : -1.f, 0.f);
	EXPECT_EQ(r.channelOf("Act"), -1);
	EXPECT_GE(r.channelOf("Idle"), 0);
	EXPECT_TRUE(r.animator.getAction() == AnimationId("Hold"));
	// Compaction keeps the low channels together
	EXPECT_LT(r.animator.getCurrentChannel(), 2);
}

TEST(Animator, ReplayingTheCurrentAnimationKeepsItsFrame) {
	Rig r;
	r.animator.play("Act", 0, 1, false);
	const int ch = r.animator.getCurrentChannel();
	r.animator.update(0.4f);
	EXPECT_FLOAT_EQ(r.state().getFrame(ch), 4);
	r.animator.play("Act", 1, 0.5f, true);
	EXPECT_EQ(r.animator.getCurrentChannel(), ch);
	EXPECT_FLOAT_EQ(r.state().getFrame(ch), 4);
	EXPECT_TRUE(r.state().getLoop(ch));
	EXPECT_EQ(r.state().getSpeed(ch), 0.5f);
	EXPECT_EQ(r.animator.getChannelInfo(ch)->endMode, 1);
	EXPECT_EQ(r.weight(ch), 1.f);
}

TEST(Animator, EndModes) {
	struct Case {
		int endMode;
		int stateAtEnd; // action state in the update that reaches the end
		float frameAfter;
		float speedAfter;
	} cases[] = {
	    {0, 3, 10, 1}, // holds the last frame
	    {2, 0, 10, 1}, // stops: the base comes back
	    {3, 2, 7.5f, -1}, {4, 2, 7.5f, -1}, {5, 2, 7.5f, -1},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.endMode);
		Rig r;
		r.animator.setBaseAnimation("Idle");
		r.animator.update(1);
		r.animator.play("Act", c.endMode, 1, true);
		const int ch = r.animator.getCurrentChannel();
		for(int i = 0; i < 4; ++i) r.animator.update(0.25f); // reaches frame 10
		EXPECT_EQ(r.animator.getActionState(), c.stateAtEnd);
		r.animator.update(0.25f);
		if(r.state().getAnimation(ch)) {
			EXPECT_FLOAT_EQ(r.state().getFrame(ch), c.frameAfter);
			EXPECT_EQ(r.state().getSpeed(ch), c.speedAfter);
		}
		if(c.endMode == 2) {
			// The base faded back in over the blend time and the action went away
			EXPECT_EQ(r.weight(r.animator.getBaseChannel()), 1.f);
			EXPECT_EQ(r.channelOf("Act"), -1);
			EXPECT_FALSE(r.animator.getAction().isValid());
			EXPECT_EQ(r.animator.getActionProgress(), 0.f);
		}
		if(c.endMode == 4 || c.endMode == 5) {
			EXPECT_EQ(r.animator.getChannelInfo(ch)->endMode, c.endMode == 4 ? 2 : 0);
			for(int i = 0; i < 3; ++i) r.animator.update(0.25f); // back at frame 0
			EXPECT_EQ(r.animator.getActionState(), c.endMode == 4 ? 0 : 3);
		}
	}
}

TEST(Animator, AnEarlierActionEndingDoesNotStopItsSuccessor) {
	// "Act" (end mode 2) reaches its end while it is still fading out under "Hold": only a
	// current action is released by its end, so "Hold" plays on.
	Rig r;
	r.animator.setBaseAnimation("Idle");
	r.animator.update(1);
	r.animator.play("Act", 2, 1, true);
	for(int i = 0; i < 3; ++i) r.animator.update(0.3f); // frame 9
	const int first = r.channelOf("Act");
	r.animator.play("Hold", 1, 1, true);
	const int second = r.animator.getCurrentChannel();
	ASSERT_NE(first, second);
	r.animator.update(0.15f);
	EXPECT_TRUE(r.state().isFinished(first));
	EXPECT_EQ(r.animator.getCurrentChannel(), second);
	EXPECT_EQ(r.animator.getActionState(), 2);
	EXPECT_TRUE(r.animator.getAction() == AnimationId("Hold"));
	EXPECT_FLOAT_EQ(r.weight(second), 0.5f);
}

TEST(Animator, NegativeSpeedStartsAtTheEnd) {
	Rig r;
	r.animator.play("Act", 2, -1, false);
	EXPECT_FLOAT_EQ(r.animator.getActionProgress(), 1.f);
	EXPECT_FLOAT_EQ(r.state().getFrame(r.animator.getCurrentChannel()), 9.f);
}

TEST(Animator, ParameterPicksAndScalesLocomotion) {
	Rig r;
	r.animator.setBaseAnimation("Idle");
	r.animator.setParameter(2);
	const int ch = r.animator.getCurrentChannel();
	ASSERT_GE(ch, 0);
	EXPECT_STREQ(r.state().getAnimation(ch)->getName(), "Slow");
	EXPECT_EQ(r.state().getSpeed(ch), 2.f); // the clip moves 1 unit a second
	EXPECT_EQ(r.animator.getActionState(), 1);
	EXPECT_EQ(r.animator.getSpeed(), 0.f); // not faded in yet
	r.animator.update(0.15f);
	EXPECT_FLOAT_EQ(r.animator.getSpeed(), 1.f);

	// An unchanged value does nothing; a faster one cross-fades to the other gait
	r.animator.setParameter(2);
	EXPECT_EQ(r.animator.getCurrentChannel(), ch);
	r.animator.setParameter(3.5f);
	const int fast = r.animator.getCurrentChannel();
	EXPECT_STREQ(r.state().getAnimation(fast)->getName(), "Fast");
	EXPECT_FLOAT_EQ(r.state().getSpeed(fast), 3.5f / 4);
	EXPECT_FLOAT_EQ(r.state().getSpeed(ch), 3.5f); // every gait follows the parameter
	// The new gait starts in step with the old one
	EXPECT_FLOAT_EQ(r.state().getProgress(fast), r.state().getProgress(ch));
	// Back to the slow gait: its channel is still there and becomes current again
	r.animator.setParameter(2);
	EXPECT_EQ(r.animator.getCurrentChannel(), ch);

	// Stopping releases the gait; after a play any value picks again
	r.animator.setParameter(0);
	EXPECT_EQ(r.animator.getCurrentChannel(), -1);
	r.animator.play("Act", 1, 1, true);
	EXPECT_EQ(r.animator.getParameter(), 0.f);
	r.animator.setParameter(2);
	EXPECT_STREQ(r.state().getAnimation(r.animator.getCurrentChannel())->getName(), "Slow");
	EXPECT_FALSE(r.animator.getAction().isValid());
	// stopAction keeps a gait current
	r.animator.stopAction();
	EXPECT_GE(r.animator.getCurrentChannel(), 0);
}

TEST(Animator, RootMotionOfAWrappingLoop) {
	Rig r;
	r.animator.setBlendTime(0.001f); // fully in at the first update
	r.animator.setParameter(1);      // "Slow" at 1 unit a second
	r.animator.setParameter(1.1f);
	ASSERT_STREQ(r.state().getAnimation(r.animator.getCurrentChannel())->getName(), "Slow");

	Rig loop;
	loop.animator.setBlendTime(0.001f);
	loop.animator.play("Loop3", 1, 1, false);
	// 1.25 s steps over a 3 s cycle: the third step wraps
	for(int i = 0; i < 5; ++i) {
		loop.animator.update(1.25f);
		const vec3& t = loop.animator.getRootMotionTranslation();
		EXPECT_NEAR(t.z, 1.25f, 1e-4f) << "step " << i;
		EXPECT_NEAR(t.x, 0, 1e-6f);
		EXPECT_NEAR(loop.animator.getRootMotionRotation().w, 1, 1e-6f);
		// The root bone stays in its rest place
		const float* root = loop.animator.getSkeleton()->getBone(0)->getAbsoluteMatrix();
		EXPECT_FLOAT_EQ(root[13], 0.5f);
		EXPECT_FLOAT_EQ(root[14], 0.f);
	}

	// Without root motion the bone itself moves and nothing is reported
	Rig plain;
	plain.animator.setModel(&plain.model, &plain.bank, false);
	plain.animator.setBlendTime(0.001f);
	plain.animator.play("Loop3", 1, 1, false);
	plain.animator.update(1.5f);
	EXPECT_TRUE(plain.animator.getRootMotionTranslation() == vec3(0, 0, 0));
	EXPECT_FLOAT_EQ(((const float*)plain.animator.getSkeleton()->getBone(0)->getAbsoluteMatrix())[14], 1.5f);
}

TEST(Animator, FigureWalksItsDistance) {
	std::unique_ptr<Model> model(readModelFile(testing_paths::data("model/figure.bm").c_str()));
	ASSERT_TRUE(model);
	AnimationBank bank("root");
	for(unsigned i = 0; i < model->getAnimationCount(); ++i) {
		Animation* a = model->getAnimation((int)i);
		const bool byParameter = strcmp(a->getName(), "Walk") == 0 || strcmp(a->getName(), "Run") == 0;
		bank.add(a->getName(), a, -1, 1, byParameter);
	}
	EXPECT_FLOAT_EQ(bank.pick("Walk", 0)->speed, tools::FigureFacts::WALK_SPEED);
	EXPECT_FLOAT_EQ(bank.pick("Run", 0)->speed, tools::FigureFacts::RUN_SPEED);

	Animator animator;
	animator.setModel(model.get(), &bank, true);
	animator.setBaseAnimation("Idle");
	animator.update(1);
	animator.setParameter(3); // the walk played at twice its speed
	float walked = 0;
	for(int i = 0; i < 120; ++i) { // two seconds: the clip wraps four times
		animator.update(1 / 60.f);
		walked += animator.getRootMotionTranslation().z;
	}
	// The fade-in takes 18 steps, weighing step k by k/18: 9.5 steps' worth of walking
	EXPECT_NEAR(walked, 3 * (120 - 18 + 9.5f) / 60, 1e-3f);

	// Climbing one tile: the one-shot clip lifts the root by its full height
	Animator climber;
	climber.setModel(model.get(), &bank, true);
	climber.setBlendTime(0.0001f);
	climber.play("Climb", 2, 1, false);
	float lifted = 0;
	while(climber.getActionState() == 2) {
		climber.update(1 / 60.f);
		lifted += climber.getRootMotionTranslation().y;
	}
	EXPECT_NEAR(lifted, tools::FigureFacts::CLIMB_HEIGHT, 1e-4f);

	// Turning: the root turns a quarter about y, reported as rotation
	Animator turner;
	turner.setModel(model.get(), &bank, true);
	turner.setBlendTime(0.0001f);
	turner.play("Turn", 0, 1, false);
	Quaternion total;
	for(int i = 0; i < 40; ++i) {
		turner.update(1 / 60.f);
		total = total * turner.getRootMotionRotation();
	}
	EXPECT_NEAR(total.w, cosf((float)M_PI / 4), 1e-4f);
	EXPECT_NEAR(fabsf(total.y), sinf((float)M_PI / 4), 1e-4f);
}

TEST(Animator, LayersAndReservedChannels) {
	Rig r;
	r.animator.setBaseAnimation("Idle");
	r.animator.play("Act", 1, 1, true);
	EXPECT_EQ(r.animator.getBaseChannel(), 0);
	EXPECT_EQ(r.animator.getCurrentChannel(), 1);
	r.animator.addLayer("Hold", 0, true);
	EXPECT_EQ(r.animator.findLayer("Hold"), 2);
	EXPECT_EQ(r.state().getMode(2), 1);
	EXPECT_EQ(r.state().getSpeed(2), 0.f);
	EXPECT_EQ(r.animator.findLayer("Act"), -1);
	EXPECT_EQ(r.animator.findLayer(AnimationId()), -1);

	// The low range is full: allocating pushes the layer up
	EXPECT_EQ(r.animator.allocateChannel(), 2);
	EXPECT_EQ(r.animator.getReservedChannels(), 3);
	EXPECT_EQ(r.animator.findLayer("Hold"), 3);
	EXPECT_STREQ(r.state().getAnimation(3)->getName(), "Hold");

	// Layers fade in over the blend time and out after a stop
	r.animator.update(0.15f);
	EXPECT_FLOAT_EQ(r.weight(3), 0.5f);
	r.animator.update(0.15f);
	EXPECT_FLOAT_EQ(r.weight(3), 1.f);
	r.animator.stopLayer("Hold", true);
	EXPECT_EQ(r.animator.getChannelInfo(3)->state, 5);
	r.animator.update(0.15f);
	EXPECT_FLOAT_EQ(r.weight(3), 0.5f);
	r.animator.update(0.15f);
	EXPECT_EQ(r.state().getAnimation(3), nullptr);
	EXPECT_EQ(r.animator.findLayer("Hold"), -1);

	// A held layer on a channel above the reserved range
	r.animator.playOnChannel("Act", 1, 0.5f, 0.7f, true);
	const int held = r.animator.getReservedChannels() + 1;
	EXPECT_EQ(r.state().getMode(held), 2);
	EXPECT_FLOAT_EQ(r.state().getFrame(held), 4.5f);
	EXPECT_FLOAT_EQ(r.weight(held), 0.7f);
	EXPECT_EQ(r.animator.getChannelInfo(held)->state, 3);
	r.animator.playOnChannel("Act", 1, 1, 0.2f, true); // in use: progress and weight only
	EXPECT_FLOAT_EQ(r.state().getFrame(held), 9);
	EXPECT_FLOAT_EQ(r.weight(held), 0.2f);
	r.animator.stopLayers(false);
	EXPECT_EQ(r.weight(held), 0.f);
	r.animator.update(0.1f);
	EXPECT_EQ(r.state().getAnimation(held), nullptr);
}

TEST(Animator, ReservedRangeShrinksAndGrows) {
	Rig r;
	r.animator.setBaseAnimation("Idle");
	r.animator.addLayer("Act", 1, false);
	r.animator.addLayer("Hold", 1, false);
	// The first layer landed below the reserved count, which came down to it
	EXPECT_EQ(r.animator.getReservedChannels(), 1);
	EXPECT_EQ(r.animator.findLayer("Act"), 1);
	EXPECT_EQ(r.animator.findLayer("Hold"), 2);
	r.animator.setReservedChannels(4);
	EXPECT_EQ(r.animator.findLayer("Act"), 4);
	EXPECT_EQ(r.animator.findLayer("Hold"), 5);
	EXPECT_STREQ(r.state().getAnimation(5)->getName(), "Hold");
	r.animator.setReservedChannels(2);
	EXPECT_EQ(r.animator.findLayer("Act"), 2);
	EXPECT_EQ(r.animator.findLayer("Hold"), 3);
	EXPECT_EQ(r.animator.getBaseChannel(), 0);
	r.animator.stopAll();
	EXPECT_EQ(r.animator.findLayer("Act"), -1);
	EXPECT_EQ(r.weight(0), 1.f);
	EXPECT_EQ(r.state().next(0), -1);
}

TEST(Animator, WithoutSkeletonEveryCallIsIgnored) {
	Model empty;
	AnimationBank bank("root");
	Animation a;
	bank.add("Walk", &a, -1, 1, true);
	Animator animator;
	animator.setModel(&empty, &bank, true);
	EXPECT_EQ(animator.getSkeleton(), nullptr);
	animator.setBaseAnimation("Walk");
	animator.setParameter(2);
	animator.play("Walk", 1, 1, true);
	animator.addLayer("Walk", 1, true);
	animator.playOnChannel("Walk", 0, 0, 1, false);
	animator.update(0.1f);
	animator.stopAll();
	EXPECT_EQ(animator.getActionState(), 0);
	EXPECT_EQ(animator.getSpeed(), 0.f);
	EXPECT_EQ(animator.allocateChannel(), 0);
}

TEST(Animator, MissingAnimations) {
	Rig r;
	r.animator.play("Act", 1, 1, false);
	testing::internal::CaptureStdout();
	r.animator.play("NoSuchClip", 1, 1, true);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Missing animation NoSuchClip\n");
	EXPECT_EQ(r.animator.getActionState(), 0); // the action was stopped
	testing::internal::CaptureStdout();
	r.animator.play(AnimationId(), 1, 1, true);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	r.animator.setBaseAnimation("NoSuchClip");
	EXPECT_EQ(r.animator.getBaseChannel(), -1);
}

// A deferred pose is the pose the update would have made, whenever it is looked at: the
// same calls drive an animator that poses at once and one that defers, and after each
// step the deferred skeleton is read the way a drawable reads it (its skin matrices through
// the skeleton it holds) and compared bit for bit. Between the update and that read some
// steps change the channels, as the job logic of other workers does before anything is
// drawn: those changes must not show before the next update.
TEST(Animator, DeferredPoseEqualsThePoseOfTheUpdate) {
	using Call = void (*)(Animator&);
	struct Step {
		Call before; // ahead of the update
		float seconds;
		Call after; // between the update and the read
		bool read;  // the deferred skeleton is looked at after this step
	};
	const Call none = [](Animator&) {};
	struct Case {
		const char* what;
		std::vector<Step> steps;
	} cases[] = {
	    {"base fading in, read every step",
	     {{[](Animator& a) { a.setBaseAnimation("Idle"); }, 0.1f, none, true},
	      {none, 0.1f, none, true},
	      {none, 0.25f, none, true}}},
	    {"action without fade played after the update and before the read",
	     {{[](Animator& a) { a.setBaseAnimation("Idle"); }, 1, none, true},
	      {none, 0.1f, [](Animator& a) { a.play("Lean", Animator::END_STOP, 1, false); }, true},
	      {none, 0.3f, none, true},
	      {none, 0.8f, none, true}}},
	    {"several updates unread, then a fade-in cut short and read",
	     {{[](Animator& a) { a.setBaseAnimation("Idle"); }, 0.2f, none, false},
	      {[](Animator& a) { a.play("Act", Animator::END_LOOP, 1, true); }, 0.1f, none, false},
	      {none, 0.1f, [](Animator& a) { a.play("Lean", Animator::END_HOLD, -1, false); }, false},
	      {none, 0.1f, none, true},
	      {none, 0.4f, none, true}}},
	    {"walking: the gait changes between update and read, then stops",
	     {{[](Animator& a) { a.setParameter(1); }, 0.2f, [](Animator& a) { a.setParameter(4); }, true},
	      {none, 0.2f, [](Animator& a) { a.setParameter(0); }, true},
	      {none, 0.5f, none, true}}},
	    {"layers held, faded and stopped at once",
	     {{[](Animator& a) { a.setBaseAnimation("Idle"); }, 1, [](Animator& a) { a.addLayer("Lean", 0, false); }, true},
	      {[](Animator& a) { a.addLayer("Hold", Animator::END_HOLD, true); }, 0.1f,
	       [](Animator& a) { a.playOnChannel("Lean", 1, 0.5f, 0.75f, false); }, true},
	      {none, 0.1f, [](Animator& a) { a.stopLayers(false); }, true},
	      {none, 0.1f, [](Animator& a) { a.setActionProgress(0.5f); }, true},
	      {[](Animator& a) { a.play("Lean", Animator::END_LOOP, 1, true); }, 0.2f, [](Animator& a) { a.stopAll(); },
	       true},
	      {none, 0.2f, none, true}}},
	};
	// "Lean" holds the body aside and turned from its first frame on, so that a channel
	// added after the update would show at once
	auto addLean = [](Rig& r) {
		Animation* a = Rig::clip("Lean", 10, "body", vec3(0.3f, 0.2f, 0));
		a->setPositionKey(0, 0, vec3(0.3f, 0.2f, 0));
		a->setRotationKey(0, 0, Quaternion(vec3(0, 0, 1), 0.4f));
		a->setRotationKey(0, 10, Quaternion(vec3(0, 0, 1), 0.4f));
		r.model.addAnimation(a);
		r.bank.add("Lean", a, -1, 1, false);
	};
	for(const Case& c : cases) {
		Rig eager, deferred;
		addLean(eager);
		addLean(deferred);
		deferred.animator.setDeferredPose(true);
		Skeleton* held = deferred.animator.getSkeleton(); // as a drawable holds it
		int step = 0;
		for(const Step& s : c.steps) {
			s.before(eager.animator);
			s.before(deferred.animator);
			eager.animator.update(s.seconds);
			deferred.animator.update(s.seconds);
			EXPECT_TRUE(deferred.animator.isPosePending()) << c.what << ", step " << step;
			EXPECT_FALSE(eager.animator.isPosePending());
			// What the object takes from the update does not wait for the pose
			const vec3& te = eager.animator.getRootMotionTranslation();
			const vec3& td = deferred.animator.getRootMotionTranslation();
			EXPECT_TRUE(te.x == td.x && te.y == td.y && te.z == td.z) << c.what << ", step " << step;
			EXPECT_EQ(eager.animator.getActionState(), deferred.animator.getActionState()) << c.what;
			EXPECT_EQ(eager.animator.getActionProgress(), deferred.animator.getActionProgress()) << c.what;
			// Read the eager pose now, before its own channels change
			const Skeleton& e = *eager.animator.getSkeleton();
			std::vector<Matrix> expected(e.getSkinMatrices(), e.getSkinMatrices() + e.getBoneCount());
			for(int b = 0; b < e.getBoneCount(); ++b) expected.push_back(e.getBone(b)->getAbsoluteMatrix());
			s.after(eager.animator);
			s.after(deferred.animator);
			if(s.read) {
				const Matrix* skin = held->getSkinMatrices();
				EXPECT_FALSE(deferred.animator.isPosePending());
				for(int b = 0; b < held->getBoneCount(); ++b) {
					EXPECT_EQ(0, memcmp(&skin[b], &expected[b], sizeof(Matrix)))
					    << c.what << ", step " << step << ", skin matrix " << b;
					EXPECT_EQ(0, memcmp(&held->getBone(b)->getAbsoluteMatrix(), &expected[e.getBoneCount() + b],
					                    sizeof(Matrix)))
					    << c.what << ", step " << step << ", bone " << b;
				}
			}
			++step;
		}
	}
}

// Until something looks at it, a deferred update leaves the bones where they were
TEST(Animator, DeferredPoseWaitsUntilLookedAt) {
	Rig r;
	r.animator.setDeferredPose(true);
	r.animator.setBaseAnimation("Act");
	Skeleton* held = r.animator.getSkeleton();
	const Matrix before = held->getBone(1)->getAbsoluteMatrix();
	r.animator.update(0.5f); // half way through the clip, faded in
	EXPECT_TRUE(r.animator.isPosePending());
	EXPECT_EQ(0, memcmp(&before, &held->getBone(1)->getAbsoluteMatrix(), sizeof(Matrix))) << "not posed yet";
	r.animator.getSkeleton();
	EXPECT_FALSE(r.animator.isPosePending());
	EXPECT_NE(0, memcmp(&before, &held->getBone(1)->getAbsoluteMatrix(), sizeof(Matrix))) << "posed when asked";
	// Turning deferral off poses what is pending and every later update poses at once
	r.animator.update(0.1f);
	r.animator.setDeferredPose(false);
	EXPECT_FALSE(r.animator.isPosePending());
	r.animator.update(0.1f);
	EXPECT_FALSE(r.animator.isPosePending());
}
