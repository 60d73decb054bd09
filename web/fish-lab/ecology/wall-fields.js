// Soft fields of the glass walls and the decor in front of the fish, which
// bend the course round them into the wanted heading.
import { clamp } from '../../lib/math.js';
import { smooth01 } from '../kinematics.js';
import { boxesNearPointKept, found } from './box-index.js';
import { tmp } from './cruise-scratch.js';
import { clampLength, dampVec, EPS, normalizeOr, signOr } from './vectors.js';

const nearScratch = [];

// The six faces of the swim bounds with their inward normals.
const face = (name, axis, sign, nx, ny, nz) => Object.freeze({ face: name, axis, sign, nx, ny, nz });
const FACES = Object.freeze([
  face('minX', 'x', 1, 1, 0, 0),
  face('maxX', 'x', -1, -1, 0, 0),
  face('minY', 'y', 1, 0, 1, 0),
  face('maxY', 'y', -1, 0, -1, 0),
  face('minZ', 'z', 1, 0, 0, 1),
  face('maxZ', 'z', -1, 0, 0, -1),
]);
// The probe's distance inside each face of FACES, in its order.
const wallGaps = new Float64Array(6);
// Records of the nearest surfaces, reused from frame to frame.
const nearest = [];
const AXIS_NAMES = Object.freeze(['x', 'y', 'z']);
// One number per axis direction (and one for a box the probe found no face of).
const slotOf = (axis, sgn) => (axis === undefined ? -1 : 2 * (axis === 'x' ? 0 : axis === 'y' ? 1 : 2) + (sgn > 0 ? 1 : 0));

// What one field push reads besides its surface; refilled per probe, so a
// frame makes no closure.
const field = { fish: null, wantedDir: null, forward: null, sideways: null, key: '', range: 0, force: null };

// The push of one surface at distance d with inward normal n.
function push(d, n, lift) {
  const { fish, wantedDir, forward, sideways, key, range: fieldRange, force } = field;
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
}

// A probe ahead of the head feels the walls and the nearest decor face on
// each side; the capped sum of their fields is added to the course.
export function wallAndDecorFields(step) {
  const { fish, dt, list, st, b, L, hull, sheet, narrowSpan, forward, solo, service, glass, frontArrival, rightArrival, pos, head, key, desired, sideways } =
    step;
  const skipPane = glass ? (rightArrival ? 'maxX' : frontArrival ? 'maxZ' : (service.pane ?? null)) : null;
  const docking = glass;
  const loneSheet = sheet && solo;
  let fieldRange = docking ? clamp(0.5 + 0.5 * L, 0.72, 1.05) : loneSheet ? clamp(0.55 + 0.9 * L, 0.7, 1.48) : 1.48;
  fieldRange = Math.min(fieldRange, Math.max(0.42, 0.24 * narrowSpan));
  const speedNow = Number.isFinite(fish.speed) ? fish.speed : 0;
  const probe = tmp.probe.copy(head).addScaledVector(forward, 0.18 + speedNow * (docking ? 0.22 : 0.42));
  const wantedDir = tmp.wanted.copy(desired);
  const force = tmp.force.set(0, 0, 0);
  if (fish.wallTurn && fish.wallTurn.timer > 0) fish.wallTurn.timer = Math.max(0, fish.wallTurn.timer - dt);
  field.fish = fish;
  field.wantedDir = wantedDir;
  field.forward = forward;
  field.sideways = sideways;
  field.key = key;
  field.range = fieldRange;
  field.force = force;
  // The probe's distance to each face, read by name: a property picked by a
  // string is a slow keyed lookup.
  const walls = wallGaps;
  walls[0] = probe.x - b.minX;
  walls[1] = b.maxX - probe.x;
  walls[2] = probe.y - b.minY;
  walls[3] = b.maxY - probe.y;
  walls[4] = probe.z - b.minZ;
  walls[5] = b.maxZ - probe.z;
  for (let f = 0; f < FACES.length; f++) {
    const { face, nx, ny, nz } = FACES[f];
    if (face === skipPane) continue;
    const d = walls[f];
    if (d >= fieldRange) continue;
    push(Math.max(0, d), tmp.n.set(nx, ny, nz), false);
  }
  // The nearest decor surface per axis direction, in the order first met.
  let slots = 0;
  const reach = fieldRange + Math.max(hull.vertical, hull.lateral);
  const reachSq = reach ** 2;
  const near = boxesNearPointKept(list, probe, reach, reachSq, nearScratch);
  const count = found;
  for (let i = 0; i < count; i++) {
    const box = near[i];
    // Beyond the field range plus the larger margin on every axis: no push.
    const gx = Math.max(box.min.x - probe.x, 0, probe.x - box.max.x);
    const gy = Math.max(box.min.y - probe.y, 0, probe.y - box.max.y);
    const gz = Math.max(box.min.z - probe.z, 0, probe.z - box.max.z);
    if (gx * gx + gy * gy + gz * gz >= reachSq) continue;
    // The probe less its nearest point of the box (as three's clamp gives it).
    const dx = probe.x - Math.max(box.min.x, Math.min(box.max.x, probe.x));
    const dy = probe.y - Math.max(box.min.y, Math.min(box.max.y, probe.y));
    const dz = probe.z - Math.max(box.min.z, Math.min(box.max.z, probe.z));
    const lengthSq = dx * dx + dy * dy + dz * dz;
    let axis;
    let sgn;
    if (lengthSq > EPS) {
      const ax = Math.abs(dx);
      const ay = Math.abs(dy);
      const az = Math.abs(dz);
      axis = ax >= ay && ax >= az ? 'x' : ay >= az ? 'y' : 'z';
      sgn = Math.sign(axis === 'x' ? dx : axis === 'y' ? dy : dz);
    } else {
      // Inside: the face of least penetration.
      let best = Infinity;
      for (let a = 0; a < 3; a++) {
        const name = AXIS_NAMES[a];
        const toMin = probe[name] - box.min[name];
        const toMax = box.max[name] - probe[name];
        if (toMin < best) {
          best = toMin;
          axis = name;
          sgn = -1;
        }
        if (toMax < best) {
          best = toMax;
          axis = name;
          sgn = 1;
        }
      }
    }
    const marginFor = axis === 'y' ? hull.vertical : hull.lateral;
    const d = Math.max(0, Math.sqrt(lengthSq) - marginFor);
    if (d >= fieldRange) continue;
    const slot = slotOf(axis, sgn);
    let k = 0;
    while (k < slots && nearest[k].slot !== slot) k++;
    if (k === slots) {
      if (k === nearest.length) nearest.push({ slot: 0, d: 0, box: null, axis: 'x', sgn: 1 });
      slots++;
    } else if (!(d < nearest[k].d)) continue;
    const e = nearest[k];
    e.slot = slot;
    e.d = d;
    e.box = box;
    e.axis = axis;
    e.sgn = sgn;
  }
  for (let k = 0; k < slots; k++) {
    const { d, box, axis, sgn } = nearest[k];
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
  step.skipPane = skipPane;
  step.wanted = wanted;
}
