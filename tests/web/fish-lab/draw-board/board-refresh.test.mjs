// Changes made together: the board measures and refreshes once at the end,
// and the end sees every change.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { boardContextOf, mountDrawBoard } from '../../../../web/fish-lab/draw-board.js';
import { makeInkGrid, paintInkGrid } from '../../../../web/fish-lab/draw-model.js';
import { INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';
import { boardDocument } from '../../../support/board-document.mjs';

const PEARL = INK_BY_ID.t1_pearl_aqua;

function board() {
  const doc = boardDocument(['save', 'undo', 'list', 'fx']);
  const ctx = boardContextOf(mountDrawBoard(doc.body, { language: () => 'en' }));
  const counts = { refresh: 0, measure: 0 };
  ctx.onRefresh(() => counts.refresh++);
  const remeasure = ctx.remeasure;
  ctx.remeasure = () => {
    counts.measure++;
    return remeasure();
  };
  return { ctx, counts };
}

// The colour layer with 100 cells of the ink, measured.
function painted(ctx) {
  const cells = new Uint8Array(makeInkGrid().coverage.length * 4);
  for (let i = 0; i < 100; i++) cells[i * 4 + 3] = 255;
  ctx.layers.color.grid = paintInkGrid(makeInkGrid(), cells, PEARL.index);
  ctx.changed();
  assert.equal(ctx.measurement.reserved.byInk[PEARL.id], 100);
}

test('a busy flag, a reset and a new ink view together measure and refresh once', () => {
  const { ctx, counts } = board();
  painted(ctx);
  ctx.setBusy(true);
  Object.assign(counts, { refresh: 0, measure: 0 });
  ctx.together(() => {
    ctx.setBusy(false);
    ctx.reset();
    ctx.setInkView({ brush_ink: { [PEARL.id]: 500 } });
  });
  assert.deepEqual(counts, { refresh: 1, measure: 1 });
  assert.deepEqual(ctx.measurement.reserved.byInk, {}, 'measured after the reset');
  assert.equal(ctx.inkView.bag[PEARL.id], 500);
  assert.equal(ctx.busy, false);
});

test('refreshes alone are owed as one refresh; nested steps end at the outer one', () => {
  const { ctx, counts } = board();
  Object.assign(counts, { refresh: 0, measure: 0 });
  ctx.together(() => {
    ctx.refresh();
    ctx.together(() => ctx.setBusy(true));
    assert.equal(counts.refresh, 0, 'held until the outer step ends');
    ctx.setBusy(false);
  });
  assert.deepEqual(counts, { refresh: 1, measure: 0 });
  ctx.together(() => {});
  assert.deepEqual(counts, { refresh: 1, measure: 0 }, 'nothing owed, nothing run');
});

test('a step that throws still pays what it owes', () => {
  const { ctx, counts } = board();
  painted(ctx);
  Object.assign(counts, { refresh: 0, measure: 0 });
  assert.throws(() =>
    ctx.together(() => {
      ctx.reset();
      throw new Error('stop');
    }),
  );
  assert.deepEqual(counts, { refresh: 1, measure: 1 });
  assert.deepEqual(ctx.measurement.reserved.byInk, {});
});
