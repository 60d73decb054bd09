// The committed bottle model is what the generator makes today, passes the
// glTF validator, and holds the nodes the page's contract asks for.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { NodeIO } from '@gltf-transform/core';
import validator from 'gltf-validator';
import { BOTTLE_FILES, DEFAULT_OUT, bottleModelPath, buildBottleModels } from '../../../../tools/gen-bottle-models.mjs';

const generated = await buildBottleModels();

test('the committed files are the generator output, byte for byte, valid, without textures or extensions', async () => {
  assert.deepEqual(Object.keys(generated), [...BOTTLE_FILES]);
  for (const [file, bytes] of Object.entries(generated)) {
    const committed = fs.readFileSync(bottleModelPath(DEFAULT_OUT, file));
    assert.ok(committed.equals(bytes), `${file}.glb differs: regenerate with node tools/gen-bottle-models.mjs`);
    const report = await validator.validateBytes(new Uint8Array(committed));
    assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages));
    const doc = await new NodeIO().readBinary(new Uint8Array(committed));
    const root = doc.getRoot();
    assert.equal(root.listTextures().length, 0);
    assert.equal(root.listExtensionsUsed().length, 0);
    const nodes = root.listNodes();
    const named = (name) => nodes.filter((n) => n.getName() === name);
    assert.equal(named('GlassShell').length, 1);
    assert.ok(named('GlassShell')[0].getMesh());
    assert.equal(named('LiquidVolume').length, 1);
    assert.ok(named('LiquidVolume')[0].getMesh());
    assert.ok(nodes.some((n) => n.getName().startsWith('Ornament_') && n.getMesh()));
    for (const anchor of ['VfxAnchor_Core', 'VfxAnchor_Mouth']) {
      assert.equal(named(anchor).length, 1, anchor);
      assert.equal(named(anchor)[0].getMesh(), null, `${anchor} must be empty`);
    }
  }
});
