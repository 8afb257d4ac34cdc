// The file loaders that resource managers use to create assets asked for by name:
// textures from PNG and DDS files, shader parts and programs from GLSL sources, materials
// from material or resource files, and models from model files with their embedded
// materials. Every unload deletes the resource. Main thread, GL context current.
#pragma once

#include "src/scene/resourcemanager.h"

namespace base {
class Texture;
namespace bmodel {
	class Model;
}
} // namespace base

namespace scene {
class Shader;
class ShaderPart;
class Material;
} // namespace scene

class Resources;

class TextureLoader : public ResourceLoader<base::Texture> {
public:
	base::Texture* load(const char* name, ResourceManager<base::Texture>* manager) override;
	void unload(base::Texture* texture) override;
};

// Part names: "VS:", "FS:" or "GS:" before a file name choose the stage, else the extension
// ".vert", ".frag" or ".geom" does; "|" followed by a define list makes a variant
class ShaderPartLoader : public ResourceLoader<scene::ShaderPart> {
public:
	void setShaderManager(ResourceManager<scene::Shader>* shaders) { m_shaders = shaders; }
	scene::ShaderPart* load(const char* name, ResourceManager<scene::ShaderPart>* manager) override;
	void unload(scene::ShaderPart* part) override;

private:
	ResourceManager<scene::Shader>* m_shaders = nullptr;
};

// Shader names: a comma-separated list of part names, or one file holding every stage.
// A null name gives an empty program with the standard bindings.
class ShaderLoader : public ResourceLoader<scene::Shader> {
public:
	void setPartManager(ResourceManager<scene::ShaderPart>* parts) { m_parts = parts; }
	scene::Shader* load(const char* name, ResourceManager<scene::Shader>* manager) override;
	void unload(scene::Shader* shader) override;

	// The standard vertex attribute locations and fragment outputs
	static void bindStandardLocations(scene::Shader* shader);

private:
	ResourceManager<scene::ShaderPart>* m_parts = nullptr;
};

class MaterialLoader : public ResourceLoader<scene::Material> {
public:
	void setResources(Resources* resources) { m_resources = resources; }
	scene::Material* load(const char* name, ResourceManager<scene::Material>* manager) override;
	void unload(scene::Material* material) override;

private:
	Resources* m_resources = nullptr;
};

// Registers the model file's materials as "<model name>:<material name>" before the model
class ModelLoader : public ResourceLoader<base::bmodel::Model> {
public:
	void setResources(Resources* resources) { m_resources = resources; }
	base::bmodel::Model* load(const char* name, ResourceManager<base::bmodel::Model>* manager) override;
	void unload(base::bmodel::Model* model) override;

private:
	Resources* m_resources = nullptr;
};
