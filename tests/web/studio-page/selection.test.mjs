import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readSelection } from '../../../web/studio-page/selection.js';

test('a selection from the tank names the board, a decor item, or nothing', () => {
  const cases = [
    ['__draw__', { kind: 'draw' }],
    ['12', { kind: 'decor', id: 12 }],
    [12, { kind: 'decor', id: 12 }],
    ['plant-3f2a', { kind: 'decor', id: 'plant-3f2a' }],
    ['0', null],
    ['', null],
    ['99999999999999999999', null],
    [-4, null],
    [1.5, null],
    [null, null],
    [undefined, null],
    [{ id: 1 }, null],
  ];
  for (const [value, want] of cases) assert.deepEqual(readSelection(value), want, JSON.stringify(value));
});
