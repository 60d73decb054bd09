import assert from 'node:assert/strict';
import { test } from 'node:test';
import { WATER_DEFAULTS, waterTuning } from '../../../web/aquarium/water.js';

test('a tank state tuning: known keys with finite values over the defaults', () => {
  assert.deepEqual({ ...WATER_DEFAULTS }, { wave: 0.33, speed: 0.3, caustic: 2, reflection: 2, rays: 2 });
  const cases = [
    // what, tuning, expected
    ['two keys', { wave: 1.5, rays: 0.5 }, { ...WATER_DEFAULTS, wave: 1.5, rays: 0.5 }],
    ['zero is a value', { caustic: 0 }, { ...WATER_DEFAULTS, caustic: 0 }],
    ['not finite, not a number', { wave: NaN, speed: Infinity, rays: '3', reflection: null }, WATER_DEFAULTS],
    ['unknown keys', { depth: 4, Wave: 1 }, WATER_DEFAULTS],
    ['no tuning', undefined, WATER_DEFAULTS],
    ['a list', [1, 2], WATER_DEFAULTS],
    ['a number', 3, WATER_DEFAULTS],
  ];
  for (const [what, tuning, expected] of cases) {
    const out = waterTuning(tuning);
    assert.deepEqual({ ...out }, { ...expected }, what);
    assert.ok(Object.isFrozen(out), what);
  }
});
