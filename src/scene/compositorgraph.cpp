/*
 * Turns a compositor graph into an ordered list of draw steps and replays them. CompositorGraph
 * keeps compositors and links between their outputs and inputs; link calls or Resources::readGraph
 * from a <graph> element fill it. build walks the links back from the screen-output compositor and
 * gives each link a buffer definition. It then creates framebuffers and records, for each pass,
 * its target, camera slot and the registry bindings to change before it. execute only replays
 * those steps, so build must succeed first; a rebuild deletes the previous framebuffers, while
 * camera slots survive it.
 */
#include "src/scene/compositorgraph.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/resources.h"
#include "base/src/framebuffer.h"
#include "base/src/log.h"
#include "base/src/xml.h"

#include <cstring>
#include <set>

namespace scene {

// ---------------------------------------------------------------------------------
// Graph

void CompositorGraph::link(Compositor* from, Compositor* to) { link(from, to, nullptr, nullptr); }

// The one name must be both the producer's output and the consumer's input.
void CompositorGraph::link(Compositor* from, Compositor* to, const char* name) { link(from, to, name, name); }

void CompositorGraph::link(Compositor* from, Compositor* to, const char* output, const char* input) {
	if(!from || !to) return;
	int a = findCompositor(from, 0);
	if(a < 0) a = (int)addCompositor(from);
	int b = findCompositor(to, 0);
	if(b < 0) b = (int)addCompositor(to);
	linkByIndex((size_t)a, (size_t)b, output, input);
}

void CompositorGraph::linkByIndex(size_t from, size_t to, const char* output, const char* input) {
	// An index of -1, from no name or a name not found, leaves the pairing to build: single output
	// to single input, or outputs matched to inputs by name.
	Link link = {from, to, -1, -1};
	if(output) {
		link.output = m_compositors[from]->getOutputIndex(output);
		if(link.output < 0) logPrint("Link: No compositor output '%s'\n", output);
	}
	if(input) {
		link.input = m_compositors[to]->getInputIndex(input);
		if(link.input < 0) logPrint("Link: No compositor input '%s'\n", input);
	}
	m_links.push_back(link);
}

size_t CompositorGraph::addCompositor(Compositor* compositor) {
	m_compositors.push_back(compositor);
	return m_compositors.size() - 1;
}

int CompositorGraph::findCompositor(const Compositor* compositor, int n) const {
	for(size_t i = 0; i < m_compositors.size(); ++i) {
		// The decrement only runs on matches, so n picks the (n+1)th occurrence: n = 1 skips the
		// first match and returns the second.
		if(m_compositors[i] == compositor && n-- == 0) return (int)i;
	}
	return -1;
}

// The first link from that compositor and output wins; output -1 matches links made without an
// output name.
bool CompositorGraph::findLink(size_t from, int output, size_t& to, int& input) const {
	for(const Link& link : m_links) {
		if(link.from == from && link.output == output) {
			to = link.to;
			input = link.input;
			return true;
		}
	}
	return false;
}

void CompositorGraph::resolvePasses(CompositorResolver* resolver) {
	for(Compositor* compositor : m_compositors) {
		for(unsigned i = 0; i < compositor->getPassCount(); ++i) compositor->getPass(i)->resolve(resolver);
	}
}

// ---------------------------------------------------------------------------------
// Chain

namespace {
	// Stands for the screen as the buffer of the link into the screen-output compositor
	CompositorBuffer screenBuffer;
	// Compared only by address: a link carrying it gets no framebuffer, and its steps draw into
	// the caller's target.
	CompositorBuffer* const SCREEN = &screenBuffer;

	// One per usable graph link; buffer is the definition it carries, resolved is set once its
	// consumer is placed, and framebuffer is shared by every link with the same definition.
	struct BuildLink {
		CompositorBuffer* buffer;
		size_t from;
		int output;
		bool resolved;
		base::FrameBuffer* framebuffer;
		bool used;
	};

	// inputLinks has one slot per input, holding an index into the build links or -1; an output
	// may feed several outputLinks; number is the order of first appearance in the graph's links,
	// 0 when never linked.
	struct CompositorState {
		std::vector<int> inputLinks;
		std::vector<int> outputLinks;
		int number;
	};

	// Copies at most 63 characters and always terminates, matching the 64-byte name fields.
	void copyName(char* out, const char* name) {
		strncpy(out, name ? name : "", 63);
		out[63] = 0;
	}

	// A later call for the same name replaces an earlier one, so input and output framebuffers
	// override a buffer of that name.
	void setBinding(std::vector<base::FrameBuffer*>& bindings, const char* name, base::FrameBuffer* framebuffer) {
		const size_t index = CompositorBufferRegistry::getInstance()->getIndex(name);
		if(index >= bindings.size()) bindings.resize(index + 1, nullptr);
		bindings[index] = framebuffer;
	}
} // namespace

CompositorChain::CompositorChain(CompositorGraph* graph) : m_graph(graph), m_built(false) {}

CompositorChain::~CompositorChain() { release(); }

// Steps point into the framebuffers, so both go together; camera slots are kept.
void CompositorChain::release() {
	for(base::FrameBuffer* fb : m_framebuffers) delete fb;
	m_framebuffers.clear();
	m_steps.clear();
	m_built = false;
}

// Passes without a camera name use slot 0, the first slot made, whatever its name.
size_t CompositorChain::getCameraSlot(const char* name) {
	if(!name) name = "";
	for(size_t i = 0; i < m_cameras.size(); ++i) {
		if(strncmp(m_cameras[i].name, name, 63) == 0) return i;
	}
	CameraSlot slot;
	slot.camera = nullptr;
	copyName(slot.name, name);
	m_cameras.push_back(slot);
	return m_cameras.size() - 1;
}

void CompositorChain::setCamera(const char* name, base::Camera* camera) {
	m_cameras[getCameraSlot(name)].camera = camera;
}

void CompositorChain::setCamera(base::Camera* camera) { setCamera("default", camera); }

bool CompositorChain::build(int width, int height) {
	if(!m_graph) {
		logPrint("Error: No compositor data\n");
		return false;
	}
	// Rebuilding deletes the previous framebuffers before any new ones are made.
	if(m_built) release();
	Compositor& output = Compositor::getOutputCompositor();
	// The screen compositor needs input 0 for the screen link; it is added only once and persists.
	if(output.getInputCount() == 0) output.addInput("");

	const size_t count = m_graph->getCompositorCount();
	std::vector<CompositorState> states(count);
	for(size_t i = 0; i < count; ++i) {
		states[i].inputLinks.assign(m_graph->getCompositor(i)->getInputCount(), -1);
		states[i].number = 0;
	}
	std::vector<BuildLink> links;
	auto makeLink = [&](size_t from, int out, size_t to, int in) {
		// Inputs or outputs removed after the graph was linked
		if(in < 0 || (size_t)in >= states[to].inputLinks.size()) return;
		if(out < 0 || (unsigned)out >= m_graph->getCompositor(from)->getOutputCount()) return;
		// A second link into the same input overwrites the input's entry, while the earlier link
		// stays in its producer's outputLinks.
		const int n = (int)links.size();
		links.push_back(BuildLink{nullptr, from, out, false, nullptr, true});
		states[from].outputLinks.push_back(n);
		states[to].inputLinks[(size_t)in] = n;
	};

	// Numbering and links
	int number = 0;
	// Numbers start at 1 in order of first appearance; among ready compositors the walk later
	// takes the highest number.
	for(size_t l = 0; l < m_graph->getLinkCount(); ++l) {
		const CompositorGraph::Link& link = m_graph->getLink(l);
		if(!states[link.from].number) states[link.from].number = ++number;
		if(!states[link.to].number) states[link.to].number = ++number;
		const Compositor* from = m_graph->getCompositor(link.from);
		const Compositor* to = m_graph->getCompositor(link.to);
		// Example: outputs colour and depth feeding a compositor whose only input is depth gives
		// one link, output 1 to input 0.
		if(link.output >= 0 && link.input >= 0) {
			makeLink(link.from, link.output, link.to, link.input);
		} else if(from->getOutputCount() == 1 && to->getInputCount() == 1) {
			makeLink(link.from, 0, link.to, 0);
		} else {
			for(unsigned o = 0; o < from->getOutputCount(); ++o) {
				const int in = to->getInputIndex(from->getOutput(o));
				if(in >= 0) makeLink(link.from, (int)o, link.to, in);
			}
		}
	}

	// The screen compositor must be in the graph with input 0 linked, or nothing reaches the
	// screen.
	const int out = m_graph->findCompositor(&output, 0);
	if(out < 0 || states[(size_t)out].inputLinks.empty() || states[(size_t)out].inputLinks[0] < 0) {
		logPrint("Compositor Error: Compositor chain not linked to output\n");
		return false;
	}
	// No links are added after this point, so the reference stays valid.
	BuildLink& screenLink = links[(size_t)states[(size_t)out].inputLinks[0]];
	screenLink.resolved = true;
	screenLink.buffer = SCREEN;

	// Start points: the screen's producer when the screen is its only consumer, and every
	// compositor that feeds nothing.
	std::set<size_t> candidates;
	if(states[screenLink.from].outputLinks.size() == 1) candidates.insert(screenLink.from);
	for(size_t i = 0; i < count; ++i) {
		if((int)i != out && states[i].outputLinks.empty()) candidates.insert(i);
	}

	// Walk back from the screen: a compositor is taken once everything it feeds is placed
	std::vector<size_t> walk;
	// A compositor is ready once all its output links are resolved; no ready candidate, as in a
	// cycle, fails the build.
	while(!candidates.empty()) {
		int chosen = -1;
		for(size_t c : candidates) {
			bool ready = true;
			for(int l : states[c].outputLinks) ready = ready && links[(size_t)l].resolved;
			if(ready && (chosen < 0 || states[c].number > states[(size_t)chosen].number)) chosen = (int)c;
		}
		if(chosen < 0) {
			logPrint("Compositor Error: Link failed\n");
			return false;
		}
		const size_t c = (size_t)chosen;
		candidates.erase(c);
		CompositorState& state = states[c];
		// Placing a compositor resolves its input links and makes their producers candidates.
		for(int l : state.inputLinks) {
			if(l < 0) continue;
			links[(size_t)l].resolved = true;
			links[(size_t)l].used = true;
			candidates.insert(links[(size_t)l].from);
		}
		walk.push_back(c);
		const Compositor* compositor = m_graph->getCompositor(c);

		// An input that is also an output reads and writes the same buffer
		for(size_t k = 0; k < state.inputLinks.size(); ++k) {
			const int l = state.inputLinks[k];
			if(l < 0) continue;
			BuildLink& in = links[(size_t)l];
			const char* inputName = compositor->getInput((unsigned)k);
			// Example: input and output both named colour lets the passes process the buffer in
			// place.
			const int o = compositor->getOutputIndex(inputName);
			if(o >= 0) {
				for(int a : state.outputLinks) {
					if(links[(size_t)a].output == o && links[(size_t)a].buffer) in.buffer = links[(size_t)a].buffer;
				}
			}
			// Otherwise the consumer's own buffer named like the input is used; the producer side
			// below fills in what is still missing.
			if(!in.buffer) in.buffer = compositor->findBuffer(inputName);
		}
		// Links leaving the same output share one buffer
		for(int a : state.outputLinks) {
			BuildLink& A = links[(size_t)a];
			for(int b : state.outputLinks) {
				BuildLink& B = links[(size_t)b];
				if(A.output != B.output || A.buffer == B.buffer) continue;
				if(!A.buffer) {
					A.buffer = B.buffer;
				} else if(!B.buffer) {
					B.buffer = A.buffer;
				} else {
					// Two different definitions on one output merge: every link carrying B's
					// definition switches to A's, including the screen sentinel's links.
					CompositorBuffer* replaced = B.buffer;
					for(BuildLink& other : links) {
						if(other.buffer == replaced) other.buffer = A.buffer;
					}
				}
			}
			// Last fallback: the producer's own buffer named like the output.
			if(!A.buffer) A.buffer = compositor->findBuffer(compositor->getOutput((unsigned)A.output));
		}
	}

	for(const BuildLink& link : links) {
		if(!link.buffer && link.used) {
			logPrint("Compositor Error: Link has no target buffer\n");
			return false;
		}
	}
	for(size_t i = 0; i < count; ++i) {
		for(size_t k = 0; k < states[i].inputLinks.size(); ++k) {
			if(states[i].inputLinks[k] < 0)
				logPrint("Warning: Compositior input %s not connected\n",
				         m_graph->getCompositor(i)->getInput((unsigned)k));
		}
	}
	// The screen compositor is never walked, so a full walk has count - 1 entries; fewer means
	// compositors not reached from the screen.
	if(walk.size() + 1 < count)
		logPrint("Warning: Skipped %lu compositors\n", (unsigned long)(count - walk.size() - 1));

	// Steps: producers before their consumers
	std::vector<base::FrameBuffer*> previous;
	// The walk went from the screen backwards; replaying it in reverse puts producers before their
	// consumers.
	for(size_t w = walk.size(); w-- > 0;) {
		const size_t c = walk[w];
		const Compositor* compositor = m_graph->getCompositor(c);
		const CompositorState& state = states[c];
		const size_t first = m_steps.size();
		// Own buffers are made lazily per compositor and only for targets that no link covers.
		std::vector<base::FrameBuffer*> own(compositor->getBufferCount(), nullptr);
		// A compositor without passes adds no steps and leaves the bindings of the previous one in
		// force.
		if(compositor->getPassCount() == 0) continue;

		for(unsigned p = 0; p < compositor->getPassCount(); ++p) {
			const char* target = compositor->getPassTarget(p);
			int l = -1;
			// A target name is tried as a linked input, then as an output, whose links all carry
			// one definition, then as an own buffer.
			const int in = compositor->getInputIndex(target);
			if(in >= 0 && state.inputLinks[(size_t)in] >= 0) {
				l = state.inputLinks[(size_t)in];
			} else {
				const int o = compositor->getOutputIndex(target);
				if(o >= 0) {
					for(int a : state.outputLinks) {
						if(links[(size_t)a].output == o) l = a;
					}
				}
			}
			base::FrameBuffer* fb = nullptr;
			// An unknown target is logged and that pass skipped; the compositor's other passes
			// still run.
			if(l < 0) {
				int b = -1;
				for(unsigned i = 0; i < compositor->getBufferCount(); ++i) {
					if(b < 0 && strcmp(compositor->getBuffer(i)->name, target) == 0) b = (int)i;
				}
				if(b < 0) {
					logPrint("Compositor Error: No target buffer %s\n", target);
					continue;
				}
				if(!own[(size_t)b]) {
					// Relative sizes scale the chain size given to build.
					own[(size_t)b] = compositor->getBuffer((unsigned)b)->createFrameBuffer(width, height);
					m_framebuffers.push_back(own[(size_t)b]);
				}
				fb = own[(size_t)b];
			} else {
				BuildLink& link = links[(size_t)l];
				// One framebuffer per definition, given to every link carrying it, even across
				// compositors; the screen link keeps none.
				if(!link.framebuffer && link.buffer != SCREEN) {
					base::FrameBuffer* made = link.buffer->createFrameBuffer(width, height);
					m_framebuffers.push_back(made);
					CompositorBuffer* definition = link.buffer;
					for(BuildLink& other : links) {
						if(other.buffer == definition) other.framebuffer = made;
					}
				}
				fb = link.framebuffer;
			}
			CompositorPass* pass = compositor->getPass(p);
			const char* cameraName = pass->getCameraName();
			// Slot lookup may add a slot with a null camera until setCamera fills it.
			const size_t slot = cameraName ? getCameraSlot(cameraName) : 0;
			m_steps.push_back(Step{pass, fb, slot, {}, {}});
		}
		// Every pass was skipped, so the compositor contributes nothing and previous stays
		// unchanged.
		if(m_steps.size() == first) {
			logPrint("Compositor has no valid passes\n");
			continue;
		}

		// What the compositor's passes may sample, by registry index
		std::vector<base::FrameBuffer*> bindings;
		// Filled in order own buffers, inputs, outputs; unmade own buffers leave null entries.
		for(unsigned i = 0; i < compositor->getBufferCount(); ++i)
			setBinding(bindings, compositor->getBuffer(i)->name, own[i]);
		for(size_t k = 0; k < state.inputLinks.size(); ++k) {
			if(state.inputLinks[k] >= 0)
				setBinding(bindings, compositor->getInput((unsigned)k), links[(size_t)state.inputLinks[k]].framebuffer);
		}
		for(int a : state.outputLinks)
			setBinding(bindings, compositor->getOutput((unsigned)links[(size_t)a].output),
			           links[(size_t)a].framebuffer);

		Step& head = m_steps[first];
		// Indices bound by the previous compositor but not by this one are emptied before its
		// first step.
		for(size_t i = 0; i < previous.size(); ++i) {
			if(previous[i] && (i >= bindings.size() || !bindings[i])) head.unbindings.push_back(i);
		}
		int current = -1;
		// The target of the first step is withheld from binding; with the screen as target (null)
		// current may land on an unset entry, which the non-null checks ignore.
		for(size_t i = 0; i < bindings.size(); ++i) {
			if(bindings[i] == head.target)
				current = (int)i;
			else if(bindings[i])
				head.bindings.push_back(Binding{i, bindings[i]});
		}
		// A framebuffer left bound by an earlier compositor must not be sampled while the
		// first step draws into it
		if(current >= 0 && bindings[(size_t)current] && (size_t)current < previous.size() && previous[(size_t)current])
			head.unbindings.push_back((size_t)current);
		// Only one index is withheld at a time: for targets A, A, B the third step binds A's index
		// again and unbinds B's.
		for(size_t s = first + 1; s < m_steps.size(); ++s) {
			Step& step = m_steps[s];
			base::FrameBuffer* bound = current >= 0 ? bindings[(size_t)current] : nullptr;
			if(step.target == bound) continue;
			if(bound) step.bindings.push_back(Binding{(size_t)current, bound});
			current = -1;
			for(size_t i = 0; i < bindings.size() && current < 0; ++i) {
				if(bindings[i] == step.target) current = (int)i;
			}
			if(current >= 0 && bindings[(size_t)current]) step.unbindings.push_back((size_t)current);
		}
		// The index still withheld after the last step is recorded as unbound, so the next
		// compositor binds it afresh rather than unbinding it.
		if(current >= 0) bindings[(size_t)current] = nullptr;
		// The next compositor compares against this set to decide what to unbind.
		previous = bindings;
	}
	m_built = true;
	return true;
}

void CompositorChain::execute(Scene* scene, RenderQueue* queue) { execute(&base::FrameBuffer::screen, scene, queue); }

void CompositorChain::execute(base::FrameBuffer* target, Scene* scene, RenderQueue* queue) {
	// A null target means the screen; the viewport covers the whole target.
	if(!target) target = &base::FrameBuffer::screen;
	execute(target, Rect(0, 0, target->getWidth(), target->getHeight()), scene, queue);
}

void CompositorChain::execute(base::FrameBuffer* target, const Rect& viewport, Scene* scene, RenderQueue* queue) {
	// Without a successful build there are no steps, so nothing is drawn.
	if(!m_built) return;
	CompositorBufferRegistry* registry = CompositorBufferRegistry::getInstance();
	for(const Step& step : m_steps) {
		for(size_t index : step.unbindings) registry->unbind(index);
		for(const Binding& binding : step.bindings) registry->bind(binding.index, binding.framebuffer);
		base::Camera* camera = step.cameraSlot < m_cameras.size() ? m_cameras[step.cameraSlot].camera : nullptr;
		// Steps into the screen link have no framebuffer and take the caller's target and
		// viewport; own framebuffers always use their full size.
		base::FrameBuffer* fb = step.target ? step.target : target;
		const Rect vp = step.target ? Rect(0, 0, step.target->getWidth(), step.target->getHeight()) : viewport;
		step.pass->execute(fb, vp, queue, camera, scene);
	}
}

CompositorChain* CompositorChain::getDefault() {
	static CompositorChain* chain = nullptr;
	// Built once on first call and never freed: one compositor that clears colour and depth, then
	// draws queues 0 to 255 into its single output, linked unnamed to the screen.
	if(!chain) {
		Compositor* compositor = new Compositor();
		compositor->addOutput("0");
		compositor->addPass(
		    "0", new CompositorPassClear(CompositorPassClear::COLOUR | CompositorPassClear::DEPTH, 0u, 1.0f));
		compositor->addPass("0", new CompositorPassScene(0, 255, (const char*)nullptr));
		CompositorGraph* graph = new CompositorGraph();
		graph->link(compositor, &Compositor::getOutputCompositor());
		chain = new CompositorChain(graph);
		// Size 0 is harmless here: the only target is the output linked to the screen, so no
		// framebuffer is made.
		chain->build(0, 0);
	}
	return chain;
}

} // namespace scene

// ---------------------------------------------------------------------------------
// The <graph> element

scene::CompositorGraph* Resources::readGraph(const base::XMLElement& element) {
	scene::CompositorGraph* graph = new scene::CompositorGraph();
	// A link whose b equals this name, "out" by default, goes to the screen-output compositor.
	const char* outputName = element.attribute("output", "out");
	for(const base::XMLElement& link : element) {
		if(link != "link" || !link.name()) continue;
		const char* a = link.attribute("a", "");
		const char* b = link.attribute("b", "");
		scene::Compositor* from = compositors.find(a);
		scene::Compositor* to =
		    strcmp(b, outputName) == 0 ? &scene::Compositor::getOutputCompositor() : compositors.find(b);
		if(!from || !to) {
			// Names a when from is missing, b otherwise, so with both missing only a is reported.
			logPrint("Error: Missing compositor %s\n", from ? b : a);
			continue;
		}
		const char* sa = link.attribute("sa", "");
		const char* sb = link.attribute("sb", "");
		const char* key = link.attribute("key", "");
		// Mismatched names are logged, yet the link is still added and build falls back to
		// automatic pairing.
		if(sa[0] && sb[0]) {
			if(from->getOutputIndex(sa) < 0) logPrint("Error: Compositor %s has no output %s\n", a, sa);
			if(to->getInputIndex(sb) < 0) logPrint("Error: Compositor %s has no input %s\n", b, sb);
			graph->link(from, to, sa, sb);
		} else if(key[0]) {
			if(from->getOutputIndex(key) < 0) logPrint("Error: Compositor %s has no output %s\n", a, key);
			if(to->getInputIndex(key) < 0) logPrint("Error: Compositor %s has no input %s\n", b, key);
			graph->link(from, to, key);
		} else {
			// No names: build pairs single output with single input, or outputs with inputs of the
			// same name.
			graph->link(from, to);
		}
	}
	return graph;
}
