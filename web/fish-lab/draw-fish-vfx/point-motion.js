// How effect points move between frames: stars drift, the tier-five kinds
// sway, petals, coins and ice settle on the sand; a point whose life is
// spent or that left the water frees its slot.
import { GLYPH, SETTLES, SWAYS, lifeLeft } from './point-kinds.js';

export function freeSlot(slot) {
  slot.owner = null;
  slot.size = 0;
}

// slots: the field's pool slots; ground(x, z): the sand's height;
// inside(point): the water test; scale: the tank's smaller scale.
export function stepPoints(slots, dt, scale, { ground, inside }) {
  const damp = Math.exp(-0.55 * dt);
  const slow = Math.exp(-0.75 * dt);
  for (const s of slots) {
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
    const left = lifeLeft(s, 1 - s.age / s.life);
    if (left <= 0 || (!s.resting && !inside(s.position))) freeSlot(s);
  }
}
