// New likes and their bonus, from the counted records and the listed rows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { poolRowsOf } from '../../../web/world-pool/list.js';
import { tallyPoolLikes } from '../../../web/world-pool.js';

const record = (id, lastLikes, name = id) => ({ id, localId: `draw-${id}`, name, lastLikes, submittedAt: 1 });

test('new likes pay 150 keys each up to 900; likes that went down or are missing pay nothing and keep their count', () => {
  const cases = [
    // what, records, listed {fish}, bonus, new likes, lastLikes after
    ['one new like', [record('a', 0)], [{ id: 'a', likes: 1 }], 150, 1, [1]],
    ['seven new likes in one check are capped', [record('a', 3)], [{ id: 'a', likes: 10 }], 900, 7, [10]],
    [
      'six new likes over two fish',
      [record('a', 0), record('b', 5)],
      [
        { id: 'a', likes: 2.9 },
        { id: 'b', likes: 9 },
      ],
      900,
      6,
      [2, 9],
    ],
    ['likes that went down', [record('a', 8)], [{ id: 'a', likes: 3 }], 0, 0, [8]],
    ['the same count', [record('a', 8)], [{ id: 'a', likes: 8 }], 0, 0, [8]],
    ['a fish the list does not carry', [record('a', 2)], [{ id: 'z', likes: 50 }], 0, 0, [2]],
    ['likes as text', [record('a', 2)], [{ id: 'a', likes: '5' }], 0, 0, [2]],
    ['infinite likes', [record('a', 2)], [{ id: 'a', likes: Infinity }], 0, 0, [2]],
    [
      'negative, NaN and huge likes',
      [record('a', 0), record('b', 0), record('c', 0)],
      [
        { id: 'a', likes: -4 },
        { id: 'b', likes: NaN },
        { id: 'c', likes: 2 ** 60 },
      ],
      0,
      0,
      [0, 0, 0],
    ],
  ];
  for (const [what, records, fish, bonus, likes, after] of cases) {
    const tally = tallyPoolLikes(
      records,
      poolRowsOf(
        { fish },
        records.map((r) => r.id),
      ),
    );
    assert.equal(tally.bonusKeys, bonus, what);
    assert.equal(tally.totalNewLikes, likes, what);
    assert.deepEqual(
      tally.records.map((r) => r.lastLikes),
      after,
      what,
    );
    assert.equal(tally.changed, likes > 0, what);
  }
});

test('the feedback names each fish that got likes; a nameless record takes the listed name', () => {
  const records = [record('a', 1, ''), record('b', 0, 'Bob'), record('c', 0, '')];
  const tally = tallyPoolLikes(
    records,
    poolRowsOf(
      {
        fish: [
          { id: 'a', likes: 3, name: 'Listed' },
          { id: 'b', likes: 1, name: 'Other' },
          { id: 'c', likes: 0, name: 'Cleo' },
        ],
      },
      records.map((r) => r.id),
    ),
  );
  assert.deepEqual(tally.items, [
    { id: 'a', name: 'Listed', delta: 2, likes: 3 },
    { id: 'b', name: 'Bob', delta: 1, likes: 1 },
  ]);
  assert.deepEqual(
    tally.records.map((r) => r.name),
    ['Listed', 'Bob', 'Cleo'],
  );
  assert.equal(tally.changed, true, 'a name alone is a change to write');
});

test("the list gives the rows of the player's ids from anywhere in it, the first of each, and cuts names to 40 characters", () => {
  const fish = Array.from({ length: 250 }, (_, i) => ({ id: `f${i}`, likes: 1 }));
  fish[3] = { id: '', likes: 1 };
  fish[4] = null;
  fish[5] = { id: 12, likes: 1, name: `  ${'名'.repeat(50)}` };
  fish[240] = { id: ' f249 ', likes: 7 };
  const rows = poolRowsOf({ fish }, ['f249', '12', 'f3', 'f1', 'missing']);
  assert.deepEqual(rows, [
    { id: 'f1', likes: 1, name: '' },
    { id: '12', likes: 1, name: '名'.repeat(40) },
    { id: 'f249', likes: 7, name: '' },
  ]);
  assert.deepEqual(poolRowsOf({ fish }, []), []);
  for (const answer of [null, {}, { fish: {} }, { fish: 'x' }, []]) assert.equal(poolRowsOf(answer, ['a']), null, JSON.stringify(answer));
});
