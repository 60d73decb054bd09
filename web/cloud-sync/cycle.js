// One sync cycle for one account: capture local edits, list the cloud's
// works, then send, fetch or settle each work in turn. Every step after an
// await checks that the cycle still belongs to the running module and the
// same account (ctx.check throws "stale_cloud_session" otherwise).
import { failureOf, isOfflineCode, SYNC_CODES, syncFailure } from './codes.js';
import { CLOUD_PATHS, workPath } from '../cloud-auth/paths.js';
import { downloadWork, MAX_WORK_BYTES } from './download.js';
import { journalRow, readJournalRow } from './journal.js';
import { KIND_NAMES, kindOf } from './kinds.js';
import { compareAndWrite, scanStore } from './local-stores.js';
import { isLive, localVersion, matchesUpload, packWorkPng, remoteVersion, sameRemote, workMetadata } from './work-version.js';

// What a first upload sends as If-Match: the word none in double quotes.
const NO_ETAG = '"none"';

const isStale = (error) => error?.code === SYNC_CODES.staleCloudSession;

// Failures after which the cloud will not take more from this visit.
const stopsVisiting = ({ code, status }) => status === 429 || status === 426 || status >= 500 || isOfflineCode(code);

function readWorksList(data) {
  const refuse = () => {
    throw syncFailure(SYNC_CODES.invalidRemoteWorks);
  };
  const list = Array.isArray(data) ? data : Array.isArray(data?.works) ? data.works : refuse();
  // Paging is not supported: a partial list must not read as deletions.
  if (!Array.isArray(data) && ((data.nextCursor !== undefined && data.nextCursor !== null) || data.hasMore === true || data.complete === false)) refuse();
  const remotes = new Map();
  for (const raw of list) {
    const remote = remoteVersion(raw);
    if (remotes.has(remote.id)) refuse();
    remotes.set(remote.id, remote);
  }
  return remotes;
}

const settled = (row, remote, fingerprint) => ({ ...row, remote, localFingerprint: fingerprint, pending: null, conflict: false, acceptRemote: false });

// Whether a scanned local version needs an upload; answers the pending put or null.
function queuedUpload(row, version) {
  if (row?.acceptRemote) return null;
  const put = { action: 'put', work: version.work, hash: version.hash, fingerprint: version.fingerprint };
  const pending = row?.pending ?? null;
  if (pending?.action === 'put' && pending.fingerprint === version.fingerprint) return null;
  if (row?.conflict) return version.fingerprint !== row.localFingerprint ? { ...put, overwriteConflict: true } : null;
  if (row && version.fingerprint === row.localFingerprint && pending === null) return null;
  return put;
}

// The local version of an entry whose stored text a previous scan saw is
// that scan's: packing and hashing are most of a quiet cycle.
async function cachedVersion(cache, kind, id, text, raw) {
  const known = cache.get(id);
  if (known?.text === text) return known.version;
  cache.delete(id);
  const version = await localVersion(kind, raw);
  cache.set(id, { text, version });
  return version;
}

// ctx: {account, auth, invoke, storage, db, online, check, decodeImage,
// versions (the cache above), markUnsettled, rerunMarked, onSyncing}. Answers the report: {phase, pending, conflicts, issues}.
export async function runCycle(ctx) {
  const { account, auth, storage, db, check } = ctx;
  const rows = new Map();
  for (const raw of await db.getAll()) {
    const row = readJournalRow(raw);
    if (row !== null) rows.set(row.id, row);
  }
  check();
  const issues = [];
  const kindIssues = new Set();
  const idIssues = new Set();
  const scans = {};
  const versions = new Map();

  const putRow = async (row) => {
    rows.set(row.id, row);
    await db.put(journalRow(row));
  };
  const markConflict = async (row) => {
    if (row.conflict && !row.acceptRemote) return;
    await putRow({ ...row, conflict: true, acceptRemote: false });
  };
  const report = () => {
    const mine = [...rows.values()].filter((row) => row.owner === account);
    const conflicts = mine.filter((row) => row.conflict).map((row) => row.id);
    const pending = mine.filter((row) => row.pending !== null || row.conflict).length;
    let phase;
    if (!ctx.online() || issues.some((issue) => isOfflineCode(issue.code))) phase = 'offline';
    else if (conflicts.length > 0) phase = 'conflict';
    else if (issues.length > 0) phase = 'pending';
    else if (mine.some((row) => row.pending !== null)) phase = ctx.rerunMarked() ? 'syncing' : 'pending';
    else phase = 'synced';
    return { phase, pending, conflicts, issues };
  };

  // Local scan, before any network call.
  for (const kind of KIND_NAMES) {
    const scan = scanStore(storage, kind);
    if (scan.unreadable) {
      issues.push({ kind, code: SYNC_CODES.invalidLocalWorks });
      kindIssues.add(kind);
      continue;
    }
    scans[kind] = scan;
    for (const [id, raw] of scan.raws) {
      const row = rows.get(id);
      if (row && row.owner !== account) continue;
      let version;
      try {
        version = await cachedVersion(ctx.versions, kind, id, scan.entries.get(id), raw);
      } catch (error) {
        issues.push({ id, ...failureOf(error, SYNC_CODES.localWorkUnreadable) });
        idIssues.add(id);
        continue;
      }
      check();
      versions.set(id, version);
      const put = queuedUpload(row, version);
      if (put === null) continue;
      const base = row ?? { id, kind, remote: null, localFingerprint: null };
      await putRow({ ...base, owner: account, conflict: false, acceptRemote: false, pending: put });
      check();
    }
    const removed = [...rows.values()].filter(
      (row) => row.owner === account && row.kind === kind && row.remote !== null && row.pending === null && !row.conflict && !scan.entries.has(row.id),
    );
    for (const row of removed) {
      // Only an explicit removal from the record this scan read counts.
      if (!scan.exists || storage.getItem(kindOf(kind).key) !== scan.text) break;
      await putRow({ ...row, pending: { action: 'delete' } });
      check();
    }
  }

  for (const id of ctx.versions.keys()) {
    if (!KIND_NAMES.some((kind) => scans[kind]?.entries.has(id))) ctx.versions.delete(id);
  }

  if (!ctx.online()) return { ...report(), phase: 'offline' };
  if (auth.getState()?.status !== 'active') return { ...report(), phase: 'idle' };

  ctx.onSyncing(report());
  const remotes = readWorksList(await auth.request('GET', CLOUD_PATHS.works));
  check();

  const studioSync = async (kind) => {
    try {
      await ctx.invoke('studio_sync', { topic: kindOf(kind).topic, place: null, preview: null });
    } catch {
      // The windows re-read their stores on their next change as well.
    }
  };

  const visitDelete = async (row, remote, captured) => {
    const overwrite = row.pending.overwriteConflict === true;
    if (captured !== null || (isLive(remote) && !overwrite && !sameRemote(remote, row.remote))) return markConflict(row);
    if (isLive(remote)) {
      const now = scanStore(storage, row.kind);
      if (now.unreadable || !now.exists || now.entries.has(row.id)) throw syncFailure(SYNC_CODES.localWorkChanged);
      const etag = overwrite ? remote.etag : row.remote?.etag;
      try {
        await auth.request('DELETE', workPath(row.id), etag ? { ifMatch: etag } : {});
      } catch (error) {
        if (error?.status === 412) return markConflict(row);
        if (error?.status !== 404) throw error;
      }
      check();
    }
    return putRow(settled(row, null, null));
  };

  const visitPut = async (row, remote, captured) => {
    const { pending, kind } = row;
    const agreed = isLive(remote) && sameRemote(remote, row.remote) && pending.fingerprint === row.localFingerprint;
    if (matchesUpload(remote, kind, pending) || agreed) {
      if (captured === null) return markConflict(row);
      return putRow(settled(row, remote, pending.fingerprint));
    }
    const overwrite = pending.overwriteConflict === true;
    if (!overwrite) {
      if (isLive(remote) && !sameRemote(remote, row.remote)) return markConflict(row);
      if (!isLive(remote) && (row.remote !== null || remote?.deleted === true)) return markConflict(row);
    }
    const bytes = packWorkPng(pending.work);
    if (bytes.length > MAX_WORK_BYTES) throw syncFailure(SYNC_CODES.cloudWorkTooLarge);
    const etag = (overwrite ? remote?.etag : row.remote?.etag) ?? NO_ETAG;
    let data;
    try {
      data = await auth.request('PUT', workPath(row.id), {
        body: Array.from(bytes),
        contentType: 'image/png',
        workMetadata: { kind, name: pending.work.name, meta: workMetadata(kind, pending.work) },
        ifMatch: etag,
      });
    } catch (error) {
      if (error?.status === 412) return markConflict(row);
      throw error;
    }
    check();
    let answer = null;
    try {
      answer = remoteVersion(data?.work);
    } catch {
      answer = null;
    }
    if (answer !== null && answer.id === row.id && matchesUpload(answer, kind, pending)) return putRow(settled(row, answer, pending.fingerprint));
    // The next cycle finds the upload in the list and settles it.
    ctx.markUnsettled();
    return undefined;
  };

  const visit = async (id) => {
    const row = rows.get(id) ?? null;
    const remote = remotes.get(id) ?? null;
    const kind = row?.kind ?? remote.kind;
    if (row !== null && row.owner !== account) {
      if (isLive(remote)) issues.push({ id, code: SYNC_CODES.ownedByOtherAccount });
      return undefined;
    }
    if (kindIssues.has(kind) || idIssues.has(id)) return undefined;
    const scan = scans[kind];
    const captured = scan.entries.get(id) ?? null;
    // A conflict waits for the user (or a new local edit): nothing of it is
    // sent, fetched or removed.
    if (row?.conflict) return undefined;
    if (row?.pending?.action === 'delete') return visitDelete(row, remote, captured);
    if (row?.pending?.action === 'put') return visitPut(row, remote, captured);
    if (isLive(remote) && (row === null || !sameRemote(remote, row.remote) || captured === null)) {
      if (row?.remote && remote.updatedAt < row.remote.updatedAt) {
        issues.push({ id, code: SYNC_CODES.staleRemoteWork });
        return undefined;
      }
      let current = row;
      const fresh = { id, kind, owner: account, remote: null, localFingerprint: null, pending: null, conflict: false, acceptRemote: false };
      return downloadWork(
        {
          auth,
          storage,
          check,
          decodeImage: ctx.decodeImage,
          ensureRow: async () => {
            if (current === null) await putRow((current = fresh));
          },
          settle: (agreed, fingerprint) => putRow(settled(current, agreed, fingerprint)),
          studioSync,
        },
        kind,
        remote,
        captured,
        scan.raws.get(id) ?? null,
      );
    }
    if (!isLive(remote) && captured !== null && row !== null && ((remote?.deleted === true && row.remote !== null) || row.acceptRemote)) {
      if (!row.acceptRemote && versions.get(id)?.fingerprint !== row.localFingerprint) return markConflict(row);
      compareAndWrite(storage, kind, id, captured, null);
      await putRow(settled(row, null, null));
      return studioSync(kind);
    }
    if (!isLive(remote) && captured === null && row?.acceptRemote) return putRow(settled(row, null, null));
    return undefined;
  };

  const ids = [...new Set([...rows.keys(), ...remotes.keys()])].sort();
  for (const id of ids) {
    if (!ctx.online() || auth.getState()?.status !== 'active') break;
    check();
    try {
      await visit(id);
      check();
    } catch (error) {
      if (isStale(error)) throw error;
      const failure = failureOf(error, SYNC_CODES.workSyncFailed);
      issues.push({ id, ...failure });
      if (stopsVisiting(failure)) break;
    }
  }
  return report();
}
