// The two painted layers: each a canvas with its ink grid; the calls that
// replace, clear and show them.
import { makeInkGrid } from '../../draw-model.js';
import { BOARD_H, BOARD_W } from './constants.js';

export function makeLayer(doc, name) {
  const canvas = doc.createElement('canvas');
  canvas.width = BOARD_W;
  canvas.height = BOARD_H;
  const g = canvas.getContext('2d', { willReadFrequently: true });
  return { name, canvas, g, grid: makeInkGrid(), visible: true };
}

export function cloneGrid(grid) {
  return {
    width: grid.width,
    height: grid.height,
    inkIdGrid: grid.inkIdGrid.slice(),
    inkAlphaGrid: grid.inkAlphaGrid.slice(),
    coverage: grid.coverage.slice(),
  };
}

export function gridHasPaint(grid) {
  return grid.coverage.some((c) => c > 0);
}

// `ctx.layers` as the board holds it; clearing also drops the eyes.
export function createLayerCalls(ctx, setEyes) {
  return {
    commitGrids: (grids) => {
      ctx.layers.color.grid = grids.color;
      ctx.layers.line.grid = grids.line;
    },
    clearLayers: () => {
      for (const layer of Object.values(ctx.layers)) {
        layer.g.clearRect(0, 0, BOARD_W, BOARD_H);
        layer.grid = makeInkGrid();
      }
      setEyes([]);
    },
    showAll: () => {
      for (const layer of Object.values(ctx.layers)) layer.visible = true;
    },
  };
}
