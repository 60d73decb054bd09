// Importing a picture onto the board: the import button, the file input and
// drops onto the sheet; the picture then floats over the board in a frame
// that moves, turns, scales and mirrors until it is applied into the active
// layer as free paint, or dropped.
//
// createImport(ctx) answers the importer (ctx.importer), asked by the
// board's pointer handling first (pt in board pixels): pending();
// pointerDown(pt, event), pointerMove(pt, event), pointerUp(pt, event) and
// wheel(event) answer true when they took the event; apply(); cancel();
// drawOverlay(g) draws the floating picture and its frame over the composite.
import { computeImportFitRect, isAllowedImageFile, paintInkGrid } from '../draw-model.js';
import { isTextEntry } from '../../lib/text-entry.js';
import { cutoutBackground } from './cutout.js';
import { decodeBoundedImage } from './image-decode.js';
import {
  HANDLE_SIZE,
  dragFrame,
  flipFrame,
  frameAtPercent,
  frameFromFit,
  frameHandles,
  framePercent,
  hitFrame,
  turnFrame,
  wheelFrame,
} from './import-frame.js';

export const IMPORT_PADDING = 32;
const CURSORS = Object.freeze({ move: 'move', rotate: 'grab', nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize' });

function canvasOf(doc, width, height) {
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

export function createImport(ctx) {
  const { doc, W, H } = ctx;
  let pending = null;
  let grab = null;

  const bar = ctx.el('transform-bar');
  const slider = ctx.el('tf-scale');
  const sliderValue = ctx.el('tf-scale-val');
  const sheet = ctx.el('sheet');
  const fileInput = ctx.el('import-file');

  function showFrame() {
    if (bar) bar.hidden = !pending;
    if (pending) {
      const percent = framePercent(pending.frame);
      if (slider) slider.value = String(percent);
      if (sliderValue) sliderValue.textContent = `${percent}%`;
    }
    ctx.composite.request();
  }

  function setFrame(frame) {
    if (!pending) return;
    pending.frame = frame;
    showFrame();
  }

  // The picture as the frame places it, on a board-sized canvas.
  function rendered() {
    const out = canvasOf(doc, W, H);
    drawPicture(out.getContext('2d'));
    return out;
  }

  function drawPicture(g) {
    const { frame, source } = pending;
    g.save();
    g.translate(frame.cx, frame.cy);
    g.rotate(frame.angle);
    g.scale(frame.flip ? -1 : 1, 1);
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'high';
    g.drawImage(source, -frame.w / 2, -frame.h / 2, frame.w, frame.h);
    g.restore();
  }

  function drawFrame(g) {
    const { corners, top, knob } = frameHandles(pending.frame);
    const ring = [corners.nw, corners.ne, corners.se, corners.sw];
    const outline = () => {
      g.beginPath();
      ring.forEach((p, i) => (i === 0 ? g.moveTo(p.x, p.y) : g.lineTo(p.x, p.y)));
      g.closePath();
      g.stroke();
    };
    g.save();
    g.lineWidth = 3;
    g.strokeStyle = 'rgba(255, 255, 255, 0.9)';
    g.setLineDash([8, 5]);
    outline();
    g.lineWidth = 1.25;
    g.strokeStyle = 'rgba(14, 116, 144, 0.95)';
    g.lineDashOffset = 6.5;
    outline();
    g.setLineDash([]);
    g.beginPath();
    g.moveTo(top.x, top.y);
    g.lineTo(knob.x, knob.y);
    g.stroke();
    g.fillStyle = '#ffffff';
    for (const p of ring) {
      g.fillRect(p.x - HANDLE_SIZE / 2, p.y - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE);
      g.strokeRect(p.x - HANDLE_SIZE / 2, p.y - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE);
    }
    g.beginPath();
    g.arc(knob.x, knob.y, HANDLE_SIZE / 2 + 1, 0, Math.PI * 2);
    g.fill();
    g.stroke();
    g.restore();
  }

  function finish() {
    pending = null;
    grab = null;
    const canvas = ctx.el('canvas');
    if (canvas) canvas.style.cursor = '';
    showFrame();
    ctx.refresh();
  }

  function cancel() {
    if (!pending) return false;
    finish();
    return true;
  }

  // Free paint at full opacity into the active layer; its cells get the
  // picture's coverage and no ink.
  function apply() {
    if (!pending) return false;
    const layerName = ctx.active;
    const layer = ctx.layers[layerName];
    const picture = rendered();
    const cells = canvasOf(doc, layer.grid.width, layer.grid.height);
    const cg = cells.getContext('2d', { willReadFrequently: true });
    cg.drawImage(picture, 0, 0, cells.width, cells.height);
    const alpha = cg.getImageData(0, 0, cells.width, cells.height).data;
    const grids = ctx.allows((copies) => paintInkGrid(copies[layerName], alpha, 0, 1));
    if (!grids) return false;
    ctx.remember();
    layer.visible = true;
    layer.g.drawImage(picture, 0, 0);
    ctx.commitGrids(grids);
    finish();
    ctx.changed();
    ctx.notice('importedImage');
    return true;
  }

  async function importFile(file) {
    if (ctx.busy || ctx.drawing) return false;
    if (!isAllowedImageFile(file)) {
      ctx.notice('importFormat');
      return false;
    }
    if (pending) apply();
    ctx.setBusy(true);
    try {
      const bitmap = await decodeBoundedImage(file);
      const source = canvasOf(doc, bitmap.width, bitmap.height);
      source.getContext('2d', { willReadFrequently: true }).drawImage(bitmap, 0, 0);
      bitmap.close?.();
      const fit = computeImportFitRect(source.width, source.height, W, H, IMPORT_PADDING);
      ctx.layers[ctx.active].visible = true;
      pending = { source, frame: frameFromFit(fit) };
      return true;
    } catch {
      ctx.notice('importFailed');
      return false;
    } finally {
      ctx.setBusy(false);
      showFrame();
      ctx.changed();
    }
  }

  function cutout() {
    if (!pending) return;
    const g = pending.source.getContext('2d', { willReadFrequently: true });
    const image = g.getImageData(0, 0, pending.source.width, pending.source.height);
    cutoutBackground(image.data);
    g.putImageData(image, 0, 0);
    ctx.composite.request();
    ctx.notice('cutoutDone');
  }

  const on = (node, type, handler) => node?.addEventListener(type, handler);
  on(ctx.el('import'), 'click', () => {
    if (!ctx.busy && fileInput) fileInput.click();
  });
  on(fileInput, 'change', () => {
    const file = fileInput.files?.[0];
    fileInput.value = '';
    if (file) importFile(file);
  });
  const carriesFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');
  on(sheet, 'dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    sheet.classList.add('is-dropping');
  });
  on(sheet, 'dragleave', () => sheet.classList.remove('is-dropping'));
  on(sheet, 'drop', (event) => {
    sheet.classList.remove('is-dropping');
    const file = event.dataTransfer?.files?.[0];
    if (!file) return;
    event.preventDefault();
    importFile(file);
  });
  on(slider, 'input', () => pending && setFrame(frameAtPercent(pending.frame, Number(slider.value))));
  on(ctx.el('tf-flip'), 'click', () => pending && setFrame(flipFrame(pending.frame)));
  on(ctx.el('tf-rot'), 'click', () => pending && setFrame(turnFrame(pending.frame)));
  on(ctx.el('tf-cutout'), 'click', cutout);
  on(ctx.el('tf-apply'), 'click', apply);
  on(ctx.el('tf-cancel'), 'click', cancel);
  on(doc, 'keydown', (event) => {
    if (!pending || event.defaultPrevented || (isTextEntry(event.target) && !bar?.contains(event.target))) return;
    if (event.key === 'Enter') apply();
    else if (event.key === 'Escape') cancel();
    else return;
    event.preventDefault();
  });
  ctx.onRefresh(() => {
    for (const name of ['tf-scale', 'tf-flip', 'tf-rot', 'tf-cutout', 'tf-apply', 'tf-cancel', 'import']) {
      const control = ctx.el(name);
      if (control) control.disabled = ctx.busy;
    }
  });

  return {
    pending: () => pending !== null,
    importFile,
    pointerDown(pt, event) {
      if (!pending) return false;
      if ((event?.button ?? 0) !== 0 || ctx.busy) return true;
      const kind = hitFrame(pending.frame, pt);
      grab = kind ? { kind, start: pending.frame, from: pt } : null;
      return true;
    },
    pointerMove(pt, event) {
      if (!pending) return false;
      if (grab) setFrame(dragFrame(grab.start, grab.kind, grab.from, pt, event?.shiftKey === true));
      const canvas = ctx.el('canvas');
      if (canvas) canvas.style.cursor = CURSORS[grab?.kind ?? hitFrame(pending.frame, pt)] ?? '';
      return true;
    },
    pointerUp() {
      if (!pending) return false;
      grab = null;
      return true;
    },
    // wheel(event) or wheel(pt, event)
    wheel(first, second) {
      if (!pending) return false;
      const event = second ?? first;
      event?.preventDefault?.();
      setFrame(wheelFrame(pending.frame, event?.deltaY));
      return true;
    },
    apply,
    cancel,
    cutout,
    drawOverlay(g) {
      if (!pending) return;
      drawPicture(g);
      drawFrame(g);
    },
  };
}
