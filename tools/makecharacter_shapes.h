// Low-poly building blocks for the game's models: flat-shaded boxes and lumps whose faces
// take one colour cell of a shared palette texture, rigidly skinned to one bone when the
// mesh is skinned, and the palette images themselves (diffuse, flat normal map, info map).
#pragma once

#include "tools/modelwriter.h"

#include <string>

namespace tools {

// Palette cells: 8 x 8 cells of flat colour; a face samples the centre of its cell
enum PaletteColour {
	SKIN,
	SKIN_SHADE,
	BEARD,
	HELMET,
	LAMP,
	SHIRT,
	OVERALLS,
	TROUSERS,
	BOOTS,
	GLOVES,
	EYES,
	WOOD,
	WOOD_DARK,
	IRON,
	IRON_DARK,
	GOLD,
	GOLD_DARK,
	STEEL,
	CANVAS,
	CANVAS_DARK,
	LEATHER,
	ROPE,
	CRYSTAL,
	STRAP,
	PALETTE_COLOURS
};

// Texture coordinates of the centre of a palette cell
vec2 paletteCell(int colour);

// Writes <base>.png, <base>_n.png and <base>_i.png; false when a file cannot be written
bool writePalette(const std::string& base);

// A box of 24 vertices (flat faces) turned by rotation about its centre. With a skinned mesh
// (weightsPerVertex > 0) every vertex follows skin group `group` alone.
void addBox(MeshData& mesh, const vec3& centre, const vec3& half, int colour, int group = 0,
            const Quaternion& rotation = Quaternion());

// A box whose bottom face is narrower than its top by `taper` on each side in x and z
void addTaperedBox(MeshData& mesh, const vec3& centre, const vec3& half, float taper, int colour, int group = 0);

// An irregular flat-shaded lump (a nugget or a rock) of radius about `radius`, its lowest
// point at centre.y - radius * squash; `seed` picks the shape
void addLump(MeshData& mesh, const vec3& centre, float radius, float squash, int colour, unsigned seed);

} // namespace tools
