/*
 * Turns resource names into assets for the resource managers: image files become textures, GLSL
 * sources become shader parts and programs, and XML files become materials and models. Each load
 * first resolves the name through its manager and returns null on failure, logging in most cases;
 * each unload destroys or deletes what load made. The part and shader loaders read sources through
 * the manager set on them, and the material and model loaders parse XML through a Resources object
 * that must be set first, or they return null.
 */
#include "src/scene/loaders.h"
#include "src/scene/resources.h"
#include "src/scene/material.h"
#include "src/scene/shader.h"
#include "src/model/mesh.h"
#include "src/model/model.h"
#include "src/model/modelreader.h"
#include "base/src/dds.h"
#include "base/src/image.h"
#include "base/src/log.h"
#include "base/src/texture.h"
#include "base/src/xml.h"

#include <cstring>
#include <string>

// ---------------------------------------------------------------------------------
// Textures

base::Texture* TextureLoader::load(const char* name, ResourceManager<base::Texture>* manager) {
	std::string path;
	if(!manager->findFile(name, path)) return nullptr;
	// The extension runs from the last dot and includes it, so "rock/wall.dds" gives ".dds". A
	// path with no dot gives an empty extension, which reaches the invalid-format error below.
	const size_t dot = path.rfind('.');
	const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);

	if(extension == ".dds") {
		base::DDSImage image = base::DDSImage::load(path.c_str());
		// A zero format is how a DDS file that failed to load shows up.
		if(!image.m_format) return nullptr;
		TextureKind kind = TEX_2D;
		if(image.m_kind == base::DDSImage::CUBE)
			kind = TEX_CUBE;
		else if(image.m_kind == base::DDSImage::VOLUME)
			kind = TEX_3D;
		// A volume keeps its slices; every other kind is one layer deep
		const int depth = kind == TEX_3D ? image.m_depth : 1;
		// The level count is m_mipmaps + 1, so m_mipmaps counts levels past the base: 9 extra
		// mipmaps give 10 levels.
		base::Texture* texture = new base::Texture(base::Texture::create(kind, image.m_width, image.m_height, depth,
		                                                                 (TextureFormat)image.m_format,
		                                                                 image.m_surfaces, image.m_mipmaps + 1));
		// Only a texture with extra mip levels is given filter 2; the others keep the default
		// filter.
		if(image.m_mipmaps > 0) texture->setFilter(2);
		return texture;
	}
	if(extension == ".png") {
		base::Image image = base::Image::loadPNG(path.c_str());
		// Pixel sizes from 8 to 32 bits are accepted, so the byte count cast to the format below
		// is 1 to 4.
		if(!image.getData() || image.getBitsPerPixel() > 32 || image.getBitsPerPixel() < 8) {
			logPrint("Resource Error: Invalid png file '%s'\n", path.c_str());
			return nullptr;
		}
		return new base::Texture(base::Texture::create2D(
		    image.getWidth(), image.getHeight(), (TextureFormat)image.getBytesPerPixel(), image.getData(), true));
	}
	logPrint("Resource Error: Invalid image format '%s'\n", path.c_str());
	return nullptr;
}

void TextureLoader::unload(base::Texture* texture) {
	texture->destroy();
	delete texture;
}

// ---------------------------------------------------------------------------------
// Shader parts

scene::ShaderPart* ShaderPartLoader::load(const char* name, ResourceManager<scene::ShaderPart>* manager) {
	int stage = -1;
	const char* rest = name;
	// A stage prefix is recognised by its 'S' and ':' at positions 1 and 2. The name[0] test and
	// the && order mean a one-character name is never read past its terminator.
	if(name[0] && name[1] == 'S' && name[2] == ':') {
		switch(name[0]) {
			case 'V':
				stage = scene::ShaderPart::VERTEX;
				break;
			case 'F':
				stage = scene::ShaderPart::FRAGMENT;
				break;
			case 'G':
				stage = scene::ShaderPart::GEOMETRY;
				break;
			default:
				break;
		}
		// An unknown letter such as "XS:" leaves stage at -1. Because this branch was taken, the
		// extension checks are skipped and the name fails below.
		if(stage >= 0) rest = name + 3;
	} else if(strstr(name, ".vert")) {
		stage = scene::ShaderPart::VERTEX;
	} else if(strstr(name, ".frag")) {
		stage = scene::ShaderPart::FRAGMENT;
	} else if(strstr(name, ".geom")) {
		stage = scene::ShaderPart::GEOMETRY;
	}
	if(stage < 0) {
		logPrint("Error: Could not determine type of shader part '%s'\n", name);
		return nullptr;
	}

	std::string base = rest;
	const char* defines = nullptr;
	// Text after the first '|' is the define list and the text before it is the base name.
	// "FS:water.glsl|FOG" reads base "water.glsl" with defines "FOG"; with no '|', defines stays
	// null.
	if(const char* bar = strchr(rest, '|')) {
		base.assign(rest, (size_t)(bar - rest));
		defines = bar + 1;
	}
	// When the manager already holds the base name, the variant is a copy of that part with only
	// the defines changed, so the source is not read again.
	if(defines && manager->contains(base.c_str())) {
		scene::ShaderPart* original = manager->get(base.c_str());
		if(original) {
			scene::ShaderPart* variant = new scene::ShaderPart(*original);
			variant->setDefines(defines);
			return variant;
		}
	}
	// ResourceText reads the source through the shader manager, so a loader that was never given
	// one loads nothing.
	if(!m_shaders) return nullptr;
	const ResourceText text(base.c_str(), *m_shaders);
	if(!text) return nullptr;
	return new scene::ShaderPart(stage, text.c_str(), defines);
}

void ShaderPartLoader::unload(scene::ShaderPart* part) { delete part; }

// ---------------------------------------------------------------------------------
// Shaders

void ShaderLoader::bindStandardLocations(scene::Shader* shader) {
	// Locations follow array order, from vertex at 0 to weights at 6. The loop bound must match
	// the seven names.
	static const char* const attributes[] = {"vertex", "normal", "tangent", "texCoord", "colour", "indices", "weights"};
	for(unsigned i = 0; i < 7; ++i) shader->bindAttribute(attributes[i], i);
	shader->bindFragData("buf0", 0);
	shader->bindFragData("buf1", 1);
}

scene::Shader* ShaderLoader::load(const char* name, ResourceManager<scene::Shader>* manager) {
	scene::Shader* shader = new scene::Shader();
	// A null name, or a loader with no part manager, attaches nothing and yields an empty program
	// that still has the standard bindings.
	if(name && m_parts) {
		if(strchr(name, ',')) {
			std::string piece;
			// Splits "a,b,c" at commas. Empty pieces from ",," or a trailing comma are skipped,
			// and a piece the part manager returns null for is left out without a message.
			for(const char* c = name;; ++c) {
				if(*c == ',' || *c == 0) {
					if(!piece.empty()) {
						if(scene::ShaderPart* part = m_parts->get(piece.c_str())) shader->attach(part);
					}
					piece.clear();
					if(*c == 0) break;
				} else {
					piece += *c;
				}
			}
		} else {
			// A single name means one file holding every stage, registered as the parts "VS:name"
			// and "FS:name".
			const std::string vertexName = std::string("VS:") + name;
			const std::string fragmentName = std::string("FS:") + name;
			scene::ShaderPart* vertex = m_parts->find(vertexName.c_str());
			scene::ShaderPart* fragment = m_parts->find(fragmentName.c_str());
			// The file is read only when neither part is known. Both parts are built from the same
			// text with different stages and registered, so the next load of this name finds them.
			if(!vertex && !fragment && manager) {
				const ResourceText text(name, *manager);
				if(text) {
					vertex = new scene::ShaderPart(scene::ShaderPart::VERTEX, text.c_str());
					fragment = new scene::ShaderPart(scene::ShaderPart::FRAGMENT, text.c_str());
					m_parts->add(fragmentName.c_str(), fragment, nullptr, 1);
					m_parts->add(vertexName.c_str(), vertex, nullptr, 1);
				}
			}
			// If exactly one of the two parts already exists, the file is not read and the load
			// fails.
			if(!vertex || !fragment) {
				logPrint("Failed to create shader %s\n", name);
				delete shader;
				return nullptr;
			}
			shader->attach(vertex);
			shader->attach(fragment);
		}
	}
	// Bindings are set before the program is linked; they have no effect on a program that is
	// already linked.
	bindStandardLocations(shader);
	return shader;
}

void ShaderLoader::unload(scene::Shader* shader) { delete shader; }

// ---------------------------------------------------------------------------------
// Materials

scene::Material* MaterialLoader::load(const char* name, ResourceManager<scene::Material>* manager) {
	std::string path;
	if(!manager->findFile(name, path)) {
		logPrint("MaterialLoader: File not found %s\n", name);
		return nullptr;
	}
	if(!m_resources) return nullptr;
	const base::XML xml = base::XML::load(path.c_str());
	const base::XMLElement& root = xml.getRoot();
	// A file whose root is itself a material yields that single material without registering
	// anything.
	if(root == "material") return m_resources->readMaterial(root);
	// Any other root is read as a resource file. The result is whatever the manager finds under
	// the name of the first <material> child, and a file with no such child gives null.
	m_resources->readResourceFile(xml, nullptr);
	const base::XMLElement& first = root.child("material");
	if(!first.name()) return nullptr;
	return manager->find(first.attribute("name", ""));
}

void MaterialLoader::unload(scene::Material* material) { delete material; }

// ---------------------------------------------------------------------------------
// Models

base::bmodel::Model* ModelLoader::load(const char* name, ResourceManager<base::bmodel::Model>* manager) {
	std::string path;
	if(!manager->findFile(name, path)) {
		logPrint("ModelLoader: File not found %s\n", name);
		return nullptr;
	}
	if(!m_resources) return nullptr;
	const base::XML xml = base::XML::load(path.c_str());
	const base::XMLElement& root = xml.getRoot();
	// Embedded materials are registered before the root is checked, so they stay registered even
	// when the model fails. Material "bark" in "tree.bm" becomes "tree.bm:bark".
	for(const base::XMLElement& child : root) {
		if(child != "material" || !child.name()) continue;
		scene::Material* material = m_resources->readMaterial(child);
		const std::string key = std::string(name) + ":" + child.attribute("name", "");
		m_resources->materials.add(key.c_str(), material, nullptr, 1);
	}
	// Anything but a model element would read as an empty model: count it as a failure
	if(root != "model") {
		logPrint("Failed to load %s\n", path.c_str());
		return nullptr;
	}
	base::bmodel::Model* model = base::bmodel::readModel(root);
	if(!model) {
		logPrint("Failed to load %s\n", path.c_str());
		return nullptr;
	}
	logPrint("Loaded %s\n", path.c_str());
	// Each mesh gets GPU buffers for whichever of its vertex, skin and index data exist, and its
	// bounds are then computed from the loaded data.
	for(int i = 0; i < model->getMeshCount(); ++i) {
		base::bmodel::Mesh* mesh = model->getMesh(i);
		if(mesh->getVertexBuffer()) mesh->getVertexBuffer()->createBuffer();
		if(mesh->getSkinBuffer()) mesh->getSkinBuffer()->createBuffer();
		if(mesh->getIndexBuffer()) mesh->getIndexBuffer()->createBuffer();
		mesh->calculateBounds();
	}
	return model;
}

void ModelLoader::unload(base::bmodel::Model* model) { delete model; }
