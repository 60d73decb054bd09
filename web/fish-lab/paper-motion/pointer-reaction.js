// The pointer reactions: flee a moving cursor, look at a resting one, flinch.
import * as THREE from 'three';
import { startEscape } from '../ecology.js';
import { basisFor } from './camera-basis.js';
import { escaping, clampInside } from './common.js';
import { pointerOffset } from './pointer.js';

const threat = new THREE.Vector3();
const away = new THREE.Vector3();

function clearFlinch(fish) {
  if (fish.flinch) fish.flinch.set(0, 0, 0);
}

// Pointer reaction of one sheet fish, before its step.
export function updatePointer(fish, pointer, camera, time, emitter) {
  const pose = fish.paper;
  if (!pose) return;
  if (camera) pose.camera = camera;
  if (!escaping(fish)) fish.pointerEscape = false;
  if (!pointer?.active) {
    fish.pointerTarget = null;
    pose.near = false;
    clearFlinch(fish);
    return;
  }
  const basis = basisFor(pose, null);
  const hit = pointerOffset(fish, pointer, camera || pose.camera, basis, threat);
  const L = fish.length;
  const offset = hit ? hit.offset : Infinity;
  const wasNear = pose.near;
  const near = offset <= 1.5 * L;
  pose.near = near;
  const sinceMove = time - (Number.isFinite(pointer.moved) ? pointer.moved : -Infinity);
  if (hit) away.subVectors(hit.center, threat);
  else away.set(0, 0, 0);
  const awayLength = away.length();
  if (awayLength > 1e-9) away.divideScalar(awayLength);

  if (!fish.small) {
    if (near && sinceMove < 0.45 && awayLength > 1e-9) fish.flinch?.copy(away).multiplyScalar(1 - offset / (1.5 * L));
    else clearFlinch(fish);
    return;
  }
  clearFlinch(fish);

  if (sinceMove < 3) {
    if (fish.pointerTarget?.curiosity) fish.pointerTarget = null;
    if (near && !wasNear) fleePointer(fish, pose, hit, awayLength, time, emitter);
    return;
  }

  if (pointer.observer === fish) {
    if (pose.curiosityStart < 0) pose.curiosityStart = time;
    if (time - pose.curiosityStart > 3.5) {
      fish.pointerTarget = null;
      pointer.observer = null;
      pose.curiosityStart = -1;
      return;
    }
    if (!escaping(fish) && hit) {
      lookAtPointer(fish, hit, awayLength, basis);
      return;
    }
  }
  if (fish.pointerTarget?.curiosity) fish.pointerTarget = null;
}

function fleePointer(fish, pose, hit, awayLength, time, emitter) {
  if (!escaping(fish)) startEscape(fish, hit.threat, emitter);
  if (!escaping(fish)) return;
  if (awayLength > 1e-9) fish.escapeDir?.copy(away);
  if (pose.firstEscape < 0) pose.firstEscape = time;
  pose.lastEscape = time;
  fish.pointerEscape = true;
  if (fish.wallTurn) {
    fish.wallTurn.side = 0;
    fish.wallTurn.timer = 0;
  }
  if (fish.recovery) fish.recovery.timer = 0;
}

// The observer's target: two lengths off the pointer on its own side, or a
// hold in place while it already stands about there.
function lookAtPointer(fish, hit, awayLength, basis) {
  const L = fish.length;
  let record = fish.pointerTarget;
  if (!record?.curiosity) {
    record = { target: new THREE.Vector3(), curiosity: true, feeding: false, hold: false, active: true };
    fish.pointerTarget = record;
  }
  record.active = true;
  if (hit.offset >= 1.53 * L && hit.offset <= 2.47 * L) {
    record.target.copy(hit.center);
    record.hold = true;
    return;
  }
  record.hold = false;
  if (awayLength <= 1e-9) {
    // Right on the pointer: back off against the way the drawing faces.
    away.copy(basis.right).multiplyScalar(fish.paper.direction < 0 ? 1 : -1);
  }
  record.target.copy(hit.threat).addScaledVector(away, 2 * L);
  const b = fish.bounds;
  if (b) {
    record.target.x = clampInside(record.target.x, b.minX, b.maxX, 0.55 * L);
    record.target.z = clampInside(record.target.z, b.minZ, b.maxZ, 0.55 * L);
    record.target.y = clampInside(record.target.y, b.minY, b.maxY, 0.52 * L);
  }
}
