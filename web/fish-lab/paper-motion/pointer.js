// Where the pointer is for a fish, and the one fish that comes to look.
import * as THREE from 'three';
import { readBasis, basisFor, tmpV } from './camera-basis.js';
import { finiteVec, escaping, nodeOf } from './common.js';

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
