// Sending a drawn fish to the world pool from the works list.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createWorkPool } from '../../../../web/fish-lab/draw-board/works/pool.js';
import { STORAGE_KEYS } from '../../../../web/lib/storage-keys.js';
import { readSubmittedPoolFish } from '../../../../web/world-pool.js';
import { memoryStorage } from '../../../support/memory-storage.mjs';

// A board with two fish; `submit` plays the pool. `seen` notes each
// notice and each list redraw with the fish's state at that time.
function setUp(submit, { storage = memoryStorage() } = {}) {
  const seen = [];
  const fish = [
    { id: 'draw-a', name: 'Ann', png: 'data:image/png;base64,YQ==' },
    { id: 'draw-b', name: '', png: 'data:image/png;base64,Yg==' },
  ];
  const ctx = {
    busy: false,
    drawing: false,
    t: (key) => `<${key}>`,
    notice: (key, params) => seen.push(params ? [key, params] : [key]),
  };
  let pool = null;
  const list = { render: () => seen.push(['render', pool.stateOf('draw-a'), pool.stateOf('draw-b')]) };
  pool = createWorkPool(ctx, storage, { worksOf: () => fish }, list, { submit });
  return { ctx, pool, seen, storage };
}

test('a sent fish is marked, recorded and named in the notice; the button reads sending until the answer', async () => {
  const asked = [];
  let answer;
  const { pool, seen, storage } = setUp((request) => {
    asked.push(request);
    return new Promise((resolve) => (answer = resolve));
  });
  const sending = pool.send('draw-a');
  assert.deepEqual(seen, [['render', 'sending', 'join'], ['worldTankSending']]);
  assert.equal(await pool.send('draw-a'), false, 'a second press while on its way does nothing');
  assert.equal(asked.length, 1);
  assert.deepEqual(asked[0], { png: 'data:image/png;base64,YQ==', name: 'Ann', author: '<worldPoolAuthor>', storage });
  answer({ id: 'pool-9' });
  assert.equal(await sending, true);
  assert.deepEqual(seen.slice(2), [
    ['worldTankOk', { name: 'Ann' }],
    ['render', 'in', 'join'],
  ]);
  assert.equal(storage.getItem(STORAGE_KEYS.worldFishId), 'draw-a');
  assert.deepEqual(
    readSubmittedPoolFish(storage).map(({ id, localId, name, lastLikes }) => [id, localId, name, lastLikes]),
    [['pool-9', 'draw-a', 'Ann', 0]],
  );
});

test('a nameless fish goes as the unnamed fish; a failure says so and leaves the button as it was', async () => {
  const storage = memoryStorage({ [STORAGE_KEYS.worldFishId]: 'draw-a' });
  const { pool, seen } = setUp(async () => Promise.reject(new Error('network')), { storage });
  assert.equal(await pool.send('draw-b'), false);
  assert.deepEqual(seen, [['render', 'in', 'sending'], ['worldTankSending'], ['worldTankFail'], ['render', 'in', 'join']]);
  assert.equal(storage.getItem(STORAGE_KEYS.worldFishId), 'draw-a');
  assert.deepEqual(readSubmittedPoolFish(storage), []);

  const named = [];
  const second = setUp(async (request) => (named.push(request.name), { id: 'p' }));
  await second.pool.send('draw-b');
  assert.deepEqual(named, ['<unnamedFish>']);
  assert.deepEqual(second.seen[2], ['worldTankOk', { name: '<unnamedFish>' }]);
});

test('nothing is sent while the board is busy or drawing, or for a fish that is gone', async () => {
  let sent = 0;
  const { ctx, pool, seen } = setUp(async () => (sent++, { id: 'p' }));
  for (const [what, board, id] of [
    ['busy', { busy: true }, 'draw-a'],
    ['drawing', { drawing: true }, 'draw-a'],
    ['gone', {}, 'draw-z'],
  ]) {
    Object.assign(ctx, { busy: false, drawing: false }, board);
    assert.equal(await pool.send(id), false, what);
  }
  assert.equal(sent, 0);
  assert.deepEqual(seen, []);
});

test('storage that refuses the mark still counts the fish as sent', async () => {
  const storage = memoryStorage();
  storage.failWrites(1);
  const { pool, seen } = setUp(async () => ({ id: 'p-1' }), { storage });
  assert.equal(await pool.send('draw-a'), true);
  assert.deepEqual(seen.at(-2), ['worldTankOk', { name: 'Ann' }]);
  assert.deepEqual(
    readSubmittedPoolFish(storage).map((r) => r.id),
    ['p-1'],
  );
});
