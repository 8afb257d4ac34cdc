// The world controller: owns the workers, the items lying in the world and the traversal maps,
// keeps the workers' claims on tiles and the explore markers, and queues objects into and out
// of the game state's list of updated objects (merged once per step, never changed directly).
// After a tile changes it hands every worker a traversal map again and refreshes the orders'
// reachability. The refresh re-floods only the maps a change can reach and reuses the others:
// its results (which worker takes which map, every flag, every log line) are those of
// re-flooding every map from the workers' tiles, which setFastRefresh(false) still does.
// Workers and lying items are scene nodes under the grid's parent but belong to the controller:
// destroy (or clear) the controller before the scene, the grid and the overlay.
#pragma once

#include "base/src/math.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class Character;
class DigOverlay;
class Item;
class OrderGoals;
class Shop;
class TileGrid;
class TraversalMap;
class VisibilityMap;
namespace scene {
class SceneNode;
}
namespace script {
class Variable;
}

class World {
public:
	struct MapEntry {
		TraversalMap* map;
		int users;
		bool registered;
	};

	World(TileGrid* grid, DigOverlay* overlay, VisibilityMap* visibility);
	~World();
	World(const World&) = delete;
	World& operator=(const World&) = delete;

	// Deletes every worker, item and traversal map and clears every order
	void clear();

	TileGrid* getTileGrid() const { return m_grid; }
	DigOverlay* getDigOverlay() const { return m_overlay; }
	VisibilityMap* getVisibilityMap() const { return m_visibility; }
	Shop* getShop() const { return m_shop; }
	void setShop(Shop* shop) { m_shop = shop; }

	void addCharacter(Character* worker);
	const std::vector<Character*>& getCharacters() const { return m_characters; }

	// The map of the area around the tile: the first map without users (flooded again from the
	// tile) or the first that already covers it. Null when none fits and create is false, and
	// for the unset tile (0, 0), which lies in the grid's solid border.
	TraversalMap* getTraversalMap(const Point& tile, bool create, bool registerWithOverlay);
	const std::vector<MapEntry>& getTraversalMaps() const { return m_maps; }

	// The work orders a map can reach (DigOverlay::collectReachableOrders) with the positions
	// each can be worked from (TraversalMap::getWorkPositions), in the same order: with the
	// fast refresh from what is kept between the workers' searches, else collected afresh
	struct ReachableOrders {
		std::vector<Point> orders;
		std::vector<uint32_t> firstPosition; // per order, then the end of positions
		std::vector<Point> positions;
	};
	ReachableOrders getReachableOrders(TraversalMap* map);

	// The worker's search for a path to the orders elsewhere in its map: the positions of
	// every reachable work order it may claim (isCloserThanHolder) are the goals, and the
	// path goes from here to the goal the map's search reaches first. found: -1 no goal or no
	// path, 0 here is a goal (path untouched), 1 path found. goalCount is the number of goals
	// listed, startTicks the path timer just before the search. With the fast refresh the
	// orders and their positions are kept between searches and the claims looked at only
	// where the search comes; the result is the same.
	struct OrderPath {
		int found = -1;
		Point goal;
		size_t goalCount = 0;
		uint64_t startTicks = 0;
	};
	OrderPath findOrderPath(const Character* worker, const Point& here, float margin, std::vector<Point>& path);

	// Refreshes the 3 by 3 box around the tile
	void tileChanged(const Point& tile);
	// Hands every worker a traversal map again, wakes the lying items of the area and
	// recomputes the orders' reachability
	void refreshArea(const Rect& area);
	// After orders were placed or cleared: with the fast refresh, the kept orders of the maps
	// in use take them in now rather than in the step in which a worker next looks for work
	void ordersChanged();
	// False re-floods every map on each refresh, and has the overlay and the workers' searches
	// for orders look at every order each time (the reference the fast ways must match)
	void setFastRefresh(bool fast);
	// Floods run so far (the fast refresh's reused maps are not counted)
	size_t getFloodCount() const { return m_floodCount; }

	// Claims: a null worker releases the tile; a new holder cancels the old holder's job
	void reserveTile(const Point& tile, Character* worker);
	Character* getReservation(const Point& tile) const;
	// True when the tile is free, already the worker's, or the worker is more than margin
	// nearer to the tile's centre than its holder
	bool isCloserThanHolder(const Point& tile, const Character* worker, float margin) const;
	// The same for a tile's known holder (not null)
	static bool isCloser(const Point& tile, const Character* holder, const Character* worker, float margin);

	bool isVisible(const Point& tile) const;
	void revealAround(const Point& tile);

	void toggleExploreMarker(const Point& tile);
	// The first live marker the worker's map can work on and the worker may claim (reserved
	// for it); markers whose order was replaced are dropped on the way
	std::pair<bool, Point> takeExploreMarker(Character* worker);
	const std::vector<Point>& getExploreMarkers() const { return m_markers; }

	void activate(scene::SceneNode* node);
	void deactivate(scene::SceneNode* node);
	// Removals first (the list order changes), then additions; both queues empty afterwards
	void syncActiveNodes(std::vector<scene::SceneNode*>& active);

	// Items are made in no list and attached nowhere: drop or equip them
	Item* spawnItem(const char* name);
	Item* spawnItem(unsigned nameId);
	Item* spawnItem(const script::Variable& definition);
	void addItem(Item* item);
	// Takes the item out of its list and cancels the job of every worker walking to it
	void removeItem(Item* item);
	std::vector<Item*> getGoldItems() const { return m_goldItems; }
	std::vector<Item*> getEquipmentItems() const { return m_equipmentItems; }
	// Drops the items of a weighted spawn list (name: weight or (weight, count)) on the tile
	void spawnFromList(const Point& tile, const script::Variable& list);
	Character* spawnCharacter(const Point& tile);

	// Save files (savefile.cpp). save replaces the file only once the new one is written in
	// full, and false (logged) leaves the old file; load reads and checks the whole file before
	// anything changes, and false (logged unless the file cannot be opened) changes nothing
	// but the camera, which holds the file's camera once that was read.
	bool save(const char* path, const vec3& camera);
	bool load(const char* path, vec3& camera);

private:
	// What the fast refresh knows of a map: its flags are exactly a flood from start over the
	// tile kinds of m_kindSnapshot
	struct FloodCache {
		bool valid = false;
		Point start;
		int64_t accessible = 0;
		int64_t reachable = 0;
	};

	// What a flood needs of one tile, which depends only on the kinds around it: the move rows
	// allowed forward and mirrored, and the neighbours its flagging rules mark REACHABLE
	struct TileRules {
		uint64_t forward;
		uint64_t mirrored;
		uint16_t flagged; // bit (dx + 1) + 3 * (dy + 1) for dx -1..1, dy -1..3
		bool valid;
	};

	void floodMap(size_t index, const Point& tile);
	void prepareSearch(const TraversalMap& map, const Point& tile);
	void beginSearch(size_t tileCount);
	// The rules of a tile over the given kinds (the grid's or the snapshot's)
	TileRules computeRules(const uint8_t* kinds, int x, int y);
	uint64_t allowedMoves(uint64_t code);
	// The rules of a tile now, and as they were before the changes of this refresh
	TileRules rulesAt(int x, int y);
	TileRules oldRulesAt(int x, int y);
	// The number of the rules in m_ruleTable, entered there when new; 0 once the table is full
	uint16_t internRules(const TileRules& rules);
	void forgetRulesAround(const Point& cell);
	// Brings a map whose flood a change touched up to date without a new flood: moves gained
	// are followed, and moves lost are bridged by short detours or the tiles behind them are
	// taken out and visited again if still reachable; false (flags unknown) when neither works
	bool extendFlood(TraversalMap& map, FloodCache& cache, const std::vector<Point>& changed);
	void refreshAllMaps();
	// True when a worker took a map
	bool refreshMapsFast();
	// Cells whose kind differs from the snapshot, whose rules are forgotten; commitChangedCells
	// then brings the snapshot up to date
	void takeChangedCells(std::vector<Point>& out);
	void commitChangedCells(const std::vector<Point>& cells);
	bool snapshotMatchesGrid();
	// Cells whose kind differs from the snapshot, found in the boxes of the grid's edits since
	// the snapshot was taken; false when the grid no longer keeps all of them
	bool changedSinceSnapshot(std::vector<Point>& out);
	bool isTouchedBy(const TraversalMap& map, const std::vector<Point>& cells) const;
	// Every claim change goes through here, so that the kept orders learn of it
	void setHolder(const Point& tile, Character* holder);
	OrderGoals& orderGoals(size_t mapIndex);
	bool reachesWithin(const TraversalMap& map, const Point& from, const Point& to, size_t budget);
	void wakeItems(const Rect& area);

	TileGrid* m_grid;
	DigOverlay* m_overlay;
	VisibilityMap* m_visibility;
	Shop* m_shop = nullptr;
	std::vector<Character*> m_characters;
	std::vector<MapEntry> m_maps;
	std::unordered_map<Point, Character*> m_reservations;
	std::vector<Point> m_markers;
	std::vector<Item*> m_goldItems;
	std::vector<Item*> m_equipmentItems;
	std::vector<scene::SceneNode*> m_pendingActivations;
	std::vector<scene::SceneNode*> m_pendingDeactivations;

	std::vector<std::unique_ptr<OrderGoals>> m_orderGoals; // parallel to m_maps, made when needed

	bool m_fastRefresh = true;
	size_t m_floodCount = 0;
	std::vector<FloodCache> m_floodCache; // parallel to m_maps
	std::vector<uint8_t> m_kindSnapshot;
	uint64_t m_snapshotEdits = 0; // the grid's edit count the snapshot matches
	std::vector<Rect> m_editBoxes;
	// The rules of the grid's tiles as numbers into m_ruleTable (0: not known yet); a refresh
	// forgets those around each change it sees. A world has few distinct rules, so each is kept
	// once: 2 bytes a tile rather than the 24 of the rules themselves.
	std::vector<uint16_t> m_ruleIndex;
	std::vector<TileRules> m_ruleTable; // entry 0 unused
	std::vector<uint16_t> m_ruleSlots;  // open addressing over m_ruleTable's numbers, 0 empty
	// Before the changes of this refresh, by tile index; not valid: to be computed from the snapshot
	std::vector<std::pair<size_t, TileRules>> m_oldRules;
	TileRules* findOldRules(size_t index);
	// Working lists of a refresh, kept so that a refresh allocates nothing once warm
	std::vector<Point> m_changed, m_snapshotChanges, m_before, m_after, m_removed, m_inside, m_exits;
	std::vector<std::pair<Point, Point>> m_lost, m_hops;
	std::vector<uint32_t> m_searchMark;
	uint32_t m_searchStamp = 0;
	std::vector<Point> m_searchQueue;
	std::vector<Point> m_searchMoves;
	std::vector<std::pair<uint64_t, uint64_t>> m_moveCache; // code -> allowed rows
	std::vector<std::pair<Point, TileRules>> m_touched;
	std::vector<size_t> m_recheck;
};
