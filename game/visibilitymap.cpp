/*
 * Keeps one visibility byte per tile and mirrors the bytes into a one-channel texture. reveal
 * raises bytes around a tile, while fill and load overwrite them all. Every change widens a dirty
 * row range, and upload sends only those rows. The first getTexture instead builds the texture
 * from every byte and empties the range. bindMask hands the texture to the compositor's first pass
 * and copies it into a shared buffer name, which the destructor blanks if it still shows this
 * texture.
 */
#include "game/visibilitymap.h"

#include "base/src/log.h"
#include "base/src/texture.h"
#include "game/tilemap.h"
#include "src/scene/compositor.h"
#include "src/scene/compositorbuffers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// The dirty range starts at every row, so nothing is lost before the texture exists.
VisibilityMap::VisibilityMap(TileGrid* grid)
    : m_grid(grid), m_width(grid ? grid->getWidth() : 0), m_height(grid ? grid->getHeight() : 0),
      m_bytes((size_t)m_width * m_height, 0), m_dirtyMin(0), m_dirtyMax(m_height - 1), m_texture(nullptr),
      m_textureFilled(false), m_uploadedRows(0) {}

VisibilityMap::~VisibilityMap() {
	if(m_texture) {
		// The buffer name must not keep showing a texture that is about to go
		base::Texture* shown = scene::CompositorBufferRegistry::getInstance()->getTexture(MASK_BUFFER, 0);
		if(shown->getID() == m_texture->getID()) *shown = base::Texture();
		m_texture->destroy();
	}
	delete m_texture;
}

// Only widens the range; upload empties it by setting min above max.
void VisibilityMap::markRows(int first, int last) {
	m_dirtyMin = std::min(m_dirtyMin, first);
	m_dirtyMax = std::max(m_dirtyMax, last);
}

void VisibilityMap::reveal(const Point& tile, float radius) {
	// A radius that is zero, negative or NaN fails the test; maps under 3x3 have no inner tiles.
	if(!(radius > 0) || m_width < 3 || m_height < 3) return;
	const double r = radius;
	// Clamped in double precision first so that a far-off tile cannot overflow the int
	auto bound = [](double v, int lo, int hi) {
		return (int)std::max((double)lo, std::min((double)hi, std::floor(v)));
	};
	// Bounds stay inside 1..size-2, so reveal never writes the outermost rows and columns.
	const int x0 = bound(tile.x + 0.5 - r, 1, INT_MAX), x1 = bound(tile.x + 0.5 + r, INT_MIN, m_width - 2);
	const int y0 = bound(tile.y + 0.5 - r, 1, INT_MAX), y1 = bound(tile.y + 0.5 + r, INT_MIN, m_height - 2);
	int changedMin = INT_MAX, changedMax = INT_MIN;
	for(int x = x0; x <= x1; ++x)
		for(int y = y0; y <= y1; ++y) {
			const float dx = (float)x - (float)tile.x, dy = (float)y - (float)tile.y;
			const float d = std::sqrt(dx * dx + dy * dy);
			// Fades over the edge: with radius 2, d = 1.8 gives e = 0.4 and value 102, while d ≤
			// 1.5 gives 255.
			const float e = radius * (radius - d);
			const int value = e < 0 ? 0 : e > 1 ? 255 : (int)(255 * e);
			uint8_t& byte = m_bytes[x + (size_t)y * m_width];
			// Bytes only rise, so overlapping reveals keep the brightest value.
			if(value > byte) {
				byte = (uint8_t)value;
				changedMin = std::min(changedMin, y);
				changedMax = std::max(changedMax, y);
			}
		}
	if(changedMin <= changedMax) markRows(changedMin, changedMax);
}

void VisibilityMap::fill(bool visible) {
	std::fill(m_bytes.begin(), m_bytes.end(), visible ? 255 : 0);
	markRows(0, m_height - 1);
}

bool VisibilityMap::load(size_t n, const uint8_t* bytes) {
	// Only data of exactly width × height bytes is accepted.
	if(n != m_bytes.size() || !bytes) {
		logPrint("Error: Visibility data of %zu tiles does not fit a %dx%d map\n", n, m_width, m_height);
		return false;
	}
	memcpy(m_bytes.data(), bytes, n);
	markRows(0, m_height - 1);
	return true;
}

bool VisibilityMap::isVisible(const Point& tile) const {
	// The unsigned casts turn negative coordinates into huge values, so one comparison rejects
	// both sides.
	return (unsigned)tile.x < (unsigned)m_width && (unsigned)tile.y < (unsigned)m_height &&
	       m_bytes[tile.x + (size_t)tile.y * m_width] != 0;
}

int VisibilityMap::getValue(int x, int y) const {
	return (unsigned)x < (unsigned)m_width && (unsigned)y < (unsigned)m_height ? m_bytes[x + (size_t)y * m_width] : 0;
}

base::Texture* VisibilityMap::getTexture() {
	if(!m_texture && m_width > 0 && m_height > 0) {
		m_texture = new base::Texture(base::Texture::create2D(m_width, m_height, R8, m_bytes.data(), false));
		// Outside the grid is hidden, and the shader samples one texel per tile
		m_texture->setWrap(1);
		m_textureFilled = true;
		m_uploadedRows += m_height;
		m_dirtyMin = INT_MAX;
		m_dirtyMax = INT_MIN;
	}
	return m_texture;
}

void VisibilityMap::upload() {
	if(!isDirty()) return;
	// Without a filled texture, getTexture uploads every byte and empties the range itself.
	if(!m_texture || !m_textureFilled) {
		getTexture();
		return;
	}
	// Clamped because fill and load mark all rows even on an empty map.
	const int first = std::max(m_dirtyMin, 0), last = std::min(m_dirtyMax, m_height - 1);
	if(first <= last) {
		m_texture->setSubData(0, first, m_width, last - first + 1, R8, m_bytes.data() + (size_t)first * m_width, 0);
		m_uploadedRows += last - first + 1;
	}
	m_dirtyMin = INT_MAX;
	m_dirtyMax = INT_MIN;
}

bool VisibilityMap::bindMask(scene::Compositor* compositor) {
	scene::CompositorPassQuad* quad =
	    compositor ? dynamic_cast<scene::CompositorPassQuad*>(compositor->getPass(0)) : nullptr;
	if(!quad) {
		logPrint("Error: The visibility compositor has no quad pass to take the mask\n");
		return false;
	}
	base::Texture* texture = getTexture();
	// A null texture from an empty map is passed on, but the buffer name is left unchanged.
	quad->setTexture("mask", texture, true);
	// The world's materials sample the same texture through the buffer name
	if(texture) *scene::CompositorBufferRegistry::getInstance()->getTexture(MASK_BUFFER, 0) = *texture;
	return true;
}
