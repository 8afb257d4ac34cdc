#version 130
// Each pixel goes back to the world through its depth and the camera's inverse view and
// projection; its tile's byte of the mask (one texel per tile, tile (x, y) at texel (x, y))
// blends the picture with the hidden colour. Pixels where nothing was drawn are hidden.
// The quad passes the depth test whatever the target's depth buffer holds (it comes first).
in vec2 uv;
uniform sampler2D image;
uniform sampler2D depth;
uniform sampler2D mask;
uniform mat4 inverseViewProjection;
uniform vec4 hidden;
out vec4 buf0;
void main() {
	vec3 colour = texture(image, uv).rgb;
	float d = texture(depth, uv).r;
	vec4 world = inverseViewProjection * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
	vec2 tiles = vec2(max(textureSize(mask, 0), ivec2(1)));
	float seen = d < 1.0 ? texture(mask, world.xy / world.w / tiles).r : 0.0;
	buf0 = vec4(mix(hidden.rgb, colour, seen), 1.0);
	gl_FragDepth = 0.0;
}
