// Small vector helpers and guards shared by the steering parts.
import * as THREE from 'three';

export const TAU = Math.PI * 2;
export const EPS = 1e-10;
export const Y_AXIS = new THREE.Vector3(0, 1, 0);
// Read only: the fall-back heading of the normalisations below.
export const X_AXIS = new THREE.Vector3(1, 0, 0);

export const usable = (dt) => Number.isFinite(dt) && dt > 0;
export const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);
export const signOr = (x, fallback) => (x > 0 ? 1 : x < 0 ? -1 : fallback);

// Exponential smoothing of a vector towards a target (frame-rate independent).
export function dampVec(v, target, rate, dt) {
  v.lerp(target, 1 - Math.exp(-rate * dt));
  return v;
}

export function clampLength(v, max) {
  const l = v.length();
  if (l > max && l > 0) v.multiplyScalar(max / l);
  return v;
}

// Normalises in place; a zero or broken vector takes the fallback instead.
export function normalizeOr(v, fallback) {
  const l2 = v.lengthSq();
  if (l2 > EPS && Number.isFinite(l2)) return v.multiplyScalar(1 / Math.sqrt(l2));
  return v.copy(fallback);
}

// Heading of yaw and pitch (yaw 0 swims along +x, positive yaw turns to −z).
export function headingOf(yaw, pitch, out) {
  return out.set(Math.cos(pitch) * Math.cos(yaw), Math.sin(pitch), -Math.cos(pitch) * Math.sin(yaw));
}
