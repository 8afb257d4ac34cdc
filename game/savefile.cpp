// Save files: the byte form of a saved game and its checks (namespace savefile), and the
// world controller's save and load on top of them.
#include "game/savefile.h"

#include "base/src/file.h"
#include "base/src/log.h"
#include "game/character.h"
#include "game/digoverlay.h"
#include "game/gameglobals.h"
#include "game/item.h"
#include "game/shop.h"
#include "game/tilemap.h"
#include "game/visibilitymap.h"
#include "game/world.h"
#include "script/names.h"
#include "script/variable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace savefile {

namespace {

	// Every file starts with these four bytes. decode compares them first, and a file of fewer
	// than four bytes that matches their start is reported as TRUNCATED rather than NOT_A_SAVE.
	const char MAGIC[4] = {'T', 'Q', 'M', '2'};
	// The magic takes 4 bytes, the camera and the chest 12 each (three floats), and gold, width
	// and height 4 each, so the fixed header is 40 bytes.
	constexpr size_t HEADER = 4 + 12 + 12 + 4 + 4 + 4;
	// Each item takes a type byte, a 12-byte position and a 16-byte quaternion, which is 29 bytes.
	constexpr size_t ITEM_BYTES = 1 + 12 + 16;
	// A worker takes a name length byte, a 12-byte position, 2 bytes of job flags, and one byte
	// each for tool, bag and gold: 18 bytes plus up to MAX_NAME name bytes.
	constexpr size_t WORKER_FIXED = 1 + 12 + 2 + 1 + 1 + 1; // without the name bytes

	// Appends little-endian values to a growing byte vector. No write can fail, so encode has no
	// error path.
	class Writer {
	public:
		void bytes(const void* data, size_t n) {
			const uint8_t* p = static_cast<const uint8_t*>(data);
			m_out.insert(m_out.end(), p, p + n);
		}
		void u8(uint8_t v) { m_out.push_back(v); }
		// Writes the low byte first, so 0x1234 becomes the bytes 34 12.
		void u16(uint16_t v) {
			u8((uint8_t)(v & 0xff));
			u8((uint8_t)(v >> 8));
		}
		void u32(uint32_t v) {
			for(int i = 0; i < 4; ++i) u8((uint8_t)(v >> (8 * i)));
		}
		// The float's bit pattern is copied unchanged, so NaN and infinities are written as they
		// are; decode's checks are what reject them.
		void f32(float f) {
			uint32_t v;
			memcpy(&v, &f, 4);
			u32(v);
		}
		void vector(const vec3& v) {
			f32(v.x);
			f32(v.y);
			f32(v.z);
		}
		// Writes a length byte and then the bytes, with no terminator. A 300-byte name is written
		// as 0xff followed by its first 255 bytes.
		void name(const std::string& s) {
			const size_t n = std::min(s.size(), MAX_NAME);
			u8((uint8_t)n);
			bytes(s.data(), n);
		}
		// Returns a reference so that encode can move the buffer out instead of copying it.
		std::vector<uint8_t>& result() { return m_out; }

	private:
		std::vector<uint8_t> m_out;
	};

	// Consumes a fixed span front to back. Each single read fails without advancing when fewer
	// bytes remain than it asks for. Chained reads such as vector can still stop part way.
	class Reader {
	public:
		Reader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
		size_t left() const { return m_left; }
		// memcpy is skipped for n of 0, so a zero-length read works even when out is null.
		bool bytes(void* out, size_t n) {
			if(n > m_left) return false;
			if(n) memcpy(out, m_data, n);
			m_data += n;
			m_left -= n;
			return true;
		}
		// Returns a pointer into the caller's buffer without copying it; the pointer is only
		// usable while that buffer lives. take(0) succeeds and returns the current position.
		const uint8_t* take(size_t n) {
			if(n > m_left) return nullptr;
			const uint8_t* p = m_data;
			m_data += n;
			m_left -= n;
			return p;
		}
		bool u8(uint8_t& v) { return bytes(&v, 1); }
		bool u16(uint16_t& v) {
			uint8_t b[2];
			if(!bytes(b, 2)) return false;
			// Assembles the value low byte first: the bytes 34 12 give 0x1234.
			v = (uint16_t)(b[0] | b[1] << 8);
			return true;
		}
		bool u32(uint32_t& v) {
			uint8_t b[4];
			if(!bytes(b, 4)) return false;
			v = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
			return true;
		}
		// Reinterprets the bits as two's complement, so the bytes ff ff ff ff read as -1. That is
		// how a negative gold field reaches decode's check.
		bool i32(int32_t& v) {
			uint32_t u;
			if(!u32(u)) return false;
			memcpy(&v, &u, 4);
			return true;
		}
		bool f32(float& f) {
			uint32_t u;
			if(!u32(u)) return false;
			memcpy(&f, &u, 4);
			return true;
		}
		bool vector(vec3& v) { return f32(v.x) && f32(v.y) && f32(v.z); }
		bool quaternion(Quaternion& q) { return f32(q.w) && f32(q.x) && f32(q.y) && f32(q.z); }
		// Reads a length byte and then that many bytes. A length of 0 gives an empty string and
		// succeeds.
		bool name(std::string& s) {
			uint8_t n;
			if(!u8(n)) return false;
			const uint8_t* p = take(n);
			if(!p) return false;
			s.assign(reinterpret_cast<const char*>(p), n);
			return true;
		}

	private:
		const uint8_t* m_data;
		size_t m_left;
	};

	bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

	// x must lie in [0, width) and y in [0, height); z is not checked. With width 64, x = 63.9
	// passes and x = 64.0 fails.
	bool onGrid(const vec3& v, int width, int height) {
		return finite(v) && v.x >= 0 && v.x < (float)width && v.y >= 0 && v.y < (float)height;
	}

	// An item's position is its model's origin, which may hang below the point it rests on (a
	// bag's by 1.2): one lying on the lowest floor has it under the grid's first row
	constexpr float MODEL_BELOW_GROUND = 2.0f;

	// Same as onGrid, except y may go down to -MODEL_BELOW_GROUND. For example, y = -1.2 passes.
	bool itemOnGrid(const vec3& v, int width, int height) {
		return finite(v) && v.x >= 0 && v.x < (float)width && v.y >= -MODEL_BELOW_GROUND && v.y < (float)height;
	}

	// Outside the grid counts as blocked. Inside, kind 1 is open and kinds 2 and 3 are blocked.
	bool blocked(const uint8_t* kinds, int width, int height, int x, int y) {
		if(x < 0 || y < 0 || x >= width || y >= height) return true;
		return kinds[x + (size_t)y * width] > 1;
	}

	// The first fault of the kind, type and order layers, or null
	const char* checkLayers(const SavedGame& g, int tileTypes) {
		// Assumes each layer holds width * height bytes. decode fills all four layers before
		// calling this.
		const int w = g.width, h = g.height;
		for(int y = 0; y < h; ++y)
			for(int x = 0; x < w; ++x) {
				const size_t i = x + (size_t)y * w;
				const uint8_t kind = g.kinds[i];
				// Kind 0 is rejected, so a short layer that encode padded with zeros fails here.
				if(kind < 1 || kind > 3) return "a tile kind is not 1 to 3";
				const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
				if(border && kind != 2) return "the border is not solid";
				if(kind == 3 && !isCorner(g.kinds.data(), w, h, x, y)) return "a slope is not at a corner";
				if(g.types[i] >= tileTypes) return "a tile type has no definition";
				const uint8_t order = g.orders[i];
				// Bits 0xe8 must be clear and the low three bits must be at most 4, while bit 0x10
				// is free. So 0x14 passes, but 0x05 and 0x08 fail.
				if((order & 0xe8) != 0 || (order & 7) > 4) return "an order byte is not valid";
				if(border && order != 0) return "an order lies on the border";
			}
		return nullptr;
	}

} // namespace

// Starts by requiring the tile to be inside, off the top and bottom rows, and blocked. The
// open-neighbour mask then uses left = 1, up (y - 1) = 2, right = 4 and down = 8. Only the four
// perpendicular pairs are accepted: 3, 6, 9 and 12. Straight-through pairs (5, 10) and three open
// sides (for example 7) fail. Columns 0 and width - 1 are allowed, but there the outside neighbour
// counts as blocked.
bool isCorner(const uint8_t* kinds, int width, int height, int x, int y) {
	if(x < 0 || y <= 0 || x >= width || y >= height - 1 || !blocked(kinds, width, height, x, y)) return false;
	const int open =
	    (blocked(kinds, width, height, x - 1, y) ? 0 : 1) | (blocked(kinds, width, height, x, y - 1) ? 0 : 2) |
	    (blocked(kinds, width, height, x + 1, y) ? 0 : 4) | (blocked(kinds, width, height, x, y + 1) ? 0 : 8);
	return open == 3 || open == 6 || open == 9 || open == 12;
}

// The tile layers plus every table at its maximum size. A non-positive size gives zero tiles. For
// a 10 by 10 grid this is 40 + 400 + 1 + 65280 + 2 + 65535 * 273 + 2 + 65535 * 29 = 19,857,295
// bytes.
size_t maxSize(int width, int height) {
	const size_t tiles = width > 0 && height > 0 ? (size_t)width * (size_t)height : 0;
	return HEADER + 4 * tiles + 1 + MAX_TYPES * (1 + MAX_NAME) + 2 + MAX_WORKERS * (WORKER_FIXED + MAX_NAME) + 2 +
	       MAX_ITEMS * ITEM_BYTES;
}

// Writes the fields in exactly the order decode reads them. When the grid size is not positive,
// tiles is 0 and no layer bytes are written.
std::vector<uint8_t> encode(const SavedGame& g) {
	Writer out;
	const size_t tiles = g.width > 0 && g.height > 0 ? (size_t)g.width * (size_t)g.height : 0;
	out.bytes(MAGIC, 4);
	out.vector(g.camera);
	out.vector(g.chest);
	// A negative gold would be written with its high bit set and then rejected by decode;
	// World::save clamps gold at 0 first.
	out.u32((uint32_t)g.gold);
	out.u32((uint32_t)g.width);
	out.u32((uint32_t)g.height);
	// The layers are written as kinds, types, visibility and then orders, which is the order
	// decode assigns them.
	for(const std::vector<uint8_t>* layer : {&g.kinds, &g.types, &g.visibility, &g.orders}) {
		// A layer of the wrong length is padded or cut so the file keeps its shape
		const size_t n = std::min(layer->size(), tiles);
		out.bytes(layer->data(), n);
		for(size_t i = n; i < tiles; ++i) out.u8(0);
	}
	// The table is capped at 255 so that its count fits one byte.
	const size_t types = std::min(g.typeNames.size(), MAX_TYPES);
	out.u8((uint8_t)types);
	for(size_t i = 0; i < types; ++i) out.name(g.typeNames[i]);
	// Any equipment index past the written table becomes 0, meaning none. With 3 types, a tool
	// index of 5 is written as 0.
	auto typeIndex = [&](uint8_t index) { return index <= types ? index : (uint8_t)0; };

	// Capped at 65535 so the count fits in u16; later workers are dropped.
	const size_t workers = std::min(g.workers.size(), MAX_WORKERS);
	out.u16((uint16_t)workers);
	for(size_t i = 0; i < workers; ++i) {
		const SavedWorker& w = g.workers[i];
		out.name(w.name);
		out.vector(w.position);
		out.u16(w.jobFlags);
		out.u8(typeIndex(w.tool));
		out.u8(typeIndex(w.bag));
		out.u8(w.gold);
	}
	// Items whose type is not in the table cannot be written
	std::vector<const SavedItem*> items;
	for(const SavedItem& item : g.items) {
		// Type 0 and types past the table are dropped, as is anything beyond MAX_ITEMS. The count
		// written next comes from this filtered list, so it matches the records that follow.
		if(item.type >= 1 && item.type <= types && items.size() < MAX_ITEMS) items.push_back(&item);
	}
	out.u16((uint16_t)items.size());
	for(const SavedItem* item : items) {
		out.u8(item->type);
		out.vector(item->position);
		out.f32(item->orientation.w);
		out.f32(item->orientation.x);
		out.f32(item->orientation.y);
		out.f32(item->orientation.z);
	}
	// Moves the buffer out of the writer rather than copying it.
	return std::move(out.result());
}

// Checks in file order: magic, header, scalar checks, the four layers, the type table, workers,
// items and finally trailing bytes. It returns at the first fault, leaving g filled up to that
// point.
Status decode(const uint8_t* data, size_t size, int tileTypes, SavedGame& g, std::string& problem) {
	// A null pointer is treated as an empty file, which the prefix test below reports as
	// TRUNCATED.
	if(!data) size = 0;
	if(size < 4 || memcmp(data, MAGIC, 4) != 0) {
		// "TQ" or an empty file counts as a cut-off save (TRUNCATED), while "XY" counts as
		// NOT_A_SAVE.
		const bool prefix = size < 4 && (size == 0 || memcmp(data, MAGIC, size) == 0);
		problem = prefix ? "shorter than its header" : "not a save file";
		return prefix ? TRUNCATED : NOT_A_SAVE;
	}
	Reader in(data + 4, size - 4);
	// The header fields are all read before any of them is checked, so the DAMAGED status below
	// always comes with camera, width and height set.
	if(!in.vector(g.camera) || !in.vector(g.chest) || !in.i32(g.gold) || !in.i32(g.width) || !in.i32(g.height)) {
		problem = "shorter than its header";
		return TRUNCATED;
	}
	// Returns the status so that each check can be written as return damaged(...).
	auto damaged = [&](const char* what) {
		problem = what;
		return DAMAGED;
	};
	// Both dimensions must be positive before they are multiplied.
	if(g.width < 1 || g.height < 1) return damaged("the map size is not positive");
	if(!finite(g.camera)) return damaged("the camera position is not a number");
	if(g.gold < 0) return damaged("the chest's gold is negative");
	const size_t tiles = (size_t)g.width * (size_t)g.height;
	// The division detects a product that wrapped around. Comparing tiles with left / 4 avoids
	// computing 4 * tiles, which could overflow. Passing this test guarantees that all four take
	// calls below succeed; a 1000 by 1000 grid needs 4,000,000 bytes after the header.
	if(tiles / (size_t)g.width != (size_t)g.height || tiles > in.left() / 4)
		return damaged("the tile layers are cut short");
	if(!onGrid(g.chest, g.width, g.height)) return damaged("the chest is not on the map");
	std::vector<uint8_t>* layers[] = {&g.kinds, &g.types, &g.visibility, &g.orders};
	for(std::vector<uint8_t>* layer : layers) {
		// Cannot return null, because of the length check above.
		const uint8_t* p = in.take(tiles);
		layer->assign(p, p + tiles);
	}
	// At least 1, so tile type 0 is accepted even when no tilesets exist.
	if(const char* fault = checkLayers(g, std::max(1, tileTypes))) return damaged(fault);

	uint8_t types;
	if(!in.u8(types)) return damaged("the item type table is missing");
	g.typeNames.resize(types);
	for(std::string& name : g.typeNames) {
		if(!in.name(name)) return damaged("an item type name is cut short");
		// An empty name or one containing a NUL byte is rejected.
		if(name.empty() || name.find('\0') != std::string::npos) return damaged("an item type name is not valid");
	}
	uint16_t workers;
	if(!in.u16(workers)) return damaged("the worker count is missing");
	// Sized from the file's count (up to 65535). A count larger than the data fails on a later
	// read.
	g.workers.resize(workers);
	for(SavedWorker& w : g.workers) {
		if(!in.name(w.name) || !in.vector(w.position) || !in.u16(w.jobFlags) || !in.u8(w.tool) || !in.u8(w.bag) ||
		   !in.u8(w.gold))
			return damaged("a worker is cut short");
		if(w.name.find('\0') != std::string::npos) return damaged("a worker's name is not valid");
		if(!onGrid(w.position, g.width, g.height)) return damaged("a worker is not on the map");
		// 0 means no item, and indices up to the table size are allowed.
		if(w.tool > types || w.bag > types) return damaged("a worker's equipment has no item type");
	}
	uint16_t items;
	if(!in.u16(items)) return damaged("the item count is missing");
	// All item bytes are checked up front, so the unchecked reads in the loop below cannot fail.
	// 65535 * 29 cannot overflow.
	if((size_t)items * ITEM_BYTES > in.left()) return damaged("the items are cut short");
	g.items.resize(items);
	for(SavedItem& item : g.items) {
		in.u8(item.type);
		in.vector(item.position);
		in.quaternion(item.orientation);
		// Unlike worker equipment, an item's type may not be 0.
		if(item.type < 1 || item.type > types) return damaged("an item has no item type");
		if(!itemOnGrid(item.position, g.width, g.height)) return damaged("an item is not on the map");
		const Quaternion& q = item.orientation;
		const float norm = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
		// The squared length must be finite and not near zero, but it need not be 1. (0,0,0,0) is
		// rejected and (2,0,0,0) is accepted; load scales the latter.
		if(!std::isfinite(norm) || norm < 1e-6f) return damaged("an item's orientation is not a rotation");
	}
	// The counts must use up the file exactly, so any extra byte makes it DAMAGED.
	if(in.left() != 0) return damaged("there are bytes after the items");
	return VALID;
}

} // namespace savefile

// ---------------------------------------------------------------------------------------------
// The world controller's save and load

namespace {

// The name id behind an object's definition; false when it has none
bool typeId(const Object* object, unsigned& id) {
	if(!object) return false;
	// Reads the id from the object's data; an invalid variable means the object has no type.
	const script::Variable& value = object->getData().getPath("data.id");
	if(!value.isValid()) return false;
	id = value.getUInt();
	return true;
}

// Non-finite components become 0. x and y are then clamped to [0, the largest float below width or
// height], so the result always passes onGrid. With width 64, x = 70 becomes 63.999996. z is kept
// unless it is not finite.
vec3 clampToGrid(const vec3& p, int width, int height) {
	const float x = std::isfinite(p.x) ? p.x : 0, y = std::isfinite(p.y) ? p.y : 0;
	const float z = std::isfinite(p.z) ? p.z : 0;
	return vec3(std::min(std::max(x, 0.0f), std::nextafter((float)width, 0.0f)),
	            std::min(std::max(y, 0.0f), std::nextafter((float)height, 0.0f)), z);
}

// At most limit + 1 bytes of the file; tooLong when there were more. False when it could not
// be read, with the reason in problem, which stays empty when no file has that name.
bool readWhole(const char* path, size_t limit, std::vector<uint8_t>& bytes, bool& tooLong, std::string& problem) {
	// Reads 64 KiB chunks and stops after the chunk that takes the total past limit.
	tooLong = false;
	// Only a regular file is opened: a named pipe would wait for a writer for ever
	FILE* file = base::openRegularFile(path, "rb", &problem);
	if(!file) return false;
	uint8_t buffer[65536];
	size_t n;
	while((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
		bytes.insert(bytes.end(), buffer, buffer + n);
		if(bytes.size() > limit) {
			tooLong = true;
			break;
		}
	}
	// errno is saved before fclose can change it. EIO stands in when the stream reports an error
	// but errno is 0.
	const int error = errno;
	const bool failed = ferror(file) != 0;
	if(failed) problem = strerror(error ? error : EIO);
	fclose(file);
	// Returns true even when tooLong is set; the caller checks tooLong separately.
	return !failed;
}

} // namespace

// Gathers the running world into a SavedGame, encodes it, decodes the bytes as a check and only
// then replaces the file. Any failure before replaceFile leaves the old file untouched.
bool World::save(const char* path, const vec3& camera) {
	SavedGame g;
	const int w = m_grid->getWidth(), h = m_grid->getHeight();
	const size_t tiles = (size_t)w * (size_t)h;
	if(m_grid->isWriting()) {
		logPrint("Error: Cannot save %s while the world is being generated\n", path);
		return false;
	}
	g.camera = camera;
	// The chest is clamped so that decode's onGrid check passes. Without a shop it is saved at the
	// origin.
	g.chest = m_shop ? clampToGrid(m_shop->getPosition(), w, h) : vec3(0, 0, 0);
	// Clamped so that decode's check against negative gold passes.
	g.gold = m_shop ? std::max(0, m_shop->getGold()) : 0;
	g.width = w;
	g.height = h;
	g.kinds.assign(m_grid->getKindData(), m_grid->getKindData() + tiles);
	g.types.assign(m_grid->getTypeData(), m_grid->getTypeData() + tiles);
	// The visibility layer is copied only when it covers exactly the grid; otherwise it is saved
	// as zeros. The same holds for the order layer below, and zero order bytes pass the order
	// check.
	if(m_visibility && m_visibility->getSize() == tiles)
		g.visibility.assign(m_visibility->getData(), m_visibility->getData() + tiles);
	else
		g.visibility.assign(tiles, 0);
	if(m_overlay && m_overlay->getSize() == tiles)
		g.orders.assign(m_overlay->getData(), m_overlay->getData() + tiles);
	else
		g.orders.assign(tiles, 0);

	// Item types are numbered in order of first use: gold items, equipment, then each
	// worker's tool and bag. Types past what the table holds are left out.
	std::map<unsigned, uint8_t> index;
	// Returns 0 for objects with no id, ids with no name, or a full table. Otherwise it returns
	// the cached index or appends the name and returns the new 1-based index. For example, the
	// first gold item's type gets 1 and the next new type gets 2.
	auto number = [&](const Object* object) -> uint8_t {
		unsigned id;
		if(!typeId(object, id)) return 0;
		auto found = index.find(id);
		if(found != index.end()) return found->second;
		const char* name = script::idToName(id);
		if(!name || !name[0] || g.typeNames.size() >= savefile::MAX_TYPES) return 0;
		g.typeNames.push_back(std::string(name).substr(0, savefile::MAX_NAME));
		return index[id] = (uint8_t)g.typeNames.size();
	};
	// The saved item list has equipment before gold, while the numbering below visits gold first.
	// The two orders are independent.
	std::vector<const Item*> lying;
	for(const Item* item : m_equipmentItems) lying.push_back(item);
	for(const Item* item : m_goldItems) lying.push_back(item);
	for(const Item* item : m_goldItems) number(item);
	for(const Item* item : m_equipmentItems) number(item);
	for(const Character* c : m_characters) {
		number(c->getTool());
		number(c->getBag());
	}

	// Counts workers past MAX_WORKERS and items left out further down.
	int skipped = 0;
	for(const Character* c : m_characters) {
		if(g.workers.size() >= savefile::MAX_WORKERS) {
			++skipped;
			continue;
		}
		SavedWorker worker;
		worker.name = std::string(c->getName()).substr(0, savefile::MAX_NAME);
		worker.position = clampToGrid(c->getPosition(), w, h);
		worker.jobFlags = (uint16_t)c->getJobFlags();
		// A worker without a tool or bag saves 0 for that slot.
		worker.tool = c->getTool() ? number(c->getTool()) : 0;
		worker.bag = c->getBag() ? number(c->getBag()) : 0;
		// Clamped to 0..255 so it fits its byte.
		worker.gold = (uint8_t)std::min(std::max(c->getCarriedGold(), 0), savefile::MAX_CARRIED_GOLD);
		g.workers.push_back(worker);
	}
	for(const Item* item : lying) {
		const uint8_t type = number(item);
		const vec3& p = item->getPosition();
		const vec3 ground = p - item->getModelOffset();
		// The item's resting point must survive clamping unchanged. A ground point at x = -0.5
		// clamps to 0 and the item is skipped, and a NaN point clamps to 0 and is skipped too. The
		// y test mirrors decode's itemOnGrid.
		if(!type || g.items.size() >= savefile::MAX_ITEMS || clampToGrid(ground, w, h) != ground ||
		   p.y < -savefile::MODEL_BELOW_GROUND) {
			++skipped;
			continue;
		}
		SavedItem saved;
		saved.type = type;
		// The model position is stored, not the ground point.
		saved.position = p;
		saved.orientation = item->getOrientation();
		g.items.push_back(saved);
	}
	if(skipped) logPrint("Warning: %d workers and items did not fit %s\n", skipped, path);

	const std::vector<uint8_t> bytes = savefile::encode(g);
	// A file the reader would refuse must never replace one it accepts
	SavedGame check;
	std::string problem;
	// Decoding with the grid's own tileset count catches, for example, a tile type past that
	// count. In that case no file is written.
	if(savefile::decode(bytes.data(), bytes.size(), std::max(1, m_grid->getTilesetCount()), check, problem) !=
	   savefile::VALID) {
		logPrint("Error: The game was not saved to %s: %s\n", path, problem.c_str());
		return false;
	}
	if(!base::replaceFile(path, bytes.data(), bytes.size(), &problem)) {
		logPrint("Error: Could not save %s: %s\n", path, problem.c_str());
		return false;
	}
	logPrint("Saved %s\n", path);
	return true;
}

// Reads the file within maxSize for the current grid, decodes and checks it, and only then clears
// the world and rebuilds it from the file. Every return false comes before clear(), so a refused
// file changes nothing except, after a decoded header, the camera.
bool World::load(const char* path, vec3& camera) {
	const int w = m_grid->getWidth(), h = m_grid->getHeight();
	std::vector<uint8_t> bytes;
	bool tooLong = false;
	std::string problem;
	if(!readWhole(path, savefile::maxSize(w, h), bytes, tooLong, problem)) {
		// No file of that name is no fault: there is simply no game saved yet
		if(!problem.empty()) logPrint("Error: Cannot read save file %s (%s)\n", path, problem.c_str());
		return false;
	}
	if(tooLong) {
		logPrint("Error: Save file %s is damaged (longer than any save)\n", path);
		return false;
	}
	SavedGame g;
	const savefile::Status status =
	    savefile::decode(bytes.data(), bytes.size(), std::max(1, m_grid->getTilesetCount()), g, problem);
	if(status == savefile::NOT_A_SAVE) {
		logPrint("Error: Invalid save file %s\n", path);
		return false;
	}
	if(status == savefile::TRUNCATED) {
		logPrint("Error: Save file %s is damaged (%s)\n", path, problem.c_str());
		return false;
	}
	// Set from any file whose header was read, including ones refused below.
	camera = g.camera;
	// Tested before the DAMAGED status, so a save of another map size is reported as that rather
	// than as damage.
	if(g.width != w || g.height != h) {
		logPrint("Error: Saved game %s has a different map size\n", path);
		return false;
	}
	if(status != savefile::VALID) {
		logPrint("Error: Save file %s is damaged (%s)\n", path, problem.c_str());
		return false;
	}
	if(m_grid->isWriting()) {
		logPrint("Error: Cannot load %s while the world is being generated\n", path);
		return false;
	}

	// Everything is checked: from here on the file's world replaces the running one
	clear();
	const size_t tiles = (size_t)w * (size_t)h;
	if(m_shop) {
		m_shop->setPosition(g.chest);
		m_shop->setGold(g.gold);
	}
	m_grid->load(tiles, g.kinds.data(), g.types.data());
	if(m_visibility) m_visibility->load(tiles, g.visibility.data());
	if(m_overlay) m_overlay->load(tiles, g.orders.data());
	// Each tile whose order kind is ORDER_EXPLORE gets a marker. With w = 64, tile index 130
	// becomes the point (2, 2).
	for(size_t i = 0; i < tiles; ++i) {
		if((g.orders[i] & DigOverlay::ORDER_KIND_MASK) == DigOverlay::ORDER_EXPLORE)
			m_markers.push_back(Point((int)(i % w), (int)(i / w)));
	}

	// Entry 0 stands for none. A name without a definition makes no item, and asking for it
	// must not leave an empty definition of that name behind.
	std::vector<unsigned> ids(1, 0);
	for(const std::string& name : g.typeNames) ids.push_back(script::nameToId(name.c_str()));
	const script::Variable& definitions = GameGlobals::variables.getChild("items");
	// Returns null for type 0 and for names with no item definition.
	auto make = [&](uint8_t type) -> Item* {
		if(!type || !definitions.getChild(ids[type]).isValid()) return nullptr;
		return spawnItem(ids[type]);
	};
	scene::SceneNode* parent = m_grid->getParent();
	for(const SavedWorker& saved : g.workers) {
		Character* c = new Character();
		c->setPosition(saved.position);
		c->setTileGrid(m_grid);
		c->setWorld(this);
		c->setName(saved.name.c_str());
		c->setJobFlags(saved.jobFlags);
		c->setCarriedGold(saved.gold);
		// Each item goes into the slot of its own type, whichever index named it; only an item
		// that is no equipment at all has no place on a worker
		const uint8_t types[2] = {saved.tool, saved.bag};
		// Slot 0 is the tool and slot 1 the bag. equip is called for both, with null when the slot
		// stays empty or the item was refused.
		for(int s = 0; s < 2; ++s) {
			Item* item = make(types[s]);
			if(item && item->getType() != Item::TOOL && item->getType() != Item::BAG) {
				// types[s] is at least 1 here, because make returned an item, so the index is
				// valid.
				logPrint("Warning: %s of %s is no %s\n", g.typeNames[types[s] - 1].c_str(), saved.name.c_str(),
				         s ? "bag" : "tool");
				delete item;
				item = nullptr;
			}
			c->equip(item);
		}
		activate(c);
		if(parent) parent->addChild(c);
	}
	for(const SavedItem& saved : g.items) {
		Item* item = make(saved.type);
		if(!item) {
			// decode guarantees that saved.type is at least 1, so the lookup is valid.
			logPrint("Error: Invalid item %s at (%d,%d)\n", g.typeNames[saved.type - 1].c_str(), (int)saved.position.x,
			         (int)saved.position.y);
			continue;
		}
		// A rotation as written is kept bit for bit; only one that is no unit quaternion is scaled
		Quaternion q = saved.orientation;
		// length is never near zero, because decode rejected a squared norm below 1e-6. A length
		// of 2 is divided out, while 1.0005 is within tolerance and kept as it is.
		const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
		if(std::fabs(length - 1.0f) > 1e-3f) q = Quaternion(q.w / length, q.x / length, q.y / length, q.z / length);
		item->setPosition(saved.position);
		item->setOrientation(q);
		item->setTileGrid(m_grid);
		if(parent) parent->addChild(item);
		addItem(item);
	}
	// Refreshes the whole grid after every layer and object is in place.
	refreshArea(Rect(0, 0, w, h));
	return true;
}
