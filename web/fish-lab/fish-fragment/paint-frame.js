// Fish fragment chunk: the paint frame of tiers 2 to 5 and their bodies.
// Tiers 2 to 5: shared paint frame, one body function by tier and style.
export const PAINT_FRAME = /* glsl */ `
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
