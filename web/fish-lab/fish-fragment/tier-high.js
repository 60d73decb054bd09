// Fish fragment chunk: the inks of tiers 6 and 7.
// Tiers 6 and 7.
export const TIER_HIGH = /* glsl */ `
vec2 cellular(vec2 p) {
  vec2 cell = floor(p);
  vec2 f = fract(p);
  float f1 = 8.0;
  float f2 = 8.0;
  for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
      vec2 o = vec2(float(i), float(j));
      vec2 d = o + hash22(cell + o) - f;
      float dd = dot(d, d);
      if (dd < f1) { f2 = f1; f1 = dd; }
      else if (dd < f2) f2 = dd;
    }
  return vec2(sqrt(f1), sqrt(f2));
}

vec3 soulflame(Ink ink, float night) {
  vec2 p = vUv * vec2(9.7, 6.8);
  p += 0.55 * vec2(fbm(p * 0.8 + 3.1), fbm(p * 0.8 - 1.7));
  vec2 c = cellular(p);
  float fissure = 1.0 - smoothstep(0.0, 0.12, c.y - c.x);
  float melt = fbm(p * 0.6 + vec2(0.35, -0.22) * uTime);
  float heat = fissure * (0.45 + 0.55 * melt);
  vec3 basalt = vec3(0.045, 0.038, 0.036) + ink.base * 0.05 * (0.6 + 0.4 * c.x);
  vec3 molten = heatColor(heat) * (0.6 + 0.5 * heat) * (1.0 + 0.35 * night);
  return mix(basalt, molten, smoothstep(0.05, 0.6, heat));
}

vec3 thunder(Ink ink) {
  vec2 grid = vec2(6.0, 11.0);
  vec2 p = vUv * grid;
  vec2 cell = floor(p);
  vec2 local = fract(p);
  float frame = floor(uTime * 8.0);
  float seed = hash12(cell + frame * 1.37);
  vec3 color = ink.base * 0.22 + vec3(0.01, 0.02, 0.05);
  if (seed < 0.45) {
    // A bolt crosses its cell along the body, zigzagging up and down.
    float zig = 0.5 + 0.30 * (abs(fract(local.x * 2.5 + seed * 3.0) * 2.0 - 1.0) * 2.0 - 1.0);
    float d = abs(local.y - zig) * 0.55;
    float core = 1.0 - smoothstep(0.02, 0.07, d);
    float glow = exp(-d * 14.0);
    color += ink.sparkle * core * 0.9 + ink.base * glow * 0.45;
  }
  return color;
}

vec3 iceCrystal(Ink ink, vec3 N, vec3 V) {
  vec2 p = vUv * vec2(29.0, 18.0);
  vec2 c = cellular(p);
  vec2 id = floor(p);
  vec2 h = hash22(id);
  vec3 facet = normalize(N + vec3(h.x - 0.5, h.y - 0.5, 0.0) * (0.8 + 0.3 * vSlope));
  vec3 R = reflect(-V, facet);
  float flash = pow(max(0.0, dot(R, normalize(uLightDir))), 24.0);
  float edge = 1.0 - smoothstep(0.0, 0.10, c.y - c.x);
  vec3 color = mix(ink.base * 0.45, ink.base * 0.85, h.x);
  return color + ink.sparkle * (0.8 * flash + 0.25 * edge);
}

vec3 prismFilm(Ink ink, vec3 N, vec3 V) {
  float cosI = clamp(abs(dot(N, V)), 0.0, 1.0);
  cosI = clamp(cosI + 0.25 * dot(V, uDrawHeading) * (1.0 - cosI), 0.05, 1.0);
  float sinT = sqrt(1.0 - cosI * cosI) / 1.42;
  float cosT = sqrt(max(0.0, 1.0 - sinT * sinT));
  float thickness = 425.0 + 215.0 * sin(TAU * (0.8 * vUv.x + 0.5 * vUv.y) + 0.6 * uTime)
    + 18.0 * sin(60.0 * vUv.x + 40.0 * vUv.y);
  float path = 2.0 * 1.42 * thickness * cosT;
  vec3 film = 0.5 + 0.5 * cos(TAU * path / vec3(650.0, 510.0, 445.0) + PI);
  return mix(ink.base * 0.35, film, 0.72) + ink.sparkle * 0.08;
}

vec3 nebula(Ink ink, Frame f, vec3 V) {
  vec2 q = vUv * vec2(3.0, 2.0) + vec2(0.03 * uTime, 0.01 * uTime);
  vec2 warp = vec2(fbm(q + 1.3), fbm(q - 2.1));
  float cloud = fbm(q + 1.6 * warp + 0.05 * uTime);
  vec3 color = mix(ink.base * 0.18, ink.base * 0.85, smoothstep(0.3, 0.8, cloud));
  color = mix(color, ink.sparkle * 0.8, 0.35 * smoothstep(0.55, 0.9, warp.x * cloud * 1.6));
  vec2 parallax = vec2(dot(V, f.T), dot(V, f.B)) * 0.025;
  vec2 sp = (vUv + parallax) * vec2(51.0, 30.0);
  vec2 cell = floor(sp);
  vec2 h = hash22(cell + 5.0);
  float lit = step(hash12(cell + 11.0), 0.36);
  float star = lit * exp(-dot(fract(sp) - 0.2 - 0.6 * h, fract(sp) - 0.2 - 0.6 * h) / 0.006);
  return color + vec3(0.9, 0.95, 1.0) * star * (0.5 + 0.5 * sin(2.0 * uTime + 20.0 * h.x));
}
`;
