import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fishWake, fractionToPointer, hoverRippleDue, pickMiddle, pickPlaneZ, pickWater, rippleDrop, wakeMemo } from '../../../web/aquarium/pointer.js';

const towards = (from, to) => {
  const d = to.map((v, i) => v - from[i]);
  const n = Math.hypot(...d);
  return { origin: from, dir: d.map((v) => v / n) };
};

test('picking the water surface', () => {
  const hit = pickWater(towards([0, 12, 20], [1, 7.96, 0.5]), 7.96, 2.3, 2.3);
  assert.ok(Math.abs(hit.x - 1) < 1e-9 && Math.abs(hit.z - 0.5) < 1e-9 && hit.y === 7.96);
  // Outside the glass (with its 0.02 margin), near-horizontal, behind the camera.
  assert.equal(pickWater(towards([0, 12, 20], [2.29, 7.96, 0]), 7.96, 2.3, 2.3), null);
  assert.equal(pickWater({ origin: [0, 8, 20], dir: [0, -0.019, -0.9998] }, 7.96, 2.3, 2.3), null);
  assert.equal(pickWater(towards([0, 5, 20], [0, 4, 0]), 7.96, 2.3, 2.3), null);
});

test('picking the middle plane under the water', () => {
  const hit = pickMiddle(towards([0, 4, 20], [1.2, 3, 0]), 7.96, 2.3);
  assert.ok(Math.abs(hit.x - 1.2) < 1e-9 && Math.abs(hit.y - 3) < 1e-9);
  assert.equal(pickMiddle(towards([0, 4, 20], [1.2, 0.3, 0]), 7.96, 2.3), null);
  assert.equal(pickMiddle(towards([0, 4, 20], [1.2, 8.1, 0]), 7.96, 2.3), null);
  assert.equal(pickMiddle(towards([0, 4, 20], [2.4, 3, 0]), 7.96, 2.3), null);
});

test('ripple strength and radius', () => {
  assert.deepEqual({ ...rippleDrop(true) }, { strength: 0.22, radius: 0.068 });
  assert.deepEqual({ ...rippleDrop(false) }, { strength: 0.075, radius: 0.042 });
});

test('hover ripples need 0.065 s and 0.12 apart', () => {
  const last = { time: 1, x: 0, z: 0 };
  assert.equal(hoverRippleDue(1.07, { x: 0.2, z: 0 }, last), true);
  assert.equal(hoverRippleDue(1.06, { x: 0.2, z: 0 }, last), false);
  assert.equal(hoverRippleDue(2, { x: 0.1, z: 0.05 }, last), false);
  assert.equal(hoverRippleDue(0, { x: 0, z: 0 }, null), true);
});

test('page fractions to the fish pointer', () => {
  assert.deepEqual(fractionToPointer({ x: 0.25, y: 0.75 }, false), { x: -0.5, y: -0.5 });
  assert.deepEqual(fractionToPointer({ x: 1, y: 0 }, false), { x: 1, y: 1 });
  assert.equal(fractionToPointer({ x: 1, y: 0 }, true), null);
  assert.equal(fractionToPointer({ x: -0.01, y: 0.5 }, false), null);
  assert.equal(fractionToPointer({ x: NaN, y: 0.5 }, false), null);
  assert.equal(fractionToPointer(null, true), null);
});

test('the front glass plane', () => {
  const hit = pickPlaneZ(towards([0, 4, 20], [1, 3, 2.3]), 2.3);
  assert.ok(Math.abs(hit.x - 1) < 1e-9 && Math.abs(hit.y - 3) < 1e-9 && hit.z === 2.3);
  assert.equal(pickPlaneZ({ origin: [0, 4, 20], dir: [0, 0, 1] }, 2.3), null);
  assert.equal(pickPlaneZ({ origin: [0, 4, 20], dir: [1, 0, 0] }, 2.3), null);
});

test('fish wakes: surface crossings and wall approaches, at most every 1.4 s', () => {
  const level = 7.96;
  const hw = 2.3;
  const memo = wakeMemo();
  const wake = (x, y, now, busy = false) => fishWake({ x, y }, memo, level, hw, now, busy);
  assert.equal(wake(0, 7.0, 0), null, 'the first frame only remembers');
  assert.equal(wake(0, 7.35, 2), 'fish-surface');
  // Down and up again within 1.4 s: no second ripple.
  wake(0, 7.0, 2.5);
  assert.equal(wake(0, 7.4, 3.0), null);
  // High up and newly near a side wall.
  wake(1.5, 6.9, 4);
  assert.equal(wake(1.9, 6.9, 4.1), 'fish-wall');
  wake(1.5, 6.9, 6);
  // Too deep for a wall wake; busy with the cat glass: nothing.
  assert.equal(wake(1.9, 6.5, 6.1), null);
  wake(0, 7.0, 8, true);
  assert.equal(wake(0, 7.5, 8.1, true), null);
  // The memo is one record brought up to date, not a new one a frame.
  assert.deepEqual(memo, { y: 7.5, nearWall: false, last: 4.1, seen: true });
});
