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

// Four-connected fill of the active layer from (x, y) with colour
// [r, g, b, a]; the line layer (barrier) stops it wherever it is drawn. The
// stack is explicit, so a large empty layer cannot overflow the call stack.
export function floodFillComposite(rgba, barrier, w, h, x, y, colour, tolerance = 32, onPixel = null) {
  const sx = Math.floor(x);
  const sy = Math.floor(y);
  if (!(sx >= 0 && sy >= 0 && sx < w && sy < h)) return 0;
  const start = sy * w + sx;
  if (barrier && barrier[start * 4 + 3] >= SOLID) return 0;
  const [r, g, b, a] = colour;
  const s = start * 4;
  const startAlpha = rgba[s + 3];
  if (!onPixel && rgba[s] === r && rgba[s + 1] === g && rgba[s + 2] === b && startAlpha === a) return 0;
  const premultiplied = (o) => [rgba[o] * rgba[o + 3], rgba[o + 1] * rgba[o + 3], rgba[o + 2] * rgba[o + 3]];
  const startColour = premultiplied(s);
  const reach = tolerance * 255;
  const joins = (p) => {
    const o = p * 4;
    if (barrier && barrier[o + 3] >= SOLID) return false;
    if (Math.abs(rgba[o + 3] - startAlpha) > tolerance) return false;
    const c = premultiplied(o);
    return c.every((v, i) => Math.abs(v - startColour[i]) <= reach);
  };
  const seen = new Uint8Array(w * h);
  const stack = [start];
  seen[start] = 1;
  const filled = [];
  while (stack.length > 0) {
    const p = stack.pop();
    if (!joins(p)) continue;
    filled.push(p);
    const px = p % w;
    const neighbours = [px > 0 ? p - 1 : -1, px < w - 1 ? p + 1 : -1, p >= w ? p - w : -1, p + w < w * h ? p + w : -1];
    for (const n of neighbours) {
      if (n < 0 || seen[n]) continue;
      seen[n] = 1;
      stack.push(n);
    }
  }
  // Painted after the walk, so the fill colour never changes what joins.
  for (const p of filled) {
    const o = p * 4;
    rgba[o] = r;
    rgba[o + 1] = g;
    rgba[o + 2] = b;
    rgba[o + 3] = a;
    onPixel?.(p % w, Math.floor(p / w));
  }
  return filled.length;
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
