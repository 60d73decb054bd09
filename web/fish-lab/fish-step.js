// One fish's step: steering, the move, and the fall-backs that keep its pose
// out of the glass and the decor.
import * as THREE from 'three';
import { clamp } from '../lib/math.js';
import { decorMotion } from './decor-motion.js';
import { boxesInRegion } from './ecology/box-index.js';
import { escapeDuration, navigationTarget, poseIsSafe, updateCruise } from './ecology.js';
import { prepareTurn } from './paper-motion.js';

const TWO_PI = Math.PI * 2;
const usable = (dt) => Number.isFinite(dt) && dt > 0;

const STUCK_PROBE_AFTER = 2.4;
const STUCK_MOVE_AFTER = 3.2;
const PROBE_HOLD = 3.0;
const PROBE_COOL = 5.0;
const STALL_LIMIT = 12;
const WALL_PRESS_LIMIT = 18;

const BLENDS = Object.freeze([0.55, 0.25]);
const NORMAL_KS = Object.freeze([0.28, 0.6, 1.2]);
const AXES = Object.freeze([
  new THREE.Vector3(1, 0, 0),
  new THREE.Vector3(-1, 0, 0),
  new THREE.Vector3(0, 1, 0),
  new THREE.Vector3(0, -1, 0),
  new THREE.Vector3(0, 0, 1),
  new THREE.Vector3(0, 0, -1),
]);

// The guard record the stuck test and the stall counters live in.
export function createGuard(head) {
  return {
    anchor: head ? head.clone() : new THREE.Vector3(),
    t: 0,
    cool: 0,
    out: 0,
    target: null,
    wallStickFrames: 0,
    stallFrames: 0,
    verticalFraction: 0.5,
  };
}

function guardOf(fish) {
  if (!fish.guard) fish.guard = createGuard(fish.head);
  return fish.guard;
}

export function boundsCenter(bounds, out = new THREE.Vector3()) {
  return out.set((bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2, (bounds.minZ + bounds.maxZ) / 2);
}

function startBurst(fish, seconds) {
  fish.state = 'BURST';
  fish.stateTimer = seconds;
  fish.stateElapsed = 0;
  fish.stateDuration = seconds;
}

// Points the fish along dir (kept mostly level so the sheet stays broadside).
function setHeading(fish, dir) {
  const f = tmpA.copy(dir);
  f.y *= 0.35;
  if (!(f.lengthSq() > 1e-10)) return;
  f.normalize();
  fish.forward.copy(f);
  fish.yaw = Math.atan2(-f.z, f.x);
  fish.pitch = Math.asin(clamp(f.y, -1, 1));
  if (fish.steer) {
    if (Number.isFinite(fish.steer.yaw)) fish.steer.yaw = fish.yaw;
    if (Number.isFinite(fish.steer.pitch)) fish.steer.pitch = fish.pitch;
    if (fish.steer.wanted?.isVector3) fish.steer.wanted.copy(f);
  }
}

function shiftSpine(fish, offset) {
  for (const n of fish.nodes) n.add(offset);
}

// Moves the whole spine `distance` towards the tank's centre and heads there.
// With `boxes` the lift is dropped when it would cut the glass or the decor,
// so that it leads towards open water only.
export function nudgeTowardsCentre(fish, distance, horizontal = false, boxes = null) {
  const c = boundsCenter(fish.bounds, tmpB);
  const d = tmpC.subVectors(c, fish.nodes[4]);
  if (horizontal) d.y = 0;
  if (!(d.lengthSq() > 1e-10)) return false;
  d.normalize();
  const offset = tmpD.copy(d).multiplyScalar(distance);
  shiftSpine(fish, offset);
  if (boxes && !poseIsSafe(fish, boxes, false)) {
    shiftSpine(fish, offset.negate());
    setHeading(fish, d);
    return false;
  }
  setHeading(fish, d);
  return true;
}

const busyTask = (task) =>
  !!task && task.active !== false && (task.kind === 'PECK_GROUP' || task.kind === 'SAND_PECK' || task.kind === 'HIDE' || task.stationary === true);
const hiding = (fish) => fish.decorTask?.kind === 'HIDE';

// Stuck guard: a fish that has not left a small spot for a while first gets
// a probe target in open water, then is lifted out of the spot.
export function stuckGuard(fish, dt, time, boxes = null) {
  if (!usable(dt)) return;
  const g = guardOf(fish);
  g.cool = Math.max(0, g.cool - dt);
  if (g.out > 0) {
    g.out = Math.max(0, g.out - dt);
    if (g.out === 0 && fish.probeTarget && fish.probeTarget === g.target) {
      fish.probeTarget = null;
      g.target = null;
    }
  }
  const busy = !!fish.glassTarget || busyTask(fish.decorTask) || fish.escapeTimer > 0;
  if (busy || fish.head.distanceTo(g.anchor) > 0.25 * fish.length) {
    g.anchor.copy(fish.head);
    g.t = 0;
    return;
  }
  g.t += dt;
  if (g.t >= STUCK_PROBE_AFTER && !fish.probeTarget && g.cool <= 0) {
    const b = fish.bounds;
    const rng = fish.rng;
    const target = boundsCenter(b, new THREE.Vector3());
    target.x += (rng() - 0.5) * 0.45 * (b.maxX - b.minX);
    target.y += (rng() - 0.5) * 0.35 * (b.maxY - b.minY);
    target.z += (rng() - 0.5) * 0.35 * (b.maxZ - b.minZ);
    g.target = { kind: 'PROBE', target, heading: null, stationary: false, active: true };
    fish.probeTarget = g.target;
    g.out = PROBE_HOLD;
    g.cool = PROBE_COOL;
    if (fish.recovery) fish.recovery.timer = 0;
    fish.decorTask = null;
    fish.pointerTarget = null;
    fish.nextDecorTaskAt = Math.max(fish.nextDecorTaskAt ?? 0, time + 5);
    if (fish.state === 'HOVER' || fish.state === 'COAST') startBurst(fish, 0.75);
  }
  if (g.t >= STUCK_MOVE_AFTER) {
    nudgeTowardsCentre(fish, 0.16, false, boxes);
    g.anchor.copy(fish.head);
    g.t = 0;
  }
}

// ------------------------------------------------------------------ poses

function makePose() {
  return { nodes: Array.from({ length: 9 }, () => new THREE.Vector3()), ups: Array.from({ length: 9 }, () => new THREE.Vector3()) };
}

function savePose(fish, pose) {
  for (let i = 0; i < 9; i++) {
    pose.nodes[i].copy(fish.nodes[i]);
    pose.ups[i].copy(fish.ups[i]);
  }
}

function loadPose(fish, pose) {
  for (let i = 0; i < 9; i++) {
    fish.nodes[i].copy(pose.nodes[i]);
    fish.ups[i].copy(pose.ups[i]);
  }
}

function loadTranslated(fish, pose, offset) {
  for (let i = 0; i < 9; i++) {
    fish.nodes[i].copy(pose.nodes[i]).add(offset);
    fish.ups[i].copy(pose.ups[i]);
  }
}

// Translated old pose blended towards the new spine by f.
function loadBlend(fish, old, fresh, offset, f) {
  for (let i = 0; i < 9; i++) {
    fish.nodes[i].copy(old.nodes[i]).add(offset).lerp(fresh.nodes[i], f);
    const u = fish.ups[i].copy(old.ups[i]).lerp(fresh.ups[i], f);
    if (u.lengthSq() > 1e-10) u.normalize();
    else u.copy(fresh.ups[i]);
  }
}

const closest = new THREE.Vector3();
const away = new THREE.Vector3();

function boxDistance(box, p, out) {
  out.set(Math.max(box.min.x, Math.min(box.max.x, p.x)), Math.max(box.min.y, Math.min(box.max.y, p.y)), Math.max(box.min.z, Math.min(box.max.z, p.z)));
  return out.distanceTo(p);
}

const contactScratch = [];
const CONTACT_NODES = Object.freeze([0, 4, 8]);

// Sum of the inward directions of the walls and boxes the fish touches.
export function contactNormal(fish, boxes, out = new THREE.Vector3()) {
  out.set(0, 0, 0);
  const b = fish.bounds;
  const L = fish.length;
  const side = Math.max(0.24, 0.24 * L);
  const floor = Math.max(0.32, 0.55 * fish.bodyHeight + 0.26);
  for (const n of fish.nodes) {
    if (n.x - b.minX < side) out.x += 1;
    if (b.maxX - n.x < side) out.x -= 1;
    if (n.z - b.minZ < side) out.z += 1;
    if (b.maxZ - n.z < side) out.z -= 1;
    if (n.y - b.minY < floor) out.y += 1;
    if (b.maxY - n.y < floor) out.y -= 1;
  }
  const reach = 0.55 * L + 0.45;
  const c = fish.nodes[4];
  for (const box of boxesInRegion(boxes, c.x - reach, c.y - reach, c.z - reach, c.x + reach, c.y + reach, c.z + reach, contactScratch) ?? []) {
    if (boxDistance(box, fish.nodes[4], closest) > reach) continue;
    for (let j = 0; j < CONTACT_NODES.length; j++) {
      const k = CONTACT_NODES[j];
      const p = fish.nodes[k];
      const d = boxDistance(box, p, closest);
      if (d >= 0.45) continue;
      if (d > 1e-4) away.subVectors(p, closest).divideScalar(d);
      else {
        // Inside the box: push out from its centre.
        box.getCenter ? box.getCenter(away) : away.addVectors(box.min, box.max).multiplyScalar(0.5);
        away.subVectors(p, away);
        if (!(away.lengthSq() > 1e-10)) continue;
        away.normalize();
      }
      out.addScaledVector(away, (0.45 - Math.max(d, 0.02)) / Math.max(d, 0.02));
    }
  }
  if (out.lengthSq() > 1e-10) out.normalize();
  else out.set(0, 0, 0);
  return out;
}

// ------------------------------------------------------------------ the fish step

const tmpA = new THREE.Vector3();
const tmpB = new THREE.Vector3();
const tmpC = new THREE.Vector3();
const tmpD = new THREE.Vector3();
const stepVec = new THREE.Vector3();
const disp = new THREE.Vector3();
const normal = new THREE.Vector3();
const tangent = new THREE.Vector3();
const cand = new THREE.Vector3();
const oldHead = new THREE.Vector3();
const oldPose = makePose();
const freshPose = makePose();

// What the body wave of the pose test reads besides the spine.
const lastVisual = { phase: 0, thrust: 0, impulse: 0 };

function saveVisual(fish, into) {
  into.phase = fish.visualPhase;
  into.thrust = fish.visualThrust;
  into.impulse = fish.impulse;
}

function restoreVisual(fish, from, withImpulse) {
  fish.visualPhase = from.phase;
  fish.visualThrust = from.thrust;
  if (withImpulse) fish.impulse = from.impulse;
}

function countPose(metrics) {
  if (metrics) metrics.poseTests = (metrics.poseTests ?? 0) + 1;
}

function tryOffset(fish, boxes, offset, margin, metrics) {
  loadTranslated(fish, oldPose, offset);
  countPose(metrics);
  return poseIsSafe(fish, boxes, margin);
}

// Slides along the contact (tangent, then tangent with growing push-off,
// first with margins then without), then the normal and the six axes.
// Returns 3 or 4 for the stage that succeeded, 0 when none did.
function slide(fish, boxes, metrics) {
  const len = stepVec.length();
  contactNormal(fish, boxes, normal);
  tangent.copy(stepVec);
  const into = tangent.dot(normal);
  if (into < 0) tangent.addScaledVector(normal, -into);
  const dirs = [];
  if (tangent.lengthSq() > 1e-12) {
    const t = tangent.clone().normalize();
    dirs.push(t);
    if (normal.lengthSq() > 0) for (const k of NORMAL_KS) dirs.push(t.clone().addScaledVector(normal, k).normalize());
  }
  for (const margin of [true, false]) {
    for (const d of dirs) {
      cand.copy(d).multiplyScalar(len);
      if (tryOffset(fish, boxes, cand, margin, metrics)) {
        disp.copy(cand);
        return 3;
      }
    }
  }
  // The last resort keeps last frame's body wave, so it is tested as drawn.
  restoreVisual(fish, lastVisual, false);
  const last = [];
  if (normal.lengthSq() > 0) last.push(normal);
  last.push(...AXES);
  for (const d of last) {
    cand.copy(d).multiplyScalar(len);
    if (tryOffset(fish, boxes, cand, false, metrics)) {
      disp.copy(cand);
      return 4;
    }
  }
  return 0;
}

function nearSideWall(fish) {
  const b = fish.bounds;
  const h = fish.head;
  const f = fish.forward;
  if (h.x - b.minX < 0.42 && f.x < -0.2) return true;
  if (b.maxX - h.x < 0.42 && f.x > 0.2) return true;
  if (h.z - b.minZ < 0.42 && f.z < -0.2) return true;
  if (b.maxZ - h.z < 0.42 && f.z > 0.2) return true;
  return false;
}

function holdRecovery(fish, seconds) {
  if (!fish.recovery || hiding(fish)) return;
  fish.recovery.timer = Math.max(fish.recovery.timer || 0, seconds);
}

// One step of one fish. `obstacles` are the solid boxes near its head.
export function stepFish(fish, dt, time, school, obstacles, metrics, decorObjects, scene, group) {
  if (!usable(dt)) return;
  const boxes = obstacles ?? [];
  const g = guardOf(fish);
  const wasRecovering = (fish.recovery?.timer ?? 0) > 0;
  if (fish.recovery && fish.recovery.timer > 0) fish.recovery.timer = Math.max(0, fish.recovery.timer - dt);

  // 1–2. Stuck guard and the navigation service; decor visits only when
  // nothing more urgent steers the fish.
  stuckGuard(fish, dt, time, boxes);
  const urgent = (fish.glassTarget && !(fish.escapeTimer > 0)) || fish.probeTarget || fish.pointerTarget;
  if (!urgent) decorMotion(fish, dt, time, decorObjects, scene, school?.emitBubbles, group);
  fish.navTarget = navigationTarget(fish);

  // 3. Steering.
  saveVisual(fish, lastVisual);
  updateCruise(fish, dt, time, group, boxes, metrics);
  fish.visualPhase = fish.tailPhase;
  fish.visualThrust = fish.thrust;
  const s = Math.sin((Math.PI * Math.max(0, fish.escapeTimer || 0)) / escapeDuration(fish));
  fish.impulse = s * s;

  // 4. The sheet turn slows the fish, then kicks it on.
  let factor = 1;
  if (fish.paper) {
    const f = prepareTurn(fish, dt);
    if (Number.isFinite(f)) factor = f;
    if (fish.paper.kick > 0) factor *= fish.schooling ? 1.06 : 1.03;
  }
  stepVec.copy(fish.velocity).multiplyScalar(factor * dt);
  if (!(Number.isFinite(stepVec.x) && Number.isFinite(stepVec.y) && Number.isFinite(stepVec.z))) stepVec.set(0, 0, 0);

  // 5. Move and rebuild the spine.
  savePose(fish, oldPose);
  oldHead.copy(fish.head);
  fish.head.add(stepVec);
  fish.solveSpineIK();
  countPose(metrics);
  let outcome = poseIsSafe(fish, boxes, true) ? 'moved' : null;
  fish.contactSlide = false;

  // 6. Fall-backs, first safe one kept.
  if (!outcome) {
    savePose(fish, freshPose);
    for (let k = 0; k < BLENDS.length; k++) {
      const f = BLENDS[k];
      loadBlend(fish, oldPose, freshPose, stepVec, f);
      countPose(metrics);
      if (poseIsSafe(fish, boxes, true)) {
        outcome = 'blend';
        break;
      }
    }
  }
  if (!outcome && tryOffset(fish, boxes, stepVec, true, metrics)) outcome = 'shifted';
  if (!outcome) {
    const stage = slide(fish, boxes, metrics);
    if (stage) {
      outcome = 'slid';
      fish.velocity.copy(disp).divideScalar(dt);
      fish.contactSlide = true;
      const a = disp.length();
      const b = stepVec.length();
      if (a > 1e-9 && b > 1e-9 && disp.dot(stepVec) / (a * b) < 0.707) holdRecovery(fish, 0.35);
    }
  }

  // 7. Nothing safe: keep the old pose and count the stall.
  if (!outcome) {
    outcome = 'stalled';
    loadPose(fish, oldPose);
    restoreVisual(fish, lastVisual, true);
    holdRecovery(fish, 0.55);
    g.stallFrames += 1;
    if (g.stallFrames >= STALL_LIMIT && !fish.glassTarget) {
      nudgeTowardsCentre(fish, 0.1, false, boxes);
      fish.decorTask = null;
      startBurst(fish, 0.65);
      g.stallFrames = 0;
    }
  } else if (outcome === 'moved') {
    g.stallFrames = 0;
  }

  // 8. Pressing into a side wall after a fall-back.
  let pressing = false;
  if (outcome !== 'moved') {
    if ((outcome === 'slid' || outcome === 'stalled') && nearSideWall(fish)) {
      pressing = true;
      g.wallStickFrames += 1;
      holdRecovery(fish, 0.45);
      if (g.wallStickFrames >= WALL_PRESS_LIMIT) {
        nudgeTowardsCentre(fish, 0.12, true, boxes);
        if (fish.forcedTurn) {
          fish.forcedTurn.timer = 0.55;
          fish.forcedTurn.dir.copy(fish.forward);
        }
        g.wallStickFrames = 0;
      }
    } else g.wallStickFrames = 0;
  } else g.wallStickFrames = 0;

  // 9. Kept the old pose: lean the heading towards where the spine points.
  if (outcome === 'stalled' && !pressing && !wasRecovering) {
    const spineDir = tmpA.subVectors(fish.nodes[0], fish.nodes[2]);
    if (spineDir.lengthSq() > 1e-10) {
      spineDir.normalize();
      fish.forward.lerp(spineDir, 0.35);
      if (fish.forward.lengthSq() > 1e-10) fish.forward.normalize();
      else fish.forward.copy(spineDir);
      if (fish.steer && Number.isFinite(fish.steer.yawRate)) fish.steer.yawRate *= 0.5;
      fish.turnRate *= 0.5;
    }
  }

  // 10. The sheet's committed motion and the shader uniforms.
  if (fish.hasCamera) {
    fish.velocity.subVectors(fish.head, oldHead).divideScalar(dt);
    if (fish.paper) fish.paper.committedSpeed = fish.velocity.length();
  }
  const b = fish.bounds;
  const span = b.maxY - b.minY;
  g.verticalFraction = span > 1e-6 ? (fish.head.y - b.minY) / span : 0.5;
  const u = fish.uniforms;
  if (u) {
    if (u.uTime) u.uTime.value = time;
    if (u.uThrust) u.uThrust.value = fish.visualThrust;
    if (u.uPhase) u.uPhase.value = ((fish.visualPhase % TWO_PI) + TWO_PI) % TWO_PI;
    if (u.uImpulse) u.uImpulse.value = fish.impulse;
  }
  g.lastOutcome = outcome;
  return outcome;
}
