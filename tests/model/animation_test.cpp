/*
 * Checks keyframed animations: key insertion and track length, sampling with search hints and
 * defaults, and quaternion slerp with vector lerp. It also covers the animation name registry and
 * AnimationId, bone-to-track maps shared per rest pose, range extraction, loop matching and track
 * name length.
 */
#include "src/model/animation.h"
#include "src/model/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace base::bmodel;

// Keys inserted at 10, 0 and 5 end up ordered 0, 5, 10. Setting frame 5 again replaces its value,
// and the length follows the last key frame of any kind.
TEST(Animation, KeysStaySortedAndSetTheLength) {
	Animation a;
	const int t = a.addTrack("arm");
	a.setRotationKey(t, 10, Quaternion(1, 0, 0, 0));
	a.setRotationKey(t, 0, Quaternion(0, 1, 0, 0));
	a.setRotationKey(t, 5, Quaternion(0, 0, 1, 0));
	a.setRotationKey(t, 5, Quaternion(0, 0, 0, 1)); // replaces
	const Animation::Track* track = a.getTrack(t);
	ASSERT_EQ(track->rotation.size(), 3u);
	const int frames[] = {0, 5, 10};
	for(int i = 0; i < 3; ++i) EXPECT_EQ(track->rotation[i].frame, frames[i]);
	EXPECT_EQ(track->rotation[1].value.z, 1.f);
	EXPECT_EQ(a.getLength(), 10);

	a.setPositionKey(t, 12, vec3(1, 2, 3));
	EXPECT_EQ(a.getLength(), 12);
	EXPECT_TRUE(a.removePositionKey(t, 12));
	EXPECT_FALSE(a.removePositionKey(t, 12));
	EXPECT_FALSE(a.removeScaleKey(7, 0)); // no such track
	EXPECT_EQ(a.getLength(), 12);         // removing never shortens
}

// Keys at frames 0, 5 and 10 hold x equal to the frame, and outside them x is held at the end
// keys. A search returns the index of the first key after the frame: 2.5 gives 1, 5 gives 2, 10
// gives 3 and -1 gives 0. A hint that still fits, such as 2 for frame 7, is returned as is.
TEST(Animation, SamplePositionsWithHints) {
	Animation a;
	const int t = a.addTrack("root");
	a.setPositionKey(t, 0, vec3(0, 0, 0));
	a.setPositionKey(t, 5, vec3(5, 0, 0));
	a.setPositionKey(t, 10, vec3(10, 0, 0));
	struct Case {
		float frame;
		int hint;
		float x;
		int result;
	} cases[] = {
	    {2.5f, 0, 2.5f, 1}, {12, 0, 10, 3}, {-1, 0, 0, 0}, {7, 2, 7, 2}, // hint 2 stands
	    {7, 1, 7, 2},                                                    // stale hint: searched
	    {7, 9, 7, 2},                                                    // out of range: searched
	    {5, 0, 5, 2},       {10, 2, 10, 2},                              // the hint stands at the last key: t = 1
	    {10, 0, 10, 3},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.frame);
		vec3 p(-9, -9, -9);
		EXPECT_EQ(a.samplePosition(t, c.frame, c.hint, &p), c.result);
		EXPECT_FLOAT_EQ(p.x, c.x);
	}
	// Kinds without keys give their defaults
	Quaternion r(0, 0, 0, 0);
	vec3 s;
	EXPECT_EQ(a.sampleRotation(t, 3, 0, &r), 0);
	EXPECT_EQ(r.w, 1.f);
	a.sampleScale(t, 3, 0, &s);
	EXPECT_TRUE(s == vec3(1, 1, 1));
	// One key holds everywhere
	a.setScaleKey(t, 4, vec3(2, 2, 2));
	a.sampleScale(t, 100, 0, &s);
	EXPECT_TRUE(s == vec3(2, 2, 2));
}

// Halfway between two perpendicular unit quaternions, both components are sqrt(0.5), about 0.7071.
// lerp adds t of the difference: 0 + 4 * 0.25 = 1, 10 - 10 * 0.25 = 7.5 and -2 + 4 * 0.25 = -1.
TEST(Animation, Slerp) {
	struct Case {
		Quaternion a, b;
		float t;
		Quaternion expected;
	} cases[] = {
	    {Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0), 0.5f, Quaternion(0.70710677f, 0.70710677f, 0, 0)},
	    {Quaternion(1, 0, 0, 0), Quaternion(0, 0, 1, 0), 0.f, Quaternion(1, 0, 0, 0)},
	    {Quaternion(1, 0, 0, 0), Quaternion(0, 0, 1, 0), 1.f, Quaternion(0, 0, 1, 0)},
	    // Equal rotations: linear weights, no division by a vanishing sine
	    {Quaternion(0, 0, 1, 0), Quaternion(0, 0, 1, 0), 0.3f, Quaternion(0, 0, 1, 0)},
	    // No sign flip for a negative dot product: the long way round
	    {Quaternion(1, 0, 0, 0), Quaternion(-1, 0, 0, 0), 0.5f, Quaternion(0, 0, 0, 0)},
	};
	for(const Case& c : cases) {
		Quaternion out;
		slerp(out, c.a, c.b, c.t);
		EXPECT_NEAR(out.w, c.expected.w, 1e-5f);
		EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
		EXPECT_NEAR(out.y, c.expected.y, 1e-5f);
		EXPECT_NEAR(out.z, c.expected.z, 1e-5f);
	}
	vec3 v;
	lerp(v, vec3(0, 10, -2), vec3(4, 0, 2), 0.25f);
	EXPECT_TRUE(v == vec3(1, 7.5f, -1));
}

// Registering a name again returns the same index, which is only checked to be non-negative. Empty
// and null names give -1, and an AnimationId is invalid when built from an empty name, from -1 or
// from nothing.
TEST(AnimationNames, RegistryAndIds) {
	const int walk = registerAnimationName("Walk");
	EXPECT_GE(walk, 0);
	EXPECT_EQ(registerAnimationName("Walk"), walk);
	EXPECT_EQ(registerAnimationName(""), -1);
	EXPECT_EQ(registerAnimationName(nullptr), -1);
	EXPECT_STREQ(getAnimationName(walk), "Walk");
	EXPECT_EQ(getAnimationName((unsigned)-1), nullptr);

	const AnimationId id("Walk"), other("Run"), none(""), raw(-1);
	EXPECT_TRUE(id.isValid());
	EXPECT_EQ(id.getIndex(), (unsigned)walk);
	EXPECT_TRUE(id == AnimationId("Walk"));
	EXPECT_FALSE(id == other);
	EXPECT_STREQ(other.getName(), "Run");
	EXPECT_FALSE(none.isValid());
	EXPECT_FALSE(raw.isValid());
	EXPECT_EQ(none.getName(), nullptr);
	EXPECT_FALSE(AnimationId().isValid());
}

// Bones root, arm and leg are indices 0, 1 and 2, and tracks leg and root are 0 and 1. The map is
// indexed by bone, so it reads 1, -1 (there is no arm track), 0.
TEST(Animation, BoneMapsPerSkeletonFamily) {
	Skeleton skeleton;
	Bone* root = skeleton.addBone(nullptr, "root", nullptr, 1);
	skeleton.addBone(root, "arm", nullptr, 1);
	skeleton.addBone(root, "leg", nullptr, 1);
	skeleton.storeRestPose();

	Animation a;
	a.addTrack("leg");
	a.addTrack("root");
	const int* map = a.getBoneMap(&skeleton);
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(map[0], 1);
	EXPECT_EQ(map[1], -1);
	EXPECT_EQ(map[2], 0);

	// Copies share the rest pose and so the map, even after the original is gone
	Skeleton* original = new Skeleton(skeleton);
	Skeleton copy(*original);
	delete original;
	EXPECT_EQ(a.getBoneMap(&copy), map);

	// A skeleton with a rest pose of its own gets a map of its own
	Skeleton other;
	other.addBone(nullptr, "root", nullptr, 1);
	other.storeRestPose();
	const int* otherMap = a.getBoneMap(&other);
	EXPECT_NE(otherMap, map);
	EXPECT_EQ(otherMap[0], 1);
}

// Track i is named bone(299 - i), so bone b maps to track 299 - b: 0 to 299, 170 to 129 and 299 to
// 0.
TEST(Animation, BoneMapsHoldManyTracks) {
	Skeleton skeleton;
	Animation a;
	for(int i = 0; i < 300; ++i) {
		const std::string name = "bone" + std::to_string(i);
		skeleton.addBone(nullptr, name.c_str(), nullptr, 1);
		a.addTrack(("bone" + std::to_string(299 - i)).c_str());
	}
	skeleton.storeRestPose();
	const int* map = a.getBoneMap(&skeleton);
	EXPECT_EQ(map[0], 299);
	EXPECT_EQ(map[170], 129);
	EXPECT_EQ(map[299], 0);
}

// Extracting frames 5 to 10 gives length 5, and the position keys at 6, 8 and 10 shift to 1, 3 and
// 5. Scale has keys only at 0 and 20, so a single key at frame 0 holds the value at frame 5: 1 +
// (3 - 1) * 5 / 20 = 1.5.
TEST(Animation, ExtractRange) {
	Animation a;
	a.setRate(24);
	const int t = a.addTrack("root");
	for(int f = 0; f <= 20; f += 2) a.setPositionKey(t, f, vec3((float)f, 0, 0));
	a.setScaleKey(t, 0, vec3(1, 1, 1));
	a.setScaleKey(t, 20, vec3(3, 3, 3));
	Animation* part = a.extract(5, 10);
	EXPECT_EQ(part->getLength(), 5);
	EXPECT_EQ(part->getRate(), 24.f);
	ASSERT_EQ(part->getTrackCount(), 1);
	const Animation::Track* track = part->getTrack(0);
	EXPECT_STREQ(track->name, "root");
	ASSERT_EQ(track->position.size(), 3u); // frames 6, 8, 10
	EXPECT_EQ(track->position[0].frame, 1);
	EXPECT_EQ(track->position[2].frame, 5);
	EXPECT_EQ(track->position[2].value.x, 10.f);
	// No scale key in range: one key holding the value at frame 5
	ASSERT_EQ(track->scale.size(), 1u);
	EXPECT_EQ(track->scale[0].frame, 0);
	EXPECT_FLOAT_EQ(track->scale[0].value.x, 1.5f);
	delete part;
}

// An empty animation matches fully. Equal first and last rotations give 1 and perpendicular ones
// give 0, and a 99-character track name is cut to 63 characters.
TEST(Animation, LoopMatchAndNames) {
	Animation a;
	EXPECT_EQ(getLoopMatch(&a), 1.f);
	EXPECT_STREQ(a.getName(), "");
	EXPECT_TRUE(a.getLoop());
	a.setName("Wave");
	EXPECT_STREQ(a.getName(), "Wave");
	const int t = a.addTrack("arm");
	a.setRotationKey(t, 0, Quaternion(1, 0, 0, 0));
	a.setRotationKey(t, 10, Quaternion(1, 0, 0, 0));
	EXPECT_FLOAT_EQ(getLoopMatch(&a), 1.f);
	a.setRotationKey(t, 10, Quaternion(0, 0, 1, 0));
	EXPECT_FLOAT_EQ(getLoopMatch(&a), 0.f);

	char longName[100];
	memset(longName, 'a', 99);
	longName[99] = 0;
	const int cut = a.addTrack(longName);
	EXPECT_EQ(strlen(a.getTrack(cut)->name), 63u);
}
