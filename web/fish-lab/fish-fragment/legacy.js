// Fish fragment chunk: the effect layers of old drawings.
import { glslFloat, glslVec3 } from '../../shaders/glsl.js';
import { LEGACY_TIMING, LEGACY_CHANNELS } from './tables.js';

// Old drawings: one mask per effect; channel c in texture c / 4.
export const LEGACY = () => {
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
