// Fish fragment chunk: what every ink tier reads.
import { glslFloat } from '../../shaders/glsl.js';
import { INK_STYLE_CODES } from './tables.js';

// Ink lookups, the local light frame and the shared paint frame of tiers 1..5.
export const INK_COMMON = /* glsl */ `
struct Ink {
  float index;
  float coverage;
  vec3 base;
  vec3 sparkle;
  float tier;
  float style;
};

float inkIndexAt(vec2 uv) {
  return floor(texture(uInkIndexTex, uv).r * 255.0 + 0.5);
}
Ink inkAt(vec2 uv) {
  vec4 cell = texture(uInkIndexTex, uv);
  Ink ink;
  ink.index = floor(cell.r * 255.0 + 0.5);
  ink.coverage = cell.g;
  int column = int(clamp(ink.index, 0.0, 255.0));
  ink.base = toLinear(texelFetch(uInkPaletteTex, ivec2(column, 0), 0).rgb);
  ink.sparkle = toLinear(texelFetch(uInkPaletteTex, ivec2(column, 1), 0).rgb);
  vec4 kind = texelFetch(uInkPaletteTex, ivec2(column, 2), 0);
  ink.tier = floor(kind.r * 255.0 + 0.5);
  ink.style = floor(kind.g * 255.0 + 0.5);
  return ink;
}

// Eight neighbours of tier 6 and above glow around the drawing.
vec4 inkHalo(vec2 uv, float skinAlpha, float brightness) {
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  for (int k = 0; k < 8; k++) {
    float angle = float(k) * (PI / 4.0);
    float reach = (k - (k / 2) * 2) == 0 ? 1.0 : 0.62;
    vec2 offset = vec2(cos(angle), sin(angle)) * vec2(0.014, 0.022) * reach;
    Ink ink = inkAt(uv + offset);
    if (ink.index < 0.5 || ink.coverage <= 0.0) continue;
    float w = ink.coverage * smoothstep(5.5, 6.2, ink.tier);
    vec3 glow = abs(ink.style - ${glslFloat(INK_STYLE_CODES.soulflame)}) < 0.5 ? vec3(0.71, 0.060, 0.011) : ink.base;
    sum += glow * w;
    weight += w;
  }
  if (weight < 0.025 || brightness <= 0.0) return vec4(0.0);
  vec3 color = shoulder(sum / weight * (0.69 + 0.33 * brightness));
  float alpha = (1.0 - exp(-0.37 * weight)) * 0.37 * (0.82 + 0.18 * sin(1.75 * uTime + uDrawPhase))
    * min(1.0, brightness) * (1.0 - skinAlpha / 0.22);
  return vec4(color, alpha);
}

// The fish's own frame: along the body, across it and the relief normal.
struct Frame {
  vec3 T;
  vec3 B;
  vec3 N;
};
Frame localFrame(vec3 N) {
  vec3 along = uDrawHeading - N * dot(N, uDrawHeading);
  if (dot(along, along) < 1e-6) along = cross(vec3(0.0, 1.0, 0.0), N);
  if (dot(along, along) < 1e-6) along = vec3(1.0, 0.0, 0.0);
  Frame f;
  f.T = normalize(along);
  f.B = normalize(cross(N, f.T));
  f.N = normalize(N + f.T * vBend + f.B * (0.5 * vCrown));
  return f;
}

vec3 inkLightDir() {
#ifdef T1_TANK_WATER
  return normalize(uT1LightDir);
#else
  return normalize(uLightDir);
#endif
}

float inkLed() {
#ifdef T1_TANK_WATER
  return uT1Led;
#else
  return dot(uLightColor, vec3(1.0 / 3.0)) / 1.06;
#endif
}

// Tank caustics on the fish, only below the water line.
float inkCaustic() {
#ifdef T1_TANK_WATER
  float below = 1.0 - smoothstep(uT1TankLevel - 0.05, uT1TankLevel + 0.01, vWorldPos.y);
  vec2 plane = photonPlane(vWorldPos);
  float ridge = 0.80 + 0.40 * (0.5 + 0.5 * cos(18.0 * dot(plane, vec2(0.80, 0.60)) + 1.7 * uT1Flow));
  return texture(uT1Caustics, photonUv(vWorldPos)).r * ridge * below;
#else
  return 0.0;
#endif
}

// Skin neighbourhood at twice the texel spacing: relief and local contrast.
vec2 strokeMeasure(vec2 uv, float centre) {
  vec2 d = 2.0 * uInkTexel;
  float l0 = luma(texture(uMap, uv + vec2(d.x, 0.0)).rgb);
  float l1 = luma(texture(uMap, uv - vec2(d.x, 0.0)).rgb);
  float l2 = luma(texture(uMap, uv + vec2(0.0, d.y)).rgb);
  float l3 = luma(texture(uMap, uv - vec2(0.0, d.y)).rgb);
  float relief = centre - 0.25 * (l0 + l1 + l2 + l3);
  float contrast = max(max(max(l0, l1), max(l2, l3)), centre) - min(min(min(l0, l1), min(l2, l3)), centre);
  return vec2(relief, contrast);
}

// Dark outline weight. The thresholds drop under a dark ink's own
// luminance, so an obsidian fill is not taken for an outline.
float darkOutline(float lum, vec3 base, float lo, float hi) {
  float own = luma(base);
  return 1.0 - smoothstep(min(lo, 0.5 * own), min(hi, 0.8 * own), lum);
}

float whiteEye(vec3 skin, vec3 base) {
  float lowest = min(skin.r, min(skin.g, skin.b));
  float baseLowest = min(base.r, min(base.g, base.b));
  return smoothstep(0.80, 0.93, lowest) * (1.0 - smoothstep(0.62, 0.80, baseLowest));
}

// A facet flash: small diamonds whose tilt meets the half vector.
float flakeLayer(vec2 uv, vec2 cells, Frame f, vec3 H, float sharpness, float seed) {
  vec2 p = uv * cells;
  vec2 cell = floor(p);
  vec2 h = hash22(cell + seed);
  vec2 local = fract(p) - 0.25 - 0.5 * h;
  float diamond = 1.0 - smoothstep(0.10, 0.22, abs(local.x) + abs(local.y));
  vec3 facet = normalize(f.N + f.T * (h.x - 0.5) * 0.9 + f.B * (h.y - 0.5) * 0.9);
  return diamond * pow(max(0.0, dot(facet, H)), sharpness);
}
`;
