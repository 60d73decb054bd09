// Fill levels and display states: hostile levels never reach the geometry,
// a locked bottle shows no liquid, and the thumbnail keys stay few.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bottleState, fillBucket, liquidSpan, rowVisual, shownLevel, thumbKey, toLevel } from '../../../../web/fish-lab/ink-bottles-3d/fill.js';

describe('levels', () => {
  test('only finite numbers count, clamped to 0..1', () => {
    const cases = [
      [0.4, 0.4],
      [NaN, 0],
      [Infinity, 0],
      [-Infinity, 0],
      ['0.5', 0],
      [null, 0],
      [undefined, 0],
      [1.5, 1],
      [-0.2, 0],
    ];
    for (const [given, want] of cases) assert.equal(toLevel(given), want, String(given));
  });

  test('the liquid stays between floor and fill top whatever the level', () => {
    for (const level of [NaN, Infinity, -3, 0, 0.5, 1, 7]) {
      const { floor, surface } = liquidSpan(0.05, 0.9, level);
      assert.ok(Number.isFinite(surface), `level ${level}`);
      assert.ok(surface > floor && surface <= 0.9 + 1e-12, `level ${level}: ${surface}`);
    }
    const full = liquidSpan(0.05, 0.9, 1);
    assert.ok(Math.abs(full.floor - 0.078) < 1e-12 && Math.abs(full.surface - 0.9) < 1e-12, JSON.stringify(full));
    const empty = liquidSpan(0.05, 0.9, 0);
    assert.ok(Math.abs(empty.surface - 0.105) < 1e-12, JSON.stringify(empty));
  });

  test('state defaults to full; locked or empty keepsake shows no liquid even at fill 1', () => {
    assert.deepEqual(bottleState(), { fillLevel: 1, emptyKeepsake: false, locked: false });
    assert.equal(shownLevel(bottleState({ fillLevel: 1, locked: true })), 0);
    assert.equal(shownLevel(bottleState({ fillLevel: 1, emptyKeepsake: true })), 0);
    assert.equal(shownLevel(bottleState({ fillLevel: 0.3 })), 0.3);
  });
});

describe('thumbnail keys', () => {
  test('fill buckets: full is 100, anything less at most 99', () => {
    const cases = [
      [1, 100],
      [2, 100],
      [0.999, 99],
      [0.994, 99],
      [0.5, 50],
      [0.004, 0],
      [0, 0],
      [NaN, 0],
    ];
    for (const [fill, want] of cases) assert.equal(fillBucket(fill), want, String(fill));
  });

  test('keys differ by ink, bucket, lock and keepsake, and levels of one bucket share a key', () => {
    const keys = new Set([
      thumbKey('t1_pearl_aqua', { fillLevel: 0.5 }),
      thumbKey('t1_pearl_aqua', { fillLevel: 0.6 }),
      thumbKey('t1_pearl_aqua', { fillLevel: 0.5, locked: true }),
      thumbKey('t1_pearl_aqua', { fillLevel: 0.5, emptyKeepsake: true }),
      thumbKey('t2_neon_cyan', { fillLevel: 0.5 }),
    ]);
    assert.equal(keys.size, 5);
    assert.equal(thumbKey('t1_pearl_aqua', { fillLevel: 0.501 }), thumbKey('t1_pearl_aqua', { fillLevel: 0.498 }));
  });
});

describe('gallery rows', () => {
  test('visuals from remaining ink, ownership and emptied bottles', () => {
    const cases = [
      [
        { unlocked: true, remainingPixels: 1 },
        { fillLevel: 0.08, locked: false, emptyKeepsake: false },
      ],
      [
        { unlocked: true, remainingPixels: 40000 },
        { fillLevel: 0.5, locked: false, emptyKeepsake: false },
      ],
      [
        { unlocked: true, remainingPixels: 200000 },
        { fillLevel: 1, locked: false, emptyKeepsake: false },
      ],
      [
        { unlocked: true, remainingPixels: 0 },
        { fillLevel: 0, locked: false, emptyKeepsake: true },
      ],
      [
        { unlocked: true, remainingPixels: 1e-10 },
        { fillLevel: 0, locked: false, emptyKeepsake: true },
      ],
      [
        { unlocked: false, remainingPixels: 0, emptiedCount: 0 },
        { fillLevel: 0, locked: true, emptyKeepsake: false },
      ],
      [
        { unlocked: false, remainingPixels: 0, emptiedCount: 2 },
        { fillLevel: 0, locked: false, emptyKeepsake: true },
      ],
      [
        { unlocked: true, remainingPixels: NaN },
        { fillLevel: 0, locked: false, emptyKeepsake: true },
      ],
      [
        { unlocked: true, remainingPixels: Infinity },
        { fillLevel: 0, locked: false, emptyKeepsake: true },
      ],
    ];
    for (const [row, want] of cases) assert.deepEqual(rowVisual(row), want, JSON.stringify(row));
  });
});
