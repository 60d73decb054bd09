// The drawing board of the studio: mounted once into the page, it reads its
// controls by the ids "draw-" + name and answers with a frozen handle.
// The board is a record of state (draw-board/board-context.js) and parts,
// each a module of draw-board/ that answers an object of its operations;
// this module fills the record's part slots in construction order, so a
// part only calls the ones before it while it is built.
import { INK_CATALOG } from './ink-catalog.js';
import { createActions } from './draw-board/board-actions.js';
import { createBottleViews } from './draw-board/bottle-views.js';
import { createBoardContext } from './draw-board/board-context.js';
import { createControls } from './draw-board/board-controls.js';
import { createInput } from './draw-board/board-input.js';
import { createComposite } from './draw-board/composite.js';
import { createInkBar } from './draw-board/ink-bar.js';
import { createImport } from './draw-board/import-ui.js';
import { createPackRow } from './draw-board/pack-row.js';
import { createReveal } from './draw-board/reveal.js';
import { createWorks } from './draw-board/works.js';
import { createInkBoardPreview } from './ink-board-preview.js';

export { bottleVisual, inkBottle, updateBottleFallback } from './draw-board/bottle-art.js';
export { loadBottle3D } from './draw-board/bottle-3d.js';

const contexts = new WeakMap();

// Without the overlay canvas there is no preview of the inks to keep up.
const NO_PREVIEW = Object.freeze({ updateFromGrid() {} });

// The board context behind a handle, for the page's own checks.
export function boardContextOf(handle) {
  return contexts.get(handle) ?? null;
}

export function mountDrawBoard(root, options = {}) {
  const ctx = createBoardContext(root, options);
  ctx.composite = createComposite(ctx);
  ctx.actions = createActions(ctx);
  ctx.bottles = createBottleViews(ctx);
  ctx.reveal = createReveal(ctx, ctx.bottles);
  ctx.inkBar = createInkBar(ctx);
  ctx.controls = createControls(ctx);
  ctx.input = createInput(ctx);
  const overlay = ctx.el('fx-overlay');
  ctx.preview = overlay ? createInkBoardPreview(overlay) : NO_PREVIEW;
  ctx.importer = createImport(ctx);
  ctx.works = createWorks(ctx);
  const { works } = ctx;
  ctx.packRow = createPackRow(ctx, { openBrush: works.openBrush, claimDaily: works.claimDaily });

  const handle = Object.freeze({
    reload() {
      works.reload();
      ctx.refresh();
    },
    relocalize() {
      ctx.controls.relocalize();
      works.renderList();
    },
    syncVault: () => Promise.resolve(works.syncVault()),
    openBrush: (starter) => Promise.resolve(works.openBrush(starter)),
    galleryEntries: () => works.galleryEntries(),
    // Paused: no thumbnail is made and the reveal shows its 2D bottle.
    setBottleViewsPaused(paused) {
      const was = ctx.bottleViewsPaused;
      ctx.bottleViewsPaused = Boolean(paused);
      if (ctx.bottleViewsPaused) {
        ctx.bottles.pause();
        ctx.reveal.pause();
      } else if (was) {
        ctx.refresh();
        ctx.reveal.resume();
      }
    },
    useInk: (id) => ctx.inkBar.useInk(id),
    // The studio's own poll tells whether the cat application runs.
    setCatConnected: (connected) => ctx.packRow.setCatConnected(connected),
    get starterAvailable() {
      return ctx.inkView.wallet.starterStep < INK_CATALOG.starterTiers.length;
    },
    get fish() {
      return works.fish;
    },
    toggleFishInTank: (id) => works.toggleFishInTank(id),
    deleteFish: (id) => works.deleteFish(id),
    clearAllFish: () => works.clearAllFish(),
    editFish: (id, ink) => works.editFish(id, ink),
  });
  contexts.set(handle, ctx);
  ctx.controls.relocalize();
  ctx.changed();
  return handle;
}
