// Steering of one fish (where it wants to go and how fast), the exact pose
// test that keeps the visible body out of the glass and the decor, and the
// placement search for new fish.
//
// Exports
//   createSteerState()                     the motion state kept as fish.steer
//   hash01(value, salt)                    stable [0, 1) hash of a text
//   fishCenter, spacing, fishHull, waveEnvelope, ribbonPose
//   freeDistance(bounds, boxes, p, d, horizon, pad, skipPane)
//   poseIsSafe(fish, boxes, margin = true)
//   placeFish(fish, neighbours, boxes)
//   solidBoxes(obstacles)
//   updateCruise(fish, dt, time, group, boxes, metrics)
//   ESCAPE_DURATION, escapeDuration(fish), startEscape(fish, threat, emitter)
//   navigationTarget(fish)                 the service the fish follows this frame
//
// updateCruise reads its neighbours from group.neighbours (the school's
// snapshots) and its navigation service from fish.navTarget.
import * as THREE from 'three';
import { clamp, lerp } from '../lib/math.js';
import { arriveSpeed, damp, smooth01, spring, wrapAngle } from './kinematics.js';
import { ZONES } from './fish-presets.js';
import { fishCenter, fishHull, hash01, spacing } from './ecology/body.js';
import { freeDistance } from './ecology/clearance.js';
import { navigationTarget } from './ecology/service.js';
import { createSteerState } from './ecology/steer-state.js';
import { EPS, TAU, Y_AXIS, clampLength, dampVec, finiteVec, headingOf, normalizeOr, signOr, usable } from './ecology/vectors.js';

export { RIBBON_ROWS, fishCenter, fishHull, hash01, ribbonPose, spacing, waveEnvelope } from './ecology/body.js';
export { freeDistance, poseIsSafe } from './ecology/clearance.js';
export { ESCAPE_DURATION, escapeDuration, startEscape } from './ecology/escape.js';
export { PLACE_POSE_ONLY, PLACE_SEARCH, PLACE_SPIRAL, placeFish, solidBoxes } from './ecology/placement.js';
export { createSteerState, navigationTarget };

// ------------------------------------------------------------------ steering

const tmp = {
  desired: new THREE.Vector3(),
  pos: new THREE.Vector3(),
  away: new THREE.Vector3(),
  rel: new THREE.Vector3(),
  sep: new THREE.Vector3(),
  pass: new THREE.Vector3(),
  align: new THREE.Vector3(),
  emergency: new THREE.Vector3(),
  a: new THREE.Vector3(),
  b: new THREE.Vector3(),
  c: new THREE.Vector3(),
  side: new THREE.Vector3(),
  force: new THREE.Vector3(),
  n: new THREE.Vector3(),
  tangent: new THREE.Vector3(),
  wanted: new THREE.Vector3(),
  formation: new THREE.Vector3(),
  cand: new THREE.Vector3(),
  probe: new THREE.Vector3(),
  prevForward: new THREE.Vector3(),
  prevVelocity: new THREE.Vector3(),
};

// The squad is live only with two or more members.
function squadOf(group) {
  const squad = group?.squad ?? null;
  if (!squad || group.solo) return null;
  const members = group.members ?? [];
  return members.length > 1 ? squad : null;
}

function isMate(squad, group, other) {
  return !!squad && (group.members ?? []).includes(other);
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

function zoneBand(fish, b) {
  const z = ZONES[fish.zone] ?? ZONES.mid;
  const h = b.maxY - b.minY;
  return [b.minY + z[0] * h, b.minY + z[1] * h];
}

function fishPhase(fish) {
  return TAU * hash01(`${fish.rosterId ?? ''}:${fish.id ?? ''}`, 9);
}

function range(pair, rng) {
  if (!Array.isArray(pair)) return 0;
  return pair[0] + (pair[1] - pair[0]) * rng();
}

// One frame of steering. Leaves everything untouched for an unusable dt.
export function updateCruise(fish, dt, time, group, boxes, metrics) {
  if (!usable(dt)) return;
  const st = fish.steer ?? (fish.steer = createSteerState());
  const b = fish.bounds;
  const P = fish.preset ?? {};
  const L = fish.length;
  const hull = fishHull(fish);
  const sheet = !!fish.hasCamera;
  const rng = typeof fish.rng === 'function' ? fish.rng : Math.random;
  const list = boxes ?? [];
  const t = Number.isFinite(time) ? time : 0;
  const width = b.maxX - b.minX;
  const height = b.maxY - b.minY;
  const depth = b.maxZ - b.minZ;
  const midX = (b.minX + b.maxX) / 2;
  const narrowSpan = Math.min(width, depth);
  const narrow = clamp((narrowSpan - 3.6) / 3.2, 0, 1);
  const phase = fishPhase(fish);

  tmp.prevForward.copy(fish.forward);
  if (!finiteVec(tmp.prevForward) || tmp.prevForward.lengthSq() < EPS) tmp.prevForward.set(fish.cruiseSign || 1, 0, 0);
  else tmp.prevForward.normalize();
  const forward = tmp.prevForward;
  if (!(st.wanted.lengthSq() > EPS) || !finiteVec(st.wanted)) st.wanted.copy(forward);
  // Yaw and pitch follow the heading, which the fish step may have bent.
  const yaw = Math.hypot(forward.x, forward.z) > 1e-6 ? Math.atan2(-forward.z, forward.x) : (Number.isFinite(fish.yaw) ? fish.yaw : 0);
  const pitch = Math.asin(clamp(forward.y, -1, 1));

  const squad = squadOf(group);
  const members = squad ? group.members : [];
  const index = squad ? (group.index ?? members.indexOf(fish)) : 0;
  const pilot = squad ? members[0] : null;
  const follower = !!squad && index > 0 && pilot && pilot !== fish;
  const solo = !squad;

  const service = fish.navTarget !== undefined ? fish.navTarget : navigationTarget(fish);
  const glass = !!service && (service === fish.glassTarget || service.kind === 'GLASS');
  const feeding = !!service?.feeding;
  const curious = !!service?.curiosity && !feeding;
  const holding = !!service?.hold;
  const pecking = !!service && !!service.stationary && !holding && service.active !== false && !curious && !feeding;
  const hide = service?.kind === 'HIDE' || fish.decorTask?.kind === 'HIDE';
  const settled = !!service && service.active !== false && !!service.stationary;
  const frontArrival = glass && !!service.frontApproach;
  const rightArrival = glass && !!service.rightApproach;
  const escaping = fish.escapeTimer > 0;
  const pointerEscape = escaping && !!fish.pointerEscape;
  const glassEscape = escaping && !!fish.glassFlee;
  const forced = (fish.forcedTurn?.timer ?? 0) > 0;
  const recovering = (fish.recovery?.timer ?? 0) > 0;
  const target = service?.target && finiteVec(service.target) ? service.target : null;
  const decorService = !!service && !glass && !feeding && !curious && !!service.kind && service.kind !== 'PROBE';
  const orbitService = decorService && (service.kind === 'ORBIT' || service.kind === 'ORBIT_DECOR');

  // 1. Frame: the zone band, the lane and the cruising loop.
  const [lo, hi] = zoneBand(fish, b);
  const zMargin = Math.min(0.32 * depth, Math.max(0.62, 0.52 * L));
  const laneRaw = Number.isFinite(group?.lane) ? group.lane : (Number.isFinite(fish.preferredDepth) ? fish.preferredDepth : (b.minZ + b.maxZ) / 2);
  const lane = b.minZ + zMargin <= b.maxZ - zMargin ? clamp(laneRaw, b.minZ + zMargin, b.maxZ - zMargin) : (b.minZ + b.maxZ) / 2;
  const rx = Math.max(0.65, width / 2 - 0.62 * L - 0.38);
  const rz = Math.max(0.18, Math.min(0.14 * depth, lane - b.minZ - 0.42, b.maxZ - lane - 0.42));
  const key = group?.key ?? `solo:${fish.rosterId ?? ''}:${fish.id ?? ''}`;
  const homeFrac = fish.archetype === 'hover_grace' ? 0.39 + 0.14 * hash01(key, 4) : 0.45 + 0.18 * hash01(key, 4);
  const keepOff = hull.vertical + 0.22 * L + 0.1;
  let home = lerp(lo, hi, homeFrac);
  if (b.minY + keepOff <= b.maxY - keepOff) home = clamp(home, b.minY + keepOff, b.maxY - keepOff);
  else home = (b.minY + b.maxY) / 2;
  st.homeY = home;
  const pathAt = (a, out) => out.set(midX + rx * Math.sin(a), home + 0.1 * Math.sin(2 * a), lane - rz * Math.cos(a));

  const center = fishCenter(fish);
  const pos = tmp.pos.copy(center);
  const head = fish.head;

  // 2.
  const desired = tmp.desired.copy(forward).multiplyScalar(0.34);

  // 3. Neighbours: emergencies, passing, separation, the speed cap, alignment.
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
    const mate = isMate(squad, group, other);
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
        let zs = Math.abs(dz) > 0.14 ? Math.sign(dz) : (order < 0 ? 1 : -1);
        const zRoom = hull.lateral + 0.26;
        if ((zs > 0 && b.maxZ - pos.z < zRoom) || (zs < 0 && pos.z - b.minZ < zRoom)) zs = -zs;
        const dy = pos.y - nc.y;
        let ys = Math.abs(dy) > 0.12 ? Math.sign(dy) : (order < 0 ? -1 : 1);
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

  // 4. Smoothing of separation and passing.
  if (sheet && !squad) dampVec(st.separation, sep, 5.5, dt);
  else st.separation.copy(sep);
  if (settled || glass) pass.set(0, 0, 0);
  dampVec(st.pass, pass, 4.2, dt);
  st.passActivity = Math.max(st.passActivity * Math.exp(-3.5 * dt), settled || glass ? 0 : passWeight);

  // 5. Base flow along the loop.
  if (!squad) {
    const a = Math.atan2((pos.x - midX) / rx, -(pos.z - lane) / rz);
    const flow = pathAt(a + 0.37, tmp.a).sub(pos);
    const len = flow.length();
    if (len > 1e-6) flow.multiplyScalar(clamp(len, 0.42, 1.6) / len);
    desired.addScaledVector(flow, 1.13);
  }

  // 6. Squads: the pilot circles, followers hold their slots.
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

  // 7. Solo fish with a service.
  let serviceDist = Infinity;
  if (solo && service && target && !glass) {
    if ((curious || feeding) && !holding) {
      desired.subVectors(target, feeding ? head : pos);
    } else {
      desired.subVectors(target, pos);
      const heading = service.heading && finiteVec(service.heading) ? service.heading : null;
      if (heading) {
        if (pecking) {
          normalizeOr(desired, forward).lerp(heading, 0.31);
        } else if (hide) desired.addScaledVector(heading, 0.26);
        else if (desired.lengthSq() < 0.12) desired.addScaledVector(heading, 0.32);
      }
    }
    serviceDist = tmp.c.subVectors(target, feeding ? head : pos).length();
    if (decorService && metrics) metrics.steers = (metrics.steers ?? 0) + 1;
  }

  // 8. Wander and the pull to the home height.
  st.wander = damp(st.wander, Math.sin(0.91 * t + phase) + 0.32 * Math.sin(1.67 * t + phase), 2, dt);
  const sideways = tmp.side.set(Math.sin(yaw), 0, Math.cos(yaw));
  desired.addScaledVector(sideways, st.wander * (feeding ? 0.025 : squad ? 0.12 : 0.18));
  if (solo && !service) desired.y += (home - pos.y) * 1.92 + 0.027 * Math.sin(2.1 * t + phase);

  // 9. Hovering faces along x.
  if (fish.state === 'HOVER' && (!service || orbitService)) {
    desired.set(signOr(forward.x, fish.cruiseSign || 1), 0.045 * Math.sin(2.2 * t + phase), 0.18 * forward.z);
  }

  // 10. The cat glass.
  const glassHeading = glass && service.heading && finiteVec(service.heading) ? service.heading : null;
  if (glass && target) {
    desired.subVectors(target, pos);
    serviceDist = desired.length();
    if ((holding || pecking) && glassHeading) desired.copy(glassHeading);
    else if (rightArrival && glassHeading) {
      const cross = (target.x - pos.x) * glassHeading.x;
      desired.x -= clamp((cross - 0.19) * 0.85, 0, 0.95) * glassHeading.x;
      if (cross < 0.32) desired.addScaledVector(glassHeading, 0.18);
    }
    if (Number.isFinite(service.wag) && service.wag !== 0) desired.applyAxisAngle(Y_AXIS, service.wag);
  }

  // 11. Flinch, escape, forced turn.
  if (finiteVec(fish.flinch)) desired.addScaledVector(fish.flinch, 0.18);
  if (escaping && finiteVec(fish.escapeDir) && fish.escapeDir.lengthSq() > EPS) desired.copy(fish.escapeDir);
  if (forced && finiteVec(fish.forcedTurn.dir) && fish.forcedTurn.dir.lengthSq() > EPS) desired.copy(fish.forcedTurn.dir);

  // 12. Separation and the pass vector.
  const sepGain = glass ? 0.12 : pecking ? 0.24 : feeding ? 0.32 : 1;
  desired.addScaledVector(clampLength(tmp.a.copy(st.separation), squad ? 0.85 : 1.55), sepGain);
  if (!glass && !pecking && !feeding && !escaping && !forced) desired.add(clampLength(tmp.a.copy(st.pass), 1.45));

  // 13. Broad side to the viewer.
  const broadSide = !hide && !curious && !glass && !forced && !escaping && !pecking;
  if (broadSide) desired.z *= lerp(0.38, 1, st.passActivity);

  // 14. Climb limit, then a unit direction.
  const horiz = Math.hypot(desired.x, desired.z);
  const climb = horiz * (feeding ? 1.35 : frontArrival ? (rightArrival ? 1.55 : 0.82) : 0.52);
  desired.y = clamp(desired.y, -climb, climb);
  normalizeOr(desired, forward);

  // 15. Magnet separation between sheet fish that do not school.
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

  // 16. Soft fields of the walls and the decor.
  const skipPane = glass ? (rightArrival ? 'maxX' : frontArrival ? 'maxZ' : service.pane ?? null) : null;
  const docking = glass;
  const loneSheet = sheet && solo;
  let fieldRange = docking ? clamp(0.5 + 0.5 * L, 0.72, 1.05) : loneSheet ? clamp(0.55 + 0.9 * L, 0.7, 1.48) : 1.48;
  fieldRange = Math.min(fieldRange, Math.max(0.42, 0.24 * narrowSpan));
  const speedNow = Number.isFinite(fish.speed) ? fish.speed : 0;
  const probe = tmp.probe.copy(head).addScaledVector(forward, 0.18 + speedNow * (docking ? 0.22 : 0.42));
  const wantedDir = tmp.wanted.copy(desired);
  const force = tmp.force.set(0, 0, 0);
  if (fish.wallTurn && fish.wallTurn.timer > 0) fish.wallTurn.timer = Math.max(0, fish.wallTurn.timer - dt);
  const push = (d, n, lift) => {
    const incoming = Math.max(0, -wantedDir.dot(n), -forward.dot(n));
    if (incoming <= 0) return;
    const w = (1 - smooth01(d / fieldRange)) * incoming;
    if (w <= 0) return;
    const tangent = tmp.tangent.copy(wantedDir).addScaledVector(n, -wantedDir.dot(n));
    if (tangent.lengthSq() < 0.02) {
      // Head-on: go round on a side kept for a while.
      const around = n.y !== 0 ? tmp.c.set(forward.x, 0, forward.z) : tmp.c.set(-n.z, 0, n.x);
      normalizeOr(around, tmp.b.set(1, 0, 0));
      const wt = fish.wallTurn;
      let sideSign = wt && wt.timer > 0 && wt.side ? wt.side : signOr(sideways.dot(around), String(key).length % 2 === 0 ? 1 : -1);
      if (n.y !== 0) sideSign = 1;
      if (wt) {
        wt.side = sideSign;
        wt.timer = Math.max(wt.timer, 0.42);
      }
      tangent.addScaledVector(around, 0.85 * sideSign);
    }
    force.addScaledVector(tangent, 2.7 * w).addScaledVector(n, 2.4 * w);
    if (lift) force.y += 1.8 * w;
  };
  const faces = [
    ['minX', probe.x - b.minX, 1, 0, 0],
    ['maxX', b.maxX - probe.x, -1, 0, 0],
    ['minY', probe.y - b.minY, 0, 1, 0],
    ['maxY', b.maxY - probe.y, 0, -1, 0],
    ['minZ', probe.z - b.minZ, 0, 0, 1],
    ['maxZ', b.maxZ - probe.z, 0, 0, -1],
  ];
  for (const [face, d, nx, ny, nz] of faces) {
    if (face === skipPane) continue;
    if (d >= fieldRange) continue;
    push(Math.max(0, d), tmp.n.set(nx, ny, nz), false);
  }
  // The nearest decor surface per axis direction.
  const nearest = new Map();
  for (const box of list) {
    const q = tmp.b.copy(probe).clamp(box.min, box.max);
    const diff = tmp.c.subVectors(probe, q);
    let axis;
    let sgn;
    if (diff.lengthSq() > EPS) {
      const ax = Math.abs(diff.x);
      const ay = Math.abs(diff.y);
      const az = Math.abs(diff.z);
      axis = ax >= ay && ax >= az ? 'x' : ay >= az ? 'y' : 'z';
      sgn = Math.sign(diff[axis]);
    } else {
      // Inside: the face of least penetration.
      let best = Infinity;
      for (const a of ['x', 'y', 'z']) {
        const toMin = probe[a] - box.min[a];
        const toMax = box.max[a] - probe[a];
        if (toMin < best) { best = toMin; axis = a; sgn = -1; }
        if (toMax < best) { best = toMax; axis = a; sgn = 1; }
      }
    }
    const marginFor = axis === 'y' ? hull.vertical : hull.lateral;
    const d = Math.max(0, diff.length() - marginFor);
    if (d >= fieldRange) continue;
    const slot = axis + sgn;
    const prev = nearest.get(slot);
    if (!prev || d < prev.d) nearest.set(slot, { d, box, axis, sgn });
  }
  for (const { d, box, axis, sgn } of nearest.values()) {
    const n = tmp.n.set(0, 0, 0);
    n[axis] = sgn;
    const top = box.max.y;
    const lift = axis !== 'y' && top < b.maxY - (hull.vertical + 0.25) && top - pos.y < 0.72;
    push(d, n, lift);
  }
  clampLength(force, 4.2);
  if (loneSheet) dampVec(st.avoidance, force, narrowSpan < 5.5 ? 3.6 : 5, dt);
  else st.avoidance.copy(force);
  const wanted = tmp.wanted.copy(desired).add(st.avoidance);
  normalizeOr(wanted, desired);

  // 17. Settled at the front glass, or leaving it; formation; emergencies.
  let settledFront = false;
  const clearance = (dir) => freeDistance(b, list, head, dir, 0.5, hull.lateral, skipPane);
  if (frontArrival && (holding || pecking) && glassHeading && clearance(glassHeading) > 0.12) {
    wanted.copy(glassHeading);
    if (Number.isFinite(service.wag) && service.wag !== 0) wanted.applyAxisAngle(Y_AXIS, service.wag);
    normalizeOr(wanted, desired);
    settledFront = true;
  } else if (glassEscape && finiteVec(fish.escapeDir) && fish.escapeDir.x > 0.3 && fish.escapeDir.lengthSq() > EPS
    && clearance(tmp.a.copy(fish.escapeDir).normalize()) > 0.16) {
    wanted.copy(fish.escapeDir).normalize();
    settledFront = true;
  }
  if (settledFront) {
    if (fish.wallTurn) fish.wallTurn.timer = 0;
    if (fish.recovery) fish.recovery.timer = 0;
  }
  const wallTurning = (fish.wallTurn?.timer ?? 0) > 0;
  if (follower && !wallTurning && !settledFront) {
    const awayFromWalls = pos.x - b.minX > 0.55 && b.maxX - pos.x > 0.55 && pos.z - b.minZ > 0.55 && b.maxZ - pos.z > 0.55
      && pos.y - b.minY > 0.55 && b.maxY - pos.y > 0.55;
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

  // 18. Recovery after a failed move: the freest direction wins.
  const recoveringNow = (fish.recovery?.timer ?? 0) > 0 && !hide;
  if (recoveringNow) {
    if (st.recoveryFrames % 24 === 0) chooseRecovery(fish, list, desired, forward, squad ? members : [], hull);
    st.recoveryFrames += 1;
    if (fish.recovery.dir.lengthSq() > EPS && finiteVec(fish.recovery.dir)) wanted.copy(fish.recovery.dir).normalize();
  } else st.recoveryFrames = 0;

  // 19. Vertical room.
  const vMargin = feeding ? Math.min(0.1 * height, 0.08) : Math.min(0.36 * height, hull.vertical + 0.2 * L);
  const down = Math.max(0, head.y - b.minY - vMargin);
  const up = Math.max(0, b.maxY - head.y - vMargin);
  wanted.y = clamp(wanted.y, -1.15 * down, 1.15 * up);
  normalizeOr(wanted, tmp.a.set(forward.x, 0, forward.z).lengthSq() > EPS ? tmp.a.normalize() : tmp.a.set(fish.cruiseSign || 1, 0, 0));

  // 20. Broad-side snap.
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

  // 21. Low-pass of the wanted heading.
  if (pointerEscape || settledFront) st.wanted.copy(wanted);
  else {
    dampVec(st.wanted, wanted, feeding ? 12 : lerp(4.5, 8.5, narrow), dt);
    normalizeOr(st.wanted, wanted);
  }

  // 22. Yaw: a rate-limited critically damped spring.
  const maxTurn = P.maxTurnRate ?? 2.4;
  const limit = pointerEscape ? 10
    : escaping || recoveringNow ? 3.05
      : feeding ? Math.max(1.75 * maxTurn, 3.25)
        : forced ? 2.42
          : hide ? 2.8
            : edgeOn ? Math.min(2.92, Math.max(1.38 * maxTurn, 2.55))
              : maxTurn;
  const yawRateGain = pointerEscape ? 26 : feeding ? 18 : edgeOn ? 14 : 10;
  const w = st.wanted;
  const horizW = Math.hypot(w.x, w.z);
  let err = horizW > 1e-6 ? wrapAngle(Math.atan2(-w.z, w.x) - yaw) : 0;
  if (glassEscape && fish.escapeDir.x < 0 && err < -2.55) err += TAU;
  const glassFlinch = glass && Number.isFinite(service.flinch) && service.flinch > 0 ? service.flinch : 0;
  const sprung = spring(st, 'yawRate', yaw, yaw + err, yawRateGain, dt);
  // A flinch at the glass backs off without turning.
  const delta = glassFlinch ? 0 : clamp(sprung - yaw, -limit * dt, limit * dt);
  if (glassFlinch) st.yawRate = 0;
  st.yawRate = clamp(st.yawRate, -limit, limit);
  const newYaw = wrapAngle(yaw + delta);
  fish.turnRate = delta / dt;

  // 23. Pitch inside the floor and ceiling limits.
  const downCap = feeding ? 0.82 : frontArrival ? (rightArrival ? 0.88 : 0.68) : 0.49;
  const downLimit = Math.min(downCap, Math.max(0.015, (head.y - b.minY - 0.1) / (L + 0.2)));
  const upLimit = Math.min(feeding ? 0.82 : 0.49, Math.max(0.015, (b.maxY - head.y - 0.1) / (L + 0.2)));
  const wantedClimb = Math.asin(clamp(w.y, -1, 1));
  let pitchTarget;
  if (glassEscape && finiteVec(fish.escapeDir)) pitchTarget = Math.asin(clamp(fish.escapeDir.y, -1, 1));
  else if (recoveringNow) pitchTarget = clamp(wantedClimb, -0.45, 0.45);
  else if (pecking && Number.isFinite(service.peckPitch)) pitchTarget = service.peckPitch;
  else pitchTarget = clamp(wantedClimb, -downLimit, upLimit);
  const newPitch = clamp(spring(st, 'pitchRate', pitch, pitchTarget, glassEscape ? 23 : 11, dt), -1.4, 1.4);

  // 24. Turn counting, bank, heading.
  if (Math.abs(fish.turnRate) > 0.3) {
    st.turnTravel += Math.abs(delta);
    while (st.turnTravel >= 2.55) {
      st.turnTravel -= 2.55;
      if (fish.counters) fish.counters.turns += 1;
    }
  } else st.turnTravel = 0;
  const bankTarget = clamp(fish.turnRate * (P.bankStrength ?? 0.2) * 0.55, -0.3, 0.3);
  fish.bank = spring(st, 'bankRate', Number.isFinite(fish.bank) ? fish.bank : 0, bankTarget, 10, dt);
  fish.yaw = newYaw;
  fish.pitch = newPitch;
  headingOf(newYaw, newPitch, fish.forward);

  // 25. Gait.
  if (forced) fish.forcedTurn.timer = Math.max(0, fish.forcedTurn.timer - dt);
  const blocked = (fish.guard?.stallFrames ?? 0) > 0;
  fish.stateElapsed = (Number.isFinite(fish.stateElapsed) ? fish.stateElapsed : 0) + dt;
  if (escaping) {
    fish.escapeTimer = Math.max(0, fish.escapeTimer - dt);
    if (fish.escapeTimer === 0) setState(fish, 'COAST', range(P.coastDuration, rng));
  } else {
    if (fish.state === 'HOVER' && (feeding || (fish.recovery?.timer ?? 0) > 0.42 || blocked)) fish.stateTimer = 0;
    fish.stateTimer = (Number.isFinite(fish.stateTimer) ? fish.stateTimer : 0) - dt;
    if (fish.stateTimer <= 0) {
      if (fish.state === 'BURST' || fish.state === 'C_START') setState(fish, 'COAST', range(P.coastDuration, rng));
      else if (fish.state === 'COAST' && !sheet && !fish.drawn && rng() < (P.hoverChance ?? 0)) {
        setState(fish, 'HOVER', range(P.hoverDuration, rng));
        if (fish.counters) fish.counters.hovers += 1;
      } else {
        setState(fish, 'BURST', range(P.burstDuration, rng));
        if (fish.counters) fish.counters.pulses += 1;
      }
    }
    // The shared beat only runs with a camera; without one it is a stale record.
    const beat = sheet ? squad?.beat : null;
    if (beat && Number.isFinite(beat.left)) {
      const wantState = beat.active ? 'BURST' : 'COAST';
      if (fish.state !== wantState && wantState === 'BURST' && fish.counters) fish.counters.pulses += 1;
      fish.state = wantState;
      fish.stateTimer = beat.left;
      fish.stateDuration = Number.isFinite(beat.duration) && beat.duration > 0 ? beat.duration : beat.left;
      fish.stateElapsed = fish.stateDuration - beat.left;
    }
  }
  const bursting = fish.state === 'BURST';
  const stroke = fish.stateDuration > 0 ? clamp(fish.stateElapsed / fish.stateDuration, 0, 1) : 0;
  const pulse = bursting ? Math.sin(Math.PI * stroke) ** 2 : 0;

  // 26. Speed target.
  const escapeSpeed = P.escapeSpeed ?? 3;
  const pace = squad ? 1.16 : 1;
  const arrival = solo && service && Number.isFinite(serviceDist) ? Math.max(0.16, arriveSpeed(serviceDist - 0.045, 1.55)) : Infinity;
  const powered = (P.cruiseSpeed ?? 1) * pace * (0.095 + 2.9 * pulse + (escaping ? 2.3 : 0));
  const cap = Math.min((P.burstSpeed ?? 2) * pace, arrival, neighbourCap, slotPace !== null ? slotPace + 0.35 : Infinity);
  const equilibrium = (-0.53 + Math.sqrt(0.53 * 0.53 + 4 * 0.47 * powered)) / (2 * 0.47);
  let target2 = clamp(Math.min(equilibrium, cap), sheet ? 0.3 : 0, escapeSpeed);
  if (follower && slotPace !== null) target2 = clamp(slotPace * (0.72 + 0.56 * pulse), 0.1, escapeSpeed);
  if (sheet) {
    const beat = squad?.beat;
    if (fish.schooling && beat && !escaping) {
      const progress = beat.active && beat.duration > 0 ? clamp(1 - beat.left / beat.duration, 0, 1) : 0;
      const rel = slotPace !== null ? clamp((slotPace - pilotSpeed) * 0.53, -0.22, 0.42) : 0;
      target2 = 0.72 + 0.42 * Math.sin(Math.PI * progress) ** 0.85 + rel;
    }
    if (pointerEscape) {
      target2 = escapeSpeed;
      if (fish.glassFlee) target2 = lerp(0.025, escapeSpeed, smooth01((fish.forward.dot(fish.escapeDir) - 0.5) / 0.4));
    } else if (feeding && Number.isFinite(serviceDist)) {
      target2 = clamp(0.62 + 0.85 * serviceDist, 0.55, 1.85) * clamp(1 - Math.abs(err) / 1.55, 0.26, 1);
    } else if (curious && Number.isFinite(serviceDist)) {
      target2 = holding ? 0.025 : clamp(2 * serviceDist, 0.27, 1.5);
    }
  }
  if (forced) target2 = Math.max(target2, 0.68);
  if (fish.state === 'HOVER') target2 = 0.041;
  if (pecking) target2 = Math.max(0.047, service.peckSpeed ?? 0);
  if (fish.archetype === 'hover_grace' && decorService && !pecking && service.active === false) target2 = Math.max(target2, 0.38);
  if (glass && !pecking && Number.isFinite(serviceDist)) {
    const approach = Number.isFinite(service.approachSpeed) ? service.approachSpeed : 1.06;
    if (holding) target2 = 0.025;
    else {
      const wallCap = rightArrival && glassHeading
        ? clamp(((target.x - pos.x) * glassHeading.x + 0.43) * 4, 0.36, approach || 2.15)
        : Infinity;
      const alignment = frontArrival ? lerp(0.28, 1, smooth01(1 - Math.abs(err) / 1.65)) : 1;
      target2 = clamp(serviceDist * (frontArrival ? 2.2 : 1.6), 0.19, Math.max(0.19, Math.min(wallCap, approach * alignment)));
    }
  }
  if (hide) target2 = Math.max(target2, 1.24);

  // 27. Speed: gentle to speed up, ready to brake.
  const speed = Number.isFinite(fish.speed) ? fish.speed : 0;
  const braking = target2 < speed;
  const speedRate = !sheet ? 13
    : escaping ? 10
      : feeding ? 6.5
        : braking && frontArrival ? 7
          : braking && !fish.schooling ? 4.5
            : 2.4;
  fish.speed = clamp(spring(st, 'speedRate', speed, target2, speedRate, dt), 0, Math.max(escapeSpeed, target2));

  // 28. Thrust and the tail beat.
  const thrustTarget = escaping ? 1.46
    : glassFlinch ? 0.18 + 1.05 * glassFlinch
      : bursting ? 0.48 + 1.4 * pulse
        : fish.state === 'HOVER' ? 0.23
          : pecking ? 0.17 + 0.16 * (service.bob ?? 0)
            : 0.14;
  fish.thrust = spring(st, 'thrustRate', Number.isFinite(fish.thrust) ? fish.thrust : 0, thrustTarget, 22, dt);
  const omegaTarget = (P.baseTailFreq ?? 5) * 0.87 + fish.thrust * (P.thrustFreqGain ?? 5) + 3.55 * pulse;
  st.omega = spring(st, 'omegaRate', Number.isFinite(st.omega) ? st.omega : 3, omegaTarget, 24, dt);
  const tail = (Number.isFinite(fish.tailPhase) ? fish.tailPhase : 0) + st.omega * dt;
  fish.tailPhase = ((tail % TAU) + TAU) % TAU;

  // 29. Velocity and the locomotion summary.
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

  st.locomotion = {
    phase: fish.state,
    zone: fish.zone,
    archetype: fish.archetype,
    squad: squad ? (squad.key ?? group.key ?? null) : null,
    heightFraction: height > 0 ? (head.y - b.minY) / height : 0.5,
    bypass: st.passActivity > 0.18,
    schoolSize: neighbours.length + 1,
  };
}

function setState(fish, state, duration) {
  fish.state = state;
  fish.stateTimer = duration;
  fish.stateElapsed = 0;
  fish.stateDuration = duration;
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
