// The worker's model and clips in data/, read through the engine and animated the way a
// worker animates them: its traversal steps must carry it exactly onto the target tile.
#include "src/model/animation.h"
#include "src/model/animationbank.h"
#include "src/model/animator.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/modelreader.h"
#include "src/model/skeleton.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace base::bmodel;

namespace {
// The two facings differ only in the sign of their first component; the traversal test turns the
// sign of w into the direction x should end up in.
const Quaternion FACE_PLUS_X(0.707107f, 0, 0.707107f, 0);
const Quaternion FACE_MINUS_X(-0.707107f, 0, 0.707107f, 0);

std::unique_ptr<Model> readData(const char* name) {
	// Anything the reader prints fails the test with the file's name. A null model is returned as
	// it is, and the callers assert on it.
	testing::internal::CaptureStdout();
	std::unique_ptr<Model> model(readModelFile(testing_paths::source(std::string("data/") + name).c_str()));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
	return model;
}

// A worker's animator: the character model's own clips, then the shared ones with "Jog"
// speed-driven, resting in "SitFloor"
struct Worker {
	// Each Worker reads both files afresh, so every test case starts from its own models and its
	// own animator.
	std::unique_ptr<Model> character = readData("character.bm");
	std::unique_ptr<Model> animations = readData("animations.bm");
	AnimationBank bank{"root"};
	Animator animator;
	vec3 position;
	Quaternion orientation = FACE_PLUS_X;

	Worker() {
		// The character's own clips go into the bank before setModel and the shared clips after
		// it; only "Jog" is added with the last flag set. If either file failed to load, the
		// animator is left unset, which is why the tests assert the models first.
		if(!character || !animations) return;
		for(unsigned i = 0; i < character->getAnimationCount(); ++i) {
			Animation* a = character->getAnimation((int)i);
			bank.add(AnimationId(a->getName()), a, -1, 1.f, false);
		}
		animator.setModel(character.get(), &bank, true);
		for(unsigned i = 0; i < animations->getAnimationCount(); ++i) {
			Animation* a = animations->getAnimation((int)i);
			bank.add(AnimationId(a->getName()), a, -1, 1.f, std::string(a->getName()) == "Jog");
		}
		animator.setBaseAnimation(AnimationId("SitFloor"));
		// One update of a full second runs before any step, so every test starts from an animator
		// that has already been updated once.
		animator.update(1.f, true);
	}

	void step(float dt) {
		// The root motion translation is rotated by the orientation from before this step, and
		// only then is the step's rotation applied, so a turning clip moves along its old heading
		// first.
		animator.update(dt, true);
		position += orientation * animator.getRootMotionTranslation();
		orientation = orientation * animator.getRootMotionRotation();
	}

	bool acting() const { return animator.getActionState() == 2; }
};

// Frame times at 60, 30 and 20 frames a second, so end positions must not depend on step size.
const float STEPS[] = {1 / 60.f, 1 / 30.f, 3 / 60.f};
} // namespace

TEST(ContentModels, WorkerHasTheBonesAndSkinTheGameNeeds) {
	Worker w;
	ASSERT_TRUE(w.character && w.animations);
	const Skeleton* skeleton = w.character->getSkeleton();
	ASSERT_TRUE(skeleton);
	for(const char* bone : {"root", "prop_back1", "prop_hand"}) EXPECT_GE(skeleton->getBoneIndex(bone), 0) << bone;
	ASSERT_GT(w.character->getMeshCount(), 0);
	for(int i = 0; i < w.character->getMeshCount(); ++i) {
		// Four weights select the skinned default material
		EXPECT_EQ(w.character->getMesh(i)->getWeightsPerVertex(), 4) << w.character->getMeshName(i);
		EXPECT_GT(w.character->getMesh(i)->getSkinGroupCount(), 0);
	}
	for(const char* name : {"Jog", "SitFloor", "Dig", "pickup"}) EXPECT_TRUE(w.animations->getAnimation(name)) << name;
}

TEST(ContentModels, TraversalStepsEndExactlyOnTheirTile) {
	// w and h are the columns and rows the step must cover. Each move runs at three step sizes and
	// two facings, 84 runs in all.
	const struct {
		const char* name;
		int w, h;
	} moves[] = {
	    {"MoveU1", 1, 1},   {"MoveU2", 1, 2},    {"MoveU3", 1, 3},    {"MoveD1", 1, -1},  {"MoveD2", 1, -2},
	    {"MoveD3", 1, -3},  {"MoveR2", 2, 0},    {"MoveR3", 3, 0},    {"MoveR2U1", 2, 1}, {"MoveR2D1", 2, -1},
	    {"MoveR3U1", 3, 1}, {"MoveR3D1", 3, -1}, {"MoveR2D2", 2, -2}, {"MoveR2U2", 2, 2},
	};
	for(const auto& m : moves) {
		for(float dt : STEPS) {
			for(const Quaternion& facing : {FACE_PLUS_X, FACE_MINUS_X}) {
				SCOPED_TRACE(std::string(m.name) + " dt " + std::to_string(dt));
				Worker w;
				ASSERT_TRUE(w.animations && w.animations->getAnimation(m.name));
				w.orientation = facing;
				// Walking up to the step, as a worker does before it starts one
				w.animator.setParameter(3.f);
				for(int i = 0; i < 20; ++i) w.step(dt);
				w.position = vec3();
				w.animator.setBlendTime(0.1f);
				w.animator.stopAction();
				w.animator.play(AnimationId(m.name), Animator::END_STOP, 1.f, false);
				int updates = 0;
				// Steps until the action ends, capped at 1000 updates so a clip that never ends
				// cannot hang the test.
				do {
					w.step(dt);
				} while(w.acting() && ++updates < 1000);
				// The base animation fading back in must not move it either
				for(int i = 0; i < 10; ++i) w.step(dt);
				// Facing -x mirrors the expected x but not y. A dot product near 1 means the clip
				// left the heading unchanged.
				const float direction = facing.w > 0 ? 1.f : -1.f;
				EXPECT_NEAR(w.position.x, direction * m.w, 1e-4f);
				EXPECT_NEAR(w.position.y, (float)m.h, 1e-4f);
				EXPECT_NEAR(w.position.z, 0.f, 1e-4f);
				EXPECT_NEAR(w.orientation.dot(facing), 1.f, 1e-6f);
			}
		}
	}
}

TEST(ContentModels, JogMovesAtTheWalkingSpeed) {
	Worker w;
	ASSERT_TRUE(w.animations);
	w.animator.setParameter(3.f);
	// At parameter 3 for two seconds, 120 steps of 1/60 s must cover 6 units, which is 3 a second.
	for(int i = 0; i < 60; ++i) w.step(1 / 60.f); // past the fade-in
	w.position = vec3();
	for(int i = 0; i < 120; ++i) w.step(1 / 60.f);
	EXPECT_NEAR(w.position.x, 6.f, 1e-3f);
	EXPECT_NEAR(w.position.y, 0.f, 1e-4f);
}

TEST(ContentModels, PickupPassesItsMiddleAndEnds) {
	for(float dt : STEPS) {
		Worker w;
		ASSERT_TRUE(w.animations);
		w.animator.play(AnimationId("pickup"), Animator::END_STOP, 1.f, false);
		float progress = 0;
		int updates = 0;
		do {
			w.step(dt);
			// Only progress seen while the action runs counts. It must pass the middle (0.5), the
			// state must then drop to 0, and pickup must not move the worker.
			if(w.acting()) progress = std::max(progress, w.animator.getActionProgress());
		} while(w.acting() && ++updates < 1000);
		EXPECT_GT(progress, 0.5f) << dt;
		EXPECT_EQ(w.animator.getActionState(), 0) << dt;
		EXPECT_NEAR(w.position.length(), 0.f, 1e-6f);
	}
}

TEST(ContentModels, DigLoopsAndPassesItsMiddleEveryLoop) {
	Worker w;
	ASSERT_TRUE(w.animations);
	w.animator.play(AnimationId("Dig"), Animator::END_LOOP, 1.f, false);
	// Counted the way a dig counts its half swings
	int swings = 0;
	for(int i = 0; i < 600; ++i) {
		w.step(1 / 60.f);
		ASSERT_TRUE(w.acting());
		// swings is bumped whenever its parity disagrees with being past the middle, so each loop
		// adds two: one on crossing 0.5 and one on wrapping back. 600 steps of 1/60 s make ten
		// loops, about 20 counts; requiring at least 18 leaves room at the edges.
		const bool odd = swings & 1, past = w.animator.getActionProgress() > 0.5f;
		if(odd != past) ++swings;
	}
	// Ten seconds of a one-second loop
	EXPECT_GE(swings, 18);
	EXPECT_NEAR(w.position.length(), 0.f, 1e-6f);
}
