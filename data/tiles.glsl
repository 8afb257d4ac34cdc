#version 130
// Tile chunks: the atlas holds one column per tile type (4 columns), the rock face in its
// upper half and the walls in its lower half. The type arrives as the extra per-vertex float.
uniform mat4 transform;
uniform sampler2D atlas;
// The visibility map (the buffer "visibility", one texel per tile) hides what the player has
// not explored: the surface's own tile blends it towards "hidden". Without a mask all is seen.
uniform mat4 model;
uniform sampler2D mask;
uniform vec4 hidden;
// A compact chunk (custom.x 1) gives each vertex as one number: its place in the piece table
// (the buffer "tilepieces": three texels a vertex, 256 vertices a row) in the low 16 bits and
// its tile's column and row in the chunk in the next two bytes. The table holds the position
// and normal x, normal y and z and the texture coordinates, and the tile type.
uniform vec4 custom;
uniform sampler2D pieces;
#pragma vertex_shader
in vec4 vertex;
in vec3 normal;
in vec2 texCoord;
in float weights;
in int indices;
out vec2 uv;
out float shade;
flat out float column;
out vec2 world;
void main() {
	vec4 position = vertex;
	vec3 surface = normal;
	vec2 coordinates = texCoord;
	float type = weights;
	if(custom.x > 0.5) {
		int i = indices & 65535;
		ivec2 at = ivec2((i & 255) * 3, i >> 8);
		vec4 a = texelFetch(pieces, at, 0);
		vec4 b = texelFetch(pieces, at + ivec2(1, 0), 0);
		position = vec4(a.xyz + vec3(float((indices >> 16) & 255), float((indices >> 24) & 255), 0.0), 1.0);
		surface = vec3(a.w, b.xy);
		coordinates = b.zw;
		type = texelFetch(pieces, at + ivec2(2, 0), 0).x;
	}
	uv = coordinates;
	column = clamp(floor(type + 0.5), 0.0, 3.0);
	// Lit from the viewer: the front face and the back wall at full strength, side walls darker.
	// The grid's closing walls carry no normal.
	vec3 n = dot(surface, surface) > 0.25 ? normalize(surface) : vec3(0.0, 0.0, 1.0);
	shade = 0.6 + 0.4 * max(n.z, 0.0);
	world = (model * position).xy;
	gl_Position = transform * position;
}
#pragma fragment_shader
in vec2 uv;
in float shade;
flat in float column;
in vec2 world;
out vec4 buf0;
void main() {
	// Kept off the column's edges so that filtering never reaches the next type
	vec2 t = vec2((column + clamp(uv.x, 0.03, 0.97)) * 0.25, clamp(uv.y, 0.01, 0.99));
	vec2 tiles = vec2(textureSize(mask, 0));
	float seen = tiles.x > 0.0 ? texture(mask, world / tiles).r : 1.0;
	buf0 = vec4(mix(hidden.rgb, texture(atlas, t).rgb * shade, seen), 1.0);
}
