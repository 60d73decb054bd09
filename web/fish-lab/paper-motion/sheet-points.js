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

const corner = new THREE.Vector3();

export function sheetBox(fish, pose, c, scale, stride, box) {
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
