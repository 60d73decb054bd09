// The pellets: dropped in a small cluster, each splashes into the surface
// (or waits there while the water refuses the splash), sways down to the
// sand and lies there for REST_TIME.
import * as THREE from 'three';
import { FOOD_LIMIT, REST_TIME, between } from './tuning.js';
import { clamp } from '../../lib/math.js';

const SPLASH_RADIUS = 0.024;
const SPLASH_STRENGTH = 0.053;

// bounds: the school's live swim bounds; ground(x, z): the sand height;
// waterSim.drop(x, z, radius, strength) → false when the water refuses the
// splash; level() → the water surface; rng: the generator.
export function createPellets({ bounds, ground, waterSim, level, rng }) {
  const list = [];
  const groundAt = (x, z) => {
    const y = typeof ground === 'function' ? ground(x, z) : 0;
    return Number.isFinite(y) ? y : 0;
  };
  const insideX = (x) => clamp(x, bounds.minX + 0.08, bounds.maxX - 0.08);
  const insideZ = (z) => clamp(z, bounds.minZ + 0.08, bounds.maxZ - 0.08);
  // Where a pellet comes to rest: on the sand, by its size.
  const landing = (p) => groundAt(p.position.x, p.position.z) + 0.35 * p.size;

  function enter(p) {
    if (waterSim?.drop?.(p.position.x, p.position.z, SPLASH_RADIUS, SPLASH_STRENGTH) === false) return false;
    p.entered = true;
    p.position.y = level() - 0.025;
    return true;
  }

  // A cluster around x, z (a random place where either is not a number);
  // past FOOD_LIMIT the oldest pellets go. Returns how many were dropped.
  function drop(x, z) {
    const cx = insideX(Number.isFinite(x) ? x : between(rng, bounds.minX, bounds.maxX));
    const cz = insideZ(Number.isFinite(z) ? z : between(rng, bounds.minZ, bounds.maxZ));
    const n = 3 + Math.floor(rng() * 4);
    for (let i = 0; i < n; i++) {
      const p = {
        position: new THREE.Vector3(insideX(cx + (rng() - 0.5) * 0.54), level(), insideZ(cz + (rng() - 0.5) * 0.48)),
        size: between(rng, 0.045, 0.072),
        fall: between(rng, 0.14, 0.23),
        phase: between(rng, 0, 6.28),
        rest: 0,
        entered: false,
      };
      if (list.length >= FOOD_LIMIT) list.shift();
      list.push(p);
      enter(p);
    }
    return n;
  }

  // Newest first: a pellet not yet in retries its splash; a sinking one
  // sways down to the sand, where it lies for REST_TIME.
  function step(dt, t0, t1) {
    for (let i = list.length - 1; i >= 0; i--) {
      const p = list[i];
      p.position.x = insideX(p.position.x);
      p.position.z = insideZ(p.position.z);
      if (!p.entered && !enter(p)) continue;
      let floor = landing(p);
      if (p.rest === 0 && p.position.y > floor) {
        p.position.x = insideX(p.position.x + 0.055 * (Math.sin(2.2 * t1 + p.phase) - Math.sin(2.2 * t0 + p.phase)));
        p.position.z = insideZ(p.position.z + 0.028 * (Math.cos(1.7 * t1 + p.phase) - Math.cos(1.7 * t0 + p.phase)));
        floor = landing(p);
        const fallen = p.position.y - p.fall * dt;
        if (fallen <= floor) {
          p.rest += p.fall > 0 ? Math.max(0, dt - Math.max(0, p.position.y - floor) / p.fall) : dt;
          p.position.y = floor;
        } else p.position.y = fallen;
      } else {
        p.position.y = floor;
        p.rest += dt;
      }
      if (p.rest >= REST_TIME) list.splice(i, 1);
    }
  }

  return {
    list,
    drop,
    step,
    landing,
    remove(p) {
      const i = list.indexOf(p);
      if (i >= 0) list.splice(i, 1);
    },
    anyEntered: () => list.some((p) => p.entered),
  };
}
