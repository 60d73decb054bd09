// Makes the hand-made ink bottle models: node tools/gen-bottle-models.mjs [out-dir]
// Writes <out-dir>/t6_soulflame.glb (out-dir defaults to
// web/assets/models/bottles). Deterministic: the wobble of the glass and the
// ornaments' shading come from the page's seeded generator and value noise,
// so a rerun gives the same bytes and the committed file can be checked
// against it. No textures, no extensions.
//
// The node contract the page checks: meshes under "GlassShell", one convex
// mesh under "LiquidVolume" (its vertices bound the ray-marched lava),
// "Ornament_*" meshes, and the empty anchors "VfxAnchor_Core" (the liquid's
// centre) and "VfxAnchor_Mouth" (the opening). The bottle stands on y = 0.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Document, NodeIO } from '@gltf-transform/core';

import { noise, random } from '../web/art.js';
import { clamp01, emptyMesh, merge, vertexCount, vertexNormals } from './decor-models/shapes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const DEFAULT_OUT = path.join(here, '..', 'web', 'assets', 'models', 'bottles');
export const BOTTLE_FILES = Object.freeze(['t6_soulflame']);
const SEED = 235 + 135;

// A surface of revolution through rings [radius, y], `sides` around, with
// optional caps; radius(angle) may wobble a ring.
function lathe(rings, sides, paint, { capBottom = false, capTop = false, wobble = () => 1 } = {}) {
  const mesh = emptyMesh();
  rings.forEach(([r, y], i) => {
    for (let s = 0; s < sides; s++) {
      const a = (2 * Math.PI * s) / sides;
      const k = wobble(a, y);
      const p = [r * k * Math.cos(a), y, r * k * Math.sin(a)];
      mesh.positions.push(...p);
      mesh.colors.push(...paint(p, i / (rings.length - 1)));
    }
  });
  for (let i = 0; i < rings.length - 1; i++) {
    for (let s = 0; s < sides; s++) {
      const a = i * sides + s;
      const b = i * sides + ((s + 1) % sides);
      mesh.indices.push(a, a + sides, b, b, a + sides, b + sides);
    }
  }
  const cap = (ring, up) => {
    const centre = vertexCount(mesh);
    const [, y] = rings[ring];
    mesh.positions.push(0, y, 0);
    mesh.colors.push(...paint([0, y, 0], ring === 0 ? 0 : 1));
    for (let s = 0; s < sides; s++) {
      const a = ring * sides + s;
      const b = ring * sides + ((s + 1) % sides);
      if (up) mesh.indices.push(centre, b, a);
      else mesh.indices.push(centre, a, b);
    }
  };
  if (capBottom) cap(0, false);
  if (capTop) cap(rings.length - 1, true);
  return mesh;
}

// A ring of metal: a torus of `tube` radius around y.
function torus(radius, tube, y, sides, paint) {
  const mesh = emptyMesh();
  const around = 12;
  for (let s = 0; s < sides; s++) {
    const a = (2 * Math.PI * s) / sides;
    for (let t = 0; t < around; t++) {
      const b = (2 * Math.PI * t) / around;
      const r = radius + tube * Math.cos(b);
      const p = [r * Math.cos(a), y + tube * Math.sin(b), r * Math.sin(a)];
      mesh.positions.push(...p);
      mesh.colors.push(...paint(p, t / around));
    }
  }
  for (let s = 0; s < sides; s++) {
    for (let t = 0; t < around; t++) {
      const a = s * around + t;
      const b = ((s + 1) % sides) * around + t;
      const c = s * around + ((t + 1) % around);
      const d = ((s + 1) % sides) * around + ((t + 1) % around);
      mesh.indices.push(a, c, b, b, c, d);
    }
  }
  return mesh;
}

const GLASS_RINGS = [
  [0.34, 0],
  [0.5, 0.06],
  [0.58, 0.2],
  [0.62, 0.5],
  [0.56, 0.78],
  [0.4, 0.96],
  [0.24, 1.06],
  [0.2, 1.16],
  [0.22, 1.22],
  [0.27, 1.25],
];
// Convex: the radius bends inward only, so the hull is the mesh itself.
const LIQUID_RINGS = [
  [0.3, 0.06],
  [0.46, 0.16],
  [0.55, 0.48],
  [0.46, 0.8],
  [0.3, 0.9],
];

function gold(next) {
  const ox = next() * 50;
  return (p) => {
    const k = 0.82 + 0.3 * noise(6 * p[0] + ox, 6 * p[1] + 6 * p[2]);
    return [clamp01(0.83 * k), clamp01(0.62 * k), clamp01(0.25 * k)];
  };
}

function soulflameParts() {
  const next = random(SEED);
  const wobbleX = next() * 40;
  const glass = lathe(GLASS_RINGS, 48, () => [1, 1, 1], {
    capBottom: true,
    wobble: (a, y) => 1 + 0.012 * (noise(3 * Math.cos(a) + wobbleX, 4 * y) - 0.5),
  });
  const liquid = lathe(LIQUID_RINGS, 10, () => [1, 0.42, 0.1], { capBottom: true, capTop: true });
  const collar = merge(torus(0.235, 0.035, 1.1, 40, gold(next)), torus(0.28, 0.03, 1.24, 40, gold(next)));
  const base = torus(0.4, 0.04, 0.05, 48, gold(next));
  const claws = [];
  const clawCount = 5;
  for (let k = 0; k < clawCount; k++) {
    const a = (2 * Math.PI * k) / clawCount + 0.2 * (next() - 0.5);
    const paint = gold(next);
    const tip = [
      [0.44, 0.06],
      [0.6, 0.3],
      [0.64, 0.46],
    ].map(([r, y]) => [r * Math.cos(a), y, r * Math.sin(a)]);
    const side = [-Math.sin(a) * 0.035, 0, Math.cos(a) * 0.035];
    const mesh = emptyMesh();
    for (const p of tip) {
      for (const sign of [-1, 1]) {
        const q = [p[0] + sign * side[0], p[1], p[2] + sign * side[2]];
        mesh.positions.push(...q);
        mesh.colors.push(...paint(q));
      }
    }
    mesh.indices.push(0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5);
    claws.push(mesh);
  }
  return { glass, liquid, collar, base, claws: merge(...claws) };
}

function linearColours(colours) {
  return Float32Array.from(colours, (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
}

export function buildDocument() {
  const doc = new Document();
  const buffer = doc.createBuffer('t6_soulflame');
  const accessor = (type, array) => doc.createAccessor().setType(type).setArray(array).setBuffer(buffer);
  const material = (name, { colour, metallic, roughness, alpha, doubleSided = false }) =>
    doc
      .createMaterial(name)
      .setBaseColorFactor([...colour, alpha ?? 1])
      .setMetallicFactor(metallic)
      .setRoughnessFactor(roughness)
      .setDoubleSided(doubleSided)
      .setAlphaMode(alpha === undefined ? 'OPAQUE' : 'BLEND');
  const meshNode = (name, m, mat) => {
    const prim = doc
      .createPrimitive()
      .setAttribute('POSITION', accessor('VEC3', new Float32Array(m.positions)))
      .setAttribute('NORMAL', accessor('VEC3', vertexNormals(m)))
      .setAttribute('COLOR_0', accessor('VEC3', linearColours(m.colors)))
      .setIndices(accessor('SCALAR', new Uint16Array(m.indices)))
      .setMaterial(mat);
    return doc.createNode(name).setMesh(doc.createMesh(name).addPrimitive(prim));
  };
  const parts = soulflameParts();
  const glassMat = material('soulflame_glass', { colour: [0.9, 0.95, 1], metallic: 0, roughness: 0.05, alpha: 0.3, doubleSided: true });
  const lavaMat = material('soulflame_lava', { colour: [1, 0.5, 0.2], metallic: 0, roughness: 0.6 });
  const goldMat = material('soulflame_gold', { colour: [1, 1, 1], metallic: 1, roughness: 0.3 });
  const scene = doc.createScene('t6_soulflame');
  const root = doc.createNode('t6_soulflame');
  root.addChild(meshNode('GlassShell', parts.glass, glassMat));
  root.addChild(meshNode('LiquidVolume', parts.liquid, lavaMat));
  root.addChild(meshNode('Ornament_Collar', parts.collar, goldMat));
  root.addChild(meshNode('Ornament_Base', parts.base, goldMat));
  root.addChild(meshNode('Ornament_Claws', parts.claws, goldMat));
  root.addChild(doc.createNode('VfxAnchor_Core').setTranslation([0, 0.48, 0]));
  root.addChild(doc.createNode('VfxAnchor_Mouth').setTranslation([0, 1.25, 0]));
  scene.addChild(root);
  doc.getRoot().setDefaultScene(scene);
  return doc;
}

// Every file's bytes, by file name.
export async function buildBottleModels() {
  const io = new NodeIO();
  return { t6_soulflame: Buffer.from(await io.writeBinary(buildDocument())) };
}

export const bottleModelPath = (outDir, file) => path.join(outDir, `${file}.glb`);

async function main() {
  const outDir = path.resolve(process.argv[2] ?? DEFAULT_OUT);
  fs.mkdirSync(outDir, { recursive: true });
  for (const [file, bytes] of Object.entries(await buildBottleModels())) {
    fs.writeFileSync(bottleModelPath(outDir, file), bytes);
    console.log(`${path.relative(process.cwd(), bottleModelPath(outDir, file))}  ${bytes.length} bytes`);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((e) => {
    console.error(`gen-bottle-models: ${e.message}`);
    process.exit(1);
  });
}
