// The escape (C-start): a short dash away from a threat. Starting one sets
// the steering state the cruise reads; the cruise's gait ends it.
import * as THREE from 'three';
import { finiteVec } from './vectors.js';

export const ESCAPE_DURATION = 0.56;

// The length of the fish's current (or next) escape.
export function escapeDuration(fish) {
  return fish.escapeDuration || ESCAPE_DURATION;
}

const side = new THREE.Vector3();
const dir = new THREE.Vector3();

// emitter: emitBubbles(position, count, spread), or an object carrying it.
function emitterOf(emitter) {
  if (typeof emitter === 'function') return emitter;
  if (emitter && typeof emitter.emitBubbles === 'function') return emitter.emitBubbles.bind(emitter);
  return null;
}

// Starts an escape away from `threat` (a point, or null for a random dash).
// Returns false when the previous escape is still mostly running.
export function startEscape(fish, threat, emitter) {
  const duration = escapeDuration(fish);
  if (fish.escapeTimer > 0.55 * duration) return false;
  const rng = typeof fish.rng === 'function' ? fish.rng : Math.random;
  const fwd = fish.forward;
  // Horizontal side of the heading; +x when the fish points straight up or down.
  side.set(-fwd.z, 0, fwd.x);
  if (side.lengthSq() < 1e-10) side.set(0, 0, 1);
  side.normalize();

  let sideSign;
  if (finiteVec(threat)) {
    dir.subVectors(fish.head, threat);
    if (dir.lengthSq() < 1e-10) dir.copy(fwd).negate();
    sideSign = dir.dot(side) >= 0 ? 1 : -1;
  } else {
    sideSign = rng() < 0.5 ? -1 : 1;
    dir
      .copy(fwd)
      .multiplyScalar(-0.65)
      .addScaledVector(side, 0.85 * sideSign);
  }
  if (fish.sideCruise !== false) {
    // Side-cruising fish keep the dash along x so the sheet stays broadside.
    const sx = Math.abs(dir.x) > 1e-6 ? Math.sign(dir.x) : -(fish.cruiseSign || 1);
    dir.x = sx;
    dir.z *= 0.15;
    fish.cruiseSign = sx;
  }
  dir.y *= 0.35;
  if (!finiteVec(dir) || dir.lengthSq() < 1e-10) dir.copy(fwd).negate();
  if (dir.lengthSq() < 1e-10) dir.set(-(fish.cruiseSign || 1), 0, 0);
  dir.normalize();

  fish.escapeDir.copy(dir);
  fish.escapeSide = sideSign;
  fish.escapeDuration = duration;
  fish.escapeTimer = duration;
  fish.state = 'C_START';
  if (fish.counters) fish.counters.startles += 1;
  if (fish.forcedTurn) fish.forcedTurn.timer = 0;

  const emit = emitterOf(emitter);
  if (emit && fish.nodes?.length >= 9) {
    emit(fish.nodes[6], 4, 0.14 * fish.length);
    emit(fish.nodes[8], 5, 0.18 * fish.length);
  }
  return true;
}
