// The work orders one traversal map can reach, with the positions each can be worked from, kept
// between the workers' searches for orders. A worker's goals are the positions of the orders
// it may claim: those nobody holds, its own, and those it is more than the margin nearer to
// than their holder. Most orders are unclaimed, so each goal tile counts the orders it serves
// and how many of them are held; only a tile whose orders are all held is looked at more
// closely, and only when a search comes near it.
//
// The orders are brought up to date from the lists of changes that the order overlay, the
// traversal map and the tile grid keep, so a change costs what it touched; when a list no
// longer reaches back far enough everything is collected afresh. Claims are handed in by the
// world controller as they change. What the orders and their positions are is always what the
// overlay and the map give afresh (DigOverlay::collectReachableOrders and
// TraversalMap::getWorkPositions).
#pragma once

#include "base/src/math.h"
#include "game/traversal.h"

#include <cstdint>
#include <vector>

class Character;
class DigOverlay;
class TileGrid;
class World;

class OrderGoals : public GoalSet {
public:
	// The claims are the world's (World::getReservation, World::isCloserThanHolder)
	OrderGoals(const World* world, TraversalMap* map);
	OrderGoals(const OrderGoals&) = delete;
	OrderGoals& operator=(const OrderGoals&) = delete;

	// Brings the orders up to date with the overlay, the map and the tiles
	void update();
	// A claim on the tile changed (null: released)
	void setHolder(const Point& tile, const Character* holder);

	// The goals of one worker from now on, until the next call; the number of goals that
	// worker's list of positions holds (a position counted once per order it serves)
	size_t setWorker(const Character* worker, float margin);
	bool isGoal(const Point& p) const override;
	int64_t nearestSquared(const Point& p, Point& nearest) const override;

	// The orders in the overlay's order (chunk column, chunk row, then column and row), with
	// the positions of each in the map's order
	void getOrders(std::vector<Point>& orders, std::vector<uint32_t>& firstPosition,
	               std::vector<Point>& positions) const;
	size_t getOrderCount() const { return m_orders.size(); }
	// Updates that had to collect everything afresh
	size_t getRebuildCount() const { return m_rebuilds; }

private:
	struct Order {
		uint16_t offsets;  // bit i: tile + work offset i is a position
		int32_t held = -1; // index in m_held, or -1 when nobody holds it
	};
	struct Held {
		uint32_t index;
		Point tile;
		const Character* holder;
		int positions;
	};
	struct Goal {
		int32_t x, y;
		uint16_t orders; // orders it serves
		uint16_t held;   // of those, the ones somebody holds
		mutable uint32_t mark;
		mutable bool live;
	};

	void rebuild();
	// The order at the tile as the overlay and the map give it now
	void refresh(uint32_t index);
	void setOrder(uint32_t index, bool present, uint16_t offsets);
	void dropHeld(Order& o);
	void addGoals(const Point& tile, uint16_t offsets, int orders, int held);
	const Goal* findGoal(int x, int y) const;
	bool isLive(const Goal& g) const;
	bool takes(const Held& h) const;
	std::vector<Goal>& block(int x, int y) {
		return m_blocks[(size_t)(x >> BLOCK_BITS) + (size_t)(y >> BLOCK_BITS) * m_blocksPerRow];
	}

	static const int BLOCK_BITS = 3; // goals are kept in blocks of 8 x 8 tiles

	const World* m_world;
	TileGrid* m_grid;
	DigOverlay* m_overlay;
	TraversalMap* m_map;
	int m_width, m_height;
	int m_blocksPerRow, m_blockRows;
	std::vector<std::vector<Goal>> m_blocks;
	int m_wordsPerRow;
	std::vector<uint64_t> m_filled; // per row of blocks, a bit for each block that holds goals
	// The orders by tile index: open addressing with linear probing, at most half full
	class OrderTable {
	public:
		Order* find(uint32_t key);
		const Order* find(uint32_t key) const { return const_cast<OrderTable*>(this)->find(key); }
		// The key must not be in the table
		Order& insert(uint32_t key);
		void erase(uint32_t key);
		void clear();
		size_t size() const { return m_size; }
		template <class F>
		void forEach(const F& f) const {
			for(const Slot& s : m_slots)
				if(s.key != EMPTY) f(s.key, s.order);
		}

	private:
		static const uint32_t EMPTY = UINT32_MAX;
		struct Slot {
			uint32_t key;
			Order order;
		};
		size_t home(uint32_t key) const { return (size_t)((key * 0x9e3779b1u) >> m_shift); }
		void grow();
		std::vector<Slot> m_slots;
		size_t m_size = 0;
		int m_shift = 32;
	};

	OrderTable m_orders;
	std::vector<uint64_t> m_hasOrder; // a bit per tile: m_orders has it
	bool hasOrder(uint32_t index) const { return m_hasOrder[index >> 6] >> (index & 63) & 1; }
	std::vector<Held> m_held;
	size_t m_positions = 0; // over every order

	bool m_known = false; // the orders were collected at least once
	uint64_t m_overlaySeen = 0, m_mapSeen = 0, m_gridSeen = 0;

	const Character* m_worker = nullptr;
	float m_margin = 0;
	uint32_t m_mark = 0; // the current worker's liveness marks
	size_t m_rebuilds = 0;

	std::vector<uint32_t> m_dirty;
	std::vector<Rect> m_boxes;
	std::vector<Point> m_collected;
};
