// The ink view and the measurement: what the user holds, what the layers
// take of it against the baseline, and the budget rule. These calls are the
// only writers of `ctx.inkView` and `ctx.measurement`.
import { INK_CATALOG, INK_BY_INDEX, migrateInkBag, normalizeInkId } from '../../ink-catalog.js';
import { inkWallet } from '../../../game/fx-brushes.js';
import { compositeInkGrid, inkMeasurement, makeInkGrid, measureInkGrid, paintInkRegion, shiftInkSums, sumInkLayers } from '../../draw-model.js';
import { changeAllowed } from '../budget.js';
import { cloneGrid } from './layers.js';

export function emptyInkView() {
  return { bag: {}, unlocked: new Set(), wallet: inkWallet({ starter_available: false }), view: null };
}

export function emptyMeasurement() {
  return { reserved: measureInkGrid(makeInkGrid()), exported: measureInkGrid(makeInkGrid()) };
}

// A layer that is hidden is measured as this grid, which nothing paints.
const UNPAINTED = makeInkGrid();

// `baseline()` reads the grid the work is measured against, or null.
export function createInkMeasure(ctx, baseline) {
  const layerGrids = (grids, visibleOnly) => {
    const pick = (name) => (!visibleOnly || ctx.layers[name].visible ? grids[name] : UNPAINTED);
    return [pick('color'), pick('line')];
  };
  const sumGrids = (grids, visibleOnly, rect = null) => sumInkLayers(...layerGrids(grids, visibleOnly), baseline(), rect);
  const measureGrids = (grids, visibleOnly) => inkMeasurement(sumGrids(grids, visibleOnly));
  // The sums behind ctx.measurement and what they were taken of, so a
  // change to a few cells is judged by those cells alone.
  let measured = null;
  const takeSums = (grids, all, visible) => {
    measured = {
      color: grids.color,
      line: grids.line,
      baseline: baseline(),
      colorShown: ctx.layers.color.visible,
      lineShown: ctx.layers.line.visible,
      all,
      visible,
    };
    ctx.measurement = { reserved: inkMeasurement(all), exported: inkMeasurement(visible) };
    return ctx.measurement;
  };
  const current = () => ({ color: ctx.layers.color.grid, line: ctx.layers.line.grid });
  const sumsNow = () => {
    const m = measured;
    const { color, line } = ctx.layers;
    const fresh =
      m && m.color === color.grid && m.line === line.grid && m.baseline === baseline() && m.colorShown === color.visible && m.lineShown === line.visible;
    if (!fresh) remeasure();
    return measured;
  };
  const remeasure = () => {
    const grids = current();
    const all = sumGrids(grids, false);
    return takeSums(grids, all, ctx.layers.color.visible && ctx.layers.line.visible ? all : sumGrids(grids, true));
  };
  const judge = (afterAll, afterVisible, quiet) => {
    const verdict = changeAllowed(
      {
        beforeAll: ctx.measurement.reserved.spent,
        afterAll,
        beforeVisible: ctx.measurement.exported.spent,
        afterVisible,
      },
      ctx.inkView.bag,
      ctx.isTrialInk,
    );
    if (!verdict && !quiet) ctx.notice('brushShort');
    return verdict;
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
    // `rect` (cells): only those are combined, the rest stay empty.
    combinedGrid: (visibleOnly = false, rect = null) => {
      const { color, line } = ctx.layers;
      const empty = makeInkGrid();
      return compositeInkGrid(!visibleOnly || color.visible ? color.grid : empty, !visibleOnly || line.visible ? line.grid : empty, rect);
    },
    remeasure,
    allows: (change, { quiet = false } = {}) => {
      const copies = { color: cloneGrid(ctx.layers.color.grid), line: cloneGrid(ctx.layers.line.grid) };
      change(copies);
      return judge(measureGrids(copies, false).spent, measureGrids(copies, true).spent, quiet) ? copies : null;
    },
    // The budget rule for a candidate that reaches only the cells of
    // `region` (paintInkRegion) on layer `layerName`: measured by those
    // cells against the sums of the rest. Answers {grids, sums} for
    // commitMeasured, or null when the change is blocked.
    allowsRegion: (layerName, region, { index = 0, opacity = 1, erase = false, replace = false } = {}, { quiet = false } = {}) => {
      const before = sumsNow();
      const grids = current();
      const copies = { ...grids, [layerName]: cloneGrid(grids[layerName]) };
      paintInkRegion(copies[layerName], region, index, opacity, erase, replace);
      const all = shiftInkSums(before.all, sumGrids(grids, false, region), sumGrids(copies, false, region));
      const allShown = ctx.layers.color.visible && ctx.layers.line.visible;
      const visible = allShown ? all : shiftInkSums(before.visible, sumGrids(grids, true, region), sumGrids(copies, true, region));
      return judge(inkMeasurement(all).spent, inkMeasurement(visible).spent, quiet) ? { grids: copies, sums: { all, visible } } : null;
    },
    // Commits what allowsRegion allowed: the grids and their measurement.
    commitMeasured: ({ grids, sums }) => {
      ctx.commitGrids(grids);
      takeSums(grids, sums.all, sums.visible);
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
