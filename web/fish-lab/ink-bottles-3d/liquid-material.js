// The procedural bottles' liquid: a transparent tint of the ink's base
// colour, brighter at grazing angles, with a look per kind and a lighter
// top surface.
import * as THREE from 'three';
import { SINE_NOISE_3D } from '../../shaders/noise.js';

export const LIQUID_MODES = Object.freeze({ pearl: 0, glow: 1, lava: 2, veil: 3 });

export function liquidMode(ink) {
  if (ink.style === 'soulflame') return 'lava';
  if (ink.tier === 1) return 'pearl';
  if (ink.tier >= 6) return 'veil';
  return 'glow';
}

const vertexShader = /* glsl */ `
varying vec3 vNormal;
varying vec3 vView;
varying vec3 vLocal;
void main() {
  vLocal = position;
  vec4 world = modelMatrix * vec4(position, 1.0);
  vNormal = normalize(mat3(modelMatrix) * normal);
  vView = normalize(cameraPosition - world.xyz);
  gl_Position = projectionMatrix * viewMatrix * world;
}`;

const fragmentShader = /* glsl */ `
uniform vec3 uBase;
uniform vec3 uSparkle;
uniform float uTime;
uniform int uMode;
uniform float uSurface;
varying vec3 vNormal;
varying vec3 vView;
varying vec3 vLocal;

${SINE_NOISE_3D}
void main() {
  vec3 n = normalize(vNormal);
  float facing = abs(dot(n, normalize(vView)));
  float fresnel = pow(1.0 - facing, 2.3);
  vec3 colour = uBase * 0.72;
  float alpha = 0.72;
  if (uMode == 0) {
    float swirl = noise3(vLocal * 6.0 + vec3(0.0, uTime * 0.2, 0.0));
    colour = mix(colour, uSparkle, 0.35 * smoothstep(0.45, 0.8, swirl));
  } else if (uMode == 1) {
    float grain = step(0.93, hash3(floor(vLocal * 90.0)));
    colour = uBase * 1.05 + uSparkle * grain * 0.8;
    alpha = 0.82;
  } else if (uMode == 2) {
    float vein = noise3(vLocal * 5.0 + vec3(0.0, -uTime * 0.35, uTime * 0.1));
    float hot = smoothstep(0.55, 0.75, vein) * (1.0 - smoothstep(0.75, 0.95, vein));
    colour = mix(vec3(0.16, 0.03, 0.01), uBase * 1.6 + vec3(0.4, 0.2, 0.0), hot);
    alpha = 0.92;
  } else {
    float grain = step(0.975, hash3(floor(vLocal * 120.0 + uTime * 0.05)));
    float veil = noise3(vLocal * 3.0 + vec3(uTime * 0.05));
    colour = mix(uBase * 0.8, uSparkle, 0.25 * veil) + grain * 0.6;
    alpha = 0.68;
  }
  float top = smoothstep(0.85, 0.98, n.y) * step(uSurface - 0.03, vLocal.y);
  colour = mix(colour, uSparkle, 0.35 * top);
  colour += fresnel * mix(uBase, uSparkle, 0.5) * 0.9;
  gl_FragColor = vec4(colour, clamp(alpha + fresnel * 0.2, 0.0, 1.0));
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
}`;

export function liquidMaterial(ink) {
  return new THREE.ShaderMaterial({
    uniforms: {
      uBase: { value: new THREE.Color(ink.base) },
      uSparkle: { value: new THREE.Color(ink.sparkle) },
      uTime: { value: 0 },
      uMode: { value: LIQUID_MODES[liquidMode(ink)] },
      uSurface: { value: 0 },
    },
    vertexShader,
    fragmentShader,
    transparent: true,
    depthWrite: false,
  });
}
