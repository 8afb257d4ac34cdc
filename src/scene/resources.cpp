#include "src/scene/resources.h"
#include "base/src/file.h"
#include "src/scene/loaders.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// ---------------------------------------------------------------------------------
// Search paths

void ResourceManagerBase::addPath(const char* dir) {
	if(dir && dir[0]) m_paths.push_back(dir);
}

bool ResourceManagerBase::findFile(const char* name, std::string& path) const {
	if(!name) return false;
	for(const std::string& dir : m_paths) {
		const std::string candidate = dir + "/" + name;
		// A directory opens like a file on Linux; only regular files count
		struct stat info;
		if(stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
		FILE* file = fopen(candidate.c_str(), "rb");
		if(!file) continue;
		fclose(file);
		path = candidate;
		return true;
	}
	return false;
}

bool ResourceManagerBase::findFile(const char* name, char* path, size_t size) const {
	std::string found;
	if(!findFile(name, found)) return false;
	if(path && size > 0) {
		const size_t n = found.size() < size - 1 ? found.size() : size - 1;
		memcpy(path, found.data(), n);
		path[n] = 0;
	}
	return true;
}

// ---------------------------------------------------------------------------------
// Whole files

ResourceText::ResourceText(const char* name, const ResourceManagerBase& manager) : m_found(false) {
	if(!manager.findFile(name, m_path)) return;
	FILE* file = base::openRegularFile(m_path.c_str(), "r");
	if(!file) return;
	// A file too large to be a shader or a script is refused with a message
	const int64_t length = base::wholeReadSize(file, m_path.c_str());
	if(length >= 0) {
		m_text.resize((size_t)length);
		const size_t got = length ? fread(&m_text[0], 1, (size_t)length, file) : 0;
		m_text.resize(got);
		m_found = true;
	}
	fclose(file);
}

// ---------------------------------------------------------------------------------
// Resources

Resources* Resources::s_instance = nullptr;

struct Resources::Loaders {
	TextureLoader texture;
	ShaderLoader shader;
	ShaderPartLoader shaderPart;
	MaterialLoader material;
	ModelLoader model;
};

Resources::Resources() : m_loaders(new Loaders()) {
	s_instance = this;
	m_loaders->shader.setPartManager(&shaderParts);
	m_loaders->shaderPart.setShaderManager(&shaders);
	m_loaders->material.setResources(this);
	m_loaders->model.setResources(this);
	textures.setLoader(&m_loaders->texture);
	shaders.setLoader(&m_loaders->shader);
	shaderParts.setLoader(&m_loaders->shaderPart);
	materials.setLoader(&m_loaders->material);
	models.setLoader(&m_loaders->model);
	// Blocks come only from resource files, registered without a loader: the manager frees them
	shaderVars.setDeleter([](scene::ShaderVars* vars) { delete vars; });
}

// The managers (declared after the loaders) unload everything before the loaders go
Resources::~Resources() {
	if(s_instance == this) s_instance = nullptr;
	for(scene::Shader* shader : m_materialShaders) delete shader;
	for(scene::ShaderPart* part : m_materialParts) delete part;
}
