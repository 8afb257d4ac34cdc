#version 130
// The full-screen quad of every quad pass: positions in clip space, uv from 0 to 1
in vec4 vertex;
in vec2 texCoord;
out vec2 uv;
void main() {
	uv = texCoord;
	gl_Position = vec4(vertex.xy, 0.0, 1.0);
}
