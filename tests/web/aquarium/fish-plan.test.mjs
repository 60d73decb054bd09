import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fishKey, plantDecor, spawnSlot, wantedFish } from '../../../web/aquarium/fish-plan.js';
import { INITIAL_BOUNDS } from '../../../web/aquarium/tiers.js';

const fish = (id, extra = {}) => ({ id, inTank: true, png: `data:${id}`, size: 'medium', eyes: 2, inkMap: 'm', inkStats: { a: 1 }, ...extra });

test('only fish in the tank, in list order, keyed by id', () => {
  const w = wantedFish([fish('a'), fish('b', { inTank: false }), null, fish('c', { size: 'small' })]);
  assert.deepEqual(
    w.map((e) => e.key),
    [fishKey('a'), fishKey('c')],
  );
  assert.equal(fishKey('a'), '["m22","a"]');
  assert.deepEqual([w[0].preset, w[0].speciesId, w[0].rarity, w[0].scale], ['betta', 'drawn-medium', 'rare', 0.78]);
  assert.deepEqual([w[1].preset, w[1].speciesId, w[1].rarity, w[1].scale], ['tetra', 'drawn-small', 'common', 0.38]);
  assert.deepEqual(wantedFish(undefined), []);
});

test('the signature changes with image, ink map, ink statistics, eyes and size, not the name', () => {
  const base = wantedFish([fish('a')])[0].signature;
  for (const change of [{ png: 'x' }, { inkMap: 'other' }, { inkStats: { a: 2 } }, { eyes: 1 }, { size: 'small' }, { fx: 'glow' }]) {
    assert.notEqual(wantedFish([fish('a', change)])[0].signature, base, JSON.stringify(change));
  }
  assert.equal(wantedFish([fish('a', { name: 'Bob' })])[0].signature, base);
});

test('start slots', () => {
  const b = INITIAL_BOUNDS;
  assert.deepEqual({ ...spawnSlot(0, false, 'mini', b, 7.96) }, { depth: -0.56, x: -0.57, y: 0.4 * 7.96, z: -0.56, heading: 1 });
  const s = spawnSlot(1, true, 'mini', b, 7.96);
  assert.deepEqual([s.depth, s.x, s.heading], [0.65, 0, 1]);
  assert.ok(Math.abs(s.y - 1.08) < 1e-9 && Math.abs(s.z - 0.83) < 1e-9);
  assert.equal(spawnSlot(3, false, 'large', b, 6.19).heading, -1);
  const giant = { minX: -6.8, maxX: 6.8, minY: 1.18, maxY: 4.96, minZ: -1.7, maxZ: 1.7 };
  const g = spawnSlot(2, true, 'wallpaper', giant, 6.01);
  const band = (0.61803398875 * 2 + 0.31) % 1;
  const depthBand = (0.754877666 * 2 + 0.42) % 1;
  assert.ok(Math.abs(g.x - (-6.4 + 12.8 * band)) < 1e-9);
  assert.ok(Math.abs(g.depth - (-1.25 + 2.6 * depthBand)) < 1e-9);
  assert.equal(g.z, g.depth);
  assert.equal(g.y, 1.23);
  // Clamped into the swim box.
  assert.equal(spawnSlot(2, false, 'mini', { ...b, maxY: 3 }, 7.96).y, 3);
});

test('drawn plants in the tank become decor', () => {
  const d = plantDecor([
    { id: 'p1', inTank: true, png: 'data:p', name: 'Fern', sway: 0.5, aspect: 1.2, updatedAt: 5 },
    { id: 'p2', inTank: false, png: 'data:p' },
    { id: 3, inTank: true, png: 'data:p' },
    { id: 'p4', inTank: true },
    { id: 'p5', inTank: true, png: 'data:q', pose: { x: 1, z: 0, yaw: 0, scale: 2 } },
  ]);
  assert.deepEqual(
    d.map((p) => p.id),
    ['p1', 'p5'],
  );
  assert.equal(d[0].kind, 'drawn_plant');
  assert.deepEqual(d[0].pose, { x: 0, z: 0, yaw: 0, scale: 1 });
  assert.deepEqual(d[1].pose, { x: 1, z: 0, yaw: 0, scale: 2 });
});
