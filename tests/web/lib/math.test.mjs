// The one seeded generator of lib/math.js.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { seededRandom } from '../../../web/lib/math.js';

// Reference LCG in exact integer arithmetic.
function referenceSequence(seed, count) {
  const m = 2n ** 32n;
  let s = ((BigInt(seed) % m) + m) % m;
  const out = [];
  for (let i = 0; i < count; i += 1) {
    s = (1664525n * s + 1013904223n) % m;
    out.push(Number(s) / 2 ** 32);
  }
  return out;
}

test('seededRandom: exact 32-bit LCG sequence for several seeds, wrapping like int32', () => {
  assert.equal(seededRandom(0)(), 1013904223 / 2 ** 32);
  // The tank's seeds, the ink effects' point and ember seeds, and the int32 edges.
  for (const seed of [0, 1, 7001, 32365, 0x1b873593, 0x51f1a3e, 0x2545f491, 2147483647, 2 ** 31, -1, -123456789]) {
    const next = seededRandom(seed);
    const got = Array.from({ length: 64 }, next);
    assert.deepEqual(got, referenceSequence(seed, 64), `seed ${seed}`);
  }
  // Seeds are read as 32-bit integers: 2^32 - 1 and -1 are the same seed.
  assert.deepEqual(Array.from({ length: 8 }, seededRandom(2 ** 32 - 1)), Array.from({ length: 8 }, seededRandom(-1)));
});

test('seededRandom: values stay in [0, 1) and two generators with one seed agree', () => {
  const a = seededRandom(7001);
  const b = seededRandom(7001);
  for (let i = 0; i < 20000; i += 1) {
    const v = a();
    assert.ok(v >= 0 && v < 1);
    assert.equal(v, b());
  }
});
