// Sending a drawn fish to the world pool from the works list: the button
// goes off and reads "sending" (the notice line too) until the pool
// answers. On success the fish is the one last sent, its submission is
// recorded for the likes, and the list shows it in the pool; on failure
// the notice says so and the button comes back as it was.
import { STORAGE_KEYS } from '../../../lib/storage-keys.js';
import { recordPoolSubmission, submitPoolFish } from '../../../world-pool.js';

// submit({png, name, author, storage}) → {id}; stands in for the pool.
export function createWorkPool(ctx, storage, records, list, { submit = submitPoolFish } = {}) {
  const sending = new Set();

  function lastSent() {
    try {
      return storage.getItem(STORAGE_KEYS.worldFishId);
    } catch {
      return null;
    }
  }

  function stateOf(id) {
    if (sending.has(id)) return 'sending';
    return lastSent() === id ? 'in' : 'join';
  }

  // Answers whether the fish went into the pool.
  async function send(id) {
    if (ctx.busy || ctx.drawing || sending.has(id)) return false;
    const work = records.worksOf('fish').find((w) => w.id === id);
    if (!work) return false;
    const name = work.name || ctx.t('unnamedFish');
    sending.add(id);
    list.render();
    ctx.notice('worldTankSending');
    try {
      const sent = await submit({ png: work.png, name, author: ctx.t('worldPoolAuthor'), storage });
      try {
        storage.setItem(STORAGE_KEYS.worldFishId, work.id);
      } catch {
        /* the row is not marked; the likes are still watched */
      }
      recordPoolSubmission({ id: sent.id, localId: work.id, name: work.name }, { storage });
      ctx.notice('worldTankOk', { name });
      return true;
    } catch {
      ctx.notice('worldTankFail');
      return false;
    } finally {
      sending.delete(id);
      list.render();
    }
  }

  return { send, stateOf };
}
