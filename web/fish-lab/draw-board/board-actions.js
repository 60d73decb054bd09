// Whole-board actions: clearing, cancelling, switching between fish and
// plant, removing trial ink, and the budget state the save row shows.
import { isOverBudget } from './budget.js';

// importer: {cancel()}; works: {reload()}.
export function createActions(ctx, { importer, works }) {
  const overBudget = () => isOverBudget(ctx.measurement.exported.spent, ctx.inkView.bag, ctx.isTrialInk);

  const idle = () => !ctx.busy && !ctx.drawing;

  const clearDrawing = () => {
    if (!idle() || !ctx.hasContent() || !ctx.confirm('clearConfirm')) return false;
    importer.cancel();
    ctx.remember();
    ctx.clearLayers();
    ctx.changed();
    return true;
  };

  const cancelDrawing = () => {
    if (!idle()) return false;
    if ((ctx.hasContent() || ctx.editing) && !ctx.confirm('cancelConfirm')) return false;
    ctx.reset();
    return true;
  };

  const switchMode = (mode) => {
    if (!idle() || (mode !== 'fish' && mode !== 'plant') || mode === ctx.mode) return false;
    if ((ctx.hasContent() || ctx.editing) && !ctx.confirm('switchModeConfirm')) return false;
    ctx.setMode(mode);
    ctx.reset();
    works.reload();
    return true;
  };

  // Empties every cell that holds an ink the user has not unlocked, in both
  // layers' grids and in the 2 x 2 pixels of the cell.
  const clearTrialInk = () => {
    if (!idle()) return false;
    const hits = [];
    for (const layer of Object.values(ctx.layers)) {
      const { inkIdGrid: ids, width } = layer.grid;
      const cells = [];
      for (let i = 0; i < ids.length; i++) {
        if (ids[i] === 0) continue;
        const ink = ctx.inkByIndex(ids[i]);
        if (ink && ctx.isTrialInk(ink.id)) cells.push(i);
      }
      if (cells.length > 0) hits.push({ layer, cells, width });
    }
    if (hits.length === 0) return false;
    ctx.remember();
    for (const { layer, cells, width } of hits) {
      for (const i of cells) {
        layer.grid.inkIdGrid[i] = 0;
        layer.grid.inkAlphaGrid[i] = 0;
        layer.grid.coverage[i] = 0;
        layer.g.clearRect((i % width) * 2, Math.floor(i / width) * 2, 2, 2);
      }
    }
    ctx.changed();
    ctx.notice('clearTrialDone');
    return true;
  };

  return Object.freeze({ overBudget, clearDrawing, cancelDrawing, switchMode, clearTrialInk });
}
