// The motion state a fish keeps between frames as fish.steer.
import * as THREE from 'three';

export function createSteerState() {
  return {
    yawRate: 0,
    pitchRate: 0,
    bankRate: 0,
    speedRate: 0,
    thrustRate: 0,
    omega: 3,
    omegaRate: 0,
    wander: 0,
    turnTravel: 0,
    edgeTime: 0,
    edgeSide: 0,
    separation: new THREE.Vector3(),
    pass: new THREE.Vector3(),
    magnet: new THREE.Vector3(),
    avoidance: new THREE.Vector3(),
    wanted: new THREE.Vector3(),
    passActivity: 0,
    recoveryFrames: 0,
    homeY: null,
    locomotion: null,
  };
}
