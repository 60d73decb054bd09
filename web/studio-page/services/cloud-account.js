// The studio's cloud: the account capsule of the info line, its dialog with
// the account panel, the availability hint and the sync line. Nothing goes
// to the cloud unless the host says it has one; with one, the account is
// restored at load, when the browser comes back online and on a click of
// the capsule, and the drawing sync runs beside it.
import { CLOUD_CODES, createCloudAuth, createCloudCopy } from '../../cloud-auth.js';
import { CLOUD_PATHS } from '../../cloud-auth/paths.js';
import { createCloudSync } from '../../cloud-sync.js';
import { failureOf, isOfflineCode } from '../../lib/failure.js';
import { guarded } from '../../lib/host.js';

const PHASE_TEXT = Object.freeze({
  syncing: 'syncSyncing',
  synced: 'syncSuccess',
  pending: 'syncPending',
  conflict: 'syncConflictHint',
  error: 'syncError',
});
const NO_ACCOUNT = Object.freeze({ accountId: null, email: null, status: 'signed-out', minVersion: null });

// The daily claim has a command of its own, which builds the request on the
// host side; every other request passes as it is.
export function routeCloudInvoke(invoke) {
  return (name, args) => {
    const request = args?.request;
    if (name === 'cloud_request' && request?.method === 'POST' && request.path === CLOUD_PATHS.dailyClaim && request.session === 'required') {
      return invoke('cloud_claim_daily', { expectedAccountId: request.expectedAccountId, requestId: request.body?.requestId });
    }
    return invoke(name, args);
  };
}

const browserOnline = () => globalThis.navigator?.onLine !== false;

// deps: doc, win; host, the page's host handle {invoke}, or null in a
// plain browser; t(key, vars) the page's translator; board {syncVault()};
// reloadBoard() after the sync changed the drawn works; fail(error).
// Tests may give online(), createAuth and createSync.
export function mountCloudAccount({
  doc,
  win,
  host,
  t,
  board,
  reloadBoard = () => {},
  fail = () => {},
  online = browserOnline,
  createAuth = createCloudAuth,
  createSync = createCloudSync,
}) {
  const capsule = doc.getElementById('cloud-account');
  const dialog = doc.getElementById('cloud-dialog');
  const authHost = doc.getElementById('cloud-auth-host');
  const hint = doc.getElementById('cloud-hint');
  const syncLine = doc.getElementById('cloud-sync');
  const { text } = createCloudCopy(t);
  const invoke = host ? host.invoke : null;
  const guard = (work) => guarded(fail, work);

  let checked = false;
  let available = false;
  let auth = null;
  let sync = null;
  let account = NO_ACCOUNT;
  let phase = 'idle';
  let restored = false;
  let starting = null;
  let connection = 'ok'; // or "offline" / "error" after a failed restore
  let disposed = false;

  function render() {
    const offline = !online() || connection === 'offline';
    if (capsule) {
      capsule.hidden = !checked;
      capsule.textContent = text(!available ? 'cloudLocal' : offline ? 'syncOffline' : 'cloudTitle');
      const state = account.status === 'upgrade' ? 'upgrade_required' : account.status;
      capsule.dataset.state = !available ? 'idle' : offline ? 'offline' : state;
    }
    if (hint) {
      let key = null;
      if (!available) key = checked ? 'cloudLocalHint' : null;
      else if (offline) key = 'syncOfflineHint';
      else if (connection === 'error' && account.accountId === null) key = 'cloudFailed';
      hint.textContent = key ? text(key) : '';
      hint.hidden = key === null;
    }
    if (syncLine) {
      syncLine.hidden = !available || account.accountId === null || phase === 'idle' || phase === 'offline';
      syncLine.textContent = text(PHASE_TEXT[phase] ?? 'syncIdle');
      syncLine.dataset.state = phase;
    }
  }

  function restore() {
    if (!available || !auth || disposed || !online() || restored || starting) return starting ?? Promise.resolve();
    starting = auth.start().then(
      () => {
        restored = true;
        connection = 'ok';
      },
      (error) => {
        const { code } = failureOf(error);
        // A signed-out device signs in by e-mail; there is nothing to restore.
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
      render();
    });
    return starting;
  }

  function accountChanged(next) {
    const changed = next.accountId !== account.accountId;
    account = next;
    render();
    if (!changed) return;
    // A new account is published inside its sign-in, while requests are
    // still refused: with an account set, start() hands back the running
    // sign-in (or nothing), and the board re-reads its vault after it.
    const signedIn = next.accountId !== null ? auth.start().catch(() => {}) : Promise.resolve();
    signedIn.then(() => guard(() => board?.syncVault()));
  }

  function startCloud() {
    const cloudInvoke = routeCloudInvoke(invoke);
    // The sync's `studio_sync` tells the other windows; this one reloads
    // its own board, whatever the host answered.
    const syncInvoke = (name, args) => {
      if (name !== 'studio_sync') return cloudInvoke(name, args);
      return Promise.resolve()
        .then(() => invoke(name, args))
        .finally(() => guard(reloadBoard));
    };
    auth = createAuth({ invoke: cloudInvoke, onSnapshot: null, t });
    if (authHost) auth.mount(authHost);
    auth.subscribe(accountChanged);
    sync = createSync({
      invoke: syncInvoke,
      auth,
      onStatus(status) {
        phase = typeof status?.phase === 'string' ? status.phase : 'idle';
        render();
      },
      t,
    });
    sync.start();
    restore();
  }

  async function check() {
    let answer = false;
    if (typeof invoke === 'function') {
      try {
        answer = (await invoke('cloud_available', {})) === true;
      } catch {
        answer = false;
      }
    }
    if (disposed || checked) return;
    checked = true;
    available = answer;
    render();
    // The restore runs on: a slow cloud holds up nothing else of the page.
    if (available) startCloud();
  }

  function dispose() {
    if (disposed) return;
    disposed = true;
    sync?.dispose();
    auth?.dispose();
  }

  capsule?.addEventListener('click', () => {
    if (dialog && !dialog.open) dialog.showModal?.();
    restore();
  });
  doc.getElementById('cloud-dialog-close')?.addEventListener('click', () => dialog?.close?.());
  win?.addEventListener('online', () => {
    render();
    restore();
  });
  win?.addEventListener('offline', render);
  win?.addEventListener('pagehide', dispose);
  render();

  return Object.freeze({
    check,
    restore,
    dispose,
    relocalize() {
      auth?.relocalize();
      render();
    },
    // The board's cloud request function: bound to the account signed in
    // now, refused once another one is; null while signed out.
    inkRequest() {
      const bound = auth?.getState().accountId ?? null;
      if (bound === null) return null;
      return (method, path, options) =>
        auth.getState().accountId === bound
          ? auth.request(method, path, options)
          : Promise.reject(Object.freeze({ code: CLOUD_CODES.stale, message: CLOUD_CODES.stale }));
    },
  });
}
