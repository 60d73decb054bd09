// A picture's course through the importer: read from a file and floated
// over the board, its background cut out, then applied into the active layer
// or dropped.
import { computeImportFitRect, isAllowedImageFile, paintInkGrid } from '../../draw-model.js';
import { cutoutBackground } from '../cutout.js';
import { decodeBoundedImage } from '../image-decode.js';
import { frameFromFit } from '../import-frame.js';
import { canvasOf } from './picture.js';

export const IMPORT_PADDING = 32;

export function createImportSession(ctx, state, picture, view, composite) {
  const { doc, W, H } = ctx;

  function finish() {
    state.clear();
    const canvas = ctx.el('canvas');
    if (canvas) canvas.style.cursor = '';
    view.showFrame();
    ctx.refresh();
  }

  function cancel() {
    if (!state.pending()) return false;
    finish();
    return true;
  }

  // Free paint at full opacity into the active layer; its cells get the
  // picture's coverage and no ink.
  function apply() {
    const pending = state.pending();
    if (!pending) return false;
    const layerName = ctx.active;
    const layer = ctx.layers[layerName];
    const rendered = picture.rendered(pending);
    const cells = canvasOf(doc, layer.grid.width, layer.grid.height);
    const cg = cells.getContext('2d', { willReadFrequently: true });
    cg.drawImage(rendered, 0, 0, cells.width, cells.height);
    const alpha = cg.getImageData(0, 0, cells.width, cells.height).data;
    const grids = ctx.allows((copies) => paintInkGrid(copies[layerName], alpha, 0, 1));
    if (!grids) return false;
    ctx.remember();
    layer.visible = true;
    layer.g.drawImage(rendered, 0, 0);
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
    if (state.pending()) apply();
    ctx.setBusy(true);
    try {
      const bitmap = await decodeBoundedImage(file);
      const source = canvasOf(doc, bitmap.width, bitmap.height);
      source.getContext('2d', { willReadFrequently: true }).drawImage(bitmap, 0, 0);
      bitmap.close?.();
      const fit = computeImportFitRect(source.width, source.height, W, H, IMPORT_PADDING);
      ctx.layers[ctx.active].visible = true;
      state.start(source, frameFromFit(fit));
      return true;
    } catch {
      ctx.notice('importFailed');
      return false;
    } finally {
      ctx.setBusy(false);
      view.showFrame();
      ctx.changed();
    }
  }

  function cutout() {
    const pending = state.pending();
    if (!pending) return;
    const g = pending.source.getContext('2d', { willReadFrequently: true });
    const image = g.getImageData(0, 0, pending.source.width, pending.source.height);
    cutoutBackground(image.data);
    g.putImageData(image, 0, 0);
    composite.request();
    ctx.notice('cutoutDone');
  }

  return { apply, cancel, cutout, importFile };
}
