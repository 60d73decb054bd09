// A cycle's visit of one work, after the cloud's list has been read: send
// the pending upload or removal, bring a newer remote work here, remove a
// work the cloud deleted, or leave a two-sided change as a conflict.
import { workPath } from '../../cloud-auth/paths.js';
import { SYNC_CODES, syncFailure } from '../codes.js';
import { downloadWork, MAX_WORK_BYTES } from '../download.js';
import { kindOf } from '../kinds.js';
import { compareAndWrite, scanStore } from '../local-stores.js';
import { isLive, matchesUpload, packWorkPng, remoteVersion, sameRemote, workMetadata } from '../work-version.js';
import { settled } from './rows.js';

// What a first upload sends as If-Match: the word none in double quotes.
const NO_ETAG = '"none"';

// ctx: the cycle's; rows, issues: its parts; scans and versions: the local
// scan's; remotes: the cloud's works by id. Answers {visit(id)}.
export function createVisitor({ ctx, rows, issues, scans, versions, remotes }) {
  const { account, auth, storage, check } = ctx;

  const studioSync = async (kind) => {
    try {
      await ctx.invoke('studio_sync', { topic: kindOf(kind).topic, place: null, preview: null });
    } catch {
      // The windows re-read their stores on their next change as well.
    }
  };

  async function visitDelete(row, remote, captured) {
    const overwrite = row.pending.overwriteConflict === true;
    if (captured !== null || (isLive(remote) && !overwrite && !sameRemote(remote, row.remote))) return rows.markConflict(row);
    if (isLive(remote)) {
      const now = scanStore(storage, row.kind);
      if (now.unreadable || !now.exists || now.entries.has(row.id)) throw syncFailure(SYNC_CODES.localWorkChanged);
      const etag = overwrite ? remote.etag : row.remote?.etag;
      try {
        await auth.request('DELETE', workPath(row.id), etag ? { ifMatch: etag } : {});
      } catch (error) {
        if (error?.status === 412) return rows.markConflict(row);
        if (error?.status !== 404) throw error;
      }
      check();
    }
    return rows.put(settled(row, null, null));
  }

  async function visitPut(row, remote, captured) {
    const { pending, kind } = row;
    const agreed = isLive(remote) && sameRemote(remote, row.remote) && pending.fingerprint === row.localFingerprint;
    if (matchesUpload(remote, kind, pending) || agreed) {
      if (captured === null) return rows.markConflict(row);
      return rows.put(settled(row, remote, pending.fingerprint));
    }
    const overwrite = pending.overwriteConflict === true;
    if (!overwrite) {
      if (isLive(remote) && !sameRemote(remote, row.remote)) return rows.markConflict(row);
      if (!isLive(remote) && (row.remote !== null || remote?.deleted === true)) return rows.markConflict(row);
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
      if (error?.status === 412) return rows.markConflict(row);
      throw error;
    }
    check();
    let answer = null;
    try {
      answer = remoteVersion(data?.work);
    } catch {
      answer = null;
    }
    if (answer !== null && answer.id === row.id && matchesUpload(answer, kind, pending)) return rows.put(settled(row, answer, pending.fingerprint));
    // The next cycle finds the upload in the list and settles it.
    ctx.markUnsettled();
    return undefined;
  }

  function fetchRemote(id, row, remote, kind, captured) {
    let current = row;
    const fresh = { id, kind, owner: account, remote: null, localFingerprint: null, pending: null, conflict: false, acceptRemote: false };
    return downloadWork(
      {
        auth,
        storage,
        check,
        decodeImage: ctx.decodeImage,
        ensureRow: async () => {
          if (current === null) await rows.put((current = fresh));
        },
        settle: (agreed, fingerprint) => rows.put(settled(current, agreed, fingerprint)),
        studioSync,
      },
      kind,
      remote,
      captured,
      scans[kind].raws.get(id) ?? null,
    );
  }

  async function visit(id) {
    const row = rows.get(id) ?? null;
    const remote = remotes.get(id) ?? null;
    const kind = row?.kind ?? remote.kind;
    if (row !== null && row.owner !== account) {
      if (isLive(remote)) issues.add({ id, code: SYNC_CODES.ownedByOtherAccount });
      return undefined;
    }
    if (issues.held(kind, id)) return undefined;
    const captured = scans[kind].entries.get(id) ?? null;
    // A conflict waits for the user (or a new local edit): nothing of it is
    // sent, fetched or removed.
    if (row?.conflict) return undefined;
    if (row?.pending?.action === 'delete') return visitDelete(row, remote, captured);
    if (row?.pending?.action === 'put') return visitPut(row, remote, captured);
    if (isLive(remote) && (row === null || !sameRemote(remote, row.remote) || captured === null)) {
      if (row?.remote && remote.updatedAt < row.remote.updatedAt) {
        issues.add({ id, code: SYNC_CODES.staleRemoteWork });
        return undefined;
      }
      return fetchRemote(id, row, remote, kind, captured);
    }
    if (!isLive(remote) && captured !== null && row !== null && ((remote?.deleted === true && row.remote !== null) || row.acceptRemote)) {
      if (!row.acceptRemote && versions.get(id)?.fingerprint !== row.localFingerprint) return rows.markConflict(row);
      compareAndWrite(storage, kind, id, captured, null);
      await rows.put(settled(row, null, null));
      return studioSync(kind);
    }
    if (!isLive(remote) && captured === null && row?.acceptRemote) return rows.put(settled(row, null, null));
    return undefined;
  }

  return { visit };
}
