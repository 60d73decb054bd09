// Clearance tests: how far a fish can swim along a direction, and the exact
// test that keeps the visible body inside the bounds and clear of the decor.
import * as THREE from 'three';
import { fishHull, makeRows, ribbonPose } from './body.js';
import { boxesInRegion } from './box-index.js';
import { EPS, X_AXIS, finiteVec, normalizeOr } from './vectors.js';

function boxOverlaps(minA, maxA, box, gx, gy, gz) {
  return (
    minA.x <= box.max.x + gx &&
    maxA.x >= box.min.x - gx &&
    minA.y <= box.max.y + gy &&
    maxA.y >= box.min.y - gy &&
    minA.z <= box.max.z + gz &&
    maxA.z >= box.min.z - gz
  );
}

function insideBounds(min, max, b) {
  return min.x >= b.minX && max.x <= b.maxX && min.y >= b.minY && max.y <= b.maxY && min.z >= b.minZ && max.z <= b.maxZ;
}

// One axis of a slab test: the parameter range [t0, t1] narrowed to where
// the line p + t d lies between lo and hi, or null when it never does.
const slabRange = { t0: 0, t1: 1 };

function narrowSlab(r, p, d, lo, hi) {
  if (Math.abs(d) < 1e-12) return !(p < lo || p > hi);
  let a = (lo - p) / d;
  let b = (hi - p) / d;
  if (a > b) [a, b] = [b, a];
  r.t0 = Math.max(r.t0, a);
  r.t1 = Math.min(r.t1, b);
  return !(r.t0 > r.t1);
}

// Segment p→q against an axis box (slab test).
function segmentHitsBox(p, q, box) {
  const r = slabRange;
  r.t0 = 0;
  r.t1 = 1;
  return (
    narrowSlab(r, p.x, q.x - p.x, box.min.x, box.max.x) &&
    narrowSlab(r, p.y, q.y - p.y, box.min.y, box.max.y) &&
    narrowSlab(r, p.z, q.z - p.z, box.min.z, box.max.z)
  );
}

const grownBox = new THREE.Box3();

function growInto(box, gx, gy, gz) {
  grownBox.min.set(box.min.x - gx, box.min.y - gy, box.min.z - gz);
  grownBox.max.set(box.max.x + gx, box.max.y + gy, box.max.z + gz);
  return grownBox;
}

// The triangle against grownBox: three's separating-axis test of a box and
// a triangle, step for step, without its temporary arrays. The half extents
// and the corners relative to the box centre live in `sat`.
const sat = new Float64Array(12);

function separates(ax, ay, az) {
  const r = sat[0] * Math.abs(ax) + sat[1] * Math.abs(ay) + sat[2] * Math.abs(az);
  const p0 = sat[3] * ax + sat[4] * ay + sat[5] * az;
  const p1 = sat[6] * ax + sat[7] * ay + sat[8] * az;
  const p2 = sat[9] * ax + sat[10] * ay + sat[11] * az;
  return Math.max(-Math.max(p0, p1, p2), Math.min(p0, p1, p2)) > r;
}

function triangleHits(a, b, c) {
  const g = grownBox;
  if (g.max.x < g.min.x || g.max.y < g.min.y || g.max.z < g.min.z) return false;
  const cx = (g.min.x + g.max.x) * 0.5;
  const cy = (g.min.y + g.max.y) * 0.5;
  const cz = (g.min.z + g.max.z) * 0.5;
  sat[0] = g.max.x - cx;
  sat[1] = g.max.y - cy;
  sat[2] = g.max.z - cz;
  const v0x = (sat[3] = a.x - cx);
  const v0y = (sat[4] = a.y - cy);
  const v0z = (sat[5] = a.z - cz);
  const v1x = (sat[6] = b.x - cx);
  const v1y = (sat[7] = b.y - cy);
  const v1z = (sat[8] = b.z - cz);
  const v2x = (sat[9] = c.x - cx);
  const v2y = (sat[10] = c.y - cy);
  const v2z = (sat[11] = c.z - cz);
  const f0x = v1x - v0x;
  const f0y = v1y - v0y;
  const f0z = v1z - v0z;
  const f1x = v2x - v1x;
  const f1y = v2y - v1y;
  const f1z = v2z - v1z;
  const f2x = v0x - v2x;
  const f2y = v0y - v2y;
  const f2z = v0z - v2z;
  if (
    separates(0, -f0z, f0y) ||
    separates(0, -f1z, f1y) ||
    separates(0, -f2z, f2y) ||
    separates(f0z, 0, -f0x) ||
    separates(f1z, 0, -f1x) ||
    separates(f2z, 0, -f2x) ||
    separates(-f0y, f0x, 0) ||
    separates(-f1y, f1x, 0) ||
    separates(-f2y, f2x, 0)
  )
    return false;
  if (separates(1, 0, 0) || separates(0, 1, 0) || separates(0, 0, 1)) return false;
  return !separates(f0y * f1z - f0z * f1y, f0z * f1x - f0x * f1z, f0x * f1y - f0y * f1x);
}

const freeScratch = [];

// Clearance from p along the unit direction d: the horizon, the side walls in
// x and z moved in by the pad (skipPane 'minX' | 'maxX' | 'minZ' | 'maxZ' is
// left out) and every box grown by the pad.
export function freeDistance(bounds, boxes, p, d, horizon, pad, skipPane = null) {
  let best = horizon;
  if (d.x > 1e-9 && skipPane !== 'maxX') best = Math.min(best, Math.max(0, (bounds.maxX - pad - p.x) / d.x));
  else if (d.x < -1e-9 && skipPane !== 'minX') best = Math.min(best, Math.max(0, (bounds.minX + pad - p.x) / d.x));
  if (d.z > 1e-9 && skipPane !== 'maxZ') best = Math.min(best, Math.max(0, (bounds.maxZ - pad - p.z) / d.z));
  else if (d.z < -1e-9 && skipPane !== 'minZ') best = Math.min(best, Math.max(0, (bounds.minZ + pad - p.z) / d.z));
  const reach = horizon + 2 * pad;
  const near = boxesInRegion(boxes, p.x - reach, p.y - reach, p.z - reach, p.x + reach, p.y + reach, p.z + reach, freeScratch);
  for (let i = 0; i < near.length; i++) {
    const box = near[i];
    const g = growInto(box, pad, pad, pad);
    const dx = Math.max(g.min.x - p.x, 0, p.x - g.max.x);
    const dy = Math.max(g.min.y - p.y, 0, p.y - g.max.y);
    const dz = Math.max(g.min.z - p.z, 0, p.z - g.max.z);
    const gap = Math.sqrt(dx * dx + dy * dy + dz * dz);
    if (gap > horizon + pad) continue;
    if (gap === 0) {
      const cx = (g.min.x + g.max.x) / 2 - p.x;
      const cy = (g.min.y + g.max.y) / 2 - p.y;
      const cz = (g.min.z + g.max.z) / 2 - p.z;
      if (cx * d.x + cy * d.y + cz * d.z > 0) return 0;
      continue;
    }
    const hit = rayEntry(p, d, g);
    if (hit !== null) best = Math.min(best, hit);
  }
  return Math.max(0, best);
}

// Distance along the ray to where it enters the box, or null.
function rayEntry(p, d, box) {
  const r = slabRange;
  r.t0 = 0;
  r.t1 = Infinity;
  const hit = narrowSlab(r, p.x, d.x, box.min.x, box.max.x) && narrowSlab(r, p.y, d.y, box.min.y, box.max.y) && narrowSlab(r, p.z, d.z, box.min.z, box.max.z);
  return hit ? r.t0 : null;
}

const hiding = (fish) => fish.decorTask?.kind === 'HIDE' || fish.navTarget?.kind === 'HIDE';

const qMin = new THREE.Vector3();
const qMax = new THREE.Vector3();
const nose = new THREE.Vector3();
const ribbonCache = new WeakMap();
const quickScratch = [];
const exactScratch = [];

// True when the animated body lies inside the bounds and clear of every box.
export function poseIsSafe(fish, boxes, margin = true) {
  const hide = hiding(fish);
  const hull = fishHull(fish);
  const lateral = margin ? (hide ? 0.035 : hull.lateral) : 0.004;
  const vertical = margin ? (hide ? 0.025 : 0.1) : 0.004;
  const b = fish.bounds;
  const list = boxes ?? [];
  for (const n of fish.nodes) if (!finiteVec(n)) return false;

  // Quick accept: the spine's box grown by everything the body can add.
  const L = fish.length;
  const thrust = Number.isFinite(fish.visualThrust) ? fish.visualThrust : (fish.thrust ?? 0);
  const impulse = Number.isFinite(fish.impulse) ? fish.impulse : 0;
  const flutter = fish.preset?.finFlutter ?? 0;
  const grow = hull.halfHeight + 0.07 * L * (0.8 + 0.65 * thrust + 3.4 * impulse) + 0.85 * flutter * L * (0.65 + thrust) + 0.126 * fish.segLength + 0.08;
  qMin.set(Infinity, Infinity, Infinity);
  qMax.set(-Infinity, -Infinity, -Infinity);
  for (const n of fish.nodes) {
    qMin.min(n);
    qMax.max(n);
  }
  qMin.subScalar(grow);
  qMax.addScalar(grow);
  // A quick box inside the bounds that meets no box: clear. Anything else
  // goes straight to the exact test (a segment check in between cost more
  // than it saved, with the plain boxes and with the scape).
  if (insideBounds(qMin, qMax, b)) {
    const near = boxesInRegion(
      list,
      qMin.x - lateral,
      qMin.y - vertical,
      qMin.z - lateral,
      qMax.x + lateral,
      qMax.y + vertical,
      qMax.z + lateral,
      quickScratch,
    );
    let touched = false;
    for (let i = 0; i < near.length && !touched; i++) touched = boxOverlaps(qMin, qMax, near[i], lateral, vertical, lateral);
    if (!touched) return true;
  }

  let kept = ribbonCache.get(fish);
  if (!kept) ribbonCache.set(fish, (kept = makeRows()));
  return exactTest(fish, kept, list, lateral, vertical);
}

// The snout point the exact test joins to the first row, in `nose`.
function noseOf(fish) {
  nose.copy(fish.forward);
  if (!(nose.lengthSq() > EPS) || !finiteVec(nose)) nose.subVectors(fish.nodes[0], fish.nodes[1]);
  return normalizeOr(nose, X_AXIS).multiplyScalar(0.08).add(fish.nodes[0]);
}

// The exact test on the rows and the snout.
export function exactTest(fish, kept, list, lateral, vertical) {
  const b = fish.bounds;
  // A row out of the bounds settles it before the rest are worked out.
  const rows = ribbonPose(fish, kept, b);
  if (!rows) return false;
  noseOf(fish);
  qMin.copy(nose);
  qMax.copy(nose);
  for (let r = 0; r < rows.length; r++) {
    const row = rows[r];
    if (!finiteVec(row.center) || !finiteVec(row.top) || !finiteVec(row.bottom)) return false;
    qMin.min(row.center).min(row.top).min(row.bottom);
    qMax.max(row.center).max(row.top).max(row.bottom);
  }
  if (!insideBounds(qMin, qMax, b)) return false;
  let spans = null;
  const near = boxesInRegion(list, qMin.x - lateral, qMin.y - vertical, qMin.z - lateral, qMax.x + lateral, qMax.y + vertical, qMax.z + lateral, exactScratch);
  for (let i = 0; i < near.length; i++) {
    const box = near[i];
    if (!boxOverlaps(qMin, qMax, box, lateral, vertical, lateral)) continue;
    const g = growInto(box, lateral, vertical, lateral);
    if (segmentHitsBox(nose, rows[0].center, g)) return false;
    spans ??= pairSpans(rows);
    for (let r = 0, o = 0; r + 1 < rows.length; r++, o += 6) {
      // A row pair whose box misses the grown box cannot touch it.
      if (
        spans[o] > g.max.x ||
        spans[o + 1] < g.min.x ||
        spans[o + 2] > g.max.y ||
        spans[o + 3] < g.min.y ||
        spans[o + 4] > g.max.z ||
        spans[o + 5] < g.min.z
      ) {
        continue;
      }
      const a = rows[r];
      const c = rows[r + 1];
      if (
        triangleHits(a.top, c.top, a.center) ||
        triangleHits(a.center, c.top, c.center) ||
        triangleHits(a.center, c.center, a.bottom) ||
        triangleHits(a.bottom, c.center, c.bottom)
      )
        return false;
    }
  }
  return true;
}

let spanScratch = new Float64Array(6 * 64);

// The box of each pair of neighbouring rows: min x, max x, min y, … .
function pairSpans(rows) {
  const need = 6 * (rows.length - 1);
  if (spanScratch.length < need) spanScratch = new Float64Array(need);
  const s = spanScratch;
  for (let r = 0, o = 0; r + 1 < rows.length; r++, o += 6) {
    const a = rows[r];
    const c = rows[r + 1];
    s[o] = Math.min(a.top.x, a.center.x, a.bottom.x, c.top.x, c.center.x, c.bottom.x);
    s[o + 1] = Math.max(a.top.x, a.center.x, a.bottom.x, c.top.x, c.center.x, c.bottom.x);
    s[o + 2] = Math.min(a.top.y, a.center.y, a.bottom.y, c.top.y, c.center.y, c.bottom.y);
    s[o + 3] = Math.max(a.top.y, a.center.y, a.bottom.y, c.top.y, c.center.y, c.bottom.y);
    s[o + 4] = Math.min(a.top.z, a.center.z, a.bottom.z, c.top.z, c.center.z, c.bottom.z);
    s[o + 5] = Math.max(a.top.z, a.center.z, a.bottom.z, c.top.z, c.center.z, c.bottom.z);
  }
  return s;
}
