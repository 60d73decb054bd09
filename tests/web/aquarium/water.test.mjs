import assert from 'node:assert/strict';
import { test } from 'node:test';
import { WATER_DEFAULTS, waterTuning } from '../../../web/aquarium/water.js';
import { buildWaterFx, moteOffset, moteSeeds, SHAFTS, shaftTilt } from '../../../web/aquarium/water-fx.js';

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

test('the light in the water: each mote drifts from its seed by its offset, each shaft tilts with the flow', () => {
  // Every shared uniform the materials ask for, made on demand.
  const U = new Proxy({}, { get: (all, name) => (all[name] ??= { value: 0 }) });
  const fx = buildWaterFx(U, null, null);
  const seeds = moteSeeds();
  const motes = fx.group.getObjectByName('motes').geometry.getAttribute('position');
  const shafts = fx.group.children.filter((o) => o.name === 'light-shaft');
  for (const [clock, flow] of [
    [0, 0],
    [12.5, 3],
    [3600.25, -7],
  ]) {
    const version = motes.version;
    fx.update(clock, flow);
    assert.ok(motes.version > version, 'the positions go to the GPU again');
    seeds.forEach(([x, y, z, speed, phase], i) => {
      const [dx, dy, dz] = moteOffset(clock * speed + phase);
      assert.deepEqual([...motes.array.subarray(3 * i, 3 * i + 3)], [...new Float32Array([x + dx, y + dy, z + dz])], `mote ${i} at ${clock}`);
    });
    shafts.forEach((m, k) => assert.equal(m.rotation.z, shaftTilt(SHAFTS[k][2], SHAFTS[k][0], flow)));
  }
  fx.dispose();
});
