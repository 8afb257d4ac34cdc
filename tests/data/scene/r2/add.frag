#version 130
in vec2 uv;
uniform sampler2D first;
uniform sampler2D second;
out vec4 buf0;
void main() { buf0 = vec4((texture(first, uv) + texture(second, uv)).rgb, 1.0); }
