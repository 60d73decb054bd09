// The studio's cloud: the account capsule of the info line, its dialog with
// the account panel, the availability hint and the sync line. Nothing goes
// to the cloud unless the host says it has one; with one, the account is
// restored at load, when the browser comes back online and on a click of
// the capsule, and the drawing sync runs beside it, with the user's choice
// for its conflicts under the sync line.
import { createCloudAuth, createCloudCopy } from '../../cloud-auth.js';
import { createCloudSync } from '../../cloud-sync.js';
import { guarded } from '../../lib/host.js';
import { createRestore } from './cloud-account/restore.js';
import { mountConflictChoice } from './cloud-account/conflict-choice.js';
import { createCloudSession } from './cloud-account/session.js';
import { createCloudView } from './cloud-account/view.js';

export { routeCloudInvoke } from './cloud-account/route.js';

const NO_ACCOUNT = Object.freeze({ accountId: null, email: null, status: 'signed-out', minVersion: null });
const browserOnline = () => globalThis.navigator?.onLine !== false;

// deps: doc, win; host, the page's host handle {invoke}, or null in a
// plain browser; t(key, vars) the page's translator; board {syncVault()};
// reloadBoard() after the sync changed the drawn works; fail(error).
// Tests may give online(), createAuth and createSync. The parts live in
// ./cloud-account/: the view, the restore, the session and the routing.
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
  const dialog = doc.getElementById('cloud-dialog');
  const invoke = host ? host.invoke : null;
  const guard = (work) => guarded(fail, work);
  const copy = createCloudCopy(t).text;
  const draw = createCloudView({ doc, text: copy, online });
  const drawChoice = mountConflictChoice({ doc, text: copy, choose: (strategy) => cloud?.resolveConflicts(strategy), fail });

  let checked = false;
  let available = false;
  let cloud = null;
  let disposed = false;

  const render = () => {
    const facts = {
      checked,
      available,
      connection: restorer.connection(),
      account: cloud?.account() ?? NO_ACCOUNT,
      phase: cloud?.phase() ?? 'idle',
      conflicts: cloud?.conflicts() ?? [],
    };
    draw(facts);
    drawChoice(facts);
  };
  const restorer = createRestore({ online, settled: render });
  const restore = () => restorer.restore(cloud?.auth ?? null, available && !disposed);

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
    if (!available) return;
    cloud = createCloudSession({
      invoke,
      t,
      authHost: doc.getElementById('cloud-auth-host'),
      board,
      reloadBoard,
      guard,
      changed: render,
      createAuth,
      createSync,
    });
    cloud.begin();
    // The restore runs on: a slow cloud holds up nothing else of the page.
    restore();
  }

  function dispose() {
    if (disposed) return;
    disposed = true;
    cloud?.dispose();
  }

  doc.getElementById('cloud-account')?.addEventListener('click', () => {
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
      cloud?.auth.relocalize();
      render();
    },
    inkRequest: () => cloud?.inkRequest() ?? null,
  });
}
