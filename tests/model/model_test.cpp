/*
 * Exercises Mesh and Model on hand-built buffers and on models read from XML strings. The tests
 * cover attribute offsets, skin group names, reference counting of shared buffers, bounds, and
 * mesh names and materials. They also cover how bone maps and parent bones are resolved once a
 * skeleton arrives, typed extensions, and CPU skinning. For skinning, applySkinning adds one mesh
 * named "skinned" that shares the source index buffer and receives positions blended from the
 * bones. The skinned string gives a two-bone rig whose expected vertex positions can be worked out
 * by hand.
 */
#include "src/model/animationbank.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/modelreader.h"
#include "src/model/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace base;
using namespace base::bmodel;

namespace {
// Builds an optional normal, then a texcoord and a position, zero-filled and owned by the buffer.
// Without normals the stride is 8 + 12 = 20 bytes, or 5 floats. With normals it is 12 + 8 + 12 =
// 32 bytes, or 8 floats. No reference is taken, so the mesh that receives the buffer holds the
// only one.
VertexBuffer* positions(int count, bool normalsFirst) {
	VertexBuffer* b = new VertexBuffer(0);
	if(normalsFirst) b->attributes.addAttribute(VA_NORMAL, VT_FLOAT3);
	b->attributes.addAttribute(VA_TEXCOORD, VT_FLOAT2);
	b->attributes.addAttribute(VA_VERTEX, VT_FLOAT3);
	const size_t floats = b->attributes.getStride() / 4;
	float* data = new float[count * floats]();
	b->setData(data, count, floats * 4, true);
	return b;
}

// Uses a per-component tolerance because rotation by pi / 2 leaves small float errors.
void expectNear(const vec3& a, const vec3& b) {
	EXPECT_NEAR(a.x, b.x, 1e-5f);
	EXPECT_NEAR(a.y, b.y, 1e-5f);
	EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Bones a and b at the origin; three vertices: (1,0,0) on b, (1,0,0) half a and half b,
// and (2,0,0) whose first weight is 0.
const char* const skinned = "<model version='2'><mesh name='m' size='3'><vertices>1 0 0 1 0 0 2 0 0</vertices>"
                            "<normals>0 1 0 0 1 0 0 1 0</normals><polygons size='1'>0 1 2</polygons>"
                            "<skin size='2' weightspervertex='2'><group name='a'/><group name='b'/>"
                            "<weights>1 0 0.5 0.5 0 1</weights><indices>1 0 0 1 1 0</indices></skin></mesh>"
                            "<skeleton><bone name='a'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></bone>"
                            "<bone name='b'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></bone></skeleton></model>";
} // namespace

// Mesh offsets are in floats, not bytes. Without normals, the 2 texcoord floats put the position
// at 2. With normals first, 3 + 2 floats put it at 5, and the normal at 0.
TEST(Mesh, AttributeOffsetsAndSkinGroups) {
	Mesh* mesh = new Mesh();
	mesh->addRef();
	mesh->setVertexBuffer(positions(2, false));
	EXPECT_EQ(mesh->getPositionOffset(), 2); // the first VA_VERTEX, though not first in the format
	EXPECT_EQ(mesh->getNormalOffset(), -1);
	mesh->setVertexBuffer(positions(2, true));
	EXPECT_EQ(mesh->getPositionOffset(), 5);
	EXPECT_EQ(mesh->getNormalOffset(), 0);
	EXPECT_EQ(mesh->getVertexCount(), 2);
	EXPECT_EQ(mesh->getIndexCount(), 0);

	// A group name can be set twice, and a group that was never named gives null. The indices -1
	// and 2 fall outside the 2 groups and also give null.
	mesh->setSkinGroups(2, 1);
	mesh->setSkinGroupName(0, "arm");
	mesh->setSkinGroupName(0, "leg"); // replaces
	EXPECT_STREQ(mesh->getSkinGroupName(0), "leg");
	EXPECT_EQ(mesh->getSkinGroupName(1), nullptr);
	EXPECT_EQ(mesh->getSkinGroupName(-1), nullptr);
	EXPECT_EQ(mesh->getSkinGroupName(2), nullptr);
	EXPECT_EQ(mesh->release(), 0);
}

// The mesh gets two references so that release can be seen returning 1 before 0.
TEST(Mesh, BuffersAreCountedAndShared) {
	Mesh* mesh = new Mesh();
	mesh->addRef();
	mesh->addRef();
	VertexBuffer* vb = positions(3, false);
	mesh->setVertexBuffer(vb);
	EXPECT_EQ(vb->getReferenceCount(), 1);
	// Setting the buffer already held keeps it alive and intact
	mesh->setVertexBuffer(vb);
	EXPECT_EQ(vb->getReferenceCount(), 1);
	mesh->getPosition(2)->x = 7;
	IndexBuffer* ib = new IndexBuffer(16);
	ib->setData(new uint16_t[3]{2, 0, 1}, 3, true);
	// Index 0 of the buffer is 2, so the indexed position 0 is vertex 2, whose x was just set to
	// 7.
	mesh->setIndexBuffer(ib);
	EXPECT_EQ(mesh->getIndexedPosition(0)->x, 7.f);

	// The copy shares the vertex buffer instead of duplicating it. This raises the buffer's count
	// to 2, and releasing the original drops it back to 1.
	Mesh* copy = new Mesh(*mesh);
	copy->addRef();
	EXPECT_EQ(copy->getVertexBuffer(), vb);
	EXPECT_EQ(vb->getReferenceCount(), 2);
	EXPECT_EQ(mesh->release(), 1);
	EXPECT_EQ(mesh->release(), 0);
	EXPECT_EQ(vb->getReferenceCount(), 1);
	EXPECT_EQ(copy->release(), 0);
}

TEST(Mesh, Bounds) {
	Mesh empty;
	// An empty mesh leaves the box at its 1e37 / -1e37 sentinels, so min is above max.
	const BoundingBox& none = empty.calculateBounds();
	EXPECT_EQ(none.min.x, 1e37f);
	EXPECT_EQ(none.max.y, -1e37f);

	Mesh mesh;
	mesh.setVertexBuffer(positions(3, true));
	*mesh.getPosition(0) = vec3(1, -2, 3);
	*mesh.getPosition(1) = vec3(-1, 5, 0);
	*mesh.getPosition(2) = vec3(0, 0, 9);
	// Min and max are taken per component, so neither corner matches any single vertex.
	mesh.calculateBounds();
	EXPECT_TRUE(mesh.getBounds().min == vec3(-1, -2, 0));
	EXPECT_TRUE(mesh.getBounds().max == vec3(1, 5, 9));
	// A buffer without positions leaves the box empty instead of reading elsewhere
	Mesh noPositions;
	VertexBuffer* normals = new VertexBuffer(0);
	normals->attributes.addAttribute(VA_NORMAL, VT_FLOAT3);
	normals->setData(new float[3](), 1, 12, true);
	noPositions.setVertexBuffer(normals);
	EXPECT_EQ(noPositions.calculateBounds().min.z, 1e37f);
}

// A null or empty mesh name is stored as no name, so it gives null and cannot be looked up. A null
// material reads back as "".
TEST(Model, EntriesNamesAndMaterials) {
	Model model;
	Mesh* a = new Mesh();
	Mesh* b = new Mesh();
	EXPECT_EQ(model.addMesh(a, "", nullptr), 0);
	EXPECT_EQ(model.addMesh(b, "legs", "hip"), 1);
	EXPECT_EQ(model.getMeshIndex(""), -1);
	EXPECT_EQ(model.getMeshName(0), nullptr);
	EXPECT_STREQ(model.getMeshName(b), "legs");
	EXPECT_EQ(model.getMeshIndex("legs"), 1);
	EXPECT_EQ(model.getMesh("legs"), b);
	EXPECT_EQ(model.getMesh("arms"), nullptr);
	EXPECT_EQ(model.getParentBone(1), nullptr); // no skeleton yet

	EXPECT_STREQ(model.getMaterialName(0), "");
	EXPECT_STREQ(model.getMaterialName("nothing"), "");
	// The one-argument form is checked on mesh a, at index 0. The indexed form then overrides mesh
	// 1, and setting "" reads back as "".
	model.setMaterialName("stone");
	EXPECT_STREQ(model.getMaterialName(a), "stone");
	model.setMaterialName(1, "cloth");
	EXPECT_STREQ(model.getMaterialName("legs"), "cloth");
	model.setMaterialName(1, "");
	EXPECT_STREQ(model.getMaterialName(1), "");

	model.removeMesh("arms"); // no match: nothing
	// Removing a mesh shifts the later entries down, so b becomes index 0.
	model.removeMesh(a);
	ASSERT_EQ(model.getMeshCount(), 1);
	EXPECT_EQ(model.getMesh(0), b);
	model.removeMesh("legs");
	EXPECT_EQ(model.getMeshCount(), 0);
}

// The group names b, missing and a resolve against bones a (0) and b (1) once the skeleton is set.
// No map exists before that.
TEST(Model, BoneMapsFollowTheSkeleton) {
	Model model;
	Mesh* mesh = new Mesh();
	mesh->setSkinGroups(3, 1);
	mesh->setSkinGroupName(0, "b");
	mesh->setSkinGroupName(1, "missing");
	mesh->setSkinGroupName(2, "a");
	model.addMesh(mesh, "m", "b");
	EXPECT_EQ(model.getBoneMap(0), nullptr);

	Skeleton* skeleton = new Skeleton();
	skeleton->addBone(nullptr, "a", nullptr, 1);
	skeleton->addBone(nullptr, "b", nullptr, 1);
	skeleton->storeRestPose();
	testing::internal::CaptureStdout();
	model.setSkeleton(skeleton);
	const std::string log = testing::internal::GetCapturedStdout();
	// Only the unresolved group is reported on stdout. Found groups log nothing.
	EXPECT_NE(log.find("Error: No bone for skin missing\n"), std::string::npos);
	EXPECT_EQ(log.find("skin b"), std::string::npos);
	const int* map = model.getBoneMap(0);
	ASSERT_NE(map, nullptr);
	// Group 0, named b, maps to bone 1. Both the missing group and group a map to bone 0.
	EXPECT_EQ(map[0], 1);
	EXPECT_EQ(map[1], 0);
	EXPECT_EQ(map[2], 0);
	// The parent bone named in addMesh is looked up in the skeleton, so it is found only once the
	// skeleton is set.
	EXPECT_EQ(model.getParentBone("m"), skeleton->getBone("b"));

	// A mesh added after the skeleton gets its map at once; one without skin gets none
	Mesh* later = new Mesh();
	later->setSkinGroups(1, 1);
	later->setSkinGroupName(0, "b");
	model.addMesh(later, "later", nullptr);
	EXPECT_EQ(model.getBoneMap(1)[0], 1);
	model.addMesh(new Mesh(), "plain", nullptr);
	EXPECT_EQ(model.getBoneMap(2), nullptr);
}

TEST(Model, ExtensionsByType) {
	Model model;
	model.addExtension(new AnimationBankExtension(new AnimationBank("root")));
	// getExtension counts only extensions of the requested type, so index 1 is null with a single
	// bank present.
	AnimationBankExtension* bank = model.getExtension<AnimationBankExtension>(0);
	ASSERT_NE(bank, nullptr);
	EXPECT_STREQ(bank->bank->getRootBone(), "root");
	EXPECT_EQ(model.getExtension<AnimationBankExtension>(1), nullptr);
	ModelExtension* e = bank;
	EXPECT_EQ(e->cast<AnimationBankExtension>(), bank);
	EXPECT_EQ(AnimationBankExtension::getStaticType(), 2);
}

// In the skinned string, vertex 0 is fully on bone b and vertex 1 is half on a and half on b.
// Vertex 2 lists b with weight 0 first and then a with weight 1.
TEST(Model, CpuSkinning) {
	std::unique_ptr<Model> model(readModelString(skinned));
	ASSERT_TRUE(model);
	Skeleton* skeleton = model->getSkeleton();

	// Nothing happens while the user value is unset
	model->applySkinning();
	EXPECT_EQ(model->getMeshCount(), 1);

	// Skinning runs only once the user data pointer is non-null. Its value is not checked here.
	int user = 1;
	model->setUserData(&user);
	skeleton->getBone("b")->setOrientation(Quaternion(vec3(0, 0, 1), (float)M_PI / 2));
	skeleton->update();
	model->applySkinning();
	ASSERT_EQ(model->getMeshCount(), 2);
	EXPECT_STREQ(model->getMeshName(1), "skinned");
	Mesh* source = model->getMesh(0);
	Mesh* target = model->getMesh(1);
	EXPECT_EQ(target->getIndexBuffer(), source->getIndexBuffer());
	EXPECT_EQ(source->getIndexBuffer()->getReferenceCount(), 2);
	// Bone b is turned 90 degrees about z, so (1,0,0) becomes (0,1,0). The half blend gives
	// 0.5*(1,0,0) + 0.5*(0,1,0) = (0.5,0.5,0).
	expectNear(*target->getPosition(0), vec3(0, 1, 0));
	expectNear(*target->getPosition(1), vec3(0.5f, 0.5f, 0));
	// The expected result is the origin, although the second weight of 1 names the identity bone
	// a, which would give (2,0,0) if summed.
	expectNear(*target->getPosition(2), vec3(0, 0, 0)); // first weight 0
	expectNear(*target->getNormal(0), vec3(0, 1, 0));   // normals stay as copied
	expectNear(*source->getPosition(0), vec3(1, 0, 0)); // the source is untouched

	// A second call skins into the same copy
	skeleton->getBone("b")->setOrientation(Quaternion());
	skeleton->update();
	model->applySkinning();
	EXPECT_EQ(model->getMeshCount(), 2);
	expectNear(*target->getPosition(0), vec3(1, 0, 0));
}

// Each document lacks one input that skinning needs: the skeleton, the skin or the positions. The
// test expects no skinned mesh to be added, so the count stays 1.
TEST(Model, CpuSkinningNeedsSkinData) {
	struct Case {
		const char* name;
		std::string text;
	} cases[] = {
	    {"no skeleton", "<model><mesh size='1'><vertices>1 0 0</vertices><skin size='1' weightspervertex='1'>"
	                    "<group name='a'/><weights>1</weights><indices>0</indices></skin></mesh></model>"},
	    {"no skin", "<model><mesh size='1'><vertices>1 0 0</vertices></mesh><skeleton><bone name='a'><matrix>1 0 0 0 "
	                "0 1 0 0 0 0 1 0 0 0 0 1</matrix></bone></skeleton></model>"},
	    {"no positions", "<model><mesh size='1'><normals>1 0 0</normals><skin size='1' weightspervertex='1'>"
	                     "<group name='a'/><weights>1</weights><indices>0</indices></skin></mesh><skeleton><bone "
	                     "name='a'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></bone></skeleton></model>"},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<Model> model(readModelString(c.text.c_str()));
		ASSERT_TRUE(model);
		int user = 1;
		model->setUserData(&user);
		model->applySkinning();
		EXPECT_EQ(model->getMeshCount(), 1);
	}
}

// Each vertex puts weight 1 on group 1 (bone b) and 0 on the rest. The 90-degree turn should
// therefore map (v+1,0,0) to (0,v+1,0) for every weight count. At W = 1 the stride is 6 bytes, so
// vertex 1's float weight starts at byte 6.
TEST(Model, CpuSkinningWithEveryWeightCount) {
	// Skin vertices take 6 bytes per weight: with one or three weights every other vertex's
	// weights sit on a 2-byte boundary
	for(int W = 1; W <= 4; ++W) {
		SCOPED_TRACE(W);
		std::string weights, indices;
		for(int v = 0; v < 3; ++v) {
			for(int k = 0; k < W; ++k) {
				weights += k == 0 ? "1 " : "0 ";
				indices += k == 0 ? "1 " : "0 ";
			}
		}
		const std::string text = "<model version='2'><mesh size='3'><vertices>1 0 0 2 0 0 3 0 0</vertices>"
		                         "<skin size='2' weightspervertex='" +
		                         std::to_string(W) + "'><group name='a'/><group name='b'/><weights>" + weights +
		                         "</weights><indices>" + indices +
		                         "</indices></skin></mesh><skeleton><bone name='a'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 "
		                         "0 0 1</matrix></bone><bone name='b'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 "
		                         "1</matrix></bone></skeleton></model>";
		std::unique_ptr<Model> model(readModelString(text.c_str()));
		ASSERT_TRUE(model);
		int user = 1;
		model->setUserData(&user);
		model->getSkeleton()->getBone("b")->setOrientation(Quaternion(vec3(0, 0, 1), (float)M_PI / 2));
		model->getSkeleton()->update();
		model->applySkinning();
		ASSERT_EQ(model->getMeshCount(), 2);
		for(int v = 0; v < 3; ++v) expectNear(*model->getMesh(1)->getPosition(v), vec3(0, (float)(v + 1), 0));
	}
}
