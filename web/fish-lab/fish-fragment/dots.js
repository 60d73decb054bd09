// Fish fragment chunk: dots and heat colour.
// Shared by ink and legacy paint: twinkling dots (gold dust, stars) and heat colour.
export const DOTS = /* glsl */ `
// Blackbody colour of 1000 K .. 5100 K, normalised.
vec3 heatColor(float heat) {
  float kelvin = mix(1000.0, 5100.0, clamp(heat, 0.0, 1.0)) / 100.0;
  float r = 1.0;
  float g = clamp(0.390 * log(kelvin) - 0.632, 0.0, 1.0);
  float b = kelvin <= 19.0 ? 0.0 : clamp(0.543 * log(kelvin - 10.0) - 1.196, 0.0, 1.0);
  return vec3(r, g, b) * vec3(r, g, b);
}

float flakeDots(vec2 uv, vec2 cells, float seed) {
  vec2 p = uv * cells;
  vec2 cell = floor(p);
  vec2 h = hash22(cell + seed);
  vec2 local = fract(p) - 0.2 - 0.6 * h;
  float on = step(0.62, hash12(cell + seed * 1.7));
  float tw = 0.5 + 0.5 * sin(2.7 * uTime + 25.0 * h.x);
  return on * (1.0 - smoothstep(0.04, 0.16, length(local))) * tw;
}
`;
