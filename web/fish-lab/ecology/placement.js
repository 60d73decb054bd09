// Placement of new fish: a spiral search around where the fish is, then
// random spots, for a pose that is safe and clear of the neighbours.
import * as THREE from 'three';
import { lerp } from '../../lib/math.js';
import { fishCenter, spacing } from './body.js';
import { poseIsSafe } from './clearance.js';
import { X_AXIS, finiteVec, normalizeOr } from './vectors.js';

export const PLACE_SPIRAL = 175;
export const PLACE_SEARCH = 420;
export const PLACE_POSE_ONLY = 140;
const GOLDEN_ANGLE = 2.3999632297;

function layStraight(fish, position, direction) {
  if (typeof fish.resetSpineAt === 'function') {
    fish.resetSpineAt(position, direction);
    return;
  }
  fish.nodes[0].copy(position);
  for (let i = 1; i < fish.nodes.length; i++) fish.nodes[i].copy(fish.nodes[i - 1]).addScaledVector(direction, -fish.segLength);
}

function farFromAll(fish, neighbours) {
  const c = fishCenter(fish);
  for (const n of neighbours ?? []) {
    if (n === fish || n.fish === fish) continue;
    if (c.distanceTo(fishCenter(n)) <= spacing(fish, n)) return false;
  }
  return true;
}

const placeDir = new THREE.Vector3();
const placeHome = new THREE.Vector3();
const placeCand = new THREE.Vector3();

// Finds a safe place clear of the neighbours; otherwise the fish stays at
// the last candidate tried. At most 560 candidates.
export function placeFish(fish, neighbours, boxes) {
  if (poseIsSafe(fish, boxes) && farFromAll(fish, neighbours)) return true;
  const b = fish.bounds;
  const L = fish.length;
  const rng = typeof fish.rng === 'function' ? fish.rng : Math.random;
  const padH = Math.min(0.9, L + 0.03);
  const padV = L * fish.aspect * 0.52 + 0.03;
  const lo = new THREE.Vector3(b.minX + padH, b.minY + padV, b.minZ + padH);
  const hi = new THREE.Vector3(b.maxX - padH, b.maxY - padV, b.maxZ - padH);
  // A box too small for the pads collapses onto its middle.
  for (const axis of ['x', 'y', 'z']) {
    if (lo[axis] > hi[axis]) lo[axis] = hi[axis] = (lo[axis] + hi[axis]) / 2;
  }
  normalizeOr(placeDir.copy(fish.forward), X_AXIS);
  placeHome.copy(fish.head);
  if (!finiteVec(placeHome)) placeHome.addVectors(lo, hi).multiplyScalar(0.5);
  const randomCandidate = () => placeCand.set(lerp(lo.x, hi.x, rng()), lerp(lo.y, hi.y, rng()), lerp(lo.z, hi.z, rng()));
  const tryAt = (p, needRoom) => {
    p.clamp(lo, hi);
    layStraight(fish, p, placeDir);
    return poseIsSafe(fish, boxes) && (!needRoom || farFromAll(fish, neighbours));
  };
  for (let i = 0; i < PLACE_SEARCH; i++) {
    if (i < PLACE_SPIRAL) {
      const angle = GOLDEN_ANGLE * i;
      const radius = 0.11 * Math.sqrt(i + 1);
      placeCand.set(placeHome.x + radius * Math.cos(angle), placeHome.y + Math.sin(1.31 * i) * 0.46 * radius, placeHome.z + radius * Math.sin(angle));
    } else randomCandidate();
    if (tryAt(placeCand, true)) return true;
  }
  for (let i = 0; i < PLACE_POSE_ONLY; i++) {
    if (tryAt(randomCandidate(), false)) return true;
  }
  return false;
}

// The cells fish may not cut: detail cells, else the box; foliage without
// cells is open water.
export function solidBoxes(obstacles) {
  const out = [];
  for (const o of obstacles ?? []) {
    if (!o) continue;
    if (Array.isArray(o.detail) && o.detail.length > 0) out.push(...o.detail);
    else if (!o.foliage && o.box) out.push(o.box);
  }
  return out;
}
