// Pointer and keyboard input of the board: one pointer at a time, primary
// button only, nothing while busy. A pending import sees the pointer
// first; otherwise the current tool acts.
import { isTextEntry } from '../../lib/text-entry.js';
import { beginFreehand } from './freehand.js';
import { fillAt, pickAt } from './fill-picker.js';
import { mapPointer, startsAction } from './pointer-map.js';
import { SHAPE_TOOLS, beginShape } from './shapes.js';
import { isSticker, stampAt } from './stickers.js';

const HIDDEN_NOTICE = Object.freeze({ line: 'lineHidden', color: 'colorHidden' });

function inDialog(target) {
  return typeof target?.closest === 'function' && target.closest('dialog') !== null;
}

// parts: the composite the tools draw on, the importer that sees the
// pointer first, and the inkBar and controls the picker hands its colour
// to. Answers {cancelStroke()}: drops the stroke or shape in progress, if
// any.
export function createInput(ctx, parts) {
  const { composite, importer } = parts;
  const canvas = ctx.el('canvas');
  if (!canvas) return Object.freeze({ cancelStroke: () => false });
  let pointerId = null;
  let rect = null;
  let action = null;
  let importing = false;

  const at = (event) => mapPointer(event.clientX, event.clientY, rect, ctx.W, ctx.H);
  const end = () => {
    if (pointerId !== null && canvas.hasPointerCapture?.(pointerId)) canvas.releasePointerCapture(pointerId);
    pointerId = null;
    action = null;
    importing = false;
    if (ctx.drawing) {
      ctx.setDrawing(false);
      ctx.refresh();
    }
  };
  const cancelStroke = () => {
    if (!action) return false;
    const stroke = action;
    action = null;
    stroke.cancel();
    end();
    ctx.notice('strokeCancelled');
    return true;
  };

  const paintable = () => {
    if (ctx.layers[ctx.active].visible) return true;
    ctx.notice(HIDDEN_NOTICE[ctx.active]);
    return false;
  };

  canvas.addEventListener('pointerdown', (event) => {
    if (ctx.busy || pointerId !== null || !startsAction(event)) return;
    rect = canvas.getBoundingClientRect();
    const point = at(event);
    if (importer.pending() && importer.pointerDown(point, event)) {
      pointerId = event.pointerId;
      importing = true;
      canvas.setPointerCapture?.(event.pointerId);
      event.preventDefault();
      return;
    }
    const tool = ctx.settings.tool;
    event.preventDefault();
    if (tool === 'picker') return void pickAt(ctx, parts, point);
    if (!paintable()) return;
    if (tool === 'fill') return void fillAt(ctx, point);
    if (isSticker(tool)) return void stampAt(ctx, composite, tool, point);
    if (tool !== 'brush' && tool !== 'eraser' && !SHAPE_TOOLS.includes(tool)) return;
    pointerId = event.pointerId;
    canvas.setPointerCapture?.(event.pointerId);
    ctx.setDrawing(true);
    action = SHAPE_TOOLS.includes(tool) ? beginShape(ctx, composite, point) : beginFreehand(ctx, composite, point, event);
    ctx.refresh();
  });

  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerId !== pointerId) return;
    // Read again: the sheet may have moved under a held pointer.
    rect = canvas.getBoundingClientRect();
    const coalesced = typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
    const samples = coalesced.length > 0 ? coalesced : [event];
    for (const sample of samples) {
      if (importing) importer.pointerMove(at(sample), sample);
      else action?.move(at(sample), sample);
    }
  });

  canvas.addEventListener('pointerup', (event) => {
    if (event.pointerId !== pointerId) return;
    const point = at(event);
    if (importing) importer.pointerUp(point, event);
    else {
      const stroke = action;
      action = null;
      // Free before the commit, so the commit's own refresh is the only one.
      ctx.setDrawing(false);
      if (!stroke?.finish()) ctx.refresh();
    }
    end();
  });

  const lost = (event) => {
    if (event.pointerId !== pointerId) return;
    if (importing) {
      importer.pointerUp(at(event), event);
      end();
      return;
    }
    cancelStroke();
  };
  canvas.addEventListener('pointercancel', lost);
  canvas.addEventListener('lostpointercapture', lost);

  canvas.addEventListener(
    'wheel',
    (event) => {
      if (importer.pending()) importer.wheel(event);
    },
    { passive: false },
  );

  ctx.doc.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && action) {
      event.preventDefault();
      cancelStroke();
      return;
    }
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    if (isTextEntry(event.target) || inDialog(event.target) || canvas.closest('[hidden]')) return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) {
      event.preventDefault();
      ctx.undo();
    } else if (key === 'y' || (key === 'z' && event.shiftKey)) {
      event.preventDefault();
      ctx.redo();
    }
  });

  return Object.freeze({ cancelStroke });
}
