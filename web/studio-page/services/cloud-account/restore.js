// Restoring the account: at load, when the browser comes back online and
// on a click of the capsule, one attempt at a time and none once restored.
// A signed-out device counts as restored (it signs in by e-mail); a busy
// account is left alone; any other failure marks the connection offline
// or failed until the next attempt succeeds.
import { CLOUD_CODES } from '../../../cloud-auth.js';
import { failureOf, isOfflineCode } from '../../../lib/failure.js';

// online() the browser's word; settled() after each attempt.
export function createRestore({ online, settled }) {
  let restored = false;
  let starting = null;
  let connection = 'ok'; // or "offline" / "error" after a failed restore

  // auth: the account, or null before the cloud is up; live: whether the
  // cloud is available and not disposed.
  function restore(auth, live) {
    if (!live || !auth || !online() || restored || starting) return starting ?? Promise.resolve();
    starting = auth.start().then(
      () => {
        restored = true;
        connection = 'ok';
      },
      (error) => {
        const { code } = failureOf(error);
        if (code === 'cloud_signed_out') {
          restored = true;
          connection = 'ok';
        } else if (code !== CLOUD_CODES.busy) {
          connection = isOfflineCode(code) ? 'offline' : 'error';
        }
      },
    );
    starting = starting.finally(() => {
      starting = null;
      settled();
    });
    return starting;
  }

  return { restore, connection: () => connection };
}
