// Keeps the drawn fish and plants in step with the cloud account, so the
// same creations appear on every device where the account is signed in.
// Local edits are captured before any network work, a damaged record is
// never read as deletions, and any two-sided change becomes a conflict in
// which the local copy is kept until the user decides. The parts live in
// ./cloud-sync/.
import { createConflictChoice } from './cloud-sync/conflicts.js';
import { JOURNAL_NAME } from './cloud-sync/journal.js';
import { createSyncLock } from './cloud-sync/lock.js';
import { pageEnvironment } from './cloud-sync/page-env.js';
import { createRunOnce } from './cloud-sync/run-once.js';
import { createSyncRuns } from './cloud-sync/runs.js';
import { makeStatus } from './cloud-sync/status.js';
import { watchTriggers } from './cloud-sync/triggers.js';

export { SYNC_CODES } from './cloud-sync/codes.js';
export { JOURNAL_NAME } from './cloud-sync/journal.js';
export { extractPngChunk, MR_META_CHUNK } from './cloud-sync/png-chunk.js';
export { NOTIFY_DELAY_MS } from './cloud-sync/runs.js';
export { SYNC_PHASES } from './cloud-sync/status.js';
export { localVersion, packWorkPng, remoteVersion } from './cloud-sync/work-version.js';

// seams: the page's storage, journal, lock, clock, network and window
// (see ./cloud-sync/page-env.js); the studio leaves it out. The parts:
// runs.js when a run starts, run-once.js what one run does, conflicts.js
// the user's choice for a conflict.
export function createCloudSync({ invoke, auth, onStatus, t, seams } = {}) {
  const env = pageEnvironment(seams);
  const lock = createSyncLock(env.locks, JOURNAL_NAME);
  let status = makeStatus('idle', {}, t);
  let started = false;
  let disposed = false;
  let epoch = 0;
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
  const runOnce = createRunOnce({
    env,
    lock,
    auth,
    invoke,
    publish,
    status: () => status,
    session: () => ({ started, epoch }),
    runs: () => runs,
  });
  const runs = createSyncRuns({ clock: env.clock, runOnce, started: () => started, status: () => status });
  const resolveConflict = createConflictChoice({ env, lock, accountId, runs });

  function start() {
    if (disposed) return Promise.resolve(status);
    if (started) return runs.syncNow();
    started = true;
    let seen = null;
    unsubscribe =
      auth?.subscribe?.((state) => {
        const now = { accountId: state?.accountId ?? null, status: state?.status ?? null };
        const first = seen === null;
        const changed = !first && (now.accountId !== seen.accountId || now.status !== seen.status);
        if (!first && now.accountId !== seen.accountId) epoch += 1;
        seen = now;
        if (changed) runs.notify();
      }) ?? null;
    unwatch = watchTriggers(env, { notify: runs.notify, lastStart: runs.lastStart });
    return runs.syncNow();
  }

  function stop() {
    if (!started) return;
    started = false;
    epoch += 1;
    runs.stop();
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

  return Object.freeze({
    start,
    stop,
    dispose,
    syncNow: runs.syncNow,
    notifyLocalChange: runs.notify,
    resolveConflict,
    getStatus: () => status,
  });
}
