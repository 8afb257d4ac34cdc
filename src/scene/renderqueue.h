// The render queue: 256 numbered queues of drawables, each with its own sort mode, rendered
// in ascending order by the scene passes of the compositor. Its RenderState carries the
// drawing state from drawable to drawable and skips redundant GL work: a framebuffer is
// bound again only when target or viewport change, a material pass is bound in full only
// when it changes (otherwise only its automatic variables are sent), and vertex arrays are
// toggled only where they differ. The render queue must be made after the GL context exists
// and before any drawable: its constructor loads the shader entry points. Main thread only.
#pragma once

#include "base/src/math.h"
#include "src/scene/material.h"
#include <cstdint>
#include <vector>

namespace base {
class Camera;
class FrameBuffer;
struct VertexAttribute;
} // namespace base

namespace scene {
class AutoVariableSource;
class Drawable;

class RenderState {
public:
	// Bit values of the fixed-function client arrays in the enabled-array mask
	enum { VERTEX_ARRAY = 1, NORMAL_ARRAY = 2, TEXCOORD_ARRAY = 4, COLOUR_ARRAY = 8 };

	RenderState();
	~RenderState();
	RenderState(const RenderState&) = delete;
	RenderState& operator=(const RenderState&) = delete;

	AutoVariableSource* getAutoVariables() const { return m_autos; }
	base::Camera* getCamera() const { return m_camera; }
	// A camera also reaches the automatic variables
	void setCamera(base::Camera* camera);

	// Null is the screen. Binds only when the target or the viewport changed.
	void setTarget(base::FrameBuffer* target, const Rect& viewport);
	// The target at its full size, bound only when it is not bound
	void setTarget(base::FrameBuffer* target);
	const Rect& getViewport() const { return m_viewport; }

	void setScheme(SchemeId scheme) { m_scheme = scheme; }
	void setScheme(const char* name) { m_scheme = getSchemeId(name); }
	SchemeId getScheme() const { return m_scheme; }
	// When set, used instead of every drawable's material
	void setMaterialOverride(Material* material) { m_override = material; }
	Material* getMaterialOverride() const { return m_override; }

	// Binds the material's pass of the current scheme, else its default pass
	void setMaterial(Material* material);
	// The pass already current only uploads its automatic variables again
	void bindPass(Pass* pass);
	Pass* getCurrentPass() const { return m_pass; }
	// Fixed-function client arrays of the mask bits above
	void setClientStates(int mask);
	// Vertex attribute array n at bit n of the mask
	void setAttributeArrays(unsigned mask);
	unsigned getEnabledArrays() const { return m_enabled; }

	// Drops the pass and the scheme and leaves GL ready for 2-D drawing on the screen
	void reset();

	// Counters of the binding work, for measurements
	struct Stats {
		unsigned passBinds;   // passes bound in full
		unsigned autoUploads; // passes that only sent their automatic variables
		unsigned targetBinds; // framebuffer binds
		unsigned drawables;   // drawables handed to draw
		unsigned flushes;     // flushes the render queue issued between drawables
	};
	const Stats& getStats() const { return m_stats; }
	void resetStats() { m_stats = Stats(); }
	Stats& stats() { return m_stats; }

private:
	AutoVariableSource* m_autos;
	base::Camera* m_camera;
	Pass* m_pass;
	Material* m_override;
	SchemeId m_scheme;
	unsigned m_enabled;
	Rect m_viewport;
	Stats m_stats;
};

class RenderQueue {
public:
	enum SortMode { SORT_NONE = 0, SORT_ASCENDING = 1, SORT_DESCENDING = 2 };
	static const unsigned MAX_FLUSHES = 16;

	RenderQueue();
	// Destroys the state; drawables are not touched
	~RenderQueue();
	RenderQueue(const RenderQueue&) = delete;
	RenderQueue& operator=(const RenderQueue&) = delete;

	void setSortMode(uint8_t queue, int mode) { m_sortModes[queue] = mode; }
	int getSortMode(uint8_t queue) const { return m_sortModes[queue]; }
	// Empties all 256 queues, keeping their storage
	void clear();
	// The same drawable may be added twice
	void add(Drawable* drawable, uint8_t queue) { m_queues[queue].push_back(drawable); }
	// Swaps the last entry into the first occurrence's place; nothing when absent
	void remove(Drawable* drawable, uint8_t queue);
	// Sorts and draws queues first to last inclusive; nothing when first > last
	void render(uint8_t first, uint8_t last);
	// After every that many drawables (counted across queues and render calls) the drawing so
	// far is flushed to the driver, which then works on it while the next drawables are
	// prepared: a software renderer rasterises on its own threads beside the thread that shades
	// the next vertices. What is drawn does not change. Each hand-over has a cost of its own,
	// so a render call flushes at most MAX_FLUSHES times: with more drawables than interval x
	// MAX_FLUSHES the flushes are spread evenly over them. 0 never flushes; the default is 32.
	void setFlushInterval(unsigned drawables) { m_flushInterval = drawables; }
	unsigned getFlushInterval() const { return m_flushInterval; }

	RenderState& getState() { return m_state; }
	const std::vector<Drawable*>& getQueue(uint8_t queue) const { return m_queues[queue]; }
	size_t size(uint8_t queue) const { return m_queues[queue].size(); }

private:
	std::vector<Drawable*> m_queues[256];
	int m_sortModes[256];
	RenderState m_state;
	unsigned m_flushInterval = 32;
	unsigned m_sinceFlush = 0;
};

// Sets one attribute pointer on the program in use
void setVertexAttribute(unsigned location, const void* base, const base::VertexAttribute& attribute, int stride);

} // namespace scene
