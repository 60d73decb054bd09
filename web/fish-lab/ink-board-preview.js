// The animated hint of each ink's tank effect over the painted cells of the
// drawing board: a 240 × 160 transparent canvas that the page stretches over
// the board. Rebuilds are throttled; the animation runs only while an ink is
// present and the overlay can be seen.
import { OVERLAY_CELLS, OVERLAY_H, OVERLAY_W, boxOf, collectInks, downsampleIds, downsampleRgba, writeMasks } from './ink-board-preview/grid.js';
import { drawInkEffect, rimAlpha } from './ink-board-preview/effects.js';
import { hexToHsl } from './ink-board-preview/motion.js';

const REBUILD_MS = 130;
const FRAME_MS = 50;

function browserEnv(canvas) {
  const doc = canvas.ownerDocument ?? globalThis.document;
  return {
    now: () => performance.now(),
    requestFrame: (fn) => requestAnimationFrame(fn),
    cancelFrame: (id) => cancelAnimationFrame(id),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (id) => clearTimeout(id),
    pageVisible: () => doc.visibilityState !== 'hidden',
    shown: () => canvas.isConnected && canvas.getClientRects().length > 0,
    createCanvas: (w, h) => {
      const made = doc.createElement('canvas');
      made.width = w;
      made.height = h;
      return made;
    },
  };
}

// `env` replaces the browser's clock, frames, timers and canvases (tests).
export function createInkBoardPreview(overlayCanvas, env = browserEnv(overlayCanvas)) {
  overlayCanvas.width = OVERLAY_W;
  overlayCanvas.height = OVERLAY_H;
  const out = overlayCanvas.getContext('2d');
  const scratch = env.createCanvas(OVERLAY_W, OVERLAY_H);
  const sg = scratch.getContext('2d');
  const cells = new Uint16Array(OVERLAY_CELLS);
  const pool = new Map(); // ink index → {fill, rim} masks, kept for the board's life
  let active = [];
  let pending = null;
  let timer = null;
  let lastRebuild = -Infinity;
  let frame = null;
  let lastFrame = -Infinity;
  let painted = false;
  let disposed = false;

  function maskFor(index, withRim) {
    let masks = pool.get(index);
    if (!masks) {
      const make = () => {
        const canvas = env.createCanvas(OVERLAY_W, OVERLAY_H);
        const g = canvas.getContext('2d');
        return { canvas, g, image: g.createImageData(OVERLAY_W, OVERLAY_H) };
      };
      masks = { fill: make(), rim: null };
      pool.set(index, masks);
    }
    if (withRim && !masks.rim) {
      const canvas = env.createCanvas(OVERLAY_W, OVERLAY_H);
      const g = canvas.getContext('2d');
      masks.rim = { canvas, g, image: g.createImageData(OVERLAY_W, OVERLAY_H) };
    }
    return masks;
  }

  function wipe() {
    if (!painted) return;
    out.clearRect(0, 0, OVERLAY_W, OVERLAY_H);
    painted = false;
  }

  function stop() {
    if (frame !== null) env.cancelFrame(frame);
    frame = null;
  }

  function start() {
    if (frame === null && !disposed) frame = env.requestFrame(tick);
  }

  function rebuild(request) {
    lastRebuild = env.now();
    if (request.kind === 'rgba') downsampleRgba(request.data, request.w, request.h, cells);
    else downsampleIds(request.data, request.w, request.h, cells);
    active = collectInks(cells).map((entry) => {
      const rim = rimAlpha(entry.ink.tier) > 0;
      const masks = maskFor(entry.index, rim);
      writeMasks(cells, entry, masks.fill.image.data, rim ? masks.rim.image.data : null);
      const box = boxOf(entry);
      masks.fill.g.putImageData(masks.fill.image, 0, 0, box.x, box.y, box.w, box.h);
      if (rim) masks.rim.g.putImageData(masks.rim.image, 0, 0, box.x, box.y, box.w, box.h);
      return { ink: entry.ink, box, hsl: hexToHsl(entry.ink.base), masks, rim: rimAlpha(entry.ink.tier) };
    });
    if (active.length === 0) {
      stop();
      wipe();
      return;
    }
    lastFrame = -Infinity;
    start();
  }

  function request(kind, data, w, h) {
    if (disposed) return;
    pending = { kind, data, w, h };
    if (timer !== null) return;
    const wait = lastRebuild + REBUILD_MS - env.now();
    if (wait <= 0) {
      const next = pending;
      pending = null;
      rebuild(next);
      return;
    }
    timer = env.setTimer(() => {
      timer = null;
      const next = pending;
      pending = null;
      if (next && !disposed) rebuild(next);
    }, wait);
  }

  function drawFrame(t) {
    out.clearRect(0, 0, OVERLAY_W, OVERLAY_H);
    for (const { ink, box, hsl, masks, rim } of active) {
      sg.save();
      sg.clearRect(box.x, box.y, box.w, box.h);
      sg.beginPath();
      sg.rect(box.x, box.y, box.w, box.h);
      sg.clip();
      drawInkEffect(sg, ink, box, t, hsl);
      if (rim > 0) {
        sg.globalAlpha = rim;
        sg.drawImage(masks.rim.canvas, box.x, box.y, box.w, box.h, box.x, box.y, box.w, box.h);
        sg.globalAlpha = 1;
      }
      sg.globalCompositeOperation = 'destination-in';
      sg.drawImage(masks.fill.canvas, box.x, box.y, box.w, box.h, box.x, box.y, box.w, box.h);
      sg.restore();
      out.drawImage(scratch, box.x, box.y, box.w, box.h, box.x, box.y, box.w, box.h);
    }
    painted = true;
  }

  function tick() {
    frame = null;
    if (disposed || active.length === 0) return;
    const now = env.now();
    if (now - lastFrame >= FRAME_MS && env.pageVisible() && env.shown()) {
      lastFrame = now;
      drawFrame(now / 1000);
    }
    start();
  }

  function clear() {
    if (timer !== null) env.clearTimer(timer);
    timer = null;
    pending = null;
    active = [];
    stop();
    out.clearRect(0, 0, OVERLAY_W, OVERLAY_H);
    painted = false;
  }

  return Object.freeze({
    updateFromGrid: (ids, w, h) => request('grid', ids, w, h),
    updateFromRgba: (rgba, w, h) => request('rgba', rgba, w, h),
    clear,
    dispose() {
      clear();
      disposed = true;
      pool.clear();
    },
  });
}
