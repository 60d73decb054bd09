// The last resort of the fit, the sheet tried on the other spine nodes,
// and the fitted sheet written to its uniforms.
import * as THREE from 'three';
import { orient } from './camera-basis.js';
import { nodeOf, clampInside } from './common.js';
import { paperSafety } from './safety.js';

const RECENTRE_NODES = Object.freeze([3, 5, 2, 6, 1, 7, 0, 8]);
const RECENTRE_SCALES = Object.freeze([0.76, 0.56, 0.36]);

export const trial = new THREE.Vector3();

export function clampedNode(fish, i, out) {
  out.copy(nodeOf(fish, i));
  const b = fish.bounds;
  if (b) {
    const m = 0.028;
    out.set(clampInside(out.x, b.minX, b.maxX, m), clampInside(out.y, b.minY, b.maxY, m), clampInside(out.z, b.minZ, b.maxZ, m));
  }
  return out;
}

// Tries the sheet on the other spine nodes at reduced sizes; on success the
// pose's centre, orientation and scale are left at the clear spot.
export function recentre(fish, pose, boxes, nominal, eye) {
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

export function writeUniforms(fish, pose) {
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
