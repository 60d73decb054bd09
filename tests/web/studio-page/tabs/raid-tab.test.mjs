import assert from 'node:assert/strict';
import { test } from 'node:test';
import { raidTankFish } from '../../../../web/studio-page/tabs/raid-tab.js';

test('the raid service hears of the drawn fish in the tank only, each with its id, a name and the default body and head', () => {
  const cases = [
    // what, drawn fish, sent
    ['none', [], []],
    ['not a list', { fish: [] }, []],
    [
      'in the tank and in storage',
      [
        { id: 'draw-nemo', name: 'Nemo', size: 'small', inTank: true },
        { id: 'draw-gill', name: 'Gill', size: 'medium', inTank: false },
      ],
      [{ fishId: 'draw-nemo', name: 'Nemo', inkTier: 0, payload: { body: 'small', head: 'right' } }],
    ],
    ['without a name', [{ id: 'draw-1', name: '', inTank: true }], [{ fishId: 'draw-1', name: '小鱼', inkTier: 0, payload: { body: 'small', head: 'right' } }]],
    ['without a usable id', [{ id: '', inTank: true }, { id: 7, inTank: true }, null, { inTank: true }], []],
    ['in the tank only when truly so', [{ id: 'draw-2', name: 'Fin', inTank: 'yes' }], []],
  ];
  for (const [what, fish, sent] of cases) assert.deepEqual(raidTankFish(fish), sent, what);
});
