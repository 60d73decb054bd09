// A change to the active layer as the budget rule sees it: the alpha each
// ink cell (2 x 2 board pixels) receives, painted into the layer's grid,
// judged, and committed together with the pixels. A candidate covers the
// rectangle of cells its paint can reach, so a small stroke costs little
// on a large board.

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

// The box of board pixels that paint can reach, grown mark by mark.
export function createPaintBox() {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  return {
    // A mark of this reach around (x, y); a pixel more for antialiasing.
    add(x, y, reach) {
      const r = Math.max(0, reach) + 2;
      x0 = Math.min(x0, x - r);
      y0 = Math.min(y0, y - r);
      x1 = Math.max(x1, x + r);
      y1 = Math.max(y1, y + r);
    },
    // The rectangle of ink cells {x, y, w, h} of the box on a W x H board.
    cells(W, H) {
      return cellRect({ x0, y0, x1, y1 }, W, H);
    },
  };
}

// The cells of a W x H board that a pixel box {x0, y0, x1, y1} touches;
// an empty rectangle when it touches none.
export function cellRect(box, W, H) {
  const cols = W >> 1;
  const rows = H >> 1;
  const clamp = (v, top) => Math.min(top, Math.max(0, v));
  const x = clamp(Math.floor(box.x0 / 2), cols);
  const y = clamp(Math.floor(box.y0 / 2), rows);
  const right = clamp(Math.ceil(box.x1 / 2), cols);
  const bottom = clamp(Math.ceil(box.y1 / 2), rows);
  return { x, y, w: Math.max(0, right - x), h: Math.max(0, bottom - y) };
}

// The whole board as a rectangle of cells.
export const wholeBoard = (W, H) => ({ x: 0, y: 0, w: W >> 1, h: H >> 1 });

// The candidate `rect` (cells) of what a board-sized canvas context holds:
// rect and the mean alpha of each of its cells (paintInkRegion's region).
export function regionCells(g, rect) {
  const alpha = new Uint8Array(rect.w * rect.h);
  if (alpha.length === 0) return { ...rect, alpha };
  const width = rect.w * 2;
  const rgba = g.getImageData(rect.x * 2, rect.y * 2, width, rect.h * 2).data;
  for (let row = 0; row < rect.h; row++) {
    const top = row * 2 * width;
    const bottom = top + width;
    for (let col = 0; col < rect.w; col++) {
      const x = col * 2;
      const sum = rgba[(top + x) * 4 + 3] + rgba[(top + x + 1) * 4 + 3] + rgba[(bottom + x) * 4 + 3] + rgba[(bottom + x + 1) * 4 + 3];
      alpha[row * rect.w + col] = Math.round(sum / 4);
    }
  }
  return { ...rect, alpha };
}

// Judges a candidate region and, when allowed, remembers the state, lets
// `paint` change the layer's pixels and takes the new grids with their
// measurement. Answers whether it was committed.
export function commitCandidate(ctx, region, ink, paint) {
  const verdict = ctx.allowsRegion(ctx.active, region, ink);
  if (!verdict) return false;
  ctx.remember();
  paint(ctx.layers[ctx.active]);
  ctx.commitMeasured(verdict);
  ctx.changed({ measured: true });
  return true;
}

// Commits what the stroke canvas holds within `region` onto the active
// layer at the ink's opacity (cutting it for an eraser), then empties the
// stroke canvas of the composite. `after` runs with the commit, before the
// new state is taken.
export function commitStroke(ctx, composite, region, ink, after = () => {}) {
  const committed = commitCandidate(ctx, region, ink, (layer) => {
    layer.g.save();
    layer.g.globalAlpha = ink.opacity;
    layer.g.globalCompositeOperation = ink.erase ? 'destination-out' : 'source-over';
    layer.g.drawImage(composite.stroke.canvas, 0, 0);
    layer.g.restore();
    after();
  });
  composite.clearStroke();
  return committed;
}
