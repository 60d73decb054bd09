import assert from 'node:assert/strict';
import { test } from 'node:test';
import { INK_CATALOG } from '../../../../web/fish-lab/ink-catalog.js';
import { addToLedger, galleryRows } from '../../../../web/fish-lab/draw-board/gallery-rows.js';

test('gallery rows: one per catalog ink with bottles emptied and the works that hold it', () => {
  const rows = galleryRows({
    bag: { t1_pearl_aqua: 500, glow: 20 },
    consumed: { t1_pearl_aqua: 200_000, t3_star_pink: 80_000, t4_gold_dust: 100, t2_neon_pink: 30 },
    unlocked: new Set(['t1_pearl_aqua', 't2_neon_cyan', 't3_star_pink', 't4_gold_dust']),
    works: [
      { name: 'Nemo', inkStats: { byInk: { t1_pearl_aqua: { pixels: 9 } } }, fx: {} },
      { name: 'Old', fx: { glow: 'data:' } },
      { name: 'Fern', items: [], inkStats: { byInk: { t1_pearl_aqua: { pixels: 1 } } } },
    ],
  });
  assert.deepEqual(
    rows.map((row) => row.inkId),
    INK_CATALOG.inks.map((ink) => ink.id),
  );
  const row = (id) => rows.find((r) => r.inkId === id);
  const cases = [
    ['t1_pearl_aqua', { unlocked: true, remainingPixels: 500, consumedPixels: 200_000, emptiedCount: 2, works: ['Nemo', 'Fern'] }],
    ['t2_neon_cyan', { unlocked: true, remainingPixels: 20, consumedPixels: 0, emptiedCount: 0, works: ['Old'] }],
    ['t3_star_pink', { unlocked: true, remainingPixels: 0, consumedPixels: 80_000, emptiedCount: 1, works: [] }],
    ['t4_gold_dust', { unlocked: true, remainingPixels: 0, consumedPixels: 100, emptiedCount: 1, works: [] }],
    ['t2_neon_pink', { unlocked: false, remainingPixels: 0, consumedPixels: 30, emptiedCount: 0, works: [] }],
  ];
  for (const [id, expected] of cases) assert.deepEqual(row(id), { inkId: id, ...expected }, id);
});

test('the ledger adds each save’s ink under catalog ids', () => {
  assert.deepEqual(addToLedger({ glow: 10, junk: 4 }, { t2_neon_cyan: 5, t1_pearl_aqua: 1 }), { t2_neon_cyan: 15, t1_pearl_aqua: 1 });
  assert.deepEqual(addToLedger(null, {}), {});
});
