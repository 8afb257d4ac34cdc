#version 130
out vec4 buf0;
void main() { buf0 = vec4(RED, 0.0, 0.0, 1.0); }
