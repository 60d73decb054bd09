import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';
import {
  INK_HEIGHT,
  INK_WIDTH,
  compositeInkGrid,
  encodeInkMap,
  inkMeasurement,
  makeInkGrid,
  makeInkStats,
  measureInkGrid,
  packInkGrid,
  paintInkGrid,
  paintInkRegion,
  shiftInkSums,
  sumInkLayers,
  unpackInkGrid,
} from '../../../../web/fish-lab/draw-model.js';

const A = INK_BY_ID.t2_neon_cyan.index;
const B = INK_BY_ID.t1_pearl_aqua.index;

// A one-cell stroke of the given alpha.
const stroke = (alpha) => new Uint8Array([0, 0, 0, alpha]);
const cell = (grid) => [grid.inkIdGrid[0], grid.inkAlphaGrid[0], grid.coverage[0]];

function paintAll(steps) {
  const grid = makeInkGrid(1, 1);
  for (const [alpha, index, erase = false, replace = false] of steps) paintInkGrid(grid, stroke(alpha), index, 1, erase, replace);
  return grid;
}

describe('painting one cell', () => {
  const cases = [
    [
      'ink A over ink B takes the cell',
      [
        [200, B],
        [200, A],
      ],
      [A, 200, 243],
    ],
    [
      'a weaker stroke of the same ink keeps the stronger alpha',
      [
        [200, B],
        [200, A],
        [100, A],
      ],
      [A, 200, 248],
    ],
    [
      'erasing at full strength empties the cell',
      [
        [200, A],
        [255, 0, true],
      ],
      [0, 0, 0],
    ],
    [
      'a free colour fades the ink under it',
      [
        [200, A],
        [128, 0],
      ],
      [A, 100, 228],
    ],
    [
      'a flood fill sets the cell instead of adding',
      [
        [200, A],
        [90, B, false, true],
      ],
      [B, 90, 90],
    ],
    [
      'a free-colour flood fill clears the ink but covers the cell',
      [
        [200, A],
        [90, 0, false, true],
      ],
      [0, 0, 90],
    ],
    [
      'a zero-alpha stroke changes nothing',
      [
        [200, A],
        [0, 0, true],
      ],
      [A, 200, 200],
    ],
  ];
  for (const [what, steps, expected] of cases) test(what, () => assert.deepEqual(cell(paintAll(steps)), expected));

  test('opacity scales the stroke and a non-finite opacity paints nothing', () => {
    const grid = makeInkGrid(1, 1);
    paintInkGrid(grid, stroke(200), A, 0.5);
    assert.deepEqual(cell(grid), [A, 100, 100]);
    paintInkGrid(grid, stroke(255), 0, NaN, true);
    assert.deepEqual(cell(grid), [A, 100, 100]);
  });
});

describe('combining the layers', () => {
  const layer = (id, alpha, coverage) => {
    const grid = makeInkGrid(1, 1);
    grid.inkIdGrid[0] = id;
    grid.inkAlphaGrid[0] = alpha;
    grid.coverage[0] = coverage;
    return grid;
  };
  const cases = [
    ['a free-colour line over colour ink fades it', layer(A, 200, 200), layer(0, 0, 100), [A, 122, 222]],
    ['line ink of the same ink keeps the stronger alpha', layer(A, 200, 200), layer(A, 120, 120), [A, 200, 226]],
    ['line ink of another ink wins', layer(A, 200, 200), layer(B, 120, 120), [B, 120, 226]],
    ['a fully covering free colour clears the ink', layer(A, 200, 200), layer(0, 0, 255), [0, 0, 255]],
  ];
  for (const [what, colour, line, expected] of cases) {
    test(what, () => assert.deepEqual(cell(compositeInkGrid(colour, line)), expected));
  }

  test('over a rectangle: its cells as the whole composite has them, the rest empty', () => {
    const [w, h] = [24, 16];
    const colour = randomGrid(w, h, 5);
    const line = randomGrid(w, h, 6);
    const whole = compositeInkGrid(colour, line);
    const rects = [
      [{ x: 3, y: 2, w: 7, h: 5 }, (x, y) => x >= 3 && x < 10 && y >= 2 && y < 7],
      [{ x: 20, y: 12, w: 9, h: 9 }, (x, y) => x >= 20 && y >= 12],
      [{ x: -4, y: -1, w: 6, h: 3 }, (x, y) => x < 2 && y < 2],
      [{ x: 30, y: 0, w: 4, h: 4 }, () => false],
    ];
    for (const [rect, inside] of rects) {
      const part = compositeInkGrid(colour, line, rect);
      for (let i = 0; i < w * h; i++) {
        const inRect = inside(i % w, Math.floor(i / w));
        for (const key of ['inkIdGrid', 'inkAlphaGrid', 'coverage']) {
          assert.equal(part[key][i], inRect ? whole[key][i] : 0, `${JSON.stringify(rect)} ${key}[${i}]`);
        }
      }
    }
  });
});

describe('measuring', () => {
  test('an unchanged re-save spends nothing; added ink is charged beyond the baseline only', () => {
    const grid = makeInkGrid(4, 1);
    paintInkGrid(grid, new Uint8Array([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0]), A);
    const baseline = unpackInkGrid(packInkGrid(grid), 4, 1);
    const unchanged = measureInkGrid(grid, baseline);
    assert.deepEqual(unchanged.spent, {});
    assert.deepEqual(unchanged.byInk, { t2_neon_cyan: 2 });
    assert.equal(unchanged.totalPixels, 2);

    paintInkGrid(grid, new Uint8Array([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 51, 0, 0, 0, 0]), A);
    paintInkGrid(grid, new Uint8Array([0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), B);
    const edited = measureInkGrid(grid, baseline);
    assert.deepEqual(edited.spent, { t1_pearl_aqua: 1, t2_neon_cyan: 0.2 });
    assert.deepEqual(measureInkGrid(grid).spent, { t1_pearl_aqua: 1, t2_neon_cyan: 1.2 });
  });

  test('statistics pick the awakening ink of the highest tier', () => {
    const stats = makeInkStats(20000, { t1_pearl_aqua: 17000, t2_neon_cyan: 200, unknown_ink: 5000, t3_star_mint: -1 });
    assert.equal(stats.awakeningInkId, 't1_pearl_aqua');
    assert.deepEqual(stats.byInk, {
      t1_pearl_aqua: { pixels: 17000, ratio: 0.85, level: 'awakening' },
      t2_neon_cyan: { pixels: 200, ratio: 0.01, level: 'accent' },
    });
    const tie = makeInkStats(20000, { t1_pearl_aqua: 16000, t1_mist_blue: 16000, t2_neon_cyan: 15000 });
    assert.equal(tie.awakeningInkId, 't1_pearl_aqua');
  });
});

// A seeded grid of mixed inks, free paint and empty cells.
function randomGrid(width, height, seed) {
  let s = seed;
  const next = () => ((s = (s * 1103515245 + 12345) >>> 0) >>> 8) & 255;
  const grid = makeInkGrid(width, height);
  const strokeOf = () => Uint8Array.from({ length: width * height * 4 }, (_, i) => (i % 4 === 3 && next() > 110 ? next() : 0));
  for (const index of [A, 0, B, A]) paintInkGrid(grid, strokeOf(), index, 1, next() > 200);
  return grid;
}

describe('measuring a few cells', () => {
  const [w, h] = [24, 16];
  const colour = randomGrid(w, h, 1);
  const line = randomGrid(w, h, 2);
  const baseline = compositeInkGrid(randomGrid(w, h, 3), randomGrid(w, h, 4));

  test('the layer sums measure as the composite does', () => {
    for (const base of [null, baseline]) {
      assert.deepEqual(inkMeasurement(sumInkLayers(colour, line, base)), measureInkGrid(compositeInkGrid(colour, line), base));
    }
  });

  test('a change to a rectangle of cells, measured by that rectangle, gives the full measurement', () => {
    const region = { x: 5, y: 3, w: 9, h: 7, alpha: Uint8Array.from({ length: 63 }, (_, i) => (i * 37) % 256) };
    for (const [index, erase, replace] of [
      [A, false, false],
      [B, false, true],
      [0, false, false],
      [0, true, false],
    ]) {
      const changed = unpackInkGrid(packInkGrid(line), w, h);
      paintInkRegion(changed, region, index, 0.8, erase, replace);
      // The same stroke as a full-size candidate.
      const full = new Uint8Array(w * h * 4);
      for (let k = 0; k < region.alpha.length; k++) full[((region.y + Math.floor(k / region.w)) * w + region.x + (k % region.w)) * 4 + 3] = region.alpha[k];
      assert.deepEqual(changed, paintInkGrid(unpackInkGrid(packInkGrid(line), w, h), full, index, 0.8, erase, replace));
      const shifted = shiftInkSums(
        sumInkLayers(colour, line, baseline),
        sumInkLayers(colour, line, baseline, region),
        sumInkLayers(colour, changed, baseline, region),
      );
      assert.deepEqual(inkMeasurement(shifted), measureInkGrid(compositeInkGrid(colour, changed), baseline));
    }
  });
});

describe('packing', () => {
  test('an empty grid packs to one run', () => {
    const packed = packInkGrid(makeInkGrid());
    assert.equal(packed.runs, true);
    assert.deepEqual([...packed.words], [INK_WIDTH * INK_HEIGHT, 0]);
  });

  test('a drawn grid comes back cell for cell, run-length coded or plain', () => {
    const drawn = makeInkGrid();
    const rgba = new Uint8Array(INK_WIDTH * INK_HEIGHT * 4);
    for (let i = 0; i < 5000; i++) rgba[i * 7 * 4 + 3] = 40 + (i % 200);
    paintInkGrid(drawn, rgba, A);
    const noisy = makeInkGrid(8, 2);
    for (let i = 0; i < 16; i++) {
      const one = new Uint8Array(64);
      one[i * 4 + 3] = i * 13 + 1;
      paintInkGrid(noisy, one, i % 2 ? A : 0);
    }
    for (const grid of [drawn, noisy]) {
      const packed = packInkGrid(grid);
      const back = unpackInkGrid(packed, grid.width, grid.height);
      assert.deepEqual(back, grid);
    }
    assert.equal(packInkGrid(noisy).runs, false);
    assert.equal(unpackInkGrid(packInkGrid(noisy), 4, 2), null);
    assert.equal(unpackInkGrid({ size: 16, runs: true, words: [15, 0] }, 8, 2), null);
  });
});

test('the ink map samples cell centres, mirrors and never exceeds the art', () => {
  const grid = makeInkGrid(2, 1);
  grid.inkIdGrid[0] = A;
  grid.inkAlphaGrid[0] = 200;
  grid.coverage[0] = 200;
  const art = new Uint8Array([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 150, 0, 0, 0, 255]);
  const box = { x: 0, y: 0, w: 4, h: 2 };
  const plain = encodeInkMap(grid, box, 4, 1, 2, 2, false, art);
  assert.deepEqual([...plain], [A, 200, 0, 255, A, 200, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255]);
  const mirrored = encodeInkMap(grid, box, 4, 1, 2, 2, true, art);
  assert.deepEqual([...mirrored], [0, 0, 0, 255, 0, 0, 0, 255, A, 150, 0, 255, A, 200, 0, 255]);
});
