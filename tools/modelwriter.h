// Writes model files (".bm") through the engine's XML writer: meshes with their vertex
// arrays, triangles and skin, a skeleton of bones with local matrices, and keyframe
// animations. The content tools build their models with it; makeTestFigure builds the
// skinned figure the model tests and benchmarks load.
#pragma once

#include "base/src/math.h"
#include "base/src/xml.h"

#include <string>
#include <vector>

namespace tools {

struct MeshData {
	std::string name;
	std::string material;
	std::string parentBone;
	std::vector<vec3> positions;
	std::vector<vec3> normals;
	std::vector<vec2> texcoords;
	std::vector<unsigned> triangles; // three vertex indices each
	// Skin: group k follows bone skinGroups[k]; weightsPerVertex entries per vertex
	std::vector<std::string> skinGroups;
	int weightsPerVertex = 0;
	std::vector<float> weights;
	std::vector<int> groups;
};

struct BoneData {
	std::string name;
	int parent; // index into the same list, -1 for a root; parents come first
	Matrix local;
	float length = 1;
};

struct KeyTrack {
	std::string bone;
	std::vector<std::pair<int, Quaternion>> rotations;
	std::vector<std::pair<int, vec3>> positions;
	std::vector<std::pair<int, vec3>> scales;
};

struct AnimationData {
	std::string name;
	float rate = 10;
	std::vector<KeyTrack> tracks;
};

// A new document with a <model> root of the current format version
base::XML newModel();
void addMesh(base::XMLElement& model, const MeshData& mesh);
void addSkeleton(base::XMLElement& model, const std::vector<BoneData>& bones);
void addAnimation(base::XMLElement& model, const AnimationData& animation);

// Root motion of the figure's clips, for the tests that check it
struct FigureFacts {
	static constexpr int BONES = 8;
	static constexpr int VERTICES_PER_BONE = 24;
	static constexpr float WALK_DISTANCE = 1.5f; // along z per cycle
	static constexpr float WALK_SPEED = 1.5f;    // units per second
	static constexpr float RUN_SPEED = 4.f;
	static constexpr float CLIMB_HEIGHT = 1.f; // along y over the clip
};

// A skinned worker-sized figure: bones root, hips, spine, head, arm_l, arm_r, leg_l,
// leg_r; one mesh "body" of 8 x 24 vertices with two weights each; clips "Idle",
// "Walk", "Run", "Climb", "Dig" and "Turn".
base::XML makeTestFigure();
} // namespace tools
