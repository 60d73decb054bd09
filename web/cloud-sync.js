// Keeps the drawn fish and plants in step with the cloud account, so the
// same creations appear on every device where the account is signed in.
// Local edits are captured before any network work, a damaged record is
// never read as deletions, and any two-sided change becomes a conflict in
// which the local copy is kept until the user decides. The parts live in
// ./cloud-sync/.
import { failureOf, isOfflineCode, SYNC_CODES, syncFailure } from './cloud-sync/codes.js';
import { runCycle } from './cloud-sync/cycle.js';
import { JOURNAL_NAME, journalRow, readJournalRow } from './cloud-sync/journal.js';
import { scanStore } from './cloud-sync/local-stores.js';
import { createSyncLock } from './cloud-sync/lock.js';
import { pageEnvironment } from './cloud-sync/page-env.js';
import { makeStatus } from './cloud-sync/status.js';
import { watchTriggers } from './cloud-sync/triggers.js';
import { localVersion } from './cloud-sync/work-version.js';

export { SYNC_CODES } from './cloud-sync/codes.js';
export { JOURNAL_NAME } from './cloud-sync/journal.js';
export { extractPngChunk, MR_META_CHUNK } from './cloud-sync/png-chunk.js';
export { SYNC_PHASES } from './cloud-sync/status.js';
export { localVersion, packWorkPng, remoteVersion } from './cloud-sync/work-version.js';

export const NOTIFY_DELAY_MS = 160;
// Uploads whose reply did not settle them are settled by the next cycle;
// at most this many such cycles follow one another before the timer's turn.
const MAX_SETTLING_RERUNS = 2;
const STRATEGIES = new Set(['keep-local', 'keep-remote']);

// seams: the page's storage, journal, lock, clock, network and window
// (see ./cloud-sync/page-env.js); the studio leaves it out.
export function createCloudSync({ invoke, auth, onStatus, t, seams } = {}) {
  const env = pageEnvironment(seams);
  const lock = createSyncLock(env.locks, JOURNAL_NAME);
  let status = makeStatus('idle', {}, t);
  let started = false;
  let disposed = false;
  let epoch = 0;
  let running = null;
  let notified = false;
  let unsettled = false;
  let debounce = null;
  let lastStart = -Infinity;
  let unwatch = null;
  let unsubscribe = null;

  const publish = (phase, details) => {
    status = makeStatus(phase, details, t);
    try {
      onStatus?.(status);
    } catch (error) {
      globalThis.reportError?.(error);
    }
    return status;
  };

  const accountId = () => auth?.getState?.()?.accountId ?? null;

  async function runOnce() {
    lastStart = env.clock.now();
    const account = accountId();
    if (!started || account === null) {
      publish('idle');
      return;
    }
    const cycleEpoch = epoch;
    const check = () => {
      if (!started || epoch !== cycleEpoch || accountId() !== account) throw syncFailure(SYNC_CODES.staleCloudSession);
    };
    try {
      const details = await lock(async () => {
        check();
        const db = await env.journal.open();
        try {
          check();
          return await runCycle({
            account,
            auth,
            invoke,
            storage: env.storage,
            db,
            online: env.online,
            check,
            decodeImage: env.decodeImage,
            markUnsettled: () => {
              unsettled = true;
            },
            rerunMarked: () => notified || unsettled,
            onSyncing: (report) => publish('syncing', report),
          });
        } finally {
          db.close();
        }
      });
      publish(details.phase, details);
    } catch (error) {
      const failure = failureOf(error, SYNC_CODES.syncFailed);
      // A cycle of an account or a run that is gone reports nothing; the
      // change that ended it schedules the next one.
      if (failure.code === SYNC_CODES.staleCloudSession) return;
      const offline = !env.online() || isOfflineCode(failure.code);
      publish(offline ? 'offline' : 'error', { pending: status.pending, conflicts: status.conflicts, code: failure.code });
    }
  }

  function syncNow() {
    if (running) return running;
    running = (async () => {
      try {
        let settling = 0;
        do {
          notified = false;
          unsettled = false;
          await runOnce();
        } while (started && (notified || (unsettled && settling++ < MAX_SETTLING_RERUNS)));
      } finally {
        running = null;
      }
      return status;
    })();
    return running;
  }

  function notifyLocalChange() {
    if (!started) return;
    if (running) {
      notified = true;
      return;
    }
    if (debounce !== null) env.clock.clearTimeout(debounce);
    debounce = env.clock.setTimeout(() => {
      debounce = null;
      if (started) syncNow();
    }, NOTIFY_DELAY_MS);
  }

  function start() {
    if (disposed) return Promise.resolve(status);
    if (started) return syncNow();
    started = true;
    let seen = null;
    unsubscribe =
      auth?.subscribe?.((state) => {
        const now = { accountId: state?.accountId ?? null, status: state?.status ?? null };
        const first = seen === null;
        const changed = !first && (now.accountId !== seen.accountId || now.status !== seen.status);
        if (!first && now.accountId !== seen.accountId) epoch += 1;
        seen = now;
        if (changed) notifyLocalChange();
      }) ?? null;
    unwatch = watchTriggers(env, { notify: notifyLocalChange, lastStart: () => lastStart });
    return syncNow();
  }

  function stop() {
    if (!started) return;
    started = false;
    epoch += 1;
    notified = false;
    unsettled = false;
    if (debounce !== null) env.clock.clearTimeout(debounce);
    debounce = null;
    unwatch?.();
    unwatch = null;
    if (typeof unsubscribe === 'function') unsubscribe();
    unsubscribe = null;
    if (!disposed) publish('idle');
  }

  function dispose() {
    disposed = true;
    stop();
  }

  // The row of a conflict changed to the user's choice, inside the lock.
  async function applyChoice(id, strategy, account) {
    const db = await env.journal.open();
    try {
      const row = (await db.getAll()).map(readJournalRow).find((r) => r?.id === id);
      if (!row || row.owner !== account || !row.conflict) return;
      if (strategy === 'keep-remote') {
        await db.put(journalRow({ ...row, remote: null, localFingerprint: null, pending: null, conflict: false, acceptRemote: true }));
        return;
      }
      const scan = scanStore(env.storage, row.kind);
      if (scan.unreadable) throw syncFailure(SYNC_CODES.invalidLocalWorks);
      const raw = scan.raws.get(id);
      let pending = { action: 'delete', overwriteConflict: true };
      if (raw !== undefined) {
        const { work, hash, fingerprint } = await localVersion(row.kind, raw);
        pending = { action: 'put', work, hash, fingerprint, overwriteConflict: true };
      }
      await db.put(journalRow({ ...row, pending, conflict: false, acceptRemote: false }));
    } finally {
      db.close();
    }
  }

  async function resolveConflict(id, strategy) {
    if (typeof id !== 'string' || id === '') throw syncFailure(SYNC_CODES.invalidWorkId);
    if (!STRATEGIES.has(strategy)) throw syncFailure(SYNC_CODES.invalidConflictStrategy);
    const account = accountId();
    if (account === null) throw syncFailure(SYNC_CODES.notSignedIn);
    if (running) await running;
    if (accountId() !== account) throw syncFailure(SYNC_CODES.staleCloudSession);
    await lock(() => applyChoice(id, strategy, account));
    return syncNow();
  }

  return Object.freeze({
    start,
    stop,
    dispose,
    syncNow,
    notifyLocalChange,
    resolveConflict,
    getStatus: () => status,
  });
}
