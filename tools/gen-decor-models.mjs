// Makes the tank's decor models: node tools/gen-decor-models.mjs [out-dir]
// Writes <out-dir>/<name>/<name>_1k.gltf and <name>.bin for every file of
// MODEL_FILES (out-dir defaults to web/assets/models). Deterministic: the
// shapes come from the page's seeded generator and value noise, so a rerun
// gives the same bytes, and the committed files can be checked against it.
//
// Every node is made upright with its footprint centred and its bottom at
// y = 0, sized so its height and footprint diagonal stand in the ratio of
// the decor recipe that first uses it (so one scale fills both). Materials
// are metallic-roughness factors with vertex colours; no textures.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Document, NodeIO } from '@gltf-transform/core';

import { noise, random } from '../web/art.js';
import { blob, bounds, clamp01, merge, sheet, tube, vertexCount, vertexNormals } from './decor-models/shapes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const DEFAULT_OUT = path.join(here, '..', 'web', 'assets', 'models');

const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
const shade = (c, k) => c.map((v) => clamp01(v * k));

// 3-D value noise from two 2-D lookups, enough for lumps and strata.
function noise3(x, y, z) {
  return 0.5 * (noise(x + 0.37 * z, y + 11.3) + noise(z - 0.29 * x + 7.1, y * 0.83 + 3.7));
}

// ---------------------------------------------------------------- rocks

function rock(seed, { flat = 0.62, moss = 0.25, tint = [0.45, 0.43, 0.4] }) {
  const next = random(seed);
  const ox = next() * 40;
  const oz = next() * 40;
  const stretch = 0.85 + 0.3 * next();
  return blob(
    3,
    ([x, y, z]) => {
      const lump = 0.78 + 0.34 * noise3(1.6 * x + ox, 1.6 * y, 1.6 * z + oz) + 0.08 * noise3(5 * x + oz, 5 * y, 5 * z + ox);
      const strata = 0.025 * Math.sin(18 * y + 3 * noise3(2 * x, y, 2 * z));
      const r = lump + strata;
      const py = Math.max(-0.55, y * flat * r);
      return [x * r * stretch, py, z * r];
    },
    ([x, y, z], d) => {
      const band = 0.5 + 0.5 * Math.sin(24 * y + 4 * noise3(3 * x + ox, y, 3 * z));
      const base = shade(tint, 0.82 + 0.3 * noise3(6 * x + ox, 6 * y, 6 * z + oz) + 0.1 * band);
      const top = clamp01((d[1] - 0.35) * 2.2) * moss * (0.6 + 0.8 * noise3(4 * x, 4 * y + oz, 4 * z));
      return mix(base, [0.16, 0.3, 0.1], clamp01(top));
    },
  );
}

function mossClump(seed, tall) {
  const next = random(seed);
  const ox = next() * 30;
  const oz = next() * 30;
  return blob(
    2,
    ([x, y, z]) => {
      const fuzz = 0.82 + 0.3 * noise3(4 * x + ox, 4 * y, 4 * z + oz) + 0.12 * noise3(11 * x, 11 * y + ox, 11 * z);
      const up = y > 0 ? y * (tall ? 1.5 : 0.85) : y * 0.25;
      return [x * fuzz, up * fuzz, z * fuzz];
    },
    ([x, y, z]) => {
      const g = noise3(7 * x + ox, 7 * y, 7 * z + oz);
      return mix([0.1, 0.24, 0.06], [0.32, 0.5, 0.14], g);
    },
  );
}

// ---------------------------------------------------------------- plants

// A fern: arching fronds with leaflets, each a two-sided strip.
function fern(seed, fronds) {
  const next = random(seed);
  const parts = [];
  for (let f = 0; f < fronds; f++) {
    const angle = (2 * Math.PI * f) / fronds + 0.5 * (next() - 0.5);
    const reach = 0.55 + 0.35 * next();
    const rise = 0.7 + 0.3 * next();
    const width = 0.09 + 0.04 * next();
    const ca = Math.cos(angle);
    const sa = Math.sin(angle);
    const green = mix([0.12, 0.36, 0.1], [0.3, 0.55, 0.16], next());
    parts.push(
      sheet(
        24,
        2,
        (u, v) => {
          const radial = reach * u;
          const y = rise * Math.sin(u * Math.PI * 0.62) - 0.25 * u * u;
          const leaflet = 0.55 + 0.45 * Math.abs(Math.sin(u * 30));
          const w = width * (1 - 0.85 * u) * leaflet * (v - 0.5) * 2;
          return [radial * ca - w * sa, Math.max(0, y) + 0.02 * Math.abs(v - 0.5), radial * sa + w * ca];
        },
        (u, v) => shade(green, 0.8 + 0.3 * u + 0.1 * Math.abs(v - 0.5)),
      ),
    );
  }
  return merge(...parts);
}

// Broad oval leaves on thin stalks, striped along their ribs.
function calathea(seed, leaves) {
  const next = random(seed);
  const parts = [];
  for (let k = 0; k < leaves; k++) {
    const angle = (2 * Math.PI * k) / leaves + 0.4 * (next() - 0.5);
    const ca = Math.cos(angle);
    const sa = Math.sin(angle);
    const stalk = 0.45 + 0.35 * next();
    const lean = 0.12 + 0.15 * next();
    const tip = [lean * ca, stalk, lean * sa];
    parts.push(
      tube(
        [[0, 0, 0], [tip[0] * 0.5, stalk * 0.55, tip[2] * 0.5], tip],
        () => 0.012,
        5,
        () => [0.2, 0.32, 0.12],
      ),
    );
    const length = 0.75 + 0.35 * next();
    const broad = 0.3 + 0.1 * next();
    const tilt = 0.5 + 0.4 * next();
    parts.push(
      sheet(
        12,
        6,
        (u, v) => {
          const along = length * u;
          const across = broad * Math.sin(Math.PI * u) * (v - 0.5);
          const out = along * Math.cos(tilt);
          const up = along * Math.sin(tilt) - 0.18 * u * u + 0.06 * (v - 0.5) ** 2;
          return [tip[0] + out * ca - across * sa, tip[1] + up, tip[2] + out * sa + across * ca];
        },
        (u, v) => {
          const stripe = 0.5 + 0.5 * Math.cos(Math.abs(v - 0.5) * 40);
          return mix([0.14, 0.34, 0.16], [0.5, 0.66, 0.42], 0.35 * stripe * Math.sin(Math.PI * u));
        },
      ),
    );
  }
  return merge(...parts);
}

// Heart-shaped leaves on tall stems with one red spathe and its spadix.
function anthurium(seed) {
  const next = random(seed);
  const parts = [];
  const heart = (height, angle, size, colour, lift) => {
    const ca = Math.cos(angle);
    const sa = Math.sin(angle);
    const lean = 0.14 * lift;
    const top = [lean * ca, height, lean * sa];
    parts.push(
      tube(
        [[0, 0, 0], [top[0] * 0.4, height * 0.6, top[2] * 0.4], top],
        () => 0.014,
        5,
        () => [0.22, 0.36, 0.14],
      ),
    );
    parts.push(
      sheet(
        10,
        8,
        (u, v) => {
          const lobe = Math.sin(Math.PI * Math.min(1, u * 1.25)) * (1 - 0.15 * u);
          const across = size * 0.7 * lobe * (v - 0.5);
          const down = size * u;
          return [top[0] + 0.25 * down * ca - across * sa, top[1] - down * 0.85 + 0.1 * size, top[2] + 0.25 * down * sa + across * ca];
        },
        (u) => shade(colour, 0.85 + 0.25 * u),
      ),
    );
    return top;
  };
  for (let k = 0; k < 4; k++) heart(1.05 + 0.55 * next(), (2 * Math.PI * k) / 4 + 0.3 * next(), 0.36 + 0.08 * next(), [0.08, 0.3, 0.1], 1);
  const spathe = heart(1.2, 2.2, 0.24, [0.7, 0.06, 0.08], 0.6);
  parts.push(
    tube(
      [spathe, [spathe[0] + 0.02, spathe[1] + 0.12, spathe[2] + 0.03]],
      (i) => (i === 0 ? 0.018 : 0.01),
      6,
      () => [0.85, 0.72, 0.2],
    ),
  );
  return merge(...parts);
}

// ---------------------------------------------------------------- wood

const BARK = [0.34, 0.24, 0.16];
function barkPaint(seed) {
  return ([x, y, z]) => {
    const grain = noise3(9 * x + seed, 2.5 * y, 9 * z);
    return shade(BARK, 0.7 + 0.45 * grain);
  };
}

// The open band of the root arch and where its two legs stand.
export const ARCH = Object.freeze({ bandLow: 0.35, bandHigh: 0.85, legZ: 0.45, legX: 0.2 });

// A dead root standing on two legs at ±z with a crossing above them, so
// a fish can swim under it along x; a trunk and a branch rise from the
// crossing, and low roots splay over the floor.
function deadTrunk() {
  const next = random(2718);
  const paint = barkPaint(3);
  const parts = [];
  for (const side of [1, -1]) {
    const z = 0.62 * side;
    parts.push(
      tube(
        [
          [0.01, 0.02, z],
          [0, 0.35, z - 0.005 * side],
          [0.005, 0.6, z],
          [0, 0.85, z - 0.01 * side],
          [0, 1.02, z * 0.95],
        ],
        (i) => [0.13, 0.12, 0.115, 0.12, 0.13][i],
        9,
        paint,
      ),
    );
    // Roots over the floor, kept under the open band.
    for (const [dx, dz] of [
      [0.5, 0.12],
      [-0.5, 0.1],
      [0.15, 0.16],
      [-0.2, 0.15],
    ]) {
      const end = [dx, 0.03, z + dz * side];
      parts.push(tube([[0, 0.24, z], [dx * 0.5, 0.11 + 0.03 * next(), z + dz * 0.5 * side], end], (i) => [0.075, 0.05, 0.025][i], 6, paint));
    }
  }
  parts.push(
    tube(
      [
        [0, 0.99, -0.66],
        [0.01, 1.07, -0.33],
        [0.02, 1.11, 0],
        [0.01, 1.07, 0.33],
        [0, 0.99, 0.66],
      ],
      (i) => [0.12, 0.13, 0.14, 0.13, 0.12][i],
      10,
      paint,
    ),
  );
  parts.push(
    tube(
      [
        [0.02, 1.08, 0],
        [0.08, 1.45, -0.06],
        [0.16, 1.85, 0.04],
        [0.12, 2.2, 0.02],
        [0.1, 2.35, 0],
      ],
      (i) => [0.17, 0.14, 0.1, 0.07, 0.04][i],
      10,
      paint,
    ),
  );
  parts.push(
    tube(
      [
        [0.1, 1.55, -0.02],
        [0.28, 1.78, -0.14],
        [0.4, 1.98, -0.24],
      ],
      (i) => [0.065, 0.045, 0.02][i],
      6,
      paint,
    ),
  );
  return merge(...parts);
}

// Throws unless nothing but the two legs stands in the open band.
export function checkArch(mesh) {
  const p = mesh.positions;
  const ix = mesh.indices;
  for (let t = 0; t < ix.length; t += 3) {
    const ys = [0, 1, 2].map((k) => p[3 * ix[t + k] + 1]);
    if (Math.max(...ys) <= ARCH.bandLow || Math.min(...ys) >= ARCH.bandHigh) continue;
    for (let k = 0; k < 3; k++) {
      const v = 3 * ix[t + k];
      if (Math.abs(p[v]) > ARCH.legX || Math.abs(p[v + 2]) < ARCH.legZ) {
        throw new Error(`dead_tree_trunk: material in the open band at (${p[v]}, ${p[v + 1]}, ${p[v + 2]})`);
      }
    }
  }
}

// ---------------------------------------------------------------- lantern

function box(min, max, paint) {
  const mesh = { positions: [], colors: [], indices: [] };
  const corners = [];
  for (let k = 0; k < 8; k++) corners.push([k & 1 ? max[0] : min[0], k & 2 ? max[1] : min[1], k & 4 ? max[2] : min[2]]);
  // Each face gets its own four vertices so the normals stay flat.
  const faces = [
    [0, 2, 6, 4],
    [1, 5, 7, 3],
    [0, 4, 5, 1],
    [2, 3, 7, 6],
    [0, 1, 3, 2],
    [4, 6, 7, 5],
  ];
  for (const f of faces) {
    const base = mesh.positions.length / 3;
    for (const c of f) {
      mesh.positions.push(...corners[c]);
      mesh.colors.push(...paint(corners[c]));
    }
    mesh.indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
  }
  return mesh;
}

function lantern() {
  const brassPaint = ([x, y, z]) => shade([0.78, 0.56, 0.26], 0.85 + 0.25 * noise3(8 * x, 8 * y, 8 * z));
  const ring = (y, r, sides) => {
    const pts = [];
    for (let s = 0; s <= sides; s++) pts.push([r * Math.cos((2 * Math.PI * s) / sides), y, r * Math.sin((2 * Math.PI * s) / sides)]);
    return pts;
  };
  const brass = [
    tube(
      [
        [0, 0, 0],
        [0, 0.06, 0],
        [0, 0.12, 0],
      ],
      (i) => [0.37, 0.36, 0.3][i],
      8,
      brassPaint,
    ),
    tube(
      [
        [0, 1.02, 0],
        [0, 1.18, 0],
        [0, 1.34, 0],
      ],
      (i) => [0.34, 0.2, 0.045][i],
      8,
      brassPaint,
    ),
  ];
  for (const [x, z] of [
    [0.2, 0.2],
    [-0.2, 0.2],
    [0.2, -0.2],
    [-0.2, -0.2],
  ]) {
    brass.push(
      tube(
        [
          [x, 0.11, z],
          [x, 1.04, z],
        ],
        () => 0.024,
        5,
        brassPaint,
      ),
    );
  }
  // The handle: a half ring over the cap.
  const handle = [];
  for (let s = 0; s <= 10; s++) {
    const a = (Math.PI * s) / 10;
    handle.push([0.09 * Math.cos(a), 1.34 + 0.15 * Math.sin(a), 0]);
  }
  brass.push(tube(handle, () => 0.012, 5, brassPaint));
  brass.push(tube(ring(0.12, 0.22, 12), () => 0.02, 5, brassPaint));
  const glass = box([-0.17, 0.16, -0.17], [0.17, 1.0, 0.17], () => [0.86, 0.93, 0.95]);
  return { brass: merge(...brass), glass };
}

// ---------------------------------------------------------------- files

// Sizes: [r, h] of the first decor recipe row that uses each node.
export const MODEL_FILES = Object.freeze({
  boulder_01: Object.freeze({ whole: true }),
  rock_07: Object.freeze({ whole: true }),
  dead_tree_trunk: Object.freeze({ whole: true }),
  Lantern_01: Object.freeze({ whole: true }),
  rock_moss_set_01: Object.freeze({ nodes: ['rock01', 'rock02', 'rock03', 'rock04', 'rock05', 'rock06'].map((n) => `rock_moss_set_01_${n}`) }),
  moss_01: Object.freeze({ nodes: ['a', 'b', 'c', 'd', 'tall_a', 'tall_b'].map((n) => `moss_01_${n}_LOD0`) }),
  fern_02: Object.freeze({ nodes: ['a', 'b', 'c'].map((n) => `fern_02_${n}`) }),
  calathea_orbifolia_01: Object.freeze({ nodes: ['b', 'd'].map((n) => `calathea_orbifolia_01_${n}`) }),
  anthurium_botany_01: Object.freeze({ nodes: ['anthurium_botany_01_b'] }),
});

const SIZES = {
  boulder_01: [0.47, 1.02],
  rock_07: [0.33, 0.69],
  dead_tree_trunk: [0.93, 2.35],
  Lantern_01: [0.52, 1.5],
  rock_moss_set_01_rock01: [0.23, 0.32],
  rock_moss_set_01_rock02: [0.2, 0.27],
  rock_moss_set_01_rock03: [0.18, 0.25],
  rock_moss_set_01_rock04: [0.19, 0.25],
  rock_moss_set_01_rock05: [0.15, 0.24],
  rock_moss_set_01_rock06: [0.14, 0.23],
  moss_01_a_LOD0: [0.14, 0.11],
  moss_01_b_LOD0: [0.11, 0.09],
  moss_01_c_LOD0: [0.22, 0.22],
  moss_01_d_LOD0: [0.18, 0.19],
  moss_01_tall_a_LOD0: [0.12, 0.18],
  moss_01_tall_b_LOD0: [0.2, 0.22],
  fern_02_a: [0.37, 1.06],
  fern_02_b: [0.32, 0.96],
  fern_02_c: [0.42, 0.89],
  calathea_orbifolia_01_b: [0.44, 1.72],
  calathea_orbifolia_01_d: [0.34, 1.32],
  anthurium_botany_01_b: [0.39, 1.84],
};
export const MODEL_SIZES = Object.freeze(SIZES);

const PEBBLE_TINTS = [
  [0.5, 0.47, 0.42],
  [0.42, 0.4, 0.38],
  [0.55, 0.5, 0.44],
  [0.38, 0.37, 0.36],
  [0.48, 0.44, 0.4],
  [0.44, 0.42, 0.37],
];

// Each node: its primitives as [material key, mesh].
function nodeShape(name) {
  if (name === 'boulder_01') return [['stone', rock(101, { flat: 0.95, moss: 0.3, tint: [0.46, 0.44, 0.4] })]];
  if (name === 'rock_07') return [['stone', rock(707, { flat: 0.9, moss: 0.2, tint: [0.42, 0.41, 0.39] })]];
  if (name === 'dead_tree_trunk') return [['wood', deadTrunk()]];
  if (name === 'Lantern_01') {
    const l = lantern();
    return [
      ['brass', l.brass],
      ['glass', l.glass],
    ];
  }
  const stone = /^rock_moss_set_01_rock0(\d)$/.exec(name);
  if (stone) {
    const k = Number(stone[1]);
    return [['stone', rock(300 + 17 * k, { flat: 0.8, moss: 0.55, tint: PEBBLE_TINTS[k - 1] })]];
  }
  if (name.startsWith('moss_01_')) return [['moss', mossClump(500 + name.length * 7 + name.charCodeAt(8), name.includes('tall'))]];
  if (name.startsWith('fern_02_')) return [['leaf', fern(600 + name.charCodeAt(8), 9)]];
  if (name.startsWith('calathea_')) return [['leaf', calathea(700 + name.charCodeAt(name.length - 1), name.endsWith('_b') ? 6 : 5)]];
  if (name.startsWith('anthurium_')) return [['leaf', anthurium(811)]];
  throw new Error(`no shape for ${name}`);
}

const MATERIALS = {
  stone: { metallic: 0, roughness: 0.86, doubleSided: false },
  moss: { metallic: 0, roughness: 0.95, doubleSided: false },
  wood: { metallic: 0, roughness: 0.9, doubleSided: false },
  leaf: { metallic: 0, roughness: 0.62, doubleSided: true },
  brass: { metallic: 0.85, roughness: 0.42, doubleSided: false },
  glass: { metallic: 0, roughness: 0.08, doubleSided: false, alpha: 0.3 },
};

// The shaped node, fitted to its size (the whole primitive set as one).
function fittedNode(name) {
  const prims = nodeShape(name);
  const all = merge(...prims.map(([, m]) => m));
  const [r, h] = SIZES[name];
  const b = bounds(all);
  const cx = (b.min[0] + b.max[0]) / 2;
  const cz = (b.min[2] + b.max[2]) / 2;
  const sy = h / (b.max[1] - b.min[1]);
  const sxz = (2 * r) / Math.hypot(b.max[0] - b.min[0], b.max[2] - b.min[2]);
  for (const [, m] of prims) {
    const p = m.positions;
    for (let i = 0; i < p.length; i += 3) {
      p[i] = (p[i] - cx) * sxz;
      p[i + 1] = (p[i + 1] - b.min[1]) * sy;
      p[i + 2] = (p[i + 2] - cz) * sxz;
    }
  }
  if (name === 'dead_tree_trunk') checkArch(merge(...prims.map(([, m]) => m)));
  return prims;
}

// The shapes are painted in display (sRGB) colours; glTF stores vertex
// colours linear.
function linearColours(colours) {
  return Float32Array.from(colours, (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
}

function materialName(file, key) {
  return file === 'Lantern_01' ? `Lantern_01_${key}` : `${file}_${key}`;
}

// Where the nodes of a set lie in their file: side by side along x, as a
// scan of several specimens would, so the page's baking has work to do.
function setOffset(index, count) {
  return [(index - (count - 1) / 2) * 0.9, 0, index % 2 ? 0.25 : -0.25];
}

function buildDocument(file) {
  const doc = new Document();
  const buffer = doc.createBuffer(file).setURI(`${file}.bin`);
  const materials = new Map();
  const material = (key) => {
    if (!materials.has(key)) {
      const spec = MATERIALS[key];
      const m = doc
        .createMaterial(materialName(file, key))
        .setBaseColorFactor([1, 1, 1, spec.alpha ?? 1])
        .setMetallicFactor(spec.metallic)
        .setRoughnessFactor(spec.roughness)
        .setDoubleSided(spec.doubleSided)
        .setAlphaMode(spec.alpha === undefined ? 'OPAQUE' : 'BLEND');
      materials.set(key, m);
    }
    return materials.get(key);
  };
  const meshNode = (name) => {
    const mesh = doc.createMesh(name);
    for (const [key, m] of fittedNode(name)) {
      const count = vertexCount(m);
      const accessor = (type, array) => doc.createAccessor().setType(type).setArray(array).setBuffer(buffer);
      const prim = doc
        .createPrimitive()
        .setAttribute('POSITION', accessor('VEC3', new Float32Array(m.positions)))
        .setAttribute('NORMAL', accessor('VEC3', vertexNormals(m)))
        .setAttribute('COLOR_0', accessor('VEC3', linearColours(m.colors)))
        .setIndices(accessor('SCALAR', count > 65535 ? new Uint32Array(m.indices) : new Uint16Array(m.indices)))
        .setMaterial(material(key));
      mesh.addPrimitive(prim);
    }
    return doc.createNode(name).setMesh(mesh);
  };
  const scene = doc.createScene(file);
  const spec = MODEL_FILES[file];
  if (spec.whole) scene.addChild(meshNode(file));
  else spec.nodes.forEach((name, i) => scene.addChild(meshNode(name).setTranslation(setOffset(i, spec.nodes.length))));
  doc.getRoot().setDefaultScene(scene);
  return doc;
}

// Every file as { gltf (text), bin (bytes) }, by file name.
export async function buildModels() {
  const io = new NodeIO();
  const out = {};
  for (const file of Object.keys(MODEL_FILES)) {
    const { json, resources } = await io.writeJSON(buildDocument(file));
    const bin = resources[`${file}.bin`];
    if (!bin || Object.keys(resources).length !== 1) throw new Error(`${file}: expected one buffer`);
    out[file] = { gltf: `${JSON.stringify(json, null, 1)}\n`, bin: Buffer.from(bin) };
  }
  return out;
}

export function modelPaths(outDir, file) {
  return { gltf: path.join(outDir, file, `${file}_1k.gltf`), bin: path.join(outDir, file, `${file}.bin`) };
}

async function main() {
  const outDir = path.resolve(process.argv[2] ?? DEFAULT_OUT);
  const models = await buildModels();
  for (const [file, { gltf, bin }] of Object.entries(models)) {
    const p = modelPaths(outDir, file);
    fs.mkdirSync(path.dirname(p.gltf), { recursive: true });
    fs.writeFileSync(p.gltf, gltf);
    fs.writeFileSync(p.bin, bin);
    console.log(`${path.relative(process.cwd(), p.gltf)}  ${bin.length} bytes of buffer`);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(`gen-decor-models: ${e.message}`);
    process.exit(1);
  });
}
