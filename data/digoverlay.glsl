#version 130
uniform mat4 transform;
uniform sampler2D atlas;
#pragma vertex_shader
in vec4 vertex;
in vec2 texCoord;
out vec2 uv;
void main() {
	uv = texCoord;
	// Lifted off the rock face or the back wall it lies on, so it never fights their depth
	gl_Position = transform * vec4(vertex.xy, vertex.z + 0.02, 1.0);
}
#pragma fragment_shader
in vec2 uv;
out vec4 buf0;
void main() { buf0 = texture(atlas, uv); }
