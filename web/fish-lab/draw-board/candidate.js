// A change to the active layer as the budget rule sees it: the alpha each
// ink cell (2 x 2 board pixels) receives, painted into the layer's grid,
// judged, and committed together with the pixels.
import { paintInkGrid } from '../draw-model.js';

// Mean alpha of each 2 x 2 block of a board-sized RGBA buffer, as the alpha
// of a grid-sized RGBA buffer.
export function cellAlpha(rgba, width, height) {
  const cols = width >> 1;
  const rows = height >> 1;
  const out = new Uint8ClampedArray(cols * rows * 4);
  for (let row = 0; row < rows; row++) {
    const top = row * 2 * width;
    const bottom = top + width;
    for (let col = 0; col < cols; col++) {
      const x = col * 2;
      const sum = rgba[(top + x) * 4 + 3] + rgba[(top + x + 1) * 4 + 3] + rgba[(bottom + x) * 4 + 3] + rgba[(bottom + x + 1) * 4 + 3];
      out[(row * cols + col) * 4 + 3] = Math.round(sum / 4);
    }
  }
  return out;
}

// The change of the grids a candidate makes, for ctx.allows.
export function candidateChange(layerName, cells, { index = 0, opacity = 1, erase = false, replace = false } = {}) {
  return (grids) => paintInkGrid(grids[layerName], cells, index, opacity, erase, replace);
}

// Judges a candidate and, when allowed, remembers the state, lets `paint`
// change the layer's pixels and takes the new grids. Answers whether it was
// committed.
export function commitCandidate(ctx, cells, ink, paint) {
  const copies = ctx.allows(candidateChange(ctx.active, cells, ink));
  if (!copies) return false;
  ctx.remember();
  paint(ctx.layers[ctx.active]);
  ctx.commitGrids(copies);
  ctx.changed();
  return true;
}

// Commits what the stroke canvas holds onto the active layer at the ink's
// opacity (cutting it for an eraser), then empties the stroke canvas.
// `after` runs with the commit, before the new state is taken.
export function commitStroke(ctx, cells, ink, after = () => {}) {
  const committed = commitCandidate(ctx, cells, ink, (layer) => {
    layer.g.save();
    layer.g.globalAlpha = ink.opacity;
    layer.g.globalCompositeOperation = ink.erase ? 'destination-out' : 'source-over';
    layer.g.drawImage(ctx.composite.stroke.canvas, 0, 0);
    layer.g.restore();
    after();
  });
  ctx.composite.clearStroke();
  return committed;
}
