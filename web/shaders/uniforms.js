// The shared uniform record U of the tank materials and what a material
// takes of it.
import * as THREE from 'three';
import { WIDTH, DEPTH, HEIGHT, LEVEL } from './tank.js';

// Defaults of the shared record for the mini tank under the day scene.
export const U_DEFAULTS = Object.freeze({
  flow: 0,
  clockTime: 0,
  amplitude: 0.33,
  waterSimTex: null,
  causticsTex: null,
  caustic: 2,
  rays: 2,
  wetReflect: 2,
  tankWidth: WIDTH,
  tankDepth: DEPTH,
  tankLevel: LEVEL,
  tankScale: Object.freeze([1, 1, 1]),
  ledStrength: 1.18,
  envPower: 0.86,
  lampY: HEIGHT + 0.092,
  lampZ: -DEPTH / 2 + 0.22,
  lightTint: 0xfff6e2,
  waterHue: 0x4bbca8,
  causticTint: 0xfff3d4,
  panelHigh: 0x326f8f,
  panelLow: 0xcbeee0,
  roomColor: 0x222f34,
});

const COLOR_MEMBERS = Object.freeze(['lightTint', 'waterHue', 'causticTint', 'panelHigh', 'panelLow', 'roomColor']);

export function sharedUniforms(values = {}) {
  const merged = { ...U_DEFAULTS, ...values };
  const U = {};
  for (const [name, value] of Object.entries(merged)) {
    if (COLOR_MEMBERS.includes(name)) U[name] = { value: new THREE.Color(value) };
    else if (name === 'tankScale') U[name] = { value: new THREE.Vector3(...value) };
    else U[name] = { value };
  }
  return U;
}

const GLSL_TYPES = Object.freeze({
  flow: 'float',
  clockTime: 'float',
  amplitude: 'float',
  waterSimTex: 'sampler2D',
  causticsTex: 'sampler2D',
  caustic: 'float',
  rays: 'float',
  wetReflect: 'float',
  tankWidth: 'float',
  tankDepth: 'float',
  tankLevel: 'float',
  tankScale: 'vec3',
  ledStrength: 'float',
  envPower: 'float',
  lampY: 'float',
  lampZ: 'float',
  lightTint: 'vec3',
  waterHue: 'vec3',
  causticTint: 'vec3',
  panelHigh: 'vec3',
  panelLow: 'vec3',
  roomColor: 'vec3',
  orbitOptics: 'float',
});

export const declare = (names) => names.map((n) => `uniform ${GLSL_TYPES[n]} ${n};`).join('\n');

export function pick(U, names) {
  const out = {};
  for (const name of names) {
    if (!U[name]) throw new Error(`shared uniform ${name} is missing`);
    out[name] = U[name];
  }
  return out;
}
