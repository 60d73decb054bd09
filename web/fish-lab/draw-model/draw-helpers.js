// Small pieces of the drawing board that need no page: bounds, flood fill,
// undo history, pointer smoothing and pen pressure, image import checks.

const SOLID = 8;

// The box of pixels with alpha of at least 8, or null. A drawing also needs
// 96 such pixels and a box of at least 12 x 8.
export function alphaBounds(rgba, width, height, { drawing = false } = {}) {
  let minX = width;
  let minY = height;
  let maxX = -1;
  let maxY = -1;
  let count = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (rgba[(y * width + x) * 4 + 3] < SOLID) continue;
      count++;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  if (count === 0) return null;
  const box = { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
  if (drawing && (count < 96 || box.w < 12 || box.h < 8)) return null;
  return box;
}

// The four-connected region of the active layer that a fill from (x, y)
// would cover: pixels whose alpha is within `tolerance` of the start's and
// whose premultiplied colour is within tolerance × 255 of it, never where
// the line layer (barrier) is drawn. Answers {mask, count, box} with
// mask[p] = 1 for each pixel of the region and box its bounds, or null when
// the start is outside or on a barrier; `onSpan(first, last)` hears of each
// row span of the region as it is taken (pixel indexes, both inside). Typed arrays only: one pass marks
// the pixels that join, then a scanline walk takes a span a step, so a
// whole empty board costs no allocation per pixel.
export function floodFillRegion(rgba, barrier, w, h, x, y, tolerance = 32, onSpan = null) {
  const sx = Math.floor(x);
  const sy = Math.floor(y);
  if (!(sx >= 0 && sy >= 0 && sx < w && sy < h)) return null;
  const start = sy * w + sx;
  if (barrier && barrier[start * 4 + 3] >= SOLID) return null;
  const s = start * 4;
  const startAlpha = rgba[s + 3];
  const r0 = rgba[s] * startAlpha;
  const g0 = rgba[s + 1] * startAlpha;
  const b0 = rgba[s + 2] * startAlpha;
  const reach = tolerance * 255;
  // One pass marks every pixel that joins; a pixel equal to the start's
  // joins without more ado (one word compare where the layer is flat).
  const open = new Uint8Array(w * h);
  const words = rgba.byteOffset % 4 === 0 ? new Uint32Array(rgba.buffer, rgba.byteOffset, w * h) : null;
  const startWord = words ? words[start] : 0;
  for (let p = 0, o = 0; p < open.length; p++, o += 4) {
    if (barrier && barrier[o + 3] >= SOLID) continue;
    if (words && words[p] === startWord) {
      open[p] = 1;
      continue;
    }
    const a = rgba[o + 3];
    if (a - startAlpha > tolerance || startAlpha - a > tolerance) continue;
    const dr = rgba[o] * a - r0;
    const dg = rgba[o + 1] * a - g0;
    const db = rgba[o + 2] * a - b0;
    if (dr <= reach && dr >= -reach && dg <= reach && dg >= -reach && db <= reach && db >= -reach) open[p] = 1;
  }
  const mask = new Uint8Array(w * h);
  // Seeds of spans still to walk.
  let stack = new Int32Array(Math.max(64, w));
  let top = 0;
  const push = (p) => {
    if (top === stack.length) {
      const grown = new Int32Array(stack.length * 2);
      grown.set(stack);
      stack = grown;
    }
    stack[top++] = p;
  };
  let count = 0;
  let minX = w;
  let maxX = -1;
  let minY = h;
  let maxY = -1;
  // Pushes the first pixel of each open run of `row` between columns x0
  // and x1 (x1 not included); runs are found with the arrays' own search.
  const seedRow = (row, x0, x1) => {
    const line = open.subarray(row * w, row * w + w);
    for (let x = x0; x < x1;) {
      const on = line.indexOf(1, x);
      if (on === -1 || on >= x1) return;
      push(row * w + on);
      const off = line.indexOf(0, on);
      if (off === -1) return;
      x = off;
    }
  };
  push(start);
  while (top > 0) {
    const p = stack[--top];
    if (open[p] === 0) continue;
    const row = (p / w) | 0;
    const base = row * w;
    const line = open.subarray(base, base + w);
    const left = line.lastIndexOf(0, p - base) + 1;
    const off = line.indexOf(0, p - base);
    const right = off === -1 ? w : off;
    open.fill(0, base + left, base + right);
    mask.fill(1, base + left, base + right);
    onSpan?.(base + left, base + right - 1);
    count += right - left;
    if (left < minX) minX = left;
    if (right - 1 > maxX) maxX = right - 1;
    if (row < minY) minY = row;
    if (row > maxY) maxY = row;
    if (row > 0) seedRow(row - 1, left, right);
    if (row < h - 1) seedRow(row + 1, left, right);
  }
  if (count === 0) return null;
  return { mask, count, box: { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 } };
}

// Four-connected fill of the active layer from (x, y) with colour
// [r, g, b, a] over the region above; `onPixel(x, y)` hears of each pixel.
// Answers how many pixels were filled (0 when the start already has that
// colour and nobody listens).
export function floodFillComposite(rgba, barrier, w, h, x, y, colour, tolerance = 32, onPixel = null) {
  const [r, g, b, a] = colour;
  const sx = Math.floor(x);
  const sy = Math.floor(y);
  if (!onPixel && sx >= 0 && sy >= 0 && sx < w && sy < h) {
    const s = (sy * w + sx) * 4;
    if (rgba[s] === r && rgba[s + 1] === g && rgba[s + 2] === b && rgba[s + 3] === a) return 0;
  }
  const region = floodFillRegion(rgba, barrier, w, h, x, y, tolerance);
  if (!region) return 0;
  const { mask } = region;
  // Painted after the walk, so the fill colour never changes what joins.
  for (let p = 0; p < mask.length; p++) {
    if (mask[p] === 0) continue;
    const o = p * 4;
    rgba[o] = r;
    rgba[o + 1] = g;
    rgba[o + 2] = b;
    rgba[o + 3] = a;
    onPixel?.(p % w, Math.floor(p / w));
  }
  return region.count;
}

// Fish art is stored facing right; a drawing whose head faces left is read
// mirrored.
export function normalizedX(x, width, headSide) {
  return headSide === 'left' ? width - 1 - x : x;
}

export function createDrawHistory(capture, restore, limit = 32) {
  const undoStack = [];
  const redoStack = [];
  return {
    remember() {
      undoStack.push(capture());
      if (undoStack.length > limit) undoStack.shift();
      redoStack.length = 0;
    },
    undo() {
      if (undoStack.length === 0) return false;
      redoStack.push(capture());
      restore(undoStack.pop());
      return true;
    },
    redo() {
      if (redoStack.length === 0) return false;
      undoStack.push(capture());
      restore(redoStack.pop());
      return true;
    },
    canUndo: () => undoStack.length > 0,
    canRedo: () => redoStack.length > 0,
    clear() {
      undoStack.length = 0;
      redoStack.length = 0;
    },
  };
}

const SMOOTHING = Object.freeze({ off: 1, soft: 0.42, strong: 0.18 });

// Exponential smoothing of pointer positions; unknown modes smooth softly.
export function createStabilizer(mode = 'soft') {
  const weight = Object.hasOwn(SMOOTHING, mode) ? SMOOTHING[mode] : SMOOTHING.soft;
  let smooth = null;
  let last = null;
  return {
    push(point) {
      last = { x: point.x, y: point.y };
      smooth = smooth ? { x: smooth.x + (point.x - smooth.x) * weight, y: smooth.y + (point.y - smooth.y) * weight } : { ...last };
      return { ...smooth };
    },
    finish() {
      const raw = last;
      smooth = null;
      last = null;
      return raw;
    },
  };
}

export function midpoint(a, b) {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

export function quadraticPoint(p0, control, p1, t) {
  const u = 1 - t;
  return {
    x: u * u * p0.x + 2 * u * t * control.x + t * t * p1.x,
    y: u * u * p0.y + 2 * u * t * control.y + t * t * p1.y,
  };
}

// Width and opacity factors of a stroke; a mouse reports 0.5 while a
// button is down, which is no pressure.
export function pressureProfile(pressure, pointerType) {
  const p = Number.isFinite(pressure) ? Math.min(1, Math.max(0, pressure)) : 0;
  const pressed = pointerType === 'pen' || (pressure > 0 && pressure !== 0.5);
  return pressed ? { width: 0.35 + 1.1 * p, opacity: 0.45 + 0.55 * p } : { width: 1, opacity: 1 };
}

const MAX_IMPORT_BYTES = 10 * 1024 * 1024;

export function isAllowedImageFile(file) {
  if (!file || !(file.size > 0) || file.size > MAX_IMPORT_BYTES) return false;
  const type = typeof file.type === 'string' ? file.type : '';
  const name = typeof file.name === 'string' ? file.name.toLowerCase() : '';
  return type === 'image/png' || type === 'image/webp' || name.endsWith('.png') || name.endsWith('.webp');
}

export const BAD_IMPORT_SIZE = '图片或画布尺寸无效。';

// The centred rectangle that fits an imported picture into the board
// inside the padding.
export function computeImportFitRect(srcW, srcH, dstW, dstH, padding = 16) {
  const sizes = [srcW, srcH, dstW, dstH];
  if (!sizes.every((n) => Number.isFinite(n) && n > 0) || !(padding >= 0) || padding >= Math.min(dstW, dstH) / 2) {
    throw new RangeError(BAD_IMPORT_SIZE);
  }
  const scale = Math.min((dstW - 2 * padding) / srcW, (dstH - 2 * padding) / srcH);
  const w = srcW * scale;
  const h = srcH * scale;
  return { x: (dstW - w) / 2, y: (dstH - h) / 2, w, h };
}
