// The camera rig keeps the tank in the window whatever the user's orbit
// and zoom within the orbit's limits, and leaves a view that already shows
// the whole tank alone.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';
import { createCameraRig } from '../../../web/aquarium/camera-rig.js';
import { frameView, framingKind, sphericalOffset } from '../../../web/aquarium/framing.js';
import { orbitDistanceLimits, tankVolume } from '../../../web/aquarium/tiers.js';

// The orbit's angle limits, as the stage sets them.
const POLAR = [0.39, 1.56];
const AZIMUTH = [-1.2, 1.2];

// What the rig reads of the orbit controls; update looks at the target as
// the real controls do.
function fakeControls(camera) {
  return {
    target: new THREE.Vector3(),
    enabled: true,
    enableDamping: true,
    maxDistance: 25,
    update() {
      camera.lookAt(this.target);
      camera.updateMatrixWorld();
    },
    addEventListener() {},
    removeEventListener() {},
  };
}

function rigFor(tier, aspect) {
  const camera = new THREE.PerspectiveCamera(31, aspect, 0.08, 95);
  const controls = fakeControls(camera);
  const volume = tankVolume(tier, 'orbit3d', aspect);
  const state = { tier, view: 'orbit3d', volume, limits: orbitDistanceLimits(volume, 'orbit3d') };
  const rig = createCameraRig({ camera, controls }, { uniforms: {} }, state);
  rig.setView(framingKind(tier, 'orbit3d'), true);
  return { camera, controls, rig, state };
}

// The glass box's corners in normalised device coordinates.
function glassOnScreen(camera, volume) {
  const out = [];
  for (const x of [-volume.halfWidth, volume.halfWidth])
    for (const y of [0, volume.height]) for (const z of [-volume.halfDepth, volume.halfDepth]) out.push(new THREE.Vector3(x, y, z).project(camera));
  return out;
}

// The user orbits to (polar, azimuth) at `distance` from the target.
function orbitTo({ camera, controls, rig }, polar, azimuth, distance) {
  camera.position.copy(controls.target).add(new THREE.Vector3(...sphericalOffset(distance, polar, azimuth)));
  rig.update(1 / 60);
  controls.update();
}

describe('camera rig', () => {
  const cases = [
    ['mini', 240 / 360],
    ['mini', 320 / 480],
    ['large', 760 / 560],
    ['wallpaper', 16 / 9],
  ];
  for (const [tier, aspect] of cases) {
    test(`${tier} at aspect ${aspect.toFixed(2)}: no orbit or zoom within the limits pushes the glass out of the window`, () => {
      const parts = rigFor(tier, aspect);
      const { camera, state } = parts;
      for (const polar of [POLAR[0], 0.8, 1.2, POLAR[1]]) {
        for (const azimuth of [AZIMUTH[0], -0.6, 0, 0.6, AZIMUTH[1]]) {
          // Zoomed in as far as the distance limit lets the user.
          orbitTo(parts, polar, azimuth, state.limits.min);
          for (const p of glassOnScreen(camera, state.volume)) {
            assert.ok(
              Math.abs(p.x) <= 1 + 1e-9 && Math.abs(p.y) <= 1 + 1e-9 && p.z < 1,
              `polar ${polar}, azimuth ${azimuth}: corner at ${p.x.toFixed(3)}, ${p.y.toFixed(3)}`,
            );
          }
        }
      }
    });
  }

  test('the framed view and an orbit that shows the whole tank stay where they are', () => {
    const parts = rigFor('mini', 240 / 360);
    const { camera, controls, rig, state } = parts;
    const goal = frameView('mini', state.volume, camera.aspect, state.limits.min);
    assert.deepEqual(camera.position.toArray(), goal.position);
    rig.update(1 / 60);
    assert.deepEqual(camera.position.toArray(), goal.position);
    // Farther out than the frame, a little to the side.
    orbitTo(parts, 1.3, 0.3, 1.2 * goal.distance);
    assert.ok(Math.abs(camera.position.distanceTo(controls.target) - 1.2 * goal.distance) < 1e-9);
  });
});
