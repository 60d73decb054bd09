// The refresh and reset listeners: `changed()` after any layer change
// re-measures, redraws and refreshes every control; `reset()` starts a new
// drawing and then runs every reset listener; `together(steps)` runs steps
// with one change at the end.
import { whenIdle } from '../idle.js';
import { DEFAULT_SETTINGS } from './constants.js';
import { gridHasPaint } from './layers.js';

// composite: {request()}, preview: {updateFromGrid(ids, width, height)}.
export function createRefresh(ctx, { composite, preview }) {
  const refreshers = [];
  // The ink preview only animates the inks over the board: it follows a
  // change once the page is idle, not in the frame that shows it.
  let cancelPreview = null;
  const updatePreview = () => {
    cancelPreview = null;
    const grid = ctx.combinedGrid(true);
    preview.updateFromGrid(grid.inkIdGrid, grid.width, grid.height);
  };
  // Inside together(), refreshes and changes are owed and run once at its
  // end: a step that changes several things (a save's busy flag, reset and
  // new ink view) measures and refreshes once, not once a thing.
  let holding = 0;
  let owed = null;
  const refresh = () => {
    if (holding > 0) {
      owed ??= { change: false, measure: false };
      return;
    }
    for (const refresher of refreshers) refresher();
  };
  const changed = ({ measured = false } = {}) => {
    if (holding > 0) {
      owed = { change: true, measure: Boolean(owed?.measure) || !measured };
      return;
    }
    if (!measured) ctx.remeasure();
    composite.request();
    ctx.aheadOfChange();
    cancelPreview ??= whenIdle(updatePreview);
    ctx.refresh();
  };
  const together = (steps) => {
    holding++;
    try {
      return steps();
    } finally {
      holding--;
      if (holding === 0 && owed) {
        const { change, measure } = owed;
        owed = null;
        if (change) changed({ measured: !measure });
        else refresh();
      }
    }
  };
  return {
    refresh,
    onRefresh: (refresher) => refreshers.push(refresher),
    // `measured`: the caller has taken the new measurement already.
    changed,
    together,
  };
}

// `state` is the board state, `layerCalls` the layer calls, `t` the texts,
// `importer` the importer's {pending(), cancel()}.
export function createLifecycle(ctx, state, layerCalls, t, importer) {
  const resetters = [];
  return {
    reset: () => {
      importer.cancel();
      ctx.clearLayers();
      layerCalls.showAll();
      state.forgetEditing();
      ctx.history.clear();
      const { pigment, selectedInk } = ctx.settings;
      ctx.settings = { ...DEFAULT_SETTINGS, pigment, selectedInk };
      state.setActive('line');
      for (const resetter of resetters) resetter();
      ctx.changed();
    },
    onReset: (resetter) => resetters.push(resetter),
    hasContent: () => gridHasPaint(ctx.layers.color.grid) || gridHasPaint(ctx.layers.line.grid) || state.readers.eyes().length > 0 || importer.pending(),
    confirm: (key, params) => (typeof globalThis.confirm === 'function' ? globalThis.confirm(t(key, params)) : true),
  };
}
