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
