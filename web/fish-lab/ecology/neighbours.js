// The neighbours' part of the course: passing on a side the ids agree on,
// separation, the emergency push between squad mates, the speed cap behind
// a slower fish, and the magnet spacing of sheet fish.
import { clamp, lerp } from '../../lib/math.js';
import { arriveSpeed, smooth01 } from '../kinematics.js';
import { fishCenter, spacing } from './body.js';
import { tmp } from './cruise-scratch.js';
import { dampVec, finiteVec } from './vectors.js';

// n: the neighbour's record; the school's snapshots name their squad's
// member list, which spares a search of the list.
function isMate(squad, group, n, other) {
  if (!squad) return false;
  const members = group.members ?? [];
  if (n !== other && n.mates !== undefined) return n.mates === members;
  return members.includes(other);
}

// Ids compared as text: the roster id first, the fish id breaks ties.
function idOrder(a, b) {
  const ra = String(a.rosterId ?? '');
  const rb = String(b.rosterId ?? '');
  if (ra !== rb) return ra < rb ? -1 : 1;
  const ia = String(a.id ?? '');
  const ib = String(b.id ?? '');
  return ia < ib ? -1 : ia > ib ? 1 : 0;
}

// Neighbours: emergencies, passing, separation, the speed cap, alignment.
export function neighbourForces(step) {
  const { fish, group, b, L, hull, sheet, forward, squad, pos } = step;
  const sep = tmp.sep.set(0, 0, 0);
  const pass = tmp.pass.set(0, 0, 0);
  const align = tmp.align.set(0, 0, 0);
  let emergency = null;
  let emergencyDist = Infinity;
  let emergencySpacing = 1;
  let neighbourCap = Infinity;
  let passWeight = 0;
  const neighbours = group?.neighbours ?? [];
  const ownVel = finiteVec(fish.velocity) ? fish.velocity : tmp.prevVelocity.set(0, 0, 0);
  for (const n of neighbours) {
    const other = n.fish ?? n;
    if (other === fish) continue;
    const nc = fishCenter(n);
    if (!finiteVec(nc)) continue;
    const sp = spacing(fish, n);
    const away = tmp.away.subVectors(pos, nc);
    const dist = away.length();
    if (dist > 3.25 * sp) continue;
    // Exactly on top of each other: the ids pick opposite sides.
    if (dist > 1e-6) away.divideScalar(dist);
    else away.set(idOrder(fish, n) < 0 ? 1 : -1, 0, 0);
    const mate = isMate(squad, group, n, other);
    if (mate && dist < 1.28 * sp && dist < emergencyDist) {
      emergencyDist = dist;
      emergencySpacing = sp;
      emergency = tmp.emergency.copy(away);
    }
    const nVel = finiteVec(n.velocity) ? n.velocity : tmp.c.set(0, 0, 0);
    const closing = Math.max(0, -away.dot(tmp.rel.subVectors(ownVel, nVel)));
    const future = dist - 0.72 * closing;
    let w = 0;
    if (!mate) {
      const passRange = Math.max(1.85 * sp, L + n.length + 0.35);
      if (future < passRange && (closing > 0.03 || dist < 1.35 * sp)) {
        w = smooth01((passRange - future) / (0.65 * passRange)) * clamp((closing + 0.08) / 0.48, 0.28, 1);
        const order = idOrder(fish, n);
        const dz = pos.z - nc.z;
        let zs = Math.abs(dz) > 0.14 ? Math.sign(dz) : order < 0 ? 1 : -1;
        const zRoom = hull.lateral + 0.26;
        if ((zs > 0 && b.maxZ - pos.z < zRoom) || (zs < 0 && pos.z - b.minZ < zRoom)) zs = -zs;
        const dy = pos.y - nc.y;
        let ys = Math.abs(dy) > 0.12 ? Math.sign(dy) : order < 0 ? -1 : 1;
        const yRoom = hull.vertical + 0.22;
        if ((ys > 0 && b.maxY - pos.y < yRoom) || (ys < 0 && pos.y - b.minY < yRoom)) ys = -ys;
        pass.y += 0.5 * ys * w;
        pass.z += 1.45 * zs * w;
        passWeight = Math.max(passWeight, w);
      }
    }
    const limit = sp * (mate ? 1.38 : 1.45);
    if (future < limit) {
      const raw = Math.min(2.6, ((limit - future) / sp) ** 2);
      if (sheet && !mate) {
        const kx = Math.abs(away.x) > 0.7 ? 0.32 : 0.65;
        sep.x += away.x * raw * kx;
        sep.y += away.y * raw * 0.85;
        sep.z += away.z * raw * 1.25;
      } else sep.addScaledVector(away, raw);
    }
    if (forward.dot(away) < -0.43 && !(w > 0.35)) {
      neighbourCap = Math.min(neighbourCap, arriveSpeed(dist - sp * (mate ? 1.1 : 1.24), 1.25));
    }
    if (mate && dist < Math.max(4.4, 6.4 * L) && finiteVec(n.forward)) align.add(n.forward);
  }
  step.sep = sep;
  step.pass = pass;
  step.align = align;
  step.emergency = emergency;
  step.emergencyDist = emergencyDist;
  step.emergencySpacing = emergencySpacing;
  step.neighbourCap = neighbourCap;
  step.passWeight = passWeight;
  step.neighbours = neighbours;
  step.ownVel = ownVel;
}

// Smoothing of separation and passing.
export function smoothNeighbourForces(step) {
  const { dt, st, sheet, squad, glass, settled, sep, pass, passWeight } = step;
  if (sheet && !squad) dampVec(st.separation, sep, 5.5, dt);
  else st.separation.copy(sep);
  if (settled || glass) pass.set(0, 0, 0);
  dampVec(st.pass, pass, 4.2, dt);
  st.passActivity = Math.max(st.passActivity * Math.exp(-3.5 * dt), settled || glass ? 0 : passWeight);
}

// Magnet separation between sheet fish that do not school.
export function magnetSeparation(step) {
  const { fish, dt, st, L, sheet, narrow, feeding, settled, pos, desired, neighbours, ownVel } = step;
  if (sheet && !fish.schooling) {
    const push = tmp.a.set(0, 0, 0);
    for (const n of neighbours) {
      const other = n.fish ?? n;
      if (other === fish) continue;
      const nc = fishCenter(n);
      if (!finiteVec(nc)) continue;
      const meanLen = (L + n.length) / 2;
      const R = (1.65 * meanLen + 0.3) * lerp(0.78, 1, narrow);
      const away = tmp.away.subVectors(pos, nc);
      const d = away.length();
      if (d >= R) continue;
      if (d > 1e-6) away.divideScalar(d);
      else away.set(idOrder(fish, n) < 0 ? 1 : -1, 0, 0);
      const nVel = finiteVec(n.velocity) ? n.velocity : tmp.c.set(0, 0, 0);
      const closing = Math.max(0, -away.dot(tmp.rel.subVectors(ownVel, nVel)));
      const w = (1 - d / R) ** 2 * (d < 0.85 * meanLen ? 1 : clamp(0.25 + closing / (0.35 * R), 0.25, 1));
      push.x += away.x * w * (Math.abs(away.x) > 0.7 ? 0.45 : 0.85);
      push.y += away.y * w * 0.9;
      push.z += away.z * w * lerp(0.85, 1.25, narrow);
    }
    if (settled && push.length() < 0.35) push.set(0, 0, 0);
    dampVec(st.magnet, push, lerp(2.6, 3.4, narrow), dt);
    desired.addScaledVector(st.magnet, (feeding ? 0.28 : 1.65) * lerp(0.78, 1, narrow));
  } else st.magnet.set(0, 0, 0);
}
