// The squad's course: the pilot circles the cruise centre (or the decor it
// visits), followers hold their slots behind it.
import { clamp } from '../../lib/math.js';
import { fishCenter } from './body.js';
import { tmp } from './cruise-scratch.js';
import { clampLength, finiteVec, normalizeOr } from './vectors.js';

// The pilot's loop, or a follower's slot and the pace that keeps it.
export function squadCourse(step) {
  const { fish, t, b, L, hull, sheet, width, height, depth, midX, forward, squad, members, index, pilot, follower, pos, lane, home, desired, align } = step;
  let slotPace = null;
  let pilotSpeed = 0;
  const formation = tmp.formation.set(0, 0, 0);
  if (squad) {
    const objBox = squad.object?.box ?? null;
    const cc = squad.cruiseCenter && finiteVec(squad.cruiseCenter) ? squad.cruiseCenter : tmp.c.set(midX, home, lane);
    let cx = cc.x;
    let cz = cc.z;
    let ex = Math.min(2.45, 0.36 * width);
    let ez = Math.min(0.5, 0.15 * depth);
    let ey = home;
    if (objBox) {
      cx = (objBox.min.x + objBox.max.x) / 2;
      cz = (objBox.min.z + objBox.max.z) / 2;
      ex = Math.min(2.15, 0.65 * (objBox.max.x - objBox.min.x) + 0.95);
      ez = Math.min(0.68, 0.45 * (objBox.max.z - objBox.min.z) + 0.42);
      ey = clamp(objBox.max.y + 0.12, b.minY + 0.18 * height, b.minY + 0.46 * height);
    }
    if (!follower) {
      const turn = squad.turnSign < 0 ? -1 : 1;
      const a = Math.atan2((pos.x - cx) / ex, -(pos.z - cz) / ez);
      const tangent = tmp.a.set(ex * Math.cos(a) * turn, 0, ez * Math.sin(a) * turn);
      normalizeOr(tangent, forward);
      const an = a + 0.56 * turn;
      const ahead = tmp.b.set(cx + ex * Math.sin(an), ey, cz - ez * Math.cos(an)).sub(pos);
      clampLength(ahead, 2);
      desired.copy(tangent).multiplyScalar(1.35).addScaledVector(ahead, 1.2);
      if (squad.mode === 'PECK_GROUP' && squad.target && finiteVec(squad.target)) {
        desired.lerp(tmp.c.subVectors(squad.target, pos), 0.56);
      }
      formation.copy(desired);
    } else {
      const axis = tmp.a.copy(pilot.forward ?? forward);
      normalizeOr(axis, forward);
      const pilotPos = fishCenter(pilot);
      pilotSpeed = Number.isFinite(pilot.speed) ? pilot.speed : 0;
      const row = Math.ceil(index / 2);
      const sideSign = index % 2 === 1 ? 1 : -1;
      const span = fish.drawn ? Math.max(1, 1.55 * L) : 1;
      const back = (0.28 + 0.28 * row + 0.05 * (index % 2)) * span;
      const lateral = sideSign * (0.24 + 0.1 * (row - 1)) * span;
      const vertical = ((index % 3) - 1) * 0.22 * span + 0.05 * Math.sin(0.8 * t + 1.9 * index);
      const sideVec = normalizeOr(tmp.side.set(-axis.z, 0, axis.x), tmp.c.set(0, 0, 1));
      const slot = tmp.b.copy(pilotPos).addScaledVector(axis, -back).addScaledVector(sideVec, lateral);
      slot.y += vertical;
      if (b.minY + hull.vertical <= b.maxY - hull.vertical) slot.y = clamp(slot.y, b.minY + hull.vertical, b.maxY - hull.vertical);
      const err = slot.sub(pos);
      const along = err.dot(axis);
      err.addScaledVector(axis, -along);
      clampLength(err, 1.5);
      const gain = sheet && members.length <= 3 ? 4.4 : 3.3;
      desired.copy(axis).multiplyScalar(gain).addScaledVector(err, 2.05).addScaledVector(align, 0.45);
      slotPace = clamp(pilotSpeed + 1.75 * along, 0.18, 1.55);
      formation.copy(desired);
    }
  }
  step.slotPace = slotPace;
  step.pilotSpeed = pilotSpeed;
  step.formation = formation;
}
