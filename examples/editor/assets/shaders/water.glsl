// Water surface: scrolling normals over the albedo.
#version 330 core

in vec2 uv;
out vec4 color;

uniform sampler2D albedo;
uniform sampler2D normals;
uniform float time;

void main() {
    vec3 n = texture(normals, uv + vec2(time * 0.05, 0.0)).xyz;
    color = texture(albedo, uv + n.xy * 0.02);
}
