// What every placed thing answers without a model, and the game-wide globals record.
#include "game/gameglobals.h"
#include "game/object.h"

#include <gtest/gtest.h>

namespace {
// Builds an object-kind script variable whose "id" child holds the given string; the Object
// constructors below take their default name from that child.
script::Variable definition(const char* id) {
	script::Variable def;
	def.makeObject();
	def.createPath("id").setString(id);
	return def;
}
} // namespace

TEST(Object, NameDataPositionAndTile) {
	script::Variable def = definition("lamp");
	def.createPath("value").setInt(3);
	Object named(def), given(def, "given");
	script::Variable numbered;
	numbered.makeObject();
	numbered.createPath("id").setInt(5);
	Object unnamed(numbered);
	EXPECT_STREQ(named.getName(), "lamp");
	EXPECT_STREQ(given.getName(), "given");
	// An id stored as an integer rather than a string leaves the name empty, not the number as
	// text.
	EXPECT_STREQ(unnamed.getName(), "");

	// "data" shares the definition's children both ways; "position" follows the node
	EXPECT_EQ(named.getData().getPath("data.value").getInt(), 3);
	// Changing the definition after construction shows through getData, so the object's "data"
	// refers to the definition's children instead of a snapshot.
	def["value"].setInt(4);
	EXPECT_EQ(named.getData().getPath("data.value").getInt(), 4);
	named.setPosition(vec3(1.5f, -2.25f, 3));
	const vec3 position = named.getData().getChild("position").getVec3();
	EXPECT_EQ(position.x, 1.5f);
	EXPECT_EQ(position.y, -2.25f);

	// The expected tiles drop the fraction toward zero: -0.5 gives 0, 1.99 gives 1, -1.2 gives -1.
	struct Case {
		vec3 position;
		Point tile;
	} cases[] = {{{-0.5f, 0.9f, 0}, {0, 0}},
	             {{0.99f, -0.99f, 0}, {0, 0}},
	             {{1.99f, -1.5f, 0}, {1, -1}},
	             {{-1.2f, 3, 0}, {-1, 3}}};
	for(const Case& c : cases) {
		named.setPosition(c.position);
		EXPECT_EQ(named.getTile(), c.tile) << c.position.x << "," << c.position.y;
	}
	// An object without a model is never hit, whatever the ray, and has no animator or tile grid.
	Ray ray(vec3(0, 0, 10), vec3(0, 0, -1));
	float distance = 100;
	vec3 point;
	EXPECT_FALSE(named.hitTest(ray, distance, point));
	EXPECT_EQ(named.getAnimator(), nullptr);
	EXPECT_EQ(named.getTileGrid(), nullptr);
}

// Relies on nothing earlier in the test run having set the globals.
TEST(GameGlobals, SharesTheConsoleTreeAndStartsEmpty) {
	EXPECT_EQ(GameGlobals::console, nullptr);
	EXPECT_EQ(GameGlobals::resources, nullptr);
	EXPECT_EQ(GameGlobals::gui, nullptr);
	EXPECT_EQ(GameGlobals::variables.size(), 0u);

	// As the game state does: the globals' variable names the console's tree
	script::Variable consoleTree;
	consoleTree.makeObject();
	// After the assignment both names reach one tree, so a write through either is seen through
	// the other.
	GameGlobals::variables = consoleTree;
	GameGlobals::variables.createPath("map.size").setVec2(vec2(64, 48));
	EXPECT_EQ(consoleTree.getPath("map.size").getVec2().x, 64.0f);
	consoleTree.createPath("speed").setFloat(2);
	EXPECT_EQ(GameGlobals::variables.getChild("speed").getFloat(), 2.0f);

	// reset empties the globals' variable only; the tree it shared stays whole in consoleTree.
	GameGlobals::reset();
	EXPECT_EQ(GameGlobals::variables.size(), 0u);
	EXPECT_TRUE(consoleTree.hasChild("map")) << "the console keeps its tree";
}
