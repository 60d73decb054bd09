import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mergeRows } from '../../../web/locale/rows.js';

const row = (en) => [en, en, en, en, en, en];

test('the general table takes every list and refuses a key defined twice', () => {
  const tank = [
    'tank',
    [
      ['hudStudio', row('Studio')],
      ['cover', row('Cover screen')],
    ],
  ];
  const studio = ['studio', [['pack', row('Pack')]]];
  assert.deepEqual(mergeRows([tank, studio]), { hudStudio: row('Studio'), cover: row('Cover screen'), pack: row('Pack') });
  const cases = [
    // what, lists, message
    ['in two lists', [tank, studio, ['board', [['pack', row('Card pack')]]]], /"pack" is defined twice, in studio and in board/],
    [
      'twice in one list',
      [
        [
          'studio',
          [
            ['showLine', row('Show line art')],
            ['showLine', row('Show line art')],
          ],
        ],
      ],
      /"showLine" is defined twice, in studio and in studio/,
    ],
    [
      'an own key named like a prototype member',
      [
        ['a', [['toString', row('x')]]],
        ['b', [['toString', row('y')]]],
      ],
      /"toString"/,
    ],
  ];
  for (const [what, lists, message] of cases) assert.throws(() => mergeRows(lists), message, what);
});
