// Fuzz target: compositor, graph and shared-block elements over arbitrary bytes. The input is
// read as XML; each <compositor> child is read and registered under its name, each <graph>
// child is read against the compositors registered before it, and <shared> blocks are read
// as the resource file does. The graphs' passes are then resolved by name. No GL context
// exists: quad programs never link and no chain is built.
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "src/scene/shadervars.h"
#include "base/src/xml.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {
class Resolver : public scene::CompositorResolver {
public:
	explicit Resolver(Resources& resources) : m_resources(resources) {}
	scene::Material* getMaterial(const char* name) override { return m_resources.materials.find(name); }
	base::Texture* getTexture(const char* buffer) override {
		return scene::CompositorBufferRegistry::getInstance()->getTexture(buffer ? buffer : "", 0);
	}

private:
	Resources& m_resources;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	// The readers report damaged data on standard output
	if(!freopen("/dev/null", "w", stdout)) return 0;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::string text(reinterpret_cast<const char*>(data), size);
	text = text.c_str(); // up to the first zero byte, like a file read as text
	const base::XML xml = base::XML::parse(text.c_str());
	Resources resources;
	resources.compositors.setDeleter([](scene::Compositor* c) { delete c; });
	resources.graphs.setDeleter([](scene::CompositorGraph* g) { delete g; });
	for(const base::XMLElement& child : xml.getRoot()) {
		const char* name = child.attribute("name", "");
		if(child == "compositor") {
			resources.compositors.add(name, resources.readCompositor(child), nullptr, 1);
		} else if(child == "graph") {
			resources.graphs.add(name, resources.readGraph(child), nullptr, 1);
		} else if(child == "shared") {
			scene::ShaderVars* block = resources.shaderVars.find(name);
			if(!block) {
				block = new scene::ShaderVars();
				resources.shaderVars.add(name, block, nullptr, 1);
			}
			for(const base::XMLElement& variable : child) block->readVariable(variable);
		}
	}
	Resolver resolver(resources);
	for(auto it = resources.graphs.begin(); it != resources.graphs.end(); ++it) {
		if(scene::CompositorGraph* graph = it.value()) graph->resolvePasses(&resolver);
	}
	return 0;
}
