// Points and the box of the sheet as it is drawn.
import * as THREE from 'three';
import { clamp } from '../../lib/math.js';
import { LAST, nodeOf } from './common.js';

// The world point of column j at body offset y for a sheet at centre c and
// size `scale` (animated: with the beat; else the rest column).
export function sheetPoint(fish, pose, c, scale, j, y, animated, out) {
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

// Grows the bounds in `ext` (min x, y, z, max x, y, z) by the top and the
// bottom of animated column k: sheetPoint's sums, term for term, without
// the vector calls.
function expandColumn(ext, pose, c, scale, k, half, sign) {
  const sx = pose.columns[2 * k] * pose.width * sign * scale;
  const dy = pose.columns[2 * k + 1];
  const r = pose.right;
  const u = pose.up;
  const bx = c.x + r.x * sx;
  const by = c.y + r.y * sx;
  const bz = c.z + r.z * sx;
  const top = (half + dy) * scale;
  const bottom = (-half + dy) * scale;
  const tx = bx + u.x * top;
  const ty = by + u.y * top;
  const tz = bz + u.z * top;
  const ux = bx + u.x * bottom;
  const uy = by + u.y * bottom;
  const uz = bz + u.z * bottom;
  ext[0] = Math.min(ext[0], tx, ux);
  ext[1] = Math.min(ext[1], ty, uy);
  ext[2] = Math.min(ext[2], tz, uz);
  ext[3] = Math.max(ext[3], tx, ux);
  ext[4] = Math.max(ext[4], ty, uy);
  ext[5] = Math.max(ext[5], tz, uz);
}

const ext = new Float64Array(6);

// The box of the animated sheet's column tops and bottoms, every
// `stride`-th column and the last.
export function sheetBox(fish, pose, c, scale, stride, box) {
  const half = 0.5 * fish.bodyHeight;
  const sign = pose.direction < 0 ? -1 : 1;
  ext.fill(Infinity, 0, 3);
  ext.fill(-Infinity, 3, 6);
  for (let j = 0; j <= LAST; j += stride) expandColumn(ext, pose, c, scale, j, half, sign);
  if (stride > 1 && LAST % stride) expandColumn(ext, pose, c, scale, LAST, half, sign);
  box.min.set(ext[0], ext[1], ext[2]);
  box.max.set(ext[3], ext[4], ext[5]);
  return box;
}
