#version 130
#pragma vertex_shader
in vec4 vertex;
uniform mat4 transform;
void main() { gl_Position = transform * vertex; }
#pragma fragment_shader
uniform sampler2D image;
out vec4 buf0;
// The first texel of the sampled buffer, whatever its size
void main() { buf0 = vec4(texelFetch(image, ivec2(0, 0), 0).rgb, 1.0); }
