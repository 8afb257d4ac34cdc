/*
 * Checks scene::Material and Pass without GL: scheme names mapped to process-wide ids, passes
 * found by scheme or index, default pass and blend state, how textures choose units, shared
 * variable blocks and cloning. A Pass keeps its textures in numbered units and records each unit
 * as an int sampler value in its own ShaderVars. Shared ShaderVars blocks follow the pass's own
 * block, and adding one marks a compiled pass for recompiling. Since scheme ids are global, each
 * test uses scheme names of its own.
 */
#include "src/scene/material.h"
#include "src/scene/shadervars.h"
#include "base/src/texture.h"

#include <gtest/gtest.h>
#include <string>

using scene::Material;
using scene::Pass;

namespace {

TEST(Schemes, IdsInOrderOfFirstUse) {
	// Other tests of this program may have registered names already: ids continue from there
	const scene::SchemeId a = scene::getSchemeId("schemes-test-a");
	EXPECT_GT(a, 0u);
	EXPECT_EQ(scene::getSchemeId("schemes-test-b"), a + 1);
	EXPECT_EQ(scene::getSchemeId("schemes-test-c"), a + 2);
	EXPECT_EQ(scene::getSchemeId("schemes-test-a"), a);
	// Empty and null names both map to id 0, whose name is the empty string.
	EXPECT_EQ(scene::getSchemeId(""), 0u);
	EXPECT_EQ(scene::getSchemeId(nullptr), 0u);
	EXPECT_EQ(scene::getSchemeId("schemes-test-d"), a + 3); // the empty name registered nothing
	EXPECT_STREQ(scene::getSchemeName(a + 1), "schemes-test-b");
	EXPECT_STREQ(scene::getSchemeName(0), "");
}

TEST(Materials, PassesBySchemeAndIndex) {
	Material material;
	Pass* first = material.addPass("default");
	Pass* shadow = material.addPass("materials-test-shadow");
	Pass* none = material.addPass();
	EXPECT_EQ(material.size(), 3);
	EXPECT_EQ(material.getPass("default"), first);
	EXPECT_EQ(material.getPass("materials-test-shadow"), shadow);
	EXPECT_EQ(material.getPass("materials-test-unused"), nullptr);
	// Looking up an unused scheme name still registered it, so it now has an id.
	EXPECT_GT(scene::getSchemeId("materials-test-unused"), 0u);
	EXPECT_EQ(material.getPass(2), none);
	EXPECT_EQ(material.getPass(3), nullptr);
	EXPECT_EQ(material.getPass(-1), nullptr);
	EXPECT_STREQ(none->getSchemeName(), "");
	EXPECT_STREQ(shadow->getSchemeName(), "materials-test-shadow");
	EXPECT_EQ(first->getOwner(), &material);

	material.removePass(shadow);
	EXPECT_EQ(material.size(), 2);
	EXPECT_EQ(material.getPass(1), none);
	Pass stranger(nullptr);
	material.removePass(&stranger); // not in the list: nothing happens
	EXPECT_EQ(material.size(), 2);
}

TEST(Materials, DefaultPassState) {
	Material material;
	Pass* pass = material.addPass();
	EXPECT_FALSE(pass->blend.enabled);
	EXPECT_EQ(pass->state.cull, scene::PassState::CULL_BACK);
	EXPECT_EQ(pass->state.depth, scene::PassState::DEPTH_LEQUAL);
	EXPECT_TRUE(pass->state.depthWrite);
	EXPECT_FALSE(pass->state.wireframe);
	EXPECT_TRUE(pass->needsCompile());
	EXPECT_EQ(pass->getShader(), nullptr);
	EXPECT_EQ(pass->compile(), Pass::COMPILED); // without a shader there is nothing to locate
	EXPECT_FALSE(pass->needsCompile());
	EXPECT_FALSE(pass->hasValidShader());
}

TEST(Materials, BlendStatesFromModes) {
	struct Case {
		int mode;
		bool enabled;
		int source;
		int destination;
	} cases[] = {
	    {0, false, 0, 0},          {1, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
	    {2, true, GL_ONE, GL_ONE}, {3, true, GL_DST_COLOR, GL_ZERO},
	    {7, false, 0, 0},
	};
	for(const Case& c : cases) {
		// Mode 0 and an unknown mode 7 give a disabled state; 1 is alpha blending, 2 additive and
		// 3 multiplying by the destination.
		const scene::BlendState b(c.mode);
		EXPECT_EQ(b.enabled, c.enabled) << c.mode;
		EXPECT_EQ(b.source, c.source) << c.mode;
		EXPECT_EQ(b.destination, c.destination) << c.mode;
		EXPECT_FALSE(b.separate);
	}
	scene::BlendState off, offOdd;
	offOdd.source = 5;
	EXPECT_EQ(off, offOdd); // disabled states compare equal whatever their factors
	scene::BlendState a(1), b(1);
	b.alphaSource = 3;
	EXPECT_EQ(a, b); // alpha factors count only when separate
	a.separate = b.separate = true;
	EXPECT_NE(a, b);
	EXPECT_NE(scene::BlendState(1), scene::BlendState(2));
}

TEST(Materials, TexturesFindTheirUnits) {
	base::Texture t1, t2, t3;
	Material material;
	Pass* pass = material.addPass();

	pass->setTexture("diffuse", &t1);
	pass->setTexture("detail", &t1); // the same texture shares its unit
	EXPECT_EQ(pass->getTextureCount(), 1);
	// The sampler int holds the unit, so "detail" shares unit 0 with "diffuse".
	EXPECT_EQ(*pass->getShaderVars()->getIntData("detail"), 0);
	pass->setTexture("normal", &t2);
	EXPECT_EQ(*pass->getShaderVars()->getIntData("normal"), 1);
	EXPECT_EQ(pass->getTexture("normal"), &t2);
	EXPECT_EQ(pass->getTexture("missing"), nullptr);

	// An existing sampler variable decides the unit
	pass->setTexture("diffuse", &t3);
	EXPECT_EQ(pass->getTexture(0), &t3);
	// Unit 0 now holds t3 under both names; the count stays 2, for units 0 and 1.
	EXPECT_EQ(pass->getTextureCount(), 2);

	// A sampler variable in a shared block takes the texture to that block's unit
	scene::ShaderVars shared;
	shared.setInt("lightmap", 5);
	pass->addSharedVars(&shared);
	pass->setTexture("lightmap", &t1);
	// The shared block sets lightmap to 5, so t1 goes to unit 5 and the count grows to 6 for units
	// 0 to 5, with no lightmap entry added to the pass's own variables.
	EXPECT_EQ(pass->getTexture(5), &t1);
	EXPECT_EQ(pass->getTextureCount(), 6);
	EXPECT_FALSE(pass->getShaderVars()->contains("lightmap"));
}

TEST(Materials, EmptyUnitsAreReusedFromTheEnd) {
	base::Texture a, b, c;
	Material material;
	Pass* pass = material.addPass();
	pass->setTextureUnit(0, "u0", &a);
	pass->setTextureUnit(2, "u2", &b);
	pass->setTextureUnit(4, "u4", &a);
	pass->setTextureUnit(3, nullptr, nullptr);
	// Units 1 and 3 are empty: the last one is taken
	pass->setTexture("fresh", &c);
	EXPECT_EQ(pass->getTexture(3), &c);
	EXPECT_EQ(*pass->getShaderVars()->getIntData("fresh"), 3);
	EXPECT_EQ(pass->getTexture(1), nullptr);
	pass->setTextureUnit(100000, "wild", &c); // out of range: ignored
	// Units 0 to 4 give a count of 5.
	EXPECT_EQ(pass->getTextureCount(), 5);
}

TEST(Materials, SharedBlocks) {
	scene::ShaderVars shared;
	Material material;
	Pass* pass = material.addPass();
	// Compiled first so that the effect of adding a shared block on needsCompile can be seen.
	pass->compile();
	pass->addSharedVars(&shared);
	EXPECT_TRUE(pass->needsCompile());
	pass->compile();
	pass->addSharedVars(&shared); // already there: nothing changes
	EXPECT_FALSE(pass->needsCompile());
	// Two blocks: the pass's own variables and the shared set.
	EXPECT_EQ(pass->getBlockCount(), 2);
	EXPECT_TRUE(pass->usesSharedVars(&shared));
	EXPECT_TRUE(pass->usesSharedVars(pass->getShaderVars()));
	pass->removeSharedVars(pass->getShaderVars()); // the own set is not removable
	pass->removeSharedVars(&shared);
	EXPECT_FALSE(pass->usesSharedVars(&shared));
	EXPECT_EQ(pass->getBlockCount(), 1);
}

TEST(Materials, CloneCopiesEveryPass) {
	base::Texture t;
	scene::ShaderVars shared;
	Material material;
	Pass* first = material.addPass("default");
	first->setTexture("diffuse", &t);
	first->getShaderVars()->setFloat("gloss", 0.5f);
	first->addSharedVars(&shared);
	first->blend = scene::BlendState(2);
	first->state.cull = scene::PassState::CULL_NONE;
	Pass* second = material.addPass("clone-test-outline");
	second->state.wireframe = true;

	// Each pass is copied with scheme, blend, state and variables, and the checks below expect
	// every copy already compiled.
	Material* copy = material.clone();
	ASSERT_EQ(copy->size(), 2);
	for(int i = 0; i < 2; ++i) {
		Pass* original = material.getPass(i);
		Pass* cloned = copy->getPass(i);
		EXPECT_NE(cloned, original);
		EXPECT_EQ(cloned->getOwner(), copy);
		EXPECT_EQ(cloned->getScheme(), original->getScheme());
		EXPECT_EQ(cloned->blend, original->blend);
		EXPECT_EQ(cloned->state, original->state);
		EXPECT_NE(cloned->getShaderVars(), original->getShaderVars());
		EXPECT_EQ(cloned->getBlockCount(), original->getBlockCount());
		// Every copied pass was compiled, the scheme passes included
		EXPECT_FALSE(cloned->needsCompile()) << i;
	}
	Pass* cloned = copy->getPass(0);
	EXPECT_EQ(cloned->getTexture("diffuse"), &t);
	EXPECT_EQ(*cloned->getShaderVars()->getFloatData("gloss"), 0.5f);
	// Shared blocks are kept by pointer, not copied.
	EXPECT_EQ(cloned->getBlock(1), &shared);
	// The own variables were copied, so changing gloss on the clone leaves the original at 0.5.
	cloned->getShaderVars()->setFloat("gloss", 2);
	EXPECT_EQ(*first->getShaderVars()->getFloatData("gloss"), 0.5f);

	// A scheme name given to addPassCopy replaces the source pass's scheme; without one the scheme
	// is kept.
	Pass* extra = copy->addPassCopy(second, "clone-test-extra");
	EXPECT_STREQ(extra->getSchemeName(), "clone-test-extra");
	EXPECT_TRUE(extra->state.wireframe);
	Pass* same = copy->addPassCopy(second);
	EXPECT_EQ(same->getScheme(), second->getScheme());
	// The copy has four passes here; replacing pass 1 with the last one moves it into slot 1 and
	// leaves three.
	EXPECT_TRUE(copy->replacePass(copy->getPass(1), same));
	EXPECT_EQ(copy->getPass(1), same);
	EXPECT_EQ(copy->size(), 3);
	delete copy;
}

} // namespace
