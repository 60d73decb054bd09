// The works as the board last read them: after a save the ink is read at
// once and the list follows when the page is idle, but whoever asks for
// the works or the list in between gets them as stored.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import { createWorkRecords } from '../../../../web/fish-lab/draw-board/works/records.js';

let idle;
let saved;
beforeEach(() => {
  idle = new Map();
  let next = 0;
  saved = Object.getOwnPropertyDescriptor(globalThis, 'requestIdleCallback');
  globalThis.requestIdleCallback = (work) => {
    idle.set(++next, work);
    return next;
  };
  globalThis.cancelIdleCallback = (id) => idle.delete(id);
});
afterEach(() => {
  if (saved) Object.defineProperty(globalThis, 'requestIdleCallback', saved);
  else delete globalThis.requestIdleCallback;
  delete globalThis.cancelIdleCallback;
});

function setup() {
  const stored = { fish: [{ id: 'draw-a', name: 'A' }] };
  const log = [];
  const ctx = { mode: 'fish', busy: false };
  const stores = {
    port: { remote: () => false, readLocal: () => log.push('ink') },
    fishStore: { read: () => ({ fish: stored.fish }) },
    plantStore: { read: () => ({ items: [] }) },
  };
  const list = { render: (mode, works) => log.push(works.map((w) => w.name).join(',')) };
  const records = createWorkRecords(ctx, stores, list);
  records.reload();
  log.length = 0;
  // A save stores a second fish.
  stored.fish = [...stored.fish, { id: 'draw-b', name: 'B' }];
  return { ctx, records, log };
}

function runIdle() {
  const waiting = [...idle.values()];
  idle.clear();
  for (const work of waiting) work();
}

test('after a save the ink is read at once and the list is drawn once, when idle', () => {
  const { records, log } = setup();
  records.reloadAfterSave();
  assert.deepEqual(log, ['ink']);
  runIdle();
  assert.deepEqual(log, ['ink', 'A,B']);
  runIdle();
  assert.deepEqual(log, ['ink', 'A,B'], 'drawn once');
});

test('a reader before the idle redraw gets the stored works, and the list is drawn then', () => {
  const cases = [
    ['the works of a mode', (records) => records.worksOf('fish').map((w) => w.name)],
    ['all works', (records) => records.all().map((w) => w.name)],
  ];
  for (const [what, read] of cases) {
    const { records, log } = setup();
    records.reloadAfterSave();
    assert.deepEqual(read(records), ['A', 'B'], what);
    assert.deepEqual(log, ['ink', 'A,B'], what);
    runIdle();
    assert.deepEqual(log, ['ink', 'A,B'], `${what}: not drawn again`);
  }
});

test('while the board is held the redraw waits for it to be free', () => {
  const { ctx, records, log } = setup();
  records.reloadAfterSave();
  ctx.busy = true;
  runIdle();
  assert.deepEqual(log, ['ink']);
  ctx.busy = false;
  runIdle();
  assert.deepEqual(log, ['ink', 'A,B']);
});
