// Static props: the chest the colony's gold goes into, gold nuggets, the picks and the bags.
// Each rests on its origin the way the game lays it down: gold sits on it, a pick lies on its
// side 0.3 above it, a bag is modelled on the worker's back 1.2 above it.
#include "tools/makecharacter.h"
#include "tools/makecharacter_shapes.h"

using base::XML;
using base::XMLElement;

namespace tools {

namespace {
	const char* const PROPS = "props";

	XML single(const MeshData& mesh) {
		XML xml = newModel();
		addMesh(xml.getRoot(), mesh);
		return xml;
	}
} // namespace

XML makeChest() {
	MeshData m;
	m.name = "chest";
	m.material = PROPS;
	addBox(m, vec3(0, 0.26f, 0), vec3(0.5f, 0.26f, 0.3f), WOOD);
	addBox(m, vec3(0, 0.58f, 0), vec3(0.52f, 0.07f, 0.32f), WOOD_DARK);
	addBox(m, vec3(0, 0.69f, 0), vec3(0.5f, 0.05f, 0.27f), WOOD_DARK);
	for(int side = 0; side < 2; ++side) {
		const float x = side ? -0.32f : 0.32f;
		addBox(m, vec3(x, 0.37f, 0), vec3(0.045f, 0.37f, 0.33f), IRON_DARK);
		addBox(m, vec3(x * 1.56f, 0.4f, 0), vec3(0.02f, 0.04f, 0.1f), IRON);
	}
	addBox(m, vec3(0, 0.5f, 0.33f), vec3(0.07f, 0.08f, 0.025f), GOLD);
	addBox(m, vec3(0, 0.47f, 0.36f), vec3(0.02f, 0.03f, 0.01f), EYES);
	// Spilled gold beside it tells what it is for
	addLump(m, vec3(0.62f, 0.07f, 0.22f), 0.1f, 0.7f, GOLD, 3);
	addLump(m, vec3(0.72f, 0.05f, 0.05f), 0.07f, 0.7f, GOLD_DARK, 4);
	return single(m);
}

XML makeGold() {
	MeshData m;
	m.name = "gold";
	m.material = PROPS;
	addLump(m, vec3(0, 0.1f, 0), 0.15f, 0.66f, GOLD, 1);
	addLump(m, vec3(0.1f, 0.05f, 0.06f), 0.07f, 0.7f, GOLD_DARK, 2);
	return single(m);
}

XML makePick(int grade) {
	// The grip is the origin; the handle runs along +y and the head across it along z
	const int metal = grade == 0 ? IRON_DARK : grade == 1 ? IRON : STEEL;
	MeshData m;
	m.name = "pick";
	m.material = PROPS;
	const float reach = 0.24f + 0.03f * grade;
	addBox(m, vec3(0, 0.25f, 0), vec3(0.024f, 0.42f, 0.024f), grade == 0 ? WOOD_DARK : WOOD);
	addBox(m, vec3(0, -0.1f, 0), vec3(0.03f, 0.06f, 0.03f), LEATHER);
	addBox(m, vec3(0, 0.66f, 0), vec3(0.045f, 0.05f, 0.06f), metal);
	for(int side = 0; side < 2; ++side) {
		const float s = side ? -1.f : 1.f;
		// Each arm of the head bends down a little towards its point
		addBox(m, vec3(0, 0.67f, s * reach * 0.5f), vec3(0.03f, 0.035f, reach * 0.5f), metal, 0,
		       Quaternion(vec3(1, 0, 0), s * 0.12f));
		const int tip = grade == 2 ? CRYSTAL : grade == 1 ? STEEL : IRON;
		addBox(m, vec3(0, 0.64f, s * (reach + 0.03f)), vec3(0.022f, 0.024f, 0.04f), tip, 0,
		       Quaternion(vec3(1, 0, 0), s * 0.3f));
	}
	if(grade == 2) addBox(m, vec3(0, 0.66f, 0), vec3(0.05f, 0.02f, 0.065f), GOLD);
	return single(m);
}

XML makeBag(int size) {
	// A material of its own that extends the skinned default, so the bag bends with the
	// worker's back while worn and keeps the props' textures
	XML xml = newModel();
	XMLElement& model = xml.getRoot();
	XMLElement& material = model.add("material");
	material.setAttribute("name", "bag");
	material.setAttribute("extend", "animated.mat");
	const char* const textures[][2] = {
	    {"diffusemap", "props.png"}, {"normalmap", "props_n.png"}, {"infomap", "props_i.png"}};
	for(const auto& t : textures) {
		XMLElement& texture = material.add("texture");
		texture.setAttribute("name", t[0]);
		texture.setAttribute("file", t[1]);
	}
	MeshData m = bagMesh(size);
	m.material = "bag" + std::to_string(size) + ".bm:bag";
	addMesh(model, m);
	return xml;
}

} // namespace tools
