/*
 * Checks scene::DrawableMesh without a GL context: a bone map built from skin group names,
 * transforms that are owned or borrowed, following a scene node, and world bounds. The meshes have
 * no uploaded buffers, so getVertexArray stays 0 and no GL call is needed. A drawable keeps its
 * own matrix until an external matrix is set or a node supplies its derived one. Clearing either
 * of these brings back an identity matrix of its own.
 */
#include "src/scene/drawablemesh.h"
#include "src/scene/scene.h"
#include "src/model/mesh.h"
#include "src/model/skeleton.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawableMesh, SkeletonsBindSkinGroupsByBoneName) {
	base::bmodel::Mesh mesh; // no buffers: no vertex array, so no GL is needed
	mesh.setSkinGroups(2, 1);
	mesh.setSkinGroupName(0, "arm");
	mesh.setSkinGroupName(1, "root");
	base::bmodel::Skeleton skeleton;
	base::bmodel::Bone* root = skeleton.addBone(nullptr, "root", nullptr, 1.f);
	skeleton.addBone(root, "arm", nullptr, 1.f);

	scene::DrawableMesh drawable(&mesh, nullptr, 7);
	EXPECT_EQ(0u, drawable.getVertexArray());
	EXPECT_EQ(7, drawable.getRenderQueue());
	drawable.setSkeleton(&skeleton);
	EXPECT_EQ(&skeleton, drawable.getSkeleton());
	ASSERT_NE(nullptr, drawable.getBoneMap());
	// The map is indexed by skin group: group 0 "arm" maps to bone 1, the bone added second, and
	// group 1 "root" maps to bone 0.
	EXPECT_EQ(1, drawable.getBoneMap()[0]);
	EXPECT_EQ(0, drawable.getBoneMap()[1]);
	// Setting null clears the map and frees it, so a later null must find nothing left to free.
	drawable.setSkeleton(nullptr);
	EXPECT_EQ(nullptr, drawable.getBoneMap());
	drawable.setSkeleton(nullptr); // nothing left to free twice

	base::bmodel::Mesh plain;
	scene::DrawableMesh unskinned(&plain);
	unskinned.setSkeleton(&skeleton);
	EXPECT_EQ(nullptr, unskinned.getSkeleton()) << "a mesh without skin groups keeps no skeleton";
}

TEST(Drawable, TransformsOwnedOrBorrowedAndBounds) {
	base::bmodel::Mesh mesh;
	mesh.calculateBounds();
	scene::DrawableMesh drawable(&mesh);
	Matrix* own = drawable.getTransform();
	Matrix external;
	external.setTranslation(vec3(3, 0, 0));
	drawable.setExternalTransform(&external);
	EXPECT_EQ(&external, drawable.getTransform());
	// Clearing the external transform gives the drawable a matrix of its own again, distinct from
	// the external one.
	drawable.setExternalTransform(nullptr);
	Matrix* fresh = drawable.getTransform();
	EXPECT_NE(&external, fresh);
	EXPECT_FALSE(drawable.hasExternalTransform());
	drawable.setExternalTransform(nullptr);
	EXPECT_EQ(fresh, drawable.getTransform()) << "a second null changes nothing";
	(void)own;

	// Attached to a node the drawable follows the node's derived matrix
	scene::Scene scene;
	scene::SceneNode* node = scene.add(new scene::SceneNode("n"));
	node->addDrawable(&drawable);
	node->setPosition(vec3(0, 4, 0));
	// The drawable's matrix is only refreshed by updateTransforms; m[13] then holds the node's y
	// offset of 4.
	scene.updateTransforms();
	EXPECT_FLOAT_EQ(4.f, drawable.getTransform()->m[13]);
	node->removeDrawable(&drawable);
	EXPECT_FLOAT_EQ(0.f, drawable.getTransform()->m[13]) << "its own identity matrix again";

	// The world box around the transformed mesh box
	base::VertexBuffer* vb = new base::VertexBuffer();
	vb->attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT3);
	const float v[6] = {-1, -1, -1, 1, 1, 1};
	// Two vertices of 12 bytes each, three floats apiece, give the box corners (-1,-1,-1) and
	// (1,1,1).
	vb->copyData(v, 2, 12);
	base::bmodel::Mesh boxed;
	boxed.setVertexBuffer(vb);
	boxed.calculateBounds();
	scene::DrawableMesh box(&boxed);
	EXPECT_EQ(0u, box.getVertexArray()) << "no GL context, no vertex array";
	// Turning the 2x2x2 box 45 degrees about z makes its x extent half the diagonal of a 2x2
	// square, sqrt(2) = 1.41421, on each side of x = 10, while z stays at plus or minus 1.
	box.setTransform(vec3(10, 0, 0), Quaternion(vec3(0, 0, 1), 0.7853982f));
	box.updateBounds();
	EXPECT_NEAR(10 - 1.41421f, box.getBounds()->min.x, 1e-4f);
	EXPECT_NEAR(10 + 1.41421f, box.getBounds()->max.x, 1e-4f);
	EXPECT_NEAR(-1.f, box.getBounds()->min.z, 1e-4f);
}

} // namespace
