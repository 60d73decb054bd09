// A cycle's first step, before any network call: every local edit of this
// account is captured in the journal as a pending upload or removal.
import { syncFailureOf, SYNC_CODES } from '../codes.js';
import { KIND_NAMES, kindOf } from '../kinds.js';
import { scanStore } from '../local-stores.js';
import { localVersion } from '../work-version.js';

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

// One kind's store: its entries' versions, then the removals it shows.
async function scanKind({ ctx, rows, issues, versions }, kind, scan) {
  const { account, storage, check } = ctx;
  for (const [id, raw] of scan.raws) {
    const row = rows.get(id);
    if (row && row.owner !== account) continue;
    let version;
    try {
      version = await cachedVersion(ctx.versions, kind, id, scan.entries.get(id), raw);
    } catch (error) {
      issues.holdWork(id, syncFailureOf(error, SYNC_CODES.localWorkUnreadable));
      continue;
    }
    check();
    versions.set(id, version);
    const put = queuedUpload(row, version);
    if (put === null) continue;
    const base = row ?? { id, kind, remote: null, localFingerprint: null };
    await rows.put({ ...base, owner: account, conflict: false, acceptRemote: false, pending: put });
    check();
  }
  const removed = [...rows.all()].filter(
    (row) => row.owner === account && row.kind === kind && row.remote !== null && row.pending === null && !row.conflict && !scan.entries.has(row.id),
  );
  for (const row of removed) {
    // Only an explicit removal from the record this scan read counts.
    if (!scan.exists || storage.getItem(kindOf(kind).key) !== scan.text) break;
    await rows.put({ ...row, pending: { action: 'delete' } });
    check();
  }
}

// ctx: the cycle's (account, storage, check, versions: the cache kept
// between cycles). Answers {scans: by kind, versions: by work id}.
export async function scanLocalWorks(ctx, rows, issues) {
  const scans = {};
  const versions = new Map();
  for (const kind of KIND_NAMES) {
    const scan = scanStore(ctx.storage, kind);
    if (scan.unreadable) {
      issues.holdKind(kind, SYNC_CODES.invalidLocalWorks);
      continue;
    }
    scans[kind] = scan;
    await scanKind({ ctx, rows, issues, versions }, kind, scan);
  }
  for (const id of ctx.versions.keys()) {
    if (!KIND_NAMES.some((kind) => scans[kind]?.entries.has(id))) ctx.versions.delete(id);
  }
  return { scans, versions };
}
