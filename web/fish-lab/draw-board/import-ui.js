// Importing a picture onto the board: the import button, the file input and
// drops onto the sheet; the picture then floats over the board in a frame
// that moves, turns, scales and mirrors until it is applied into the active
// layer as free paint, or dropped.
//
// createImport(ctx, {composite}) answers the importer, asked by the
// board's pointer handling first (pt in board pixels): pending();
// pointerDown(pt, event), pointerMove(pt, event), pointerUp(pt, event) and
// wheel(event) answer true when they took the event; apply(); cancel();
// drawOverlay(g) draws the floating picture and its frame over the composite.
// The parts live in import-ui/; this module assembles them.
import { wireImportControls } from './import-ui/controls.js';
import { createImportPicture } from './import-ui/picture.js';
import { createImportPointer } from './import-ui/pointer.js';
import { createImportSession } from './import-ui/session.js';
import { createImportState } from './import-ui/state.js';
import { createImportView } from './import-ui/view.js';

export { IMPORT_PADDING } from './import-ui/session.js';

export function createImport(ctx, { composite }) {
  const state = createImportState();
  const bar = ctx.el('transform-bar');
  const slider = ctx.el('tf-scale');
  const sliderValue = ctx.el('tf-scale-val');
  const sheet = ctx.el('sheet');
  const fileInput = ctx.el('import-file');

  const picture = createImportPicture(ctx);
  const view = createImportView(ctx, state, composite, { bar, slider, sliderValue });
  const session = createImportSession(ctx, state, picture, view, composite);
  const pointer = createImportPointer(ctx, state, view);
  wireImportControls(ctx, state, view, session, { bar, slider, sheet, fileInput });

  return {
    pending: () => state.pending() !== null,
    importFile: session.importFile,
    ...pointer,
    apply: session.apply,
    cancel: session.cancel,
    cutout: session.cutout,
    drawOverlay(g) {
      const pending = state.pending();
      if (pending) picture.drawOverlay(g, pending);
    },
  };
}
