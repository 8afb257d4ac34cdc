#version 130
// Placed things. WEIGHTS (when defined) is the number of skin weights per vertex: 4 reads all
// four, any other count reads the first three (a shorter weight stream fills the fourth with 1).
// diffusemap is the colour, normalmap a tangent-space normal map, infomap's red channel glows;
// custom.rgb is added as a highlight.
uniform mat4 transform;
uniform mat4 model;
uniform vec4 custom;
uniform sampler2D diffusemap;
uniform sampler2D normalmap;
uniform sampler2D infomap;
// The visibility map (the buffer "visibility", one texel per tile) hides what the player has
// not explored: the surface's own tile blends it towards "hidden". Without a mask all is seen.
uniform sampler2D mask;
uniform vec4 hidden;
#ifdef WEIGHTS
uniform mat4 skin[64];
#endif
#pragma vertex_shader
in vec4 vertex;
in vec3 normal;
in vec3 tangent;
in vec2 texCoord;
#ifdef WEIGHTS
in vec4 weights;
in ivec4 indices;
#endif
out vec2 uv;
out vec3 worldNormal;
out vec3 worldTangent;
out vec2 world;
void main() {
	vec4 position = vertex;
	vec3 n = normal;
	vec3 t = tangent;
#ifdef WEIGHTS
#if WEIGHTS == 4
	vec4 w = weights;
#else
	vec4 w = vec4(weights.xyz, 0.0);
#endif
	mat4 m = skin[indices.x] * w.x + skin[indices.y] * w.y + skin[indices.z] * w.z + skin[indices.w] * w.w;
	position = m * vertex;
	n = mat3(m) * normal;
	t = mat3(m) * tangent;
#endif
	uv = texCoord;
	worldNormal = mat3(model) * n;
	worldTangent = mat3(model) * t;
	world = (model * position).xy;
	gl_Position = transform * position;
}
#pragma fragment_shader
in vec2 uv;
in vec3 worldNormal;
in vec3 worldTangent;
in vec2 world;
out vec4 buf0;
void main() {
	vec3 n = dot(worldNormal, worldNormal) > 0.0 ? normalize(worldNormal) : vec3(0.0, 0.0, 1.0);
	vec3 t = dot(worldTangent, worldTangent) > 0.0 ? normalize(worldTangent) : vec3(1.0, 0.0, 0.0);
	vec3 b = cross(n, t);
	vec3 bump = texture(normalmap, uv).xyz * 2.0 - 1.0;
	vec3 surface = normalize(mat3(t, b, n) * bump + n * 0.001);
	float light = 0.45 + 0.55 * max(dot(surface, normalize(vec3(0.3, 0.6, 1.0))), 0.0);
	vec4 colour = texture(diffusemap, uv);
	float glow = texture(infomap, uv).r;
	vec2 tiles = vec2(textureSize(mask, 0));
	float seen = tiles.x > 0.0 ? texture(mask, world / tiles).r : 1.0;
	buf0 = vec4(mix(hidden.rgb, colour.rgb * max(light, glow) + custom.rgb, seen), colour.a);
}
