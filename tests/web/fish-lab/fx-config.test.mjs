import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { INK_CATALOG } from '../../../web/fish-lab/ink-catalog.js';
import {
  FX,
  INK_PARTICLE,
  INK_STYLE,
  STANDARD_FISH_PX,
  coveredEye,
  createFxPool,
  effectiveInkRate,
  fxBrightnessUniform,
  plantPhase,
  setFxBrightness,
} from '../../../web/fish-lab/fx-config.js';

describe('effect tables', () => {
  test('every catalog style has its code, and exactly the inks that emit have a particle shape', () => {
    const styles = [...new Set(INK_CATALOG.inks.map((ink) => ink.style))];
    assert.deepEqual(Object.keys(INK_STYLE), styles, 'codes follow the catalog order');
    assert.deepEqual(
      Object.values(INK_STYLE),
      styles.map((_, k) => k + 1),
    );
    const emitting = new Set(INK_CATALOG.inks.filter((ink) => ink.baseRate > 0).map((ink) => ink.style));
    assert.deepEqual(new Set(Object.keys(INK_PARTICLE)), emitting);
    assert.equal(STANDARD_FISH_PX, 40000);
  });

  test('the shared tables cannot be changed by a reader', () => {
    assert.throws(() => {
      FX.ribbonLanes[0][2] = 9;
    }, TypeError);
    assert.throws(() => {
      INK_PARTICLE.sakura[2] = 1;
    }, TypeError);
    assert.equal(FX.ribbonLanes[0][2], 0.22);
  });
});

describe('brightness', () => {
  test('mode names and clamped numbers set the shared uniform; anything else keeps it', () => {
    const rows = [
      // input, brightness after
      ['vivid', 1.25],
      [2, 1.25],
      [-1, 0],
      ['blinding', 0],
      ['toString', 0],
      ['0.5', 0],
      [Number.NaN, 0],
      [Number.POSITIVE_INFINITY, 0],
      [null, 0],
      ['soft', 0.65],
      [0.3, 0.3],
      ['standard', 1],
    ];
    for (const [input, expected] of rows) {
      assert.equal(setFxBrightness(input), expected, String(input));
      assert.equal(fxBrightnessUniform.value, expected, String(input));
    }
    assert.ok(Object.is(setFxBrightness(-0), 0) && Object.is(fxBrightnessUniform.value, 0), 'no negative zero');
    setFxBrightness('standard');
  });
});

describe('particle pool', () => {
  const fishA = { name: 'a' };
  const fishB = { name: 'b' };

  test('a full pool recycles its oldest slot', () => {
    const pool = createFxPool(2);
    assert.equal(pool.slots.length, 2);
    assert.ok(pool.slots.every((s) => s.owner === null));
    const first = pool.take(fishA, 0);
    const second = pool.take(fishA, 0);
    assert.notEqual(first, second);
    const third = pool.take(fishA, 0);
    assert.equal(third, first);
    assert.deepEqual([first.serial, second.serial], [3, 2]);
    // Across owners too: the oldest is fish A's second particle.
    assert.equal(pool.take(fishB, 1), second);
    assert.deepEqual([second.owner, second.kind, second.age], [fishB, 1, 0]);
  });

  test('per-kind and per-owner limits recycle within the fish first', () => {
    const pool = createFxPool(6);
    const a0 = pool.take(fishA, 0, 2, 3);
    const a1 = pool.take(fishA, 0, 2, 3);
    pool.take(fishB, 0, 2, 3);
    a0.age = 1.2;
    // A holds two of kind 0: the third reuses its oldest of that kind, free slots or not.
    assert.equal(pool.take(fishA, 0, 2, 3), a0);
    assert.equal(a0.age, 0);
    const a2 = pool.take(fishA, 7, 2, 3);
    assert.ok(![a0, a1].includes(a2));
    // Three in all: a new kind reuses the fish's oldest slot, a1.
    assert.equal(pool.take(fishA, 9, 2, 3), a1);
    assert.equal(a1.kind, 9);
  });

  test('a freed slot is taken before anything is recycled', () => {
    const pool = createFxPool(3);
    const [s0, s1, s2] = [pool.take(fishA, 0), pool.take(fishA, 0), pool.take(fishB, 0)];
    s1.owner = null;
    assert.equal(pool.take(fishB, 0), s1);
    assert.equal(pool.take(fishB, 0), s0, 'then the oldest');
    assert.equal(s2.owner, fishB);
  });

  test('a capacity that is no whole finite number gives an empty pool that hands out nothing', () => {
    for (const capacity of [Number.POSITIVE_INFINITY, Number.NaN, -3, undefined, '4']) {
      const pool = createFxPool(capacity);
      assert.equal(pool.slots.length, 0, String(capacity));
      assert.equal(pool.take(fishA, 0), null);
    }
    assert.equal(createFxPool(2.7).slots.length, 2);
    assert.equal(createFxPool(2).take(null, 0), null, 'a slot without an owner would count as free');
  });
});

describe('rates and phases', () => {
  test('ink rate: base rate × share of a standard fish × boost, half as much again while feeding', () => {
    const glitter = { baseRate: 14 };
    const rows = [
      // pixels, boost, fish, rate
      [40000, 1, {}, 14],
      [80000, 1.4, null, 39.2],
      [20000, 0.6, { feedBoostTimer: 2.6 }, 6.3],
      [40000, 1, { feedBoostTimer: 0 }, 14],
      [Number.NaN, 1, {}, 0],
      [40000, Number.POSITIVE_INFINITY, {}, 0],
      [80000, Number.MAX_VALUE, {}, 0],
      [undefined, undefined, undefined, 0],
    ];
    for (const [pixels, boost, fish, rate] of rows) {
      const got = effectiveInkRate(glitter, pixels, boost, fish);
      assert.ok(Math.abs(got - rate) < 1e-9, `${pixels} px × ${boost}: ${got}`);
    }
    assert.equal(effectiveInkRate({ baseRate: Number.NaN }, 40000, 1, {}), 0);
    assert.equal(effectiveInkRate(undefined, 40000, 1, {}), 0);
  });

  test('plant phase grows, holds and wilts; bad ages and holds do not leak NaN', () => {
    const rows = [
      // age, hold, phase
      [0, 6, 0],
      [0.3, 6, 0.5],
      [0.6, 6, 1],
      [6.59, 6, 1],
      [6.6 + 0.75, 6, 0.5],
      [20, 6, 0],
      [-1, 6, 0],
      [Number.NaN, 6, 0],
      [Number.POSITIVE_INFINITY, 6, 0],
      [0.6 + 0.75, Number.NaN, 0.5],
      [0.6 + 0.75, -4, 0.5],
      [0.6 + 0.75, undefined, 0.5],
    ];
    for (const [age, hold, phase] of rows) {
      const got = plantPhase(age, hold);
      assert.ok(Math.abs(got - phase) < 1e-9, `age ${age}, hold ${hold}: ${got}`);
    }
  });
});

describe('eye coverage', () => {
  // A 10 × 10 image whose eye ellipse holds exactly the ten pixels of row 5
  // (rows 4 and 6 lie outside it).
  const W = 10;
  const H = 10;
  const EYE = { x: 0.5, y: 0.55, rx: 0.5, ry: 0.06 };
  function pixels(alphaAt) {
    const data = new Uint8ClampedArray(W * H * 4);
    for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) data[4 * (y * W + x) + 3] = alphaAt(x, y);
    return data;
  }
  const rowCover = (n, alpha = 255) => pixels((x, y) => (y === 5 && x < n ? alpha : y === 4 || y === 6 ? 255 : 0));
  const opaque = pixels(() => 255);

  test('covered when at least 30 % of the ellipse has ink on opaque art', () => {
    const rows = [
      // name, mask, art, covered
      ['three of ten', rowCover(3), opaque, true],
      ['two of ten, neighbours outside the ellipse full', rowCover(2), opaque, false],
      ['mask alpha 96', rowCover(3, 96), opaque, true],
      ['mask alpha 95', rowCover(3, 95), opaque, false],
      ['no art given', rowCover(3), undefined, true],
      ['art alpha 57', rowCover(3), pixels(() => 57), true],
      ['art alpha 56', rowCover(3), pixels(() => 56), false],
    ];
    for (const [name, mask, art, covered] of rows) assert.equal(coveredEye(mask, W, H, EYE, art), covered, name);
  });

  test('an eye with no pixel in the image, or unreadable, is not covered', () => {
    const full = pixels(() => 255);
    for (const eye of [
      { x: 2, y: 0.5, rx: 0.1, ry: 0.1 },
      { x: 0.5, y: 0.5, rx: 0, ry: 0.1 },
      { x: Number.NaN, y: 0.5, rx: 0.1, ry: 0.1 },
      { x: 0.5, y: 0.5, rx: Number.POSITIVE_INFINITY, ry: 0.1 },
      null,
    ]) {
      assert.equal(coveredEye(full, W, H, eye, full), false, JSON.stringify(eye));
    }
    assert.equal(coveredEye(full, 0, H, EYE, full), false);
    // Half off the left edge: only the pixels inside the image count.
    const left = pixels((x) => (x === 0 ? 255 : 0));
    assert.equal(coveredEye(left, W, H, { x: 0, y: 0.55, rx: 0.2, ry: 0.06 }, opaque), true, 'one of two counted pixels');
  });
});
