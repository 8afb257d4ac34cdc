// Compositor graphs and the compositor chain. A graph names the compositors of a frame and
// links outputs to inputs; a link to the screen-output compositor leads to the screen. A
// chain makes a graph runnable: building walks the graph back from the screen, decides
// which buffer every link uses, creates the framebuffers (relative sizes scale the size
// given to build) and flattens the passes into steps, each with its target, camera slot and
// the registry bindings that let materials sample the right framebuffers. Executing runs the
// steps in order. Building again (after a resize) replaces every framebuffer; the registry's
// proxy textures stay valid. Main thread only, GL context current.
#pragma once

#include "base/src/math.h"
#include <cstddef>
#include <vector>

namespace base {
class Camera;
class FrameBuffer;
} // namespace base

namespace scene {
class Compositor;
class CompositorPass;
class CompositorResolver;
class RenderQueue;
class Scene;

class CompositorGraph {
public:
	struct Link {
		size_t from;
		size_t to;
		int output; // -1 = not named
		int input;  // -1 = not named
	};

	CompositorGraph() {}

	// Compositors are appended on first appearance; the link is kept even when a name
	// is not found
	void link(Compositor* from, Compositor* to);
	void link(Compositor* from, Compositor* to, const char* name);
	void link(Compositor* from, Compositor* to, const char* output, const char* input);
	void linkByIndex(size_t from, size_t to, const char* output, const char* input);
	size_t addCompositor(Compositor* compositor);
	// Index of the n-th occurrence, -1 when none
	int findCompositor(const Compositor* compositor, int n = 0) const;
	Compositor* getCompositor(size_t index) const { return m_compositors[index]; }
	size_t getCompositorCount() const { return m_compositors.size(); }
	size_t getLinkCount() const { return m_links.size(); }
	const Link& getLink(size_t index) const { return m_links[index]; }
	// The first link leaving that output of that compositor
	bool findLink(size_t from, int output, size_t& to, int& input) const;
	// Resolves the names of every pass of every compositor
	void resolvePasses(CompositorResolver* resolver);

private:
	std::vector<Compositor*> m_compositors; // not owned
	std::vector<Link> m_links;
};

class CompositorChain {
public:
	struct CameraSlot {
		base::Camera* camera; // not owned
		char name[64];
	};
	struct Binding {
		size_t index; // registry index
		base::FrameBuffer* framebuffer;
	};
	struct Step {
		CompositorPass* pass;
		base::FrameBuffer* target; // null: the framebuffer the chain is executed onto
		size_t cameraSlot;
		std::vector<Binding> bindings;
		std::vector<size_t> unbindings;
	};

	explicit CompositorChain(CompositorGraph* graph);
	~CompositorChain();
	CompositorChain(const CompositorChain&) = delete;
	CompositorChain& operator=(const CompositorChain&) = delete;

	// Deletes the framebuffers and steps; camera slots stay
	void release();
	bool isBuilt() const { return m_built; }
	// Every error is reported and leaves the chain unbuilt
	bool build(int width, int height);

	// Onto the screen
	void execute(Scene* scene, RenderQueue* queue);
	void execute(base::FrameBuffer* target, Scene* scene, RenderQueue* queue);
	void execute(base::FrameBuffer* target, const Rect& viewport, Scene* scene, RenderQueue* queue);

	// The first slot of that name; a new empty slot when none
	size_t getCameraSlot(const char* name);
	void setCamera(const char* name, base::Camera* camera);
	// The slot "default"
	void setCamera(base::Camera* camera);

	size_t getStepCount() const { return m_steps.size(); }
	const Step& getStep(size_t index) const { return m_steps[index]; }
	size_t getFrameBufferCount() const { return m_framebuffers.size(); }
	base::FrameBuffer* getFrameBuffer(size_t index) const { return m_framebuffers[index]; }
	size_t getCameraSlotCount() const { return m_cameras.size(); }
	const CameraSlot& getCameraSlotAt(size_t index) const { return m_cameras[index]; }
	CompositorGraph* getGraph() const { return m_graph; }

	// A clear and a scene pass of every queue straight onto the target; made once
	static CompositorChain* getDefault();

private:
	std::vector<base::FrameBuffer*> m_framebuffers; // owned
	std::vector<CameraSlot> m_cameras;
	std::vector<Step> m_steps;
	CompositorGraph* m_graph;
	bool m_built;
};

} // namespace scene
