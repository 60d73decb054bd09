// The bubbles and sparks a bite or a full fish gives off: they drift up
// and fade, and end at the surface or outside the bounds. At most FX_LIMIT
// live at once.
import { FX_LIMIT, KIND_BUBBLE, between } from './tuning.js';

// bounds: the school's live swim bounds; rng: the generator.
export function createSplash(bounds, rng) {
  const list = [];

  function emit(kind, at, count) {
    for (let i = 0; i < count && list.length < FX_LIMIT; i++) {
      const bubble = kind === KIND_BUBBLE;
      list.push({
        position: at.clone(),
        kind,
        age: 0,
        life: bubble ? between(rng, 0.65, 1.4) : between(rng, 0.3, 0.75),
        size: bubble ? between(rng, 0.027, 0.053) : between(rng, 0.021, 0.043),
        dx: between(rng, -0.19, 0.19),
        dz: between(rng, -0.12, 0.12),
        dy: between(rng, 0.15, 0.36),
      });
    }
  }

  function step(dt, level) {
    for (let i = list.length - 1; i >= 0; i--) {
      const q = list[i];
      q.age += dt;
      q.position.x += q.dx * dt;
      q.position.y += q.dy * dt;
      q.position.z += q.dz * dt;
      const { x, y, z } = q.position;
      const outside = x < bounds.minX || x > bounds.maxX || z < bounds.minZ || z > bounds.maxZ || y < bounds.minY - 1;
      if (q.age >= q.life || y >= level || outside) list.splice(i, 1);
    }
  }

  return { list, emit, step };
}
