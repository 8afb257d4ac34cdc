// Compositors: one stage of drawing a frame. A compositor owns off-screen buffer definitions
// and passes (clear, scene, full-screen quad, copy), each drawing into a named target: one of
// its inputs, outputs or buffers. Inputs and outputs are the names through which a graph
// links compositors; the compositor chain turns them into framebuffers and runs the passes.
// Compositors are read from <compositor> elements of resource files. The screen-output
// compositor stands for the screen in every graph. Copy passes are read but draw nothing.
// Main thread only, GL context current while passes execute.
#pragma once

#include "base/src/hashmap.h"
#include "base/src/math.h"
#include "src/scene/material.h"
#include <cstdint>
#include <string>
#include <vector>

namespace base {
class Camera;
class FrameBuffer;
class Texture;
} // namespace base

namespace scene {
class RenderQueue;
class Scene;

// What a pass may look up when its names are resolved
class CompositorResolver {
public:
	virtual ~CompositorResolver() {}
	virtual Material* getMaterial(const char* name) = 0;
	virtual base::Texture* getTexture(const char* bufferName) = 0;
};

class CompositorPass {
public:
	virtual ~CompositorPass() {}
	virtual void execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue, base::Camera* camera,
	                     Scene* scene) = 0;
	virtual void resolve(CompositorResolver* resolver) { (void)resolver; }
	// Name of the chain's camera slot the pass draws with; null for slot 0
	virtual const char* getCameraName() const { return nullptr; }
};

class CompositorPassClear : public CompositorPass {
public:
	// Flag bits of the constructors
	enum { COLOUR = 1, DEPTH = 2, STENCIL = 4 };

	// colour is 0xAABBGGRR (red in the low byte)
	CompositorPassClear(int flags, uint32_t colour, float depth);
	// Null colour clears to (0, 0, 0, 0)
	CompositorPassClear(int flags, const Colour* colour, float depth);

	void execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue, base::Camera* camera,
	             Scene* scene) override;

	const float* getColour() const { return m_colour; }
	float getDepth() const { return m_depth; }
	// GL clear bits
	unsigned getMask() const { return m_mask; }

private:
	void setFlags(int flags);

	float m_colour[4];
	float m_depth;
	unsigned m_mask;
};

class CompositorPassQuad : public CompositorPass {
public:
	struct Binding {
		char* buffer;           // owned; null when a texture was given directly
		base::Texture* texture; // not owned
	};

	// The material is named, for resolve
	CompositorPassQuad(const char* materialName, const char* technique);
	// The material is used, not owned
	CompositorPassQuad(Material* material, const char* technique);
	~CompositorPassQuad() override;

	void execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue, base::Camera* camera,
	             Scene* scene) override;
	void resolve(CompositorResolver* resolver) override;

	// A non-null technique replaces the scheme
	void setMaterial(Material* material, const char* technique, bool owned);
	// Gives the texture to the sampler uniform of the pass's own copy of the material;
	// compile recompiles the pass. A null texture does nothing.
	void setTexture(const char* uniform, base::Texture* texture, bool compile);
	// A binding to a buffer name, for resolve
	void addTexture(const char* uniform, const char* bufferName);
	// Replaces a shared material by an owned clone; nothing without a material
	void ownMaterial();
	// The material's pass of the scheme, else its pass 0; null without material
	Pass* getPass() const;

	Material* getMaterial() const { return m_material; }
	const char* getMaterialName() const { return m_materialName; }
	bool ownsMaterial() const { return m_owned; }
	SchemeId getScheme() const { return m_scheme; }
	const base::HashMap<Binding>& getBindings() const { return m_bindings; }

	// The shared full-screen quad's vertex array object, made on first use; 0 without one
	static unsigned getQuadVertexArray();

private:
	char* m_materialName;
	SchemeId m_scheme;
	Material* m_material;
	bool m_owned;
	base::HashMap<Binding> m_bindings;
};

class CompositorPassScene : public CompositorPass {
public:
	CompositorPassScene(int queue, const char* technique);
	CompositorPassScene(int first, int last, const char* technique);
	CompositorPassScene(int first, int last, const char* materialName, const char* technique);
	CompositorPassScene(int first, int last, Material* material, const char* technique);
	~CompositorPassScene() override;

	void execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue, base::Camera* camera,
	             Scene* scene) override;
	void resolve(CompositorResolver* resolver) override;
	const char* getCameraName() const override { return m_cameraName; }

	uint8_t getFirst() const { return m_first; }
	uint8_t getLast() const { return m_last; }
	const char* getMaterialName() const { return m_materialName; }
	SchemeId getScheme() const { return m_scheme; }
	Material* getMaterial() const { return m_material; }

private:
	uint8_t m_first;
	uint8_t m_last;
	char* m_materialName;
	SchemeId m_scheme;
	const char* m_cameraName;
	Material* m_material;
};

// Read so that a compositor element keeps its meaning; it draws nothing
class CompositorPassCopy : public CompositorPass {
public:
	CompositorPassCopy(const char* source, int attachment);
	void execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue, base::Camera* camera,
	             Scene* scene) override;
	int getAttachment() const { return m_attachment; }

private:
	size_t m_source;
	int m_attachment;
};

// A buffer definition; relative sizes scale the chain's size
struct CompositorBuffer {
	char name[64];
	int width, height;
	float relativeWidth, relativeHeight;
	int formats[4]; // the first 0 ends the list
	int depthFormat;
	bool unique;

	// A framebuffer of the definition's size and formats; an incomplete one is reported
	base::FrameBuffer* createFrameBuffer(int chainWidth, int chainHeight) const;
};

class Compositor {
public:
	Compositor() {}
	~Compositor();
	Compositor(const Compositor&) = delete;
	Compositor& operator=(const Compositor&) = delete;

	// The compositor owns the pass
	void addPass(const char* target, CompositorPass* pass);
	CompositorBuffer* addBuffer(const char* name, int width, int height, int format0, int format1 = 0, int format2 = 0,
	                            int format3 = 0, int depthFormat = 0, bool unique = false);
	CompositorBuffer* addBuffer(const char* name, float relativeWidth, float relativeHeight, int format0,
	                            int format1 = 0, int format2 = 0, int format3 = 0, int depthFormat = 0,
	                            bool unique = false);
	void addInput(const char* name);
	void addOutput(const char* name);
	// Index of the first equal name, -1 when none
	int getInputIndex(const char* name) const;
	int getOutputIndex(const char* name) const;
	CompositorBuffer* findBuffer(const char* name) const;

	// Null when the index is not below the count
	const char* getInput(unsigned index) const;
	const char* getOutput(unsigned index) const;
	const char* getPassTarget(unsigned index) const;
	CompositorPass* getPass(unsigned index) const;
	CompositorBuffer* getBuffer(unsigned index) const;
	unsigned getInputCount() const { return (unsigned)m_inputs.size(); }
	unsigned getOutputCount() const { return (unsigned)m_outputs.size(); }
	unsigned getPassCount() const { return (unsigned)m_passes.size(); }
	unsigned getBufferCount() const { return (unsigned)m_buffers.size(); }

	void removeInput(const char* name);
	void removeOutput(const char* name);
	void removeBuffer(const char* name);
	void removePass(unsigned index);

	// Stands for the screen: a graph link to the graph's output name leads here
	static Compositor& getOutputCompositor();

private:
	struct PassEntry {
		std::string target;
		CompositorPass* pass;
	};
	CompositorBuffer* appendBuffer(const char* name, int formats[4], int depthFormat, bool unique);

	std::vector<PassEntry> m_passes;
	std::vector<CompositorBuffer*> m_buffers;
	std::vector<std::string> m_inputs;
	std::vector<std::string> m_outputs;
};

// Buffer format of a name ("RGBA8", "D24", ...; "" is 0), -1 for an unknown name
int getCompositorFormat(const char* name);

} // namespace scene
