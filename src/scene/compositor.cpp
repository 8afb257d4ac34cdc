/*
 * Builds and runs compositor chains: passes that clear, draw a full-screen quad, render scene
 * queues or copy, buffer definitions that create framebuffers, and the Compositor that owns both,
 * plus the reader that fills a Compositor from a <compositor> XML element. The reader adds
 * buffers, passes, inputs and outputs in document order. Passes that name a material or buffer
 * keep the name and bind the real object later in resolve, through a CompositorResolver. Each
 * execute sends its target and viewport through the render queue's state before issuing GL calls,
 * and text held by passes is malloc-copied and freed in their destructors.
 */
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/renderqueue.h"
#include "src/scene/resources.h"
#include "src/scene/scene.h"
#include "src/scene/shader.h"
#include "src/scene/shadervars.h"
#include "src/model/hardwarebuffer.h"
#include "base/src/framebuffer.h"
#include "base/src/log.h"
#include "base/src/opengl.h"
#include "base/src/xml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace scene {

namespace {
	// Paired with the free calls in the pass destructors and bindings; null stays null.
	char* copyText(const char* text) {
		if(!text) return nullptr;
		const size_t length = strlen(text);
		char* copy = (char*)malloc(length + 1);
		memcpy(copy, text, length + 1);
		return copy;
	}

	// A format's value is its index here; index 0 is the empty name, which callers treat as no
	// format (attachment loops stop at formats of 0 or less).
	const char* const formatNames[24] = {"",           "R8",      "RG8",  "RGB8",  "RGBA8",  "BC1",
	                                     "BC2",        "BC3",     "BC4",  "BC5",   "R32F",   "RG32F",
	                                     "RGB32F",     "RGBA32F", "R16F", "RG16F", "RGB16F", "RGBA16F",
	                                     "R11G11B10F", "R5G6B5",  "D16",  "D24",   "D32",    "D24S8"};
} // namespace

// Linear scan by exact name; null is treated as empty and so gives 0, while an unknown name gives
// -1.
int getCompositorFormat(const char* name) {
	if(!name) name = "";
	for(int i = 0; i < 24; ++i) {
		if(strcmp(name, formatNames[i]) == 0) return i;
	}
	return -1;
}

// ---------------------------------------------------------------------------------
// Clear

CompositorPassClear::CompositorPassClear(int flags, uint32_t colour, float depth) : m_depth(depth), m_mask(0) {
	// Red comes from the lowest byte and alpha from the highest: 0xFF0000FF gives red 1, green 0,
	// blue 0, alpha 1.
	m_colour[0] = (float)(colour & 0xff) / 255.f;
	m_colour[1] = (float)((colour >> 8) & 0xff) / 255.f;
	m_colour[2] = (float)((colour >> 16) & 0xff) / 255.f;
	m_colour[3] = (float)((colour >> 24) & 0xff) / 255.f;
	setFlags(flags);
}

CompositorPassClear::CompositorPassClear(int flags, const Colour* colour, float depth) : m_depth(depth), m_mask(0) {
	// A null colour clears to transparent black.
	m_colour[0] = colour ? colour->r : 0;
	m_colour[1] = colour ? colour->g : 0;
	m_colour[2] = colour ? colour->b : 0;
	m_colour[3] = colour ? colour->a : 0;
	setFlags(flags);
}

// Only adds bits; both constructors start from an empty mask, so flags of 0 make glClear clear
// nothing.
void CompositorPassClear::setFlags(int flags) {
	if(flags & COLOUR) m_mask |= GL_COLOR_BUFFER_BIT;
	if(flags & DEPTH) m_mask |= GL_DEPTH_BUFFER_BIT;
	if(flags & STENCIL) m_mask |= GL_STENCIL_BUFFER_BIT;
}

void CompositorPassClear::execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue,
                                  base::Camera* camera, Scene* scene) {
	(void)camera;
	(void)scene;
	// A null target means the screen, whose size decides whether the viewport covers the whole
	// target.
	base::FrameBuffer* fb = target ? target : &base::FrameBuffer::screen;
	const bool full =
	    viewport.x == 0 && viewport.y == 0 && viewport.w == fb->getWidth() && viewport.h == fb->getHeight();
	queue->getState().setTarget(target, viewport);
	// glClear ignores the viewport, so a partial viewport is clipped with the scissor; e.g.
	// 0,0,800,600 on an 800 by 600 target skips the scissor.
	if(!full) {
		glEnable(GL_SCISSOR_TEST);
		glScissor(viewport.x, viewport.y, viewport.w, viewport.h);
	}
	glClearColor(m_colour[0], m_colour[1], m_colour[2], m_colour[3]);
	glClearDepth(m_depth);
	glClear(m_mask);
	// Scissor testing is switched off again so later passes are not clipped.
	if(!full) glDisable(GL_SCISSOR_TEST);
	GL_CHECK_ERROR();
}

// ---------------------------------------------------------------------------------
// Quad

namespace {
	// Shared by every quad pass: one vertex array and the buffer behind it, created on first use.
	struct QuadGeometry {
		unsigned vertexArray = 0;
		base::VertexBuffer* buffer = nullptr;
	};

	QuadGeometry& quadGeometry() {
		// Allocated once and never deleted.
		static QuadGeometry* quad = new QuadGeometry();
		return *quad;
	}
} // namespace

unsigned CompositorPassQuad::getQuadVertexArray() {
	QuadGeometry& quad = quadGeometry();
	// Returns 0 when vertex arrays are unavailable, which makes execute draw nothing.
	if(quad.vertexArray || !glGenVertexArrays) return quad.vertexArray;
	// Four vertices of clip-space x, y, then texture u, v, in triangle strip order, covering the
	// screen from (-1,-1) to (1,1).
	static const float vertices[16] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
	glGenVertexArrays(1, &quad.vertexArray);
	glBindVertexArray(quad.vertexArray);
	quad.buffer = new base::VertexBuffer();
	quad.buffer->addRef();
	quad.buffer->attributes.addAttribute(base::VA_VERTEX, base::VT_FLOAT2);
	quad.buffer->attributes.addAttribute(base::VA_TEXCOORD, base::VT_FLOAT2);
	quad.buffer->copyData(vertices, 4, 16);
	quad.buffer->createBuffer();
	const char* base = static_cast<const char*>(quad.buffer->bind());
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(3);
	// Stride of 16 bytes per vertex; texture coordinates start 8 bytes in, after the two position
	// floats.
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, base);
	glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 16, base + 8);
	// Unbinds so that later attribute setup does not change the quad's array.
	glBindVertexArray(0);
	GL_CHECK_ERROR();
	return quad.vertexArray;
}

CompositorPassQuad::CompositorPassQuad(const char* materialName, const char* technique)
    : m_materialName(copyText(materialName)), m_scheme(getSchemeId(technique)), m_material(nullptr), m_owned(false),
      m_bindings(8) {}

CompositorPassQuad::CompositorPassQuad(Material* material, const char* technique)
    : m_materialName(nullptr), m_scheme(getSchemeId(technique)), m_material(material), m_owned(false), m_bindings(8) {}

CompositorPassQuad::~CompositorPassQuad() {
	free(m_materialName);
	for(auto it = m_bindings.begin(); it != m_bindings.end(); ++it) free(it->value.buffer);
	if(m_owned) delete m_material;
}

void CompositorPassQuad::setMaterial(Material* material, const char* technique, bool owned) {
	// A null technique keeps the current scheme.
	if(technique) m_scheme = getSchemeId(technique);
	// The old material is deleted only if owned and different, so passing the same pointer again
	// keeps it alive.
	if(m_owned && m_material != material) delete m_material;
	m_material = material;
	m_owned = owned;
}

void CompositorPassQuad::ownMaterial() {
	// A pass named only by its material has nothing to copy yet
	if(!m_material || m_owned) return;
	// Clones so that textures set by this pass land on a private copy rather than on a material
	// others may share; from then on the destructor deletes it.
	m_material = m_material->clone();
	m_owned = true;
}

Pass* CompositorPassQuad::getPass() const {
	if(!m_material) return nullptr;
	// Falls back to pass 0 when the material has no pass for the scheme.
	Pass* pass = m_material->getPass(m_scheme);
	return pass ? pass : m_material->getPass(0);
}

void CompositorPassQuad::setTexture(const char* uniform, base::Texture* texture, bool compile) {
	if(!texture || !uniform) return;
	// Recording the texture and dropping any buffer name makes resolve skip this binding.
	Binding& binding = m_bindings[uniform];
	free(binding.buffer);
	binding.buffer = nullptr;
	binding.texture = texture;
	ownMaterial();
	Pass* pass = getPass();
	if(!pass) return;
	pass->setTexture(uniform, texture);
	// Callers that set several textures pass false and compile once at the end.
	if(compile) pass->compile();
}

void CompositorPassQuad::addTexture(const char* uniform, const char* bufferName) {
	if(!uniform) return;
	// Deferred binding: only the buffer name is kept until resolve fetches the texture.
	Binding& binding = m_bindings[uniform];
	free(binding.buffer);
	binding.buffer = copyText(bufferName);
	binding.texture = nullptr;
}

void CompositorPassQuad::resolve(CompositorResolver* resolver) {
	// A material given directly, or built from a shader by the reader, takes precedence over the
	// name.
	if(m_materialName && !m_material) m_material = resolver->getMaterial(m_materialName);
	// Without bindings the material is neither cloned nor recompiled.
	if(m_bindings.empty()) return;
	ownMaterial();
	Pass* pass = getPass();
	for(auto it = m_bindings.begin(); it != m_bindings.end(); ++it) {
		Binding& binding = it->value;
		// Textures set directly are already on the pass.
		if(binding.texture) continue;
		binding.texture = resolver->getTexture(binding.buffer);
		if(pass && binding.texture) pass->setTexture(it->key, binding.texture);
	}
	// Compiled once, after all buffer textures are in place.
	if(pass) pass->compile();
}

void CompositorPassQuad::execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue,
                                 base::Camera* camera, Scene* scene) {
	(void)camera;
	(void)scene;
	const unsigned vertexArray = getQuadVertexArray();
	RenderState& state = queue->getState();
	// Scheme and material are applied to the state first, and the shader check below then reads
	// the current shader.
	state.setScheme(m_scheme);
	state.setMaterial(m_material);
	Shader* current = Shader::getCurrent();
	// A missing or unlinked shader, or no vertex array, skips the draw and also skips setting the
	// target.
	if(!current || !current->isLinked() || !vertexArray) return;
	state.setTarget(target, viewport);
	glBindVertexArray(vertexArray);
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	GL_CHECK_ERROR();
}

// ---------------------------------------------------------------------------------
// Scene

CompositorPassScene::CompositorPassScene(int queue, const char* technique)
    : CompositorPassScene(queue, queue, (const char*)nullptr, technique) {}

CompositorPassScene::CompositorPassScene(int first, int last, const char* technique)
    : CompositorPassScene(first, last, (const char*)nullptr, technique) {}

// Queue numbers are stored as uint8_t, so values outside 0 to 255 wrap, e.g. 300 becomes 44.
CompositorPassScene::CompositorPassScene(int first, int last, const char* materialName, const char* technique)
    : m_first((uint8_t)first), m_last((uint8_t)last), m_materialName(copyText(materialName)),
      m_scheme(getSchemeId(technique)), m_cameraName(nullptr), m_material(nullptr) {}

CompositorPassScene::CompositorPassScene(int first, int last, Material* material, const char* technique)
    : m_first((uint8_t)first), m_last((uint8_t)last), m_materialName(nullptr), m_scheme(getSchemeId(technique)),
      m_cameraName(nullptr), m_material(material) {}

CompositorPassScene::~CompositorPassScene() { free(m_materialName); }

void CompositorPassScene::resolve(CompositorResolver* resolver) {
	// Looked up only while no material object was given.
	if(m_materialName && !m_material) m_material = resolver->getMaterial(m_materialName);
}

void CompositorPassScene::execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue,
                                  base::Camera* camera, Scene* scene) {
	RenderState& state = queue->getState();
	state.setTarget(target, viewport);
	state.setScheme(m_scheme);
	state.setCamera(camera);
	// With a scene, the queue is emptied and refilled for the queue range; without one, whatever
	// the queue already holds for that range is drawn.
	if(scene) {
		queue->clear();
		scene->collect(queue, state.getCamera(), m_first, m_last);
	}
	queue->render(m_first, m_last);
}

// ---------------------------------------------------------------------------------
// Copy

CompositorPassCopy::CompositorPassCopy(const char* source, int attachment) : m_source(0), m_attachment(attachment) {
	(void)source;
}

void CompositorPassCopy::execute(base::FrameBuffer* target, const Rect& viewport, RenderQueue* queue,
                                 base::Camera* camera, Scene* scene) {
	(void)viewport;
	(void)queue;
	(void)camera;
	(void)scene;
	// Looks, but copies nothing: what a copy should do is not settled
	base::Texture* proxy = CompositorBufferRegistry::getInstance()->getTexture(m_source, m_attachment);
	if(proxy && target) (void)(proxy->getID() == target->getColourTexture(0)->getID());
}

// ---------------------------------------------------------------------------------
// Buffer definitions

base::FrameBuffer* CompositorBuffer::createFrameBuffer(int chainWidth, int chainHeight) const {
	// A positive relative size wins over the fixed one: a 1280 by 720 chain at 0.5 gives 640 by
	// 360, truncated toward zero.
	int w = relativeWidth > 0 ? (int)((float)chainWidth * relativeWidth) : width;
	int h = relativeHeight > 0 ? (int)((float)chainHeight * relativeHeight) : height;
	// A zero or negative size (bad data, or a chain built at size 0) still gets a usable target
	if(w < 1) w = 1;
	if(h < 1) h = 1;
	base::FrameBuffer* fb = new base::FrameBuffer(w, h, 0);
	// Attachments are made while the new framebuffer is bound.
	fb->bind();
	// Depth comes first, then colours in order until the first format of 0, so {RGBA8, 0, RGBA16F,
	// 0} gets one colour attachment.
	if(depthFormat > 0) fb->attachDepth(base::FrameBuffer::TEXTURE, (TextureFormat)depthFormat);
	for(int i = 0; i < 4 && formats[i] > 0; ++i)
		fb->attachColour(base::FrameBuffer::TEXTURE, (TextureFormat)formats[i]);
	fb->bind();
	// An incomplete framebuffer is only logged and is still returned.
	if(!fb->isComplete()) logPrint("Invalid framebuffer\n");
	// Leaves the screen bound, not whatever was bound before the call.
	base::FrameBuffer::screen.bind();
	return fb;
}

// ---------------------------------------------------------------------------------
// Compositor

Compositor& Compositor::getOutputCompositor() {
	// Process-wide instance, allocated on first use and never deleted.
	static Compositor* output = new Compositor();
	return *output;
}

Compositor::~Compositor() {
	// The compositor owns its passes and its buffer definitions.
	for(PassEntry& entry : m_passes) delete entry.pass;
	for(CompositorBuffer* buffer : m_buffers) delete buffer;
}

// A null target is stored as an empty name.
void Compositor::addPass(const char* target, CompositorPass* pass) { m_passes.push_back({target ? target : "", pass}); }

CompositorBuffer* Compositor::appendBuffer(const char* name, int formats[4], int depthFormat, bool unique) {
	if(!name) name = "";
	for(const std::string& output : m_outputs) {
		// A clash with an output is only logged; the buffer is still added.
		if(output == name) logPrint("Error: %s is already a compositor output\n", name);
	}
	CompositorBuffer* buffer = new CompositorBuffer();
	// Zeroing leaves the size fields of the other overload at 0, so createFrameBuffer uses only
	// the size kind that the chosen overload sets.
	memset(buffer, 0, sizeof(CompositorBuffer));
	// Names longer than 63 characters are cut, and the next line keeps them terminated.
	strncpy(buffer->name, name, 63);
	buffer->name[63] = 0;
	for(int i = 0; i < 4; ++i) buffer->formats[i] = formats[i];
	buffer->depthFormat = depthFormat;
	buffer->unique = unique;
	m_buffers.push_back(buffer);
	return buffer;
}

CompositorBuffer* Compositor::addBuffer(const char* name, int width, int height, int format0, int format1, int format2,
                                        int format3, int depthFormat, bool unique) {
	int formats[4] = {format0, format1, format2, format3};
	CompositorBuffer* buffer = appendBuffer(name, formats, depthFormat, unique);
	// Fixed pixel size; the relative size stays 0.
	buffer->width = width;
	buffer->height = height;
	return buffer;
}

CompositorBuffer* Compositor::addBuffer(const char* name, float relativeWidth, float relativeHeight, int format0,
                                        int format1, int format2, int format3, int depthFormat, bool unique) {
	int formats[4] = {format0, format1, format2, format3};
	CompositorBuffer* buffer = appendBuffer(name, formats, depthFormat, unique);
	// Fraction of the chain's size; the fixed size stays 0.
	buffer->relativeWidth = relativeWidth;
	buffer->relativeHeight = relativeHeight;
	return buffer;
}

void Compositor::addInput(const char* name) { m_inputs.push_back(name ? name : ""); }
void Compositor::addOutput(const char* name) { m_outputs.push_back(name ? name : ""); }

// First match by exact name; null gives -1.
int Compositor::getInputIndex(const char* name) const {
	if(!name) return -1;
	for(size_t i = 0; i < m_inputs.size(); ++i) {
		if(m_inputs[i] == name) return (int)i;
	}
	return -1;
}

int Compositor::getOutputIndex(const char* name) const {
	if(!name) return -1;
	for(size_t i = 0; i < m_outputs.size(); ++i) {
		if(m_outputs[i] == name) return (int)i;
	}
	return -1;
}

// Returns the first buffer with that name, so a later duplicate is never found.
CompositorBuffer* Compositor::findBuffer(const char* name) const {
	if(!name) return nullptr;
	for(CompositorBuffer* buffer : m_buffers) {
		if(strcmp(buffer->name, name) == 0) return buffer;
	}
	return nullptr;
}

const char* Compositor::getInput(unsigned index) const {
	return index < m_inputs.size() ? m_inputs[index].c_str() : nullptr;
}
const char* Compositor::getOutput(unsigned index) const {
	return index < m_outputs.size() ? m_outputs[index].c_str() : nullptr;
}
const char* Compositor::getPassTarget(unsigned index) const {
	return index < m_passes.size() ? m_passes[index].target.c_str() : nullptr;
}
CompositorPass* Compositor::getPass(unsigned index) const {
	return index < m_passes.size() ? m_passes[index].pass : nullptr;
}
CompositorBuffer* Compositor::getBuffer(unsigned index) const {
	return index < m_buffers.size() ? m_buffers[index] : nullptr;
}

void Compositor::removeInput(const char* name) {
	const int i = getInputIndex(name);
	// Later inputs shift down by one index.
	if(i >= 0) m_inputs.erase(m_inputs.begin() + i);
}

void Compositor::removeOutput(const char* name) {
	const int i = getOutputIndex(name);
	if(i >= 0) m_outputs.erase(m_outputs.begin() + i);
}

void Compositor::removeBuffer(const char* name) {
	for(size_t i = 0; i < m_buffers.size(); ++i) {
		// Only the first buffer with the name is removed; a null name removes nothing.
		if(name && strcmp(m_buffers[i]->name, name) == 0) {
			delete m_buffers[i];
			m_buffers.erase(m_buffers.begin() + i);
			return;
		}
	}
}

void Compositor::removePass(unsigned index) {
	if(index >= m_passes.size()) return;
	// Deletes the pass itself; later passes shift down by one index.
	delete m_passes[index].pass;
	m_passes.erase(m_passes.begin() + index);
}

} // namespace scene

// ---------------------------------------------------------------------------------
// The <compositor> element

namespace {
// A format attribute by the name table; unknown names are refused rather than handed to
// framebuffer creation, which has no such format
int readFormat(const base::XMLElement& e, const char* attribute, const char* fallback, const char* buffer,
               const char* compositor) {
	// The fallback is used when the attribute is absent, e.g. format1 falls back to the buffer's
	// format attribute.
	const char* name = e.attribute(attribute, fallback);
	const int format = scene::getCompositorFormat(name);
	if(format < 0) {
		logPrint("Error: Invalid format '%s' for buffer %s of %s\n", name, buffer, compositor);
		// 0 is the empty format, so a bad name leaves that slot without an attachment.
		return 0;
	}
	return format;
}
} // namespace

namespace {
void readQuadPass(Resources& resources, const base::XMLElement& element, scene::Compositor* compositor,
                  const char* compositorName, const char* target) {
	// Defaults to empty so that the checks below can test the first character.
	const char* materialName = element.attribute("material", "");
	const char* shaderName = element.attribute("shader", "");
	scene::CompositorPassQuad* pass =
	    new scene::CompositorPassQuad(materialName, element.attribute("technique", (const char*)nullptr));
	// Added before it is configured, so the compositor owns and deletes the pass however the rest
	// turns out.
	compositor->addPass(target, pass);

	scene::Material* own = nullptr;
	// A shader attribute builds a private one-pass material whose program pairs the quad vertex
	// shader with the named shader; it replaces any named material, since resolve looks a name up
	// only while no material is set.
	if(shaderName[0]) {
		own = new scene::Material();
		scene::Pass* first = own->addPass();
		char name[512];
		snprintf(name, sizeof(name), "quad.vert,%s", shaderName);
		scene::Shader* shader = resources.shaders.get(name);
		first->setShader(shader);
		// owned is true, so the pass deletes this material.
		pass->setMaterial(own, nullptr, true);
		// A failed link reports itself; the pass then draws nothing
		scene::compileAndReport(shader, shaderName);
	} else if(!materialName[0]) {
		logPrint("Error: Compositior %s pass %s has no shader\n", compositorName, target);
	}

	for(const base::XMLElement& child : element) {
		if(!child.name()) continue;
		if(child == "texture") {
			const char* uniform = child.attribute("name", "");
			if(child.hasAttribute("buffer")) {
				// Buffer textures are registry proxies looked up by buffer name and attachment
				// index.
				int index = child.attribute("index", 0);
				const char* indexText = child.attribute("index", "");
				// Index text starting with 'd' that reads as 0 is passed on as -1; index 2 stays
				// 2.
				if(index == 0 && indexText[0] == 'd') index = -1;
				base::Texture* proxy =
				    scene::CompositorBufferRegistry::getInstance()->getTexture(child.attribute("buffer", ""), index);
				// compile is false because the private material is compiled once after all
				// children.
				pass->setTexture(uniform, proxy, false);
			} else {
				base::Texture* texture = resources.textures.get(child.attribute("file", ""));
				// A file that does not load leaves the uniform unbound.
				if(texture) pass->setTexture(uniform, texture, false);
			}
		} else if(own && child == "variable") {
			// Variables, shared blocks and blend settings apply only to the private material; with
			// a named material these children are ignored.
			own->getPass(0)->getShaderVars()->readVariable(child);
		} else if(own && child == "shared") {
			scene::ShaderVars* block = resources.shaderVars.find(child.attribute("name", ""));
			if(block) own->getPass(0)->addSharedVars(block);
		} else if(own && child == "blend") {
			own->getPass(0)->blend = resources.readBlend(child);
		}
	}
	// One compile after every texture and variable is set; a failure is logged and the pass is
	// kept.
	if(own) {
		if(own->getPass(0)->compile() != scene::Pass::COMPILED)
			logPrint("Problems compiling %s pass %s (%s)\n", compositorName, target, shaderName);
	}
}
} // namespace

scene::Compositor* Resources::readCompositor(const base::XMLElement& element) {
	scene::Compositor* compositor = new scene::Compositor();
	const char* compositorName = element.attribute("name", "");
	// Sizes of the last buffer that had a valid size, per kind; a buffer whose size text fails to
	// parse reuses them.
	int lastWidth = 0, lastHeight = 0;
	float lastRelWidth = 0, lastRelHeight = 0;
	bool lastRelative = false;

	for(const base::XMLElement& child : element) {
		if(!child.name()) continue;
		if(child == "buffer") {
			const char* name = child.attribute("name", "");
			// The default 1.0 means the chain's full size.
			const char* size = child.attribute("size", "1.0");
			const bool unique = child.attribute("unique", 0) != 0;
			const char* format = child.attribute("format", "");
			int formats[4];
			// format1 falls back to format; the other slots fall back to none.
			formats[0] = readFormat(child, "format1", format, name, compositorName);
			formats[1] = readFormat(child, "format2", "", name, compositorName);
			formats[2] = readFormat(child, "format3", "", name, compositorName);
			formats[3] = readFormat(child, "format4", "", name, compositorName);
			const int depth = readFormat(child, "depth", "", name, compositorName);

			// Any '.' makes the size a pair of relative floats, otherwise whole pixels; one number
			// serves as both width and height, e.g. 0.5 gives 0.5 by 0.5 and 256 gives 256 by 256.
			bool relative = strchr(size, '.') != nullptr;
			if(relative) {
				float w = 0, h = 0;
				const int n = sscanf(size, "%g %g", &w, &h);
				if(n >= 1) {
					lastRelWidth = w;
					lastRelHeight = n >= 2 ? h : w;
					lastRelative = true;
				} else if(size[0]) {
					logPrint("Invalid compositor buffer size for %s in %s\n", name, compositorName);
					// Unparsable text reverts to the kind and the size of the previous valid
					// buffer.
					relative = lastRelative;
				}
			} else {
				int w = 0, h = 0;
				const int n = sscanf(size, "%d %d", &w, &h);
				if(n >= 1) {
					lastWidth = w;
					lastHeight = n >= 2 ? h : w;
					lastRelative = false;
				} else if(size[0]) {
					logPrint("Invalid compositor buffer size for %s in %s\n", name, compositorName);
					// An empty size is not reported: it stays fixed and takes the last fixed size,
					// which may still be 0.
					relative = lastRelative;
				}
			}
			// Resolution and format problems are only logged; the buffer is still added.
			if(relative ? (lastRelWidth == 0 || lastRelHeight == 0) : (lastWidth == 0 || lastHeight == 0))
				logPrint("Invalid resolution for buffer %s of %s\n", name, compositorName);
			if(formats[0] == 0 && depth == 0) logPrint("Invalid format for buffer %s if %s\n", name, compositorName);
			if(relative)
				compositor->addBuffer(name, lastRelWidth, lastRelHeight, formats[0], formats[1], formats[2], formats[3],
				                      depth, unique);
			else
				compositor->addBuffer(name, lastWidth, lastHeight, formats[0], formats[1], formats[2], formats[3],
				                      depth, unique);
		} else if(child == "pass") {
			const char* type = child.attribute("type", "");
			const char* target = child.attribute("target", "");
			if(strcmp(type, "scene") == 0) {
				// queue sets both ends of the range unless first or last is given.
				const int queue = child.attribute("queue", 0);
				const int first = child.attribute("first", queue);
				const int last = child.attribute("last", queue);
				compositor->addPass(target,
				                    new scene::CompositorPassScene(first, last, child.attribute("material", nullptr),
				                                                   child.attribute("technique", nullptr)));
			} else if(strcmp(type, "quad") == 0) {
				readQuadPass(*this, child, compositor, compositorName, target);
			} else if(strcmp(type, "clear") == 0) {
				int flags = 0;
				// Each buffer is cleared unless its attribute is 0.
				if(child.attribute("colour", 1)) flags |= scene::CompositorPassClear::COLOUR;
				if(child.attribute("depth", 1)) flags |= scene::CompositorPassClear::DEPTH;
				if(child.attribute("stencil", 1)) flags |= scene::CompositorPassClear::STENCIL;
				// The depth attribute that decided above whether depth is cleared is read again
				// here as the clear value.
				const float depth = child.attribute("depth", 1.0f);
				// Packed colour, with red in the lowest byte as the clear pass decodes it.
				const unsigned value = child.attribute("value", 0u);
				compositor->addPass(target, new scene::CompositorPassClear(flags, (uint32_t)value, depth));
			} else if(strcmp(type, "copy") == 0) {
				compositor->addPass(target, new scene::CompositorPassCopy(child.attribute("source", ""), 0));
			} else {
				// Unknown types are logged and skipped.
				logPrint("Invalid compositor pass type '%s' in %s\n", type, compositorName);
			}
		} else if(child == "input" || child == "output") {
			const bool input = child == "input";
			// A missing buffer is logged, but an empty name is still added.
			const char* buffer = child.attribute("buffer", "");
			if(!buffer[0])
				logPrint(input ? "Compositor %s input has no buffer\n" : "Compositor %s output has no buffer\n",
				         compositorName);
			if(input)
				compositor->addInput(buffer);
			else
				compositor->addOutput(buffer);
		}
	}
	// Returned even when errors were logged; the caller owns it.
	return compositor;
}
