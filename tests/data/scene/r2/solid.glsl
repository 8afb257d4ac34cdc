#version 130
#pragma vertex_shader
in vec4 vertex;
uniform mat4 transform;
void main() { gl_Position = transform * vertex; }
#pragma fragment_shader
uniform vec4 colour;
out vec4 buf0;
void main() { buf0 = colour; }
