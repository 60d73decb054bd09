// The two tools that act on a single press: the flood fill of the active
// layer and the colour picker.
import { INK_BY_INDEX } from '../ink-catalog.js';
import { floodFillComposite } from '../draw-model.js';
import { cellAlpha, commitCandidate } from './candidate.js';
import { currentPaint, hexToRgb, nearestFreeColour } from './colours.js';

// Fills the region under the point with the current colour; the line layer
// bounds a fill of the colour layer while it is shown. Answers whether
// anything changed.
export function fillAt(ctx, point) {
  const { W, H } = ctx;
  const layer = ctx.layers[ctx.active];
  const image = layer.g.getImageData(0, 0, W, H);
  const before = image.data.slice();
  const barrier = ctx.active === 'color' && ctx.layers.line.visible ? ctx.layers.line.g.getImageData(0, 0, W, H).data : null;
  const { hex, index } = currentPaint(ctx);
  const alpha = Math.round((ctx.settings.opacity / 100) * 255);
  const mask = new Uint8ClampedArray(W * H * 4);
  let changed = 0;
  floodFillComposite(image.data, barrier, W, H, point.x, point.y, [...hexToRgb(hex), alpha], 32, (x, y) => {
    const o = (y * W + x) * 4;
    mask[o + 3] = alpha;
    if (before[o] !== image.data[o] || before[o + 1] !== image.data[o + 1] || before[o + 2] !== image.data[o + 2] || before[o + 3] !== image.data[o + 3])
      changed++;
  });
  if (changed === 0) return false;
  return commitCandidate(ctx, cellAlpha(mask, W, H), { index, opacity: 1, replace: true }, (target) => target.g.putImageData(image, 0, 0));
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
