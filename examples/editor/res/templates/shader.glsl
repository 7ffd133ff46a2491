// A new fragment shader.
#version 330 core

in vec2 uv;
out vec4 color;

uniform sampler2D albedo;

void main() {
    color = texture(albedo, uv);
}
