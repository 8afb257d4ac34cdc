// How far the player has explored the world: one byte per tile (index x + y * width), 0 hidden,
// 1 to 254 partly and 255 fully seen. The bytes are also an R8 texture, one texel per tile,
// that the compositor's "visibility" pass samples as its "mask" and that the world's materials
// sample through the compositor buffer name MASK_BUFFER. The border rows and columns
// of the grid are never revealed. Only the rows that changed since the last upload are sent.
#pragma once

#include "base/src/math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TileGrid;
namespace base {
class Texture;
}
namespace scene {
class Compositor;
}

class VisibilityMap {
public:
	explicit VisibilityMap(TileGrid* grid);
	~VisibilityMap();
	VisibilityMap(const VisibilityMap&) = delete;
	VisibilityMap& operator=(const VisibilityMap&) = delete;

	// Raises the bytes within radius of the tile: 255 inside radius - 1 / radius, fading to
	// 0 at the radius. Bytes never fall here.
	void reveal(const Point& tile, float radius);
	// Every byte 255 or 0
	void fill(bool visible);
	// Copies the bytes of a saved game; false (nothing changed) unless n is width * height
	bool load(size_t n, const uint8_t* bytes);
	const uint8_t* getData() const { return m_bytes.data(); }
	size_t getSize() const { return m_bytes.size(); }

	// Inside the grid and not 0
	bool isVisible(const Point& tile) const;
	int getValue(int x, int y) const;

	// Sends the rows changed since the last upload to the texture; needs a GL context
	void upload();
	// The mask texture, made on first use; needs a GL context
	base::Texture* getTexture();
	// The buffer name under which bindMask shows the mask to every material
	static constexpr const char* MASK_BUFFER = "visibility";

	// Gives the mask to pass 0 of the compositor, which must be a quad pass, and shows it
	// under MASK_BUFFER; false (with an error, nothing shown) when the compositor is missing
	// or its pass 0 is something else
	bool bindMask(scene::Compositor* compositor);

	bool isDirty() const { return m_dirtyMin <= m_dirtyMax; }
	// Rows sent by the uploads so far, for the tests and benchmarks
	size_t getUploadedRows() const { return m_uploadedRows; }

private:
	void markRows(int first, int last);

	TileGrid* m_grid;
	int m_width;
	int m_height;
	std::vector<uint8_t> m_bytes;
	// Changed rows since the last upload; empty when min > max
	int m_dirtyMin;
	int m_dirtyMax;
	base::Texture* m_texture;
	bool m_textureFilled; // the texture holds every row once
	size_t m_uploadedRows;
};
