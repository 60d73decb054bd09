// Scratch vectors of one cruise frame. The steps share them: the step record
// hands some on (desired, wanted, formation, …), the rest live within a step.
import * as THREE from 'three';

export const tmp = {
  desired: new THREE.Vector3(),
  pos: new THREE.Vector3(),
  away: new THREE.Vector3(),
  rel: new THREE.Vector3(),
  sep: new THREE.Vector3(),
  pass: new THREE.Vector3(),
  align: new THREE.Vector3(),
  emergency: new THREE.Vector3(),
  a: new THREE.Vector3(),
  b: new THREE.Vector3(),
  c: new THREE.Vector3(),
  side: new THREE.Vector3(),
  force: new THREE.Vector3(),
  n: new THREE.Vector3(),
  tangent: new THREE.Vector3(),
  wanted: new THREE.Vector3(),
  formation: new THREE.Vector3(),
  cand: new THREE.Vector3(),
  probe: new THREE.Vector3(),
  prevForward: new THREE.Vector3(),
  prevVelocity: new THREE.Vector3(),
};
