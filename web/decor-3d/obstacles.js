// What the fish steer by: the world box and solid cells of each solid or
// foliage object, and the gap under the scanned driftwood's arch.
import * as THREE from 'three';
import { DRIFTWOOD_GAP, isFoliageKind, isSolidKind } from './recipes.js';

function gapOf(obj) {
  if (obj.kind !== 'azalea_driftwood' || !obj.scan || obj.loading) return null;
  return obj.group.localToWorld(new THREE.Vector3(DRIFTWOOD_GAP.x, DRIFTWOOD_GAP.y, DRIFTWOOD_GAP.z));
}

// objects: the shown objects. Each record is frozen and its box a copy.
export function obstaclesOf(objects) {
  const out = [];
  for (const obj of objects) {
    const foliage = isFoliageKind(obj.kind);
    if (!foliage && !isSolidKind(obj.kind)) continue;
    if (obj.box.isEmpty()) continue;
    out.push(Object.freeze({ id: obj.id, kind: obj.kind, box: obj.box.clone(), detail: obj.detail, gap: gapOf(obj), foliage }));
  }
  return out;
}
