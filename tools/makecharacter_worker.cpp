// The worker: a stocky digger in overalls, hard hat with lamp and beard, skinned rigidly
// box by box to a small skeleton, and its clips. The model faces +z with y up; the game
// turns it to face +x or -x. Root motion lives on the bone "root", which the animator keeps
// in place and hands to the game as the worker's movement.
#include "tools/makecharacter.h"
#include "tools/makecharacter_shapes.h"

#include <cmath>
#include <map>

using base::XML;
using base::XMLElement;

namespace tools {

namespace {
	enum Bone {
		ROOT,
		HIPS,
		SPINE,
		HEAD,
		UPPERARM_L,
		FOREARM_L,
		UPPERARM_R,
		FOREARM_R,
		PROP_HAND,
		THIGH_L,
		SHIN_L,
		THIGH_R,
		SHIN_R,
		PROP_BACK,
		BONES
	};

	struct BoneSpec {
		const char* name;
		int parent;
		vec3 offset;   // from the parent, in the parent's frame
		vec3 absolute; // rest position in model space (the frames above are unrotated)
		Quaternion rotation;
		float length;
	};

	const float PI = 3.14159265f;

	std::vector<BoneSpec> boneSpecs() {
		std::vector<BoneSpec> b = {
		    {"root", -1, vec3(0, 0, 0), {}, Quaternion(), 0.1f},
		    {"hips", ROOT, vec3(0, 0.78f, 0), {}, Quaternion(), 0.08f},
		    {"spine", HIPS, vec3(0, 0.08f, 0), {}, Quaternion(), 0.5f},
		    {"head", SPINE, vec3(0, 0.5f, 0), {}, Quaternion(), 0.3f},
		    {"upperarm_l", SPINE, vec3(0.25f, 0.42f, 0), {}, Quaternion(), 0.28f},
		    {"forearm_l", UPPERARM_L, vec3(0, -0.28f, 0), {}, Quaternion(), 0.27f},
		    {"upperarm_r", SPINE, vec3(-0.25f, 0.42f, 0), {}, Quaternion(), 0.28f},
		    {"forearm_r", UPPERARM_R, vec3(0, -0.28f, 0), {}, Quaternion(), 0.27f},
		    // The tool's grip: its handle (the prop's -y after the game's half turn) points forward
		    {"prop_hand", FOREARM_R, vec3(0, -0.27f, 0.02f), {}, Quaternion(vec3(1, 0, 0), -PI / 2), 0.1f},
		    {"thigh_l", HIPS, vec3(0.1f, -0.02f, 0), {}, Quaternion(), 0.38f},
		    {"shin_l", THIGH_L, vec3(0, -0.38f, 0), {}, Quaternion(), 0.38f},
		    {"thigh_r", HIPS, vec3(-0.1f, -0.02f, 0), {}, Quaternion(), 0.38f},
		    {"shin_r", THIGH_R, vec3(0, -0.38f, 0), {}, Quaternion(), 0.38f},
		    // The carried tool hangs across the back, its handle up over the left shoulder
		    {"prop_back1", SPINE, vec3(0, 0.3f, -0.2f), {}, Quaternion(vec3(0, 0, 1), PI * 5 / 6), 0.1f},
		};
		for(BoneSpec& s : b) s.absolute = s.parent < 0 ? s.offset : b[s.parent].absolute + s.offset;
		return b;
	}

	std::vector<BoneData> boneData() {
		std::vector<BoneData> out;
		for(const BoneSpec& s : boneSpecs()) {
			Matrix local;
			s.rotation.toMatrix(local);
			local.setTranslation(s.offset);
			out.push_back(BoneData{s.name, s.parent, local, s.length});
		}
		return out;
	}

	MeshData workerMesh() {
		MeshData m;
		m.name = "body";
		m.material = "worker";
		m.weightsPerVertex = 4;
		for(const BoneSpec& s : boneSpecs()) m.skinGroups.push_back(s.name);

		// Legs and boots
		for(int side = 0; side < 2; ++side) {
			const float x = side ? -0.1f : 0.1f;
			const int thigh = side ? THIGH_R : THIGH_L, shin = side ? SHIN_R : SHIN_L;
			addBox(m, vec3(x, 0.58f, 0), vec3(0.08f, 0.19f, 0.085f), OVERALLS, thigh);
			addBox(m, vec3(x, 0.25f, 0), vec3(0.07f, 0.15f, 0.075f), OVERALLS, shin);
			addBox(m, vec3(x, 0.065f, 0.03f), vec3(0.078f, 0.065f, 0.115f), BOOTS, shin);
		}
		// Body
		addBox(m, vec3(0, 0.8f, 0), vec3(0.17f, 0.09f, 0.11f), OVERALLS, HIPS);
		addBox(m, vec3(0, 1.0f, 0), vec3(0.19f, 0.15f, 0.125f), OVERALLS, SPINE);
		addBox(m, vec3(0, 1.23f, 0), vec3(0.2f, 0.1f, 0.13f), SHIRT, SPINE);
		addBox(m, vec3(0, 1.13f, 0.128f), vec3(0.12f, 0.09f, 0.01f), OVERALLS, SPINE);
		addBox(m, vec3(0.1f, 1.25f, 0.131f), vec3(0.025f, 0.085f, 0.006f), OVERALLS, SPINE);
		addBox(m, vec3(-0.1f, 1.25f, 0.131f), vec3(0.025f, 0.085f, 0.006f), OVERALLS, SPINE);
		addBox(m, vec3(0, 0.9f, 0), vec3(0.196f, 0.028f, 0.132f), LEATHER, SPINE);
		addBox(m, vec3(0, 0.9f, 0.133f), vec3(0.035f, 0.022f, 0.006f), GOLD, SPINE);
		// Head: face, beard, hard hat with its lamp
		addBox(m, vec3(0, 1.49f, 0), vec3(0.12f, 0.12f, 0.115f), SKIN, HEAD);
		addBox(m, vec3(0, 1.47f, 0.13f), vec3(0.026f, 0.036f, 0.026f), SKIN_SHADE, HEAD);
		addBox(m, vec3(0.05f, 1.52f, 0.117f), vec3(0.018f, 0.02f, 0.005f), EYES, HEAD);
		addBox(m, vec3(-0.05f, 1.52f, 0.117f), vec3(0.018f, 0.02f, 0.005f), EYES, HEAD);
		addBox(m, vec3(0, 1.41f, 0.085f), vec3(0.118f, 0.07f, 0.05f), BEARD, HEAD);
		addBox(m, vec3(0, 1.32f, 0.1f), vec3(0.075f, 0.045f, 0.04f), BEARD, HEAD);
		addBox(m, vec3(0, 1.605f, 0.01f), vec3(0.16f, 0.016f, 0.16f), HELMET, HEAD);
		addBox(m, vec3(0, 1.66f, 0), vec3(0.128f, 0.05f, 0.128f), HELMET, HEAD);
		addBox(m, vec3(0, 1.645f, 0.13f), vec3(0.055f, 0.045f, 0.014f), IRON_DARK, HEAD);
		addBox(m, vec3(0, 1.645f, 0.145f), vec3(0.042f, 0.034f, 0.008f), LAMP, HEAD);
		// Arms
		for(int side = 0; side < 2; ++side) {
			const float x = side ? -0.25f : 0.25f;
			const int upper = side ? UPPERARM_R : UPPERARM_L, lower = side ? FOREARM_R : FOREARM_L;
			addBox(m, vec3(x, 1.16f, 0), vec3(0.066f, 0.15f, 0.066f), SHIRT, upper);
			addBox(m, vec3(x, 0.88f, 0), vec3(0.05f, 0.13f, 0.05f), SKIN, lower);
			addBox(m, vec3(x, 0.72f, 0.005f), vec3(0.058f, 0.052f, 0.058f), GLOVES, lower);
		}
		return m;
	}

	// A body pose as turns about x relative to the rest pose: limbs hang down, so a negative
	// turn swings them forward; a positive spine or head turn leans forward; a positive shin
	// turn bends the knee and a negative forearm turn bends the elbow.
	struct Pose {
		float hipsY = 0, hipsZ = 0;
		float spine = 0, head = 0;
		float upperL = 0, foreL = 0, upperR = 0, foreR = 0;
		float thighL = 0, shinL = 0, thighR = 0, shinR = 0;

		Pose mirrored() const {
			Pose p = *this;
			std::swap(p.upperL, p.upperR);
			std::swap(p.foreL, p.foreR);
			std::swap(p.thighL, p.thighR);
			std::swap(p.shinL, p.shinR);
			return p;
		}
	};

	class Clip {
	public:
		Clip(const char* name, float rate = 30) : m_name(name), m_rate(rate) {}
		void pose(int frame, const Pose& p) { m_poses[frame] = p; }
		void root(int frame, const vec3& p) { m_root[frame] = p; }
		AnimationData build() const {
			AnimationData a{m_name, m_rate, {}};
			if(!m_root.empty()) {
				KeyTrack root;
				root.bone = "root";
				for(const auto& k : m_root) root.positions.push_back({k.first, k.second});
				a.tracks.push_back(root);
			}
			KeyTrack hips;
			hips.bone = "hips";
			for(const auto& k : m_poses) hips.positions.push_back({k.first, vec3(0, k.second.hipsY, k.second.hipsZ)});
			a.tracks.push_back(hips);
			const struct {
				const char* bone;
				float Pose::*angle;
			} turns[] = {{"spine", &Pose::spine},     {"head", &Pose::head},         {"upperarm_l", &Pose::upperL},
			             {"forearm_l", &Pose::foreL}, {"upperarm_r", &Pose::upperR}, {"forearm_r", &Pose::foreR},
			             {"thigh_l", &Pose::thighL},  {"shin_l", &Pose::shinL},      {"thigh_r", &Pose::thighR},
			             {"shin_r", &Pose::shinR}};
			for(const auto& t : turns) {
				KeyTrack track;
				track.bone = t.bone;
				for(const auto& k : m_poses)
					track.rotations.push_back({k.first, Quaternion(vec3(1, 0, 0), k.second.*t.angle)});
				a.tracks.push_back(track);
			}
			return a;
		}

	private:
		std::string m_name;
		float m_rate;
		std::map<int, Pose> m_poses;
		std::map<int, vec3> m_root;
	};

	// --- Poses ---------------------------------------------------------------------------

	Pose crouch(float depth) {
		Pose p;
		p.hipsY = -0.22f * depth;
		p.thighL = p.thighR = -0.75f * depth;
		p.shinL = p.shinR = 1.4f * depth;
		p.spine = 0.45f * depth;
		p.head = -0.2f * depth;
		p.upperL = p.upperR = 0.4f * depth;
		p.foreL = p.foreR = -0.6f * depth;
		return p;
	}

	Pose stride(float amount) {
		// Left leg forward, right arm forward
		Pose p;
		p.hipsY = -0.03f;
		p.spine = 0.15f;
		p.thighL = -0.6f * amount;
		p.shinL = 0.2f;
		p.thighR = 0.5f * amount;
		p.shinR = 0.9f * amount;
		p.upperL = 0.5f * amount;
		p.upperR = -0.5f * amount;
		p.foreL = p.foreR = -1.1f;
		return p;
	}

	Pose passing() {
		// Left leg planted under the body, right leg swinging through
		Pose p;
		p.hipsY = 0.02f;
		p.spine = 0.15f;
		p.thighL = -0.05f;
		p.shinL = 0.25f;
		p.thighR = -0.35f;
		p.shinR = 1.5f;
		p.foreL = p.foreR = -1.1f;
		return p;
	}

	Pose airborne() {
		Pose p;
		p.hipsY = 0.02f;
		p.spine = 0.25f;
		p.thighL = -1.0f;
		p.shinL = 1.3f;
		p.thighR = -0.4f;
		p.shinR = 1.1f;
		p.upperL = p.upperR = -2.0f;
		p.foreL = p.foreR = -0.3f;
		return p;
	}

	Pose climbing() {
		// Left hand reaching up, right foot pushing
		Pose p;
		p.hipsZ = 0.05f;
		p.spine = 0.2f;
		p.head = -0.35f;
		p.upperL = -2.9f;
		p.foreL = -0.2f;
		p.upperR = -1.7f;
		p.foreR = -0.9f;
		p.thighL = -0.3f;
		p.shinL = 0.4f;
		p.thighR = -1.3f;
		p.shinR = 1.6f;
		return p;
	}

	Pose sitting(float breath) {
		Pose p;
		p.hipsY = -0.62f;
		p.thighL = p.thighR = -2.2f;
		p.shinL = p.shinR = 2.15f;
		p.spine = 0.2f + breath * 0.06f;
		p.head = -0.08f + breath * 0.06f;
		p.upperL = p.upperR = -0.5f + breath * 0.03f;
		p.foreL = p.foreR = -1.0f;
		return p;
	}

	Pose swing(float arms, float fore, float lean) {
		Pose p;
		p.hipsY = -0.06f - 0.05f * lean;
		p.spine = lean;
		p.head = 0.4f * lean - 0.1f;
		p.upperL = p.upperR = arms;
		p.foreL = p.foreR = fore;
		p.thighL = -0.3f;
		p.shinL = 0.45f + 0.2f * lean;
		p.thighR = 0.15f;
		p.shinR = 0.3f + 0.2f * lean;
		return p;
	}

	// --- Clips -------------------------------------------------------------------------

	AnimationData sitFloor() {
		Clip c("SitFloor");
		c.pose(0, sitting(0));
		c.pose(30, sitting(1));
		c.pose(60, sitting(0));
		return c.build();
	}

	AnimationData jog() {
		// 2 units per 20-frame cycle at 30 frames per second: 3 units a second, the game's
		// walking speed, so the clip plays at its own pace
		Clip c("Jog");
		c.root(0, vec3(0, 0, 0));
		c.root(20, vec3(0, 0, 2));
		c.pose(0, stride(1));
		c.pose(5, passing().mirrored());
		c.pose(10, stride(1).mirrored());
		c.pose(15, passing());
		c.pose(20, stride(1));
		return c.build();
	}

	AnimationData dig() {
		// The pick lands at frame 15, the middle of the loop, where the game plays the sound
		Clip c("Dig");
		c.pose(0, swing(-2.7f, -0.5f, -0.1f));
		c.pose(10, swing(-3.05f, -0.3f, -0.2f));
		c.pose(15, swing(-0.9f, -0.3f, 0.45f));
		c.pose(19, swing(-0.7f, -0.2f, 0.5f));
		c.pose(30, swing(-2.7f, -0.5f, -0.1f));
		return c.build();
	}

	AnimationData pickup() {
		// Lowest at the middle of the clip, when the game takes the item
		Pose bend = crouch(1);
		bend.spine = 0.9f;
		bend.head = 0.2f;
		bend.upperL = bend.upperR = -0.9f;
		bend.foreL = bend.foreR = -0.3f;
		Clip c("pickup");
		c.pose(0, Pose());
		c.pose(11, bend);
		c.pose(13, bend);
		c.pose(24, Pose());
		return c.build();
	}

	// Every traversal clip ends with its root exactly (0, h, w) from where it began and holds
	// that place for its last frames: the animator weighs the final update's motion by the
	// fading action, so the clip must not move then.
	const int HOLD = 5;

	AnimationData climbMove(const char* name, int h) {
		Clip c(name);
		const int up = 8 + 8 * h, top = up + 8, end = top + HOLD;
		c.root(0, vec3(0, 0, 0));
		c.root(up, vec3(0, (float)h, 0.2f));
		c.root(top, vec3(0, (float)h, 1));
		c.root(end, vec3(0, (float)h, 1));
		c.pose(0, crouch(0.4f));
		for(int f = 3, k = 0; f < up; f += 5, ++k) c.pose(f, k & 1 ? climbing().mirrored() : climbing());
		Pose step = crouch(0.7f);
		step.thighL = -1.4f;
		step.shinL = 1.8f;
		c.pose(up, step);
		c.pose(top, Pose());
		c.pose(end, Pose());
		return c.build();
	}

	AnimationData dropMove(const char* name, int h) {
		Clip c(name);
		const int off = 6, fall = 4 + 3 * -h, land = off + fall, end = land + 3 + HOLD;
		c.root(0, vec3(0, 0, 0));
		c.root(off, vec3(0, 0.05f, 0.55f));
		// Falling speeds up: a few keys along a parabola
		for(int k = 1; k <= 4; ++k) {
			const float s = k / 4.f;
			c.root(off + (int)lroundf(fall * s), vec3(0, 0.05f + (h - 0.05f) * s * s, 0.55f + 0.4f * s));
		}
		c.root(land + 3, vec3(0, (float)h, 1));
		c.root(end, vec3(0, (float)h, 1));
		c.pose(0, Pose());
		c.pose(off, stride(0.8f));
		c.pose(off + fall / 2, airborne());
		c.pose(land, crouch(1));
		c.pose(end, Pose());
		return c.build();
	}

	AnimationData jumpMove(const char* name, int w, int h) {
		Clip c(name);
		const int takeoff = 5, flight = 6 * w + 2 * std::abs(h), land = takeoff + flight, end = land + 3 + HOLD;
		const float arc = 0.4f + 0.1f * w;
		c.root(0, vec3(0, 0, 0));
		c.root(takeoff, vec3(0, 0, 0.25f));
		for(int f = takeoff + 2; f < land; f += 2) {
			const float s = (f - takeoff) / (float)flight;
			c.root(f, vec3(0, h * s + 4 * arc * s * (1 - s), 0.25f + (w - 0.3f) * s));
		}
		c.root(land, vec3(0, (float)h, w - 0.05f));
		c.root(land + 3, vec3(0, (float)h, (float)w));
		c.root(end, vec3(0, (float)h, (float)w));
		c.pose(0, Pose());
		c.pose(takeoff, crouch(0.8f));
		c.pose(takeoff + flight / 2, airborne());
		c.pose(land, crouch(0.9f));
		c.pose(end, Pose());
		return c.build();
	}
} // namespace

const std::vector<TraversalMove>& traversalMoves() {
	static const std::vector<TraversalMove> moves = {
	    {"MoveU1", 1, 1},   {"MoveU2", 1, 2},    {"MoveU3", 1, 3},    {"MoveD1", 1, -1},  {"MoveD2", 1, -2},
	    {"MoveD3", 1, -3},  {"MoveR2", 2, 0},    {"MoveR3", 3, 0},    {"MoveR2U1", 2, 1}, {"MoveR2D1", 2, -1},
	    {"MoveR3U1", 3, 1}, {"MoveR3D1", 3, -1}, {"MoveR2D2", 2, -2}, {"MoveR2U2", 2, 2},
	};
	return moves;
}

XML makeWorker() {
	XML xml = newModel();
	addSkeleton(xml.getRoot(), boneData());
	addMesh(xml.getRoot(), workerMesh());
	return xml;
}

XML makeWorkerAnimations() {
	XML xml = newModel();
	XMLElement& model = xml.getRoot();
	addSkeleton(model, boneData());
	addAnimation(model, jog());
	addAnimation(model, sitFloor());
	addAnimation(model, dig());
	addAnimation(model, pickup());
	for(const TraversalMove& m : traversalMoves()) {
		if(m.w == 1 && m.h > 0)
			addAnimation(model, climbMove(m.name, m.h));
		else if(m.w == 1)
			addAnimation(model, dropMove(m.name, m.h));
		else
			addAnimation(model, jumpMove(m.name, m.w, m.h));
	}
	return xml;
}

MeshData bagMesh(int size) {
	// Modelled on the worker's back in its rest pose and skinned to the back bone, so that it
	// follows the body once bound to the worker's skeleton; lying alone it is drawn in this
	// same pose, which the game lowers by 1.2 to put its bottom on the ground
	const BoneSpec back = boneSpecs()[PROP_BACK];
	MeshData m;
	m.name = "bag";
	m.weightsPerVertex = 4;
	m.skinGroups = {back.name};
	const float grow = 1 + 0.2f * size;
	const float bottom = 1.2f, height = 0.13f * grow, z = -0.13f - 0.1f * grow;
	const vec3 centre(0, bottom + height, z);
	const vec3 half(0.15f * grow, height, 0.1f * grow);
	const int cloth = size == 2 ? LEATHER : CANVAS;
	addTaperedBox(m, centre, half, 0.03f, cloth, 0);
	addBox(m, centre + vec3(0, half.y + 0.02f, 0), vec3(half.x * 0.8f, 0.03f, half.z * 0.8f), CANVAS_DARK, 0);
	addBox(m, centre + vec3(0, half.y + 0.06f, 0), vec3(0.04f, 0.03f, 0.04f), ROPE, 0);
	// A bedroll strapped below it fills the back down to the waist; lying, it sinks into the floor
	addBox(m, vec3(0, bottom - 0.07f, z + 0.02f), vec3(half.x * 1.1f, 0.07f, 0.08f), CANVAS_DARK, 0);
	addBox(m, vec3(0, bottom - 0.07f, z + 0.02f), vec3(half.x * 1.1f + 0.005f, 0.075f, 0.015f), STRAP, 0);
	// Straps over the shoulders
	for(int side = 0; side < 2; ++side) {
		const float x = side ? -0.11f : 0.11f;
		addBox(m, vec3(x, 1.32f, -0.02f), vec3(0.025f, 0.02f, 0.16f), STRAP, 0);
	}
	if(size >= 1)
		addBox(m, centre + vec3(0, -0.05f, -half.z - 0.02f), vec3(half.x * 0.6f, half.y * 0.4f, 0.03f), CANVAS_DARK, 0);
	if(size >= 2) addBox(m, centre + vec3(0, 0.1f, -half.z - 0.02f), vec3(0.03f, 0.03f, 0.01f), GOLD, 0);
	return m;
}

} // namespace tools
