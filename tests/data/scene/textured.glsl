#version 130
uniform mat4 transform;
uniform sampler2D diffuse;
uniform vec4 tint;
#pragma vertex_shader
in vec4 vertex;
in vec2 texCoord;
out vec2 uv;
void main() {
	uv = texCoord;
	gl_Position = transform * vertex;
}
#pragma fragment_shader
in vec2 uv;
out vec4 buf0;
void main() { buf0 = texture(diffuse, uv) * tint; }
