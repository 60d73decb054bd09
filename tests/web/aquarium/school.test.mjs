import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { wantedFish } from '../../../web/aquarium/fish-plan.js';
import { createTankSchool } from '../../../web/aquarium/school.js';
import { INITIAL_BOUNDS } from '../../../web/aquarium/tiers.js';
import { fxBrightnessUniform, setFxBrightness } from '../../../web/fish-lab/fx-config.js';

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
