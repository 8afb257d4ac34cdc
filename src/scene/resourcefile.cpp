// Resource files: one XML file registering materials, compositors, graphs and shared
// variable blocks, read in document order, with includes resolved first next to the
// including file and then as given. A file that is already being read further out is
// refused, so includes that form a cycle end with a message instead of recursing.
#include "src/scene/resources.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/material.h"
#include "src/scene/shadervars.h"
#include "base/src/log.h"
#include "base/src/xml.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The same file reached by different spellings must count as one
std::string canonicalPath(const char* path) {
	char resolved[PATH_MAX];
	if(realpath(path, resolved)) return resolved;
	return path;
}

void recompileUsers(scene::Material* material, const scene::ShaderVars* block) {
	if(!material) return;
	for(scene::Pass* pass : *material) {
		if(pass->usesSharedVars(block)) pass->compile();
	}
}
} // namespace

bool Resources::loadResourceFile(const char* path) {
	if(!path) return false;
	const std::string key = canonicalPath(path);
	for(const std::string& open : m_resourceFiles) {
		if(open == key) return false;
	}
	const base::XML xml = base::XML::load(path);
	if(xml.getRoot().size() == 0) return false;
	m_resourceFiles.push_back(key);
	readResourceFile(xml, path);
	m_resourceFiles.pop_back();
	return true;
}

void Resources::readResourceFile(const base::XML& xml, const char* path) {
	// Compositors and graphs come only from resource files and are registered without a
	// loader; the managers free them
	compositors.setDeleter([](scene::Compositor* c) { delete c; });
	graphs.setDeleter([](scene::CompositorGraph* g) { delete g; });
	for(const base::XMLElement& child : xml.getRoot()) {
		if(!child.name()) continue;
		const char* name = child.attribute("name", "");
		if(child == "include") {
			const char* file = child.attribute("file", "");
			bool loaded = false;
			const char* slash = path ? strrchr(path, '/') : nullptr;
			if(slash) {
				char joined[512];
				snprintf(joined, sizeof(joined), "%.*s/%s", (int)(slash - path), path, file);
				loaded = loadResourceFile(joined);
			}
			if(!loaded) loaded = loadResourceFile(file);
			if(!loaded) logPrint("Failed to load resource file %s\n", file);
		} else if(child == "material") {
			materials.add(name, readMaterial(child), nullptr, 1);
		} else if(child == "compositor") {
			logPrint("Loading compositor %s\n", name);
			compositors.add(name, readCompositor(child), nullptr, 1);
		} else if(child == "graph") {
			logPrint("Loading graph %s\n", name);
			graphs.add(name, readGraph(child), nullptr, 1);
		} else if(child == "shared") {
			scene::ShaderVars* block = shaderVars.find(name);
			bool changed = false;
			if(!block) {
				block = new scene::ShaderVars();
				shaderVars.add(name, block, nullptr, 1);
				changed = true;
			}
			for(const base::XMLElement& variable : child) {
				block->readVariable(variable);
				changed = true;
			}
			if(!changed) continue;
			// Passes that use the block need uniform locations for its new variables
			for(auto it = materials.begin(); it != materials.end(); ++it) recompileUsers(it.value(), block);
			for(auto it = compositors.begin(); it != compositors.end(); ++it) {
				scene::Compositor* compositor = it.value();
				if(!compositor) continue;
				for(unsigned i = 0; i < compositor->getPassCount(); ++i) {
					if(auto* quad = dynamic_cast<scene::CompositorPassQuad*>(compositor->getPass(i)))
						recompileUsers(quad->getMaterial(), block);
				}
			}
		}
	}
}
