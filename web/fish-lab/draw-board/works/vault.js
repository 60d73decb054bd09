// The ink vault: bringing it up to date, opening a pack and showing what
// it gave, the daily pack and the gallery of inks and works.
import { INK_BY_ID, normalizeInkId } from '../../ink-catalog.js';
import { galleryRows } from '../gallery-rows.js';
import { inkBridgeError } from '../vault-queue.js';

// reveal: {open({ink, isNew})}; packRow: {checkCat()}.
export function createWorkVault(ctx, stores, topics, records, { reveal, packRow }) {
  const { port, fishStore } = stores;

  async function syncVault() {
    try {
      await port.sync();
    } catch (error) {
      topics.showError(error);
    }
    await packRow.checkCat();
  }

  // Runs one vault step with the board busy; a failure shows in the
  // notice line and answers null.
  async function busyStep(step) {
    if (ctx.busy) return null;
    ctx.setBusy(true);
    try {
      return await step();
    } catch (error) {
      topics.showError(error);
      return null;
    } finally {
      ctx.setBusy(false);
    }
  }

  const openBrush = (starter) =>
    busyStep(async () => {
      const ownedBefore = new Set(ctx.inkView.unlocked);
      const remote = port.remote();
      const reply = remote ? await port.open(starter === true) : fishStore.roll(starter === true);
      if (!remote) port.readLocal();
      const ink = INK_BY_ID[normalizeInkId(reply?.inkId ?? reply?.brush ?? reply?.id)];
      if (!ink) throw inkBridgeError();
      const flag = reply.isNew ?? reply.is_new;
      const isNew = typeof flag === 'boolean' ? flag : !ownedBefore.has(ink.id);
      ctx.notice('brushOpened');
      reveal.open({ ink, isNew });
      if (starter === true) ctx.options.onStarterOpened?.(ink.id);
      ctx.options.onInkChange?.();
      return { inkId: ink.id, tier: ink.tier, isNew };
    });

  const claimDaily = () =>
    busyStep(async () => {
      const remote = port.remote();
      const reply = remote ? await port.claimDaily() : fishStore.claimDaily();
      if (!remote) port.readLocal();
      ctx.notice('inkDailyDone');
      ctx.options.onInkChange?.();
      return reply;
    });

  // The gallery's rows; inkRows leaves out which works hold each ink, for
  // readers of the ink alone (the ink bar, at every refresh).
  const rowsWith = (works) => galleryRows({ bag: ctx.inkView.bag, consumed: port.consumed(), unlocked: ctx.inkView.unlocked, works });
  const galleryEntries = () => rowsWith(records.all());
  const inkRows = () => rowsWith([]);

  return { syncVault, openBrush, claimDaily, galleryEntries, inkRows };
}
