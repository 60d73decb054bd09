// Where a point of the drawing is on a swimming fish's sheet: the anchor
// (u, v) of the art (head on the right, v downwards) on the shown sheet.
import * as THREE from 'three';
import { PAPER_COLUMNS } from '../fish-vertex.js';
import { paperPoint } from '../paper-motion.js';

const LAST = PAPER_COLUMNS - 1;
const next = new THREE.Vector3();

export function sheetPoint(fish, u, v, out) {
  const j = Math.min(LAST, Math.max(0, (1 - u) * LAST));
  const j0 = Math.floor(j);
  const y = (0.5 - v) * fish.length * fish.aspect;
  paperPoint(fish, j0, y, out);
  if (j0 < LAST) out.lerp(paperPoint(fish, j0 + 1, y, next), j - j0);
  return out;
}

// The sheet's centre as shown.
export function sheetCentre(fish, out) {
  return fish.paper ? out.copy(fish.paper.shownCenter) : out.copy(fish.nodes[4]);
}

// frame.back: unit direction from head to tail along the sheet; frame.normal:
// the sheet's normal.
export function sheetFrame(fish, frame) {
  const pose = fish.paper;
  if (pose) {
    frame.back.copy(pose.right).multiplyScalar(pose.direction < 0 ? 1 : -1);
    frame.normal.copy(pose.normal);
  } else {
    frame.back.copy(fish.forward).negate();
    frame.normal.set(0, 0, 1);
  }
  return frame;
}
