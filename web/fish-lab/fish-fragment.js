// Fragment program of the fish: lights the drawing, draws the halo of the
// strongest inks outside it, gives every ink tier its own surface look and
// paints the legacy effect layers of old drawings.
//
// For THREE.ShaderMaterial with the default GLSL version, like fish-vertex.js:
// three adds "#version 300 es" on WebGL 2 and maps varying / gl_FragColor;
// texture() and texelFetch() are used directly.
//
// Exports
//   FISH_FRAGMENT_UNIFORMS        frozen {name: {type, when}}: every uniform read;
//                                 `when` names the flag that brings it (null: always)
//   fishFragmentUniformNames(flags) the names one variant declares
//   INK_STYLE_CODES               frozen style -> code, the palette's row-2 green byte
//   LEGACY_CHANNELS               frozen legacy layer rows in channel order
//   SHOULDER_KNEE                 channels above it are compressed
//   fishFragmentShader(flags)     GLSL source; flags {paper, ink, tankWater, legacyOverlap, legacyFx}
//
// Varyings read (written by fish-vertex.js): those of fish-varyings.js marked
// `fragment`.
import { INK_BY_ID, INK_CATALOG } from './ink-catalog.js';
import { INK_STYLE } from './fx-config.js';
import { photonGLSL } from '../shaders.js';
import { varyingDeclarations } from './fish-varyings.js';

export const SHOULDER_KNEE = 0.74;

// Style codes as the palette texture stores them (row 2, green).
export const INK_STYLE_CODES = INK_STYLE;

// Body gains by tier 1..7 and the timing of the legacy paints.
const BODY_GAIN = Object.freeze([0.78, 0.58, 0.76, 0.74, 0.96, 0.92, 0.94]);
const LEGACY_TIMING = Object.freeze({
  glowPeriod: 2.5,
  glowMinimum: 0.4,
  prismPeriod: 3,
  prismTurns: 1.6,
  haloGain: 0.37,
  haloRadius: 0.027,
  bodyScanSpeed: 7.2,
  bodyFlameSpeed: 11,
  bodyNebulaSpeed: 3.2,
});

const hexRgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((c) => Math.pow(c / 255, 2.2));
};

// Channel c lives in texture floor(c / 4), component c mod 4.
export const LEGACY_CHANNELS = Object.freeze(
  ['glow', 'pearl', 'starlight', 'sakura', 'prism', 'soulflame', 'nebula'].map((name, channel) => {
    const ink = INK_BY_ID[INK_CATALOG.legacyMap[name]];
    return Object.freeze({ name, channel, tier: ink.tier, gain: BODY_GAIN[ink.tier - 1], color: Object.freeze(hexRgb(ink.base)) });
  }),
);

const ALWAYS = null;
export const FISH_FRAGMENT_UNIFORMS = Object.freeze({
  uMap: { type: 'sampler2D', when: ALWAYS },
  uTime: { type: 'float', when: ALWAYS },
  uPhase: { type: 'float', when: ALWAYS },
  uTint: { type: 'vec3', when: ALWAYS },
  uIridescence: { type: 'float', when: ALWAYS },
  uWaterHue: { type: 'vec3', when: ALWAYS },
  uLightDir: { type: 'vec3', when: ALWAYS },
  uLightColor: { type: 'vec3', when: ALWAYS },
  uDrawNight: { type: 'float', when: 'effects' },
  uDrawPhase: { type: 'float', when: 'effects' },
  uDrawHeading: { type: 'vec3', when: 'ink' },
  uFxBrightness: { type: 'float', when: 'effects' },
  uSoulHDR: { type: 'float', when: 'ink' },
  uInkIndexTex: { type: 'sampler2D', when: 'ink' },
  uInkPaletteTex: { type: 'sampler2D', when: 'ink' },
  uInkTexel: { type: 'vec2', when: 'ink' },
  uT1Caustics: { type: 'sampler2D', when: 'tankWater' },
  uT1Flow: { type: 'float', when: 'tankWater' },
  uT1TankLevel: { type: 'float', when: 'tankWater' },
  uT1TankScale: { type: 'vec3', when: 'tankWater' },
  uT1Led: { type: 'float', when: 'tankWater' },
  uT1LightDir: { type: 'vec3', when: 'tankWater' },
  uDrawFX: { type: 'sampler2D', when: 'legacy' },
  uDrawFX2: { type: 'sampler2D', when: 'legacy' },
});
for (const row of Object.values(FISH_FRAGMENT_UNIFORMS)) Object.freeze(row);

// Which flag groups a set of flags switches on. Tank water only comes with
// ink; legacy layers either sit over ink or stand alone.
function variant(flags = {}) {
  const ink = Boolean(flags.ink);
  const overlap = ink && Boolean(flags.legacyOverlap);
  const fxAlone = !ink && Boolean(flags.legacyFx);
  return {
    paper: Boolean(flags.paper),
    ink,
    tankWater: ink && Boolean(flags.tankWater),
    overlap,
    fxAlone,
    legacy: overlap || fxAlone,
    effects: ink || fxAlone,
  };
}

export function fishFragmentUniformNames(flags = {}) {
  const v = variant(flags);
  return Object.entries(FISH_FRAGMENT_UNIFORMS)
    .filter(([, row]) => row.when === ALWAYS || v[row.when])
    .map(([name]) => name);
}

const glslFloat = (x) => (Number.isInteger(x) ? `${x}.0` : String(x));
const glslVec3 = (a) => `vec3(${a.map((x) => glslFloat(Number(x.toFixed(4)))).join(', ')})`;

const defineOnce = (name) => `#ifndef ${name}\n#define ${name}\n#endif`;

const HELPERS = /* glsl */ `
const float PI = 3.14159265;
const float TAU = 6.2831853;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Channels above the knee are compressed towards 1.2, so a lit ink never
// reaches the bloom threshold.
vec3 shoulder(vec3 c) {
  vec3 over = max(c - ${glslFloat(SHOULDER_KNEE)}, 0.0);
  return min(c, vec3(${glslFloat(SHOULDER_KNEE)})) + 0.46 * (1.0 - exp(-over / 0.46));
}

float hash12(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
vec2 hash22(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.xx + p3.yz) * p3.zy);
}
float valueNoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 w = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash12(i), hash12(i + vec2(1.0, 0.0)), w.x),
             mix(hash12(i + vec2(0.0, 1.0)), hash12(i + vec2(1.0, 1.0)), w.x), w.y);
}
float fbm(vec2 p) {
  float s = 0.0;
  float a = 0.5;
  for (int i = 0; i < 4; i++) {
    s += a * valueNoise(p);
    p = p * 2.03 + vec2(17.1, 9.2);
    a *= 0.5;
  }
  return s;
}

vec3 rgb2hsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
vec3 hsv2rgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }
`;

const LIGHTING = /* glsl */ `
vec3 litDrawing(vec3 skin, vec3 N, vec3 V, float slope) {
  vec3 L = normalize(uLightDir);
  float NL = dot(N, L);
  float wrap = 0.56 + 0.44 * NL;
  vec3 bounce = vec3(0.95, 0.88, 0.72) * max(0.0, -N.y) * 0.14;
  vec3 H = normalize(L + V);
  float spec = pow(max(0.0, dot(N, H) + 0.10 * slope), 34.0) * (0.28 + 0.18 * uIridescence);
  float NV = clamp(dot(N, V), 0.0, 1.0);
  float fresnel = pow(1.0 - NV, 3.0);
  float shift = 0.5 + 0.5 * sin(TAU * (0.9 * NV + 0.35 * vUv.x + 0.06 * uTime + 0.25 * slope) + uPhase);
  vec3 tint = mix(vec3(0.75, 0.94, 1.0), vec3(0.35, 0.96, 1.0), shift);
  float rim = fresnel * (0.22 + 0.28 * uIridescence);
  float a = 0.5 * sin(2.7 * vWorldPos.x + 1.3 * uTime);
  float b = 0.5 * sin(3.1 * vWorldPos.z - 1.1 * uTime + 0.8 * vWorldPos.x);
  float shimmer = 0.22 * pow(1.0 - abs(a + b), 4.0) * max(0.15, 0.7 * N.y + 0.3);
  vec3 color = skin * (uLightColor * wrap + bounce)
    + tint * (spec + rim * (0.4 + 0.6 * skin))
    + uLightColor * shimmer * (0.35 + skin);
  color *= uTint;
  float fog = clamp((distance(cameraPosition, vWorldPos) - 4.5) * 0.025, 0.0, 0.18);
  return mix(color, uWaterHue, fog);
}
`;

// Ink lookups, the local light frame and the shared paint frame of tiers 1..5.
const INK_COMMON = /* glsl */ `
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

const TIER_ONE = /* glsl */ `
vec3 microFlake(Ink ink, vec3 lit, vec3 skin, Frame f, vec3 V, float caustic) {
  vec3 L = inkLightDir();
  vec3 H = normalize(L + V);
  float lx = dot(L, f.T);
  float ly = dot(L, f.B);
  float band = 0.5 + 0.30 * ly + 0.18 * lx;
  float satin = exp(-pow((vUv.y + 0.25 * (vBodyT - 0.5) - band) / 0.16, 2.0));
  // Half the tank's own lighting stays, so the satin sits in the same water.
  float wrap = 0.56 + 0.44 * dot(f.N, L);
  vec3 body = mix(lit, mix(skin, ink.base, 0.55) * wrap * (0.85 + 0.20 * inkLed()), 0.5);
  vec3 hsv = rgb2hsv(ink.base);
  float pale = smoothstep(0.62, 0.85, hsv.z) * (1.0 - smoothstep(0.10, 0.35, hsv.y));
  float red = (1.0 - smoothstep(0.02, 0.07, min(hsv.x, 1.0 - hsv.x))) * smoothstep(0.30, 0.50, hsv.y);
  float NV = clamp(dot(f.N, V), 0.0, 1.0);
  vec3 nacre = 0.5 + 0.5 * cos(TAU * (vec3(0.0, 0.33, 0.67) + 1.4 * NV + 0.3 * vUv.x));
  body = mix(body, body * (0.75 + 0.45 * nacre), 0.35 * pale);
  body = mix(body, body * vec3(1.08, 0.90, 0.96), 0.5 * red);
  float flakes = flakeLayer(vUv, vec2(103.0, 62.0), f, H, 90.0, ink.index)
    + 0.7 * flakeLayer(vUv, vec2(56.0, 33.0), f, H, 60.0, ink.index + 31.0);
  float lift = 1.0 + 1.6 * caustic;
  return body + ink.sparkle * (0.16 * satin + 0.85 * flakes * lift) * (0.7 + 0.3 * inkLed());
}
`;

// Tiers 2 to 5: shared paint frame, one body function by tier and style.
const PAINT_FRAME = /* glsl */ `
struct Probe {
  float broad;
  float edge;
  float wall;
  float cavity;
  vec2 outward;
};

// Twelve directions at 2.25, 5.6 and (every second one) 15.5 screen pixels:
// broad regions stay inside at the middle reach, thin strokes do not.
Probe rimProbe(vec2 uv, float index) {
  vec2 px = max(gPixel, uInkTexel * 0.25);
  float nearIn = 0.0;
  float midIn = 0.0;
  float farIn = 0.0;
  vec2 outward = vec2(0.0);
  for (int k = 0; k < 12; k++) {
    float angle = float(k) * (TAU / 12.0);
    vec2 dir = vec2(cos(angle), sin(angle));
    float a = abs(inkIndexAt(uv + dir * px * 2.25) - index) < 0.5 ? 1.0 : 0.0;
    float b = abs(inkIndexAt(uv + dir * px * 5.6) - index) < 0.5 ? 1.0 : 0.0;
    nearIn += a;
    midIn += b;
    outward += dir * (2.0 - a - b);
    if ((k - (k / 2) * 2) == 0) farIn += abs(inkIndexAt(uv + dir * px * 15.5) - index) < 0.5 ? 1.0 : 0.0;
  }
  Probe p;
  nearIn /= 12.0;
  midIn /= 12.0;
  farIn /= 6.0;
  p.broad = smoothstep(0.50, 0.80, midIn) * smoothstep(0.45, 0.75, nearIn + 0.25 * farIn);
  p.edge = p.broad * (1.0 - nearIn);
  p.wall = p.broad * (1.0 - midIn) * nearIn;
  p.cavity = p.broad * smoothstep(0.65, 1.0, farIn);
  p.outward = dot(outward, outward) > 1e-6 ? normalize(outward) : vec2(0.0);
  return p;
}

float inkIllumination(float NL, float tier, float night) {
  float k = (tier - 2.0) / 3.0;
  float daylight = clamp(inkLed() * mix(0.66 + 0.02 * k, 1.06 + 0.02 * k, smoothstep(-0.22, 0.74, NL)), 0.0, 1.12 + 0.02 * k);
  float dark = max((0.54 + 0.04 * k) * daylight, 0.80 + 0.02 * k);
  return mix(daylight, dark, night);
}

float stardust(vec2 uv, float tier, Frame f, vec3 H, float seed) {
  float s = 1.0 + 0.04 * (tier - 3.0);
  float fine = flakeLayer(uv, vec2(124.0, 76.0) * s, f, H, 120.0, seed + 7.0);
  float pins = flakeLayer(uv, vec2(70.0, 43.0) * s, f, H, 70.0, seed + 59.0);
  float twinkle = 0.6 + 0.4 * sin(3.1 * uTime + 40.0 * hash12(floor(uv * 70.0 * s) + seed));
  return (0.7 * fine + pins) * twinkle;
}

// Partner hue of the aurora by hue band.
float partnerHue(float h) {
  if (h >= 0.58 && h < 0.85) return h - 0.15;
  if (h >= 0.85 || h < 0.065) return h + 0.085;
  if (h < 0.24) return h - 0.085;
  if (h < 0.38) return h + 0.14;
  return h + 0.16;
}

vec3 neonBody(Ink ink, Frame f, vec3 L, float caustic) {
  vec3 hsv = rgb2hsv(ink.base);
  vec3 body = hsv2rgb(vec3(hsv.x, clamp(1.02 * hsv.y, 0.78, 0.98), clamp(0.92 * hsv.z, 0.76, 0.92)));
  vec3 deep = hsv2rgb(vec3(fract(hsv.x + 0.02), clamp(hsv.y * 1.05, 0.0, 1.0), clamp(0.52 * hsv.z, 0.30, 0.55)));
  vec3 sparkleHsv = rgb2hsv(ink.sparkle);
  vec3 partner = sparkleHsv.y > 0.45 ? ink.sparkle : hsv2rgb(vec3(fract(partnerHue(hsv.x)), 0.80, 0.92));
  vec3 color = mix(deep, body, smoothstep(0.18, 0.78, vUv.y));
  color = mix(color, mix(body, partner, 0.5), 0.35 * smoothstep(0.62, 0.92, vUv.y));
  float centre = 0.48 + 0.16 * dot(L, f.B) + 0.05 * sin(6.0 * vBodyT - 1.3 * uTime + uDrawPhase) + 0.06 * vSlope + 0.04 * caustic;
  float ribbon = exp(-pow((vUv.y - centre) / 0.045, 2.0));
  return color + partner * ribbon * 0.45;
}

// Gem hue pull by band; pale inks turn to opal.
vec3 gemColor(vec3 base, float NV) {
  vec3 hsv = rgb2hsv(base);
  float h = hsv.x;
  float pull = 0.0;
  if (h >= 0.08 && h < 0.19) pull = -0.048;
  else if (h >= 0.38 && h < 0.47) pull = 0.14;
  else if (h >= 0.47 && h < 0.58) pull = 0.105;
  else if (h >= 0.68 && h < 0.83) pull = -0.165;
  else if (h >= 0.83 && h < 0.97) pull = 0.095;
  vec3 gem = hsv2rgb(vec3(fract(h + pull * vUv.y), clamp(hsv.y * 1.05, 0.0, 0.95), clamp(hsv.z * 0.88, 0.0, 0.90)));
  vec3 opal = 0.62 + 0.30 * cos(TAU * (vec3(0.0, 0.33, 0.67) + 1.2 * NV + 0.8 * vUv.x + 0.3 * vUv.y));
  return mix(gem, opal, 1.0 - smoothstep(0.12, 0.30, hsv.y));
}

const vec2 STAR_SPOTS[6] = vec2[6](vec2(0.44, 0.57), vec2(0.60, 0.45), vec2(0.35, 0.43), vec2(0.17, 0.58), vec2(0.73, 0.54), vec2(0.51, 0.34));

float starburst(vec2 d, float rays) {
  float core = exp(-dot(d, d) / 2.2);
  float along = max(0.0, 1.0 - abs(d.x) / rays) * exp(-abs(d.y) / 0.8);
  float across = max(0.0, 1.0 - abs(d.y) / rays) * exp(-abs(d.x) / 0.8);
  return core + along * along + across * across;
}

vec3 starBody(Ink ink, Frame f, vec3 V, float caustic) {
  float NV = clamp(dot(f.N, V), 0.0, 1.0);
  vec3 color = gemColor(ink.base, NV);
  color *= 0.78 + 0.22 * smoothstep(0.1, 0.9, vUv.y);
  float veil = fbm(vUv * vec2(5.0, 3.0) + vec2(0.05 * uTime, -0.03 * uTime));
  color = mix(color, ink.sparkle, 0.16 * smoothstep(0.45, 0.85, veil));
  vec2 px = max(gPixel, vec2(1e-5));
  float stars = 0.0;
  for (int k = 0; k < 6; k++) {
    vec2 jitter = (hash22(vec2(ink.index, float(k) * 7.0)) - 0.5) * 0.048;
    vec2 spot = STAR_SPOTS[k] + jitter;
    if (abs(inkIndexAt(spot) - ink.index) > 0.5) continue;
    float rays = k < 2 ? 16.8 : (k < 4 ? 12.2 : 9.2);
    vec2 d = (vUv - spot) / px;
    if (dot(d, d) > rays * rays * 1.2) continue;
    float rate = 1.15 + 0.80 * hash12(vec2(ink.index, float(k) + 0.5));
    float wave = 0.5 + 0.5 * sin(rate * uTime + TAU * hash12(vec2(float(k), ink.index)));
    float breath = (0.10 + 0.90 * pow(wave, 2.1)) * (1.0 + 0.6 * caustic);
    stars += starburst(d, rays) * breath;
  }
  vec2 g = vUv * vec2(16.0, 10.0);
  vec2 gh = hash22(floor(g) + ink.index);
  vec2 gd = (fract(g) - 0.2 - 0.6 * gh) / (px * vec2(16.0, 10.0));
  float glint = step(0.55, gh.x) * starburst(gd, 4.0) * (0.5 + 0.5 * sin(2.3 * uTime + 30.0 * gh.y));
  return color + ink.sparkle * (0.55 * min(stars, 1.6) + 0.30 * glint);
}

vec3 liquidGold(Ink ink, float caustic) {
  vec3 hsv = rgb2hsv(ink.base);
  bool gold = hsv.x > 0.07 && hsv.x < 0.17 && hsv.y > 0.5;
  bool silver = hsv.y < 0.32;
  vec3 deep = ink.base * 0.30;
  vec3 bright = mix(ink.base, ink.sparkle, 0.45);
  if (gold) { deep = vec3(0.30, 0.13, 0.02); bright = vec3(1.0, 0.74, 0.28); }
  if (silver) { deep = vec3(0.18, 0.22, 0.30); bright = vec3(0.86, 0.90, 0.98); }
  vec3 color = mix(deep, bright * 0.55, smoothstep(0.05, 0.95, vUv.y) * 0.6 + 0.2 * fbm(vUv * 6.0));
  for (int k = 0; k < 3; k++) {
    float fk = float(k);
    float width = (k == 0 ? 1.0 / 44.0 : (k == 1 ? 1.0 / 52.0 : 1.0 / 62.0));
    vec2 q = vec2(vBodyT * 3.0 - 0.35 * uTime, fk * 3.7);
    float warped = vUv.y + 0.06 * (fbm(q + fbm(q * 1.7)) - 0.5);
    float centre = 0.34 + 0.16 * fk + 0.03 * sin(4.0 * vBodyT + 0.9 * uTime + fk);
    float d = abs(warped - centre);
    float core = 1.0 - smoothstep(0.3 * width, width, d);
    float halo = exp(-pow(d / (3.5 * width), 2.0));
    float pulse = 0.65 + 0.35 * sin(12.0 * vBodyT - 2.5 * uTime + 2.1 * fk);
    color += bright * (0.55 * core + 0.18 * halo) * pulse * (1.0 + 0.4 * caustic);
  }
  color = mix(color, bright * 0.9, 0.55 * smoothstep(0.80, 0.98, vBodyT));
  vec2 drift = vec2(-0.025, 0.012) * uTime;
  float dust = flakeDots(vUv + drift, vec2(138.0, 84.0), ink.index) + 0.8 * flakeDots(vUv + 0.6 * drift, vec2(76.0, 46.0), ink.index + 13.0);
  return color + ink.sparkle * dust * 0.6;
}
`;

// Shared by ink and legacy paint: twinkling dots (gold dust, stars) and heat colour.
const DOTS = /* glsl */ `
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

const TIER_FIVE = /* glsl */ `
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

// Tiers 6 and 7.
const TIER_HIGH = /* glsl */ `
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

// The ink shading of one texel: lit colour in, shaded colour out.
const INK_SHADE = /* glsl */ `
vec3 shadeInk(vec3 lit, vec4 skin, vec3 N, vec3 V, float brightness, float night) {
  Ink ink = inkAt(vUv);
  if (ink.index < 0.5 || ink.coverage <= 0.0 || brightness <= 0.0) return lit;
  float lum = luma(skin.rgb);
  float glowGain = 0.85 + 0.15 * brightness;
  if (ink.tier < 1.5) {
    Frame f = localFrame(N);
    float outline = darkOutline(lum, ink.base, 0.022, 0.058);
    float spare = max(outline, whiteEye(skin.rgb, ink.base));
    float weight = ink.coverage * min(1.0, brightness) * smoothstep(0.60, 0.96, skin.a) * (1.0 - spare);
    vec3 paint = microFlake(ink, lit, skin.rgb, f, V, inkCaustic()) * glowGain;
    paint += ink.base * 0.18 * night;
    return mix(lit, shoulder(paint), weight);
  }
  if (ink.tier < 5.5) {
    Frame f = localFrame(N);
    vec3 L = inkLightDir();
    vec3 H = normalize(L + V);
    vec2 rc = strokeMeasure(vUv, lum);
    float outline = darkOutline(lum, ink.base, 0.032, 0.078);
    float stroke = smoothstep(0.022, 0.098, -rc.x) * smoothstep(0.035, 0.15, rc.y);
    float weight = ink.coverage * min(1.0, brightness) * smoothstep(0.60, 0.96, skin.a)
      * (1.0 - outline) * (1.0 - whiteEye(skin.rgb, ink.base)) * (1.0 - 0.90 * stroke);
    if (weight <= 0.0) return lit;
    float caustic = inkCaustic();
    vec3 body;
    if (ink.tier < 2.5) body = neonBody(ink, f, L, caustic);
    else if (ink.tier < 3.5) body = starBody(ink, f, V, caustic);
    else if (ink.tier < 4.5) body = liquidGold(ink, caustic);
    else if (ink.style < ${glslFloat(INK_STYLE_CODES.bubble - 0.5)}) body = sakuraWorld(ink, night);
    else if (ink.style < ${glslFloat(INK_STYLE_CODES.coin - 0.5)}) body = bubbleWorld(ink, f.N, V);
    else if (ink.style < ${glslFloat(INK_STYLE_CODES.firefly - 0.5)}) body = coinWorld(ink, f, L);
    else body = fireflyWorld(ink, night);
    vec3 paint = body * inkIllumination(dot(f.N, L), ink.tier, night);
    Probe probe = rimProbe(vUv, ink.index);
    float NV = clamp(dot(f.N, V), 0.0, 1.0);
    vec3 rimColor = mix(ink.sparkle, vec3(1.0), 0.3);
    paint += rimColor * (0.22 * probe.edge + 0.10 * probe.wall * (1.0 - NV));
    paint += rimColor * 0.12 * probe.broad * max(0.0, probe.outward.y) * pow(max(0.0, dot(f.N, H)), 8.0);
    paint += ink.base * 0.10 * probe.broad * max(0.0, -probe.outward.y);
    paint *= 1.0 - 0.12 * probe.cavity;
    float clean = (1.0 - smoothstep(0.01, 0.05, abs(rc.x))) * (1.0 - smoothstep(0.04, 0.12, rc.y));
    paint += ink.sparkle * stardust(vUv, ink.tier, f, H, ink.index) * clean * 0.55 * (1.0 + caustic);
    paint += ink.base * 0.22 * night;
    return mix(lit, shoulder(paint * glowGain), weight);
  }
  vec3 shaded;
  if (ink.style < ${glslFloat(INK_STYLE_CODES.thunder - 0.5)}) {
    shaded = soulflame(ink, night);
  } else if (ink.style < ${glslFloat(INK_STYLE_CODES.ice - 0.5)}) {
    shaded = thunder(ink);
  } else if (ink.style < ${glslFloat(INK_STYLE_CODES.prism - 0.5)}) {
    shaded = iceCrystal(ink, N, V);
  } else if (ink.style < ${glslFloat(INK_STYLE_CODES.nebula - 0.5)}) {
    shaded = prismFilm(ink, N, V);
  } else {
    shaded = nebula(ink, localFrame(N), V);
  }
  shaded = shoulder((shaded + ink.base * 0.20 * night) * glowGain);
  if (abs(ink.style - ${glslFloat(INK_STYLE_CODES.soulflame)}) < 0.5) shaded *= 1.0 + uSoulHDR;
  // Near-black strokes keep the drawing; white eyes stay eyes.
  float detail = (0.32 + 0.68 * smoothstep(0.012, 0.19, lum)) * (1.0 - whiteEye(skin.rgb, ink.base));
  return mix(lit, shaded, clamp(ink.coverage * detail * min(1.0, brightness), 0.0, 1.0));
}
`;

// Old drawings: one mask per effect; channel c in texture c / 4.
const LEGACY = () => {
  const color = (name) => glslVec3(LEGACY_CHANNELS.find((c) => c.name === name).color);
  const gain = (name) => glslFloat(LEGACY_CHANNELS.find((c) => c.name === name).gain);
  const t = LEGACY_TIMING;
  return /* glsl */ `
float legacyMask(vec4 a, vec4 b, int channel) {
  if (channel < 4) return a[channel];
  return b[channel - 4];
}

vec3 legacyPaint(vec3 lit, vec4 a, vec4 b, vec3 N, vec3 V, float brightness, float night) {
  float phase = uDrawPhase;
  float glow = ${glslFloat(t.glowMinimum)} + ${glslFloat(1 - t.glowMinimum)} * (0.5 + 0.5 * sin(TAU * uTime / ${glslFloat(t.glowPeriod)} + phase));
  float scan = exp(-pow(fract(0.12 * ${glslFloat(t.bodyScanSpeed)} * uTime / TAU + vUv.x + 0.3 * vUv.y) - 0.5, 2.0) / 0.004);
  vec3 spectrum = 0.5 + 0.5 * cos(TAU * (vec3(0.0, 0.33, 0.67) + ${glslFloat(t.prismTurns)} * vUv.x + uTime / ${glslFloat(t.prismPeriod)}));
  float flame = fbm(vec2(vUv.x * 6.0, vUv.y * 4.0 - ${glslFloat(t.bodyFlameSpeed)} * 0.1 * uTime));
  vec2 d = vUv - 0.5;
  float spiral = 0.5 + 0.5 * sin(5.0 * atan(d.y, d.x) + 14.0 * length(d) - ${glslFloat(t.bodyNebulaSpeed)} * uTime);
  float stars = flakeDots(vUv, vec2(40.0, 26.0), 3.0);
  float NV = clamp(dot(N, V), 0.0, 1.0);
  vec3 pearl = 0.8 + 0.2 * cos(TAU * (vec3(0.0, 0.33, 0.67) + 1.3 * NV));
  vec3 add = vec3(0.0);
  add += legacyMask(a, b, 0) * ${gain('glow')} * ${color('glow')} * glow;
  add += legacyMask(a, b, 1) * ${gain('pearl')} * ${color('pearl')} * pearl * (0.35 + 0.65 * scan);
  add += legacyMask(a, b, 2) * ${gain('starlight')} * ${color('starlight')} * (0.35 + 1.2 * stars);
  add += legacyMask(a, b, 3) * ${gain('sakura')} * ${color('sakura')} * (0.45 + 0.25 * glow);
  add += legacyMask(a, b, 4) * ${gain('prism')} * mix(${color('prism')}, spectrum, 0.7) * 0.6;
  add += legacyMask(a, b, 5) * ${gain('soulflame')} * heatColor(flame) * (0.5 + 0.5 * flame);
  add += legacyMask(a, b, 6) * ${gain('nebula')} * ${color('nebula')} * (0.35 + 0.65 * spiral + 0.8 * stars);
  add *= (0.55 + 0.45 * brightness) * (1.0 + 0.35 * night);
  float cover = clamp(max(max(max(a.r, a.g), max(a.b, a.a)), max(b.r, max(b.g, b.b))), 0.0, 1.0);
  return mix(lit, shoulder(lit * (1.0 - 0.35 * cover) + add), min(1.0, brightness));
}

vec4 legacyHalo(vec2 uv, float skinAlpha, float brightness) {
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  for (int k = 0; k < 8; k++) {
    float angle = float(k) * (PI / 4.0);
    vec2 offset = vec2(cos(angle), sin(angle)) * ${glslFloat(t.haloRadius)};
    vec4 a = texture(uDrawFX, uv + offset);
    vec4 b = texture(uDrawFX2, uv + offset);
    vec3 c = a.r * ${color('glow')} + a.g * ${color('pearl')} + a.b * ${color('starlight')} + a.a * ${color('sakura')}
      + b.r * ${color('prism')} + b.g * vec3(0.71, 0.060, 0.011) + b.b * ${color('nebula')};
    float w = a.r + a.g + a.b + a.a + b.r + b.g + b.b;
    sum += c;
    weight += w;
  }
  if (weight < 0.025 || brightness <= 0.0) return vec4(0.0);
  vec3 color = shoulder(sum / weight * (0.69 + 0.33 * brightness));
  float alpha = (1.0 - exp(-0.37 * weight)) * ${glslFloat(t.haloGain)} * (0.82 + 0.18 * sin(1.75 * uTime + uDrawPhase))
    * min(1.0, brightness) * (1.0 - skinAlpha / 0.22);
  return vec4(color, alpha);
}
`;
};

const MAIN = /* glsl */ `
void main() {
  gPixel = vec2(length(vec2(dFdx(vUv.x), dFdy(vUv.x))), length(vec2(dFdx(vUv.y), dFdy(vUv.y))));
  vec4 skin = texture(uMap, vUv);
  vec3 V = normalize(cameraPosition - vWorldPos);
  vec3 N = normalize(vNormal);
  // Both faces are drawn; the lit side is the one towards the eye.
  if (dot(N, V) < 0.0) N = -N;
#if defined(DRAW_INK) || defined(DRAW_FX)
  float brightness = max(uFxBrightness, 0.0);
  float night = clamp(uDrawNight, 0.0, 1.0);
#endif
  if (skin.a < 0.22) {
#if defined(DRAW_INK)
    vec4 halo = inkHalo(vUv, skin.a, brightness);
#elif defined(DRAW_FX)
    vec4 halo = legacyHalo(vUv, skin.a, brightness);
#else
    vec4 halo = vec4(0.0);
#endif
    if (halo.a <= 0.0) discard;
    gl_FragColor = halo;
    return;
  }
  vec3 color = litDrawing(skin.rgb, N, V, vSlope);
#ifdef DRAW_INK
  vec3 inked = shadeInk(color, skin, N, V, brightness, night);
#ifdef DRAW_LEGACY_OVERLAP
  vec4 fxA = texture(uDrawFX, vUv);
  vec4 fxB = texture(uDrawFX2, vUv);
  // Where old layers overlapped, their paint replaces the ink shading.
  inked = mix(inked, legacyPaint(color, fxA, fxB, N, V, brightness, night), step(0.5, fxB.a));
#endif
  color = inked;
#elif defined(DRAW_FX)
  color = legacyPaint(color, texture(uDrawFX, vUv), texture(uDrawFX2, vUv), N, V, brightness, night);
#endif
  gl_FragColor = vec4(color, skin.a);
}
`;

const VARYINGS = /* glsl */ `
// Screen pixel size in skin coordinates, taken before any branch.
vec2 gPixel;
${varyingDeclarations('fragment')}
`;

export function fishFragmentShader(flags = {}) {
  const v = variant(flags);
  const defines = [];
  if (v.paper) defines.push('PAPER_CAMERA');
  if (v.ink) defines.push('DRAW_INK');
  if (v.tankWater) defines.push('T1_TANK_WATER');
  if (v.overlap) defines.push('DRAW_LEGACY_OVERLAP');
  if (v.fxAlone) defines.push('DRAW_FX');
  const uniforms = fishFragmentUniformNames(flags)
    .map((name) => `uniform ${FISH_FRAGMENT_UNIFORMS[name].type} ${name};`)
    .join('\n');
  const parts = [defines.map(defineOnce).join('\n'), uniforms, VARYINGS, HELPERS, LIGHTING];
  if (v.tankWater) parts.push('#define tankScale uT1TankScale', photonGLSL, '#undef tankScale');
  if (v.effects) parts.push(DOTS);
  if (v.ink) parts.push(INK_COMMON, TIER_ONE, PAINT_FRAME, TIER_FIVE);
  if (v.ink) parts.push(TIER_HIGH, INK_SHADE);
  if (v.legacy) parts.push(LEGACY());
  parts.push(MAIN);
  return parts.join('\n');
}
