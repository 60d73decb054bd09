// The school's fingerprint: a seeded swim of twenty fish through the
// starting scape, plain boxes and open water, with pointer sweeps, escapes
// and decor changes, hashed bit for bit after every frame (spines, motion,
// the drawing uniforms, the bubbles). Work that makes the school cheaper must
// leave every bit of it as it was: a changed digest is a changed swim.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { defaultScapeObstacles } from '../../support/default-scape.mjs';
import { drawnSchool } from '../../support/drawn-school.mjs';
import { schoolFingerprint } from '../../support/school-fingerprint.mjs';

const box = (a, b) => new THREE.Box3(new THREE.Vector3(...a), new THREE.Vector3(...b));
const BOXES = [
  { id: 'rock', kind: 'seiryu_rock_s', box: box([-1.6, 0.4, -1.2], [-0.4, 2.2, 0.2]), detail: null, gap: null, foliage: false },
  {
    id: 'wood',
    kind: 'azalea_driftwood',
    box: box([0.3, 0.4, -0.5], [1.9, 3.4, 0.9]),
    detail: [box([0.3, 0.4, -0.5], [1.0, 1.6, 0.9]), box([0.9, 1.4, -0.2], [1.9, 3.4, 0.5])],
    gap: null,
    foliage: false,
  },
];

test('twenty fish for 450 frames swim bit for bit as recorded', { timeout: 120_000 }, async () => {
  const layouts = [await defaultScapeObstacles(), BOXES, []];
  assert.equal(schoolFingerprint(drawnSchool, layouts, { count: 20, frames: 450, layoutEvery: 150 }), 'b59ee8a2');
});
