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
  const found = floodFillRegion(data, barrier, W, H, point.x, point.y, 32);
  if (!found) return false;
  const { hex, index } = currentPaint(ctx);
  const [r, g, b] = hexToRgb(hex);
  const alpha = Math.round((ctx.settings.opacity / 100) * 255);
  const { mask, box } = found;
  // Painted after the walk, so the fill colour never changes what joins.
  let changed = 0;
  for (let y = box.y; y < box.y + box.h; y++) {
    for (let p = y * W + box.x, end = p + box.w; p < end; p++) {
      if (mask[p] === 0) continue;
      const o = p * 4;
      if (data[o] !== r || data[o + 1] !== g || data[o + 2] !== b || data[o + 3] !== alpha) changed++;
      data[o] = r;
      data[o + 1] = g;
      data[o + 2] = b;
      data[o + 3] = alpha;
    }
  }
  if (changed === 0) return false;
  const rect = cellRect({ x0: box.x, y0: box.y, x1: box.x + box.w, y1: box.y + box.h }, W, H);
  const cells = new Uint8Array(rect.w * rect.h);
  for (let row = 0; row < rect.h; row++) {
    const top = (rect.y + row) * 2 * W + rect.x * 2;
    for (let col = 0; col < rect.w; col++) {
      const p = top + col * 2;
      cells[row * rect.w + col] = Math.round((alpha * (mask[p] + mask[p + 1] + mask[p + W] + mask[p + W + 1])) / 4);
    }
  }
  return commitCandidate(ctx, { ...rect, alpha: cells }, { index, opacity: 1, replace: true }, (target) =>
    target.g.putImageData(image, 0, 0, box.x, box.y, box.w, box.h),
  );
}

// Takes the colour under the point: the ink that owns the cell, else the
// nearest free colour; then the brush is back in hand.
export function pickAt(ctx, point) {
  ctx.composite.draw();
  const [r, g, b, a] = ctx.composite.shownPixel(point.x, point.y);
  if (a === 0) {
    ctx.notice('transparentPixel');
    return false;
  }
  const grid = ctx.combinedGrid(true);
  const cell = Math.floor(point.y / 2) * grid.width + Math.floor(point.x / 2);
  const ink = INK_BY_INDEX[grid.inkIdGrid[cell]];
  if (!ink || !ctx.inkBar.selectInk(ink.id)) ctx.controls.selectPigment(nearestFreeColour(r, g, b).id);
  ctx.controls.setTool('brush');
  return true;
}
