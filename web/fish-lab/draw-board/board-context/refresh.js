// The refresh and reset listeners: `changed()` after any layer change
// re-measures, redraws and refreshes every control; `reset()` starts a new
// drawing and then runs every reset listener.
import { whenIdle } from '../idle.js';
import { DEFAULT_SETTINGS } from './constants.js';
import { gridHasPaint } from './layers.js';

export function createRefresh(ctx) {
  const refreshers = [];
  // The ink preview only animates the inks over the board: it follows a
  // change once the page is idle, not in the frame that shows it.
  let cancelPreview = null;
  const updatePreview = () => {
    cancelPreview = null;
    const grid = ctx.combinedGrid(true);
    ctx.preview.updateFromGrid(grid.inkIdGrid, grid.width, grid.height);
  };
  return {
    refresh: () => {
      for (const refresher of refreshers) refresher();
    },
    onRefresh: (refresher) => refreshers.push(refresher),
    // `measured`: the caller has taken the new measurement already.
    changed: ({ measured = false } = {}) => {
      if (!measured) ctx.remeasure();
      ctx.composite.request();
      ctx.aheadOfChange();
      cancelPreview ??= whenIdle(updatePreview);
      ctx.refresh();
    },
  };
}

// `state` is the board state, `layerCalls` the layer calls, `t` the texts.
export function createLifecycle(ctx, state, layerCalls, t) {
  const resetters = [];
  return {
    reset: () => {
      ctx.importer.cancel();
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
    hasContent: () => gridHasPaint(ctx.layers.color.grid) || gridHasPaint(ctx.layers.line.grid) || state.readers.eyes().length > 0 || ctx.importer.pending(),
    confirm: (key, params) => (typeof globalThis.confirm === 'function' ? globalThis.confirm(t(key, params)) : true),
  };
}
