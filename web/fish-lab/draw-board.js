// The drawing board of the studio: mounted once into the page, it reads its
// controls by the ids "draw-" + name and answers with a frozen handle.
import { INK_CATALOG } from './ink-catalog.js';
import { installActions } from './draw-board/board-actions.js';
import { createBoardContext } from './draw-board/board-context.js';
import { installControls } from './draw-board/board-controls.js';
import { installInput } from './draw-board/board-input.js';
import { installComposite } from './draw-board/composite.js';
import { installInkBar } from './draw-board/ink-bar.js';
import { installImport } from './draw-board/import-ui.js';
import { installWorks } from './draw-board/works.js';
import { createInkBoardPreview } from './ink-board-preview.js';

const contexts = new WeakMap();

// The board context behind a handle, for the page's own checks.
export function boardContextOf(handle) {
  return contexts.get(handle) ?? null;
}

export function mountDrawBoard(root, options = {}) {
  const ctx = createBoardContext(root, options);
  installComposite(ctx);
  installActions(ctx);
  installInkBar(ctx);
  installControls(ctx);
  installInput(ctx);
  const overlay = ctx.el('fx-overlay');
  if (overlay) ctx.preview = createInkBoardPreview(overlay);
  ctx.importer = installImport(ctx);
  ctx.works = installWorks(ctx);

  const handle = Object.freeze({
    reload() {
      ctx.works?.reload?.();
      ctx.refresh();
    },
    relocalize() {
      ctx.relocalize?.();
      ctx.works?.renderList?.();
    },
    syncVault() {
      return Promise.resolve(ctx.works?.syncVault?.());
    },
    openBrush(starter) {
      return Promise.resolve(ctx.works?.openBrush?.(starter));
    },
    galleryEntries() {
      return ctx.works?.galleryEntries?.() ?? [];
    },
    setBottleViewsPaused(paused) {
      ctx.bottleViewsPaused = Boolean(paused);
    },
    useInk(id) {
      return ctx.useInk?.(id) ?? false;
    },
    get starterAvailable() {
      return ctx.inkView.wallet.starterStep < INK_CATALOG.starterTiers.length;
    },
    get fish() {
      return ctx.works?.fish ?? [];
    },
    toggleFishInTank(id) {
      return ctx.works?.toggleFishInTank?.(id);
    },
    deleteFish(id) {
      return ctx.works?.deleteFish?.(id);
    },
    clearAllFish() {
      return ctx.works?.clearAllFish?.();
    },
    editFish(id, ink) {
      return ctx.works?.editFish?.(id, ink);
    },
  });
  contexts.set(handle, ctx);
  ctx.relocalize();
  ctx.changed();
  return handle;
}
