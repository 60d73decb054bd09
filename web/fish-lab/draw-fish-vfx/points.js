// The effect points of every drawn fish: one fixed pool (at most 30 a fish,
// the oldest reused first), their motion and the one point cloud that draws
// them.
import * as THREE from 'three';
import { FISH_PARTICLE_CAP, FX, INK_PARTICLE, createFxPool } from '../fx-config.js';
import { createPointMaterial } from './point-material.js';
import { sheetFrame, sheetPoint } from './sheet.js';

export const GLYPH = Object.freeze({
  star: 0,
  petal: 1,
  prism: 3,
  firefly: 6,
  bubble: 7,
  nebulaStar: 8,
  nebulaRing: 9,
  coin: 10,
  lightning: 11,
  ice: 12,
  flameRing: 13,
  ring: 14,
});
const TIER5 = new Set([GLYPH.petal, GLYPH.bubble, GLYPH.coin, GLYPH.firefly]);
const SETTLES = new Set([GLYPH.petal, GLYPH.coin, GLYPH.ice]);
const SWAYS = new Set([GLYPH.petal, GLYPH.firefly, GLYPH.bubble, GLYPH.coin]);
const RINGS = new Set([GLYPH.flameRing, GLYPH.nebulaRing, GLYPH.ring]);
const T5_SIZE = { [GLYPH.petal]: [0.44, 0.74], [GLYPH.bubble]: [0.38, 0.8], [GLYPH.coin]: [0.42, 0.62], [GLYPH.firefly]: [0.42, 0.78] };
const T5_LIFT = { [GLYPH.petal]: 0.65, [GLYPH.bubble]: 0.72, [GLYPH.coin]: 0.75, [GLYPH.firefly]: 1 };

const frame = { back: new THREE.Vector3(), normal: new THREE.Vector3() };

export function createPointField({ inside, ground, random }) {
  const cap = FX.particleCap;
  const pool = createFxPool(cap);
  for (const slot of pool.slots)
    Object.assign(slot, {
      position: new THREE.Vector3(),
      velocity: new THREE.Vector3(),
      size: 0,
      life: 1,
      rest: 0,
      resting: false,
      phase: 0,
      tint: new THREE.Color(),
    });

  const geometry = new THREE.BufferGeometry();
  const attr = (name, size) => {
    const a = new THREE.BufferAttribute(new Float32Array(cap * size), size);
    a.setUsage(THREE.DynamicDrawUsage);
    geometry.setAttribute(name, a);
    return a;
  };
  const position = attr('position', 3);
  const kind = attr('aKind', 1);
  const fade = attr('aFade', 1);
  const size = attr('aSize', 1);
  const phase = attr('aPhase', 1);
  const tint = attr('aTint', 3);
  const material = createPointMaterial();
  const cloud = new THREE.Points(geometry, material);
  cloud.name = 'ink-points';
  cloud.renderOrder = 23;
  cloud.frustumCulled = false;

  const between = (lo, hi) => lo + (hi - lo) * random();
  const spread = (r) => (random() * 2 - 1) * r;
  const free = (slot) => {
    slot.owner = null;
    slot.size = 0;
  };

  // One point of the emitter's ink from one of its anchors.
  function emit(fish, emitter) {
    const [glyph, baseSize, baseLife, drift] = INK_PARTICLE[emitter.ink.style];
    const tailFirst = glyph === GLYPH.star ? 0.82 : 0.76;
    const fromTail = (glyph === GLYPH.star || TIER5.has(glyph)) && emitter.tail.length > 0 && random() < tailFirst;
    const list = fromTail ? emitter.tail : emitter.points;
    const [u, v] = list[Math.floor(random() * list.length)];
    const at = sheetPoint(fish, u, v, new THREE.Vector3());
    if (!inside(at)) return false;
    const slot = pool.take(fish, glyph, Infinity, FISH_PARTICLE_CAP);
    sheetFrame(fish, frame);
    const vel = slot.velocity.set(0, 0, 0);
    let life = baseLife;
    let scale = 1;
    if (glyph === GLYPH.star) {
      scale = random() < 0.36 ? between(0.62, 0.96) : between(0.24, 0.48);
      life *= between(0.82, 1.3);
      vel.addScaledVector(frame.back, between(0.38, 0.66)).addScaledVector(fish.velocity, -0.14);
      vel.y += drift + spread(0.08);
      vel.z += spread(0.05);
      vel.addScaledVector(frame.normal, spread(0.025));
    } else if (TIER5.has(glyph)) {
      scale = between(...T5_SIZE[glyph]);
      life = glyph === GLYPH.petal ? Math.min(life, 4.2) : glyph === GLYPH.coin ? 0.62 * life : life * between(0.78, 1.22);
      const speed = glyph === GLYPH.bubble ? between(0.24, 0.46) : glyph === GLYPH.coin ? between(0.44, 0.76) : between(0.32, 0.6);
      vel.addScaledVector(frame.back, speed).addScaledVector(fish.velocity, -0.12);
      vel.y += drift * T5_LIFT[glyph] + spread(0.07);
      vel.z += spread(0.06);
      vel.addScaledVector(frame.normal, spread(0.03));
    } else {
      const bolt = glyph === GLYPH.lightning;
      scale = between(0.76, 1.24);
      vel.addScaledVector(fish.velocity, -0.09);
      vel.x += spread(bolt ? 0.46 : 0.16);
      vel.z += spread(0.12);
      vel.y += drift + spread(bolt ? 0.375 : 0.0375);
    }
    Object.assign(slot, { size: baseSize * scale, life, rest: 0, resting: false, phase: random() * Math.PI * 2 });
    slot.position.copy(at);
    slot.tint.copy(emitter.tint);
    return true;
  }

  // A ring of the awakened ink around the sheet's centre; a fish keeps one
  // ring of a kind.
  function ring(fish, glyph, ringSize, centre, tintColour) {
    const slot = pool.take(fish, glyph, 1, FISH_PARTICLE_CAP);
    Object.assign(slot, { size: ringSize, life: FX.ringLife, rest: 0, resting: false, phase: 0 });
    slot.position.copy(centre);
    slot.velocity.copy(fish.velocity).multiplyScalar(0.13);
    slot.tint.copy(tintColour);
  }

  function release(fish) {
    for (const slot of pool.slots) if (slot.owner === fish) free(slot);
  }

  function step(dt, scale) {
    const damp = Math.exp(-0.55 * dt);
    const slow = Math.exp(-0.75 * dt);
    for (const s of pool.slots) {
      if (!s.owner) continue;
      s.age += dt;
      const g = s.kind;
      if (s.resting) s.rest += dt;
      else {
        if (g === GLYPH.star) {
          s.velocity.multiplyScalar(slow);
          s.velocity.x += Math.sin(s.phase + s.age * 3.1) * 0.12 * dt;
          s.velocity.z += Math.cos(s.phase + s.age * 2.7) * 0.12 * dt;
        } else if (SWAYS.has(g)) {
          s.velocity.x = s.velocity.x * damp + Math.sin(s.phase + s.age * 2.3) * 0.09 * dt;
          s.velocity.z = s.velocity.z * damp + Math.cos(s.phase + s.age * 1.9) * 0.06 * dt;
        }
        s.position.addScaledVector(s.velocity, dt);
        if (SETTLES.has(g)) {
          const floor = ground(s.position.x, s.position.z) + 0.038 * scale;
          if (s.position.y <= floor) {
            s.position.y = floor;
            s.velocity.set(0, 0, 0);
            s.resting = true;
          }
        }
      }
      let left = 1 - s.age / s.life;
      if (s.resting && g === GLYPH.petal) left = Math.min(left, 1 - Math.max(0, s.rest - FX.petalRest) / FX.petalFade);
      if (left <= 0 || (!s.resting && !inside(s.position))) free(s);
    }
  }

  function write(scale) {
    const slots = pool.slots;
    for (let i = 0; i < slots.length; i++) {
      const s = slots[i];
      if (!s.owner) {
        size.array[i] = 0;
        fade.array[i] = 0;
        continue;
      }
      const t = Math.min(1, s.age / s.life);
      let left = 1 - t;
      if (s.resting && s.kind === GLYPH.petal) left = Math.min(left, 1 - Math.max(0, s.rest - FX.petalRest) / FX.petalFade);
      let grow = 1;
      if (RINGS.has(s.kind)) {
        grow = s.kind === GLYPH.flameRing ? 0.49 + 1.04 * t : 0.34 + 1.12 * t;
        left *= Math.min(1, t / 0.12);
      }
      s.position.toArray(position.array, i * 3);
      kind.array[i] = s.kind;
      fade.array[i] = left;
      size.array[i] = s.size * scale * grow;
      phase.array[i] = s.phase + (s.resting ? s.rest : s.age) * (s.kind === GLYPH.lightning ? 13 : 2.2);
      s.tint.toArray(tint.array, i * 3);
    }
    for (const a of [position, kind, fade, size, phase, tint]) a.needsUpdate = true;
  }

  return {
    cloud,
    material,
    pool,
    emit,
    ring,
    release,
    step,
    write,
    alive: () => pool.slots.reduce((n, s) => n + (s.owner ? 1 : 0), 0),
    aliveOf: (fish) => pool.slots.reduce((n, s) => n + (s.owner === fish ? 1 : 0), 0),
    dispose() {
      geometry.dispose();
      material.dispose();
    },
  };
}
