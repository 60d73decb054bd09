// Works put in or out of the tank, deleted or all cleared from the
// board's list: the page hears of each change once the store holds it, so
// the studio's own count of fish in the tank follows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createWorkChanges } from '../../../../web/fish-lab/draw-board/works/changes.js';

function board() {
  let fish = [
    { id: 'draw-a', inTank: false },
    { id: 'draw-b', inTank: true },
  ];
  const fishStore = {
    read: () => ({ fish }),
    setInTank: (id, flag) => (fish = fish.map((f) => (f.id === id ? { ...f, inTank: flag } : f))),
    remove: (id) => (fish = fish.filter((f) => f.id !== id)),
  };
  const counts = [];
  const ctx = { mode: 'fish', editing: null, reset() {}, options: { onWorksChanged: () => counts.push(fishStore.read().fish.filter((f) => f.inTank).length) } };
  const topics = { changed() {}, signal() {}, showError: (error) => assert.fail(String(error)) };
  const records = { reload() {}, worksOf: () => fishStore.read().fish };
  const changes = createWorkChanges(ctx, { fishStore, storeOf: () => fishStore }, topics, records);
  return { changes, counts };
}

test('each change from the board’s list tells the page after the store holds it', () => {
  const cases = [
    ['put in the tank', (c) => c.toggle('fish', 'draw-a'), [2]],
    ['taken out', (c) => c.toggle('fish', 'draw-b'), [0]],
    ['deleted', (c) => c.remove('fish', 'draw-b'), [0]],
    ['all cleared', (c) => c.clearAllFish(), [0]],
    ['an unknown work changes nothing', (c) => c.toggle('fish', 'draw-x'), []],
  ];
  for (const [name, change, want] of cases) {
    const { changes, counts } = board();
    change(changes);
    assert.deepEqual(counts, want, name);
  }
});
