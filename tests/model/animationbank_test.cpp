/*
 * Tests AnimationBank, which files clips under names with a flag mask and a weight, and measures
 * the root bone's motion when a clip is added. pick draws an entry for a name at random, by
 * weight, among those with the requested flag bit. pickByParameter takes the entry with the
 * nearest speed, and isStraightMotion classifies a clip's root path.
 */
#include "src/model/animationbank.h"
#include "base/src/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace base::bmodel;

namespace {
// A clip whose root moves from start to end over length frames
Animation* moving(const char* root, int length, float rate, const vec3& start, const vec3& end) {
	// Two position keys, at frame 0 and at length, on one track named by root; the caller owns the
	// result.
	Animation* a = new Animation();
	a->setRate(rate);
	const int t = a->addTrack(root);
	a->setPositionKey(t, 0, start);
	a->setPositionKey(t, length, end);
	return a;
}
} // namespace

// 30 frames at rate 10 last 3 seconds, during which the root moves 3 units, so the speed is 1. The
// root turns about y from 0.2 to 0.5, so rootRotation is a 0.3 turn, and the start rotation's y is
// sin(0.1), from half of the 0.2 angle.
TEST(AnimationBank, MeasuresRootMotion) {
	AnimationBank bank("root");
	std::unique_ptr<Animation> walk(moving("root", 30, 10, vec3(0, 0, 0), vec3(0, 0, 3)));
	const int t = walk->getTrackIndex("root");
	walk->setRotationKey(t, 0, Quaternion(vec3(0, 1, 0), 0.2f));
	walk->setRotationKey(t, 30, Quaternion(vec3(0, 1, 0), 0.5f));
	bank.add("Walk", walk.get(), -1, 1, true);
	const AnimationBank::Entry* e = bank.pick("Walk", 0);
	ASSERT_NE(e, nullptr);
	EXPECT_FLOAT_EQ(e->speed, 1.f); // 3 units over 3 seconds
	EXPECT_TRUE(e->rootTranslation == vec3(0, 0, 3));
	const Quaternion expected(vec3(0, 1, 0), 0.3f);
	EXPECT_NEAR(e->rootRotation.w, expected.w, 1e-5f);
	EXPECT_NEAR(e->rootRotation.y, expected.y, 1e-5f);
	EXPECT_NEAR(e->rootStartRotation.y, sinf(0.1f), 1e-5f);
	EXPECT_EQ(e->id, AnimationId("Walk"));

	// No track for the root bone, a zero-length clip, or a bank without a root name: nothing measured
	std::unique_ptr<Animation> other(moving("hand", 30, 10, vec3(0, 0, 0), vec3(0, 0, 3)));
	std::unique_ptr<Animation> still(moving("root", 0, 10, vec3(0, 0, 5), vec3(0, 0, 5)));
	bank.add("Other", other.get(), -1, 1, true);
	bank.add("Still", still.get(), -1, 1, false);
	EXPECT_EQ(bank.pick("Other", 0)->speed, 0.f);
	EXPECT_TRUE(bank.pick("Other", 0)->rootTranslation == vec3(0, 0, 0));
	EXPECT_TRUE(bank.pick("Still", 0)->rootStartPosition == vec3(0, 0, 0));
	AnimationBank nameless(nullptr);
	nameless.add("Walk", walk.get(), -1, 1, false);
	EXPECT_EQ(nameless.getRootBone(), nullptr);
	EXPECT_EQ(nameless.pick("Walk", 0)->speed, 0.f);
	// The parameter-driven entry without motion sorts first
	EXPECT_EQ(bank.pickByParameter(0.1f, 0)->animation, other.get());

	bank.add("Nothing", nullptr, -1, 1, true); // ignored
	EXPECT_EQ(bank.pick("Nothing", 0), nullptr);
	EXPECT_EQ(bank.pick(AnimationId(), 0), nullptr);
}

TEST(AnimationBank, PickByIdAndFlag) {
	Animation a, b, c;
	AnimationBank bank("root");
	bank.add("Single", &a, 1 << 3, 1, false);
	// The flag argument is a bit index, so 3 and 35 select the same bit of the mask 1 << 3, while
	// bit 0 finds no entry.
	EXPECT_EQ(bank.pick("Single", 3), bank.pick("Single", 35)); // bits wrap at 32
	EXPECT_NE(bank.pick("Single", 3), nullptr);
	EXPECT_EQ(bank.pick("Single", 0), nullptr); // one entry without the bit
	EXPECT_EQ(bank.pick("Unknown", 0), nullptr);

	bank.add("Zero", &a, -1, 0, false);
	bank.add("Zero", &b, -1, 0, false);
	EXPECT_EQ(bank.pick("Zero", 0), nullptr); // masked weights sum to 0

	// For bit 1, only the masks of 2 qualify: b with weight 1 and c with weight 0, so every draw
	// is b.
	bank.add("Masked", &a, 1, 5, false);
	bank.add("Masked", &b, 2, 1, false);
	bank.add("Masked", &c, 2, 0, false);
	for(int i = 0; i < 50; ++i) EXPECT_EQ(bank.pick("Masked", 1)->animation, &b);
}

TEST(AnimationBank, WeightedPickFollowsTheWeights) {
	Animation light, heavy;
	AnimationBank bank("root");
	bank.add("Swing", &light, -1, 1, false);
	bank.add("Swing", &heavy, -1, 3, false);
	// Seeding makes the draws repeatable. Weights of 1 and 3 should pick heavy 3 / 4 = 0.75 of the
	// time.
	base::srand(12345);
	int heavyCount = 0;
	const int draws = 4000;
	for(int i = 0; i < draws; ++i) {
		const AnimationBank::Entry* e = bank.pick("Swing", 0);
		ASSERT_NE(e, nullptr);
		heavyCount += e->animation == &heavy;
	}
	EXPECT_NEAR(heavyCount / (double)draws, 0.75, 0.03);
}

// Each clip moves s units in one second, so the speeds are 4, 1 and 2. A parameter exactly between
// two speeds takes the faster one (1.5 gives 2, 3 gives 4), values beyond the ends take the
// nearest end, and 0 picks nothing.
TEST(AnimationBank, PickByParameterTakesTheNearestSpeed) {
	std::vector<std::unique_ptr<Animation>> clips;
	AnimationBank bank("root");
	const float speeds[] = {4, 1, 2}; // added out of order: the list is sorted by speed
	for(float s : speeds) {
		clips.emplace_back(moving("root", 10, 10, vec3(0, 0, 0), vec3(0, 0, s)));
		bank.add("Move", clips.back().get(), -1, 1, true);
	}
	struct Case {
		float speed;
		float picked; // 0: nothing
	} cases[] = {{1.4f, 1}, {1.5f, 2}, {3, 4}, {10, 4}, {-5, 1}, {0, 0}, {2.9f, 2}};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.speed);
		const AnimationBank::Entry* e = bank.pickByParameter(c.speed, 0);
		if(c.picked == 0) {
			EXPECT_EQ(e, nullptr);
			continue;
		}
		ASSERT_NE(e, nullptr);
		EXPECT_FLOAT_EQ(e->speed, c.picked);
	}

	// Entries without the flag bit are passed over
	AnimationBank masked("root");
	masked.add("Slow", clips[1].get(), 1, 1, true);
	masked.add("Mid", clips[2].get(), 2, 1, true);
	masked.add("Fast", clips[0].get(), 1, 1, true);
	// With flag bit 0 only Slow (1) and Fast (4) qualify. 2.1 is 1.1 from 1 and 1.9 from 4, so
	// Slow wins; 2.6 is 1.6 and 1.4 away, so Fast wins. Bit 1 leaves only Mid, and bit 2 leaves
	// nothing.
	EXPECT_FLOAT_EQ(masked.pickByParameter(2.1f, 0)->speed, 1.f);
	EXPECT_FLOAT_EQ(masked.pickByParameter(2.6f, 0)->speed, 4.f);
	EXPECT_FLOAT_EQ(masked.pickByParameter(9, 1)->speed, 2.f);
	EXPECT_EQ(masked.pickByParameter(9, 2), nullptr);
	AnimationBank empty("root");
	EXPECT_EQ(empty.pickByParameter(1, 0), nullptr);
}

TEST(AnimationBank, StraightMotion) {
	AnimationBank bank("root");
	struct Case {
		vec3 end;
		float turn;
		bool straight;
	} cases[] = {
	    {vec3(0, 0, 2), 0, true},  {vec3(0, 1, 0), 0, true},     {vec3(1, 0, 2), 0, false},
	    {vec3(0, 0, 0), 0, false}, {vec3(0, 0, 2), 0.5f, false},
	};
	for(const Case& c : cases) {
		std::unique_ptr<Animation> a(moving("root", 10, 10, vec3(0, 0, 0), c.end));
		const int t = a->getTrackIndex("root");
		a->setRotationKey(t, 0, Quaternion());
		a->setRotationKey(t, 10, Quaternion(vec3(0, 1, 0), c.turn));
		EXPECT_EQ(bank.isStraightMotion(a.get()), c.straight);
	}
	std::unique_ptr<Animation> noRoot(moving("hand", 10, 10, vec3(0, 0, 0), vec3(0, 0, 1)));
	EXPECT_FALSE(bank.isStraightMotion(noRoot.get()));
	EXPECT_FALSE(bank.isStraightMotion(nullptr));
}
