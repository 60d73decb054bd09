// The state every part of the drawing board shares: the two layers with
// their ink grids, the tool settings, the ink the user holds, the undo
// history and the few calls that keep them consistent. One record a board;
// each part of the board receives it, reads it and changes it through the
// calls below. The parts themselves are not in it: each part gets the parts
// it calls from the assembly (draw-board.js), and so does this record
// (`parts`: the composite's request(), the preview's updateFromGrid() and
// the importer's pending() and cancel()).
//
// Fields and calls:
//   W, H                 board size in pixels (960 x 640; one ink cell is 2 x 2)
//   el(name)             the page element "draw-" + name, or null
//   t(key, params)       localized text, "{name}" placeholders filled from params
//   language()           the page language
//   formatNumber(n)      a count as the page language writes it
//   notice(key, params)  shows a localized text in the notice line "draw-info"
//   noticeWith(write)    shows write(), and writes it again after a change
//                        of language (renotice())
//   noticeText(text)     shows a text as it is
//   options              the mount options (signal, host, cloudRequest,
//                        language, onFishSaved, onWorksChanged,
//                        onStarterOpened, onInkChange)
//   layers               {color, line}: {name, canvas, g, grid, visible}
//   active, setActive(name)   "line" | "color", the layer being painted
//   mode, setMode(mode)  "fish" | "plant"
//   settings             {tool, texture, stabilizer, size, opacity, solid,
//                        template, body, head, sway, name, pigment, selectedInk}
//   eyes, setEyes(list)  eye ellipses {x, y, rx, ry} in board pixels (newest 32)
//   editing, baseline    id of the work being edited and its combined grid as
//                        loaded, or null; beginEditing(id) takes the baseline
//                        from the layers, reset() drops both
//   measurement          {reserved, exported}: measureInkGrid of all layers and
//                        of the visible layers against the baseline
//   inkView              {bag, unlocked, wallet, view}; setInkView(raw) fills it
//                        from a vault view (snake_case or camelCase)
//   isTrialInk(id)       the ink is not unlocked: paintable, never saveable
//   combinedGrid(visibleOnly, rect)  line over colour, as one new grid (only
//                        the cells of rect when given)
//   remeasure()          recomputes measurement
//   allows(change)       the budget rule; see below
//   allowsRegion(layer, region, ink, {quiet})  the same rule for a candidate
//                        of a rectangle of cells (candidate.js), judged by
//                        those cells alone; {grids, sums} or null
//   commitMeasured(v)    commits what allowsRegion allowed, with its
//                        measurement
//   remember()           pushes an undo snapshot; call before committing a change
//   aheadOfChange()      called by changed(): the snapshot taken ahead in
//                        idle time is stale and is taken again when idle
//   changed()            after any layer change: re-measure, redraw, refresh;
//                        changed({measured: true}) after commitMeasured
//   refresh()            runs every control refresher (onRefresh)
//   together(steps)      runs steps() with the changes and refreshes it
//                        causes held, then measures and refreshes once
//   reset()              a new drawing: empty layers, no baseline or editing id,
//                        empty history, default options, brush, line layer
//   busy, setBusy(bool)  a long step runs (import, save, vault); controls off.
//                        setBusy is the only way busy changes.
//   drawing, setDrawing(bool)  a stroke or shape is in progress
//   hasContent()         anything to lose (paint, eyes, a pending import)
//   confirm(key)         asks with a localized text (tests may replace it)
//   bottleViewsPaused    no 3D bottle is drawn while set
//
// allows(change): `change(grids)` receives copies {color, line} of the two
// layers' grids and edits them as the candidate would. The answer is those
// edited copies when the change may be committed, or null when it would
// take more of an owned ink than the user holds (the notice `brushShort` is
// shown unless allows(change, {quiet: true})). Committing is then
// `ctx.commitGrids(copies)`, after `ctx.remember()`.
//
// The record is put together from the parts in board-context/.
import { createBusy } from './busy.js';
import { BOARD_H, BOARD_W, DEFAULT_SETTINGS } from './board-context/constants.js';
import { createBoardHistory } from './board-context/history.js';
import { createInkMeasure, createInkPick, emptyInkView, emptyMeasurement } from './board-context/ink.js';
import { createLayerCalls, makeLayer } from './board-context/layers.js';
import { defineReaders } from './board-context/readers.js';
import { createLifecycle, createRefresh } from './board-context/refresh.js';
import { createBoardState } from './board-context/state.js';
import { createBoardNotices, createBoardText } from './board-context/text.js';

export { BOARD_H, BOARD_W, DEFAULT_SETTINGS, HISTORY_LIMIT, MAX_EYES } from './board-context/constants.js';
export { cloneGrid } from './board-context/layers.js';

export function createBoardContext(root, options, parts) {
  const doc = root?.ownerDocument ?? globalThis.document;
  const { el, t, language, formatNumber } = createBoardText(doc, options);
  const state = createBoardState();
  const busy = createBusy(() => ctx.refresh());

  const ctx = {
    W: BOARD_W,
    H: BOARD_H,
    root,
    doc,
    el,
    t,
    language,
    formatNumber,
    options,
    layers: { color: makeLayer(doc, 'color'), line: makeLayer(doc, 'line') },
    settings: { ...DEFAULT_SETTINGS },
    measurement: emptyMeasurement(),
    inkView: emptyInkView(),
    bottleViewsPaused: false,
  };
  defineReaders(ctx, { ...state.readers, busy: () => busy.held });
  ctx.setBusy = busy.set;

  const { setActive, setMode, setEyes, setDrawing } = state;
  const layerCalls = createLayerCalls(ctx, setEyes);
  const { currentInk, inkByIndex } = createInkPick(ctx);
  return Object.assign(
    ctx,
    { setActive, setMode, setEyes, setDrawing },
    // The work on the board from now on is `id`, measured against the
    // layers as they are.
    { beginEditing: (id) => state.beginEditing(id, () => ctx.combinedGrid(false)) },
    createBoardNotices(ctx, el, t),
    createInkMeasure(ctx, state.readers.baseline),
    { commitGrids: layerCalls.commitGrids },
    createBoardHistory(ctx, state, layerCalls, busy, parts.importer),
    createRefresh(ctx, parts),
    { clearLayers: layerCalls.clearLayers },
    createLifecycle(ctx, state, layerCalls, t, parts.importer),
    { currentInk, inkByIndex },
  );
}
