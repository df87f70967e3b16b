#version 110
// The air bubble's quad: texture coordinates run from -1 to 1 across the bubble's square.
varying vec2 position;

void main() {
    position = gl_MultiTexCoord0.xy;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
