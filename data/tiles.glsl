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
#pragma vertex_shader
in vec4 vertex;
in vec3 normal;
in vec2 texCoord;
in float weights;
out vec2 uv;
out float shade;
flat out float column;
out vec2 world;
void main() {
	uv = texCoord;
	column = clamp(floor(weights + 0.5), 0.0, 3.0);
	// Lit from the viewer: the front face and the back wall at full strength, side walls darker.
	// The grid's closing walls carry no normal.
	vec3 n = dot(normal, normal) > 0.25 ? normalize(normal) : vec3(0.0, 0.0, 1.0);
	shade = 0.6 + 0.4 * max(n.z, 0.0);
	world = (model * vertex).xy;
	gl_Position = transform * vertex;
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
