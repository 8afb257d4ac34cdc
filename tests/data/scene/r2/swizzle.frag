#version 130
in vec2 uv;
uniform sampler2D image;
out vec4 buf0;
// Rotates the channels so a test can tell a sampled texel from a copied one
void main() {
	vec4 t = texture(image, uv);
	buf0 = vec4(t.b, t.r, t.g, 1.0);
}
