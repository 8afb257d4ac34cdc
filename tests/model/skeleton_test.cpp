#include "src/model/animation.h"
#include "src/model/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace base::bmodel;

namespace {
Matrix translation(float x, float y, float z) {
	Matrix m;
	m.setTranslation(vec3(x, y, z));
	return m;
}

vec3 translationOf(const Matrix& m) {
	const float* e = m;
	return vec3(e[12], e[13], e[14]);
}

void expectNear(const vec3& a, const vec3& b) {
	EXPECT_NEAR(a.x, b.x, 1e-5f);
	EXPECT_NEAR(a.y, b.y, 1e-5f);
	EXPECT_NEAR(a.z, b.z, 1e-5f);
}

void expectIdentity(const Matrix& m) {
	const Matrix identity;
	for(int i = 0; i < 16; ++i) EXPECT_NEAR(((const float*)m)[i], ((const float*)identity)[i], 1e-5f) << i;
}

// root at (0,1,0) with children a (1,0,0) and b (0,0,1); b has a child c (0,2,0)
struct Figure {
	Skeleton skeleton;
	Figure() {
		const Matrix r = translation(0, 1, 0), a = translation(1, 0, 0), b = translation(0, 0, 1),
		             c = translation(0, 2, 0);
		Bone* root = skeleton.addBone(nullptr, "root", &r, 1);
		skeleton.addBone(root, "a", &a, 1);
		Bone* bb = skeleton.addBone(root, "b", &b, 1);
		skeleton.addBone(bb, "c", &c, 1);
		skeleton.storeRestPose();
	}
};

// One key per bone named: rotation 90 degrees about z, position (0,0,5), scale 2
Animation* poseAll(const char* const* names, int count) {
	Animation* a = new Animation();
	for(int i = 0; i < count; ++i) {
		const int t = a->addTrack(names[i]);
		a->setRotationKey(t, 0, Quaternion(vec3(0, 0, 1), (float)M_PI / 2));
		a->setPositionKey(t, 0, vec3(0, 0, 5));
		a->setScaleKey(t, 0, vec3(2, 2, 2));
	}
	return a;
}
} // namespace

TEST(Skeleton, BuildLookupAndRestPose) {
	Figure f;
	Skeleton& s = f.skeleton;
	ASSERT_EQ(s.getBoneCount(), 4);
	EXPECT_EQ(s.getBoneIndex("c"), 3);
	EXPECT_EQ(s.getBone("c")->getParent(), s.getBone("b"));
	EXPECT_EQ(s.getBone(0)->getParent(), nullptr);
	EXPECT_EQ(s.getBoneIndex("missing"), -1);
	EXPECT_EQ(s.getBoneIndex(nullptr), -1);
	expectNear(translationOf(s.getBone(3)->getAbsoluteMatrix()), vec3(0, 3, 1));

	// An unnamed bone never matches the empty name
	s.addBone(nullptr, "", nullptr, 1);
	EXPECT_STREQ(s.getBone(4)->getName(), "");
	EXPECT_EQ(s.getBoneIndex(""), -1);
	s.storeRestPose();

	// Unchanged bones skin with identities (absolute x inverse bind)
	EXPECT_EQ(s.getSkinMatrices(), nullptr);
	EXPECT_TRUE(s.update());
	for(int i = 0; i < s.getBoneCount(); ++i) expectIdentity(s.getSkinMatrices()[i]);
	// Nothing changed since: every bone is current and skipped
	EXPECT_FALSE(s.update());
}

TEST(Skeleton, ParentOfAnotherSkeletonMakesARoot) {
	Skeleton a, b;
	Bone* foreign = a.addBone(nullptr, "foreign", nullptr, 1);
	testing::internal::CaptureStdout();
	Bone* bone = b.addBone(foreign, "child", nullptr, 1);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Warning: Parent 'foreign' for bone 'child' is invalid"), std::string::npos);
	EXPECT_EQ(bone->getParent(), nullptr);
}

TEST(Skeleton, ScaleReachesChildrenTranslationsNotAbsolutes) {
	Skeleton s;
	Bone* root = s.addBone(nullptr, "root", nullptr, 1);
	const Matrix local = translation(1, 0, 0);
	Bone* child = s.addBone(root, "child", &local, 1);
	s.storeRestPose();
	root->setScale(2);
	s.update();
	expectNear(translationOf(child->getAbsoluteMatrix()), vec3(2, 0, 0));
	expectNear(child->getDerivedScale(), vec3(2, 2, 2));
	// The root's absolute matrix carries no scale, its skin matrix does
	EXPECT_FLOAT_EQ(((const float*)root->getAbsoluteMatrix())[0], 1.f);
	EXPECT_FLOAT_EQ(((const float*)s.getSkinMatrices()[0])[0], 2.f);
	// Only a changed bone and its descendants are recomputed
	child->move(vec3(0, 1, 0));
	EXPECT_TRUE(s.update());
	expectNear(translationOf(child->getAbsoluteMatrix()), vec3(2, 2, 0));
}

TEST(Skeleton, ResolvingALocalMatrix) {
	Figure f;
	Bone* a = f.skeleton.getBone("a");
	Matrix m;
	Quaternion(vec3(0, 1, 0), 0.5f).toMatrix(m);
	m.setTranslation(vec3(4, 0, 0));
	a->setLocalMatrix(m);
	EXPECT_EQ(a->getState(), (int)Bone::LOCAL_SET);
	a->updateLocal();
	EXPECT_EQ(a->getState(), (int)Bone::LOCAL_CURRENT);
	expectNear(a->getPosition(), vec3(3, 0, 0)); // relative to the rest translation (1,0,0)
	expectNear(a->getScale(), vec3(1, 1, 1));
	EXPECT_NEAR(a->getOrientation().y, sinf(0.25f), 1e-5f);

	Matrix scaled = translation(1, 0, 0);
	scaled.scale(vec3(1, 3, 0.5f));
	a->setLocalMatrix(scaled);
	a->updateLocal();
	expectNear(a->getScale(), vec3(1, 3, 0.5f));
	expectNear(a->getPosition(), vec3(0, 0, 0));
}

TEST(Skeleton, BlendModesAndWeights) {
	const char* names[] = {"root", "a", "b", "c"};
	struct Case {
		int mode;
		float weight;
		int posed;
		float angle;  // of bone a about z
		float offset; // position z of bone a
		float scale;
	} cases[] = {
	    {0, 1.f, 4, (float)M_PI / 2, 5, 2}, // copies the samples
	    {0, 0.f, 4, 0, 0, 1},               // back to the rest pose
	    {0, 0.5f, 4, (float)M_PI / 4, 2.5f, 1.5f},
	    {1, 0.f, 0, 0.3f, 1, 1}, // weight 0 onto the pose: nothing
	    {2, 0.f, 0, 0.3f, 1, 1}, // weight 0 additive: nothing
	    {1, 0.5f, 4, 0.15f + (float)M_PI / 4, 3, 1.5f},
	    {2, 1.f, 4, 0.3f + (float)M_PI / 2, 6, 2}, // on top of the current pose
	};
	Animation* anim = poseAll(names, 4);
	for(const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " weight " << c.weight);
		Figure f;
		Bone* a = f.skeleton.getBone("a");
		a->setOrientation(Quaternion(vec3(0, 0, 1), 0.3f));
		a->setPosition(vec3(0, 0, 1));
		EXPECT_EQ(f.skeleton.blend(anim, 0, -1, c.mode, c.weight), c.posed);
		Quaternion q = a->getOrientation();
		q.normalise();
		EXPECT_NEAR(2 * atan2f(q.z, q.w), c.angle, 1e-4f);
		EXPECT_NEAR(a->getPosition().z, c.offset, 1e-5f);
		EXPECT_NEAR(a->getScale().x, c.scale, 1e-5f);
	}
	delete anim;
}

TEST(Skeleton, BoneModesAndEndBones) {
	const char* names[] = {"root", "a", "b", "c"};
	Animation* anim = poseAll(names, 4);
	struct Case {
		int modes[4];
		int endBone;
		int posed;
		bool cPosed;
	} cases[] = {
	    {{0, 0, 0, 0}, -1, 4, true}, {{0, 0, 2, 0}, -1, 2, false}, // a blocking bone keeps its mode-0 subtree still
	    {{0, 0, 2, 1}, -1, 3, true},                               // ... but not a mode-1 child
	    {{0, 0, 3, 0}, -1, 3, true},                               // a kept bone is not posed itself
	    {{0, 0, 0, 0}, 2, 2, true},                                // b's subtree
	    {{0, 0, 0, 0}, 1, 1, false},                               // a's subtree: a alone
	    {{0, 0, 2, 0}, 2, 1, true},                                // the end bone itself never blocks
	    {{1, 1, 1, 1}, 3, 1, true},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "b mode " << c.modes[2] << " end bone " << c.endBone);
		Figure f;
		for(int i = 0; i < 4; ++i) f.skeleton.getBone(i)->setMode(c.modes[i]);
		EXPECT_EQ(f.skeleton.blend(anim, 0, c.endBone, 0, 1.f), c.posed);
		EXPECT_EQ(f.skeleton.getBone("c")->getPosition().z == 5.f, c.cPosed);
	}
	// A skeleton-wide mode 3 poses nothing and keeps its pose through a reset
	Figure f;
	f.skeleton.setMode(3);
	f.skeleton.getBone(1)->setPosition(vec3(0, 0, 7));
	EXPECT_EQ(f.skeleton.blend(anim, 0, -1, 0, 1.f), 0);
	f.skeleton.resetPose();
	EXPECT_EQ(f.skeleton.getBone(1)->getPosition().z, 7.f);
	f.skeleton.setMode(0);
	f.skeleton.resetPose();
	EXPECT_EQ(f.skeleton.getBone(1)->getPosition().z, 0.f);
	delete anim;
}

TEST(Skeleton, CopiesShareTheRestPose) {
	Figure* f = new Figure();
	f->skeleton.getBone(1)->setPosition(vec3(0, 0, 3));
	Skeleton copy(f->skeleton);
	EXPECT_EQ(f->skeleton.getSkinMatrices(), nullptr); // made by the first update
	ASSERT_NE(copy.getSkinMatrices(), nullptr);        // a copy can be drawn at once
	expectIdentity(copy.getSkinMatrices()[3]);
	EXPECT_EQ(copy.getRestPose(), f->skeleton.getRestPose());
	EXPECT_EQ(copy.getRestPoseKey(), f->skeleton.getRestPoseKey());
	EXPECT_EQ(copy.getRestPose()->references, 2);
	delete f;
	EXPECT_EQ(copy.getRestPose()->references, 1);
	// The copy owns its bones, named and posed as the original was
	EXPECT_EQ(copy.getBone("c")->getSkeleton(), &copy);
	EXPECT_EQ(copy.getBone(1)->getPosition().z, 3.f);
	expectNear(translationOf(copy.getRestLocalMatrix(3)), vec3(0, 2, 0));
	copy.resetPose();
	copy.update();
	for(int i = 0; i < copy.getBoneCount(); ++i) expectIdentity(copy.getSkinMatrices()[i]);
	// A skeleton without a rest pose is keyed by its bone count, below every serial
	Skeleton bare;
	bare.addBone(nullptr, "x", nullptr, 1);
	EXPECT_EQ(bare.getRestPoseKey(), 1u);
	EXPECT_GT(copy.getRestPoseKey(), 0xffffffffull);
}
