/*
 * Reads compositor buffers, passes, inputs and outputs from XML text, then checks the resulting
 * objects and the log lines each bad element produces. Textures named in quad passes resolve to
 * proxies held by the shared CompositorBufferRegistry, so materials can point at a buffer before
 * any chain exists. Graph reading turns compositor names and link attributes into indices: the
 * compositors in order of first mention, the screen last, and the output and input slots per link.
 * Nothing here needs a GL context, and the registry singleton keeps its names and indices from one
 * test to the next.
 */
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"
#include "src/scene/compositorgraph.h"
#include "src/scene/material.h"
#include "src/scene/resources.h"
#include "base/src/xml.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

using scene::Compositor;
using scene::CompositorBuffer;
using scene::CompositorBufferRegistry;
using scene::CompositorGraph;
using testing_log::contains;
using testing_log::LogCapture;

namespace {

// Capture starts only around readCompositor, so parse messages are left out; when log is given it
// receives exactly what the read printed. The caller owns and deletes the returned compositor.
Compositor* readCompositor(Resources& resources, const char* text, std::string* log = nullptr) {
	const base::XML xml = base::XML::parse(text);
	LogCapture capture;
	Compositor* compositor = resources.readCompositor(xml.getRoot());
	const std::string printed = capture.text();
	if(log) *log = printed;
	return compositor;
}

TEST(CompositorReader, BuffersTakeSizesAndFormats) {
	Resources resources;
	std::string log;
	Compositor* c = readCompositor(resources,
	                               "<compositor name='sizes'>"
	                               "<output buffer='out0'/>"
	                               "<buffer name='half' size='0.5' format='RGBA8' depth='D24'/>"
	                               "<buffer name='square' size='512' format='RGB16F' format1='R8' format2='RG8'/>"
	                               "<buffer name='wide' size='1024 768' format='RGBA8' unique='1'/>"
	                               "<buffer name='full' format='R11G11B10F'/>"
	                               "<buffer name='odd' size='0.25 0.75' depth='D24S8'/>"
	                               "<buffer name='bad' size='x' format='RGBA8'/>"
	                               "<buffer name='zero' size='0' format='RGBA8'/>"
	                               "<buffer name='none' size='4'/>"
	                               "<buffer name='unknown' size='4' format='RGBA9' depth='D24'/>"
	                               "<buffer name='out0' size='4' format='R8'/>"
	                               "</compositor>",
	                               &log);
	// Expected fields of one buffer; relative sizes and absolute sizes exclude each other, so one
	// of the two pairs is always zero.
	struct Case {
		const char* name;
		int width, height;
		float relWidth, relHeight;
		int formats[4];
		int depth;
		bool unique;
	} cases[] = {
	    {"half", 0, 0, 0.5f, 0.5f, {4, 0, 0, 0}, 21, false},
	    {"square", 512, 512, 0, 0, {1, 2, 0, 0}, 0, false}, // format1 overrides format
	    {"wide", 1024, 768, 0, 0, {4, 0, 0, 0}, 0, true},
	    {"full", 0, 0, 1.0f, 1.0f, {18, 0, 0, 0}, 0, false},
	    {"odd", 0, 0, 0.25f, 0.75f, {0, 0, 0, 0}, 23, false},
	    {"bad", 0, 0, 0.25f, 0.75f, {4, 0, 0, 0}, 0, false}, // keeps the previous buffer's size
	    {"zero", 0, 0, 0, 0, {4, 0, 0, 0}, 0, false},
	    {"none", 4, 4, 0, 0, {0, 0, 0, 0}, 0, false},
	    {"unknown", 4, 4, 0, 0, {0, 0, 0, 0}, 21, false}, // an unknown format is refused
	    {"out0", 4, 4, 0, 0, {1, 0, 0, 0}, 0, false},
	};
	// Every buffer element is kept, including the ones that logged an error, so all ten cases must
	// be found.
	ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), c->getBufferCount());
	for(const Case& k : cases) {
		const CompositorBuffer* b = c->findBuffer(k.name);
		ASSERT_NE(nullptr, b) << k.name;
		EXPECT_EQ(k.width, b->width) << k.name;
		EXPECT_EQ(k.height, b->height) << k.name;
		EXPECT_FLOAT_EQ(k.relWidth, b->relativeWidth) << k.name;
		EXPECT_FLOAT_EQ(k.relHeight, b->relativeHeight) << k.name;
		for(int i = 0; i < 4; ++i) EXPECT_EQ(k.formats[i], b->formats[i]) << k.name << " format " << i;
		EXPECT_EQ(k.depth, b->depthFormat) << k.name;
		EXPECT_EQ(k.unique, b->unique) << k.name;
	}
	// Matched character for character against what the reader prints, spelling included.
	const char* messages[] = {
	    "Invalid compositor buffer size for bad in sizes\n", "Invalid resolution for buffer zero of sizes\n",
	    "Invalid format for buffer none if sizes\n",         "Invalid format 'RGBA9' for buffer unknown of sizes\n",
	    "Error: out0 is already a compositor output\n",
	};
	for(const char* m : messages) EXPECT_TRUE(contains(log, m));
	delete c;
}

TEST(CompositorReader, PassesInputsAndOutputs) {
	Resources resources;
	std::string log;
	Compositor* c =
	    readCompositor(resources,
	                   "<compositor name='passes'>"
	                   "<input buffer='scene'/><input/><output buffer='final'/>"
	                   "<pass type='clear' target='final' value='#ff0000ff'/>"
	                   "<pass type='clear' target='final' colour='0' stencil='0' value='#80402010'/>"
	                   "<pass type='scene' target='final' queue='300' last='9' technique='glow'/>"
	                   "<pass type='scene' target='final' first='2' material='m'/>"
	                   "<pass type='copy' target='final' source='scene'/>"
	                   "<pass type='blur' target='final'/>"
	                   "<pass type='quad' target='final' material='shared'>"
	                   "  <texture name='image' buffer='scene'/><texture name='depthmap' buffer='scene' index='depth'/>"
	                   "</pass>"
	                   "<pass type='quad' target='final'/>"
	                   "</compositor>",
	                   &log);
	// Eight pass elements give seven passes: the unknown type 'blur' is dropped, but the quad with
	// neither shader nor material is still added after its error is logged.
	ASSERT_EQ(7u, c->getPassCount()) << "the unknown type adds nothing";
	EXPECT_EQ(2u, c->getInputCount());
	EXPECT_STREQ("scene", c->getInput(0));
	// An input element with no buffer attribute still takes a slot, under an empty name; past the
	// last input the result is null.
	EXPECT_STREQ("", c->getInput(1));
	EXPECT_EQ(nullptr, c->getInput(2));
	EXPECT_EQ(0, c->getOutputIndex("final"));
	EXPECT_EQ(-1, c->getOutputIndex("scene"));
	EXPECT_STREQ("final", c->getPassTarget(0));

	auto* red = dynamic_cast<scene::CompositorPassClear*>(c->getPass(0));
	ASSERT_NE(nullptr, red);
	// With no colour, depth or stencil attributes a clear pass clears all three buffers;
	// colour='0' stencil='0' leaves depth only.
	EXPECT_EQ((unsigned)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT), red->getMask());
	const float opaqueRed[4] = {1, 0, 0, 1};
	for(int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(opaqueRed[i], red->getColour()[i]) << i;
	auto* depthOnly = dynamic_cast<scene::CompositorPassClear*>(c->getPass(1));
	ASSERT_NE(nullptr, depthOnly);
	EXPECT_EQ((unsigned)GL_DEPTH_BUFFER_BIT, depthOnly->getMask());
	// The packed value is unpacked from the low byte up: #80402010 gives red 0x10, green 0x20,
	// blue 0x40 and alpha 0x80, each divided by 255.
	const float packed[4] = {0x10 / 255.f, 0x20 / 255.f, 0x40 / 255.f, 0x80 / 255.f};
	for(int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(packed[i], depthOnly->getColour()[i]) << i;

	auto* ranged = dynamic_cast<scene::CompositorPassScene*>(c->getPass(2));
	ASSERT_NE(nullptr, ranged);
	// queue='300' is kept only in its low byte, so first is 300 & 0xff = 44; with no 'last'
	// attribute, last stays 0, as pass 3 shows.
	EXPECT_EQ(300 & 0xff, ranged->getFirst());
	EXPECT_EQ(9, ranged->getLast());
	EXPECT_EQ(scene::getSchemeId("glow"), ranged->getScheme());
	auto* named = dynamic_cast<scene::CompositorPassScene*>(c->getPass(3));
	ASSERT_NE(nullptr, named);
	EXPECT_EQ(2, named->getFirst());
	EXPECT_EQ(0, named->getLast());
	EXPECT_STREQ("m", named->getMaterialName());
	EXPECT_EQ(0u, named->getScheme());
	EXPECT_NE(nullptr, dynamic_cast<scene::CompositorPassCopy*>(c->getPass(4)));

	// A quad named only by its material: the textures are remembered, nothing is cloned
	auto* quad = dynamic_cast<scene::CompositorPassQuad*>(c->getPass(5));
	ASSERT_NE(nullptr, quad);
	EXPECT_STREQ("shared", quad->getMaterialName());
	EXPECT_EQ(nullptr, quad->getMaterial());
	EXPECT_FALSE(quad->ownsMaterial());
	CompositorBufferRegistry* registry = CompositorBufferRegistry::getInstance();
	ASSERT_TRUE(quad->getBindings().contains("image"));
	EXPECT_EQ(registry->getTexture("scene", 0), quad->getBindings()["image"].texture);
	EXPECT_EQ(registry->getTexture("scene", -1), quad->getBindings()["depthmap"].texture);

	EXPECT_TRUE(contains(log, "Invalid compositor pass type 'blur' in passes\n"));
	EXPECT_TRUE(contains(log, "Compositor passes input has no buffer\n"));
	EXPECT_TRUE(contains(log, "Error: Compositior passes pass final has no shader\n"));
	delete c;
}

// The first setTexture on a material it does not own clones it, so the texture lands on the copy
// and the shared material is untouched; later calls reuse that same copy, and a null texture adds
// no binding.
TEST(CompositorQuad, SetTextureClonesASharedMaterialOnce) {
	scene::Material shared;
	shared.addPass();
	base::Texture texture;
	scene::CompositorPassQuad quad(&shared, nullptr);
	quad.setTexture("image", &texture, false);
	ASSERT_TRUE(quad.ownsMaterial());
	EXPECT_NE(&shared, quad.getMaterial());
	EXPECT_EQ(&texture, quad.getPass()->getTexture("image"));
	EXPECT_EQ(nullptr, shared.getPass(0)->getTexture("image")) << "the shared material keeps its textures";
	scene::Material* own = quad.getMaterial();
	quad.setTexture("other", &texture, false);
	EXPECT_EQ(own, quad.getMaterial());
	quad.setTexture("none", nullptr, false);
	EXPECT_FALSE(quad.getBindings().contains("none"));
}

// The registry is a process-wide singleton, so indices are taken relative to the first name asked
// for, and the names are unlikely to clash with other tests.
TEST(CompositorRegistry, IndicesAndProxies) {
	CompositorBufferRegistry* registry = CompositorBufferRegistry::getInstance();
	const size_t first = registry->getIndex("r2 registry first");
	EXPECT_EQ(first, registry->getIndex("r2 registry first"));
	EXPECT_EQ(first + 1, registry->getIndex("r2 registry second"));
	EXPECT_STREQ("r2 registry second", registry->getName(first + 1));

	base::Texture* colour = registry->getTexture("r2 registry first", 0);
	base::Texture* depth = registry->getTexture("r2 registry first", -1);
	EXPECT_NE(colour, depth);
	EXPECT_EQ(colour, registry->getTexture(first, 0));
	EXPECT_EQ(depth, registry->getTexture("r2 registry first", -1));
	// One proxy for colour 0 and one for depth, each made on first request and returned again
	// after that.
	EXPECT_EQ(2u, registry->getProxyCount(first));
	// A list for an index far ahead grows the table to exactly that index
	const size_t far = registry->getIndex("r2 registry third") + 5;
	// Asking for a proxy at an index no name has reached yet grows the list table to far + 1
	// entries, not more.
	registry->getTexture(far, 0);
	EXPECT_EQ(far + 1, registry->getProxyListCount());
	// bind and unbind with an index past every list return without effect.
	registry->bind(far + 10, nullptr); // beyond the lists: nothing
	registry->unbind(far + 10);
}

// Compositor indices follow the order of first mention in the links: scene 0, blur 1, final 2, and
// the screen, named by the graph's output attribute, last at 3.
TEST(CompositorGraphReader, LinksByNamesKeysAndOrder) {
	Resources resources;
	// Registered the way resource files do, so the manager owns them
	const base::XML compositors = base::XML::parse(
	    "<resources>"
	    "<compositor name='scene'><output buffer='colour'/><output buffer='depth'/></compositor>"
	    "<compositor name='blur'><input buffer='colour'/><output buffer='colour'/></compositor>"
	    "<compositor name='final'><input buffer='image'/><input buffer='depth'/><output buffer='x'/></compositor>"
	    "</resources>");
	{
		// Swallows the loading messages, so the capture below holds only what the graph reader
		// prints.
		LogCapture quiet;
		resources.readResourceFile(compositors, nullptr);
	}
	Compositor* sceneC = resources.compositors.find("scene");
	Compositor* blurC = resources.compositors.find("blur");
	Compositor* finalC = resources.compositors.find("final");

	const base::XML xml = base::XML::parse("<graph name='g' output='screen'>"
	                                       "<link a='scene' b='blur' key='colour'/>"
	                                       "<link a='blur' b='final' sa='colour' sb='image'/>"
	                                       "<link a='scene' b='final' key='depth'/>"
	                                       "<link a='missing' b='final'/>"
	                                       "<link a='final' b='nothing'/>"
	                                       "<link a='scene' b='final' sa='nope' sb='image'/>"
	                                       "<link a='final' b='screen'/>"
	                                       "</graph>");
	LogCapture capture;
	CompositorGraph* graph = resources.readGraph(xml.getRoot());
	const std::string log = capture.text();
	EXPECT_TRUE(contains(log, "Error: Missing compositor missing\n"));
	EXPECT_TRUE(contains(log, "Error: Missing compositor nothing\n"));
	// A bad output name logs twice, once from the reader and once from the link, yet the link is
	// still added, with output -1.
	EXPECT_TRUE(contains(log, "Error: Compositor scene has no output nope\n"));
	EXPECT_TRUE(contains(log, "Link: No compositor output 'nope'\n"));

	ASSERT_EQ(4u, graph->getCompositorCount());
	EXPECT_EQ(sceneC, graph->getCompositor(0));
	EXPECT_EQ(blurC, graph->getCompositor(1));
	EXPECT_EQ(finalC, graph->getCompositor(2));
	EXPECT_EQ(&Compositor::getOutputCompositor(), graph->getCompositor(3));
	struct Case {
		size_t from, to;
		int output, input;
	} cases[] = {{0, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 1}, {0, 2, -1, 0}, {2, 3, -1, -1}};
	ASSERT_EQ(5u, graph->getLinkCount());
	for(size_t i = 0; i < 5; ++i) {
		const CompositorGraph::Link& l = graph->getLink(i);
		EXPECT_EQ(cases[i].from, l.from) << i;
		EXPECT_EQ(cases[i].to, l.to) << i;
		EXPECT_EQ(cases[i].output, l.output) << i;
		EXPECT_EQ(cases[i].input, l.input) << i;
	}
	size_t to = 0;
	int input = 0;
	// Searches by source compositor and output slot: output 1 of scene (depth) leads to final's
	// input 1; blur has no link leaving from output 1.
	EXPECT_TRUE(graph->findLink(0, 1, to, input));
	EXPECT_EQ(2u, to);
	EXPECT_EQ(1, input);
	EXPECT_FALSE(graph->findLink(1, 1, to, input));
	EXPECT_EQ(-1, graph->findCompositor(finalC, 1));
	delete graph;
}

} // namespace
