// The studio's cloud account: the page's frozen account record, the e-mail
// code flow, devices and sign-out, and the panel that shows them. Requests
// go through the host's `cloud_request`, which keeps the session and checks
// the snapshots' signatures; the page holds no token, secret or device id.
// The parts live in ./cloud-auth/.
import { createAccount } from './cloud-auth/account.js';
import { createCloudCopy } from './cloud-auth/copy.js';
import { cloudError } from './cloud-auth/errors.js';
import { createResendDeadlines } from './cloud-auth/resend.js';
import { mountPanel } from './cloud-auth/view.js';

export { ACCOUNT_STATUSES } from './cloud-auth/account.js';
export { CLOUD_CODES, failureKey } from './cloud-auth/errors.js';
export { createCloudCopy, cloudError };

const browserOnline = () => globalThis.navigator?.onLine !== false;
const pageReport = (error) => (typeof globalThis.reportError === 'function' ? globalThis.reportError(error) : console.error(error));
const realClock = Object.freeze({
  now: () => Date.now(),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (id) => clearTimeout(id),
});

// {invoke, onSnapshot, t}; tests may also give `online()`, `clock` {now,
// setTimer, clearTimer} and `report(error)`.
export function createCloudAuth({ invoke, onSnapshot, t, online = browserOnline, clock = realClock, report = pageReport } = {}) {
  const account = createAccount({ invoke, onSnapshot, online, report });
  const copy = createCloudCopy(t);
  const deadlines = createResendDeadlines(() => clock.now());
  let unmountView = null;

  function mount(host) {
    unmountView?.();
    const unmount = mountPanel(host, { account, text: copy.text, deadlines, clock });
    const own = () => {
      unmount();
      if (unmountView === own) unmountView = null;
    };
    unmountView = own;
    return own;
  }

  return Object.freeze({
    start: account.start,
    request: account.request,
    sendCode: account.sendCode,
    verifyCode: account.verifyCode,
    listDevices: account.listDevices,
    logout: account.logout,
    mount,
    subscribe: account.subscribe,
    getState: account.getState,
    relocalize: account.relocalize,
    dispose() {
      account.dispose();
      unmountView?.();
    },
  });
}
