/*
 * Builds the XML of a model document. Number helpers turn float arrays into space-separated text,
 * and addMesh, addSkeleton and addAnimation each append one child element to a <model> root made
 * by newModel. makeTestFigure uses all of them to assemble a skinned eight-bone figure with six
 * clips. Elements appear in the output in the order the add calls are made. Bones are written as a
 * nested tree, so every parent index must point into the same bone list.
 */
#include "tools/modelwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using base::XML;
using base::XMLElement;

namespace tools {

namespace {
	// Shortest text that reads back as the same float
	void appendNumber(std::string& out, float value) {
		char text[32];
		// Tries 6 to 9 significant digits and keeps the first text that parses back to exactly the
		// same float; 9 digits always round-trips a float, so at worst the last attempt stays in
		// text. Example: 0.1f prints as "0.1" at precision 6, which reads back as 0.1f, so the
		// loop stops there.
		for(int precision = 6; precision <= 9; ++precision) {
			snprintf(text, sizeof(text), "%.*g", precision, (double)value);
			if(strtof(text, nullptr) == value) break;
		}
		// Puts one space between numbers but none before the first, so the text never starts with
		// a space.
		if(!out.empty()) out += ' ';
		out += text;
	}

	std::string numbers(const float* values, size_t count) {
		std::string out;
		for(size_t i = 0; i < count; ++i) appendNumber(out, values[i]);
		return out;
	}

	// Reads x, y and z as three consecutive floats starting at v.x.
	std::string vectorText(const vec3& v) { return numbers(&v.x, 3); }

	std::string quaternionText(const Quaternion& q) {
		// Written in w, x, y, z order.
		const float v[4] = {q.w, q.x, q.y, q.z};
		return numbers(v, 4);
	}

	void addArray(XMLElement& mesh, const char* name, const float* values, size_t count) {
		// An empty array writes no element at all rather than an empty one.
		if(count) mesh.add(name).setText(numbers(values, count).c_str());
	}

	void addBone(XMLElement& parent, const std::vector<BoneData>& bones, int index) {
		const BoneData& b = bones[index];
		XMLElement& e = parent.add("bone");
		e.setAttribute("name", b.name.c_str());
		// The default length of 1 is left out of the output.
		if(b.length != 1.f) e.setAttribute("length", b.length);
		e.add("matrix").setText(numbers(b.local, 16).c_str());
		// Children are found by scanning the whole list for bones whose parent is index, so
		// siblings appear in list order and n bones cost about n squared checks.
		for(size_t i = 0; i < bones.size(); ++i) {
			// Adding to e moves only e's own finished children, never e itself
			if(bones[i].parent == index) addBone(e, bones, (int)i);
		}
	}
} // namespace

XML newModel() {
	XML xml("model");
	// Every document made here carries format version 2.
	xml.getRoot().setAttribute("version", 2);
	return xml;
}

void addMesh(XMLElement& model, const MeshData& m) {
	XMLElement& mesh = model.add("mesh");
	if(!m.name.empty()) mesh.setAttribute("name", m.name.c_str());
	// The vertex count comes from positions alone; normals and texcoords are written as given,
	// with no check against it.
	mesh.setAttribute("size", (int)m.positions.size());
	if(!m.material.empty()) mesh.add("material").setAttribute("name", m.material.c_str());
	if(!m.parentBone.empty()) mesh.add("parent").setAttribute("bone", m.parentBone.c_str());
	// Each vec3 flattens to three floats and each vec2 to two, reading the vector's storage as one
	// float array.
	addArray(mesh, "vertices", reinterpret_cast<const float*>(m.positions.data()), m.positions.size() * 3);
	addArray(mesh, "normals", reinterpret_cast<const float*>(m.normals.data()), m.normals.size() * 3);
	addArray(mesh, "texcoords", reinterpret_cast<const float*>(m.texcoords.data()), m.texcoords.size() * 2);
	if(!m.triangles.empty()) {
		XMLElement& polygons = mesh.add("polygons");
		// Counts triangles, not indices: 12 indices give a size of 4.
		polygons.setAttribute("size", (int)(m.triangles.size() / 3));
		std::string text;
		for(unsigned i : m.triangles) text += (text.empty() ? "" : " ") + std::to_string(i);
		polygons.setText(text.c_str());
	}
	if(!m.skinGroups.empty()) {
		XMLElement& skin = mesh.add("skin");
		skin.setAttribute("size", (int)m.skinGroups.size());
		// weights and groups are flat lists, weightsPerVertex entries per vertex, written
		// unchanged.
		skin.setAttribute("weightspervertex", m.weightsPerVertex);
		for(const std::string& g : m.skinGroups) skin.add("group").setAttribute("name", g.c_str());
		skin.add("weights").setText(numbers(m.weights.data(), m.weights.size()).c_str());
		std::string text;
		for(int g : m.groups) text += (text.empty() ? "" : " ") + std::to_string(g);
		skin.add("indices").setText(text.c_str());
	}
}

void addSkeleton(XMLElement& model, const std::vector<BoneData>& bones) {
	XMLElement& skeleton = model.add("skeleton");
	for(size_t i = 0; i < bones.size(); ++i) {
		// Only bones with a negative parent start a subtree here; addBone writes their descendants
		// beneath them.
		if(bones[i].parent < 0) addBone(skeleton, bones, (int)i);
	}
}

void addAnimation(XMLElement& model, const AnimationData& a) {
	XMLElement& animation = model.add("animation");
	animation.setAttribute("name", a.name.c_str());
	animation.setAttribute("rate", a.rate);
	for(const KeyTrack& t : a.tracks) {
		XMLElement& keyset = animation.add("keyset");
		keyset.setAttribute("target", t.bone.c_str());
		if(!t.rotations.empty()) {
			XMLElement& kind = keyset.add("rotation");
			for(const auto& k : t.rotations) {
				XMLElement& key = kind.add("frame");
				key.setAttribute("frame", k.first);
				key.setAttribute("value", quaternionText(k.second).c_str());
			}
		}
		if(!t.positions.empty()) {
			XMLElement& kind = keyset.add("position");
			for(const auto& k : t.positions) {
				XMLElement& key = kind.add("frame");
				key.setAttribute("frame", k.first);
				key.setAttribute("value", vectorText(k.second).c_str());
			}
		}
		if(!t.scales.empty()) {
			XMLElement& kind = keyset.add("scale");
			for(const auto& k : t.scales) {
				XMLElement& key = kind.add("frame");
				key.setAttribute("frame", k.first);
				key.setAttribute("value", vectorText(k.second).c_str());
			}
		}
	}
}

// ---------------------------------------------------------------------------------- //

namespace {
	// A default matrix with only its translation set.
	Matrix at(float x, float y, float z) {
		Matrix m;
		m.setTranslation(vec3(x, y, z));
		return m;
	}

	Quaternion aboutX(float angle) { return Quaternion(vec3(1, 0, 0), angle); }

	KeyTrack swing(const char* bone, int length, float amplitude) {
		KeyTrack t;
		t.bone = bone;
		// The amplitude at frame 0, its negative at mid-clip and the amplitude again at the end,
		// so a looping clip has no jump. With length 15, integer division puts the middle key at
		// frame 7.
		t.rotations = {{0, aboutX(amplitude)}, {length / 2, aboutX(-amplitude)}, {length, aboutX(amplitude)}};
		return t;
	}

	KeyTrack rootMove(int length, const vec3& end) {
		KeyTrack t;
		t.bone = "root";
		// Straight-line root motion from the origin to end over length frames.
		t.positions = {{0, vec3(0, 0, 0)}, {length, end}};
		return t;
	}
} // namespace

XML makeTestFigure() {
	// Bones: position relative to the parent, and the direction the limb's segment runs
	struct Limb {
		const char* name;
		int parent;
		vec3 position;
		vec3 segment;
	};
	const Limb limbs[FigureFacts::BONES] = {
	    {"root", -1, vec3(0, 0, 0), vec3(0, 0.05f, 0)},         {"hips", 0, vec3(0, 1, 0), vec3(0, 0.25f, 0)},
	    {"spine", 1, vec3(0, 0.25f, 0), vec3(0, 0.5f, 0)},      {"head", 2, vec3(0, 0.5f, 0), vec3(0, 0.25f, 0)},
	    {"arm_l", 2, vec3(0.25f, 0.45f, 0), vec3(0, -0.6f, 0)}, {"arm_r", 2, vec3(-0.25f, 0.45f, 0), vec3(0, -0.6f, 0)},
	    {"leg_l", 1, vec3(0.12f, 0, 0), vec3(0, -1, 0)},        {"leg_r", 1, vec3(-0.12f, 0, 0), vec3(0, -1, 0)},
	};

	std::vector<BoneData> bones;
	std::vector<vec3> absolute;
	for(const Limb& l : limbs) {
		// The bone length is the segment's length: the arm segment (0, -0.6, 0) gives 0.6.
		bones.push_back(BoneData{l.name, l.parent, at(l.position.x, l.position.y, l.position.z), l.segment.length()});
		// Adds the offset to the parent's absolute start, which exists because every limb's parent
		// comes earlier in the table. Example: spine = hips (0, 1, 0) + (0, 0.25, 0) = (0, 1.25,
		// 0).
		absolute.push_back(l.parent < 0 ? l.position : absolute[l.parent] + l.position);
	}

	// Each limb is a tube of three rings of eight vertices along its segment. The first
	// ring blends with the parent so that joints bend smoothly.
	MeshData body;
	body.name = "body";
	body.material = "figure";
	body.weightsPerVertex = 2;
	const int around = 8, rings = 3;
	for(int b = 0; b < FigureFacts::BONES; ++b) {
		body.skinGroups.push_back(limbs[b].name);
		const vec3 start = absolute[b];
		// The index of this limb's first vertex in the shared vertex list, used to offset its
		// triangle indices.
		const unsigned first = (unsigned)body.positions.size();
		for(int r = 0; r < rings; ++r) {
			// With three rings, t is 0, 0.5 and 1 along the segment.
			const float t = r / (float)(rings - 1);
			for(int k = 0; k < around; ++k) {
				const float angle = k * 2 * (float)M_PI / around;
				const vec3 radial(cosf(angle), 0, sinf(angle));
				body.positions.push_back(start + limbs[b].segment * t + radial * 0.08f);
				body.normals.push_back(radial);
				body.texcoords.push_back(vec2(k / (float)around, t));
				// Only the first ring of a bone that has a parent blends half and half; every
				// other vertex is fully on its own bone.
				const bool blend = r == 0 && limbs[b].parent >= 0;
				body.weights.push_back(blend ? 0.5f : 1.f);
				body.weights.push_back(blend ? 0.5f : 0.f);
				body.groups.push_back(b);
				// When not blending, the second slot names group 0 with weight 0, so it has no
				// effect.
				body.groups.push_back(blend ? limbs[b].parent : 0);
			}
		}
		for(int r = 0; r + 1 < rings; ++r) {
			for(int k = 0; k < around; ++k) {
				// a and c are neighbours on ring r, wrapping around at the last vertex; d and e
				// are the same pair one ring further. Example: first 0, r 0, k 7 gives a=7, c=0,
				// d=15, e=8, and each quad becomes two triangles.
				const unsigned a = first + r * around + k, c = first + r * around + (k + 1) % around;
				const unsigned d = a + around, e = c + around;
				body.triangles.insert(body.triangles.end(), {a, d, c, c, d, e});
			}
		}
	}

	XML xml = newModel();
	XMLElement& model = xml.getRoot();
	addMesh(model, body);
	addSkeleton(model, bones);

	AnimationData idle{"Idle", 30, {}};
	KeyTrack breathe;
	breathe.bone = "spine";
	breathe.rotations = {{0, Quaternion()}, {10, aboutX(0.05f)}, {20, Quaternion()}};
	// Idle keeps the root at the origin, keyed over 20 frames.
	idle.tracks = {breathe, rootMove(20, vec3(0, 0, 0))};
	addAnimation(model, idle);

	// 30 frames at 30 per second: one second per cycle
	AnimationData walk{"Walk", 30, {}};
	walk.tracks = {rootMove(30, vec3(0, 0, FigureFacts::WALK_DISTANCE)), swing("leg_l", 30, 0.5f),
	               swing("leg_r", 30, -0.5f), swing("arm_l", 30, -0.3f), swing("arm_r", 30, 0.3f)};
	addAnimation(model, walk);

	AnimationData run{"Run", 30, {}};
	// 15 frames at 30 per second is half a second, so the root travels RUN_SPEED / 2 = 2 units.
	run.tracks = {rootMove(15, vec3(0, 0, FigureFacts::RUN_SPEED / 2)), swing("leg_l", 15, 0.8f),
	              swing("leg_r", 15, -0.8f)};
	addAnimation(model, run);

	AnimationData climb{"Climb", 30, {}};
	KeyTrack up;
	up.bone = "root";
	// The root rises in two steps, reaching CLIMB_HEIGHT at frame 30.
	up.positions = {{0, vec3(0, 0, 0)}, {15, vec3(0, 0.6f, 0)}, {30, vec3(0, FigureFacts::CLIMB_HEIGHT, 0)}};
	climb.tracks = {up, swing("arm_l", 30, 1.f), swing("arm_r", 30, -1.f)};
	addAnimation(model, climb);

	AnimationData dig{"Dig", 30, {}};
	KeyTrack pick;
	pick.bone = "arm_r";
	// Swings the arm back, then forward past rest, then back to rest by frame 20.
	pick.rotations = {{0, Quaternion()}, {8, aboutX(-1.5f)}, {14, aboutX(0.3f)}, {20, Quaternion()}};
	dig.tracks = {pick};
	addAnimation(model, dig);

	AnimationData turn{"Turn", 30, {}};
	KeyTrack spin;
	spin.bone = "root";
	// A quarter turn of the root about y over 15 frames.
	spin.rotations = {{0, Quaternion()}, {15, Quaternion(vec3(0, 1, 0), (float)M_PI / 2)}};
	turn.tracks = {spin};
	addAnimation(model, turn);
	return xml;
}
} // namespace tools
