#version 110
// Draws the player's remaining air as a bubble of the given radius (1 fills the quad), in the pixel
// style of the sprites: the position is snapped to the canvas pixel grid (the quad is 100 pixels wide),
// so the bubble has the same hard edges at every window scale.
uniform float radius;
varying vec2 position;

void main() {
    vec2 p = (floor(position * 50.0) + 0.5) / 50.0;
    float d = length(p);
    float r = clamp(radius, 0.0, 1.0);
    if (r <= 0.0 || d > r) {
        discard;
    }
    float edge = r - d;
    // Palette colours: ice (rim), cyan (body), white (highlights).
    vec3 rim = vec3(0.796, 0.859, 0.988);
    vec3 body = vec3(0.373, 0.804, 0.894);
    vec3 white = vec3(1.0);
    vec4 colour = vec4(body, 0.28 + 0.25 * d / max(r, 0.001));
    if (edge < 0.045) {
        colour = vec4(rim, 0.95);
    } else if (edge < 0.09) {
        colour = vec4(body, 0.7);
    }
    // A highlight arc in the upper left and a small glint.
    vec2 h = p - vec2(-0.38, 0.38) * r;
    float arc = length(p - vec2(0.12, -0.12) * r);
    if (d < r * 0.82 && d > r * 0.66 && p.x < 0.0 && p.y > 0.0 && arc > r * 0.7) {
        colour = vec4(white, 0.85);
    }
    if (length(h) < r * 0.09) {
        colour = vec4(white, 0.95);
    }
    gl_FragColor = colour * gl_Color;
}
