import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createShelfState } from '../../../../../web/studio-page/tabs/gallery/shelf-state.js';

// A state over board entries the test replaces.
function shelf(first = []) {
  let entries = first;
  const state = createShelfState({ entries: () => entries });
  return { state, give: (next) => (entries = next) };
}

test('a read tells whether a row changed; the rows are the checked ones, never the board’s own', () => {
  const { state, give } = shelf();
  give([{ inkId: 't1_pearl_aqua', unlocked: true, remainingPixels: 5 }]);
  assert.equal(state.read(), true);
  assert.equal(state.read(), false, 'the same entries again');
  assert.equal(state.rowOf('t1_pearl_aqua').remainingPixels, 5);
  give([{ inkId: 't1_pearl_aqua', unlocked: true, remainingPixels: 4 }]);
  assert.equal(state.read(), true);
  give('not rows');
  assert.equal(state.read(), true);
  assert.equal(state.rowOf('t1_pearl_aqua').unlocked, false);
});

test('only a bottle of the rows can be selected, and a new floor clears the selection', () => {
  const { state } = shelf();
  state.read();
  assert.equal(state.select('toString'), false);
  assert.equal(state.selectedRow(), null);
  assert.equal(state.select('t1_pearl_aqua'), true);
  assert.equal(state.selectedRow().inkId, 't1_pearl_aqua');
  const cases = [
    // floor asked for, changed, floor after, selection after
    ['low', false, 'low', 't1_pearl_aqua'],
    ['high', true, 'high', null],
    ['roof', true, 'low', null],
  ];
  for (const [name, changed, floor, selected] of cases) {
    assert.equal(state.setFloor(name), changed, name);
    assert.equal(state.floor, floor, name);
    assert.equal(state.selectedId, selected, name);
  }
  assert.deepEqual(state.viewOptions('ja'), { floor: 'low', selectedId: null, language: 'ja' });
  assert.ok(state.onFloor().length > 0);
});
