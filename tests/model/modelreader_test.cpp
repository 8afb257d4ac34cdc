/*
 * Drives the XML model reader with a fixture file, which must match the test figure the writer
 * tool makes, and with many small inline documents. readString captures stdout around each read,
 * so tests can check both the resulting Model and the exact messages. The checks cover vertex
 * layout in document order, error reporting that drops only the bad mesh, skin validation, and
 * bone maps built once a later skeleton arrives. They also cover animation keys, the number list
 * parsers and reader registration for custom extension elements.
 */
#include "src/model/modelreader.h"
#include "src/model/animation.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "base/src/xml.h"
#include "tests/support/testpaths.h"
#include "tools/modelwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace base;
using namespace base::bmodel;

namespace {
// Holds the model, which is null when reading fails, next to everything the read printed.
struct Read {
	std::unique_ptr<Model> model;
	std::string log;
};

// Capture starts before the read and ends after it, so the log holds only the reader's messages.
Read readString(const std::string& text) {
	testing::internal::CaptureStdout();
	Model* model = readModelString(text.c_str());
	Read r{std::unique_ptr<Model>(model), testing::internal::GetCapturedStdout()};
	return r;
}

// Reads the whole file into a string. A file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
	std::ifstream in(path);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// The identity matrix that every bone element in these documents needs.
const char* const boneXml = "<matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>";
} // namespace

// Compares the checked-in file byte for byte with the writer's output. The writer's text is
// released with free.
TEST(ModelReader, FigureFixtureIsWhatTheWriterMakes) {
	char* text = tools::makeTestFigure().toString();
	EXPECT_EQ(fileText(testing_paths::data("model/figure.bm")), std::string(text))
	    << "regenerate with: makemodels tests/data/model";
	free(text);
}

// The fixture must load silently. Each bone contributes 32 triangles, giving 3 indices per
// triangle.
TEST(ModelReader, FigureFixtureLoads) {
	testing::internal::CaptureStdout();
	std::unique_ptr<Model> model(readModelFile(testing_paths::data("model/figure.bm").c_str()));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	ASSERT_TRUE(model);
	ASSERT_EQ(model->getMeshCount(), 1);
	EXPECT_STREQ(model->getMeshName(0), "body");
	EXPECT_STREQ(model->getMaterialName(0), "figure");
	const Mesh* mesh = model->getMesh(0);
	const int vertices = tools::FigureFacts::BONES * tools::FigureFacts::VERTICES_PER_BONE;
	EXPECT_EQ(mesh->getVertexCount(), vertices);
	EXPECT_EQ(mesh->getIndexCount(), tools::FigureFacts::BONES * 32 * 3);
	// The vertex stride is 12 + 12 + 8 bytes. The skin stride is 2 weights * 4 bytes + 2 group
	// numbers * 2 bytes = 12.
	EXPECT_EQ(mesh->getVertexBuffer()->getStride(), 32u); // position, normal, texcoord
	EXPECT_EQ(mesh->getNormalOffset(), 3);
	EXPECT_EQ(mesh->getSkinGroupCount(), tools::FigureFacts::BONES);
	EXPECT_EQ(mesh->getWeightsPerVertex(), 2);
	ASSERT_NE(mesh->getSkinBuffer(), nullptr);
	EXPECT_EQ(mesh->getSkinBuffer()->getStride(), 12u);
	EXPECT_EQ((int)mesh->getSkinBuffer()->getVertexCount(), vertices);

	const Skeleton* skeleton = model->getSkeleton();
	ASSERT_NE(skeleton, nullptr);
	EXPECT_EQ(skeleton->getBoneCount(), tools::FigureFacts::BONES);
	EXPECT_EQ(skeleton->getBone("leg_r")->getParent(), skeleton->getBone("hips"));
	EXPECT_FLOAT_EQ(skeleton->getBone("arm_l")->getLength(), 0.6f);
	const int* map = model->getBoneMap(0);
	ASSERT_NE(map, nullptr);
	// The groups are in bone order, so the map is the identity.
	for(int g = 0; g < tools::FigureFacts::BONES; ++g) EXPECT_EQ(map[g], g);

	ASSERT_EQ(model->getAnimationCount(), 6u);
	const Animation* walk = model->getAnimation("Walk");
	ASSERT_NE(walk, nullptr);
	EXPECT_EQ(walk->getLength(), 30);
	EXPECT_EQ(walk->getRate(), 30.f);
	EXPECT_EQ(walk->getTrackCount(), 5);
	vec3 p;
	// At frame 15, halfway through the 30-frame walk, the root is at half the walk distance.
	walk->samplePosition(walk->getTrackIndex("root"), 15, 0, &p);
	EXPECT_FLOAT_EQ(p.z, tools::FigureFacts::WALK_DISTANCE / 2);
	EXPECT_EQ(model->getAnimation(5), model->getAnimation("Turn"));
	EXPECT_EQ(model->getAnimation(6), nullptr);
}

// Attributes are laid out in the order their arrays appear. For example, texcoords before vertices
// put the position at float 2 and the texcoord at byte 0. The normals, vertices and colours case
// gives 12 + 12 + 16 = 40, so default colours take 16 bytes. In the last case the rgb colours and
// the tangents take 24 bytes between them.
TEST(ModelReader, VertexLayoutFollowsDocumentOrder) {
	struct Case {
		const char* arrays;
		unsigned stride;
		int positionOffset, normalOffset;
		int texcoordByteOffset;
	} cases[] = {
	    {"<vertices>0 0 0 1 1 1</vertices><texcoords>0 0 1 1</texcoords>", 20, 0, -1, 12},
	    {"<texcoords>0 0 1 1</texcoords><vertices>0 0 0 1 1 1</vertices>", 20, 2, -1, 0},
	    {"<normals>0 1 0 0 1 0</normals><vertices>0 0 0 1 1 1</vertices><colours>1 1 1 1 0 0 0 0</colours>", 40, 3, 0,
	     -1},
	    {"<vertices>0 0 0 1 1 1</vertices><colours type='rgb'>1 1 1 0 0 0</colours><tangents>1 0 0 1 0 0</tangents>",
	     36, 0, -1, -1},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.arrays);
		Read r = readString(std::string("<model version='2'><mesh size='2'>") + c.arrays + "</mesh></model>");
		ASSERT_TRUE(r.model);
		EXPECT_EQ(r.log, "");
		const Mesh* mesh = r.model->getMesh(0);
		EXPECT_EQ(mesh->getVertexBuffer()->getStride(), c.stride);
		EXPECT_EQ(mesh->getVertexBuffer()->attributes.getStride(), c.stride);
		EXPECT_EQ(mesh->getPositionOffset(), c.positionOffset);
		EXPECT_EQ(mesh->getNormalOffset(), c.normalOffset);
		EXPECT_EQ(mesh->getVertexBuffer()->getAttributeOffset(VA_TEXCOORD), c.texcoordByteOffset);
		// Vertex 1 must read back as (1,1,1) whatever the layout, which shows the position offset
		// is applied.
		EXPECT_TRUE(*mesh->getPosition(1) == vec3(1, 1, 1));
		EXPECT_EQ(r.model->getMeshName(0), nullptr); // unnamed
		EXPECT_STREQ(r.model->getMaterialName(0), "");
	}
}

// A negative mesh count means no model is expected. Bad meshes are either kept with the faulty
// array ignored or dropped, while the rest of the document is still read.
TEST(ModelReader, ReportsBadInputAndReadsOn) {
	struct Case {
		const char* text;
		const char* log; // expected substring, "" for silence
		int meshes;
	} cases[] = {
	    {"<other/>", "Invalid model data\n", -1},
	    {"", "Invalid model data\n", -1},
	    {"<model><mesh size='1'><vertices>1 2 3</vertices><colours type='hsv'>1 2 3</colours></mesh></model>",
	     "Error: invalid vertex colour format\n", 1},
	    {"<model><mesh size='2'><vertices>1 2 3 4 5 6</vertices><normals>0 1 0 0 1</normals></mesh></model>", "", 1},
	    {"<model><mesh size='1'><vertices>1 2 3</vertices><skin size='1' weightspervertex='1'><group "
	     "name='a'/><weights>1</weights></skin></mesh></model>",
	     "Error: Skin data missing\n", 1},
	    {"<model version='1'><animation name='a'/></model>", "Warning: Old model version. Animations wil be broken\n",
	     0},
	    {"<model version='1'><mesh size='0'/></model>", "", 1},
	    {"<model><skeleton><bone name='a'><bone name='b'/></bone></skeleton></model>", "BM Error: bone has no matrix\n",
	     0},
	    // Damaged sizes and indices: the offending mesh is dropped
	    {"<model><mesh size='-4'><vertices>1 2 3</vertices></mesh></model>", "Error: Invalid vertex count -4", 0},
	    {"<model><mesh size='2000000000'><vertices>1 2 3</vertices></mesh></model>", "Error: Invalid vertex count", 0},
	    {"<model><mesh size='2'><vertices>0 0 0 1 1 1</vertices><polygons size='1'>0 1 2</polygons></mesh></model>",
	     "Error: Polygon index 2 out of range", 0},
	    {"<model><mesh size='2'><vertices>0 0 0 1 1 1</vertices><polygons size='-1'/></mesh></model>",
	     "Error: Invalid polygon count -1", 0},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.text);
		Read r = readString(c.text);
		EXPECT_NE(r.log.find(c.log), std::string::npos) << r.log;
		// An empty expected substring always matches find, so silence is checked exactly instead.
		if(!c.log[0]) {
			EXPECT_EQ(r.log, "");
		}
		if(c.meshes < 0) {
			EXPECT_FALSE(r.model);
			continue;
		}
		ASSERT_TRUE(r.model);
		EXPECT_EQ(r.model->getMeshCount(), c.meshes);
	}

	testing::internal::CaptureStdout();
	// A file that cannot be read gives null and names the path in the log.
	EXPECT_EQ(readModelFile("tests/data/model/missing.bm"), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid model file 'tests/data/model/missing.bm'\n");
}

TEST(ModelReader, ShortAndMissingDataReadAsZeros) {
	// The normals are one number short: every normal stays zero. The colour array is
	// ignored but the mesh keeps its other arrays.
	Read r = readString("<model><mesh size='2'><vertices>1 2 3 4 5 6</vertices><normals>9 9 9 9 9</normals>"
	                    "<polygons size='2'>0 1</polygons></mesh></model>");
	ASSERT_TRUE(r.model);
	Mesh* mesh = r.model->getMesh(0);
	EXPECT_TRUE(*mesh->getNormal(0) == vec3(0, 0, 0));
	EXPECT_TRUE(*mesh->getNormal(1) == vec3(0, 0, 0));
	EXPECT_TRUE(*mesh->getPosition(1) == vec3(4, 5, 6));
	// Indices a short polygon list does not supply are 0
	ASSERT_EQ(mesh->getIndexCount(), 6);
	const uint32_t indices[] = {0, 1, 0, 0, 0, 0};
	for(int i = 0; i < 6; ++i) EXPECT_EQ(mesh->getIndexBuffer()->getIndex(i), indices[i]);
	EXPECT_TRUE(*mesh->getIndexedPosition(1) == vec3(4, 5, 6));
}

// A rejected skin leaves the mesh without a skin buffer but keeps the mesh and its group names.
TEST(ModelReader, SkinValidation) {
	struct Case {
		const char* skin;
		bool buffer;
		const char* log;
	} cases[] = {
	    {"<skin size='2' weightspervertex='2'><group name='a'/><group name='b'/><weights>0.5 0.5 1 0</weights>"
	     "<indices>0 1 1 0</indices></skin>",
	     true, ""},
	    // Weights per vertex outside 1..4 is treated like missing skin data
	    {"<skin size='1' weightspervertex='5'><group name='a'/><weights>1 0 0 0 0 1 0 0 0 0</weights>"
	     "<indices>0 0 0 0 0 0 0 0 0 0</indices></skin>",
	     false, "Error: Skin data missing\n"},
	    {"<skin size='1' weightspervertex='0'><group name='a'/><weights/><indices/></skin>", false,
	     "Error: Skin data missing\n"},
	    {"<skin size='2' weightspervertex='1'><group name='a'/><group name='b'/><weights>1 1</weights>"
	     "<indices>0 2</indices></skin>",
	     false, "Error: Skin group 2 out of range"},
	    {"<skin size='2' weightspervertex='1'><group name='a'/><group name='b'/><weights>1 1</weights>"
	     "<indices>-1 0</indices></skin>",
	     false, "Error: Skin group -1 out of range"},
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.skin);
		Read r = readString(std::string("<model><mesh size='2'><vertices>0 0 0 1 1 1</vertices>") + c.skin +
		                    "</mesh></model>");
		ASSERT_TRUE(r.model);
		ASSERT_EQ(r.model->getMeshCount(), 1);
		const Mesh* mesh = r.model->getMesh(0);
		EXPECT_EQ(mesh->getSkinBuffer() != nullptr, c.buffer);
		EXPECT_NE(r.log.find(c.log), std::string::npos) << r.log;
		if(!c.log[0]) {
			EXPECT_EQ(r.log, "");
		}
		EXPECT_STREQ(mesh->getSkinGroupName(0), "a");
	}

	// The skin layout: W floats, then W 16-bit group numbers
	Read r = readString(std::string("<model><mesh size='2'><vertices>0 0 0 1 1 1</vertices>") + cases[0].skin +
	                    "</mesh></model>");
	const VertexBuffer* skin = r.model->getMesh(0)->getSkinBuffer();
	EXPECT_EQ(skin->attributes.getAttribute(VA_WEIGHTS).type, VT_FLOAT2);
	EXPECT_EQ(skin->attributes.getAttribute(VA_INDICES).type, VT_SHORT2);
	// The 2 float weights take 8 bytes, so the group numbers start at byte 8. Vertex 1 has the
	// weights "1 0" and the groups "1 0".
	EXPECT_EQ(skin->getAttributeOffset(VA_INDICES), 8);
	const char* v1 = static_cast<const char*>(skin->getVertex(1));
	EXPECT_EQ(reinterpret_cast<const float*>(v1)[0], 1.f);
	EXPECT_EQ(reinterpret_cast<const int16_t*>(v1 + 8)[0], 1);
}

// Bone b is the child of a, so it is index 1. The "old" skeleton is gone and the count is 2.
TEST(ModelReader, SkeletonsAndBoneMaps) {
	// The mesh comes before the skeleton; a second skeleton replaces the first
	const std::string text =
	    std::string("<model><mesh name='m' size='1'><parent bone='b'/><vertices>0 0 0</vertices>"
	                "<skin size='4' weightspervertex='1'><group name='b'/><group name='zz'/><group/>"
	                "<weights>1</weights><indices>0</indices></skin></mesh>"
	                "<skeleton><bone name='old'>") +
	    boneXml + "</bone></skeleton><skeleton><bone name='a'>" + boneXml + "<bone name='b'>" + boneXml +
	    "</bone></bone></skeleton></model>";
	Read r = readString(text);
	ASSERT_TRUE(r.model);
	// Groups naming no bone are reported each time the bone maps are built, and follow bone 0
	EXPECT_NE(r.log.find("Error: No bone for skin zz\n"), std::string::npos);
	EXPECT_NE(r.log.find("Error: No bone for skin \n"), std::string::npos);
	// The skin declares 4 groups but names 3, and the unnamed one prints as "(null)". The empty
	// group element prints as an empty name.
	EXPECT_NE(r.log.find("Error: No bone for skin (null)\n"), std::string::npos); // group 3 was never named
	const Skeleton* skeleton = r.model->getSkeleton();
	ASSERT_EQ(skeleton->getBoneCount(), 2);
	EXPECT_EQ(r.model->getParentBone(0), skeleton->getBone("b"));
	EXPECT_EQ(r.model->getParentBone("m"), skeleton->getBone("b"));
	const int* map = r.model->getBoneMap(0);
	ASSERT_NE(map, nullptr);
	// Only group b resolves. Every unresolved group maps to bone 0.
	EXPECT_EQ(map[0], 1);
	EXPECT_EQ(map[1], 0);
	EXPECT_EQ(map[2], 0);
	EXPECT_EQ(map[3], 0);
}

// The length is the highest key frame, 20. Rotation keys come from both frame and key elements and
// are ordered by frame, so frame 5 comes first.
TEST(ModelReader, AnimationKeys) {
	Read r = readString("<model version='2'><animation name='Wave' rate='24'><keyset target='arm'>"
	                    "<rotation><frame frame='20' value='0 0 1 0'/><key frame='5' value='1 0 0 0'/></rotation>"
	                    "<position><frame frame='7' value='1 2'/></position>"
	                    "<scale><frame frame='3' value='2 2 2'/></scale></keyset>"
	                    "<keyset target='arm'/></animation></model>");
	ASSERT_TRUE(r.model);
	EXPECT_EQ(r.log, "");
	const Animation* a = r.model->getAnimation("Wave");
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->getRate(), 24.f);
	EXPECT_EQ(a->getLength(), 20);
	EXPECT_EQ(a->getTrackCount(), 2); // a second keyset for the same bone is a second track
	const Animation::Track* t = a->getTrack(0);
	ASSERT_EQ(t->rotation.size(), 2u);
	EXPECT_EQ(t->rotation[0].frame, 5);
	EXPECT_EQ(t->rotation[1].value.y, 1.f);
	// Only two of the three position numbers are given, and the missing z reads as 0.
	EXPECT_TRUE(t->position[0].value == vec3(1, 2, 0)); // a short value reads as zero
	EXPECT_TRUE(t->scale[0].value == vec3(2, 2, 2));
	// An animation with no attributes gets rate 10 and the name "".
	Read old = readString("<model><animation/></model>");
	EXPECT_EQ(old.model->getAnimation(0)->getRate(), 10.f);
	EXPECT_STREQ(old.model->getAnimation(0)->getName(), "");
}

// parseFloats reads at most count numbers and stops at the first token that is not a number. It
// returns how many it stored. For example, "1 x 3" stores 1 and stops at x, while null or empty
// text stores nothing.
TEST(ModelReader, NumberLists) {
	struct Case {
		const char* text;
		size_t count;
		size_t read;
		float first;
	} cases[] = {
	    {"1 2.5 -3", 3, 3, 1}, {"1 2.5 -3", 2, 2, 1}, {"  4\n\t5 ", 5, 2, 4},   {"1 x 3", 3, 1, 1},
	    {"", 3, 0, 0},         {nullptr, 3, 0, 0},    {"1e3 0x10", 2, 2, 1000},
	};
	for(const Case& c : cases) {
		float out[8] = {0};
		EXPECT_EQ(parseFloats(out, c.count, c.text), c.read);
		EXPECT_EQ(out[0], c.first);
	}
	int16_t shorts[4] = {0};
	// Values are read in base 10 and stored in 16 bits, so 65535 keeps its bit pattern and "012"
	// is twelve.
	EXPECT_EQ(parseShorts(shorts, 4, "7 -2 65535 012"), 4u);
	EXPECT_EQ(shorts[0], 7);
	EXPECT_EQ(shorts[1], -2);
	EXPECT_EQ((uint16_t)shorts[2], 65535); // stored in 16 bits
	EXPECT_EQ(shorts[3], 12);              // base 10, not octal
}

namespace {
// getExtension<T> matches on the type number, so 77 keeps this test type apart from
// AnimationBankExtension.
struct TagExtension : ModelExtension {
	static int getStaticType() { return 77; }
	int getType() const override { return getStaticType(); }
	std::string value;
};

// Returning null for an element without a value attribute means the element adds no extension.
ModelExtension* readTag(const XMLElement& e) {
	if(!e.hasAttribute("value")) return nullptr;
	TagExtension* x = new TagExtension();
	x->value = e.attribute("value", "");
	return x;
}
} // namespace

TEST(ModelReader, ExtensionReaders) {
	registerModelExtensionReader("tag", readTag);
	// Only tags with a value produce extensions, so "two" lands at index 1 and there is no index
	// 2. The document holds no animation bank, so none is found.
	Read r = readString("<model><tag value='one'/><material name='skipped'/><tag/><tag value='two'/></model>");
	ASSERT_TRUE(r.model);
	ASSERT_NE(r.model->getExtension<TagExtension>(0), nullptr);
	EXPECT_EQ(r.model->getExtension<TagExtension>(0)->value, "one");
	EXPECT_EQ(r.model->getExtension<TagExtension>(1)->value, "two");
	EXPECT_EQ(r.model->getExtension<TagExtension>(2), nullptr);
	EXPECT_EQ(r.model->getExtension<AnimationBankExtension>(0), nullptr);
}
