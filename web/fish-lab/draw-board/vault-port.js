// The board's side of the vault: its view of the ink the user holds, the
// spend a save pays and pack openings. With the host every call goes to the
// vault commands one after another; in a plain browser the drawn-fish
// record is the wallet and its store charges and opens packs itself.
import { M22_SAVE, readDrawState } from '../draw-model.js';
import { STORAGE_KEYS } from '../../lib/storage-keys.js';
import { addToLedger } from './gallery-rows.js';

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export const ledgerKey = (withHost) => STORAGE_KEYS.inkConsumed + (withHost ? 'vault' : 'preview');

function readJson(storage, key) {
  try {
    const value = JSON.parse(storage.getItem(key) ?? 'null');
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

export function createVaultPort(ctx, storage) {
  const invoke = typeof ctx.options.invoke === 'function' ? ctx.options.invoke : null;
  const withHost = invoke !== null;
  let chain = Promise.resolve();

  // Vault calls run in the order they were asked for.
  function queued(work) {
    const run = chain.then(work, work);
    chain = run.catch(() => {});
    return run;
  }

  const hasConsumedMap = () => isRecord(ctx.inkView.view?.ink_consumed);

  function consumed() {
    if (hasConsumedMap()) return ctx.inkView.view.ink_consumed;
    return readJson(storage, ledgerKey(withHost));
  }

  // Ledger writes that fail are dropped: the work is already saved.
  function recordSpent(spent) {
    if (withHost && hasConsumedMap()) return;
    try {
      storage.setItem(ledgerKey(withHost), JSON.stringify(addToLedger(readJson(storage, ledgerKey(withHost)), spent)));
    } catch {
      /* the ledger is only a record */
    }
  }

  const readLocal = () => ctx.setInkView(readDrawState(storage.getItem(M22_SAVE)));

  async function refresh() {
    if (!withHost) return readLocal();
    ctx.setInkView(await invoke('vault_get_state', {}));
  }

  function takeReply(reply) {
    if (isRecord(reply?.snapshot)) ctx.setInkView(reply.snapshot);
    return reply;
  }

  const action = (body) => invoke('vault_brush_action', { action: body }).then(takeReply);

  return {
    withHost,
    consumed,
    recordSpent,
    readLocal,
    sync: () => queued(refresh),
    spend: (ink) =>
      queued(async () => {
        const reply = await action({ kind: 'spend', ink });
        recordSpent(ink);
        return reply;
      }),
    open: (starter) => queued(() => action({ kind: 'open', starter: starter === true })),
  };
}
