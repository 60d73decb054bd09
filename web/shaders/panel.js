// The frosted panel material.
import * as THREE from 'three';
import { OUTPUT_CHUNKS, WORLD_VERTEX } from './glsl.js';
import { photonGLSL } from './photon.js';
import { declare, pick } from './uniforms.js';
import { SWELL_CONSTANTS } from './wave.js';

const PANEL_U = Object.freeze(['clockTime', 'causticsTex', 'tankLevel', 'tankScale', 'ledStrength', 'lightTint', 'panelHigh', 'panelLow']);

const PANEL_FRAGMENT = `
${declare(PANEL_U)}
${SWELL_CONSTANTS}
${photonGLSL}
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
  float height = TANK_H * tankScale.y;
  float y = clamp(vWorld.y / height, 0.0, 1.0);
  vec3 bottom = mix(panelHigh * 0.54, panelLow, 0.13);
  vec3 middle = mix(panelLow, panelHigh, 0.58);
  vec3 shade = y < 0.5
    ? mix(bottom, middle, smoothstep(0.0, 0.5, y))
    : mix(middle, panelHigh, smoothstep(0.5, 0.94, y));
  vec2 c = vUv * (1.0 - vUv);
  float vignette = mix(0.74, 1.0, pow(clamp(16.0 * c.x * c.y, 0.0, 1.0), 0.22));

  float rim = exp(-pow((vWorld.y - tankLevel) / (0.22 * tankScale.y), 2.0));
  float depthFraction = clamp((tankLevel - vWorld.y) / tankLevel, 0.0, 1.0);
  float clarity = exp(-2.9 * depthFraction);
  float echoY = mix(tankLevel, 0.35 * tankScale.y, depthFraction) + 0.12 * sin(0.21 * clockTime + 0.7 * vWorld.x);
  float echo = (
    texture(causticsTex, photonUv(vec3(vWorld.x - 0.21, echoY, vWorld.z))).r +
    texture(causticsTex, photonUv(vec3(vWorld.x, echoY + 0.05, vWorld.z))).r +
    texture(causticsTex, photonUv(vec3(vWorld.x + 0.23, echoY - 0.04, vWorld.z))).r) / 3.0;
  vec3 led = mix(panelHigh, lightTint, 0.29) * ledStrength
    * (0.064 * rim + 0.13 * rim * echo + 0.036 * clarity) * vignette;
  gl_FragColor = vec4(shade * vignette + led, 1.0);
  ${OUTPUT_CHUNKS}
}
`;

// Frosted panel behind (or beside) the water. The scene picks the side.
export function panel(U) {
  return new THREE.ShaderMaterial({
    name: 'frosted-panel',
    uniforms: pick(U, PANEL_U),
    vertexShader: WORLD_VERTEX,
    fragmentShader: PANEL_FRAGMENT,
  });
}
