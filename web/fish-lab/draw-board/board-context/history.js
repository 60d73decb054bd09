// The undo history: snapshots of both layers (pixels and grids) and the
// eyes, stepped only while nothing else runs.
import { createDrawHistory, makeInkGrid, packInkGrid, unpackInkGrid } from '../../draw-model.js';
import { whenIdle } from '../idle.js';
import { BOARD_H, BOARD_W, HISTORY_LIMIT } from './constants.js';
import { cloneGrid } from './layers.js';

// `state` is the board state (readers and setEyes), `layerCalls` the layer
// calls, `busy` the busy flag, `importer` the importer's {pending()}.
export function createBoardHistory(ctx, state, layerCalls, busy, importer) {
  // A snapshot holds plain copies of the grids at first; they are packed
  // for the long stay in the stack once the page is idle.
  const unpacked = [];
  let packing = false;
  const packAll = () => {
    packing = false;
    for (const snapshot of unpacked.splice(0)) {
      snapshot.colorGrid = packInkGrid(snapshot.colorGrid);
      snapshot.lineGrid = packInkGrid(snapshot.lineGrid);
    }
  };
  const captureNow = () => {
    const snapshot = {
      color: ctx.layers.color.g.getImageData(0, 0, BOARD_W, BOARD_H),
      line: ctx.layers.line.g.getImageData(0, 0, BOARD_W, BOARD_H),
      eyes: state.readers.eyes().map((eye) => ({ ...eye })),
      colorGrid: cloneGrid(ctx.layers.color.grid),
      lineGrid: cloneGrid(ctx.layers.line.grid),
    };
    unpacked.push(snapshot);
    if (!packing) packing = Boolean(whenIdle(packAll));
    return snapshot;
  };
  const gridOf = (kept) => (kept.inkIdGrid ? cloneGrid(kept) : (unpackInkGrid(kept) ?? makeInkGrid()));
  // The state as it is, copied while the page is idle after each change,
  // so a commit does not copy both layers at the pointer's release. It is
  // only used while nothing changed since: the same change count, grids
  // and eyes.
  let changes = 0;
  let ahead = null;
  let cancelAhead = null;
  const sameState = (taken) =>
    taken.changes === changes && taken.color === ctx.layers.color.grid && taken.line === ctx.layers.line.grid && taken.eyes === state.readers.eyes();
  const takeAhead = () => {
    cancelAhead = null;
    if (ahead && sameState(ahead)) return;
    ahead = { changes, color: ctx.layers.color.grid, line: ctx.layers.line.grid, eyes: state.readers.eyes(), snapshot: captureNow() };
  };
  const capture = () => {
    const taken = ahead;
    ahead = null;
    return taken && sameState(taken) ? taken.snapshot : captureNow();
  };
  const restore = (snapshot) => {
    ctx.layers.color.g.putImageData(snapshot.color, 0, 0);
    ctx.layers.line.g.putImageData(snapshot.line, 0, 0);
    state.setEyes(snapshot.eyes.map((eye) => ({ ...eye })));
    layerCalls.commitGrids({ color: gridOf(snapshot.colorGrid), line: gridOf(snapshot.lineGrid) });
  };
  const history = createDrawHistory(capture, restore, HISTORY_LIMIT);
  const step = (move) => {
    if (!ctx.canStepHistory() || !move()) return false;
    ctx.changed();
    return true;
  };
  return {
    history,
    remember: () => ctx.history.remember(),
    // After every change: the copy taken ahead is stale; take a new one
    // when the page is idle.
    aheadOfChange: () => {
      changes++;
      cancelAhead?.();
      cancelAhead = whenIdle(takeAhead);
    },
    canStepHistory: () => !busy.held && !state.readers.drawing() && !importer.pending(),
    undo: () => step(() => ctx.history.undo()),
    redo: () => step(() => ctx.history.redo()),
  };
}
