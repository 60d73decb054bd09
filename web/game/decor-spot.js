// Where a new piece goes on the sand: the candidate spot with the most room
// around it, preferring a little in front of the middle and close to the
// centre line. Shared by decor placement and drawn plants.
import { DECOR, drawnPlantRadius, isDecorKind } from './decor.js';

const STEP = 0.16;
const ROOM_CAP = 0.37;

// Footprint radius of a placed decor item ({kind}) or a drawn plant ({aspect}).
export function footprintRadius(entry) {
  return isDecorKind(entry?.kind) ? DECOR[entry.kind].radius : drawnPlantRadius(entry?.aspect);
}

// 0, −edge, +edge, then ±STEP, ±2·STEP, … while below the edge.
export function spotCoordinates(edge) {
  const out = [0, -edge, edge];
  for (let k = 1; k * STEP < edge; k++) out.push(-k * STEP, k * STEP);
  return out;
}

// placed: [{x, z, radius, scale}]; → {x, z} or null when no spot has
// `minRoom` to spare.
export function findSpot(placed, { radius, edge, minRoom, preferZ }) {
  const coords = spotCoordinates(edge);
  const candidates = [];
  for (const z of coords) {
    for (const x of coords) {
      let room = Infinity;
      for (const other of placed) room = Math.min(room, Math.hypot(x - other.x, z - other.z) - other.radius * other.scale - radius);
      if (room >= minRoom) candidates.push({ x, z, rank: Math.min(room, ROOM_CAP) });
    }
  }
  // Array.prototype.sort is stable: equal candidates keep their order.
  candidates.sort((a, b) => b.rank - a.rank || Math.abs(a.z - preferZ) - Math.abs(b.z - preferZ) || Math.abs(a.x) - Math.abs(b.x));
  return candidates.length ? { x: candidates[0].x, z: candidates[0].z } : null;
}

// Placed things as findSpot reads them: entries {kind?, aspect?, pose}.
export function placedFootprints(entries) {
  const out = [];
  for (const entry of entries) {
    const pose = entry?.pose;
    if (!pose || !Number.isFinite(pose.x) || !Number.isFinite(pose.z)) continue;
    out.push({ x: pose.x, z: pose.z, radius: footprintRadius(entry), scale: Number.isFinite(pose.scale) ? pose.scale : 1 });
  }
  return out;
}
