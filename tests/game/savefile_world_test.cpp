// Saving and loading a running world: everything a save holds comes back, and a file that is
// missing, foreign, of another map size, cut or damaged is refused with the world untouched.
#include "base/src/file.h"
#include "game/savefile.h"
#include "game/shop.h"
#include "tests/game/world_fixture.h"
#include "tests/support/testpaths.h"
#include "tests/support/watched_fifo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testing_log::LogCapture;
using testing_world::TestWorld;

namespace {

// A cave with a floor at y 1, an explore marker, dig orders, two workers and lying items
const std::vector<std::string> CAVE = {
    "################", // y 6
    "#..............#", // y 5
    "#..............#", // y 4
    "#..............#", // y 3
    "#..............#", // y 2
    "#..............#", // y 1
    "################", // y 0
};

struct Game {
	std::unique_ptr<TestWorld> world;
	std::unique_ptr<Shop> shop;

	Game() : world(new TestWorld(CAVE)) {
		LogCapture quiet;
		shop.reset(new Shop(nullptr, world->world.get(), script::Variable()));
		world->world->setShop(shop.get());
	}
	~Game() {
		world.reset(); // quiet by itself
		LogCapture quiet;
		shop.reset();
	}
	World& w() { return *world->world; }
};

std::string itemName(const Item* item) {
	return item ? script::idToName(item->getData().getPath("data.id").getUInt()) : "-";
}

// Everything a save holds, as text
std::string fingerprint(Game& g) {
	std::ostringstream s;
	const TileGrid& grid = *g.world->grid;
	const size_t n = (size_t)grid.getWidth() * grid.getHeight();
	s << std::string((const char*)grid.getKindData(), n) << std::string((const char*)grid.getTypeData(), n)
	  << std::string((const char*)g.world->visibility->getData(), n)
	  << std::string((const char*)g.world->overlay->getData(), n);
	s << "|gold " << g.shop->getGold() << " chest " << g.shop->getPosition().x << "," << g.shop->getPosition().y;
	for(const Character* c : g.w().getCharacters())
		s << "|worker " << c->getName() << " " << c->getPosition().x << "," << c->getPosition().y << " flags "
		  << c->getJobFlags() << " " << itemName(c->getTool()) << " " << itemName(c->getBag()) << " carries "
		  << c->getCarriedGold();
	for(const Item* i : g.w().getGoldItems())
		s << "|" << itemName(i) << " " << i->getPosition().x << "," << i->getPosition().y;
	for(const Item* i : g.w().getEquipmentItems())
		s << "|" << itemName(i) << " " << i->getPosition().x << "," << i->getPosition().y;
	for(const Point& m : g.w().getExploreMarkers()) s << "|marker " << m.x << "," << m.y;
	return s.str();
}

void settle(Game& g) {
	for(int i = 0; i < 600; ++i) g.world->step(1.0f / 30);
}

void fill(Game& g) {
	LogCapture quiet;
	World& w = g.w();
	g.shop->setPosition(vec3(3.5f, 1, -2));
	g.shop->setGold(17);
	Character* a = w.spawnCharacter(Point(5, 1));
	a->setName("Digger");
	a->equip(w.spawnItem("axe0"));
	a->setCarriedGold(2);
	a->setJobFlags(1 | 8);
	Character* b = w.spawnCharacter(Point(9, 1));
	b->setName("Hauler");
	b->equip(w.spawnItem("bag0"));
	for(int x : {7, 11}) w.spawnItem("gold")->drop(g.world->grid.get(), Point(x, 1));
	w.spawnItem("axe1")->drop(g.world->grid.get(), Point(12, 1));
	g.world->visibility->reveal(Point(7, 3), 4);
	w.toggleExploreMarker(Point(12, 4));
	g.world->overlay->setOrders(Point(2, 6), Point(4, 6), DigOverlay::ORDER_DIG);
	settle(g);
}

std::vector<uint8_t> readFile(const std::string& path) {
	std::vector<uint8_t> bytes;
	if(FILE* f = fopen(path.c_str(), "rb")) {
		int c;
		while((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
		fclose(f);
	}
	return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
	ASSERT_TRUE(base::replaceFile(path.c_str(), bytes.data(), bytes.size()));
}

class WorldSave : public testing::Test {
protected:
	void SetUp() override {
		testing_world::defineItems();
		folder = testing_paths::scratch("saves");
	}
	void TearDown() override { GameGlobals::reset(); }
	std::string folder;
};

TEST_F(WorldSave, TheLoadedWorldIsTheSavedOne) {
	Game saved;
	fill(saved);
	const std::string path = folder + "/quick.sav";
	{
		LogCapture log;
		ASSERT_TRUE(saved.w().save(path.c_str(), vec3(7, 3, 12)));
		EXPECT_EQ(log.text(), "Saved " + path + "\n");
	}
	Game loaded;
	vec3 camera;
	{
		LogCapture quiet;
		ASSERT_TRUE(loaded.w().load(path.c_str(), camera));
	}
	EXPECT_EQ(camera, vec3(7, 3, 12));
	EXPECT_EQ(fingerprint(loaded), fingerprint(saved));
	// Saving the loaded world gives the same file
	const std::string again = folder + "/again.sav";
	{
		LogCapture quiet;
		ASSERT_TRUE(loaded.w().save(again.c_str(), camera));
	}
	EXPECT_EQ(readFile(again), readFile(path));
	// The workers are active again (items rest until a refresh wakes them)
	loaded.world->step(1.0f / 30);
	int workers = 0;
	for(scene::SceneNode* node : loaded.world->active) workers += dynamic_cast<Character*>(node) != nullptr;
	EXPECT_EQ(workers, 2);
}

TEST_F(WorldSave, ItemTypesAreNumberedGoldFirst) {
	Game g;
	{
		LogCapture quiet;
		Character* c = g.w().spawnCharacter(Point(5, 1));
		c->equip(g.w().spawnItem("axe0"));
		for(int x : {7, 9}) g.w().spawnItem("gold")->drop(g.world->grid.get(), Point(x, 1));
		settle(g);
	}
	const std::string path = folder + "/table.sav";
	{
		LogCapture quiet;
		ASSERT_TRUE(g.w().save(path.c_str(), vec3(0, 0, 8)));
	}
	const std::vector<uint8_t> bytes = readFile(path);
	SavedGame read;
	std::string problem;
	ASSERT_EQ(savefile::decode(bytes.data(), bytes.size(), 1, read, problem), savefile::VALID) << problem;
	EXPECT_EQ(read.typeNames, (std::vector<std::string>{"gold", "axe0"}));
	ASSERT_EQ(read.workers.size(), 1u);
	EXPECT_EQ(read.workers[0].tool, 2);
	EXPECT_EQ(read.workers[0].bag, 0);
	ASSERT_EQ(read.items.size(), 2u);
	EXPECT_EQ(read.items[0].type, 1);
}

TEST_F(WorldSave, RefusedFilesLeaveTheWorldUntouched) {
	Game source;
	fill(source);
	const std::string good = folder + "/good.sav";
	{
		LogCapture quiet;
		ASSERT_TRUE(source.w().save(good.c_str(), vec3(7, 3, 12)));
	}
	const std::vector<uint8_t> bytes = readFile(good);

	SavedGame bigger;
	std::string problem;
	ASSERT_EQ(savefile::decode(bytes.data(), bytes.size(), 1, bigger, problem), savefile::VALID);
	bigger.width = 64;
	bigger.kinds.assign(64 * 33, 2);
	bigger.types.assign(64 * 33, 0);
	bigger.visibility.assign(64 * 33, 0);
	bigger.orders.assign(64 * 33, 0);
	std::vector<uint8_t> flippedKind = bytes;
	flippedKind[40 + 5 + 2 * 32] = 9;

	struct Case {
		const char* name;
		std::vector<uint8_t> bytes;
		std::string message; // start of the log
		bool cameraRead;
	};
	const std::string path = folder + "/case.sav";
	const Case cases[] = {
	    {"foreign", std::vector<uint8_t>{'P', 'N', 'G', '!', 1, 2, 3}, "Error: Invalid save file " + path, false},
	    {"other map size", savefile::encode(bigger), "Error: Saved game " + path + " has a different map size", true},
	    {"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20),
	     "Error: Save file " + path + " is damaged (shorter than its header)", false},
	    {"cut in the layers", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000),
	     "Error: Save file " + path + " is damaged (the tile layers are cut short)", true},
	    {"cut in the items", std::vector<uint8_t>(bytes.begin(), bytes.end() - 30),
	     "Error: Save file " + path + " is damaged (", true},
	    {"bad kind", flippedKind, "Error: Save file " + path + " is damaged (a tile kind is not 1 to 3)", true},
	};
	Game target;
	fill(target);
	const std::string before = fingerprint(target);
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		writeFile(path, c.bytes);
		vec3 camera(-1, -1, -1);
		LogCapture log;
		EXPECT_FALSE(target.w().load(path.c_str(), camera));
		EXPECT_EQ(log.text().rfind(c.message, 0), 0u);
		EXPECT_EQ(fingerprint(target), before);
		EXPECT_EQ(camera == vec3(7, 3, 12), c.cameraRead);
	}
	// Every shorter length of the good file, and no file at all
	for(size_t n = 0; n < bytes.size(); n += n < 64 ? 1 : 97) {
		writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
		vec3 camera;
		LogCapture quiet;
		ASSERT_FALSE(target.w().load(path.c_str(), camera)) << n;
		ASSERT_EQ(fingerprint(target), before) << n;
	}
	vec3 camera;
	LogCapture log;
	EXPECT_FALSE(target.w().load((folder + "/missing.sav").c_str(), camera));
	EXPECT_EQ(log.text(), "");
	EXPECT_EQ(fingerprint(target), before);
}

// Names that lead to no regular file are refused at once with one line saying why; a named
// pipe is never opened (its watcher would be woken, so a reader that opens it cannot hang the
// test). Only a name with nothing behind it stays silent.
TEST_F(WorldSave, NamesThatAreNoFilesAreRefusedWithTheirReason) {
	Game target;
	fill(target);
	const std::string before = fingerprint(target);
	const std::string good = folder + "/good.sav";
	{
		LogCapture quiet;
		ASSERT_TRUE(target.w().save(good.c_str(), vec3(7, 3, 12)));
	}
	testing_fifo::WatchedFifo fifo(folder + "/pipe.sav");
	ASSERT_TRUE(fifo.made());
	ASSERT_EQ(mkdir((folder + "/folder.sav").c_str(), 0755), 0);
	ASSERT_EQ(symlink("loop2.sav", (folder + "/loop1.sav").c_str()), 0);
	ASSERT_EQ(symlink("loop1.sav", (folder + "/loop2.sav").c_str()), 0);
	ASSERT_EQ(symlink("gone.sav", (folder + "/dangling.sav").c_str()), 0);

	struct Case {
		std::string name;
		std::string reason; // empty: no message at all
	};
	const Case cases[] = {
	    {"pipe.sav", "a named pipe, not a file"},
	    {"folder.sav", "a directory, not a file"},
	    {"loop1.sav", "a loop of symbolic links"},
	    {"dangling.sav", "a symbolic link to nothing"},
	    {"missing.sav", ""},
	};
	for(const Case& c : cases) {
		const std::string path = folder + "/" + c.name;
		SCOPED_TRACE(path);
		vec3 camera(-1, -1, -1);
		LogCapture log;
		EXPECT_FALSE(target.w().load(path.c_str(), camera));
		EXPECT_EQ(log.text(), c.reason.empty() ? "" : "Error: Cannot read save file " + path + " (" + c.reason + ")\n");
		EXPECT_EQ(camera, vec3(-1, -1, -1));
		EXPECT_EQ(fingerprint(target), before);
	}
	EXPECT_FALSE(fifo.opened()) << "the save reader opened a named pipe";
}

TEST_F(WorldSave, UnknownItemTypesAndWrongSlotsAreLeftOut) {
	Game source;
	fill(source);
	const std::string path = folder + "/odd.sav";
	{
		LogCapture quiet;
		ASSERT_TRUE(source.w().save(path.c_str(), vec3(7, 3, 12)));
	}
	std::vector<uint8_t> bytes = readFile(path);
	SavedGame g;
	std::string problem;
	ASSERT_EQ(savefile::decode(bytes.data(), bytes.size(), 1, g, problem), savefile::VALID);
	// The lying pick becomes a type nobody defined; the digger's tool slot names gold, which is
	// no equipment at all
	g.typeNames.push_back("mystery");
	int goldType = 0;
	for(size_t i = 0; i < g.typeNames.size(); ++i)
		if(g.typeNames[i] == "gold") goldType = (int)i + 1;
	ASSERT_GT(goldType, 0);
	g.workers[0].tool = (uint8_t)goldType;
	vec3 mysteryAt(-1, -1, -1);
	for(SavedItem& item : g.items)
		if(g.typeNames[item.type - 1] == "axe1") {
			item.type = (uint8_t)g.typeNames.size();
			mysteryAt = item.position;
		}
	ASSERT_GE(mysteryAt.x, 0.0f);
	writeFile(path, savefile::encode(g));

	Game target;
	vec3 camera;
	LogCapture log;
	ASSERT_TRUE(target.w().load(path.c_str(), camera));
	const std::string text = log.text();
	// The line names the type and the saved position, truncated to whole tiles
	const std::string line = "Error: Invalid item mystery at (" + std::to_string((int)mysteryAt.x) + "," +
	                         std::to_string((int)mysteryAt.y) + ")\n";
	EXPECT_NE(text.find(line), std::string::npos) << text;
	EXPECT_NE(text.find("Warning: gold of Digger is no tool"), std::string::npos) << text;
	EXPECT_EQ(target.w().getCharacters()[0]->getTool(), nullptr);
	EXPECT_EQ(target.w().getEquipmentItems().size(), 0u);
	EXPECT_EQ(target.w().getGoldItems().size(), 2u) << "only the two lying pieces";
	// Asking for the unknown name left no empty definition behind
	EXPECT_FALSE(GameGlobals::variables.getChild("items").getChild("mystery").isValid());
}

// A worker's tool index that names its bag and bag index that names its tool (a save edited
// by hand or written elsewhere): each item goes into the slot of its own type, and the world
// is the one the save with the indices in place gives
TEST_F(WorldSave, EquipmentSavedInTheOtherSlotIsWornWhereItBelongs) {
	Game source;
	{
		LogCapture quiet;
		Character* c = source.w().spawnCharacter(Point(5, 1));
		c->setName("Digger");
		c->equip(source.w().spawnItem("axe0"));
		c->equip(source.w().spawnItem("bag0"));
	}
	const std::string path = folder + "/swapped.sav", plainPath = folder + "/plain.sav";
	{
		LogCapture quiet;
		ASSERT_TRUE(source.w().save(plainPath.c_str(), vec3(7, 3, 12)));
	}
	const std::vector<uint8_t> bytes = readFile(plainPath);
	SavedGame g;
	std::string problem;
	ASSERT_EQ(savefile::decode(bytes.data(), bytes.size(), 1, g, problem), savefile::VALID);
	ASSERT_EQ(g.workers.size(), 1u);
	ASSERT_TRUE(g.workers[0].tool && g.workers[0].bag);
	std::swap(g.workers[0].tool, g.workers[0].bag);
	writeFile(path, savefile::encode(g));

	Game expected, target;
	vec3 camera;
	{
		LogCapture quiet;
		ASSERT_TRUE(expected.w().load(plainPath.c_str(), camera));
	}
	std::string text;
	{
		LogCapture log;
		ASSERT_TRUE(target.w().load(path.c_str(), camera));
		text = log.text();
	}
	EXPECT_EQ(text.find("Warning"), std::string::npos) << text;
	const Character* c = target.w().getCharacters().at(0);
	EXPECT_EQ(itemName(c->getTool()), "axe0");
	EXPECT_EQ(itemName(c->getBag()), "bag0");
	EXPECT_TRUE(target.w().getEquipmentItems().empty()) << "nothing lies on the ground";
	EXPECT_TRUE(fingerprint(target) == fingerprint(expected)) << "the world differs from the save's own";
}

TEST_F(WorldSave, AWorldTheReaderWouldRefuseIsNotWritten) {
	Game g;
	fill(g);
	const std::string path = folder + "/keep.sav";
	{
		LogCapture quiet;
		ASSERT_TRUE(g.w().save(path.c_str(), vec3(1, 2, 3)));
	}
	const std::vector<uint8_t> kept = readFile(path);
	// A slope in the middle of the open cave is no corner
	TileGrid& grid = *g.world->grid;
	std::vector<uint8_t> kinds(grid.getKindData(), grid.getKindData() + 32 * 33);
	kinds[7 + 3 * 32] = TileGrid::SLOPE;
	ASSERT_TRUE(grid.load(kinds.size(), kinds.data(), grid.getTypeData()));
	{
		LogCapture log;
		EXPECT_FALSE(g.w().save(path.c_str(), vec3(1, 2, 3)));
		EXPECT_EQ(log.text(), "Error: The game was not saved to " + path + ": a slope is not at a corner\n");
	}
	EXPECT_EQ(readFile(path), kept);

	const std::string nowhere = folder + "/missing/quick.sav";
	grid.load(kinds.size(), std::vector<uint8_t>(kept.begin() + 40, kept.begin() + 40 + 32 * 33).data(),
	          grid.getTypeData());
	LogCapture log;
	EXPECT_FALSE(g.w().save(nowhere.c_str(), vec3(1, 2, 3)));
	EXPECT_EQ(log.text().rfind("Error: Could not save " + nowhere + ": cannot create ", 0), 0u);
}

// What a save of the world holds, read back from its bytes
SavedGame saveAndRead(Game& g, const std::string& path) {
	{
		LogCapture quiet;
		EXPECT_TRUE(g.w().save(path.c_str(), vec3(0, 0, 8)));
	}
	const std::vector<uint8_t> bytes = readFile(path);
	SavedGame read;
	std::string problem;
	EXPECT_EQ(savefile::decode(bytes.data(), bytes.size(), 1, read, problem), savefile::VALID) << problem;
	return read;
}

// Lying items are written equipment first, then gold, each list in its own order
TEST_F(WorldSave, LyingItemsAreWrittenEquipmentFirstThenGold) {
	Game g;
	const struct {
		const char* name;
		Point tile;
	} lying[] = {{"gold", {7, 1}}, {"axe1", {12, 1}}, {"gold", {11, 1}}, {"axe0", {4, 1}}};
	{
		LogCapture quiet;
		for(const auto& l : lying) g.w().spawnItem(l.name)->drop(g.world->grid.get(), l.tile);
		settle(g);
	}
	std::vector<std::pair<std::string, float>> listed; // name and x, in list order
	for(const Item* i : g.w().getEquipmentItems()) listed.emplace_back(itemName(i), i->getPosition().x);
	for(const Item* i : g.w().getGoldItems()) listed.emplace_back(itemName(i), i->getPosition().x);
	ASSERT_EQ(listed.size(), 4u);
	EXPECT_EQ(listed[0].first, "axe1");
	EXPECT_EQ(listed[1].first, "axe0");

	const SavedGame read = saveAndRead(g, folder + "/items.sav");
	EXPECT_EQ(read.typeNames, (std::vector<std::string>{"gold", "axe1", "axe0"}));
	ASSERT_EQ(read.items.size(), 4u);
	for(size_t i = 0; i < 4; ++i) {
		EXPECT_EQ(read.typeNames[read.items[i].type - 1], listed[i].first) << i;
		EXPECT_EQ(read.items[i].position.x, listed[i].second) << i;
	}
}

// Item types are numbered as they are first met: gold, equipment, then each worker's tool and
// then its bag
TEST_F(WorldSave, ItemTypesAreNumberedInTheOrderTheyAreMet) {
	Game g;
	{
		LogCapture quiet;
		g.w().spawnItem("axe0")->drop(g.world->grid.get(), Point(12, 1));
		Character* a = g.w().spawnCharacter(Point(5, 1));
		a->equip(g.w().spawnItem("axe1"));
		a->equip(g.w().spawnItem("bag0"));
		Character* b = g.w().spawnCharacter(Point(8, 1));
		b->equip(g.w().spawnItem("bag0"));
		b->equip(g.w().spawnItem("axe0"));
		settle(g);
	}
	const SavedGame read = saveAndRead(g, folder + "/types.sav");
	EXPECT_EQ(read.typeNames, (std::vector<std::string>{"axe0", "axe1", "bag0"}));
	ASSERT_EQ(read.workers.size(), 2u);
	EXPECT_EQ(read.workers[0].tool, 2);
	EXPECT_EQ(read.workers[0].bag, 3);
	EXPECT_EQ(read.workers[1].tool, 1);
	EXPECT_EQ(read.workers[1].bag, 3);
}

// Explore markers are no list of their own in a save: the explore orders become markers again
// row by row from the bottom, whatever order they were set in
TEST_F(WorldSave, MarkersComeBackInTheOrderOfTheirTiles) {
	Game saved;
	{
		LogCapture quiet;
		for(const Point& m : {Point(12, 4), Point(3, 5), Point(8, 4), Point(2, 2)}) saved.w().toggleExploreMarker(m);
	}
	const std::string path = folder + "/markers.sav";
	saveAndRead(saved, path);
	Game loaded;
	vec3 camera;
	{
		LogCapture quiet;
		ASSERT_TRUE(loaded.w().load(path.c_str(), camera));
	}
	EXPECT_EQ(loaded.w().getExploreMarkers(), (std::vector<Point>{{2, 2}, {8, 4}, {12, 4}, {3, 5}}));
}

// Loading wakes the items: one saved in the air falls to the ground
TEST_F(WorldSave, ItemsSavedInTheAirFallAfterLoading) {
	Game saved;
	Item* gold;
	{
		LogCapture quiet;
		gold = saved.w().spawnItem("gold");
		gold->drop(saved.world->grid.get(), Point(6, 4));
	}
	saved.world->step(1.0f / 60);
	ASSERT_TRUE(gold->isFalling());
	const std::string path = folder + "/air.sav";
	saveAndRead(saved, path);
	Game loaded;
	vec3 camera;
	{
		LogCapture quiet;
		ASSERT_TRUE(loaded.w().load(path.c_str(), camera));
	}
	ASSERT_EQ(loaded.w().getGoldItems().size(), 1u);
	Item* again = loaded.w().getGoldItems()[0];
	EXPECT_EQ(again->getPosition(), gold->getPosition());
	EXPECT_TRUE(again->isFalling());
	settle(loaded);
	EXPECT_FALSE(again->isFalling());
	EXPECT_EQ(again->getPosition().y, 1.0f);
}

// A bag lying on the lowest floor hangs its model 1.2 below the ground, under the grid's first
// row: it is saved and loaded like any other item
TEST_F(WorldSave, ABagOnTheLowestFloorIsKept) {
	Game saved;
	{
		LogCapture quiet;
		saved.w().spawnItem("bag0")->drop(saved.world->grid.get(), Point(6, 1));
		settle(saved);
	}
	ASSERT_EQ(saved.w().getEquipmentItems().size(), 1u);
	ASSERT_LT(saved.w().getEquipmentItems()[0]->getPosition().y, 0.0f);
	const std::string path = folder + "/bag.sav";
	{
		LogCapture log;
		ASSERT_TRUE(saved.w().save(path.c_str(), vec3(0, 0, 8)));
		EXPECT_EQ(log.text(), "Saved " + path + "\n");
	}
	Game loaded;
	vec3 camera;
	{
		LogCapture quiet;
		ASSERT_TRUE(loaded.w().load(path.c_str(), camera));
	}
	EXPECT_EQ(fingerprint(loaded), fingerprint(saved));
}

} // namespace
