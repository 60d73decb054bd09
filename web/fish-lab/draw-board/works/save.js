// Saving the drawing as a fish or a plant, paying for its ink.
import { hasTrialInk } from '../budget.js';
import { exportArt } from '../work-art.js';
import { inkServiceUnreachable } from '../vault-queue.js';
import { clampSpent, eyeFractions, hasInk, newWorkId, overBudget } from '../work-export.js';
import { savedNotice } from './saved-notice.js';

// The record a save stores, from the exported art.
function workRecord(ctx, mode, id, name, art) {
  const ink = art.inkMap ? { inkMap: art.inkMap } : {};
  const common = { id, name, png: art.png, ...ink, inkStats: art.inkStats };
  if (mode === 'plant') return { ...common, aspect: art.aspect, sway: ctx.settings.sway !== false };
  const size = ctx.settings.body === 'medium' ? 'medium' : 'small';
  return { ...common, size, eyes: eyeFractions(ctx.eyes, art.box, art.mirror) };
}

// Why the drawing cannot be saved as it is (a board key), or null.
function refusal(ctx, mode, name) {
  if (!name) return mode === 'plant' ? 'plantNameFirst' : 'fishNameFirst';
  if (!ctx.layers.color.visible && !ctx.layers.line.visible) return 'showLayer';
  return null;
}

function budgetRefusal(ctx, visible) {
  if (hasTrialInk(visible.byInk, ctx.isTrialInk)) return 'inkTrialBlock';
  if (overBudget(visible.spent, ctx.inkView.bag, ctx.isTrialInk).length > 0) return 'brushShort';
  return null;
}

// importer: {pending(), apply()}.
export function createWorkSaving(ctx, win, stores, topics, records, importer) {
  const { port } = stores;
  const refuse = (key) => {
    ctx.notice(key);
    return null;
  };

  // Answers the stored work, or null after the notice line says why not.
  async function save() {
    if (ctx.busy || ctx.drawing) return null;
    if (importer.pending()) importer.apply();
    const mode = ctx.mode;
    const name = String(ctx.settings.name ?? '').trim();
    const refused = refusal(ctx, mode, name);
    if (refused) return refuse(refused);
    ctx.settings.name = name;
    ctx.setBusy(true);
    let written = false;
    try {
      // The vault is read again for the ink a save pays; a drawing in the
      // free palette pays nothing and is saved even when the vault cannot
      // be read.
      const unread = port.withHost
        ? await port.sync().then(
            () => null,
            (error) => error,
          )
        : null;
      const visible = ctx.remeasure().exported;
      if (unread && hasInk(visible.spent)) throw unread;
      const short = budgetRefusal(ctx, visible);
      if (short) return refuse(short);
      const art = exportArt(ctx, visible);
      if (!art) return refuse(mode === 'plant' ? 'paintPlantFirst' : 'paintFishFirst');
      const work = workRecord(ctx, mode, ctx.editing ?? newWorkId(mode), name, art);
      const spent = clampSpent(visible.spent, ctx.inkView.bag);
      const paying = Object.keys(spent).length > 0;
      const debit = port.withHost && paying ? () => port.spend(spent, work.id) : null;
      written = true;
      const saved = await stores.storeOf(mode).save(work, spent, debit);
      if (!port.withHost && paying) port.recordSpent(spent);
      // Free before the reset, so the list renders its buttons enabled;
      // the board is measured and its controls refreshed once for all three.
      ctx.together(() => {
        ctx.setBusy(false);
        ctx.reset();
        records.reloadAfterSave();
      });
      savedNotice(ctx, win, mode, saved);
      topics.changed(mode, saved.id);
      return saved;
    } catch (error) {
      // The drawing stays on the board (nothing resets it here), so the
      // user can save it again once the ink service is back.
      if (inkServiceUnreachable(error)) ctx.notice('inkSaveKept');
      else topics.showError(error);
      // A refused debit rewrote the record: the tank reads it again.
      if (written) {
        topics.changed(mode, ctx.editing);
        records.reload();
      }
      return null;
    } finally {
      if (ctx.busy) ctx.setBusy(false);
    }
  }

  return { save };
}
