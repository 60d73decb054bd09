// How far the sheet stays clear of the decor.
import * as THREE from 'three';
import { boxesInRegion } from '../ecology/box-index.js';
import { LAST } from './common.js';
import { sheetPoint, sheetBox } from './sheet-points.js';
import { triangleMeetsBox } from './triangle-box.js';

const safetyBox = new THREE.Box3();
const triA = new THREE.Vector3();
const triB = new THREE.Vector3();
const triC = new THREE.Vector3();
const triD = new THREE.Vector3();
const nearBoxes = [];
const sheetScratch = [];

// 2: the sheet leaves the bounds; 1: a sheet triangle meets a solid box.
// known: the sheet's box at c and scale (every column) when the caller has it.
export function paperSafety(fish, boxes, c = fish.paper.center, scale = fish.paper.scale, known = null) {
  const pose = fish.paper;
  const box = known ?? sheetBox(fish, pose, c, scale, 1, safetyBox);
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
  if (nearBoxes.length) nearBoxes.length = 0;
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
