// What the light does in the water: the surface, the light shafts and the
// drifting motes. All on the optics layer, drawn only in the final pass.
// Built in base-tank units inside the shell.
import * as THREE from 'three';
import { random } from '../art.js';
import { shaft, surface } from '../shaders.js';
import { disposeTree } from './dispose.js';
import { LAYER_OPTICS } from './shell.js';
import { BASE } from './tiers.js';

// x, z, tilt, width
export const SHAFTS = Object.freeze([
  Object.freeze([-1.57, -0.35, 0.092, 0.9]),
  Object.freeze([-0.82, -0.52, 0.065, 1.02]),
  Object.freeze([-0.18, -0.68, 0.02, 1.16]),
  Object.freeze([0.67, -0.62, -0.052, 1.03]),
  Object.freeze([1.49, -0.48, -0.083, 0.98]),
]);

export const MOTE_COUNT = 96;

// Seeds of the motes: position, speed and phase, repeatable.
export function moteSeeds(count = MOTE_COUNT) {
  const next = random(7001);
  const span = (BASE.width - 0.5) / 2;
  const seeds = [];
  for (let i = 0; i < count; i++) {
    const x = (next() * 2 - 1) * span;
    const y = 0.48 + next() * (BASE.level - 0.24 - 0.48);
    const z = (next() * 2 - 1) * span;
    const speed = 0.22 + next() * (0.64 - 0.22);
    const phase = next() * Math.PI * 2;
    seeds.push([x, y, z, speed, phase]);
  }
  return seeds;
}

// Shaft tilt follows the flow slowly.
export function shaftTilt(base, x, flow) {
  return base + 0.032 * Math.sin(0.52 * flow + x);
}

// Mote offset from its seed at time t = clock × speed + phase.
export function moteOffset(t) {
  return [0.18 * Math.sin(0.7 * t), 0.11 * Math.cos(0.55 * t), 0.14 * Math.sin(0.45 * t + 1.3)];
}

const MOTE_VERTEX = /* glsl */ `
uniform float size;
uniform float bufferHeight;
varying float vFade;
void main() {
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mv;
  float px = size * bufferHeight * projectionMatrix[1][1] * 0.5 / max(0.001, -mv.z);
  gl_PointSize = clamp(px, 1.0, 24.0);
  vFade = 1.0;
}`;

const MOTE_FRAGMENT = /* glsl */ `
uniform vec3 color;
varying float vFade;
void main() {
  vec2 p = gl_PointCoord * 2.0 - 1.0;
  float r2 = dot(p, p);
  float r = sqrt(r2);
  float a = exp(-4.5 * r2) * (1.0 - smoothstep(0.65, 1.0, r)) * 0.32 * vFade;
  gl_FragColor = vec4(color * a, a);
}`;

function motes() {
  const seeds = moteSeeds();
  const positions = new Float32Array(seeds.length * 3);
  seeds.forEach((s, i) => positions.set(s.slice(0, 3), i * 3));
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3).setUsage(THREE.DynamicDrawUsage));
  const material = new THREE.ShaderMaterial({
    uniforms: {
      color: { value: new THREE.Color(0xe2faf3) },
      size: { value: 0.028 },
      bufferHeight: { value: 1 },
    },
    vertexShader: MOTE_VERTEX,
    fragmentShader: MOTE_FRAGMENT,
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
  const points = new THREE.Points(geometry, material);
  points.name = 'motes';
  points.frustumCulled = false;
  return { points, seeds, material, positions, attribute: geometry.getAttribute('position') };
}

// surfaceArgs: [U, environment cube, refraction target] for the surface.
export function buildWaterFx(U, cube, refraction) {
  const group = new THREE.Group();
  group.name = 'water-fx';

  const surfaceMaterial = surface(U, cube, refraction);
  const water = new THREE.Mesh(new THREE.PlaneGeometry(BASE.width, BASE.depth, 128, 72), surfaceMaterial);
  water.name = 'water-surface';
  water.rotation.x = -Math.PI / 2;
  water.position.y = BASE.level;
  water.frustumCulled = false;
  water.renderOrder = 4;

  const shaftMaterial = shaft(U);
  const height = BASE.level - 0.45;
  const shafts = SHAFTS.map(([x, z, tilt, width]) => {
    const m = new THREE.Mesh(new THREE.PlaneGeometry(width, height), shaftMaterial);
    m.position.set(x, BASE.level / 2, z);
    m.rotation.z = tilt;
    m.renderOrder = 6;
    m.name = 'light-shaft';
    return m;
  });

  const dust = motes();
  for (const o of [water, ...shafts, dust.points]) {
    o.layers.set(LAYER_OPTICS);
    group.add(o);
  }

  return {
    group,
    water,
    surfaceMaterial,
    shaftMaterial,
    moteMaterial: dust.material,
    setBufferHeight(h) {
      dust.material.uniforms.size.value = 0.028;
      dust.material.uniforms.bufferHeight.value = h;
    },
    // One frame of the shafts' sway and the motes' drift.
    update(clock, flow) {
      for (let k = 0; k < shafts.length; k++) shafts[k].rotation.z = shaftTilt(SHAFTS[k][2], SHAFTS[k][0], flow);
      // moteOffset's sums, without a new array per mote.
      const { seeds, positions } = dust;
      for (let i = 0; i < seeds.length; i++) {
        const s = seeds[i];
        const t = clock * s[3] + s[4];
        positions[i * 3] = s[0] + 0.18 * Math.sin(0.7 * t);
        positions[i * 3 + 1] = s[1] + 0.11 * Math.cos(0.55 * t);
        positions[i * 3 + 2] = s[2] + 0.14 * Math.sin(0.45 * t + 1.3);
      }
      dust.attribute.needsUpdate = true;
    },
    dispose() {
      disposeTree(group);
    },
  };
}
