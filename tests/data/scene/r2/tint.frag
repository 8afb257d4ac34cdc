#version 130
in vec2 uv;
uniform sampler2D image;
uniform vec4 tint;
out vec4 buf0;
void main() { buf0 = texture(image, uv) * tint; }
