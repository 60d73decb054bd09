// Flowing ribbons behind the fins of the highest inks: the lanes of
// ribbon-lanes.js drawn as camera-facing strips that taper from the fin.
import * as THREE from 'three';
import { FX, fxBrightnessUniform } from '../fx-config.js';
import { createParticleBuffer } from './particle-buffer.js';
import { STYLE, createRibbonLanes } from './ribbon-lanes.js';
import { RIBBON_FRAGMENT, RIBBON_VERTEX } from './ribbon-shaders.js';

const toEye = new THREE.Vector3();
const along = new THREE.Vector3();
const side = new THREE.Vector3();
const sample = new THREE.Vector3();

// Two vertices a sample, two triangles between neighbouring samples.
function stripIndex(cap, points) {
  const index = [];
  for (let l = 0; l < cap; l++) {
    for (let k = 0; k < points - 1; k++) {
      const a = (l * points + k) * 2;
      index.push(a, a + 1, a + 2, a + 1, a + 3, a + 2);
    }
  }
  return index;
}

export function createRibbons({ inside, camera }) {
  const cap = FX.ribbonCap;
  const points = FX.ribbonPoints;
  const lanes = createRibbonLanes({ cap, points, inside });
  const material = new THREE.ShaderMaterial({
    name: 'ink-ribbons',
    uniforms: { uTime: { value: 0 }, uBrightness: fxBrightnessUniform },
    vertexShader: RIBBON_VERTEX,
    fragmentShader: RIBBON_FRAGMENT,
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
    side: THREE.DoubleSide,
  });
  const buffer = createParticleBuffer({ vertices: cap * points * 2, Kind: THREE.Mesh, material, name: 'ink-ribbons', renderOrder: 22 });
  const position = buffer.stream('position', 3);
  const alpha = buffer.stream('aAlpha', 1);
  const tint = buffer.stream('aTint', 3);
  const style = buffer.stream('aStyle', 1);
  const t = buffer.still('aT', (v) => (Math.floor(v / 2) % points) / (points - 1), { rewritten: true });
  buffer.still('aSide', (v) => (v % 2 ? 1 : -1));
  buffer.index(stripIndex(cap, points));
  // Lanes drawn at the last write; null before the first.
  let drawnAtWrite = null;

  // The strip of one lane from its newest n samples; a lane with fewer than
  // two is hidden.
  function writeLane(l, cam, scale) {
    const lane = lanes.lanes[l];
    const base = l * points * 2;
    const n = lane.owner ? Math.min(lane.count, Math.max(2, Math.round(lane.config.seconds * FX.ribbonHz))) : 0;
    for (let k = 0; k < points; k++) {
      const v = base + k * 2;
      if (n < 2 || k >= n) {
        alpha.array[v] = alpha.array[v + 1] = 0;
        continue;
      }
      const { config } = lane;
      const p = lane.ring[(lane.write - 1 - k + points * 2) % points];
      const q = lane.ring[(lane.write - 1 - Math.min(k + 1, n - 1) + points * 2) % points];
      const r = lane.ring[(lane.write - 1 - Math.max(k - 1, 0) + points * 2) % points];
      along.subVectors(q, r);
      if (along.lengthSq() < 1e-12) along.set(1, 0, 0);
      const tt = k / (n - 1);
      sample.copy(p);
      if (config.style === STYLE.soulflame) sample.y += tt * tt * 0.32 * scale;
      toEye.subVectors(cam, sample);
      side.crossVectors(along, toEye).normalize();
      const half = (config.width * scale * (0.18 + 0.82 * Math.pow(1 - tt, 0.55))) / 2;
      for (let s = 0; s < 2; s++) {
        const i = v + s;
        position.array[i * 3] = sample.x + side.x * half * (s ? 1 : -1);
        position.array[i * 3 + 1] = sample.y + side.y * half * (s ? 1 : -1);
        position.array[i * 3 + 2] = sample.z + side.z * half * (s ? 1 : -1);
        alpha.array[i] = config.gain;
        style.array[i] = config.style;
        tint.array[i * 3] = lane.tint.r;
        tint.array[i * 3 + 1] = lane.tint.g;
        tint.array[i * 3 + 2] = lane.tint.b;
        t.array[i] = tt;
      }
    }
  }

  return {
    mesh: buffer.object,
    register: lanes.register,
    release: lanes.release,
    // shown: fish drawn this frame; the lanes of every other owner restart.
    update(dt, shown, scale) {
      lanes.update(dt, shown, scale);
      material.uniforms.uTime.value = lanes.time();
    },
    // Without a drawn lane now or at the last write the arrays would come
    // out as they are (every alpha 0): nothing is written or uploaded.
    write(scale) {
      const drawn = lanes.drawn();
      if (drawn === 0 && drawnAtWrite === 0) return;
      for (let l = 0; l < cap; l++) writeLane(l, camera.position, scale);
      buffer.flush();
      drawnAtWrite = drawn;
    },
    active: lanes.active,
    drawn: lanes.drawn,
    dispose: buffer.dispose,
  };
}
