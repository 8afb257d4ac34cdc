// Reading <material> elements: a default pass from the element's children, at most one
// scheme pass, and "extend" to start from a copy of another material.
#include "src/scene/resources.h"
#include "src/scene/loaders.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/material.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "base/src/log.h"
#include "base/src/xml.h"

#include <cstring>

namespace {
// A name's position in each table is the value it parses to, so "lequal" at 2 is DEPTH_LEQUAL and
// "back" at 1 is CULL_BACK.
const char* const blendModes[] = {"none", "alpha", "add", "multiply"};
const char* const cullModes[] = {"none", "back", "front"};
const char* const depthModes[] = {"ignore", "less", "lequal", "greater", "gequal", "equal"};
const char* const sourceTypes[] = {"vertex", "fragment", "geometry"};

bool isEmpty(const char* s) { return !s || !s[0]; }

// Puts a pass read from a scheme element in place of an inherited pass of that scheme, so
// the extending material's own version is the one the scheme finds
void replaceInherited(scene::Material* material, scene::Pass* pass) {
	// Only the first other pass with the same scheme is considered, and the scan stops there
	// either way. That pass is replaced only above index 0, so the default pass is never removed:
	// the cloned parent [default, shadow] plus the child's own shadow pass becomes [default, child
	// shadow].
	for(scene::Pass* other : *material) {
		if(other != pass && other->getScheme() == pass->getScheme()) {
			if(material->indexOf(other) > 0) material->replacePass(other, pass);
			return;
		}
	}
}
} // namespace

scene::Material* Resources::readMaterial(const base::XMLElement& element) {
	const char* name = element.attribute("name", "");
	const char* extend = element.attribute("extend", "");
	scene::Material* material = nullptr;
	scene::Pass* pass = nullptr;
	// An extending material starts from a clone of a parent that must already be registered;
	// extend="stone" with no "stone" registered yields null and creates nothing.
	const bool extending = !isEmpty(extend);
	if(extending) {
		scene::Material* parent = materials.get(extend);
		if(!parent) {
			logPrint("Error: Failed to find material '%s' for material '%s'\n", extend, name);
			return nullptr;
		}
		material = parent->clone();
		pass = material->getPass(0);
		if(!pass) pass = material->addPass("default");
	} else {
		material = new scene::Material();
		pass = material->addPass("default");
	}
	// This element's children are read onto pass 0 over the inherited values, and the pass is then
	// compiled again for the new shader and variables.
	readPassContent(element, pass);
	pass->compile();

	// Only the first <scheme> child is read.
	const base::XMLElement& scheme = element.child("scheme");
	if(scheme.name()) {
		const char* schemeName = scheme.attribute("name", "");
		scene::Pass* schemePass = nullptr;
		// A scheme element with children defines its own pass. An empty one copies pass 0 of the
		// material it names, under this scheme's name.
		if(scheme.size() > 0) {
			schemePass = material->addPass(schemeName);
			readPassContent(scheme, schemePass);
		} else {
			const char* other = scheme.attribute("material", "");
			scene::Material* source = materials.get(other);
			if(source && source->getPass(0)) {
				schemePass = material->addPassCopy(source->getPass(0), schemeName);
			} else {
				logPrint("Could not locate material %s referenced by material %s\n", other, name);
			}
		}
		if(schemePass) {
			// Only a material built from a clone can already hold a pass of the same scheme.
			if(extending) replaceInherited(material, schemePass);
			schemePass->compile();
		}
	}
	return material;
}

void Resources::readPassContent(const base::XMLElement& element, scene::Pass* pass) {
	for(const base::XMLElement& child : element) {
		if(!child.name()) continue;
		if(child == "texture") {
			const char* uniform = child.attribute("name", "");
			if(child.hasAttribute("buffer")) {
				// A missing index means 0. Text starting with 'd' also reads as 0 here and is
				// turned into -1.
				int index = child.attribute("index", 0);
				const char* indexText = child.attribute("index", "");
				if(index == 0 && indexText && indexText[0] == 'd') index = -1;
				pass->setTexture(uniform, getBufferTexture(child.attribute("buffer", ""), index));
			} else {
				const char* file = child.attribute("file", "");
				base::Texture* texture = textures.get(file);
				if(texture)
					pass->setTexture(uniform, texture);
				else
					logPrint("Error: Texture '%s' not found\n", file);
			}
		} else if(child == "shader") {
			scene::Shader* shader = readShader(child);
			if(shader)
				pass->setShader(shader);
			else {
				// Reports the name attribute if there is one, else the file attribute.
				const char* shaderName = child.attribute("name", nullptr);
				logPrint("Material Error: Shader '%s' not found\n",
				         shaderName ? shaderName : child.attribute("file", ""));
			}
		} else if(child == "variable") {
			pass->getShaderVars()->readVariable(child);
		} else if(child == "shared") {
			const char* blockName = child.attribute("name", "");
			scene::ShaderVars* block = shaderVars.get(blockName);
			if(block)
				pass->addSharedVars(block);
			else
				logPrint("Error: Missing shared shadervars %s\n", blockName);
		} else if(child == "blend") {
			pass->blend = readBlend(child);
		} else if(child == "state") {
			// Unknown or missing values fall back to positions 1 and 2, which are "back" and
			// "lequal".
			pass->state.cull = scene::parseEnum(child.attribute("cull", ""), 3, cullModes, 1);
			pass->state.depth = scene::parseEnum(child.attribute("depth", ""), 6, depthModes, 2);
			pass->state.depthWrite = child.attribute("depthWrite", 1) != 0;
			pass->state.wireframe = child.attribute("wireframe", 0) != 0;
		}
	}
}

scene::Shader* Resources::readShader(const base::XMLElement& element) {
	// A name the shader manager already finds is reused as it is, and this element's file and
	// source children are then ignored.
	std::string name = element.attribute("name", "");
	if(!name.empty()) {
		if(scene::Shader* shared = shaders.find(name.c_str())) return shared;
	}
	scene::Shader* shader = new scene::Shader();
	// The new program and every part made for it are recorded in lists on Resources rather than in
	// the managers.
	m_materialShaders.push_back(shader);
	ShaderLoader::bindStandardLocations(shader);
	auto attach = [&](int stage, const char* text, const char* defines) {
		scene::ShaderPart* part = new scene::ShaderPart(stage, text, defines);
		m_materialParts.push_back(part);
		shader->attach(part);
	};

	const char* file = element.attribute("file", "");
	// A file attribute supplies one source for both the vertex and fragment stages, with the same
	// defines. The file name also serves as the report name when no name is set.
	if(!isEmpty(file)) {
		if(name.empty()) name = file;
		const ResourceText text(file, shaders);
		if(text) {
			const char* defines = element.attribute("defines", nullptr);
			attach(scene::ShaderPart::VERTEX, text.c_str(), defines);
			attach(scene::ShaderPart::FRAGMENT, text.c_str(), defines);
		}
	}
	// Source children add further stages. A bad type or a missing file is logged and skipped, so
	// the program may be compiled with fewer stages.
	for(const base::XMLElement& source : element) {
		if(source != "source") continue;
		const char* type = source.attribute("type", "");
		const char* sourceFile = source.attribute("file", "");
		const int stage = scene::indexOfName(type, 3, sourceTypes);
		if(stage < 0) {
			logPrint("Invalid shader attachment type %s\n", type);
			continue;
		}
		const ResourceText text(sourceFile, shaders);
		if(!text) {
			logPrint("Error: Shader file not found: %s\n", sourceFile);
			continue;
		}
		attach(stage, text.c_str(), source.attribute("defines", nullptr));
	}
	scene::compileAndReport(shader, name.c_str());
	return shader;
}

scene::BlendState Resources::readBlend(const base::XMLElement& element) {
	int mode = scene::indexOfName(element.attribute("mode", ""), 4, blendModes);
	// An unknown or missing mode reads as "none", which gives the disabled blend state.
	if(mode < 0) mode = 0;
	return scene::BlendState(mode);
}

// Compositor buffers are sampled through the buffer registry's proxy textures, which stay
// valid while the chain is rebuilt
base::Texture* Resources::getBufferTexture(const char* buffer, int attachment) {
	return scene::CompositorBufferRegistry::getInstance()->getTexture(buffer, attachment);
}
