// One sync cycle for one account: capture local edits, list the cloud's
// works, then send, fetch or settle each work in turn. Every step after an
// await checks that the cycle still belongs to the running module and the
// same account (ctx.check throws "stale_cloud_session" otherwise). The
// parts live in ./cycle/: the journal's rows, the issues, the local scan
// and the visit of each work.
import { CLOUD_PATHS } from '../cloud-auth/paths.js';
import { syncFailureOf, isOfflineCode, SYNC_CODES, syncFailure } from './codes.js';
import { createCycleIssues } from './cycle/issues.js';
import { loadCycleRows } from './cycle/rows.js';
import { scanLocalWorks } from './cycle/local-scan.js';
import { createVisitor } from './cycle/visit.js';
import { remoteVersion } from './work-version.js';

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

// ctx: {account, auth, invoke, storage, db, online, check, decodeImage,
// versions (the local versions kept between cycles), markUnsettled,
// rerunMarked, onSyncing}. Answers the report: {phase, pending, conflicts,
// issues}.
export async function runCycle(ctx) {
  const { account, auth, check } = ctx;
  const rows = await loadCycleRows(ctx.db, account);
  check();
  const issues = createCycleIssues();
  const report = () => rows.report({ online: ctx.online(), offlineIssue: issues.offline(), issues: issues.list(), rerunMarked: ctx.rerunMarked });

  const { scans, versions } = await scanLocalWorks(ctx, rows, issues);

  if (!ctx.online()) return { ...report(), phase: 'offline' };
  if (auth.getState()?.status !== 'active') return { ...report(), phase: 'idle' };

  ctx.onSyncing(report());
  const remotes = readWorksList(await auth.request('GET', CLOUD_PATHS.works));
  check();

  const { visit } = createVisitor({ ctx, rows, issues, scans, versions, remotes });
  const ids = [...new Set([...rows.ids(), ...remotes.keys()])].sort();
  for (const id of ids) {
    if (!ctx.online() || auth.getState()?.status !== 'active') break;
    check();
    try {
      await visit(id);
      check();
    } catch (error) {
      if (isStale(error)) throw error;
      const failure = syncFailureOf(error, SYNC_CODES.workSyncFailed);
      issues.add({ id, ...failure });
      if (stopsVisiting(failure)) break;
    }
  }
  return report();
}
