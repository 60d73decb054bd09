// The journal's rows as one sync cycle sees them: read once at its start,
// each change written through to the journal, and the cycle's report made
// from them.
import { journalRow, readJournalRow } from '../journal.js';

export const settled = (row, remote, fingerprint) => ({ ...row, remote, localFingerprint: fingerprint, pending: null, conflict: false, acceptRemote: false });

// db: the open journal; account: the cycle's account.
export async function loadCycleRows(db, account) {
  const rows = new Map();
  for (const raw of await db.getAll()) {
    const row = readJournalRow(raw);
    if (row !== null) rows.set(row.id, row);
  }

  async function put(row) {
    rows.set(row.id, row);
    await db.put(journalRow(row));
  }

  return {
    get: (id) => rows.get(id),
    ids: () => rows.keys(),
    all: () => rows.values(),
    put,
    async markConflict(row) {
      if (row.conflict && !row.acceptRemote) return;
      await put({ ...row, conflict: true, acceptRemote: false });
    },
    // {phase, pending, conflicts, issues} of this account's rows.
    report({ online, offlineIssue, issues, rerunMarked }) {
      const mine = [...rows.values()].filter((row) => row.owner === account);
      const conflicts = mine.filter((row) => row.conflict).map((row) => row.id);
      const pending = mine.filter((row) => row.pending !== null || row.conflict).length;
      let phase;
      if (!online || offlineIssue) phase = 'offline';
      else if (conflicts.length > 0) phase = 'conflict';
      else if (issues.length > 0) phase = 'pending';
      else if (mine.some((row) => row.pending !== null)) phase = rerunMarked() ? 'syncing' : 'pending';
      else phase = 'synced';
      return { phase, pending, conflicts, issues };
    },
  };
}
