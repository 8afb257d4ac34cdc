// Materials: how a drawable is drawn. A Material is an ordered list of passes, one per
// scheme; pass 0 is the default, further passes let a compositor pass draw the same objects
// differently by selecting a scheme. A Pass holds a program, textures on units, uniform
// values (its own set and shared blocks), and blend, cull, depth and fill state. compile()
// maps the variables to uniform locations and must run after the shader, the shared blocks
// or the variable names change; bind() does not compile.
#pragma once

#include <cstddef>
#include <vector>

namespace base {
class Texture;
}

namespace scene {
class Shader;
class ShaderVars;
class AutoVariableSource;
class Material;

// Scheme ids: 0 is no scheme; names get 1, 2, 3 ... in order of first use
typedef size_t SchemeId;
// 0 for a null or empty name; an unknown name is registered
SchemeId getSchemeId(const char* name);
// The registered name, "" for 0 or an unknown id
const char* getSchemeName(SchemeId id);

struct BlendState {
	enum Mode { NONE = 0, ALPHA = 1, ADD = 2, MULTIPLY = 3 };

	BlendState();
	// The state of a mode; other values give the disabled state
	explicit BlendState(int mode);
	bool operator==(const BlendState& o) const;
	bool operator!=(const BlendState& o) const { return !(*this == o); }

	bool enabled;
	bool separate; // the alpha channel has factors of its own
	int source;
	int destination;
	int alphaSource;
	int alphaDestination;
};

struct PassState {
	enum Cull { CULL_NONE = 0, CULL_BACK = 1, CULL_FRONT = 2 };
	enum Depth { DEPTH_IGNORE = 0, DEPTH_LESS, DEPTH_LEQUAL, DEPTH_GREATER, DEPTH_GEQUAL, DEPTH_EQUAL };

	bool operator==(const PassState& o) const {
		return cull == o.cull && depth == o.depth && depthWrite == o.depthWrite && wireframe == o.wireframe;
	}
	bool operator!=(const PassState& o) const { return !(*this == o); }

	int cull = CULL_BACK;
	int depth = DEPTH_LEQUAL;
	bool depthWrite = true;
	bool wireframe = false;
};

class Pass {
public:
	// Compile results
	enum { FAILED = 0, COMPILED = 1, MISSING_VARIABLES = 2 };

	explicit Pass(Material* owner);
	~Pass();
	Pass(const Pass&) = delete;
	Pass& operator=(const Pass&) = delete;

	// Same shader, state, scheme, textures and shared blocks, a copy of the own variables
	Pass* clone(Material* newOwner) const;

	Shader* getShader() const { return m_shader; }
	void setShader(Shader* shader);
	// A shader is set and linked
	bool hasValidShader() const;
	ShaderVars* getShaderVars() const { return m_blocks[0].vars; }

	void addSharedVars(ShaderVars* vars);
	void removeSharedVars(ShaderVars* vars);
	bool usesSharedVars(const ShaderVars* vars) const;
	// Number of variable blocks, the own set included
	int getBlockCount() const { return (int)m_blocks.size(); }
	ShaderVars* getBlock(int index) const { return m_blocks[index].vars; }

	// Puts the texture on the unit of an existing sampler variable, else on a unit that
	// already holds it, else on the last empty unit, else on a new unit
	void setTexture(const char* uniform, base::Texture* texture);
	// Stores the texture on the unit; a uniform name makes the sampler variable hold the unit
	void setTextureUnit(int unit, const char* uniform, base::Texture* texture);
	// The texture on the unit of the own sampler variable, null when none
	base::Texture* getTexture(const char* uniform) const;
	base::Texture* getTexture(int unit) const;
	int getTextureCount() const { return (int)m_textures.size(); }

	// FAILED when the shader does not link; MISSING_VARIABLES when an own variable has
	// no uniform in the program
	int compile();
	bool needsCompile() const { return m_needsCompile; }

	void bind(AutoVariableSource* autos);
	// Only while this pass's shader is the one in use
	void uploadVariables(AutoVariableSource* autos, bool autosOnly);
	void bindTextures() const;
	void applyBlend() const;
	void applyState() const;

	const char* getSchemeName() const;
	void setScheme(const char* name);
	SchemeId getScheme() const { return m_scheme; }
	Material* getOwner() const { return m_owner; }
	// Uniform locations of a block, indexed by variable slot; empty before compile
	const std::vector<int>& getLocations(int block) const { return m_blocks[block].locations; }

	BlendState blend;
	PassState state;

private:
	struct VariableBlock {
		ShaderVars* vars; // block 0 is owned
		std::vector<int> locations;
		bool located;
	};

	std::vector<base::Texture*> m_textures; // index = unit; not owned, may hold null
	std::vector<VariableBlock> m_blocks;
	Material* m_owner;
	Shader* m_shader;
	bool m_needsCompile;
	SchemeId m_scheme;
};

class Material {
public:
	typedef std::vector<Pass*>::const_iterator iterator;

	Material() {}
	~Material();
	Material(const Material&) = delete;
	Material& operator=(const Material&) = delete;

	// A copy of every pass; each copied pass is compiled so all of them can upload
	Material* clone() const;

	int size() const { return (int)m_passes.size(); }
	iterator begin() const { return m_passes.begin(); }
	iterator end() const { return m_passes.end(); }

	// Null outside 0 .. size - 1
	Pass* getPass(int index) const;
	// The first pass of the scheme (the name is registered when new); null when none
	Pass* getPass(const char* scheme) const;
	Pass* getPass(SchemeId scheme) const;
	int indexOf(const Pass* pass) const;

	Pass* addPass(const char* scheme = nullptr);
	// Appends a clone; a scheme name replaces the copied scheme
	Pass* addPassCopy(const Pass* pass, const char* scheme = nullptr);
	void removePass(Pass* pass);
	// Moves replacement (a pass of this material) to old's place and deletes old
	bool replacePass(Pass* old, Pass* replacement);

private:
	std::vector<Pass*> m_passes;
};

} // namespace scene
