// Fuzz target: material elements over arbitrary bytes. The input is read as XML; a
// <material> root is read as one material, any other root registers each <material> child
// under its name (so later ones can extend earlier ones) and reads <shared> blocks. Every
// material is then cloned and its passes looked up by scheme. The same bytes also go
// through the shader source splitter as GLSL text. No GL context exists: programs never link.
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "base/src/xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	// The readers report damaged data on standard output
	if(!freopen("/dev/null", "w", stdout)) return 0;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::string text(reinterpret_cast<const char*>(data), size);
	text = text.c_str(); // up to the first zero byte, like a file read as text

	for(int stage = 0; stage < 3; ++stage) {
		scene::ShaderPart part(stage, text.c_str(), text.size() < 600 ? text.c_str() : nullptr);
		std::string body;
		int version = 0;
		part.splitStages(body, version);
		part.buildHeader(version);
	}

	const base::XML xml = base::XML::parse(text.c_str());
	const base::XMLElement& root = xml.getRoot();
	Resources resources;
	if(root == "material") {
		resources.materials.add("root", resources.readMaterial(root), nullptr, 1);
	} else {
		for(const base::XMLElement& child : root) {
			if(child == "material") {
				scene::Material* material = resources.readMaterial(child);
				resources.materials.add(child.attribute("name", ""), material, nullptr, 1);
			} else if(child == "shared") {
				scene::ShaderVars* block = resources.shaderVars.find(child.attribute("name", ""));
				if(!block) {
					block = new scene::ShaderVars();
					resources.shaderVars.add(child.attribute("name", ""), block, nullptr, 1);
				}
				for(const base::XMLElement& variable : child) block->readVariable(variable);
			}
		}
	}
	for(auto it = resources.materials.begin(); it != resources.materials.end(); ++it) {
		scene::Material* material = it.value();
		if(!material) continue;
		scene::Material* copy = material->clone();
		for(scene::Pass* pass : *copy) {
			copy->getPass(pass->getSchemeName());
			pass->setTexture("fuzz", nullptr);
			pass->compile();
		}
		delete copy;
	}
	return 0;
}
