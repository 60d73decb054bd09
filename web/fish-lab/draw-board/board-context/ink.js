// The ink view and the measurement: what the user holds, what the layers
// take of it against the baseline, and the budget rule. These calls are the
// only writers of `ctx.inkView` and `ctx.measurement`.
import { INK_CATALOG, INK_BY_INDEX, migrateInkBag, normalizeInkId } from '../../ink-catalog.js';
import { inkWallet } from '../../../game/fx-brushes.js';
import { compositeInkGrid, makeInkGrid, measureInkGrid } from '../../draw-model.js';
import { changeAllowed } from '../budget.js';
import { cloneGrid } from './layers.js';

export function emptyInkView() {
  return { bag: {}, unlocked: new Set(), wallet: inkWallet({ starter_available: false }), view: null };
}

export function emptyMeasurement() {
  return { reserved: measureInkGrid(makeInkGrid()), exported: measureInkGrid(makeInkGrid()) };
}

// `baseline()` reads the grid the work is measured against, or null.
export function createInkMeasure(ctx, baseline) {
  const measureGrids = (grids, visibleOnly) => {
    const empty = makeInkGrid();
    const pick = (name) => (!visibleOnly || ctx.layers[name].visible ? grids[name] : empty);
    return measureInkGrid(compositeInkGrid(pick('color'), pick('line')), baseline());
  };
  return {
    // The ink the user holds, from a vault view; legacy ink names become
    // catalog ids and a residue of at most 1e-9 counts as empty.
    setInkView: (raw) => {
      const view = raw && typeof raw === 'object' ? raw : null;
      const source = view?.brush_ink ?? view?.brushInk ?? view?.bag ?? {};
      const bag = {};
      for (const [id, px] of Object.entries(migrateInkBag(source))) if (px > 1e-9) bag[id] = px;
      const wallet = inkWallet(view ?? { starter_available: false });
      ctx.inkView = { bag, unlocked: new Set(wallet.unlockedInks), wallet, view };
      ctx.changed();
    },
    isTrialInk: (id) => {
      const ink = normalizeInkId(id);
      return Boolean(ink) && !ctx.inkView.unlocked.has(ink);
    },
    combinedGrid: (visibleOnly = false) => {
      const { color, line } = ctx.layers;
      const empty = makeInkGrid();
      return compositeInkGrid(!visibleOnly || color.visible ? color.grid : empty, !visibleOnly || line.visible ? line.grid : empty);
    },
    remeasure: () => {
      const grids = { color: ctx.layers.color.grid, line: ctx.layers.line.grid };
      ctx.measurement = { reserved: measureGrids(grids, false), exported: measureGrids(grids, true) };
      return ctx.measurement;
    },
    allows: (change, { quiet = false } = {}) => {
      const copies = { color: cloneGrid(ctx.layers.color.grid), line: cloneGrid(ctx.layers.line.grid) };
      change(copies);
      const verdict = changeAllowed(
        {
          beforeAll: ctx.measurement.reserved.spent,
          afterAll: measureGrids(copies, false).spent,
          beforeVisible: ctx.measurement.exported.spent,
          afterVisible: measureGrids(copies, true).spent,
        },
        ctx.inkView.bag,
        ctx.isTrialInk,
      );
      if (verdict) return copies;
      if (!quiet) ctx.notice('brushShort');
      return null;
    },
  };
}

// The ink being painted: its catalog entry, or null for a free colour.
export function createInkPick(ctx) {
  return {
    currentInk: () => {
      const id = normalizeInkId(ctx.settings.selectedInk);
      return id ? (INK_CATALOG.inks.find((ink) => ink.id === id) ?? null) : null;
    },
    inkByIndex: (index) => INK_BY_INDEX[index] ?? null,
  };
}
