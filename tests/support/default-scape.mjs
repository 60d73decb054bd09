// The fish obstacles of the starting scape (six pieces) in the mini tank,
// built without a GPU: each piece is a few solid shapes in its own frame,
// posed as the scape places it and cut into solid cells of 0.15 merged along
// x, as the decor scene cuts its meshes. The driftwood keeps its root arch
// open and carries its swim-through point; the two plants are foliage whose
// only cells are the stones and moss at their feet.
// Shared by the school soak and the school benchmark.
import * as THREE from 'three';
import { ground } from '../../web/art.js';

const CELL = 0.15;

// [kind, x, z, yaw, scale] as the starting scape reads back.
export const DEFAULT_SCAPE = Object.freeze([
  ['azalea_driftwood', -0.9, -0.45, 0.35, 1.4],
  ['seiryu_rock_s', 0.75, 0, -0.4, 1.4],
  ['seiryu_rock_s', 1.4, 0.55, 0.9, 1],
  ['vallisneria_tuft', -1.42, -1.4, 0.2, 1.4],
  ['red_rotala', 1.15, -1.3, 0.3, 1.4],
  ['glass_diffuser', -1.65, -0.8, 0, 1],
]);

const blob = (x, y, z, rx, ry, rz) => ({ blob: [x, y, z, rx, ry, rz] });
const block = (x0, y0, z0, x1, y1, z1) => ({ block: [x0, y0, z0, x1, y1, z1] });

// Per kind: the solid shapes, and for foliage the box of its leaves, in the
// piece's own frame at scale 1 (y up from the sand).
const SHAPES = {
  seiryu_rock_s: {
    solid: [
      blob(-0.09, 0.51, -0.1, 0.42, 0.51, 0.38),
      blob(0.36, 0.35, -0.04, 0.3, 0.35, 0.26),
      blob(-0.24, 0.13, 0.31, 0.16, 0.13, 0.15),
      blob(0.25, 0.12, 0.35, 0.13, 0.12, 0.13),
    ],
  },
  // A root arch open along x: two legs at |z| ≥ 0.45 up to 0.85, the trunk above.
  azalea_driftwood: {
    solid: [
      block(-0.2, 0, 0.45, 0.2, 0.9, 0.8),
      block(-0.2, 0, -0.8, 0.2, 0.9, -0.45),
      blob(0, 1.45, 0, 0.5, 0.58, 0.86),
      blob(0.18, 2.05, -0.05, 0.22, 0.3, 0.24),
    ],
    gap: [-0.03, 0.6, 0.02],
  },
  vallisneria_tuft: { solid: [blob(0.11, 0.09, 0.32, 0.17, 0.09, 0.17)], leaves: block(-0.5, 0, -0.5, 0.5, 1.84, 0.5) },
  red_rotala: {
    solid: [blob(-0.14, 0.06, 0.16, 0.15, 0.06, 0.15), blob(0.12, 0.06, -0.16, 0.12, 0.06, 0.12), blob(0.21, 0.08, 0.16, 0.13, 0.08, 0.13)],
    leaves: block(-0.42, 0, -0.42, 0.42, 2.36, 0.42),
  },
  glass_diffuser: { solid: [blob(0, 0.28, 0, 0.27, 0.28, 0.27)] },
};

function inShape(shape, p) {
  if (shape.blob) {
    const [x, y, z, rx, ry, rz] = shape.blob;
    return ((p.x - x) / rx) ** 2 + ((p.y - y) / ry) ** 2 + ((p.z - z) / rz) ** 2 <= 1;
  }
  const [x0, y0, z0, x1, y1, z1] = shape.block;
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1 && p.z >= z0 && p.z <= z1;
}

function shapeCorners(shape) {
  const [a, b, c, d, e, f] = shape.blob ?? shape.block;
  const [lo, hi] = shape.blob
    ? [
        [a - d, b - e, c - f],
        [a + d, b + e, c + f],
      ]
    : [
        [a, b, c],
        [d, e, f],
      ];
  const out = [];
  for (const x of [lo[0], hi[0]]) for (const y of [lo[1], hi[1]]) for (const z of [lo[2], hi[2]]) out.push(new THREE.Vector3(x, y, z));
  return out;
}

// One piece's obstacle record.
function pieceObstacle(id, [kind, x, z, yaw, scale]) {
  const def = SHAPES[kind];
  const base = new THREE.Vector3(x, ground(x, z) - 0.03, z);
  const toWorld = (p) =>
    p
      .clone()
      .multiplyScalar(scale)
      .applyAxisAngle(new THREE.Vector3(0, 1, 0), yaw)
      .add(base);
  const toLocal = (p, out) =>
    out
      .copy(p)
      .sub(base)
      .applyAxisAngle(new THREE.Vector3(0, 1, 0), -yaw)
      .divideScalar(scale);
  const solidBox = new THREE.Box3();
  for (const s of def.solid) for (const c of shapeCorners(s)) solidBox.expandByPoint(toWorld(c));
  const box = solidBox.clone();
  if (def.leaves) for (const c of shapeCorners(def.leaves)) box.expandByPoint(toWorld(c));

  const detail = [];
  const n = solidBox.getSize(new THREE.Vector3()).divideScalar(CELL).ceil();
  const centre = new THREE.Vector3();
  const local = new THREE.Vector3();
  const solid = (i, j, k) => {
    centre.set(solidBox.min.x + (i + 0.5) * CELL, solidBox.min.y + (j + 0.5) * CELL, solidBox.min.z + (k + 0.5) * CELL);
    toLocal(centre, local);
    return def.solid.some((s) => inShape(s, local));
  };
  for (let j = 0; j < n.y; j++) {
    for (let k = 0; k < n.z; k++) {
      for (let i = 0; i < n.x;) {
        if (!solid(i, j, k)) {
          i++;
          continue;
        }
        const start = i;
        while (i < n.x && solid(i, j, k)) i++;
        const min = new THREE.Vector3(solidBox.min.x + start * CELL, solidBox.min.y + j * CELL, solidBox.min.z + k * CELL);
        const max = new THREE.Vector3(solidBox.min.x + i * CELL, solidBox.min.y + (j + 1) * CELL, solidBox.min.z + (k + 1) * CELL).min(solidBox.max);
        detail.push(new THREE.Box3(min, max));
      }
    }
  }
  return { id, kind, box, detail, gap: def.gap ? toWorld(new THREE.Vector3(...def.gap)) : null, foliage: !!def.leaves };
}

export function defaultScapeObstacles() {
  return DEFAULT_SCAPE.map((row, i) => pieceObstacle(i + 1, row));
}
