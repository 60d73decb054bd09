import assert from 'node:assert/strict';
import { test } from 'node:test';
import { catalogCapacity, catalogKey, wantedCatalogFish } from '../../../web/aquarium/catalog-plan.js';
import { uvAspect } from '../../../web/aquarium/doodle-skins.js';
import { toTankRoster } from '../../../web/game/store.js';

const row = (id, speciesId, variantId = 'standard') => toTankRoster([{ id, speciesId, variantId, location: 'tank' }])[0];

test('each roster row swims with the body of its renderer preset', () => {
  const cases = [
    // species, variant, body key, preset, tint, effect, scale, zone
    ['neon-tetra', 'gilded', 'tetra', 'overtime', '#ffcc62', 2, 0.48, 'mid'],
    ['shy-shrimp', 'standard', 'tetra', 'shrimp', '#f4aa92', 0, 0.48, 'bottom'],
    ['gold-dragon', 'heterochromatic', 'tetra', 'tetra', '#c2a4ee', 2, 0.8, 'top'],
    ['pearlscale', 'rainbow', 'betta', 'ranchu', '#fff0d0', 5, 0.7, 'bottom'],
    ['discus', 'standard', 'betta', 'betta', '#e3c2ff', 1, 0.8, 'mid'],
  ];
  for (const [species, variant, key, preset, tint, effect, scale, zone] of cases) {
    const [e] = wantedCatalogFish([row('c', species, variant)], 10);
    assert.deepEqual([e.body.key, e.preset, e.tint, e.effect, e.scale, e.zone], [key, preset, tint, effect, scale, zone], species);
    assert.equal(e.key, catalogKey('c'));
    assert.equal(e.record.species.id, species);
  }
  assert.equal(wantedCatalogFish([row('c', 'pearlscale')], 10)[0].body.body.id, 'ranchu');
});

test('rows the renderer cannot read are left out or fail as an unknown body', () => {
  const good = row('a', 'guppy');
  const w = wantedCatalogFish([null, { id: 'c1' }, { ...good, id: ' ' }, good, { ...good }, { ...row('b', 'guppy'), species: 'submarine' }], 10);
  assert.deepEqual(
    w.map((e) => e.record.id),
    ['a', 'b'],
  );
  assert.equal(w[1].body, null);
  // A malformed tint or effect falls back to the catalog's own colour and no glow.
  const [odd] = wantedCatalogFish([{ ...good, tint: 'red', vfx: 'fireworks' }], 10);
  assert.deepEqual([odd.tint, odd.effect], ['#efa68d', 0]);
});

test('the tier bounds how many swim, in roster order', () => {
  assert.deepEqual(['mini', 'large', 'wallpaper', null].map(catalogCapacity), [10, 25, 50, 10]);
  const rows = Array.from({ length: 30 }, (_, i) => row(`c${i}`, 'guppy'));
  assert.deepEqual(
    wantedCatalogFish(rows, catalogCapacity('mini')).map((e) => e.record.id),
    rows.slice(0, 10).map((r) => r.id),
  );
  assert.equal(wantedCatalogFish(rows, catalogCapacity('large')).length, 25);
});

test('a doodle skin is as high as its drawn part', () => {
  assert.equal(uvAspect([0, 0, 1, 1]), 360 / 512);
  assert.equal(uvAspect([0.25, 0.1, 0.75, 0.9]), (0.8 * 360) / (0.5 * 512));
  assert.equal(uvAspect([0.5, 0, 0.5, 1]), 360 / 512);
});
