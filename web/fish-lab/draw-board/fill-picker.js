// The two tools that act on a single press: the flood fill of the active
// layer and the colour picker.
import { INK_BY_INDEX } from '../ink-catalog.js';
import { floodFillRegion } from '../draw-model.js';
import { cellRect, commitCandidate } from './candidate.js';
import { currentPaint, hexToRgb, nearestFreeColour } from './colours.js';

// Fills the region under the point with the current colour; the line layer
// bounds a fill of the colour layer while it is shown. Answers whether
// anything changed.
export function fillAt(ctx, point) {
  const { W, H } = ctx;
  const layer = ctx.layers[ctx.active];
  const image = layer.g.getImageData(0, 0, W, H);
  const data = image.data;
  const barrier = ctx.active === 'color' && ctx.layers.line.visible ? ctx.layers.line.g.getImageData(0, 0, W, H).data : null;
  const { hex, index } = currentPaint(ctx);
  const [r, g, b] = hexToRgb(hex);
  const alpha = Math.round((ctx.settings.opacity / 100) * 255);
  // Each span is painted as the walk takes it (what joins was read first),
  // and counted into its ink cells.
  const cols = W >> 1;
  const cover = new Uint8Array(cols * (H >> 1));
  let changed = 0;
  const paintSpan = (first, last) => {
    const rowCells = ((first / W) >> 1) * cols;
    const x0 = first % W;
    for (let p = first, x = x0; p <= last; p++, x++) {
      const o = p * 4;
      if (data[o] !== r || data[o + 1] !== g || data[o + 2] !== b || data[o + 3] !== alpha) changed++;
      data[o] = r;
      data[o + 1] = g;
      data[o + 2] = b;
      data[o + 3] = alpha;
      cover[rowCells + (x >> 1)]++;
    }
  };
  const found = floodFillRegion(data, barrier, W, H, point.x, point.y, 32, paintSpan);
  if (!found || changed === 0) return false;
  const { box } = found;
  const rect = cellRect({ x0: box.x, y0: box.y, x1: box.x + box.w, y1: box.y + box.h }, W, H);
  const cells = new Uint8Array(rect.w * rect.h);
  for (let row = 0; row < rect.h; row++) {
    const from = (rect.y + row) * cols + rect.x;
    for (let col = 0; col < rect.w; col++) cells[row * rect.w + col] = Math.round((alpha * cover[from + col]) / 4);
  }
  return commitCandidate(ctx, { ...rect, alpha: cells }, { index, opacity: 1, replace: true }, (target) =>
    target.g.putImageData(image, 0, 0, box.x, box.y, box.w, box.h),
  );
}

// Takes the colour under the point: the ink that owns the cell, else the
// nearest free colour; then the brush is back in hand. parts: the composite
// it reads, the inkBar and the controls it selects with.
export function pickAt(ctx, { composite, inkBar, controls }, point) {
  composite.draw();
  const [r, g, b, a] = composite.shownPixel(point.x, point.y);
  if (a === 0) {
    ctx.notice('transparentPixel');
    return false;
  }
  const grid = ctx.combinedGrid(true);
  const cell = Math.floor(point.y / 2) * grid.width + Math.floor(point.x / 2);
  const ink = INK_BY_INDEX[grid.inkIdGrid[cell]];
  if (!ink || !inkBar.selectInk(ink.id)) controls.selectPigment(nearestFreeColour(r, g, b).id);
  controls.setTool('brush');
  return true;
}
