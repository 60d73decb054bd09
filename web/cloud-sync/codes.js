// The failure codes of drawing sync and the ones that mean "offline".
import { failureOf } from '../lib/failure.js';
import { deepFreeze } from '../lib/freeze.js';

export const SYNC_CODES = deepFreeze({
  invalidLocalWorks: 'invalid_local_works',
  localWorkChanged: 'local_work_changed',
  localWorkLimit: 'local_work_limit',
  invalidRemoteWorks: 'invalid_remote_works',
  invalidCloudImage: 'invalid_cloud_image',
  localImageLimit: 'local_image_limit',
  cloudHashMismatch: 'cloud_hash_mismatch',
  cloudWorkTooLarge: 'cloud_work_too_large',
  ownedByOtherAccount: 'local_work_owned_by_other_account',
  staleRemoteWork: 'stale_remote_work',
  staleCloudSession: 'stale_cloud_session',
  workSyncFailed: 'work_sync_failed',
  localWorkUnreadable: 'local_work_unreadable',
  syncFailed: 'sync_failed',
  invalidWorkId: 'invalid_work_id',
  invalidConflictStrategy: 'invalid_conflict_strategy',
  notSignedIn: 'not_signed_in',
});

export { isOfflineCode } from '../lib/failure.js';

// A failure as the page passes it on: a plain record, never an exception type.
export function syncFailure(code, status) {
  return Object.freeze(Number.isInteger(status) ? { code, status } : { code });
}

// The code and status of whatever a failure carries, as the pages' one
// failure layer reads it, `fallback` when it carries no code: the sync's
// issues keep these two and nothing more.
export function syncFailureOf(error, fallback) {
  const { code, status } = failureOf(error, fallback);
  return syncFailure(code, status);
}
