// The user's choice for a conflict: keep the local copy (sent again over
// the cloud's) or keep the cloud's (the local one is replaced), written to
// the journal inside the lock, then a sync run.
import { SYNC_CODES, syncFailure } from './codes.js';
import { journalRow, readJournalRow } from './journal.js';
import { scanStore } from './local-stores.js';
import { localVersion } from './work-version.js';

const STRATEGIES = new Set(['keep-local', 'keep-remote']);

// The row of a conflict changed to the user's choice, inside the lock.
async function applyChoice(env, id, strategy, account) {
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

// deps: env, lock, accountId(), runs (runs.js). Answers resolveConflict.
export function createConflictChoice({ env, lock, accountId, runs }) {
  return async function resolveConflict(id, strategy) {
    if (typeof id !== 'string' || id === '') throw syncFailure(SYNC_CODES.invalidWorkId);
    if (!STRATEGIES.has(strategy)) throw syncFailure(SYNC_CODES.invalidConflictStrategy);
    const account = accountId();
    if (account === null) throw syncFailure(SYNC_CODES.notSignedIn);
    const running = runs.running();
    if (running) await running;
    if (accountId() !== account) throw syncFailure(SYNC_CODES.staleCloudSession);
    await lock(() => applyChoice(env, id, strategy, account));
    return runs.syncNow();
  };
}
