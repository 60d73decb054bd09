// The committed decor models are what the generator makes today, pass the
// glTF validator, and hold the names, sizes and shapes the page relies on.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { NodeIO } from '@gltf-transform/core';
import validator from 'gltf-validator';

import { ARCH, DEFAULT_OUT, MODEL_FILES, MODEL_SIZES, buildModels, checkArch, modelPaths } from '../../../tools/gen-decor-models.mjs';

const generated = await buildModels();
const io = new NodeIO();
const documents = {};
for (const file of Object.keys(MODEL_FILES)) documents[file] = await io.read(modelPaths(DEFAULT_OUT, file).gltf);

// World-space positions and triangles of one node of a document.
function nodeGeometry(doc, name) {
  const node = doc
    .getRoot()
    .listNodes()
    .find((n) => n.getName() === name);
  const positions = [];
  const indices = [];
  const materials = [];
  for (const prim of node.getMesh().listPrimitives()) {
    const base = positions.length / 3;
    positions.push(...prim.getAttribute('POSITION').getArray());
    for (const i of prim.getIndices().getArray()) indices.push(base + i);
    materials.push(prim.getMaterial());
  }
  return { node, positions, indices, materials };
}

function extent(positions) {
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < positions.length; i += 3) {
    for (let k = 0; k < 3; k++) {
      min[k] = Math.min(min[k], positions[i + k]);
      max[k] = Math.max(max[k], positions[i + k]);
    }
  }
  return { min, max };
}

describe('generated decor models', () => {
  test('the committed files are the generator output, byte for byte, and hold no validator error', async () => {
    for (const [file, { gltf, bin }] of Object.entries(generated)) {
      const p = modelPaths(DEFAULT_OUT, file);
      assert.equal(fs.readFileSync(p.gltf, 'utf8'), gltf, `${file}: regenerate with node tools/gen-decor-models.mjs`);
      assert.ok(fs.readFileSync(p.bin).equals(bin), `${file}.bin differs from the generator's`);
      const report = await validator.validateBytes(new Uint8Array(Buffer.from(gltf)), {
        uri: p.gltf,
        externalResourceFunction: (uri) => Promise.resolve(new Uint8Array(fs.readFileSync(path.join(path.dirname(p.gltf), decodeURIComponent(uri))))),
      });
      assert.equal(report.issues.numErrors, 0, `${file}: ${JSON.stringify(report.issues.messages)}`);
      const json = JSON.parse(gltf);
      assert.equal(json.images, undefined, `${file} has images`);
      assert.equal(json.textures, undefined, `${file} has textures`);
      assert.equal(json.extensionsUsed, undefined, `${file} uses extensions`);
      assert.deepEqual(
        json.buffers.map((b) => b.uri),
        [`${file}.bin`],
      );
    }
  });

  test('node names are unique; whole files have one root named as the file; every node stands upright at its recipe ratio', () => {
    for (const [file, spec] of Object.entries(MODEL_FILES)) {
      const doc = documents[file];
      const names = doc
        .getRoot()
        .listNodes()
        .map((n) => n.getName());
      assert.equal(new Set(names).size, names.length, `${file}: repeated node names`);
      const roots = doc.getRoot().getDefaultScene().listChildren();
      if (spec.whole)
        assert.deepEqual(
          roots.map((n) => n.getName()),
          [file],
        );
      for (const name of spec.whole ? [file] : spec.nodes) {
        const { node, positions, materials } = nodeGeometry(doc, name);
        assert.ok(node, `${file}: node ${name} is missing`);
        const { min, max } = extent(positions);
        const [r, h] = MODEL_SIZES[name];
        const height = max[1] - min[1];
        const diagonal = Math.hypot(max[0] - min[0], max[2] - min[2]);
        assert.ok(Math.abs(height / diagonal - h / (2 * r)) < 0.01 * (h / (2 * r)), `${name}: ${height} : ${diagonal}`);
        assert.ok(Math.abs(min[1]) < 1e-4, `${name}: bottom at ${min[1]}`);
        assert.ok(Math.abs(min[0] + max[0]) < 1e-4 && Math.abs(min[2] + max[2]) < 1e-4, `${name}: footprint off centre`);
        for (const m of materials) {
          assert.equal(m.getBaseColorTexture(), null);
          assert.equal(m.getAlphaMode() === 'BLEND', /glass/.test(m.getName()), `${m.getName()}`);
          if (/^(fern|calathea|anthurium)/.test(name)) assert.equal(m.getDoubleSided(), true, `${name}: leaves are two-sided`);
        }
      }
    }
  });

  test('the trunk leaves the band under its arch open but for two legs', () => {
    const { positions, indices } = nodeGeometry(documents.dead_tree_trunk, 'dead_tree_trunk');
    assert.doesNotThrow(() => checkArch({ positions, indices }));
    // Both legs really stand in the band, one on each side.
    const legs = new Set();
    for (let i = 0; i < positions.length; i += 3) {
      const y = positions[i + 1];
      if (y > ARCH.bandLow && y < ARCH.bandHigh) legs.add(Math.sign(positions[i + 2]));
    }
    assert.deepEqual([...legs].sort(), [-1, 1]);
    // A stray vertex in the band is caught.
    assert.throws(() => checkArch({ positions: [0, 0.3, 0, 0, 0.7, 0, 0.1, 0.5, 0.1], indices: [0, 1, 2] }), /open band/);
  });

  test('the lantern has brass and a closed glass volume roomy enough for the flame', () => {
    const { materials, positions } = nodeGeometry(documents.Lantern_01, 'Lantern_01');
    assert.deepEqual(materials.map((m) => m.getName()).sort(), ['Lantern_01_brass', 'Lantern_01_glass']);
    const glass = documents.Lantern_01.getRoot()
      .listMeshes()[0]
      .listPrimitives()
      .find((p) => p.getMaterial().getName() === 'Lantern_01_glass');
    const { min, max } = extent(glass.getAttribute('POSITION').getArray());
    for (let k = 0; k < 3; k++) assert.ok((max[k] - min[k]) / 2 >= 0.08, `glass half-size ${(max[k] - min[k]) / 2}`);
    const all = extent(positions);
    assert.ok(min[1] > all.min[1] && max[1] < all.max[1], 'the glass sits inside the lantern');
  });
});
