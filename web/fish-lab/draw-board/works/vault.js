// The ink vault: bringing it up to date, opening a brush and the gallery
// of inks and works.
import { galleryRows } from '../gallery-rows.js';

export function createWorkVault(ctx, stores, topics, records) {
  const { port, fishStore } = stores;

  async function syncVault() {
    try {
      await port.sync();
    } catch (error) {
      topics.showError(error);
    }
  }

  async function openBrush(starter) {
    if (ctx.busy) return null;
    ctx.setBusy(true);
    try {
      let drawn;
      if (port.withHost) {
        const reply = await port.open(starter === true);
        drawn = reply?.brush ? { inkId: reply.brush, tier: reply.tier, isNew: reply.is_new === true } : null;
        await port.sync();
      } else {
        drawn = fishStore.roll(starter === true);
        port.readLocal();
      }
      ctx.notice('brushOpened');
      if (drawn?.inkId && starter === true) ctx.options.onStarterOpened?.(drawn.inkId);
      ctx.options.onInkChange?.();
      return drawn;
    } catch (error) {
      topics.showError(error);
      return null;
    } finally {
      ctx.setBusy(false);
    }
  }

  function galleryEntries() {
    return galleryRows({
      bag: ctx.inkView.bag,
      consumed: port.consumed(),
      unlocked: ctx.inkView.unlocked,
      works: records.all(),
    });
  }

  return { syncVault, openBrush, galleryEntries };
}
