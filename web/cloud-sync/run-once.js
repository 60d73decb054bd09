// One run of the sync: the cycle inside the pages' shared lock with the
// journal open, its report published, and a failure published as offline
// or error unless the run belongs to an account or a start that is gone.
import { syncFailureOf, isOfflineCode, SYNC_CODES, syncFailure } from './codes.js';
import { runCycle } from './cycle.js';

// deps: env (page-env.js), lock, auth, invoke; publish(phase, details),
// status(); session() → {started, epoch} now; runs (runs.js).
export function createRunOnce({ env, lock, auth, invoke, publish, status, session, runs }) {
  // Local versions by work id, with the entry text they were made from.
  const versions = new Map();
  const accountId = () => auth?.getState?.()?.accountId ?? null;

  function cycle(account, check) {
    return lock(async () => {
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
          versions,
          markUnsettled: runs().markUnsettled,
          rerunMarked: runs().rerunMarked,
          onSyncing: (report) => publish('syncing', report),
        });
      } finally {
        db.close();
      }
    });
  }

  return async function runOnce() {
    const account = accountId();
    if (!session().started || account === null) {
      publish('idle');
      return;
    }
    const cycleEpoch = session().epoch;
    const check = () => {
      const now = session();
      if (!now.started || now.epoch !== cycleEpoch || accountId() !== account) throw syncFailure(SYNC_CODES.staleCloudSession);
    };
    try {
      const details = await cycle(account, check);
      publish(details.phase, details);
    } catch (error) {
      const failure = syncFailureOf(error, SYNC_CODES.syncFailed);
      // A cycle of an account or a run that is gone reports nothing; the
      // change that ended it schedules the next one.
      if (failure.code === SYNC_CODES.staleCloudSession) return;
      const offline = !env.online() || isOfflineCode(failure.code);
      publish(offline ? 'offline' : 'error', { pending: status().pending, conflicts: status().conflicts, code: failure.code });
    }
  };
}
