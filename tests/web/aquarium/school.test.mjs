import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { wantedCatalogFish } from '../../../web/aquarium/catalog-plan.js';
import { wantedFish } from '../../../web/aquarium/fish-plan.js';
import { createTankSchool } from '../../../web/aquarium/school.js';
import { INITIAL_BOUNDS } from '../../../web/aquarium/tiers.js';
import { fxBrightnessUniform, setFxBrightness } from '../../../web/fish-lab/fx-config.js';
import { toTankRoster } from '../../../web/game/store.js';

// A skin with ink, as the skin provider hands it over.
function inkedSkin() {
  const texture = new THREE.Texture();
  texture.inkIndexTex = new THREE.DataTexture(new Uint8Array(8 * 4 * 4), 8, 4);
  texture.inkPaletteTex = new THREE.DataTexture(new Uint8Array(256 * 4 * 4), 256, 4);
  return { texture, aspect: 0.6 };
}

test('inked fish in the tank hold the one shared brightness uniform', () => {
  const camera = new THREE.PerspectiveCamera(25, 0.66, 0.08, 95);
  const school = createTankSchool({ scene: new THREE.Scene(), camera, bounds: INITIAL_BOUNDS });
  try {
    const entries = wantedFish([
      { id: 'draw-a', inTank: true, size: 'small' },
      { id: 'draw-b', inTank: true, size: 'medium' },
    ]);
    const slot = { x: 0, y: 3, z: 0, depth: 0, heading: 1 };
    const fish = entries.map((entry) => school.add({ entry, skin: inkedSkin(), slot, inkWater: null }));
    for (const f of fish) assert.equal(f.uniforms.uFxBrightness, fxBrightnessUniform);
    setFxBrightness('soft');
    assert.deepEqual(
      fish.map((f) => f.material.uniforms.uFxBrightness.value),
      [0.65, 0.65],
    );
  } finally {
    setFxBrightness('standard');
    school.dispose();
  }
});

test("a catalog fish swims with its row's body, its doodle mapped to the drawn part, its tint and glow", () => {
  const camera = new THREE.PerspectiveCamera(25, 0.66, 0.08, 95);
  const school = createTankSchool({ scene: new THREE.Scene(), camera, bounds: INITIAL_BOUNDS });
  try {
    const rows = toTankRoster([
      { id: 'c-koi', speciesId: 'prism-koi', variantId: 'standard', location: 'tank' },
      { id: 'c-plain', speciesId: 'guppy', variantId: 'standard', location: 'tank' },
    ]);
    const slot = { x: 0, y: 3, z: 0, depth: 0, heading: 1 };
    const uvBounds = [0.25, 0.1, 0.75, 0.9];
    const [koi, plain] = wantedCatalogFish(rows, 10).map((entry) =>
      school.add({ entry, skin: { texture: new THREE.Texture(), uvBounds, aspect: 0.9 }, slot, inkWater: null }),
    );
    assert.equal(koi.speciesId, 'prism-koi');
    assert.equal(koi.rarity, 'legendary');
    assert.equal(koi.preset.id, 'ranchu');
    assert.equal(koi.aspect, 0.9);
    assert.ok(Math.abs(koi.length - 1.42 * 0.92) < 0.2, `length ${koi.length}`);
    const uv = koi.geometry.getAttribute('uv');
    const us = Array.from({ length: uv.count }, (_, i) => uv.getX(i));
    const vs = Array.from({ length: uv.count }, (_, i) => uv.getY(i));
    assert.deepEqual([Math.min(...us), Math.min(...vs), Math.max(...us), Math.max(...vs)], Array.from(new Float32Array(uvBounds)));
    assert.equal(koi.uniforms.uEffect.value, 3);
    assert.ok('RARITY_FX' in koi.material.defines);
    assert.equal(`#${koi.uniforms.uEffectColor.value.getHexString()}`, '#f4dcff');
    assert.notDeepEqual(koi.uniforms.uTint.value.toArray(), [1, 1, 1]);
    // A fish without an effect draws with the plain program.
    assert.equal(plain.uniforms.uEffect.value, 0);
    assert.ok(!('RARITY_FX' in plain.material.defines));
    assert.equal(plain.schooling, true);
  } finally {
    school.dispose();
  }
});
