// A worker: an animated object standing in the tile world that wears at most one tool and one
// bag, carries gold and runs a job state machine. Each step it checks its support, follows its
// path or swings its pick, or else chooses its next job (character_job.cpp); path following
// and digging are in character_move.cpp. The world controller creates and deletes workers.
#pragma once

#include "game/object.h"
#include "src/model/animation.h"

#include <vector>

class Item;
class TraversalMap;
class World;

class Character : public Object {
public:
	enum JobState { IDLE = 0, DIGGING = 1, EXPLORING = 2, FETCHING = 3, DELIVERING = 4 };
	enum JobFlag { JOB_DIG = 1, JOB_HAUL = 2, JOB_FIGHT = 4, JOB_EXPLORE = 8 };

	Character();
	~Character() override;

	// Registers with the controller, records the tile and takes a traversal map
	void setWorld(World* world);
	World* getWorld() const { return m_world; }
	void setTraversalMap(TraversalMap* map) { m_traversalMap = map; }
	TraversalMap* getTraversalMap() const { return m_traversalMap; }

	// The action that plays, or the invalid id when none does
	base::bmodel::AnimationId getCurrentAnimation() const;

	// A tool or bag goes into its slot; the item it replaces is dropped on the worker's tile
	void equip(Item* item);
	// Unequips and drops the item one unit above the worker; a bag leaves one gold carried
	Item* drop(Item* item);
	// Moves the tool to the bone it is drawn on
	void updateProps();
	// A worker well outside the view takes no part in a pass (neither it nor its equipment is
	// drawn, nor is it posed); one that is drawn gets its tool placed first where the last step
	// left it. The step only notes that the tool is to be placed: nothing else looks at it.
	bool prepareDraw(const base::Camera* view) override;

	bool hitTest(const Ray& ray, float& distance, vec3& point) const override;
	void update(float dt) override;

	unsigned getJobFlags() const { return m_jobFlags; }
	void setJobFlags(unsigned flags);
	int getJobState() const { return m_jobState; }
	// The tile recorded while no action plays
	Point getTile() const override { return m_tile; }
	const Point& getJobTile() const { return m_jobTile; }
	Item* getTarget() const { return m_target; }
	Item* getTool() const { return m_tool; }
	Item* getBag() const { return m_bag; }
	int getCarriedGold() const { return m_carriedGold; }
	void setCarriedGold(int gold) { m_carriedGold = gold; }
	bool isFalling() const { return m_falling; }
	bool hasPathStep() const { return m_pathIndex < m_path.size(); }
	const std::vector<Point>& getPath() const { return m_path; }
	unsigned getPathIndex() const { return m_pathIndex; }
	int getSwingCount() const { return m_swingCount; }
	int getToolDrawBone() const { return m_toolDrawBone; }

	// Job choice (character_job.cpp): 1 when a job started or goes on
	int think();
	// 0 none, 1 workable from here, 2 a path towards an order was set
	int findDigOrder();
	void cancelJob();

	// Work (character_move.cpp)
	int followPath();
	int digWork();

private:
	// Whether the worker may pick up one more gold
	bool canCarryMore() const;
	void startFalling();
	void playAction(const char* name, int endMode);
	void face(bool positiveX);
	bool pickUpTarget();
	bool fetchEquipment();
	bool haul();
	bool takeExploreMarker();
	void finishExploring();
	void endPath();
	void placeTool(int bone);

	World* m_world = nullptr;
	TraversalMap* m_traversalMap = nullptr;
	std::vector<Point> m_path;
	unsigned m_pathIndex = 0;
	Point m_tile;
	Point m_jobTile;
	Item* m_target = nullptr;
	int m_jobState = IDLE;
	int m_swingCount = 0;
	bool m_falling = false;
	Point m_lastRevealed;
	unsigned m_audioObject = 0;
	int m_bagBone = -1;
	int m_toolBone = -1;
	int m_toolDrawBone = -1;
	Item* m_tool = nullptr;
	Item* m_bag = nullptr;
	int m_carriedGold = 0;
	unsigned m_jobFlags = 15;
	// The tool waits to be placed on this bone, as the last step posed it
	bool m_toolPending = false;
	int m_pendingToolBone = -1;
};

// The path-search log: ticks now, and the line for a search that found a path
uint64_t pathTimer();
void logPathFound(const char* label, const std::vector<Point>& path, const std::vector<Point>& goals, int goalIndex,
                  uint64_t startTicks);
void logPathFound(const char* label, const std::vector<Point>& path, const Point& goal, size_t goalCount,
                  uint64_t startTicks);
