// The fish's body as the steering measures it: its centre, hull and spacing,
// a stable hash of its ids, and the rows of the drawn body (ribbonPose).
import * as THREE from 'three';
import { clamp } from '../../lib/math.js';
import { PAPER_COLUMNS } from '../fish-vertex.js';
import { smooth01 } from '../kinematics.js';
import { EPS } from './vectors.js';

// FNV-1a over the UTF-16 code units, then an integer finaliser.
export function hash01(value, salt = 0) {
  const text = String(value);
  let h = (2166136261 ^ salt) >>> 0;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  h ^= h >>> 16;
  h = Math.imul(h, 0x7feb352d) >>> 0;
  h ^= h >>> 15;
  h = Math.imul(h, 0x846ca68b) >>> 0;
  h ^= h >>> 16;
  return (h >>> 0) / 4294967296;
}

export function fishCenter(fish) {
  return fish.center ?? fish.nodes[4];
}

export function spacing(a, b) {
  return (0.9 * (a.length + b.length)) / 2;
}

export function fishHull(fish) {
  const halfHeight = 0.5 * fish.length * fish.aspect;
  return {
    halfHeight,
    lateral: clamp(0.18 * fish.length + 0.1, 0.18, 0.32),
    vertical: Math.max(0.18, halfHeight + 0.1),
  };
}

export function waveEnvelope(s) {
  return 0.08 + 0.28 * s + 0.64 * s * s;
}

// One row per vertex column of the drawn strip.
export const RIBBON_ROWS = PAPER_COLUMNS;

const crP = [new THREE.Vector3(), new THREE.Vector3(), new THREE.Vector3(), new THREE.Vector3()];
const crTan = new THREE.Vector3();
const crUp = new THREE.Vector3();
const crSide = new THREE.Vector3();

function spinePoint(nodes, i, out) {
  if (i < 0) return out.copy(nodes[0]).multiplyScalar(2).sub(nodes[1]);
  const last = nodes.length - 1;
  if (i > last)
    return out
      .copy(nodes[last])
      .multiplyScalar(2)
      .sub(nodes[last - 1]);
  return out.copy(nodes[i]);
}

function makeRows() {
  return Array.from({ length: RIBBON_ROWS }, () => ({
    center: new THREE.Vector3(),
    top: new THREE.Vector3(),
    bottom: new THREE.Vector3(),
  }));
}

// The 49 rows of the body as the spine vertex program draws it: the
// Catmull–Rom spine, the sheet wave along up and the fin flutter along the
// side normal. `out` may be a previous result to reuse.
export function ribbonPose(fish, out = makeRows()) {
  const nodes = fish.nodes;
  const L = fish.length;
  const halfHeight = 0.5 * fish.length * fish.aspect;
  const bodyHeight = Math.max(1e-4, fish.length * fish.aspect);
  const thrust = Number.isFinite(fish.visualThrust) ? fish.visualThrust : (fish.thrust ?? 0);
  const impulse = Number.isFinite(fish.impulse) ? fish.impulse : 0;
  const basePhase = Number.isFinite(fish.visualPhase) ? fish.visualPhase : (fish.tailPhase ?? 0);
  const waveNumber = fish.preset?.waveNumber ?? 0;
  const flutterGain = fish.preset?.finFlutter ?? 0;
  const segments = nodes.length - 1;
  for (let r = 0; r < RIBBON_ROWS; r++) {
    const t = r / (RIBBON_ROWS - 1);
    const u = t * segments;
    const i = Math.min(Math.floor(u), segments - 1);
    const f = u - i;
    const [p0, p1, p2, p3] = crP;
    spinePoint(nodes, i - 1, p0);
    spinePoint(nodes, i, p1);
    spinePoint(nodes, i + 1, p2);
    spinePoint(nodes, i + 2, p3);
    const f2 = f * f;
    const f3 = f2 * f;
    const row = out[r];
    const c = row.center;
    // 0.5 × (2p1 + (−p0 + p2) f + (2p0 − 5p1 + 4p2 − p3) f² + (−p0 + 3p1 − 3p2 + p3) f³)
    c.set(0, 0, 0)
      .addScaledVector(p0, 0.5 * (-f + 2 * f2 - f3))
      .addScaledVector(p1, 0.5 * (2 - 5 * f2 + 3 * f3))
      .addScaledVector(p2, 0.5 * (f + 4 * f2 - 3 * f3))
      .addScaledVector(p3, 0.5 * (-f2 + f3));
    crTan
      .set(0, 0, 0)
      .addScaledVector(p0, 0.5 * (-1 + 4 * f - 3 * f2))
      .addScaledVector(p1, 0.5 * (-10 * f + 9 * f2))
      .addScaledVector(p2, 0.5 * (1 + 8 * f - 9 * f2))
      .addScaledVector(p3, 0.5 * (-2 * f + 3 * f2));
    if (crTan.lengthSq() < EPS) crTan.subVectors(p1, p2);
    if (crTan.lengthSq() < EPS) crTan.set(-1, 0, 0);
    crTan.normalize();
    const ups = fish.ups;
    if (ups && ups[i] && ups[i + 1]) crUp.copy(ups[i]).lerp(ups[i + 1], f);
    else crUp.set(0, 1, 0);
    crUp.addScaledVector(crTan, -crUp.dot(crTan));
    if (crUp.lengthSq() < EPS) crUp.set(0, 1, 0);
    crUp.normalize();
    crSide.crossVectors(crTan, crUp);
    if (crSide.lengthSq() < EPS) crSide.set(0, 0, 1);
    crSide.normalize();

    const phase = basePhase - waveNumber * t;
    const waveY = L * 0.07 * waveEnvelope(t) * Math.sin(phase - 1.05) * (0.8 + 0.65 * thrust + 3.4 * impulse);
    c.addScaledVector(crUp, waveY);
    const fin = flutterGain * smoothRange(0.5, 0.98, t) * L * (0.65 + thrust);
    // Relative y runs −0.5 (belly) .. 0.5 (back) of the body height.
    for (const [edge, y] of [
      [row.top, halfHeight],
      [row.bottom, -halfHeight],
    ]) {
      const rel = y / bodyHeight;
      const flutter = Math.sin(phase + 2 * rel) * fin * (0.35 + rel);
      edge.copy(c).addScaledVector(crUp, y).addScaledVector(crSide, flutter);
    }
  }
  return out;
}

function smoothRange(e0, e1, x) {
  return smooth01((x - e0) / (e1 - e0));
}
