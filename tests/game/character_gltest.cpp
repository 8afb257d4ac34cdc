// Workers with the game's own models and clips (data/), in small hand-made worlds: the
// traversal steps, digging, hauling to the chest, fetching equipment and exploring.
#include "game/shop.h"
#include "base/src/file.h"
#include "game/demo.h"
#include "script/variable.h"
#include "tests/game/world_fixture.h"
#include "tests/support/gl_environment.h"

#include "base/src/camera.h"
#include "audio/system.h"
#include "src/model/animator.h"
#include "tests/audio/openal_context.h"
#include "src/model/model.h"
#include "src/model/skeleton.h"
#include "src/scene/drawablemesh.h"
#include "src/scene/resources.h"
#include "base/src/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {
const float STEP = 1.0f / 30;

class WorkerGLTest : public testing::Test {
protected:
	void SetUp() override {
		GL_TEST_REQUIRE_CONTEXT();
		LogCapture quiet;
		resources.reset(new Resources());
		for(ResourceManagerBase* m :
		    std::initializer_list<ResourceManagerBase*>{&resources->models, &resources->materials, &resources->textures,
		                                                &resources->shaders, &resources->shaderParts})
			m->addPath("data");
		GameGlobals::resources = resources.get();
		script::Variable definitions;
		runScriptDirectory(definitions, "data", "def");
		GameGlobals::variables["items"] = definitions["items"];
	}
	void TearDown() override {
		shop.reset();
		world.reset();
		GameGlobals::reset();
		LogCapture quiet;
		resources.reset();
	}

	// Tile types 0 (hardness 1, no drops) and 1 (the given hardness, dropping one gold)
	void makeWorld(std::unique_ptr<TileGrid> grid, float hardness = 1) {
		world.reset(new TestWorld(std::move(grid)));
		tilesetModel.reset(new base::bmodel::Model());
		script::Variable soft, ore;
		soft["hardness"] = 1.0;
		ore["hardness"] = (double)hardness;
		ore["spawn"]["gold"] = 100.0;
		LogCapture quiet;
		world->grid->addTileset(soft, tilesetModel.get(), nullptr);
		world->grid->addTileset(ore, tilesetModel.get(), nullptr);
	}
	void placeChest(const Point& tile) {
		LogCapture quiet;
		shop.reset(new Shop(nullptr, world->world.get(), script::Variable()));
		shop->setPosition(vec3(tile.x + 0.5f, (float)tile.y, -2));
		world->world->setShop(shop.get());
	}
	Item* lying(const char* name, const Point& tile) {
		LogCapture quiet;
		Item* item = world->world->spawnItem(name);
		item->drop(world->grid.get(), tile);
		for(int i = 0; i < 300 && item->isFalling(); ++i) world->step(STEP);
		return item;
	}
	// Steps the world until done() holds or the time runs out; the actions played are kept
	template <class F> bool runUntil(F done, float seconds, Character* watched = nullptr) {
		LogCapture quiet;
		for(float t = 0; t < seconds; t += STEP) {
			world->step(STEP);
			if(watched) {
				const base::bmodel::AnimationId a = watched->getCurrentAnimation();
				if(a.isValid()) played.insert(a.getName());
			}
			if(done()) return true;
		}
		return false;
	}

	std::unique_ptr<Resources> resources;
	std::unique_ptr<base::bmodel::Model> tilesetModel;
	std::unique_ptr<TestWorld> world;
	std::unique_ptr<Shop> shop;
	std::set<std::string> played;
};

// A worker is posed and has its tool placed only when a pass draws it: off the view it takes
// no part and stays as the step left it; in view its tool lands where an immediate placement
// puts it. A worker half out of the view is still drawn.
TEST_F(WorkerGLTest, OnlyAWorkerInViewIsPosedAndHasItsToolPlaced) {
	makeWorld(testing_world::makeGrid({"#########", "#.......#", "#.......#", "#########"}));
	Character* c = world->spawn(Point(4, 1));
	c->equip(world->world->spawnItem("axe0"));
	Item* tool = c->getTool();
	ASSERT_NE(nullptr, tool);
	scene::SceneNode parent; // the node above the worker, as the grid's parent is in the game
	parent.addChild(c);
	for(int i = 0; i < 10; ++i) world->step(STEP);
	const vec3 p = c->getPosition();
	auto camera = [&p](float dx) {
		base::Camera view(60, 1, 1, 200);
		view.lookAt(p + vec3(dx, 1, 8), p + vec3(dx, 1, 0), vec3(0, 1, 0));
		view.update();
		return view;
	};
	const base::Camera near = camera(0), edge = camera(6), far = camera(40);

	world->step(STEP);
	ASSERT_TRUE(c->getAnimator()->isPosePending());
	const vec3 before = tool->getPosition();
	EXPECT_FALSE(c->prepareDraw(&far));
	EXPECT_TRUE(c->getAnimator()->isPosePending()) << "not posed off the view";
	EXPECT_TRUE(before == tool->getPosition()) << "the tool waits too";

	EXPECT_TRUE(c->prepareDraw(&edge)) << "a worker at the edge of the view";
	const vec3 placed = tool->getPosition();
	const Quaternion turned = tool->getOrientation();
	EXPECT_FALSE(placed == before);
	c->updateProps(); // the placement the step used to make at once
	EXPECT_TRUE(placed == tool->getPosition());
	EXPECT_EQ(0, memcmp(&turned, &tool->getOrientation(), sizeof(Quaternion)));
	EXPECT_TRUE(c->prepareDraw(&near));
	EXPECT_TRUE(c->prepareDraw(nullptr)) << "a pass without a camera draws everything";
	c->detach();
}

// An open hall with two pillars: the worker stands on the first at height 8, the target
// tile lies w columns away on the second, h rows higher or lower
std::unique_ptr<TileGrid> pillars(const Point& start, const Point& target) {
	std::unique_ptr<TileGrid> grid = testing_world::makeGrid({});
	grid->fill(Rect(1, 1, 30, 30), TileGrid::EMPTY, 0);
	grid->fill(Rect(start.x, 1, 1, start.y - 1), TileGrid::SOLID, 0);
	grid->fill(Rect(target.x, 1, 1, target.y - 1), TileGrid::SOLID, 0);
	return grid;
}
} // namespace

TEST_F(WorkerGLTest, ANewWorkerSitsWithAllJobs) {
	makeWorld(testing_world::makeGrid({"#####", "#...#", "#...#", "#####"}));
	Character* c = world->spawn(Point(2, 1));
	ASSERT_NE(nullptr, c->getAnimator());
	EXPECT_EQ(15u, c->getJobFlags());
	EXPECT_FALSE(c->getCurrentAnimation().isValid());
	EXPECT_GE(c->getAnimator()->getBaseChannel(), 0);
}

// Every traversal action carries the worker onto its target tile, facing either way: the
// worker walks to the chest standing there, w columns and h rows off
TEST_F(WorkerGLTest, EveryTraversalStepLandsOnItsTarget) {
	struct Case {
		int w, h;
		const char* action;
	} cases[] = {
	    {1, 1, "MoveU1"},   {1, 2, "MoveU2"},    {1, 3, "MoveU3"},    {1, -1, "MoveD1"},  {1, -2, "MoveD2"},
	    {1, -3, "MoveD3"},  {2, 0, "MoveR2"},    {3, 0, "MoveR3"},    {2, 1, "MoveR2U1"}, {2, -1, "MoveR2D1"},
	    {3, 1, "MoveR3U1"}, {3, -1, "MoveR3D1"}, {2, -2, "MoveR2D2"}, {2, 2, "MoveR2U2"},
	};
	for(const Case& k : cases) {
		for(int facing : {1, -1}) {
			const Point start(15, 8), target(15 + facing * k.w, 8 + k.h);
			makeWorld(pillars(start, target));
			placeChest(target);
			played.clear();
			Character* c = world->spawn(start);
			c->setJobFlags(Character::JOB_HAUL);
			c->setCarriedGold(1);
			const bool delivered = runUntil([&] { return shop->getGold() == 1; }, 10, c);
			EXPECT_TRUE(delivered) << k.action << " facing " << facing;
			EXPECT_EQ(1u, played.count(k.action)) << k.action << " facing " << facing;
			EXPECT_EQ(target, c->Object::getTile()) << k.action << " facing " << facing;
			EXPECT_FLOAT_EQ((float)target.y, c->getPosition().y) << k.action << " facing " << facing;
			EXPECT_FALSE(c->isFalling());
			shop.reset();
			world.reset();
		}
	}
}

TEST_F(WorkerGLTest, ADiggerSwingsUntilTheTileGivesWayAndItsGoldDrops) {
	struct Case {
		float hardness;
		const char* tool;
		int sounds; // ceil(hardness / strength)
	} cases[] = {{3, "axe1", 2}, {2, "axe0", 2}, {3, "axe0", 3}, {1, "axe2", 1}};
	for(const Case& k : cases) {
		makeWorld(testing_world::makeGrid({"##########", "#........#", "#......1.#", "##########"}), k.hardness);
		Character* c = world->spawn(Point(2, 1));
		c->setJobFlags(Character::JOB_DIG);
		{
			LogCapture quiet;
			c->equip(world->world->spawnItem(k.tool));
		}
		world->overlay->setOrder(Point(7, 1), DigOverlay::ORDER_DIG);
		int swings = 0;
		bool inHand = false; // the pick drawn on the hand bone while swinging
		played.clear();
		base::bmodel::Skeleton* skeleton = c->getAnimator()->getSkeleton();
		const int back = skeleton->getBoneIndex("prop_back1"), hand = skeleton->getBoneIndex("prop_hand");
		ASSERT_NE(back, hand);
		EXPECT_EQ(back, c->getToolDrawBone());
		// A bag put on follows the worker's bones; the pick hangs on its bone turned half a turn
		// about the bone's x axis: its x axis is the bone's, its y axis the bone's reversed
		{
			LogCapture quiet;
			c->equip(world->world->spawnItem("bag0"));
		}
		ASSERT_NE(c->getBag(), nullptr);
		const auto* bagMesh = dynamic_cast<const scene::DrawableMesh*>(c->getBag()->getDrawable(0));
		ASSERT_NE(bagMesh, nullptr);
		EXPECT_EQ(bagMesh->getSkeleton(), skeleton);
		ASSERT_NE(c->getTool(), nullptr);
		c->updateProps();
		const Matrix& bone = skeleton->getBone(back)->getAbsoluteMatrix();
		const vec3 boneX = vec3(bone.m[0], bone.m[1], bone.m[2]).normalised();
		const vec3 boneY = vec3(bone.m[4], bone.m[5], bone.m[6]).normalised();
		const Quaternion& turn = c->getTool()->getOrientation();
		EXPECT_NEAR(1.0f, (turn * vec3(1, 0, 0)).dot(boneX), 1e-3f);
		EXPECT_NEAR(-1.0f, (turn * vec3(0, 1, 0)).dot(boneY), 1e-3f);
		const bool dug = runUntil(
		    [&] {
			    swings = std::max(swings, c->getSwingCount());
			    inHand = inHand || c->getToolDrawBone() == hand;
			    return !world->grid->isBlocked(7, 1);
		    },
		    30, c);
		ASSERT_TRUE(dug) << k.tool;
		EXPECT_TRUE(inHand);
		EXPECT_EQ(back, c->getToolDrawBone()) << "back on the bag bone once the dig is done";
		EXPECT_EQ(1u, played.count("Dig"));
		// The dig ends on the step of its last sound, which also resets the count: the last
		// count seen is two half swings per earlier sound
		EXPECT_EQ(k.sounds, swings / 2 + 1) << k.hardness << " " << k.tool;
		EXPECT_EQ(0, world->overlay->getOrder(Point(7, 1)));
		ASSERT_EQ(1u, world->world->getGoldItems().size());
		EXPECT_EQ(Point(7, 1), world->world->getGoldItems()[0]->getTile());
		EXPECT_EQ(Character::IDLE, c->getJobState());
		shop.reset();
		world.reset();
	}
}

TEST_F(WorkerGLTest, AHaulerCarriesGoldToTheChest) {
	makeWorld(testing_world::makeGrid({"##############", "#............#", "#............#", "##############"}));
	placeChest(Point(2, 1));
	Item* gold = lying("gold", Point(10, 1));
	ASSERT_FALSE(gold->isFalling());
	Character* c = world->spawn(Point(6, 1));
	c->setJobFlags(Character::JOB_HAUL);
	EXPECT_TRUE(runUntil([&] { return shop->getGold() == 1; }, 20, c));
	EXPECT_TRUE(world->world->getGoldItems().empty());
	EXPECT_EQ(0, c->getCarriedGold());
	EXPECT_EQ(1u, played.count("pickup"));
}

TEST_F(WorkerGLTest, AWorkerFetchesABetterTool) {
	makeWorld(testing_world::makeGrid({"##############", "#............#", "#............#", "##############"}));
	lying("axe1", Point(10, 1));
	Item* weak = lying("axe0", Point(4, 1));
	Character* c = world->spawn(Point(6, 1));
	c->setJobFlags(Character::JOB_DIG);
	EXPECT_TRUE(runUntil([&] { return c->getTool() && c->getTool()->getStat() == 2; }, 20, c));
	EXPECT_EQ(1u, world->world->getEquipmentItems().size());
	EXPECT_EQ(weak, world->world->getEquipmentItems()[0]);
	// It never goes for a tool no better than its own
	EXPECT_FALSE(runUntil([&] { return c->getJobState() == Character::FETCHING; }, 2, c));
}

TEST_F(WorkerGLTest, AnExplorerWalksToItsMarkerAndRevealsTheWayThere) {
	makeWorld(testing_world::makeGrid({"##############################", "#............................#",
	                                   "#............................#", "##############################"}));
	Character* c = world->spawn(Point(2, 1));
	c->setJobFlags(Character::JOB_EXPLORE);
	{
		LogCapture quiet;
		world->world->toggleExploreMarker(Point(26, 1));
	}
	EXPECT_FALSE(world->visibility->isVisible(Point(26, 1)));
	EXPECT_TRUE(runUntil([&] { return world->overlay->getOrder(Point(26, 1)) != DigOverlay::ORDER_EXPLORE; }, 30, c));
	// The marker or a work position of it (beside it) ends the trip
	EXPECT_LE(std::abs(26 - c->getTile().x), 1);
	for(int x = 1; x < 29; ++x) EXPECT_EQ(255, world->visibility->getValue(x, 1)) << x;
	EXPECT_TRUE(world->world->getExploreMarkers().empty());
}

// A nugget thrown from the end of a ledge comes to rest on the ledge or down in the pit below
// it, where the hauler reaches it and carries it to the chest; it never stays hanging over
// the pit at the ledge's height, out of every worker's reach
TEST_F(WorkerGLTest, AHaulerFetchesGoldThrownOffALedge) {
	// Throws that land on the ledge, in the pit, and two (246, 269) that leave the ledge's end
	// in the step they come down to its height
	for(unsigned seed : {1u, 3u, 5u, 246u, 269u}) {
		makeWorld(testing_world::makeGrid({
		    "####################", // y 7
		    "#.........#.#......#", // y 6
		    "#.........#.#......#", // y 5
		    "#.........#.#......#", // y 4
		    "#.........#.#.###..#", // y 3
		    "#.........#.#......#", // y 2
		    "#.........#.#......#", // y 1
		    "####################", // y 0
		}));
		placeChest(Point(13, 1));
		base::srand(seed);
		Item* gold = lying("gold", Point(16, 4));
		ASSERT_FALSE(gold->isFalling());
		const Point tile = gold->getTile();
		Character* c = world->spawn(Point(18, 1));
		c->setJobFlags(Character::JOB_HAUL);
		EXPECT_TRUE(runUntil([&] { return shop->getGold() == 1; }, 30, c))
		    << "seed " << seed << ", gold at " << tile.x << "," << tile.y;
		shop.reset();
		world.reset();
	}
}

// Walking onto a slope and off it at its top: the slope under the worker, or the one it steps
// onto, makes up the height of the step, so the worker walks it with its walk cycle and plays
// no step; going back down it is the same
TEST_F(WorkerGLTest, ASlopeIsWalkedWithoutASteppingAction) {
	const std::vector<std::string> RAMP = {
	    "##############", // y 5
	    "#............#", // y 4
	    "#............#", // y 3
	    "#............#", // y 2
	    "#......./#####", // y 1
	    "##############", // y 0
	};
	for(bool up : {true, false}) {
		SCOPED_TRACE(up ? "up the slope" : "down the slope");
		makeWorld(testing_world::makeGrid(RAMP));
		ASSERT_EQ(world->grid->getSlopeDirection(8, 1), 1) << "rising to the right";
		const Point start = up ? Point(6, 1) : Point(10, 2), target = up ? Point(10, 2) : Point(6, 1);
		placeChest(target);
		played.clear();
		Character* c = world->spawn(start);
		c->setJobFlags(Character::JOB_HAUL);
		c->setCarriedGold(1);
		std::vector<Point> path;
		const bool delivered = runUntil(
		    [&] {
			    if(path.empty()) path = c->getPath();
			    return shop->getGold() == 1;
		    },
		    10, c);
		EXPECT_TRUE(delivered);
		// The way leads over the slope tile, one column a step
		std::vector<Point> expected = {Point(6, 1), Point(7, 1), Point(8, 1), Point(9, 2), Point(10, 2)};
		if(!up) std::reverse(expected.begin(), expected.end());
		EXPECT_EQ(path, expected);
		played.erase("pickup"); // the delivery
		for(const std::string& a : played) ADD_FAILURE() << "played " << a;
		EXPECT_EQ(c->Object::getTile(), target);
		EXPECT_FLOAT_EQ(c->getPosition().y, (float)target.y);
		shop.reset();
		world.reset();
	}
}

// A step up from a slope that rises towards it starts from the top of the slope: the worker is
// lifted to the tile's floor plus one, and the step's one unit of climb takes it onto the
// block two tiles high
TEST_F(WorkerGLTest, AStepUpFromASlopeStartsAtItsTop) {
	makeWorld(testing_world::makeGrid({
	    "##############", // y 5
	    "#............#", // y 4
	    "#............#", // y 3
	    "#........#####", // y 2
	    "#......./#####", // y 1
	    "##############", // y 0
	}));
	placeChest(Point(10, 3));
	Character* c = world->spawn(Point(6, 1));
	c->setJobFlags(Character::JOB_HAUL);
	c->setCarriedGold(1);
	float startY = -1, startX = -1;
	const bool delivered = runUntil(
	    [&] {
		    if(c->getCurrentAnimation().isValid() && c->getCurrentAnimation().getName() == std::string("MoveU1")) {
			    if(startY < 0) startY = c->getPosition().y, startX = c->getPosition().x;
			    // The worker's tile is the one the step began on until the step ends
			    EXPECT_EQ(c->getTile(), Point(8, 1));
		    }
		    return shop->getGold() == 1;
	    },
	    10, c);
	EXPECT_TRUE(delivered);
	EXPECT_EQ(1u, played.count("MoveU1"));
	ASSERT_GE(startY, 0) << "no step up";
	EXPECT_GE(startY, 2.0f);
	EXPECT_LT(startY, 2.2f);
	// At walking speed (3) the step starts 0.4 - 0.45 past the middle of the tile, that is as
	// the worker reaches its middle
	EXPECT_GT(startX, 8.35f);
	EXPECT_LT(startX, 8.7f);
	EXPECT_EQ(c->Object::getTile(), Point(10, 3));
}

// Each swing of the pick sounds "dig" once on the worker's audio object, as its animation
// passes the middle; the tile gives way with the sound that completes the swings it needs
TEST_F(WorkerGLTest, EachSwingSoundsOnce) {
	testing_audio::ScopedContext context;
	ASSERT_TRUE(audio::createSystem());
	audio::System* sound = audio::getSystem();
	audio::loadBank("data/audio.xml");
	audio::runPass(*sound);
	const int dig = sound->soundNames.get("dig", -1);
	ASSERT_GE(dig, 0);
	const struct {
		float hardness;
		const char* tool;
		int sounds;
	} cases[] = {{3, "axe1", 2}, {3, "axe0", 3}};
	for(const auto& k : cases) {
		SCOPED_TRACE(k.tool);
		makeWorld(testing_world::makeGrid({"##########", "#........#", "#......1.#", "##########"}), k.hardness);
		Character* c = world->spawn(Point(6, 1));
		c->setJobFlags(Character::JOB_DIG);
		{
			LogCapture quiet;
			c->equip(world->world->spawnItem(k.tool));
		}
		world->overlay->setOrder(Point(7, 1), DigOverlay::ORDER_DIG);
		// The worker's object is the newest one
		const audio::AudioObject* object = nullptr;
		for(const audio::AudioObject* o : sound->objects)
			if(o) object = o;
		ASSERT_NE(object, nullptr);
		int heard = 0, playing = 0;
		const bool dug = runUntil(
		    [&] {
			    audio::runPass(*sound);
			    int now = 0;
			    for(const audio::PlayingSound& v : object->getVoices()) now += v.soundId == dig;
			    heard += std::max(0, now - playing);
			    playing = now;
			    return !world->grid->isBlocked(7, 1);
		    },
		    30, c);
		ASSERT_TRUE(dug);
		EXPECT_EQ(heard, k.sounds);
		shop.reset();
		world.reset();
	}
	audio::destroySystem();
}

// A worker walks towards its next step with the walk cycle's parameter 3, and cancelling its
// job while no action plays stops the walk
TEST_F(WorkerGLTest, AWalkerWalksAtThreeAndStopsWhenItsJobEnds) {
	makeWorld(testing_world::makeGrid({"##############", "#............#", "#............#", "##############"}));
	placeChest(Point(2, 1));
	Item* gold = lying("gold", Point(11, 1));
	ASSERT_FALSE(gold->isFalling());
	Character* c = world->spawn(Point(3, 1));
	c->setJobFlags(Character::JOB_HAUL);
	base::bmodel::Animator* animator = c->getAnimator();
	ASSERT_TRUE(runUntil([&] { return c->hasPathStep() && !c->getCurrentAnimation().isValid() &&
	                                  animator->getParameter() > 0; },
	                     5, c));
	EXPECT_FLOAT_EQ(3.0f, animator->getParameter());
	ASSERT_EQ(Character::FETCHING, c->getJobState());
	c->setJobFlags(0);
	EXPECT_EQ(Character::IDLE, c->getJobState());
	EXPECT_FLOAT_EQ(0.0f, animator->getParameter());
}
