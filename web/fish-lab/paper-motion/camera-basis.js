// The camera's frame the sheet faces, and turning the sheet into it.
import * as THREE from 'three';
import { finiteVec } from './common.js';

export function emptyBasis() {
  return {
    eye: new THREE.Vector3(0, 0, 10),
    right: new THREE.Vector3(1, 0, 0),
    up: new THREE.Vector3(0, 1, 0),
    forward: new THREE.Vector3(0, 0, -1),
    valid: false,
  };
}

// Reads the eye and axes from the camera's world matrix as it stands.
export function readBasis(camera, out) {
  const e = camera.matrixWorld.elements;
  out.eye.set(e[12], e[13], e[14]);
  out.right.set(e[0], e[1], e[2]).normalize();
  out.up.set(e[4], e[5], e[6]).normalize();
  out.forward.set(-e[8], -e[9], -e[10]).normalize();
  out.valid = finiteVec(out.eye) && out.forward.lengthSq() > 0.5;
  return out;
}

// The camera refreshed last; sheets made without a camera of their own use it.
let frameCamera = null;

// The camera's eye and axes for this frame, written into `out` when given.
export function cameraBasis(camera, out = emptyBasis()) {
  if (!camera) {
    out.valid = false;
    return out;
  }
  camera.updateMatrixWorld?.();
  frameCamera = camera;
  return readBasis(camera, out);
}

export function basisFor(pose, basis) {
  if (basis?.valid) return basis;
  const camera = pose.camera || frameCamera;
  if (camera?.matrixWorld) return readBasis(camera, pose.basis);
  return null;
}

const tmpH = new THREE.Vector3();
export const tmpV = new THREE.Vector3();

// Faces the sheet at centre c: the normal to the eye, the width along the
// screen's horizontal tilted by the pitch and mirrored by the direction.
export function orient(pose, c, basis) {
  const n = pose.normal.subVectors(basis.eye, c);
  if (n.lengthSq() < 1e-12) n.copy(basis.forward).negate();
  n.normalize();
  tmpH.copy(basis.right).addScaledVector(n, -basis.right.dot(n));
  if (tmpH.lengthSq() < 1e-10) tmpH.crossVectors(basis.up, n);
  if (tmpH.lengthSq() < 1e-10) tmpH.set(1, 0, 0);
  tmpH.normalize();
  tmpV.crossVectors(n, tmpH).normalize();
  const s = pose.direction < 0 ? -1 : 1;
  const cp = Math.cos(pose.pitch);
  const sp = Math.sin(pose.pitch) * s;
  pose.right.copy(tmpH).multiplyScalar(cp).addScaledVector(tmpV, sp);
  pose.up.copy(tmpV).multiplyScalar(cp).addScaledVector(tmpH, -sp);
  return pose;
}
