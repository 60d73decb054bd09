// The board's side of the vault: its view of the ink the user holds, the
// spend a save pays, pack openings and the daily pack. With the host or a
// cloud session every call goes through the vault queue; in a plain
// browser the drawn-fish record is the wallet and its store charges and
// opens packs itself.
import { M22_SAVE, readDrawWallet } from '../draw-model.js';
import { normalizeInkId } from '../ink-catalog.js';
import { STORAGE_KEYS } from '../../lib/storage-keys.js';
import { sendDrawTelemetry } from './draw-telemetry.js';
import { addToLedger } from './gallery-rows.js';
import { createVaultQueue } from './vault-queue.js';
import { isRecord } from '../../lib/record.js';

export const ledgerKey = (withHost) => STORAGE_KEYS.inkConsumed + (withHost ? 'vault' : 'preview');

function readJson(storage, key) {
  try {
    const value = JSON.parse(storage.getItem(key) ?? 'null');
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

// The drawn-fish record's earlier ink bag as stored, for the host to take
// in once: entries that name an ink and hold a positive amount.
export function legacyBagOf(storage) {
  let record;
  try {
    record = JSON.parse(storage.getItem(M22_SAVE) ?? 'null');
  } catch {
    return {};
  }
  const bag = {};
  for (const [name, raw] of Object.entries(isRecord(record?.bag) ? record.bag : {})) {
    if (normalizeInkId(name) && typeof raw === 'number' && Number.isFinite(raw) && raw > 0) bag[name] = raw;
  }
  return bag;
}

// `services` lets tests give the telemetry its settings and fetch.
export function createVaultPort(ctx, storage, services = {}) {
  const invoke = typeof ctx.options.host?.invoke === 'function' ? ctx.options.host.invoke : null;
  const withHost = invoke !== null;

  const hasConsumedMap = () => isRecord(ctx.inkView.view?.ink_consumed);

  // Ledger writes that fail are dropped: the work is already saved.
  function recordSpent(spent) {
    if (withHost && hasConsumedMap()) return;
    try {
      storage.setItem(ledgerKey(withHost), JSON.stringify(addToLedger(readJson(storage, ledgerKey(withHost)), spent)));
    } catch {
      /* the ledger is only a record */
    }
  }

  const queue = createVaultQueue({
    invoke,
    cloudRequest: ctx.options.cloudRequest,
    legacyBag: () => legacyBagOf(storage),
    view: () => ctx.inkView.view,
    setView: (view) => ctx.setInkView(view),
    onOpened: (reply, view) => sendDrawTelemetry({ storage, reply, view, ...services }),
    onSpent: (spent) => recordSpent(spent),
    randomId: services.randomId,
  });

  // Under a cloud session offline totals never mix into the account.
  function consumed() {
    if (hasConsumedMap()) return ctx.inkView.view.ink_consumed;
    if (queue.cloudActive()) return {};
    return readJson(storage, ledgerKey(withHost));
  }

  const readLocal = () => ctx.setInkView(readDrawWallet(storage.getItem(M22_SAVE)));
  // Whether vault calls go through the queue (host or cloud) rather than
  // the preview's own store.
  const remote = () => withHost || queue.cloudActive();

  return {
    withHost,
    remote,
    consumed,
    recordSpent,
    readLocal,
    queueVault: queue.queueVault,
    sync: () => (remote() ? queue.queueVault(null) : Promise.resolve(readLocal())),
    spend: (ink, workId = null) => queue.queueVault({ kind: 'spend', ink, workId }),
    open: (starter) => queue.queueVault({ kind: 'open', starter: starter === true }),
    claimDaily: () => queue.queueVault({ kind: 'claim_daily' }),
  };
}
