// The solid cells of one decor object: its box cut into cubes of CELL, the
// cubes its rigid triangles touch marked, rows and columns of each layer
// closed between their first and last mark, and the solid runs merged into
// boxes along x. Pure maths on three's Box3; runs in node.
import * as THREE from 'three';

export const CELL = 0.15;
// A guard against a runaway box: no axis is cut into more cells than this.
const MAX_CELLS_PER_AXIS = 160;

const MARK = 1;
const ROW = 2;
const COLUMN = 4;

// box: the object's world box; triangles: world coordinates, nine numbers
// a triangle (flat array); arch: an open arch must be closed both along x
// and along z to count as solid (an arch closes only one of them).
// Returns the solid boxes (Box3), or [] for an empty box.
export function collisionDetail(box, triangles, { arch = false } = {}) {
  if (!box || box.isEmpty()) return [];
  const size = box.getSize(new THREE.Vector3());
  const n = [size.x, size.y, size.z].map((s) => Math.min(MAX_CELLS_PER_AXIS, Math.max(1, Math.ceil(s / CELL - 1e-9))));
  const [nx, ny, nz] = n;
  const cells = new Uint8Array(nx * ny * nz);
  const at = (i, j, k) => (j * nz + k) * nx + i;
  const o = box.min;
  const cellOf = (v, axis, origin) => Math.min(n[axis] - 1, Math.max(0, Math.floor((v - origin) / CELL)));

  const tri = new Float64Array(9);
  for (let t = 0; t + 8 < triangles.length; t += 9) {
    for (let q = 0; q < 9; q++) tri[q] = triangles[t + q];
    const lo = [Math.min(tri[0], tri[3], tri[6]), Math.min(tri[1], tri[4], tri[7]), Math.min(tri[2], tri[5], tri[8])];
    const hi = [Math.max(tri[0], tri[3], tri[6]), Math.max(tri[1], tri[4], tri[7]), Math.max(tri[2], tri[5], tri[8])];
    if (hi[0] < o.x || hi[1] < o.y || hi[2] < o.z || lo[0] > box.max.x || lo[1] > box.max.y || lo[2] > box.max.z) continue;
    const i0 = cellOf(lo[0], 0, o.x);
    const i1 = cellOf(hi[0], 0, o.x);
    const j0 = cellOf(lo[1], 1, o.y);
    const j1 = cellOf(hi[1], 1, o.y);
    const k0 = cellOf(lo[2], 2, o.z);
    const k1 = cellOf(hi[2], 2, o.z);
    if (i0 === i1 && j0 === j1 && k0 === k1) {
      cells[at(i0, j0, k0)] = MARK;
      continue;
    }
    for (let j = j0; j <= j1; j++) {
      for (let k = k0; k <= k1; k++) {
        for (let i = i0; i <= i1; i++) {
          const c = at(i, j, k);
          if (cells[c] & MARK) continue;
          const cx = o.x + (i + 0.5) * CELL;
          const cy = o.y + (j + 0.5) * CELL;
          const cz = o.z + (k + 0.5) * CELL;
          if (triangleTouchesCube(tri, cx, cy, cz, CELL / 2)) cells[c] = MARK;
        }
      }
    }
  }

  // Close each x row and each z column of a layer between its outer marks.
  for (let j = 0; j < ny; j++) {
    for (let k = 0; k < nz; k++) {
      let first = -1;
      let last = -1;
      for (let i = 0; i < nx; i++) {
        if (cells[at(i, j, k)] & MARK) {
          if (first < 0) first = i;
          last = i;
        }
      }
      for (let i = first; first >= 0 && i <= last; i++) cells[at(i, j, k)] |= ROW;
    }
    for (let i = 0; i < nx; i++) {
      let first = -1;
      let last = -1;
      for (let k = 0; k < nz; k++) {
        if (cells[at(i, j, k)] & MARK) {
          if (first < 0) first = k;
          last = k;
        }
      }
      for (let k = first; first >= 0 && k <= last; k++) cells[at(i, j, k)] |= COLUMN;
    }
  }
  const solid = (c) => (c & MARK) !== 0 || (arch ? (c & ROW) !== 0 && (c & COLUMN) !== 0 : (c & (ROW | COLUMN)) !== 0);

  const out = [];
  for (let j = 0; j < ny; j++) {
    for (let k = 0; k < nz; k++) {
      let i = 0;
      while (i < nx) {
        if (!solid(cells[at(i, j, k)])) {
          i++;
          continue;
        }
        const start = i;
        while (i < nx && solid(cells[at(i, j, k)])) i++;
        const min = new THREE.Vector3(o.x + start * CELL, o.y + j * CELL, o.z + k * CELL);
        const max = new THREE.Vector3(o.x + i * CELL, o.y + (j + 1) * CELL, o.z + (k + 1) * CELL).min(box.max);
        out.push(new THREE.Box3(min, max));
      }
    }
  }
  return out;
}

// Separating-axis test of a triangle against an axis-aligned cube.
function triangleTouchesCube(t, cx, cy, cz, h) {
  const v0 = [t[0] - cx, t[1] - cy, t[2] - cz];
  const v1 = [t[3] - cx, t[4] - cy, t[5] - cz];
  const v2 = [t[6] - cx, t[7] - cy, t[8] - cz];
  for (let a = 0; a < 3; a++) {
    if (Math.min(v0[a], v1[a], v2[a]) > h || Math.max(v0[a], v1[a], v2[a]) < -h) return false;
  }
  const e = [sub(v1, v0), sub(v2, v1), sub(v0, v2)];
  const normal = crossOf(e[0], e[1]);
  const d = dot(normal, v0);
  const r = h * (Math.abs(normal[0]) + Math.abs(normal[1]) + Math.abs(normal[2]));
  if (Math.abs(d) > r) return false;
  for (const edge of e) {
    for (let a = 0; a < 3; a++) {
      const axis = [0, 0, 0];
      axis[a] = 1;
      const l = crossOf(axis, edge);
      const p0 = dot(l, v0);
      const p1 = dot(l, v1);
      const p2 = dot(l, v2);
      const rad = h * (Math.abs(l[0]) + Math.abs(l[1]) + Math.abs(l[2]));
      if (Math.min(p0, p1, p2) > rad || Math.max(p0, p1, p2) < -rad) return false;
    }
  }
  return true;
}

const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const crossOf = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];

// Cells and box moved by a translation (a new list; the old one is shared
// with the school until it is replaced).
export function translateCells(cells, delta) {
  return cells.map((c) => c.clone().translate(delta));
}
