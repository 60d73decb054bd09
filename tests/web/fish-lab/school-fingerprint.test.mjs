// The school's fingerprint: a seeded swim of twenty fish through the
// starting scape, plain boxes and open water, with pointer sweeps, escapes
// and decor changes, hashed bit for bit after every frame (spines, motion,
// the drawing uniforms, the bubbles). Work that makes the school cheaper must
// leave every bit of it as it was: a changed digest is a changed swim.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { defaultScapeObstacles } from '../../support/default-scape.mjs';
import { drawnSchool } from '../../support/drawn-school.mjs';
import { rockAndDriftwood } from '../../support/plain-decor.mjs';
import { schoolFingerprint } from '../../support/school-fingerprint.mjs';

test('twenty fish for 450 frames swim bit for bit as recorded', { timeout: 120_000 }, async () => {
  const layouts = [await defaultScapeObstacles(), rockAndDriftwood(), []];
  assert.equal(schoolFingerprint(drawnSchool, layouts, { count: 20, frames: 450, layoutEvery: 150 }), 'b59ee8a2');
});
