// The renderer's named assets: one reference-counted manager per resource type, gathered in
// one Resources object that the game makes once at start-up. Its constructor installs the
// file loaders for textures, shader parts, shaders, materials and models; shared variable
// blocks, compositors and graphs come only from resource files. The most recent Resources is
// reachable through getInstance until it is destroyed.
#pragma once

#include "src/scene/resourcemanager.h"
#include "src/scene/material.h"
#include <memory>
#include <string>
#include <vector>

namespace base {
class Texture;
class XML;
class XMLElement;
namespace bmodel {
	class Model;
}
} // namespace base

namespace scene {
class Shader;
class ShaderPart;
class ShaderVars;
class Material;
class Pass;
class Compositor;
class CompositorGraph;
} // namespace scene

// The entire text of one file found through a manager's search paths. Empty (tests false)
// when the file is not found or cannot be read.
class ResourceText {
public:
	ResourceText(const char* name, const ResourceManagerBase& manager);
	explicit operator bool() const { return m_found; }
	const char* c_str() const { return m_text.c_str(); }
	const std::string& str() const { return m_text; }
	const std::string& path() const { return m_path; }

private:
	std::string m_text;
	std::string m_path;
	bool m_found;
};

class Resources {
public:
	Resources();
	~Resources();
	Resources(const Resources&) = delete;
	Resources& operator=(const Resources&) = delete;

	static Resources* getInstance() { return s_instance; }

	// Resource files: includes, materials, compositors, graphs and shared variable blocks.
	// False when the file's root has no child nodes.
	bool loadResourceFile(const char* path);
	// Reads the root's children in order; path (or null) resolves includes
	void readResourceFile(const base::XML& xml, const char* path);

	// Material elements
	scene::Material* readMaterial(const base::XMLElement& element);
	void readPassContent(const base::XMLElement& element, scene::Pass* pass);
	// A shader element; the shader is linked (errors reported) but not registered
	scene::Shader* readShader(const base::XMLElement& element);
	scene::BlendState readBlend(const base::XMLElement& element);

	// Compositor and graph elements
	scene::Compositor* readCompositor(const base::XMLElement& element);
	scene::CompositorGraph* readGraph(const base::XMLElement& element);

private:
	// The file loaders; declared first so they outlive the managers that use them
	struct Loaders;
	std::unique_ptr<Loaders> m_loaders;

public:
	// Constructed in this order, destroyed in reverse
	ResourceManager<base::bmodel::Model> models;
	ResourceManager<base::Texture> textures;
	ResourceManager<scene::Material> materials;
	ResourceManager<scene::Shader> shaders;
	ResourceManager<scene::ShaderPart> shaderParts;
	ResourceManager<scene::ShaderVars> shaderVars;
	ResourceManager<scene::Compositor> compositors;
	ResourceManager<scene::CompositorGraph> graphs;

private:
	// The proxy texture through which materials sample a compositor buffer attachment
	// (-1 the depth attachment)
	static base::Texture* getBufferTexture(const char* buffer, int attachment);

	static Resources* s_instance;

	// Programs and stages made by material files; they are not registered by name, and
	// live as long as the resources
	std::vector<scene::Shader*> m_materialShaders;
	std::vector<scene::ShaderPart*> m_materialParts;

	// Resource files being read, innermost last, so an include cycle can be refused
	std::vector<std::string> m_resourceFiles;
};
