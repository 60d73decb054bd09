import assert from 'node:assert/strict';
import { test } from 'node:test';
import { raidTankFish } from '../../../web/tank-page/raid.js';

test('the raid hears of the drawn fish in the tank, else of the catalog fish; fish without an id are left out', () => {
  const cases = [
    // what, drawn fish, catalog fish, rows
    [
      'drawn fish with defaults',
      [{ id: 'draw-a', name: 'Koi', size: 'medium' }, { id: 'draw-b', name: '', inkTier: 3, body: 'round' }, { name: 'no id' }, null],
      [{ id: 'c1', speciesId: 'betta' }],
      [
        { fishId: 'draw-a', name: 'Koi', inkTier: 0, payload: { body: 'small' } },
        { fishId: 'draw-b', name: '小鱼', inkTier: 3, payload: { body: 'round' } },
      ],
    ],
    [
      'no drawn fish: the catalog fish',
      [],
      [{ id: 'c1', speciesId: 'betta', variantId: 'gilded' }, { id: 'c2', name: 'Nemo', inkTier: 2, species: 'tetra' }, { id: '' }, { speciesId: 'x' }],
      [
        { fishId: 'c1', name: '小鱼', inkTier: 0, payload: { species: 'betta' } },
        { fishId: 'c2', name: 'Nemo', inkTier: 2, payload: { species: 'tetra' } },
      ],
    ],
    [
      'drawn fish that all lack an id give way to the catalog',
      [{ name: 'x' }],
      [{ id: 'c3' }],
      [{ fishId: 'c3', name: '小鱼', inkTier: 0, payload: { species: 'small' } }],
    ],
    ['nothing usable', 'fish', undefined, []],
  ];
  for (const [what, drawn, catalog, rows] of cases) assert.deepEqual(raidTankFish(drawn, catalog), rows, what);
});
