#version 130
uniform mat4 transform;
uniform sampler2D atlas;
// The visibility map (the buffer "visibility", one texel per tile) hides what the player has
// not explored: the surface's own tile blends it towards "hidden". Without a mask all is seen.
uniform mat4 model;
uniform sampler2D mask;
uniform vec4 hidden;
#pragma vertex_shader
in vec4 vertex;
in vec2 texCoord;
out vec2 uv;
out vec2 world;
void main() {
	uv = texCoord;
	world = (model * vertex).xy;
	// Lifted off the rock face or the back wall it lies on, so it never fights their depth
	gl_Position = transform * vec4(vertex.xy, vertex.z + 0.02, 1.0);
}
#pragma fragment_shader
in vec2 uv;
in vec2 world;
out vec4 buf0;
void main() {
	vec4 colour = texture(atlas, uv);
	vec2 tiles = vec2(textureSize(mask, 0));
	float seen = tiles.x > 0.0 ? texture(mask, world / tiles).r : 1.0;
	buf0 = vec4(mix(hidden.rgb, colour.rgb, seen), colour.a);
}
