// A fish's sheet pose at the start.
import * as THREE from 'three';
import { PAPER_COLUMNS } from '../fish-vertex.js';
import { emptyBasis } from './camera-basis.js';
import { LAST, TAU } from './common.js';

// A fresh sheet pose; `variation` (0.85 .. 1.15) sets the fish's own beat pace.
export function makePaperPose(fish, variation = 1, camera = null) {
  const v = Number.isFinite(variation) ? variation : 1;
  const speed = Number.isFinite(fish.speed) ? fish.speed : 0;
  const phase = Number.isFinite(fish.swimPhase) ? (fish.swimPhase * v) % TAU : 0;
  return {
    center: new THREE.Vector3(),
    right: new THREE.Vector3(1, 0, 0),
    up: new THREE.Vector3(0, 1, 0),
    normal: new THREE.Vector3(0, 0, 1),
    columns: restColumns(fish.length),
    direction: 0,
    turnTime: -1,
    turnDuration: fish.schooling ? 0.36 : 0.39,
    targetDirection: 0,
    mirrored: false,
    bendSign: 1,
    sinceTurn: Infinity,
    wantedTime: 0,
    counters: { starts: 0, ends: 0, switches: 0 },
    width: 1,
    scale: 1,
    shownScale: 1,
    shownCenter: new THREE.Vector3(),
    nudge: new THREE.Vector3(),
    fitted: false,
    variation: v,
    pitch: 0,
    phase,
    frequency: 0.6,
    stroke: 0.025,
    spring: 0,
    springVelocity: 0,
    tailEnvelope: 0.025,
    headBend: 0,
    tailBend: 0,
    kick: 0,
    glideAge: 0,
    smoothSpeed: speed,
    previousSpeed: speed,
    committedSpeed: speed,
    near: false,
    firstEscape: -1,
    lastEscape: -1,
    curiosityStart: -1,
    contactFits: 0,
    relocations: 0,
    camera,
    basis: emptyBasis(),
  };
}

function restColumns(length) {
  const L = Number.isFinite(length) ? length : 1;
  const cols = new Float32Array(PAPER_COLUMNS * 2);
  for (let j = 0; j < PAPER_COLUMNS; j++) cols[2 * j] = L * (0.5 - j / LAST);
  return cols;
}
