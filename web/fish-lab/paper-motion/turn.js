// Reversing on screen: when the sheet turns and how far it has turned.
import * as THREE from 'three';
import { clamp } from '../../lib/math.js';
import { basisFor } from './camera-basis.js';
import { usable, finiteVec, escaping, nodeOf } from './common.js';

const eyeToFish = new THREE.Vector3();

function turnTiming(fish) {
  const cruiser = fish.archetype === 'cruiser_large';
  let hold = fish.small ? 0.18 : cruiser ? 0.45 : 0.3;
  let gap = fish.small ? 0.8 : cruiser ? 2.5 : 1.5;
  const b = fish.bounds;
  if (b && Math.min(b.maxX - b.minX, b.maxZ - b.minZ) < 5.5) {
    hold *= 1.35;
    gap *= 1.35;
  }
  return { hold, gap, exponent: cruiser ? 1.4 : 0.35 };
}

// Sheet turn for this frame: advances a running turn, starts one when the
// fish has reversed on screen for long enough, and returns the slow-down.
export function prepareTurn(fish, dt) {
  const pose = fish.paper;
  if (!pose) return 1;
  const basis = basisFor(pose, null);
  const timing = turnTiming(fish);
  let wanted = 0;
  if (basis && finiteVec(fish.velocity)) {
    const v = fish.velocity;
    eyeToFish.subVectors(nodeOf(fish, 4), basis.eye);
    const depth = Math.max(0.1, eyeToFish.dot(basis.forward));
    const vx = v.dot(basis.right) - (eyeToFish.dot(basis.right) * v.dot(basis.forward)) / depth;
    if (Math.abs(vx) > 0.13 * fish.length) wanted = Math.sign(vx);
    if (pose.direction === 0) {
      const facing = Math.sign(fish.forward?.dot(basis.right) || 0);
      pose.direction = wanted || facing || 1;
    }
  } else if (pose.direction === 0) {
    pose.direction = 1;
  }
  if (!usable(dt)) return turnFactor(pose, timing);

  if (pose.turnTime >= 0) {
    const half = pose.turnDuration / 2;
    const before = pose.turnTime;
    pose.turnTime += dt;
    if (before < half && pose.turnTime >= half) {
      pose.direction = pose.targetDirection;
      pose.mirrored = !pose.mirrored;
      pose.counters.switches += 1;
    }
    if (pose.turnTime >= pose.turnDuration) {
      pose.turnTime = -1;
      pose.counters.ends += 1;
      pose.kick = Math.min(0.6, 1 / Math.max(1e-3, pose.frequency));
    }
  }

  pose.sinceTurn += dt;
  if (wanted !== 0 && wanted !== pose.direction) pose.wantedTime += dt;
  else pose.wantedTime = 0;
  const ready = escaping(fish) || (pose.wantedTime >= timing.hold && pose.sinceTurn >= timing.gap);
  if (pose.turnTime < 0 && wanted !== 0 && wanted !== pose.direction && ready) {
    pose.turnTime = 0;
    pose.targetDirection = wanted;
    pose.counters.starts += 1;
    pose.sinceTurn = 0;
    pose.wantedTime = 0;
    pose.bendSign = basis && fish.velocity.dot(basis.up) < -0.04 ? -1 : 1;
  }
  return turnFactor(pose, timing);
}

function turnFactor(pose, timing) {
  if (pose.turnTime < 0) {
    pose.width = 1;
    return 1;
  }
  const p = clamp(pose.turnTime / pose.turnDuration, 0, 1);
  const c = Math.cos(Math.PI * p);
  pose.width = 0.18 + 0.82 * c * c;
  return 1 - 0.5 * Math.pow(Math.sin(Math.PI * p), timing.exponent);
}
