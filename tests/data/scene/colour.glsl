#version 330
uniform mat4 transform;
uniform vec4 colour;
#pragma vertex_shader
in vec4 vertex;
void main() { gl_Position = transform * vertex; }
#pragma fragment_shader
out vec4 buf0;
void main() { buf0 = colour; }
