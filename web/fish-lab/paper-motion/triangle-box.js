// Whether a triangle meets a box (separating axes).
import * as THREE from 'three';

const boxCenter = new THREE.Vector3();
const boxHalf = new THREE.Vector3();
const v0 = new THREE.Vector3();
const v1 = new THREE.Vector3();
const v2 = new THREE.Vector3();
const e0 = new THREE.Vector3();
const e1 = new THREE.Vector3();
const e2 = new THREE.Vector3();
const axis = new THREE.Vector3();
const UNIT = [new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, 1, 0), new THREE.Vector3(0, 0, 1)];

function separatedOn(ax) {
  if (ax.lengthSq() < 1e-14) return false;
  const p0 = v0.dot(ax);
  const p1 = v1.dot(ax);
  const p2 = v2.dot(ax);
  const r = boxHalf.x * Math.abs(ax.x) + boxHalf.y * Math.abs(ax.y) + boxHalf.z * Math.abs(ax.z);
  return Math.min(p0, p1, p2) > r || Math.max(p0, p1, p2) < -r;
}

// Separating-axis test of a triangle against an axis-aligned box.
export function triangleMeetsBox(a, b, c, box) {
  boxCenter.addVectors(box.min, box.max).multiplyScalar(0.5);
  boxHalf.subVectors(box.max, box.min).multiplyScalar(0.5);
  v0.subVectors(a, boxCenter);
  v1.subVectors(b, boxCenter);
  v2.subVectors(c, boxCenter);
  e0.subVectors(v1, v0);
  e1.subVectors(v2, v1);
  e2.subVectors(v0, v2);
  for (let i = 0; i < 3; i++) {
    const u = UNIT[i];
    if (separatedOn(axis.crossVectors(u, e0)) || separatedOn(axis.crossVectors(u, e1)) || separatedOn(axis.crossVectors(u, e2))) return false;
  }
  if (separatedOn(UNIT[0]) || separatedOn(UNIT[1]) || separatedOn(UNIT[2])) return false;
  return !separatedOn(axis.crossVectors(e0, e1));
}
