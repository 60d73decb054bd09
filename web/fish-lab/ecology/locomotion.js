// The end of a cruise frame: the velocity, the guard that keeps a broken
// input from leaving a broken fish, and the locomotion summary.
import { tmp } from './cruise-scratch.js';
import { EPS, finiteVec } from './vectors.js';

// Velocity along the new heading (or backing off at the glass), then the guard.
export function finishCruise(step) {
  const { fish, dt, group, st, b, L, height, forward, yaw, pitch, squad, target, head, neighbours, glassFlinch, speed } = step;
  if (glassFlinch && target) {
    const back = tmp.a.subVectors(target, head);
    const maxSpeed = 2.5 * L;
    const len = back.length();
    fish.velocity.copy(len > 1e-9 ? back.multiplyScalar(Math.min(maxSpeed, len / dt) / len) : back.set(0, 0, 0));
  } else fish.velocity.copy(fish.forward).multiplyScalar(fish.speed);

  // A broken input must never leave a broken fish.
  if (!finiteVec(fish.forward) || !(fish.forward.lengthSq() > EPS)) {
    fish.forward.copy(forward);
    fish.yaw = yaw;
    fish.pitch = pitch;
  }
  if (!Number.isFinite(fish.speed)) fish.speed = speed;
  if (!finiteVec(fish.velocity)) fish.velocity.copy(fish.forward).multiplyScalar(fish.speed);
  if (!Number.isFinite(fish.turnRate)) fish.turnRate = 0;
  if (!Number.isFinite(fish.bank)) fish.bank = 0;

  // The summary record is the fish's own, refilled every frame.
  const summary = st.locomotion ?? (st.locomotion = {});
  summary.phase = fish.state;
  summary.zone = fish.zone;
  summary.archetype = fish.archetype;
  summary.squad = squad ? (squad.key ?? group.key ?? null) : null;
  summary.heightFraction = height > 0 ? (head.y - b.minY) / height : 0.5;
  summary.bypass = st.passActivity > 0.18;
  summary.schoolSize = neighbours.length + 1;
}
