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

// The box of the animated sheet's column tops and bottoms, every
// `stride`-th column and the last: sheetPoint's sums, term for term, without
// the vector calls.
export function sheetBox(fish, pose, c, scale, stride, box) {
  const half = 0.5 * fish.bodyHeight;
  const sign = pose.direction < 0 ? -1 : 1;
  const cols = pose.columns;
  const width = pose.width;
  const { x: cx, y: cy, z: cz } = c;
  const { x: rx, y: ry, z: rz } = pose.right;
  const { x: ux, y: uy, z: uz } = pose.up;
  let x0 = Infinity;
  let y0 = Infinity;
  let z0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  let z1 = -Infinity;
  // Past the end, the last column once more when the stride stepped over it.
  const closing = stride > 1 && LAST % stride !== 0;
  for (let j = 0; j <= LAST || (closing && j - stride < LAST); j += stride) {
    const k = Math.min(j, LAST);
    const sx = cols[2 * k] * width * sign * scale;
    const dy = cols[2 * k + 1];
    const bx = cx + rx * sx;
    const by = cy + ry * sx;
    const bz = cz + rz * sx;
    const top = (half + dy) * scale;
    const bottom = (-half + dy) * scale;
    const tx = bx + ux * top;
    const ty = by + uy * top;
    const tz = bz + uz * top;
    const lx = bx + ux * bottom;
    const ly = by + uy * bottom;
    const lz = bz + uz * bottom;
    x0 = Math.min(x0, tx, lx);
    y0 = Math.min(y0, ty, ly);
    z0 = Math.min(z0, tz, lz);
    x1 = Math.max(x1, tx, lx);
    y1 = Math.max(y1, ty, ly);
    z1 = Math.max(z1, tz, lz);
  }
  box.min.set(x0, y0, z0);
  box.max.set(x1, y1, z1);
  return box;
}
