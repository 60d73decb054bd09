// The studio's cloud once the host said it has one: the account panel in
// the dialog, the drawing sync beside it, and the account, sync phase and
// works in conflict they report. A new account re-reads the board's vault.
import { CLOUD_CODES } from '../../../cloud-auth.js';
import { routeCloudInvoke, syncInvoke } from './route.js';

const NO_ACCOUNT = Object.freeze({ accountId: null, email: null, status: 'signed-out', minVersion: null });

// deps: invoke, t, authHost (the dialog's panel node or null), board,
// reloadBoard, guard(work), changed() after the account or phase changed,
// createAuth, createSync. The account is made at once; begin() mounts its
// panel and starts the sync.
export function createCloudSession({ invoke, t, authHost, board, reloadBoard, guard, changed, createAuth, createSync }) {
  let account = NO_ACCOUNT;
  let phase = 'idle';
  // The works the sync last reported in conflict.
  let conflicts = [];
  let sync = null;
  const auth = createAuth({ invoke: routeCloudInvoke(invoke), onSnapshot: null, t });

  function accountChanged(next) {
    const fresh = next.accountId !== account.accountId;
    account = next;
    changed();
    if (!fresh) return;
    // A new account is published inside its sign-in, while requests are
    // still refused: with an account set, start() hands back the running
    // sign-in (or nothing), and the board re-reads its vault after it.
    const signedIn = next.accountId !== null ? auth.start().catch(() => {}) : Promise.resolve();
    signedIn.then(() => guard(() => board?.syncVault()));
  }

  function begin() {
    if (authHost) auth.mount(authHost);
    auth.subscribe(accountChanged);
    sync = createSync({
      invoke: syncInvoke(invoke, () => guard(reloadBoard)),
      auth,
      onStatus(status) {
        phase = typeof status?.phase === 'string' ? status.phase : 'idle';
        conflicts = Array.isArray(status?.conflicts) ? status.conflicts.filter((id) => typeof id === 'string' && id !== '') : [];
        changed();
      },
      t,
    });
    sync.start();
  }

  return {
    auth,
    begin,
    account: () => account,
    phase: () => phase,
    conflicts: () => conflicts,
    // The user's choice for every work in conflict now, one after another;
    // each runs a sync, whose status says what is left.
    async resolveConflicts(strategy) {
      for (const id of [...conflicts]) await sync?.resolveConflict(id, strategy);
    },
    dispose() {
      sync?.dispose();
      auth.dispose();
    },
    // The board's cloud request function: bound to the account signed in
    // now, refused once another one is; null while signed out.
    inkRequest() {
      const bound = auth.getState().accountId ?? null;
      if (bound === null) return null;
      return (method, path, options) =>
        auth.getState().accountId === bound
          ? auth.request(method, path, options)
          : Promise.reject(Object.freeze({ code: CLOUD_CODES.stale, message: CLOUD_CODES.stale }));
    },
  };
}
