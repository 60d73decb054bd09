// The fish's body as the steering measures it: its centre, hull and spacing,
// a stable hash of its ids, and the rows of the drawn body (ribbonPose).
import * as THREE from 'three';
import { clamp } from '../../lib/math.js';
import { PAPER_COLUMNS } from '../fish-vertex.js';
import { smooth01 } from '../kinematics.js';
import { EPS } from './vectors.js';

// FNV-1a over the UTF-16 code units, then an integer finaliser.
export function hash01(value, salt = 0) {
  const text = String(value);
  let h = (2166136261 ^ salt) >>> 0;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  h ^= h >>> 16;
  h = Math.imul(h, 0x7feb352d) >>> 0;
  h ^= h >>> 15;
  h = Math.imul(h, 0x846ca68b) >>> 0;
  h ^= h >>> 16;
  return (h >>> 0) / 4294967296;
}

export function fishCenter(fish) {
  return fish.center ?? fish.nodes[4];
}

export function spacing(a, b) {
  return (0.9 * (a.length + b.length)) / 2;
}

// The hull is read many times a frame: it is kept per fish (frozen) until
// the fish's length or aspect changes.
const hulls = new WeakMap();

export function fishHull(fish) {
  const kept = hulls.get(fish);
  if (kept && kept.length === fish.length && kept.aspect === fish.aspect) return kept.hull;
  const halfHeight = 0.5 * fish.length * fish.aspect;
  const hull = Object.freeze({
    halfHeight,
    lateral: clamp(0.18 * fish.length + 0.1, 0.18, 0.32),
    vertical: Math.max(0.18, halfHeight + 0.1),
  });
  hulls.set(fish, { length: fish.length, aspect: fish.aspect, hull });
  return hull;
}

export function waveEnvelope(s) {
  return 0.08 + 0.28 * s + 0.64 * s * s;
}

// One row per vertex column of the drawn strip.
export const RIBBON_ROWS = PAPER_COLUMNS;

// Rows for ribbonPose to fill.
export function makeRows() {
  const rows = Array.from({ length: RIBBON_ROWS }, () => ({
    center: new THREE.Vector3(),
    top: new THREE.Vector3(),
    bottom: new THREE.Vector3(),
  }));
  // The wave's offsets per row (along up, then the top's and the bottom's
  // flutter along the side), kept with the scalars they were taken from:
  // a fish tested again in the same frame has the same beat, so its sines
  // need not be taken again.
  rows.wave = { offsets: new Float64Array(3 * RIBBON_ROWS), key: new Float64Array(7).fill(NaN) };
  return rows;
}

// What every row needs that depends only on its place along the body: the
// spine segment, the Catmull–Rom weights of the point and of its tangent,
// the wave envelope and the fin flutter's ramp; flat, ROW_STRIDE numbers a row.
const ROW_STRIDE = 13;
const rowTables = new Map();

function rowTable(segments) {
  let table = rowTables.get(segments);
  if (table) return table;
  table = new Float64Array(ROW_STRIDE * RIBBON_ROWS);
  for (let r = 0; r < RIBBON_ROWS; r++) {
    const t = r / (RIBBON_ROWS - 1);
    const u = t * segments;
    const i = Math.min(Math.floor(u), segments - 1);
    const f = u - i;
    const f2 = f * f;
    const f3 = f2 * f;
    table.set(
      [
        t,
        i,
        f,
        0.5 * (-f + 2 * f2 - f3),
        0.5 * (2 - 5 * f2 + 3 * f3),
        0.5 * (f + 4 * f2 - 3 * f3),
        0.5 * (-f2 + f3),
        0.5 * (-1 + 4 * f - 3 * f2),
        0.5 * (-10 * f + 9 * f2),
        0.5 * (1 + 8 * f - 9 * f2),
        0.5 * (-2 * f + 3 * f2),
        waveEnvelope(t),
        smoothRange(0.5, 0.98, t),
      ],
      ROW_STRIDE * r,
    );
  }
  rowTables.set(segments, table);
  return table;
}

// The spine's points extended by one mirrored point at each end, as flat
// x, y, z triples (index k + 1 holds spine point k).
let spineScratch = new Float64Array(3 * 16);

function extendedSpine(nodes) {
  const n = nodes.length;
  if (spineScratch.length < 3 * (n + 2)) spineScratch = new Float64Array(3 * (n + 2));
  const s = spineScratch;
  for (let k = 0; k < n; k++) {
    s[3 * (k + 1)] = nodes[k].x;
    s[3 * (k + 1) + 1] = nodes[k].y;
    s[3 * (k + 1) + 2] = nodes[k].z;
  }
  const a = nodes[0];
  const b = nodes[1];
  s[0] = a.x * 2 - b.x;
  s[1] = a.y * 2 - b.y;
  s[2] = a.z * 2 - b.z;
  const y = nodes[n - 1];
  const z = nodes[n - 2];
  s[3 * (n + 1)] = y.x * 2 - z.x;
  s[3 * (n + 1) + 1] = y.y * 2 - z.y;
  s[3 * (n + 1) + 2] = y.z * 2 - z.z;
  return s;
}

// The wave's three offsets per row for these scalars, from `wave` when they
// are the ones it was filled with.
function waveOffsets(wave, table, basePhase, waveNumber, flutterGain, L, waveGain, finGain, relTop) {
  const key = wave.key;
  const offsets = wave.offsets;
  if (key[0] === basePhase && key[1] === waveNumber && key[2] === flutterGain && key[3] === L && key[4] === waveGain && key[5] === finGain && key[6] === relTop)
    return offsets;
  // Relative y runs −0.5 (belly) .. 0.5 (back) of the body height.
  const relBottom = -relTop;
  for (let r = 0, o = 0; r < RIBBON_ROWS; r++, o += ROW_STRIDE) {
    const phase = basePhase - waveNumber * table[o];
    offsets[3 * r] = L * 0.07 * table[o + 11] * Math.sin(phase - 1.05) * waveGain;
    // The front half has no flutter (its ramp is 0): no sines to take.
    const fin = flutterGain * table[o + 12] * L * finGain;
    offsets[3 * r + 1] = fin === 0 ? 0 : Math.sin(phase + 2 * relTop) * fin * (0.35 + relTop);
    offsets[3 * r + 2] = fin === 0 ? 0 : Math.sin(phase + 2 * relBottom) * fin * (0.35 + relBottom);
  }
  key[0] = basePhase;
  key[1] = waveNumber;
  key[2] = flutterGain;
  key[3] = L;
  key[4] = waveGain;
  key[5] = finGain;
  key[6] = relTop;
  return offsets;
}

// The unit side normal t × u of a row (z where t and u are parallel), in
// `side`: numbers, so the row's loop makes no garbage.
const side = new Float64Array(3);
function sideNormal(tx, ty, tz, ux, uy, uz) {
  let sx = ty * uz - tz * uy;
  let sy = tz * ux - tx * uz;
  let sz = tx * uy - ty * ux;
  if (sx * sx + sy * sy + sz * sz < EPS) {
    sx = 0;
    sy = 0;
    sz = 1;
  }
  const inv = 1 / (Math.sqrt(sx * sx + sy * sy + sz * sz) || 1);
  side[0] = sx * inv;
  side[1] = sy * inv;
  side[2] = sz * inv;
}

// Within the box of the bounds (a NaN is not).
function inside(x, y, z, x0, x1, y0, y1, z0, z1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
}

// The wave's offsets for the fish's beat as it stands, kept in `rows`.
function bodyWave(fish, rows, table) {
  const L = fish.length;
  const halfHeight = 0.5 * fish.length * fish.aspect;
  const bodyHeight = Math.max(1e-4, fish.length * fish.aspect);
  const thrust = Number.isFinite(fish.visualThrust) ? fish.visualThrust : (fish.thrust ?? 0);
  const impulse = Number.isFinite(fish.impulse) ? fish.impulse : 0;
  const basePhase = Number.isFinite(fish.visualPhase) ? fish.visualPhase : (fish.tailPhase ?? 0);
  const waveNumber = fish.preset?.waveNumber ?? 0;
  const flutterGain = fish.preset?.finFlutter ?? 0;
  const waveGain = 0.8 + 0.65 * thrust + 3.4 * impulse;
  const finGain = 0.65 + thrust;
  const relTop = halfHeight / bodyHeight;
  if (!rows.wave) rows.wave = makeRows().wave;
  return waveOffsets(rows.wave, table, basePhase, waveNumber, flutterGain, L, waveGain, finGain, relTop);
}

// The 49 rows of the body as the spine vertex program draws it: the
// Catmull–Rom spine, the sheet wave along up and the fin flutter along the
// side normal. `out` may be a previous result to reuse. With `within` (swim
// bounds) it stops at the first row met with a point outside them (or NaN),
// and gives null (the rows in `out` are then partly old).
export function ribbonPose(fish, out = makeRows(), within = null) {
  const nodes = fish.nodes;
  const halfHeight = 0.5 * fish.length * fish.aspect;
  const segments = nodes.length - 1;
  const table = rowTable(segments);
  const sp = extendedSpine(nodes);
  const ups = fish.ups;
  const wave = bodyWave(fish, out, table);
  const x0 = within ? within.minX : 0;
  const x1 = within ? within.maxX : 0;
  const y0 = within ? within.minY : 0;
  const y1 = within ? within.maxY : 0;
  const z0 = within ? within.minZ : 0;
  const z1 = within ? within.maxZ : 0;
  // Tail first: every row is worked out on its own, so the order changes no
  // row, and a body that leaves the bounds mostly does so at the tail.
  for (let r = RIBBON_ROWS - 1, o = ROW_STRIDE * r; r >= 0; r--, o -= ROW_STRIDE) {
    // An integer index (the table holds it as a float): a float key takes a slow path.
    const i = table[o + 1] | 0;
    const f = table[o + 2];
    // Points i − 1 .. i + 2 of the spine are entries i .. i + 3 of the extended one.
    const s = 3 * i;
    const p0x = sp[s];
    const p0y = sp[s + 1];
    const p0z = sp[s + 2];
    const p1x = sp[s + 3];
    const p1y = sp[s + 4];
    const p1z = sp[s + 5];
    const p2x = sp[s + 6];
    const p2y = sp[s + 7];
    const p2z = sp[s + 8];
    const p3x = sp[s + 9];
    const p3y = sp[s + 10];
    const p3z = sp[s + 11];
    const w0 = table[o + 3];
    const w1 = table[o + 4];
    const w2 = table[o + 5];
    const w3 = table[o + 6];
    const d0 = table[o + 7];
    const d1 = table[o + 8];
    const d2 = table[o + 9];
    const d3 = table[o + 10];
    let cx = 0 + p0x * w0 + p1x * w1 + p2x * w2 + p3x * w3;
    let cy = 0 + p0y * w0 + p1y * w1 + p2y * w2 + p3y * w3;
    let cz = 0 + p0z * w0 + p1z * w1 + p2z * w2 + p3z * w3;
    let tx = 0 + p0x * d0 + p1x * d1 + p2x * d2 + p3x * d3;
    let ty = 0 + p0y * d0 + p1y * d1 + p2y * d2 + p3y * d3;
    let tz = 0 + p0z * d0 + p1z * d1 + p2z * d2 + p3z * d3;
    if (tx * tx + ty * ty + tz * tz < EPS) {
      tx = p1x - p2x;
      ty = p1y - p2y;
      tz = p1z - p2z;
    }
    if (tx * tx + ty * ty + tz * tz < EPS) {
      tx = -1;
      ty = 0;
      tz = 0;
    }
    let inv = 1 / (Math.sqrt(tx * tx + ty * ty + tz * tz) || 1);
    tx *= inv;
    ty *= inv;
    tz *= inv;
    let ux;
    let uy;
    let uz;
    if (ups && ups[i] && ups[i + 1]) {
      const a = ups[i];
      const b = ups[i + 1];
      ux = a.x + (b.x - a.x) * f;
      uy = a.y + (b.y - a.y) * f;
      uz = a.z + (b.z - a.z) * f;
    } else {
      ux = 0;
      uy = 1;
      uz = 0;
    }
    const along = -(ux * tx + uy * ty + uz * tz);
    ux += tx * along;
    uy += ty * along;
    uz += tz * along;
    if (ux * ux + uy * uy + uz * uz < EPS) {
      ux = 0;
      uy = 1;
      uz = 0;
    }
    inv = 1 / (Math.sqrt(ux * ux + uy * uy + uz * uz) || 1);
    ux *= inv;
    uy *= inv;
    uz *= inv;
    const waveY = wave[3 * r];
    cx += ux * waveY;
    cy += uy * waveY;
    cz += uz * waveY;
    const row = out[r];
    row.center.set(cx, cy, cz);
    const top = wave[3 * r + 1];
    const bottom = wave[3 * r + 2];
    let topX;
    let topY;
    let topZ;
    let bottomX;
    let bottomY;
    let bottomZ;
    if (top === 0 && bottom === 0) {
      // No flutter: the side normal adds nothing (0 · s, as s is finite).
      topX = cx + ux * halfHeight + 0;
      topY = cy + uy * halfHeight + 0;
      topZ = cz + uz * halfHeight + 0;
      bottomX = cx + ux * -halfHeight + 0;
      bottomY = cy + uy * -halfHeight + 0;
      bottomZ = cz + uz * -halfHeight + 0;
    } else {
      sideNormal(tx, ty, tz, ux, uy, uz);
      const sx = side[0];
      const sy = side[1];
      const sz = side[2];
      topX = cx + ux * halfHeight + sx * top;
      topY = cy + uy * halfHeight + sy * top;
      topZ = cz + uz * halfHeight + sz * top;
      bottomX = cx + ux * -halfHeight + sx * bottom;
      bottomY = cy + uy * -halfHeight + sy * bottom;
      bottomZ = cz + uz * -halfHeight + sz * bottom;
    }
    row.top.set(topX, topY, topZ);
    row.bottom.set(bottomX, bottomY, bottomZ);
    // Within the bounds (a NaN is not).
    if (
      within &&
      !(
        inside(cx, cy, cz, x0, x1, y0, y1, z0, z1) &&
        inside(topX, topY, topZ, x0, x1, y0, y1, z0, z1) &&
        inside(bottomX, bottomY, bottomZ, x0, x1, y0, y1, z0, z1)
      )
    )
      return null;
  }
  return out;
}

function smoothRange(e0, e1, x) {
  return smooth01((x - e0) / (e1 - e0));
}
