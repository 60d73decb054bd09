// Recovery after a failed move: the freest direction around the fish wins.
import { fishCenter, spacing } from './body.js';
import { freeDistance } from './clearance.js';
import { tmp } from './cruise-scratch.js';
import { EPS, finiteVec, headingOf, TAU } from './vectors.js';

// While recovering, the heading is chosen afresh every 24 frames.
export function recoveryHeading(step) {
  const { fish, list, st, hull, forward, squad, members, hide, desired, wanted } = step;
  const recoveringNow = (fish.recovery?.timer ?? 0) > 0 && !hide;
  if (recoveringNow) {
    if (st.recoveryFrames % 24 === 0) chooseRecovery(fish, list, desired, forward, squad ? members : [], hull);
    st.recoveryFrames += 1;
    if (fish.recovery.dir.lengthSq() > EPS && finiteVec(fish.recovery.dir)) wanted.copy(fish.recovery.dir).normalize();
  } else st.recoveryFrames = 0;
  step.recoveringNow = recoveringNow;
}

const RECOVERY_PITCHES = Object.freeze([0, 0.32, -0.32]);

// 16 yaws × 3 pitches scored by clearance, crowding and how little they turn.
function chooseRecovery(fish, boxes, desired, forward, mates, hull) {
  const b = fish.bounds;
  const head = fish.head;
  const pad = hull.lateral + 0.035;
  const d = tmp.cand;
  const ahead = tmp.c;
  let bestScore = -Infinity;
  let found = false;
  const best = tmp.b;
  for (let k = 0; k < 16; k++) {
    const yaw = (k / 16) * TAU;
    for (const p of RECOVERY_PITCHES) {
      headingOf(yaw, p, d);
      ahead.copy(head).addScaledVector(d, 0.62);
      if (ahead.x - b.minX < 0.15 || b.maxX - ahead.x < 0.15 || ahead.z - b.minZ < 0.15 || b.maxZ - ahead.z < 0.15) continue;
      if (ahead.y - b.minY < 0.13 || b.maxY - ahead.y < 0.13) continue;
      const free = freeDistance(b, boxes, head, d, 0.76, pad);
      let crowd = 0;
      for (const m of mates) {
        if (m === fish) continue;
        const sp = spacing(fish, m);
        const dist = ahead.distanceTo(fishCenter(m));
        if (dist < 1.5 * sp) crowd += 1 - dist / (1.5 * sp);
      }
      const score = 0.8 * free - crowd + 0.42 * d.dot(forward) + 0.06 * d.dot(desired);
      if (score > bestScore) {
        bestScore = score;
        best.copy(d);
        found = true;
      }
    }
  }
  if (found) fish.recovery.dir.copy(best);
}
