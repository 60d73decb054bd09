// The sheet presentation of a drawn fish: the drawing always faces the eye,
// mirrors when the fish reverses on screen, carries the tail beat in 49
// columns and is fitted inside the tank and clear of the decor. Also the
// pointer reactions (flee a moving cursor, look at a resting one, flinch).
import * as THREE from 'three';
import { deepFreeze } from '../lib/freeze.js';
import { clamp } from '../lib/math.js';
import { damp, smoothstep, spring } from './kinematics.js';
import { escapeDuration, startEscape } from './ecology.js';
import { boxesInRegion } from './ecology/box-index.js';
import { PAPER_COLUMNS } from './fish-vertex.js';

const LAST = PAPER_COLUMNS - 1;
const TAU = Math.PI * 2;
const MAX_PITCH = (12 * Math.PI) / 180;
const PITCH_SPEED = (30 * Math.PI) / 180;
const SHRINK_LADDER = Object.freeze([0.91, 0.8, 0.66, 0.52, 0.38, 0.24, 0.13, 0.065, 0.025]);
const RECENTRE_NODES = Object.freeze([3, 5, 2, 6, 1, 7, 0, 8]);
const RECENTRE_SCALES = Object.freeze([0.76, 0.56, 0.36]);

const row = (beatFactor, beatHz, strokeBase, strokeGain, referenceSpeed) => ({ beatFactor, beatHz, strokeBase, strokeGain, referenceSpeed });

// Beat and stroke per archetype; unknown archetypes use the first row.
export const SHEET_ROLES = deepFreeze({
  schooling_mini: row(1.45, [1.0, 2.2], 0.045, 0.055, 2.2),
  cruiser_large: row(1.55, [0.85, 1.55], 0.05, 0.054, 1.5),
  hover_grace: row(1.65, [0.95, 1.85], 0.048, 0.058, 1.5),
  bottom_forager: row(1.9, [0.8, 1.7], 0.038, 0.052, 1.7),
});

const usable = (dt) => Number.isFinite(dt) && dt > 0;
const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);
const escaping = (fish) => fish.escapeTimer > 0;
const roleOf = (fish) => SHEET_ROLES[fish.archetype] || SHEET_ROLES.schooling_mini;
const pulse = (x) => (x > 0 && x < 1 ? Math.pow(Math.sin(Math.PI * x), 1.35) : 0);
const nodeOf = (fish, i) => fish.nodes?.[i] ?? fish.head;

// A fresh sheet pose; `variation` (0.85 .. 1.15) sets the fish's own beat pace.
export function makePaperPose(fish, variation = 1, camera = null) {
  const v = Number.isFinite(variation) ? variation : 1;
  const speed = Number.isFinite(fish.speed) ? fish.speed : 0;
  const phase = Number.isFinite(fish.swimPhase) ? (fish.swimPhase * v) % TAU : 0;
  return {
    center: new THREE.Vector3(),
    right: new THREE.Vector3(1, 0, 0),
    up: new THREE.Vector3(0, 1, 0),
    normal: new THREE.Vector3(0, 0, 1),
    columns: restColumns(fish.length),
    direction: 0,
    turnTime: -1,
    turnDuration: fish.schooling ? 0.36 : 0.39,
    targetDirection: 0,
    mirrored: false,
    bendSign: 1,
    sinceTurn: Infinity,
    wantedTime: 0,
    counters: { starts: 0, ends: 0, switches: 0 },
    width: 1,
    scale: 1,
    shownScale: 1,
    shownCenter: new THREE.Vector3(),
    nudge: new THREE.Vector3(),
    fitted: false,
    variation: v,
    pitch: 0,
    phase,
    frequency: 0.6,
    stroke: 0.025,
    spring: 0,
    springVelocity: 0,
    tailEnvelope: 0.025,
    headBend: 0,
    tailBend: 0,
    kick: 0,
    glideAge: 0,
    smoothSpeed: speed,
    previousSpeed: speed,
    committedSpeed: speed,
    near: false,
    firstEscape: -1,
    lastEscape: -1,
    curiosityStart: -1,
    contactFits: 0,
    relocations: 0,
    camera,
    basis: emptyBasis(),
  };
}

function restColumns(length) {
  const L = Number.isFinite(length) ? length : 1;
  const cols = new Float32Array(PAPER_COLUMNS * 2);
  for (let j = 0; j < PAPER_COLUMNS; j++) cols[2 * j] = L * (0.5 - j / LAST);
  return cols;
}

function emptyBasis() {
  return {
    eye: new THREE.Vector3(0, 0, 10),
    right: new THREE.Vector3(1, 0, 0),
    up: new THREE.Vector3(0, 1, 0),
    forward: new THREE.Vector3(0, 0, -1),
    valid: false,
  };
}

// Reads the eye and axes from the camera's world matrix as it stands.
function readBasis(camera, out) {
  const e = camera.matrixWorld.elements;
  out.eye.set(e[12], e[13], e[14]);
  out.right.set(e[0], e[1], e[2]).normalize();
  out.up.set(e[4], e[5], e[6]).normalize();
  out.forward.set(-e[8], -e[9], -e[10]).normalize();
  out.valid = finiteVec(out.eye) && out.forward.lengthSq() > 0.5;
  return out;
}

// The camera refreshed last; sheets made without a camera of their own use it.
let frameCamera = null;

// The camera's eye and axes for this frame, written into `out` when given.
export function cameraBasis(camera, out = emptyBasis()) {
  if (!camera) {
    out.valid = false;
    return out;
  }
  camera.updateMatrixWorld?.();
  frameCamera = camera;
  return readBasis(camera, out);
}

function basisFor(pose, basis) {
  if (basis?.valid) return basis;
  const camera = pose.camera || frameCamera;
  if (camera?.matrixWorld) return readBasis(camera, pose.basis);
  return null;
}

const tmpH = new THREE.Vector3();
const tmpV = new THREE.Vector3();

// Faces the sheet at centre c: the normal to the eye, the width along the
// screen's horizontal tilted by the pitch and mirrored by the direction.
export function orient(pose, c, basis) {
  const n = pose.normal.subVectors(basis.eye, c);
  if (n.lengthSq() < 1e-12) n.copy(basis.forward).negate();
  n.normalize();
  tmpH.copy(basis.right).addScaledVector(n, -basis.right.dot(n));
  if (tmpH.lengthSq() < 1e-10) tmpH.crossVectors(basis.up, n);
  if (tmpH.lengthSq() < 1e-10) tmpH.set(1, 0, 0);
  tmpH.normalize();
  tmpV.crossVectors(n, tmpH).normalize();
  const s = pose.direction < 0 ? -1 : 1;
  const cp = Math.cos(pose.pitch);
  const sp = Math.sin(pose.pitch) * s;
  pose.right.copy(tmpH).multiplyScalar(cp).addScaledVector(tmpV, sp);
  pose.up.copy(tmpV).multiplyScalar(cp).addScaledVector(tmpH, -sp);
  return pose;
}

const projected = new THREE.Vector3();

// Where the pointer sits relative to the fish in world units, measured in the
// plane through the fish that faces the camera; null behind the camera.
export function pointerOffset(fish, pointer, camera, basis, threatOut = new THREE.Vector3()) {
  if (!camera?.projectionMatrix || !basis?.valid || !pointer) return null;
  const pose = fish.paper;
  const c = pose?.fitted ? pose.center : nodeOf(fish, 4);
  if (!finiteVec(c)) return null;
  const d = tmpV.subVectors(c, basis.eye).dot(basis.forward);
  if (!(d > 0.01)) return null;
  projected.copy(c).project(camera);
  const p = camera.projectionMatrix.elements;
  if (!(Math.abs(p[0]) > 1e-9 && Math.abs(p[5]) > 1e-9)) return null;
  const dx = ((pointer.x - projected.x) * d) / p[0];
  const dy = ((pointer.y - projected.y) * d) / p[5];
  if (!Number.isFinite(dx) || !Number.isFinite(dy)) return null;
  threatOut.copy(c).addScaledVector(basis.right, dx).addScaledVector(basis.up, dy);
  return { dx, dy, offset: Math.hypot(dx, dy), center: c, threat: threatOut };
}

const pointerRested = (pointer, time) => time - (Number.isFinite(pointer.moved) ? pointer.moved : -Infinity) >= 3;

// Picks the one small fish that comes to look at a resting pointer.
export function chooseObserver(fishList, pointer, camera, time) {
  if (!pointer?.active || pointer.observer || !pointerRested(pointer, time)) return pointer?.observer ?? null;
  let best = null;
  let bestScore = Infinity;
  for (const fish of fishList || []) {
    const pose = fish.paper;
    if (!pose || !fish.small || escaping(fish)) continue;
    const basis = camera ? readBasis(camera, pose.basis) : basisFor(pose, null);
    const hit = pointerOffset(fish, pointer, camera, basis);
    if (!hit) continue;
    const score = hit.offset / fish.length;
    if (score < bestScore) {
      bestScore = score;
      best = fish;
    }
  }
  if (best) {
    pointer.observer = best;
    best.paper.curiosityStart = time;
  }
  return best;
}

const threat = new THREE.Vector3();
const away = new THREE.Vector3();

function clearFlinch(fish) {
  if (fish.flinch) fish.flinch.set(0, 0, 0);
}

// Pointer reaction of one sheet fish, before its step.
export function updatePointer(fish, pointer, camera, time, emitter) {
  const pose = fish.paper;
  if (!pose) return;
  if (camera) pose.camera = camera;
  if (!escaping(fish)) fish.pointerEscape = false;
  if (!pointer?.active) {
    fish.pointerTarget = null;
    pose.near = false;
    clearFlinch(fish);
    return;
  }
  const basis = basisFor(pose, null);
  const hit = pointerOffset(fish, pointer, camera || pose.camera, basis, threat);
  const L = fish.length;
  const offset = hit ? hit.offset : Infinity;
  const wasNear = pose.near;
  const near = offset <= 1.5 * L;
  pose.near = near;
  const sinceMove = time - (Number.isFinite(pointer.moved) ? pointer.moved : -Infinity);
  if (hit) away.subVectors(hit.center, threat);
  else away.set(0, 0, 0);
  const awayLength = away.length();
  if (awayLength > 1e-9) away.divideScalar(awayLength);

  if (!fish.small) {
    if (near && sinceMove < 0.45 && awayLength > 1e-9) fish.flinch?.copy(away).multiplyScalar(1 - offset / (1.5 * L));
    else clearFlinch(fish);
    return;
  }
  clearFlinch(fish);

  if (sinceMove < 3) {
    if (fish.pointerTarget?.curiosity) fish.pointerTarget = null;
    if (near && !wasNear) fleePointer(fish, pose, hit, awayLength, time, emitter);
    return;
  }

  if (pointer.observer === fish) {
    if (pose.curiosityStart < 0) pose.curiosityStart = time;
    if (time - pose.curiosityStart > 3.5) {
      fish.pointerTarget = null;
      pointer.observer = null;
      pose.curiosityStart = -1;
      return;
    }
    if (!escaping(fish) && hit) {
      lookAtPointer(fish, hit, awayLength, basis);
      return;
    }
  }
  if (fish.pointerTarget?.curiosity) fish.pointerTarget = null;
}

function fleePointer(fish, pose, hit, awayLength, time, emitter) {
  if (!escaping(fish)) startEscape(fish, hit.threat, emitter);
  if (!escaping(fish)) return;
  if (awayLength > 1e-9) fish.escapeDir?.copy(away);
  if (pose.firstEscape < 0) pose.firstEscape = time;
  pose.lastEscape = time;
  fish.pointerEscape = true;
  if (fish.wallTurn) {
    fish.wallTurn.side = 0;
    fish.wallTurn.timer = 0;
  }
  if (fish.recovery) fish.recovery.timer = 0;
}

// The observer's target: two lengths off the pointer on its own side, or a
// hold in place while it already stands about there.
function lookAtPointer(fish, hit, awayLength, basis) {
  const L = fish.length;
  let record = fish.pointerTarget;
  if (!record?.curiosity) {
    record = { target: new THREE.Vector3(), curiosity: true, feeding: false, hold: false, active: true };
    fish.pointerTarget = record;
  }
  record.active = true;
  if (hit.offset >= 1.53 * L && hit.offset <= 2.47 * L) {
    record.target.copy(hit.center);
    record.hold = true;
    return;
  }
  record.hold = false;
  if (awayLength <= 1e-9) {
    // Right on the pointer: back off against the way the drawing faces.
    away.copy(basis.right).multiplyScalar(fish.paper.direction < 0 ? 1 : -1);
  }
  record.target.copy(hit.threat).addScaledVector(away, 2 * L);
  const b = fish.bounds;
  if (b) {
    record.target.x = clampInside(record.target.x, b.minX, b.maxX, 0.55 * L);
    record.target.z = clampInside(record.target.z, b.minZ, b.maxZ, 0.55 * L);
    record.target.y = clampInside(record.target.y, b.minY, b.maxY, 0.52 * L);
  }
}

function clampInside(x, lo, hi, pad) {
  if (lo + pad > hi - pad) return (lo + hi) / 2;
  return clamp(x, lo + pad, hi - pad);
}

const eyeToFish = new THREE.Vector3();

function turnTiming(fish) {
  const cruiser = fish.archetype === 'cruiser_large';
  let hold = fish.small ? 0.18 : cruiser ? 0.45 : 0.3;
  let gap = fish.small ? 0.8 : cruiser ? 2.5 : 1.5;
  const b = fish.bounds;
  if (b && Math.min(b.maxX - b.minX, b.maxZ - b.minZ) < 5.5) {
    hold *= 1.35;
    gap *= 1.35;
  }
  return { hold, gap, exponent: cruiser ? 1.4 : 0.35 };
}

// Sheet turn for this frame: advances a running turn, starts one when the
// fish has reversed on screen for long enough, and returns the slow-down.
export function prepareTurn(fish, dt) {
  const pose = fish.paper;
  if (!pose) return 1;
  const basis = basisFor(pose, null);
  const timing = turnTiming(fish);
  let wanted = 0;
  if (basis && finiteVec(fish.velocity)) {
    const v = fish.velocity;
    eyeToFish.subVectors(nodeOf(fish, 4), basis.eye);
    const depth = Math.max(0.1, eyeToFish.dot(basis.forward));
    const vx = v.dot(basis.right) - (eyeToFish.dot(basis.right) * v.dot(basis.forward)) / depth;
    if (Math.abs(vx) > 0.13 * fish.length) wanted = Math.sign(vx);
    if (pose.direction === 0) {
      const facing = Math.sign(fish.forward?.dot(basis.right) || 0);
      pose.direction = wanted || facing || 1;
    }
  } else if (pose.direction === 0) {
    pose.direction = 1;
  }
  if (!usable(dt)) return turnFactor(pose, timing);

  if (pose.turnTime >= 0) {
    const half = pose.turnDuration / 2;
    const before = pose.turnTime;
    pose.turnTime += dt;
    if (before < half && pose.turnTime >= half) {
      pose.direction = pose.targetDirection;
      pose.mirrored = !pose.mirrored;
      pose.counters.switches += 1;
    }
    if (pose.turnTime >= pose.turnDuration) {
      pose.turnTime = -1;
      pose.counters.ends += 1;
      pose.kick = Math.min(0.6, 1 / Math.max(1e-3, pose.frequency));
    }
  }

  pose.sinceTurn += dt;
  if (wanted !== 0 && wanted !== pose.direction) pose.wantedTime += dt;
  else pose.wantedTime = 0;
  const ready = escaping(fish) || (pose.wantedTime >= timing.hold && pose.sinceTurn >= timing.gap);
  if (pose.turnTime < 0 && wanted !== 0 && wanted !== pose.direction && ready) {
    pose.turnTime = 0;
    pose.targetDirection = wanted;
    pose.counters.starts += 1;
    pose.sinceTurn = 0;
    pose.wantedTime = 0;
    pose.bendSign = basis && fish.velocity.dot(basis.up) < -0.04 ? -1 : 1;
  }
  return turnFactor(pose, timing);
}

function turnFactor(pose, timing) {
  if (pose.turnTime < 0) {
    pose.width = 1;
    return 1;
  }
  const p = clamp(pose.turnTime / pose.turnDuration, 0, 1);
  const c = Math.cos(Math.PI * p);
  pose.width = 0.18 + 0.82 * c * c;
  return 1 - 0.5 * Math.pow(Math.sin(Math.PI * p), timing.exponent);
}

// The sheet's animation after the step: beat, stroke, tail spring, pitch,
// bends and the 49 columns; then the fit.
export function updatePaper(fish, dt, solidBoxes) {
  const pose = fish.paper;
  if (!pose || !usable(dt)) return;
  const role = roleOf(fish);
  const L = fish.length;
  const fleeing = escaping(fish);
  const v = fish.velocity;
  const committed = finiteVec(v) ? v.length() : pose.committedSpeed;
  pose.committedSpeed = committed;
  const acceleration = (committed - pose.previousSpeed) / dt;
  pose.previousSpeed = committed;
  pose.smoothSpeed = damp(pose.smoothSpeed, committed, fleeing ? 6 : 1.6, dt);

  const [lo, hi] = role.beatHz;
  const beat = fleeing ? hi * 1.35 : clamp(((role.beatFactor * pose.smoothSpeed) / L) * pose.variation, lo, hi);
  pose.frequency = damp(pose.frequency, beat, fleeing ? 6 : 1.5, dt);
  pose.phase = (pose.phase + TAU * pose.frequency * dt) % TAU;

  pose.kick = Math.max(0, pose.kick - dt);
  pose.glideAge = fish.state === 'COAST' || fish.state === 'HOVER' ? pose.glideAge + dt : 0;

  let stroke;
  if (fleeing) stroke = 0.13;
  else if (fish.state === 'HOVER') stroke = 0.92 * role.strokeBase;
  else {
    const thrust = Number.isFinite(fish.thrust) ? fish.thrust : 0;
    const effort = clamp(0.045 * Math.max(0, acceleration) + 0.46 * Math.max(0, thrust - 0.15), 0, 1);
    stroke = role.strokeBase + role.strokeGain * clamp(pose.smoothSpeed / (role.referenceSpeed * L), 0, 1) + (pose.kick > 0 ? 0.014 : 0) + 0.014 * effort;
  }
  pose.stroke = damp(pose.stroke, stroke, fleeing ? 8 : 2.4, dt);

  const waveNumber = fish.preset?.waveNumber ?? 7.55;
  const drive = pose.stroke * Math.sin(pose.phase - waveNumber);
  pose.spring = spring(pose, 'springVelocity', pose.spring, drive, 19, dt);
  const lag = pose.spring - drive;
  pose.tailEnvelope = pose.stroke + 0.44 * Math.abs(lag);

  if (finiteVec(v)) {
    const climb = clamp(Math.atan2(v.y, Math.max(0.15, Math.hypot(v.x, v.z))), -MAX_PITCH, MAX_PITCH);
    const eased = damp(pose.pitch, climb, 3, dt);
    const step = PITCH_SPEED * dt;
    pose.pitch = clamp(eased, pose.pitch - step, pose.pitch + step);
  }

  const e = fleeing ? 1 - fish.escapeTimer / escapeDuration(fish) : 1;
  const a = pose.turnTime >= 0 ? pose.turnTime / pose.turnDuration : -1;
  pose.headBend = Math.max(0.33 * pulse(a / 0.73), pulse((e + 0.14) / 0.64));
  pose.tailBend = Math.max(0.33 * pulse((a - 0.1 / pose.turnDuration) / 0.7), pulse((e - 0.06) / 0.75));
  const sign = fleeing ? (fish.escapeSide < 0 ? -1 : 1) : pose.bendSign;
  writeColumns(pose, L, waveNumber, lag, sign);

  fitPaper(fish, solidBoxes, dt);
}

function writeColumns(pose, L, waveNumber, lag, sign) {
  const cols = pose.columns;
  for (let j = 0; j < PAPER_COLUMNS; j++) {
    const u = j / LAST;
    const w = pose.phase - waveNumber * u;
    const tail = clamp((u - 0.6) / 0.4, 0, 1);
    const fin = smoothstep(0.75, 1, u);
    cols[2 * j] = L * (0.5 - u + 0.1 * tail * (0.5 + 0.5 * Math.cos(w)));
    cols[2 * j + 1] =
      L *
      (pose.stroke * (0.02 + 0.98 * u * u) * Math.sin(w) + sign * (0.28 * pose.headBend * 4 * u * (1 - u) - 0.15 * pose.tailBend * u * u) + 0.44 * fin * lag);
  }
}

// The world point of column j at body offset y for a sheet at centre c and
// size `scale` (animated: with the beat; else the rest column).
function sheetPoint(fish, pose, c, scale, j, y, animated, out) {
  const k = clamp(Math.round(j), 0, LAST);
  const x = animated ? pose.columns[2 * k] : fish.length * (0.5 - k / LAST);
  const dy = animated ? pose.columns[2 * k + 1] : 0;
  const sx = x * pose.width * (pose.direction < 0 ? -1 : 1) * scale;
  return out
    .copy(c)
    .addScaledVector(pose.right, sx)
    .addScaledVector(pose.up, (y + dy) * scale);
}

// The shown sheet's world point at column j and body offset y.
export function paperPoint(fish, j, y, out = new THREE.Vector3(), animated = true) {
  const pose = fish.paper;
  if (!pose) return out.copy(nodeOf(fish, 4));
  return sheetPoint(fish, pose, pose.shownCenter, pose.shownScale, j, y, animated, out);
}

const corner = new THREE.Vector3();

function sheetBox(fish, pose, c, scale, stride, box) {
  const half = 0.5 * fish.bodyHeight;
  box.makeEmpty();
  for (let j = 0; j <= LAST; j += stride) {
    box.expandByPoint(sheetPoint(fish, pose, c, scale, j, half, true, corner));
    box.expandByPoint(sheetPoint(fish, pose, c, scale, j, -half, true, corner));
  }
  if (stride > 1 && LAST % stride) {
    box.expandByPoint(sheetPoint(fish, pose, c, scale, LAST, half, true, corner));
    box.expandByPoint(sheetPoint(fish, pose, c, scale, LAST, -half, true, corner));
  }
  return box;
}

// Shift that brings `box` inside the bounds along one axis; `slack` is how far
// it may poke out before anything moves.
function axisShift(lo, hi, min, max, slack) {
  const under = min - slack - lo;
  const over = hi - (max + slack);
  if (under > 0 && over > 0) return (min + max) / 2 - (lo + hi) / 2;
  if (under > 0) return min - lo;
  if (over > 0) return max - hi;
  return 0;
}

function boundsShift(box, b, slack, out) {
  return out.set(
    axisShift(box.min.x, box.max.x, b.minX, b.maxX, slack),
    axisShift(box.min.y, box.max.y, b.minY, b.maxY, slack),
    axisShift(box.min.z, box.max.z, b.minZ, b.maxZ, slack),
  );
}

const safetyBox = new THREE.Box3();
const triA = new THREE.Vector3();
const triB = new THREE.Vector3();
const triC = new THREE.Vector3();
const triD = new THREE.Vector3();
const nearBoxes = [];
const sheetScratch = [];

// 2: the sheet leaves the bounds; 1: a sheet triangle meets a solid box.
export function paperSafety(fish, boxes, c = fish.paper.center, scale = fish.paper.scale) {
  const pose = fish.paper;
  const box = sheetBox(fish, pose, c, scale, 1, safetyBox);
  let bits = 0;
  const b = fish.bounds;
  if (
    b &&
    (box.min.x < b.minX - 0.004 ||
      box.max.x > b.maxX + 0.004 ||
      box.min.y < b.minY - 0.004 ||
      box.max.y > b.maxY + 0.004 ||
      box.min.z < b.minZ - 0.004 ||
      box.max.z > b.maxZ + 0.004)
  )
    bits |= 2;
  nearBoxes.length = 0;
  const candidates = boxesInRegion(boxes || [], box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z, sheetScratch);
  for (let i = 0; i < candidates.length; i++) {
    const solid = candidates[i];
    const bx = solid?.min ? solid : solid?.box;
    if (bx && box.intersectsBox(bx)) nearBoxes.push(bx);
  }
  if (!nearBoxes.length) return bits;
  const half = 0.5 * fish.bodyHeight;
  sheetPoint(fish, pose, c, scale, 0, half, true, triA);
  sheetPoint(fish, pose, c, scale, 0, -half, true, triB);
  for (let j = 1; j <= LAST; j++) {
    sheetPoint(fish, pose, c, scale, j, half, true, triC);
    sheetPoint(fish, pose, c, scale, j, -half, true, triD);
    // The quad of this column pair; a box it misses meets neither triangle.
    const x0 = Math.min(triA.x, triB.x, triC.x, triD.x);
    const x1 = Math.max(triA.x, triB.x, triC.x, triD.x);
    const y0 = Math.min(triA.y, triB.y, triC.y, triD.y);
    const y1 = Math.max(triA.y, triB.y, triC.y, triD.y);
    const z0 = Math.min(triA.z, triB.z, triC.z, triD.z);
    const z1 = Math.max(triA.z, triB.z, triC.z, triD.z);
    for (let i = 0; i < nearBoxes.length; i++) {
      const bx = nearBoxes[i];
      if (x0 > bx.max.x || x1 < bx.min.x || y0 > bx.max.y || y1 < bx.min.y || z0 > bx.max.z || z1 < bx.min.z) continue;
      if (triangleMeetsBox(triA, triB, triC, bx) || triangleMeetsBox(triB, triD, triC, bx)) {
        nearBoxes.length = 0;
        return bits | 1;
      }
    }
    triA.copy(triC);
    triB.copy(triD);
  }
  nearBoxes.length = 0;
  return bits;
}

const boxCenter = new THREE.Vector3();
const boxHalf = new THREE.Vector3();
const v0 = new THREE.Vector3();
const v1 = new THREE.Vector3();
const v2 = new THREE.Vector3();
const e0 = new THREE.Vector3();
const e1 = new THREE.Vector3();
const e2 = new THREE.Vector3();
const axis = new THREE.Vector3();
const UNIT = [new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, 0, 1)];

function separatedOn(ax) {
  if (ax.lengthSq() < 1e-14) return false;
  const p0 = v0.dot(ax);
  const p1 = v1.dot(ax);
  const p2 = v2.dot(ax);
  const r = boxHalf.x * Math.abs(ax.x) + boxHalf.y * Math.abs(ax.y) + boxHalf.z * Math.abs(ax.z);
  return Math.min(p0, p1, p2) > r || Math.max(p0, p1, p2) < -r;
}

// Separating-axis test of a triangle against an axis-aligned box.
export function triangleMeetsBox(a, b, c, box) {
  boxCenter.addVectors(box.min, box.max).multiplyScalar(0.5);
  boxHalf.subVectors(box.max, box.min).multiplyScalar(0.5);
  v0.subVectors(a, boxCenter);
  v1.subVectors(b, boxCenter);
  v2.subVectors(c, boxCenter);
  e0.subVectors(v1, v0);
  e1.subVectors(v2, v1);
  e2.subVectors(v0, v2);
  for (let i = 0; i < 3; i++) {
    const u = UNIT[i];
    if (separatedOn(axis.crossVectors(u, e0)) || separatedOn(axis.crossVectors(u, e1)) || separatedOn(axis.crossVectors(u, e2))) return false;
  }
  if (separatedOn(UNIT[0]) || separatedOn(UNIT[1]) || separatedOn(UNIT[2])) return false;
  return !separatedOn(axis.crossVectors(e0, e1));
}

const base = new THREE.Vector3();
const trial = new THREE.Vector3();
const residual = new THREE.Vector3();
const need = new THREE.Vector3();
const fitBox = new THREE.Box3();

function clampedNode(fish, i, out) {
  out.copy(nodeOf(fish, i));
  const b = fish.bounds;
  if (b) {
    const m = 0.028;
    out.set(clampInside(out.x, b.minX, b.maxX, m), clampInside(out.y, b.minY, b.maxY, m), clampInside(out.z, b.minZ, b.maxZ, m));
  }
  return out;
}

// Places, sizes and orients the sheet for this frame, keeping it inside the
// tank and out of the decor, then eases what is shown and sets the uniforms.
export function fitPaper(fish, solidBoxes, dt = 1 / 60, basis = null) {
  const pose = fish.paper;
  if (!pose || !finiteVec(nodeOf(fish, 4))) return;
  const eye = basisFor(pose, basis);
  if (!eye) return;
  const step = usable(dt) ? dt : 0;
  if (pose.direction === 0) pose.direction = 1;

  clampedNode(fish, 4, base);
  orient(pose, base, eye);
  const depth = tmpV.subVectors(base, eye.eye).dot(eye.forward);
  const nominal = clamp(1.03 - (depth - 10) * 0.012, 0.86, 1.07);

  const b = fish.bounds;
  if (b) {
    boundsShift(sheetBox(fish, pose, base, nominal, 1, fitBox), b, 0.004, need);
    if (need.lengthSq() > 0) {
      // The shifted sheet faces the eye at a slightly different angle; settle that too.
      orient(pose, trial.copy(base).add(need), eye);
      need.add(boundsShift(sheetBox(fish, pose, trial, nominal, 1, fitBox), b, 0.004, residual));
    }
    if (!pose.fitted) pose.nudge.copy(need);
    else pose.nudge.lerp(need, 1 - Math.exp(-12 * step));
  }
  const center = pose.center.copy(base).add(pose.nudge);
  orient(pose, center, eye);
  let scale = nominal;

  if (paperSafety(fish, solidBoxes, center, scale) & 1) {
    pose.contactFits += 1;
    for (const f of SHRINK_LADDER) {
      scale = f * nominal;
      if (!(paperSafety(fish, solidBoxes, center, scale) & 1)) break;
    }
    if (scale < 0.65 * nominal) {
      // A much smaller sheet reads worse than one shifted along the body.
      if (recentre(fish, pose, solidBoxes, nominal, eye)) scale = pose.scale;
      else {
        center.copy(base).add(pose.nudge);
        orient(pose, center, eye);
      }
    }
  }

  if (b) {
    boundsShift(sheetBox(fish, pose, center, scale, 2, fitBox), b, 0.03 * fish.length, need);
    if (need.lengthSq() > 0) {
      trial.copy(center).add(need);
      if (!(paperSafety(fish, solidBoxes, trial, scale) & 1)) {
        center.copy(trial);
        pose.nudge.add(need);
        orient(pose, center, eye);
      }
    }
  }
  pose.scale = scale;

  if (!pose.fitted) {
    pose.shownScale = scale;
    pose.shownCenter.copy(center);
    pose.fitted = true;
  } else {
    pose.shownScale = scale < pose.shownScale ? Math.max(scale, pose.shownScale - 1.6 * step) : Math.min(scale, pose.shownScale + 0.65 * step);
    pose.shownCenter.lerp(center, 1 - Math.exp(-14 * step));
  }
  writeUniforms(fish, pose);
}

// Tries the sheet on the other spine nodes at reduced sizes; on success the
// pose's centre, orientation and scale are left at the clear spot.
function recentre(fish, pose, boxes, nominal, eye) {
  for (const i of RECENTRE_NODES) {
    clampedNode(fish, i, trial).add(pose.nudge);
    orient(pose, trial, eye);
    for (const f of RECENTRE_SCALES) {
      if (!(paperSafety(fish, boxes, trial, f * nominal) & 1)) {
        pose.center.copy(trial);
        pose.scale = f * nominal;
        pose.relocations += 1;
        return true;
      }
    }
  }
  return false;
}

function writeUniforms(fish, pose) {
  fish.mesh?.position?.copy(pose.shownCenter);
  const u = fish.uniforms;
  if (!u) return;
  const s = pose.shownScale;
  u.uPaperCenter?.value.copy(pose.shownCenter);
  u.uPaperRight?.value.copy(pose.right).multiplyScalar(pose.width * (pose.direction < 0 ? -1 : 1) * s);
  u.uPaperUp?.value.copy(pose.up).multiplyScalar(s);
  u.uPaperNormal?.value.copy(pose.normal);
  if (u.uPaperColumns) {
    const value = u.uPaperColumns.value;
    if (value && value !== pose.columns && value.length === pose.columns.length && typeof value.set === 'function') value.set(pose.columns);
    else u.uPaperColumns.value = pose.columns;
  }
}
