// The list of works beside the board: a redraw keeps the picture of each
// work whose art is unchanged, so only new or changed art is decoded.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createWorksList } from '../../../../web/fish-lab/draw-board/works-list.js';
import { boardDocument } from '../../../support/board-document.mjs';

const work = (id, png, extra = {}) => ({ id, name: id, png, size: 'small', inTank: true, ...extra });

function listOf() {
  const doc = boardDocument(['list', 'list-heading']);
  const ctx = { el: (name) => doc.getElementById(`draw-${name}`), t: (key) => key, busy: false };
  const list = createWorksList(ctx, { toggle() {}, edit() {}, remove() {} });
  const pictures = () => new Map(ctx.el('list').children.map((row) => [row.dataset.id, row.children[0]]));
  return { list, pictures };
}

test('a redraw keeps the pictures of unchanged works and makes new ones for new or changed art', () => {
  const { list, pictures } = listOf();
  list.render('fish', [work('draw-a', 'data:a'), work('draw-b', 'data:b')]);
  const first = pictures();
  list.render('fish', [work('draw-a', 'data:a', { inTank: false }), work('draw-b', 'data:b2'), work('draw-c', 'data:c')]);
  const second = pictures();
  assert.equal(second.get('draw-a'), first.get('draw-a'), 'same art, same picture');
  assert.notEqual(second.get('draw-b'), first.get('draw-b'), 'changed art, new picture');
  assert.deepEqual(
    [...second].map(([id, img]) => [id, img.tagName, img.src]),
    [
      ['draw-a', 'IMG', 'data:a'],
      ['draw-b', 'IMG', 'data:b2'],
      ['draw-c', 'IMG', 'data:c'],
    ],
  );
});

test('a work that left the list and comes back gets its picture again', () => {
  const { list, pictures } = listOf();
  list.render('fish', [work('draw-a', 'data:a')]);
  const first = pictures().get('draw-a');
  list.render('fish', []);
  list.render('fish', [work('draw-a', 'data:a')]);
  const again = pictures().get('draw-a');
  assert.notEqual(again, first);
  assert.equal(again.src, 'data:a');
});

test('the world pool button reads its state, is off while the fish is on its way, and is pressed only when the board is free', () => {
  const doc = boardDocument(['list', 'list-heading']);
  const ctx = { el: (name) => doc.getElementById(`draw-${name}`), t: (key) => key, busy: false, drawing: false };
  const states = { 'draw-a': 'join', 'draw-b': 'in', 'draw-c': 'sending' };
  const sent = [];
  const list = createWorksList(ctx, { toggle() {}, edit() {}, remove() {}, pool: (id) => sent.push(id), poolState: (id) => states[id] });
  const works = [work('draw-a', 'data:a'), work('draw-b', 'data:b'), work('draw-c', 'data:c')];
  const poolButtons = () => ctx.el('list').children.map((row) => row.children[2].children.find((b) => b.dataset.action === 'pool'));
  list.render('fish', works);
  assert.deepEqual(
    poolButtons().map((b) => [b.textContent, b.disabled, b.hidden]),
    [
      ['joinWorldTank', false, false],
      ['inWorldTank', false, false],
      ['worldTankSending', true, false],
    ],
  );
  list.render('plant', works);
  assert.deepEqual(poolButtons(), [undefined, undefined, undefined], 'plants have no pool button');
  list.render('fish', works);
  const cases = [
    // what, board state, id, sent
    ['a free board', {}, 'draw-a', ['draw-a']],
    ['a fish in the pool is sent again', {}, 'draw-b', ['draw-b']],
    ['a fish on its way', {}, 'draw-c', []],
    ['a busy board', { busy: true }, 'draw-a', []],
    ['a stroke in progress', { drawing: true }, 'draw-a', []],
  ];
  for (const [what, board, id, expected] of cases) {
    Object.assign(ctx, { busy: false, drawing: false }, board);
    sent.length = 0;
    list.press('pool', id);
    assert.deepEqual(sent, expected, what);
  }
});
