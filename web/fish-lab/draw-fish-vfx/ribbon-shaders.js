// The ribbons' programs: a strip's vertices carry how far down the lane
// they are (aT) and which edge (aSide); soulflame lanes burn with noise, the
// others glow along a core with a winding filament.
import { SINE_NOISE_2D } from '../../shaders/noise.js';

export const RIBBON_VERTEX = /* glsl */ `
attribute float aT;
attribute float aSide;
attribute float aAlpha;
attribute float aStyle;
attribute vec3 aTint;
varying float vT;
varying float vSide;
varying float vAlpha;
varying float vStyle;
varying vec3 vTint;
void main() {
  vT = aT; vSide = aSide; vAlpha = aAlpha; vStyle = aStyle; vTint = aTint;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

export const RIBBON_FRAGMENT = /* glsl */ `
uniform float uTime;
uniform float uBrightness;
varying float vT;
varying float vSide;
varying float vAlpha;
varying float vStyle;
varying vec3 vTint;
${SINE_NOISE_2D}
void main() {
  if (vAlpha <= 0.0) discard;
  float s = abs(vSide);
  vec3 colour;
  float a;
  if (abs(vStyle - 2.0) < 0.5) {
    float turb = smoothNoise(vec2(vT * 9.0 - uTime * 4.0, vSide * 3.0)) * 0.6 + smoothNoise(vec2(vT * 23.0 - uTime * 7.0, vSide * 6.0)) * 0.4;
    float sheath = smoothstep(1.0, 0.2, s + 0.5 * turb * vT);
    colour = mix(vec3(1.0, 0.95, 0.7), mix(vTint, vec3(0.7, 0.08, 0.02), vT), smoothstep(0.0, 0.8, s + vT * 0.6));
    a = sheath * (1.0 - vT * 0.7);
  } else {
    float core = exp(-s * s * 5.0);
    float filament = smoothstep(0.16, 0.0, abs(vSide - 0.55 * sin(vT * 14.0 - uTime * 5.0 + vStyle)));
    colour = mix(vTint, vec3(1.0), 0.45 * core) + filament * 0.35;
    a = max(core * 0.7, filament * 0.8) * (1.0 - vT);
  }
  float alpha = a * vAlpha * 0.88 * min(1.0, uBrightness);
  if (alpha < 0.014 * uBrightness || alpha <= 0.0) discard;
  gl_FragColor = vec4(colour * (0.55 + 0.45 * uBrightness), alpha);
}`;
