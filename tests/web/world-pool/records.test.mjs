// The records of the fish sent to the pool: one entry a pool id, newest
// first, at most 50, every read checked.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { POOL_RECORD_LIMIT, readSubmittedPoolFish, recordPoolSubmission } from '../../../web/world-pool.js';
import { memoryStorage } from '../../support/memory-storage.mjs';

const stored = (storage) => JSON.parse(storage.getItem(STORAGE_KEYS.poolSubmitted));
const withRecords = (list) => memoryStorage({ [STORAGE_KEYS.poolSubmitted]: JSON.stringify(list) });

test('sending the same pool id again keeps one record, at the front, with its counted likes', () => {
  const storage = withRecords([
    { id: 'a', localId: 'draw-a', name: 'Ann', lastLikes: 4, submittedAt: 1 },
    { id: 'b', localId: 'draw-b', name: 'Bob', lastLikes: 2, submittedAt: 2 },
  ]);
  const entry = recordPoolSubmission({ id: ' b ', localId: '', name: '' }, { storage, now: () => 500 });
  assert.deepEqual(entry, { id: 'b', localId: 'draw-b', name: 'Bob', lastLikes: 2, submittedAt: 500 }, 'empty new values keep the old ones');
  assert.deepEqual(
    readSubmittedPoolFish(storage).map((e) => [e.id, e.lastLikes]),
    [
      ['b', 2],
      ['a', 4],
    ],
  );
  recordPoolSubmission({ id: 'b', localId: 'draw-c', name: 'Cleo' }, { storage, now: () => 600 });
  assert.deepEqual(stored(storage)[0], { id: 'b', localId: 'draw-c', name: 'Cleo', lastLikes: 2, submittedAt: 600 }, 'given values replace the old');
});

test('the 51st submission pushes the oldest record out', () => {
  const storage = memoryStorage();
  for (let i = 1; i <= POOL_RECORD_LIMIT + 1; i++) recordPoolSubmission({ id: `f${i}`, localId: `draw-${i}`, name: `n${i}` }, { storage, now: () => i });
  const ids = readSubmittedPoolFish(storage).map((e) => e.id);
  assert.equal(ids.length, POOL_RECORD_LIMIT);
  assert.equal(ids[0], 'f51');
  assert.equal(ids.at(-1), 'f2');
  assert.equal(stored(storage).length, POOL_RECORD_LIMIT);
});

test('a read drops entries without a usable id, normalises the rest and never lets a bad one hide the others', () => {
  const long = 'x'.repeat(129);
  const storage = withRecords([
    null,
    'a',
    [1, 2],
    { id: '' },
    { id: '   ' },
    { id: long },
    { id: 1.5 },
    { id: ' ok ', localId: 'draw-1', name: 'N'.repeat(60), lastLikes: 3, submittedAt: 9 },
    { id: 7, localId: 5, name: {}, lastLikes: -1, submittedAt: 'x' },
    { id: 'ok', lastLikes: 99 },
    { id: 'big', lastLikes: 2 ** 53 },
  ]);
  assert.deepEqual(readSubmittedPoolFish(storage), [
    { id: 'ok', localId: 'draw-1', name: 'N'.repeat(40), lastLikes: 3, submittedAt: 9 },
    { id: '7', localId: '', name: '', lastLikes: 0, submittedAt: 0 },
    { id: 'big', localId: '', name: '', lastLikes: 0, submittedAt: 0 },
  ]);
});

test('unreadable records read as none; an unusable id records nothing; a full storage is no failure', () => {
  for (const text of ['{', '{"id":"a"}', '"a"', 'null'])
    assert.deepEqual(readSubmittedPoolFish(memoryStorage({ [STORAGE_KEYS.poolSubmitted]: text })), [], text);
  const throwing = {
    getItem() {
      throw new Error('denied');
    },
  };
  assert.deepEqual(readSubmittedPoolFish(throwing), []);
  const storage = memoryStorage();
  for (const id of [undefined, '', '  ', 1.5, {}, 'x'.repeat(129)]) assert.equal(recordPoolSubmission({ id }, { storage }), null, String(id));
  assert.equal(storage.writes, 0);
  storage.failWrites(1);
  assert.equal(recordPoolSubmission({ id: 'a', localId: 'draw-a', name: 'A' }, { storage, now: () => 1 })?.id, 'a');
  assert.deepEqual(readSubmittedPoolFish(storage), []);
});
