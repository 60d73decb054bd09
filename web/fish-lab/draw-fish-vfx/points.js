// The effect points of every drawn fish: one fixed pool (at most 30 a fish,
// the oldest reused first) and the one point cloud that draws them. Where a
// point starts is point-emission.js's, how it moves point-motion.js's.
import * as THREE from 'three';
import { FX, createFxPool } from '../fx-config.js';
import { createParticleBuffer } from './particle-buffer.js';
import { createPointEmission } from './point-emission.js';
import { GLYPH, RINGS, lifeLeft } from './point-kinds.js';
import { createPointMaterial } from './point-material.js';
import { freeSlot, stepPoints } from './point-motion.js';

export { GLYPH };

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

  const material = createPointMaterial();
  const buffer = createParticleBuffer({ vertices: cap, Kind: THREE.Points, material, name: 'ink-points', renderOrder: 23 });
  const position = buffer.stream('position', 3);
  const kind = buffer.stream('aKind', 1);
  const fade = buffer.stream('aFade', 1);
  const size = buffer.stream('aSize', 1);
  const phase = buffer.stream('aPhase', 1);
  const tint = buffer.stream('aTint', 3);
  const emission = createPointEmission({ pool, inside, random });

  function release(fish) {
    for (const slot of pool.slots) if (slot.owner === fish) freeSlot(slot);
  }

  // Whether the last write found no live point (null before the first):
  // another such write would leave the arrays as they are.
  let emptyAtWrite = null;

  function write(scale) {
    const slots = pool.slots;
    let empty = true;
    for (let i = 0; i < slots.length && empty; i++) if (slots[i].owner) empty = false;
    if (empty && emptyAtWrite) return;
    emptyAtWrite = empty;
    for (let i = 0; i < slots.length; i++) {
      const s = slots[i];
      if (!s.owner) {
        size.array[i] = 0;
        fade.array[i] = 0;
        continue;
      }
      const t = Math.min(1, s.age / s.life);
      let left = lifeLeft(s, 1 - t);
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
    buffer.flush();
  }

  return {
    cloud: buffer.object,
    material,
    pool,
    emit: emission.emit,
    ring: emission.ring,
    release,
    step: (dt, scale) => stepPoints(pool.slots, dt, scale, { ground, inside }),
    write,
    alive: () => pool.slots.reduce((n, s) => n + (s.owner ? 1 : 0), 0),
    aliveOf: (fish) => pool.slots.reduce((n, s) => n + (s.owner === fish ? 1 : 0), 0),
    dispose: buffer.dispose,
  };
}
