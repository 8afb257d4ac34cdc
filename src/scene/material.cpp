/*
 * Implements materials and their passes. Scheme names are interned in a process-wide registry that
 * hands out ids from 1 upward and never removes a name. A Pass holds block 0, its own ShaderVars,
 * which it creates and deletes, followed by shared blocks it only points to. compile() links the
 * shader and fills each block's uniform locations. bind() makes the pass current: it uses the
 * shader, uploads the located blocks, binds the textures unit by unit and sets blend, cull, depth
 * and fill state. A Material owns its passes and deletes them in removePass, replacePass and its
 * destructor.
 */
#include "src/scene/material.h"
#include "src/scene/autovariables.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "base/src/hashmap.h"
#include "base/src/opengl.h"
#include "base/src/texture.h"

#include <algorithm>

namespace scene {

// ---------------------------------------------------------------------------------
// Schemes

namespace {
	struct SchemeRegistry {
		base::HashMap<SchemeId> ids{8};
		std::vector<const char*> names; // id - 1 -> the map's key copy
	};
	// The registry is a function-local static, built on first use, so scheme lookups work no
	// matter when they are first called.
	SchemeRegistry& schemes() {
		static SchemeRegistry registry;
		return registry;
	}
} // namespace

SchemeId getSchemeId(const char* name) {
	if(!name || !name[0]) return 0;
	SchemeRegistry& r = schemes();
	auto it = r.ids.find(name);
	if(it != r.ids.end()) return it->value;
	// An id is the count of registered names plus one, so the first name gets 1 and the second
	// gets 2. This keeps 0 for no scheme and names[id - 1] for the reverse lookup.
	const SchemeId id = r.names.size() + 1;
	r.ids[name] = id;
	// The name is read back from the map so the stored pointer is the map's own key, not the
	// caller's buffer, which may not outlive the call.
	r.names.push_back(r.ids.find(name)->key);
	return id;
}

const char* getSchemeName(SchemeId id) {
	const SchemeRegistry& r = schemes();
	return id >= 1 && id <= r.names.size() ? r.names[id - 1] : "";
}

// ---------------------------------------------------------------------------------
// Blend state

BlendState::BlendState()
    : enabled(false), separate(false), source(0), destination(0), alphaSource(0), alphaDestination(0) {}

BlendState::BlendState(int mode) : BlendState() {
	switch(mode) {
		case ALPHA:
			// The comma operator sets all three fields in one statement. ALPHA is standard over
			// blending, ADD sums source and destination, and MULTIPLY scales the destination by
			// the source colour.
			enabled = true, source = GL_SRC_ALPHA, destination = GL_ONE_MINUS_SRC_ALPHA;
			break;
		case ADD:
			enabled = true, source = GL_ONE, destination = GL_ONE;
			break;
		case MULTIPLY:
			enabled = true, source = GL_DST_COLOR, destination = GL_ZERO;
			break;
		default:
			break;
	}
}

bool BlendState::operator==(const BlendState& o) const {
	// Two disabled states are equal whatever their factors. Alpha factors count only when separate
	// is set, so two non-separate states with equal colour factors match even if their unused
	// alpha fields differ.
	if(!enabled && !o.enabled) return true;
	if(enabled != o.enabled || separate != o.separate || source != o.source || destination != o.destination)
		return false;
	return !separate || (alphaSource == o.alphaSource && alphaDestination == o.alphaDestination);
}

// ---------------------------------------------------------------------------------
// Pass

Pass::Pass(Material* owner) : m_owner(owner), m_shader(nullptr), m_needsCompile(true), m_scheme(0) {
	// Block 0 is created here as the pass's own variable set; every later block is a shared one.
	m_blocks.push_back({new ShaderVars(), {}, false});
}

// Only block 0 is deleted; shared blocks are left alone.
Pass::~Pass() { delete m_blocks[0].vars; }

Pass* Pass::clone(Material* newOwner) const {
	Pass* p = new Pass(newOwner);
	p->m_shader = m_shader;
	p->blend = blend;
	p->state = state;
	p->m_scheme = m_scheme;
	p->m_textures = m_textures;
	// The clone points to the same shared blocks rather than copying them, and they start
	// unlocated. The own set gets a copy of the values, and nothing uploads until the clone is
	// compiled.
	for(size_t i = 1; i < m_blocks.size(); ++i) p->m_blocks.push_back({m_blocks[i].vars, {}, false});
	p->getShaderVars()->copyFrom(*getShaderVars());
	p->m_needsCompile = true;
	return p;
}

void Pass::setShader(Shader* shader) {
	m_shader = shader;
	m_needsCompile = true;
}

bool Pass::hasValidShader() const { return m_shader && m_shader->isLinked(); }

void Pass::addSharedVars(ShaderVars* vars) {
	// Null or already-present blocks are ignored. A new block starts unlocated, so its values
	// upload only after the next compile.
	if(!vars || usesSharedVars(vars)) return;
	m_blocks.push_back({vars, {}, false});
	m_needsCompile = true;
}

void Pass::removeSharedVars(ShaderVars* vars) {
	// The own set (block 0) is not a shared block
	for(size_t i = 1; i < m_blocks.size(); ++i) {
		if(m_blocks[i].vars == vars) {
			m_blocks.erase(m_blocks.begin() + (long)i);
			return;
		}
	}
}

bool Pass::usesSharedVars(const ShaderVars* vars) const {
	for(const VariableBlock& b : m_blocks) {
		if(b.vars == vars) return true;
	}
	return false;
}

void Pass::setTexture(const char* uniform, base::Texture* texture) {
	for(const VariableBlock& b : m_blocks) {
		const ShaderVars::Variable* v = b.vars->getVariable(uniform);
		// An int variable with this name in any block, own or shared, already holds the unit. Only
		// the texture is stored there, and the variable itself is left unchanged.
		if(v && v->type == INT && v->size() >= 1) {
			setTextureUnit(*b.vars->getIntData(uniform), nullptr, texture);
			return;
		}
	}
	int unit = -1;
	// With units [A, null, B, null], setting A again picks unit 0. A new texture C takes unit 3,
	// the last empty unit. With no empty unit it would take unit 4.
	for(size_t i = 0; i < m_textures.size() && unit < 0; ++i) {
		if(m_textures[i] == texture) unit = (int)i;
	}
	for(int i = (int)m_textures.size() - 1; i >= 0 && unit < 0; --i) {
		if(!m_textures[i]) unit = i;
	}
	if(unit < 0) unit = (int)m_textures.size();
	setTextureUnit(unit, uniform, texture);
}

void Pass::setTextureUnit(int unit, const char* uniform, base::Texture* texture) {
	// Units are few; a sampler variable holding a wild number must not grow the list without bound
	if(unit < 0 || unit >= 256) return;
	// Growing the list fills the new units with null, so unit 3 on an empty list gives [null,
	// null, null, texture].
	if((int)m_textures.size() < unit + 1) m_textures.resize((size_t)unit + 1, nullptr);
	m_textures[unit] = texture;
	// Writing the unit into the own set lets a later setTexture with the same name find it.
	if(uniform) getShaderVars()->setInt(uniform, unit);
}

base::Texture* Pass::getTexture(const char* uniform) const {
	// Only the own set is searched, so a sampler held only by a shared block gives null here.
	const int* unit = getShaderVars()->getIntData(uniform);
	if(!unit) return nullptr;
	return getTexture(*unit);
}

base::Texture* Pass::getTexture(int unit) const {
	return unit >= 0 && unit < (int)m_textures.size() ? m_textures[unit] : nullptr;
}

int Pass::compile() {
	// The flag is cleared even when compile fails, so needsCompile() reports false until something
	// sets it again.
	m_needsCompile = false;
	// A pass with no shader counts as compiled; bind() then uses nullShader.
	if(!m_shader) return COMPILED;
	if(m_shader->needsLink()) m_shader->link();
	if(!m_shader->isLinked()) return FAILED;
	int ownFound = 0, ownLength = 0;
	for(size_t i = 0; i < m_blocks.size(); ++i) {
		VariableBlock& b = m_blocks[i];
		const int n = b.vars->getSlotCount();
		// The location list only ever grows. The first n slots are reset to -1 so that a variable
		// missing from the program stays unlocated.
		if((int)b.locations.size() < n) b.locations.resize((size_t)n);
		std::fill(b.locations.begin(), b.locations.begin() + n, -1);
		b.located = true;
		const int found = b.vars->findLocations(m_shader, b.locations.data(), (int)b.locations.size(), i == 0);
		if(i == 0) ownFound = found, ownLength = (int)b.locations.size();
	}
	// Only the own set is judged. With 5 own slots and 4 found the result is MISSING_VARIABLES,
	// while unmatched shared variables do not matter.
	return ownFound < ownLength ? MISSING_VARIABLES : COMPILED;
}

void Pass::bind(AutoVariableSource* autos) {
	// The shader must be in use first, because uploadVariables returns early unless this pass's
	// shader is current.
	if(m_shader)
		m_shader->use();
	else
		nullShader.use();
	uploadVariables(autos, false);
	bindTextures();
	applyBlend();
	applyState();
}

void Pass::uploadVariables(AutoVariableSource* autos, bool autosOnly) {
	// Nothing uploads when nullShader is current, and blocks that were never located are skipped.
	if(!m_shader || Shader::getCurrent() != m_shader) return;
	for(const VariableBlock& b : m_blocks) {
		if(!b.located) continue;
		b.vars->upload(m_shader, b.locations.data(), (int)b.locations.size(), autos, autosOnly);
	}
}

void Pass::bindTextures() const {
	// The multitexture entry point is loaded on first need. Without it, every texture binds to
	// whichever unit is currently active.
	if(!base::glActiveTextureARB) base::loadTextureExtensions();
	for(size_t i = 0; i < m_textures.size(); ++i) {
		if(base::glActiveTextureARB) base::glActiveTextureARB(GL_TEXTURE0 + (GLenum)i);
		// Empty units are not unbound, so a texture an earlier pass left on such a unit stays
		// bound.
		if(m_textures[i]) m_textures[i]->bind();
	}
	// Unit 0 is made active again for later code; with a single texture the loop already left unit
	// 0 active.
	if(m_textures.size() > 1 && base::glActiveTextureARB) base::glActiveTextureARB(GL_TEXTURE0);
}

void Pass::applyBlend() const {
	if(!blend.enabled) {
		glDisable(GL_BLEND);
		return;
	}
	glEnable(GL_BLEND);
	// When the separate-function entry point is unavailable, only the colour factors are applied,
	// to both colour and alpha.
	if(blend.separate && base::glBlendFuncSeparate)
		base::glBlendFuncSeparate(blend.source, blend.destination, blend.alphaSource, blend.alphaDestination);
	else
		glBlendFunc(blend.source, blend.destination);
}

void Pass::applyState() const {
	switch(state.cull) {
		case PassState::CULL_NONE:
			glDisable(GL_CULL_FACE);
			break;
		case PassState::CULL_BACK:
			glEnable(GL_CULL_FACE);
			glCullFace(GL_BACK);
			break;
		case PassState::CULL_FRONT:
			glEnable(GL_CULL_FACE);
			glCullFace(GL_FRONT);
			break;
		// An unknown cull value leaves face culling as it was.
		default:
			break;
	}
	// The table is indexed by depth minus one because DEPTH_IGNORE is 0, so DEPTH_GEQUAL (4) reads
	// index 3, GL_GEQUAL. An out-of-range value leaves the depth test untouched, but the depth
	// mask and polygon mode below are still set.
	static const GLenum depthFunctions[] = {GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_EQUAL};
	if(state.depth == PassState::DEPTH_IGNORE)
		glDisable(GL_DEPTH_TEST);
	else if(state.depth >= PassState::DEPTH_LESS && state.depth <= PassState::DEPTH_EQUAL) {
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(depthFunctions[state.depth - 1]);
	}
	glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
	glPolygonMode(GL_FRONT_AND_BACK, state.wireframe ? GL_LINE : GL_FILL);
}

const char* Pass::getSchemeName() const { return scene::getSchemeName(m_scheme); }
void Pass::setScheme(const char* name) { m_scheme = getSchemeId(name); }

// ---------------------------------------------------------------------------------
// Material

Material::~Material() {
	for(Pass* p : m_passes) delete p;
}

Material* Material::clone() const {
	Material* copy = new Material();
	for(const Pass* p : m_passes) copy->m_passes.push_back(p->clone(copy));
	// Scheme passes are never compiled by whoever changes pass 0, so do it here
	for(Pass* p : copy->m_passes) p->compile();
	return copy;
}

Pass* Material::getPass(int index) const {
	return index >= 0 && index < (int)m_passes.size() ? m_passes[index] : nullptr;
}

// An unknown name is registered as a side effect. A null or empty name maps to 0 and so finds the
// first pass that has no scheme.
Pass* Material::getPass(const char* scheme) const { return getPass(getSchemeId(scheme)); }

Pass* Material::getPass(SchemeId scheme) const {
	for(Pass* p : m_passes) {
		if(p->getScheme() == scheme) return p;
	}
	return nullptr;
}

int Material::indexOf(const Pass* pass) const {
	for(size_t i = 0; i < m_passes.size(); ++i) {
		if(m_passes[i] == pass) return (int)i;
	}
	return -1;
}

// Passes keep the order in which they are added, so the first one added is pass 0, the default.
Pass* Material::addPass(const char* scheme) {
	Pass* p = new Pass(this);
	if(scheme) p->setScheme(scheme);
	m_passes.push_back(p);
	return p;
}

Pass* Material::addPassCopy(const Pass* pass, const char* scheme) {
	if(!pass) return nullptr;
	Pass* p = pass->clone(this);
	if(scheme) p->setScheme(scheme);
	m_passes.push_back(p);
	return p;
}

void Material::removePass(Pass* pass) {
	const int index = indexOf(pass);
	// A pass that is not in this material is neither deleted nor erased.
	if(index < 0) return;
	delete pass;
	m_passes.erase(m_passes.begin() + index);
}

bool Material::replacePass(Pass* old, Pass* replacement) {
	// Both passes must belong to this material and must differ. The replacement takes old's slot,
	// and then its own slot is erased, so [P0, old, X, R] becomes [P0, R, X].
	const int from = indexOf(replacement), to = indexOf(old);
	if(from < 0 || to < 0 || from == to) return false;
	m_passes[to] = replacement;
	m_passes.erase(m_passes.begin() + from);
	delete old;
	return true;
}

} // namespace scene
