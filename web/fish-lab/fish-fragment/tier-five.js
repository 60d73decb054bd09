// Fish fragment chunk: the inks of tier 5.
export const TIER_FIVE = /* glsl */ `
const vec2 BLOSSOMS[5] = vec2[5](vec2(0.47, 0.54), vec2(0.62, 0.44), vec2(0.32, 0.46), vec2(0.18, 0.57), vec2(0.52, 0.33));
const vec2 COINS[3] = vec2[3](vec2(0.40, 0.52), vec2(0.60, 0.44), vec2(0.27, 0.45));

// Isotropic offset in image units (the skin's width over height from the texel size).
vec2 imageOffset(vec2 uv, vec2 centre) {
  return (uv - centre) * vec2(uInkTexel.y / max(uInkTexel.x, 1e-6), 1.0);
}

vec3 sakuraWorld(Ink ink, float night) {
  vec3 deep = mix(ink.base, vec3(0.45, 0.06, 0.16), 0.45);
  vec3 pale = mix(ink.base, vec3(1.0, 0.86, 0.92), 0.45);
  vec3 color = mix(deep, pale, smoothstep(0.1, 0.9, vUv.y));
  float mist = fbm(vUv * vec2(7.0, 4.0) + vec2(-0.06 * uTime, 0.02 * uTime));
  color = mix(color, ink.sparkle, 0.22 * smoothstep(0.5, 0.9, mist));
  float flowers = 0.0;
  for (int k = 0; k < 5; k++) {
    float fk = float(k);
    vec2 c = BLOSSOMS[k] + 0.014 * vec2(sin(0.7 * uTime + 1.9 * fk), cos(0.55 * uTime + 1.3 * fk));
    if (abs(inkIndexAt(c) - ink.index) > 0.5) continue;
    vec2 d = imageOffset(vUv, c);
    float r = length(d) / 0.055;
    float theta = atan(d.y, d.x) + 0.3 * uTime + fk;
    float petal = 0.55 + 0.45 * abs(cos(2.5 * theta));
    float flower = 1.0 - smoothstep(petal - 0.12, petal, r);
    float heart = 1.0 - smoothstep(0.10, 0.22, r);
    flowers += flower * (0.6 + 0.4 * r) + heart * 0.5;
  }
  return color + mix(vec3(1.0, 0.80, 0.88), ink.sparkle, 0.5) * min(flowers, 1.2) * (0.45 + 0.2 * night);
}

vec3 bubbleWorld(Ink ink, vec3 N, vec3 V) {
  float NV = clamp(dot(N, V), 0.0, 1.0);
  vec3 film = 0.5 + 0.5 * cos(TAU * (vec3(0.0, 0.33, 0.67) + 2.2 * NV + 1.5 * vUv.y + 0.1 * uTime));
  vec3 color = mix(ink.base * 0.55, film * 0.75, 0.35) + 0.10 * ink.sparkle;
  float bubbles = 0.0;
  for (int k = 0; k < 8; k++) {
    float fk = float(k);
    vec2 h = hash22(vec2(fk, ink.index));
    vec2 c = vec2(0.15 + 0.70 * h.x + 0.02 * sin(2.0 * uTime + fk), 0.15 + 0.70 * fract(h.y + (0.05 + 0.05 * h.x) * uTime));
    vec2 d = imageOffset(vUv, c);
    float radius = 0.014 + 0.014 * h.y;
    float r = length(d);
    float ring = exp(-pow((r - radius) / (0.25 * radius), 2.0));
    float glint = exp(-dot(d - radius * vec2(-0.4, 0.45), d - radius * vec2(-0.4, 0.45)) / (0.04 * radius * radius));
    bubbles += (ring + glint) * (1.0 - smoothstep(0.78, 0.88, c.y));
  }
  return color + ink.sparkle * min(bubbles, 1.2) * 0.5;
}

vec3 coinWorld(Ink ink, Frame f, vec3 L) {
  vec3 color = mix(vec3(0.55, 0.07, 0.02), mix(ink.base, vec3(1.0, 0.55, 0.10), 0.5), smoothstep(0.0, 1.0, vUv.y));
  float cloud = fbm(vUv * vec2(6.0, 3.5) + vec2(0.04 * uTime, 0.0));
  color = mix(color, vec3(1.0, 0.78, 0.30), 0.25 * smoothstep(0.55, 0.85, cloud));
  vec2 light = normalize(vec2(dot(L, f.T), dot(L, f.B)) + vec2(1e-4));
  for (int k = 0; k < 3; k++) {
    vec2 c = COINS[k];
    if (abs(inkIndexAt(c) - ink.index) > 0.5) continue;
    vec2 d = imageOffset(vUv, c) / 0.06;
    float r = length(d);
    float disk = 1.0 - smoothstep(0.92, 1.0, r);
    float hole = 1.0 - smoothstep(0.22, 0.27, max(abs(d.x), abs(d.y)));
    float emboss = clamp(dot(d / max(r, 1e-4), light), -1.0, 1.0) * smoothstep(0.70, 0.95, r);
    vec3 gold = vec3(0.95, 0.70, 0.22) * (0.85 + 0.35 * emboss);
    color = mix(color, gold, disk * (1.0 - hole));
  }
  return color;
}

vec3 fireflyWorld(Ink ink, float night) {
  vec3 color = mix(vec3(0.03, 0.20, 0.10), ink.base * vec3(0.60, 0.85, 0.55), 0.25 + 0.75 * smoothstep(0.0, 1.0, vUv.y));
  float lights = 0.0;
  for (int k = 0; k < 6; k++) {
    float fk = float(k);
    vec2 h = hash22(vec2(ink.index, fk * 3.0));
    vec2 c = vec2(0.2 + 0.6 * h.x, 0.25 + 0.5 * h.y) + 0.05 * vec2(sin(0.6 * uTime + 2.0 * fk), sin(0.45 * uTime + 1.3 * fk));
    vec2 d = imageOffset(vUv, c);
    float breath = 0.25 + 0.75 * pow(0.5 + 0.5 * sin((1.2 + 0.6 * h.y) * uTime + 6.0 * h.x), 2.0);
    lights += exp(-dot(d, d) / 0.00045) * breath;
  }
  return color + mix(ink.sparkle, vec3(0.80, 1.0, 0.35), 0.5) * min(lights, 1.3) * (0.70 + 0.3 * night);
}
`;
