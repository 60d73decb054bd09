// The drawing board of the studio: mounted once into the page, it reads its
// controls by the ids "draw-" + name and answers with a frozen handle.
// The board is a record of state (draw-board/board-context.js) and parts,
// each a module of draw-board/ that answers an object of its operations.
// This module builds the parts in order and hands each the parts it calls;
// a part that calls one built after it gets the operations later() forwards
// to that part once it is there. No part calls another through the context.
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

const boards = new WeakMap();

// Without the overlay canvas there is no preview of the inks to keep up.
const NO_PREVIEW = Object.freeze({ updateFromGrid() {} });

// The board context behind a handle, for the page's own checks.
export function boardContextOf(handle) {
  return boards.get(handle)?.ctx ?? null;
}

// The parts behind a handle, for the page's own checks.
export function boardPartsOf(handle) {
  return boards.get(handle)?.parts ?? null;
}

// The operations `names` of a part built after the parts that call them;
// a call made before the part is there answers undefined. The part must
// answer every one of them.
function later(names) {
  let part = null;
  const ops = Object.fromEntries(names.map((name) => [name, (...args) => part?.[name](...args)]));
  return {
    ops: Object.freeze(ops),
    set(built) {
      const missing = names.filter((name) => typeof built[name] !== 'function');
      if (missing.length > 0) throw new TypeError(`The board part lacks ${missing.join(', ')}`);
      part = built;
      return built;
    },
  };
}

export function mountDrawBoard(root, options = {}) {
  const lateComposite = later(['request']);
  const latePreview = later(['updateFromGrid']);
  const lateImporter = later(['pending', 'cancel', 'drawOverlay', 'pointerDown', 'pointerMove', 'pointerUp', 'wheel']);
  const lateWorks = later(['reload', 'save', 'inkRows']);
  const latePackRow = later(['checkCat']);
  const ctx = createBoardContext(root, options, { composite: lateComposite.ops, preview: latePreview.ops, importer: lateImporter.ops });
  const composite = lateComposite.set(createComposite(ctx, { importer: lateImporter.ops }));
  const actions = createActions(ctx, { importer: lateImporter.ops, works: lateWorks.ops });
  const bottles = createBottleViews(ctx);
  const reveal = createReveal(ctx, bottles);
  const inkBar = createInkBar(ctx, { bottles, works: lateWorks.ops });
  const controls = createControls(ctx, { inkBar, actions, works: lateWorks.ops, importer: lateImporter.ops });
  const input = createInput(ctx, { composite, importer: lateImporter.ops, inkBar, controls });
  const overlay = ctx.el('fx-overlay');
  const preview = latePreview.set(overlay ? createInkBoardPreview(overlay) : NO_PREVIEW);
  const importer = lateImporter.set(createImport(ctx, { composite }));
  const works = lateWorks.set(createWorks(ctx, { inkBar, importer, reveal, packRow: latePackRow.ops }));
  const packRow = latePackRow.set(createPackRow(ctx, { openBrush: works.openBrush, claimDaily: works.claimDaily }));
  const parts = Object.freeze({ composite, actions, bottles, reveal, inkBar, controls, input, preview, importer, works, packRow });

  const handle = Object.freeze({
    reload() {
      works.reload();
      ctx.refresh();
    },
    relocalize() {
      controls.relocalize();
      ctx.renotice();
      works.renderList();
    },
    // A status line of the page's own, in the board's notice line.
    noticeText: (message) => ctx.noticeText(message),
    syncVault: () => Promise.resolve(works.syncVault()),
    openBrush: (starter) => Promise.resolve(works.openBrush(starter)),
    galleryEntries: () => works.galleryEntries(),
    // Paused: no thumbnail is made and the reveal shows its 2D bottle.
    setBottleViewsPaused(paused) {
      const was = ctx.bottleViewsPaused;
      ctx.bottleViewsPaused = Boolean(paused);
      if (ctx.bottleViewsPaused) {
        bottles.pause();
        reveal.pause();
      } else if (was) {
        ctx.refresh();
        reveal.resume();
      }
    },
    useInk: (id) => inkBar.useInk(id),
    // The studio's own poll tells whether the cat application runs.
    setCatConnected: (connected) => packRow.setCatConnected(connected),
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
  boards.set(handle, { ctx, parts });
  controls.relocalize();
  ctx.changed();
  return handle;
}
