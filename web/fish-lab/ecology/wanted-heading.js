// The wanted heading's overrides and limits: settling at the front glass,
// formation and emergencies, vertical room, the broad-side snap, smoothing.
import { clamp, lerp } from '../../lib/math.js';
import { freeDistance } from './clearance.js';
import { tmp } from './cruise-scratch.js';
import { dampVec, EPS, finiteVec, normalizeOr, signOr, Y_AXIS } from './vectors.js';

// Settled at the front glass, or leaving it; formation; emergencies.
export function settleOrFollow(step) {
  const {
    fish,
    list,
    b,
    hull,
    follower,
    service,
    holding,
    pecking,
    hide,
    frontArrival,
    glassEscape,
    pos,
    head,
    desired,
    emergency,
    emergencyDist,
    emergencySpacing,
    formation,
    glassHeading,
    skipPane,
    wanted,
  } = step;
  let settledFront = false;
  const clearance = (dir) => freeDistance(b, list, head, dir, 0.5, hull.lateral, skipPane);
  if (frontArrival && (holding || pecking) && glassHeading && clearance(glassHeading) > 0.12) {
    wanted.copy(glassHeading);
    if (Number.isFinite(service.wag) && service.wag !== 0) wanted.applyAxisAngle(Y_AXIS, service.wag);
    normalizeOr(wanted, desired);
    settledFront = true;
  } else if (
    glassEscape &&
    finiteVec(fish.escapeDir) &&
    fish.escapeDir.x > 0.3 &&
    fish.escapeDir.lengthSq() > EPS &&
    clearance(tmp.a.copy(fish.escapeDir).normalize()) > 0.16
  ) {
    wanted.copy(fish.escapeDir).normalize();
    settledFront = true;
  }
  if (settledFront) {
    if (fish.wallTurn) fish.wallTurn.timer = 0;
    if (fish.recovery) fish.recovery.timer = 0;
  }
  const wallTurning = (fish.wallTurn?.timer ?? 0) > 0;
  if (follower && !wallTurning && !settledFront) {
    const awayFromWalls =
      pos.x - b.minX > 0.55 && b.maxX - pos.x > 0.55 && pos.z - b.minZ > 0.55 && b.maxZ - pos.z > 0.55 && pos.y - b.minY > 0.55 && b.maxY - pos.y > 0.55;
    if (awayFromWalls && formation.lengthSq() > EPS) {
      wanted.lerp(tmp.a.copy(formation).normalize(), 0.63);
      normalizeOr(wanted, desired);
    }
  }
  if (hide) wanted.copy(desired);
  if (emergency && wanted.dot(emergency) < 0.15) {
    const closeness = clamp(1 - emergencyDist / (1.28 * emergencySpacing), 0, 1);
    wanted.addScaledVector(emergency, 0.72 * Math.max(0.25, closeness));
    normalizeOr(wanted, desired);
  }
  step.settledFront = settledFront;
}

// Vertical room.
export function verticalRoom(step) {
  const { fish, b, L, hull, height, forward, feeding, head, wanted } = step;
  const vMargin = feeding ? Math.min(0.1 * height, 0.08) : Math.min(0.36 * height, hull.vertical + 0.2 * L);
  const down = Math.max(0, head.y - b.minY - vMargin);
  const up = Math.max(0, b.maxY - head.y - vMargin);
  wanted.y = clamp(wanted.y, -1.15 * down, 1.15 * up);
  normalizeOr(wanted, tmp.a.set(forward.x, 0, forward.z).lengthSq() > EPS ? tmp.a.normalize() : tmp.a.set(fish.cruiseSign || 1, 0, 0));
}

// Broad-side snap.
export function broadSideSnap(step) {
  const { dt, list, st, b, hull, width, midX, narrow, forward, pos, head, broadSide, wanted } = step;
  if (Math.abs(forward.x) < 0.55) st.edgeTime += dt;
  else st.edgeTime = 0;
  const edgeOn = st.edgeTime > 0.16;
  if (broadSide && st.passActivity < 0.18) {
    const off = pos.x - midX;
    const sideX = Math.abs(off) > 0.28 * width ? -Math.sign(off) : signOr(wanted.x, signOr(forward.x, 1));
    st.edgeSide = sideX;
    const snap = lerp(0.28, 0.65, narrow);
    const zKeep = lerp(0.78, 0.58, narrow);
    const trySnap = (amount, need) => {
      const cand = tmp.cand.copy(wanted);
      cand.x += sideX * amount;
      cand.z *= zKeep;
      if (!(cand.lengthSq() > EPS)) return;
      cand.normalize();
      if (freeDistance(b, list, head, cand, 1, hull.lateral) > need) wanted.copy(cand);
    };
    if (Math.abs(wanted.x) < 0.82) trySnap(0.48 * snap, 0.44);
    if (edgeOn && Math.abs(wanted.x) < 0.58) trySnap(0.58, 0.4);
  }
  step.edgeOn = edgeOn;
}

// Low-pass of the wanted heading.
export function smoothWanted(step) {
  const { dt, st, narrow, feeding, pointerEscape, wanted, settledFront } = step;
  if (pointerEscape || settledFront) st.wanted.copy(wanted);
  else {
    dampVec(st.wanted, wanted, feeding ? 12 : lerp(4.5, 8.5, narrow), dt);
    normalizeOr(st.wanted, wanted);
  }
}
