// The cabinet's arrangement: which bottles, in which order, on which shelf,
// with which plate, size and turn.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { INK_CATALOG, INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';
import {
  drawnScale,
  fittedShelfLayout,
  neighbour,
  plateCode,
  plateTexts,
  emptyPlateTexts,
  selectionZoom,
  shelfLayout,
  shelfRows,
} from '../../../../web/fish-lab/ink-bottles-3d/shelf-layout.js';

const rowsOf = (ids, extra = {}) =>
  ids.map((inkId) => ({ inkId, unlocked: false, remainingPixels: 0, consumedPixels: 0, emptiedCount: 0, works: [], ...extra }));
const ALL = rowsOf(INK_CATALOG.inks.map((ink) => ink.id));
const ids = (shelves) => shelves.map((s) => s.map((e) => e.ink.id));

describe('shelves', () => {
  test('high: tiers 6-7 then tier 5 in the fixed order, plates coded, even with nothing owned', () => {
    const layout = shelfLayout(ALL, 'high');
    assert.deepEqual(
      layout.items.map((i) => plateCode(i.ink)),
      ['T7 · PRISM', 'T7 · NEBULA', 'T6 · SOULFLAME', 'T6 · THUNDER', 'T6 · GLACIER', 'T5 · SAKURA', 'T5 · BUBBLES', 'T5 · FORTUNE', 'T5 · FIREFLY'],
    );
    assert.deepEqual(
      layout.items.map((i) => i.shelf),
      [0, 0, 0, 0, 0, 1, 1, 1, 1],
    );
    assert.ok(layout.items.every((i) => i.visual.locked));
    assert.equal(layout.rowGap, 3.04);
  });

  test('low: tiers 1-2 then 3-4, six to a shelf, catalog order, plates by tier', () => {
    const shelves = ids(shelfRows(ALL, 'low'));
    assert.deepEqual(
      shelves.map((s) => s.length),
      [6, 6, 6, 2, 6, 4],
    );
    assert.equal(shelves[0][0], 't1_pearl_aqua');
    assert.equal(shelves[4][0], 't3_starlight_gold');
    assert.deepEqual(
      [1, 2, 3, 4].map((tier) => plateCode(INK_CATALOG.inks.find((ink) => ink.tier === tier))),
      ['T1 · PEARL', 'T2 · NEON', 'T3 · STAR', 'T4 · GLITTER'],
    );
    assert.equal(shelfLayout(ALL, 'anything else').rowGap, 2.13);
  });

  test('rows naming no ink, repeated rows and other tiers are left out; an empty cabinet has no bottles', () => {
    const rows = [...rowsOf(['t5_coin', 'nope', 't5_coin', 't1_pearl_aqua']), null, { inkId: 7 }];
    assert.deepEqual(ids(shelfRows(rows, 'high')), [['t5_coin']]);
    assert.deepEqual(shelfLayout([], 'high').items, []);
    assert.deepEqual(shelfLayout(rowsOf(['t1_pearl_aqua']), 'high').items, []);
    assert.deepEqual(emptyPlateTexts('en'), { name: 'No specimens yet', code: 'NO SPECIMENS' });
    assert.deepEqual(plateTexts(INK_BY_ID.t7_prism, 'en'), { name: 'Prism of All Things', code: 'T7 · PRISM' });
  });

  test('spacing by count, centred, with a gap where a six-shelf changes tier', () => {
    const xs = (layout, shelf) => layout.items.filter((i) => i.shelf === shelf).map((i) => i.x);
    const gaps = (list) => list.slice(1).map((x, k) => +(x - list[k]).toFixed(6));
    const low = shelfLayout(ALL, 'low');
    assert.deepEqual(gaps(xs(low, 0)), [1.96, 1.96, 1.96, 1.96, 1.96]);
    assert.deepEqual(gaps(xs(low, 5)), [2.66, 2.66, 2.66]);
    assert.deepEqual(gaps(xs(low, 3)), [2.38]);
    assert.ok(Math.abs(xs(low, 0)[0] + xs(low, 0)[5]) < 1e-9, 'centred');
    const high = shelfLayout(ALL, 'high');
    assert.deepEqual(gaps(xs(high, 0)), [2.34, 2.34, 2.34, 2.34]);
    // Four tier-1 and two tier-2 bottles on one shelf.
    const mixed = shelfLayout(rowsOf(['t1_pearl_aqua', 't1_obsidian_gold', 't1_obsidian_silver', 't1_moon_white_gold', 't2_neon_cyan', 't2_neon_pink']), 'low');
    assert.deepEqual(gaps(xs(mixed, 0)), [1.96, 1.96, 1.96, 2.28, 1.96]);
  });

  test('scales and first turns by tier and kind', () => {
    const low = shelfLayout(ALL, 'low').items;
    const high = shelfLayout(ALL, 'high').items;
    const byId = (items, id) => items.find((i) => i.ink.id === id);
    const cases = [
      [low, 't1_pearl_aqua', 0.88, 0.035],
      [low, 't2_neon_cyan', 0.77, -0.21],
      [low, 't3_star_cyan', 0.77, 0.32],
      [low, 't4_gold_dust', 0.73, 0.035],
      [high, 't5_coin', 1.15, 0.035],
      [high, 't6_ice', 0.97, 0.035],
      [high, 't7_prism', 1.0, -0.08],
    ];
    for (const [items, id, scale, turn] of cases) {
      assert.equal(byId(items, id).scale, scale, id);
      assert.equal(byId(items, id).turn, turn, id);
    }
  });
});

describe('the cabinet in its view', () => {
  // The gallery's cabinet at 1160 px: alone in its row, or beside the detail.
  const WIDE = 1144 / 440;
  const BESIDE_DETAIL = 856 / 440;

  test('a wide view puts the two groups of tiers side by side and draws them larger; a narrower one keeps them one under the other', () => {
    const wide = fittedShelfLayout(ALL, 'low', WIDE);
    assert.equal(wide.bays, 2);
    const inBay = (bay, what) => [...new Set(wide.items.filter((i) => i.bay === bay).map(what))];
    assert.deepEqual(
      [inBay(0, (i) => i.level), inBay(0, (i) => i.ink.tier)],
      [
        [0, 1, 2, 3],
        [1, 2],
      ],
    );
    assert.deepEqual(
      [inBay(1, (i) => i.level), inBay(1, (i) => i.ink.tier)],
      [
        [0, 1],
        [3, 4],
      ],
    );
    const right = Math.max(...wide.items.filter((i) => i.bay === 0).map((i) => i.x));
    assert.ok(
      wide.items.filter((i) => i.bay === 1).every((i) => i.x > right + 1.5),
      'the bays do not overlap',
    );
    assert.equal(wide.boards.length, 6);
    assert.ok(drawnScale(wide, WIDE) > 1.3 * drawnScale(shelfLayout(ALL, 'low'), WIDE));
    assert.deepEqual(
      wide.items.map((i) => i.ink.id),
      shelfLayout(ALL, 'low').items.map((i) => i.ink.id),
      'the same order',
    );

    const cases = [
      // floor, aspect, bays
      ['low', BESIDE_DETAIL, 1],
      ['low', 1, 1],
      ['high', WIDE, 1],
      ['low', Number.NaN, 1],
    ];
    for (const [floor, aspect, bays] of cases) assert.equal(fittedShelfLayout(ALL, floor, aspect).bays, bays, `${floor} ${aspect}`);
    // One group only: nothing to put beside it.
    assert.equal(fittedShelfLayout(rowsOf(['t1_pearl_aqua', 't2_neon_cyan']), 'low', 10).bays, 1);
  });

  test('up and down stay in the bay', () => {
    const { items } = fittedShelfLayout(ALL, 'low', WIDE);
    const first = (bay, level) => items.findIndex((i) => i.bay === bay && i.level === level);
    assert.equal(neighbour(items, first(1, 0), 'ArrowUp'), first(1, 0));
    assert.equal(items[neighbour(items, first(1, 0), 'ArrowDown')].bay, 1);
    assert.equal(items[neighbour(items, first(1, 0), 'ArrowDown')].level, 1);
    assert.equal(items[neighbour(items, first(0, 2), 'ArrowDown')].level, 3);
  });
});

describe('selection', () => {
  test('zoom is at least 1', () => {
    assert.equal(selectionZoom(3, 1), 1);
    assert.equal(selectionZoom(9.48, 1), 3);
  });

  test('arrows move along the order and to the nearest bottle of the next shelf', () => {
    const { items } = shelfLayout(ALL, 'high');
    assert.equal(neighbour(items, -1, 'ArrowRight'), 0);
    assert.equal(neighbour(items, 0, 'ArrowLeft'), 0);
    assert.equal(neighbour(items, 8, 'ArrowRight'), 8);
    assert.equal(neighbour(items, 2, 'ArrowDown'), 6); // soulflame above bubbles or coin: the nearer
    assert.equal(neighbour(items, 5, 'ArrowUp'), 0);
    assert.equal(neighbour(items, 0, 'ArrowUp'), 0);
    assert.equal(neighbour([], 0, 'ArrowLeft'), -1);
  });
});
