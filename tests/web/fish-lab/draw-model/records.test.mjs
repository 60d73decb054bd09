import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { INVALID_FISH, INVALID_PLANT, readDrawState, readPlantState, validateDrawFish, validateDrawPlant } from '../../../../web/fish-lab/draw-model.js';
import { pngUrl } from '../../../support/png-data-url.mjs';

const ART = pngUrl(200, 100);
const fish = (id, more = {}) => ({ id, name: id, png: ART, size: 'small', inTank: true, fx: {}, ...more });
const plant = (id, more = {}) => ({
  id,
  name: id,
  png: pngUrl(100, 300),
  fx: {},
  aspect: 0.33333,
  sway: true,
  inTank: true,
  pose: { x: 1, z: -1, yaw: 0.5, scale: 1.2 },
  updatedAt: 5,
  ...more,
});

describe('a drawn fish entry', () => {
  test('entries that are not drawn fish', () => {
    const cases = [
      ['"draw-" alone', fish('draw-')],
      ['an id past 72 characters', fish(`draw-${'a'.repeat(73)}`)],
      ['an id with a dot', fish('draw-a.b')],
      ['a 41-character name', fish('draw-a', { name: `  ${'鱼'.repeat(41)} ` })],
      ['a blank name', fish('draw-a', { name: '   ' })],
      ['size "large"', fish('draw-a', { size: 'large' })],
      ['art past 1024 x 720', fish('draw-a', { png: pngUrl(1024, 721) })],
      ['art of another type', fish('draw-a', { png: 'data:text/html,<b>x</b>' })],
      ['inTank as text', fish('draw-a', { inTank: 'true' })],
      ['a list', [fish('draw-a')]],
    ];
    for (const [what, entry] of cases) assert.throws(() => validateDrawFish(entry), { name: 'TypeError', message: INVALID_FISH }, what);
  });

  test('the normalised entry: trimmed name, known masks only, valid eyes, fields in order', () => {
    const entry = validateDrawFish({
      extra: 1,
      ...fish('draw-a', { name: ' 小鱼 ' }),
      fx: { glow: ART, t7_nebula: ART, free_red: ART, t2_neon_cyan: pngUrl(2000, 10) },
      eyes: [{ x: 0.5, y: 0.5, rx: 0.1, ry: 0.1 }, { x: 2, y: 0, rx: 0.1, ry: 0.1 }, { x: 0, y: 0, rx: 0, ry: 0.1 }, 'eye'],
    });
    assert.deepEqual(Object.keys(entry), ['id', 'name', 'png', 'size', 'inTank', 'fx', 'eyes']);
    assert.equal(entry.name, '小鱼');
    assert.deepEqual(Object.keys(entry.fx), ['glow', 't7_nebula']);
    assert.deepEqual(entry.eyes, [{ x: 0.5, y: 0.5, rx: 0.1, ry: 0.1 }]);
    assert.equal('eyes' in validateDrawFish(fish('draw-b', { eyes: [] })), false);
  });

  test('an ink map of other art is dropped with its statistics and the fish stays', () => {
    const stats = { totalPixels: 100, byInk: { t2_neon_cyan: { pixels: 50, ratio: 0.5, level: 'local' } }, awakeningInkId: null };
    const kept = validateDrawFish(fish('draw-a', { inkMap: pngUrl(200, 100), inkStats: stats }));
    assert.equal(kept.inkMap, pngUrl(200, 100));
    assert.deepEqual(kept.inkStats, stats);
    for (const inkMap of [pngUrl(201, 100), pngUrl(200, 99), 'data:image/png;base64,AAAA']) {
      const entry = validateDrawFish(fish('draw-a', { inkMap, inkStats: stats }));
      assert.equal('inkMap' in entry || 'inkStats' in entry, false);
    }
  });

  test('statistics are rebuilt from their pixels, and need a positive total', () => {
    const stored = {
      totalPixels: 20000,
      byInk: {
        t7_nebula: { pixels: 18000, ratio: 0.01, level: 'trace' },
        glow: { pixels: 100 },
        t1_pearl_aqua: { pixels: -4 },
        t2_neon_cyan: { pixels: 300, ratio: 0.9, level: 'awakening' },
      },
      awakeningInkId: 't2_neon_cyan',
    };
    const entry = validateDrawFish(fish('draw-a', { inkMap: ART, inkStats: stored }));
    assert.deepEqual(entry.inkStats, {
      totalPixels: 20000,
      byInk: {
        t2_neon_cyan: { pixels: 300, ratio: 0.015, level: 'accent' },
        t7_nebula: { pixels: 18000, ratio: 0.9, level: 'awakening' },
      },
      awakeningInkId: 't7_nebula',
    });
    const noTotal = validateDrawFish(fish('draw-a', { inkMap: ART, inkStats: { ...stored, totalPixels: 0 } }));
    assert.equal(noTotal.inkMap, ART);
    assert.equal('inkStats' in noTotal, false);
  });
});

describe('the drawn-fish record', () => {
  test('bad text reads as empty; bad entries and later duplicates are skipped; at most 20', () => {
    assert.deepEqual(readDrawState('{"fish": [').fish, []);
    assert.deepEqual(readDrawState('[1]').fish, []);
    const many = Array.from({ length: 25 }, (_, i) => fish(`draw-${i}`));
    const text = JSON.stringify({ fish: [{ id: 'draw-' }, 7, fish('draw-0', { name: 'first' }), ...many] });
    const { fish: read } = readDrawState(text);
    assert.equal(read.length, 20);
    assert.equal(read[0].name, 'first');
    assert.equal(read[19].id, 'draw-19');
  });

  test('the legacy bag is read only when asked for', () => {
    const text = JSON.stringify({ bag: { glow: 100, t2_neon_cyan: '50', pearl: -3 }, fish: [fish('draw-a')] });
    assert.deepEqual(readDrawState(text).bag, { t2_neon_cyan: 150 });
    assert.deepEqual(readDrawState(text, { legacyBag: false }).bag, {});
    const state = readDrawState(JSON.stringify({ brushPacks: 3, starterStep: 1, bag: { glow: 1 }, fish: 'many' }));
    assert.deepEqual([state.brushPacks, state.starterStep, state.unlockedInks, state.fish], [3, 1, ['t2_neon_cyan'], []]);
  });
});

describe('the drawn-plant record', () => {
  test('entries that are not drawn plants', () => {
    const cases = [
      ['"plant-" alone', plant('plant-')],
      ['a fish id', plant('draw-a')],
      ['art past 1024 x 1024', plant('plant-a', { png: pngUrl(1024, 1025) })],
      ['an aspect that rounds to 0', plant('plant-a', { aspect: 0.00004 })],
      ['a scale of 0', plant('plant-a', { pose: { x: 0, z: 0, yaw: 0, scale: 0 } })],
      ['a pose without yaw', plant('plant-a', { pose: { x: 0, z: 0, scale: 1 } })],
      ['a negative time', plant('plant-a', { updatedAt: -1 })],
      ['sway as a number', plant('plant-a', { sway: 1 })],
    ];
    for (const [what, entry] of cases) assert.throws(() => validateDrawPlant(entry), { name: 'TypeError', message: INVALID_PLANT }, what);
    const entry = validateDrawPlant(plant('plant-a'));
    assert.equal(entry.aspect, 0.3333);
    assert.deepEqual(Object.keys(entry), ['id', 'name', 'png', 'fx', 'aspect', 'sway', 'inTank', 'pose', 'updatedAt']);
  });

  test('only version 1 with a list of items is read', () => {
    const items = [plant('plant-a'), plant('plant-a'), { id: 'plant-b' }, plant('plant-c')];
    assert.deepEqual(
      readPlantState(JSON.stringify({ version: 1, items })).items.map((p) => p.id),
      ['plant-a', 'plant-c'],
    );
    for (const text of [JSON.stringify({ version: 2, items }), JSON.stringify({ version: 1 }), 'nope']) {
      assert.deepEqual(readPlantState(text), { version: 1, items: [] });
    }
  });
});
