// The page's idea of the cloud account: a frozen record replaced whole on
// every change, the session epoch that throws away replies sent under an
// earlier account, and the one-at-a-time guard of sign-ins and sign-outs.
// Every request goes through `cloud_request`; the host holds the session.
// The parts live in ./account/: the record, the session epoch, the
// snapshots and the one request.
import { isRecord } from '../lib/record.js';
import { createAccountRecord, EXPIRED, SIGNED_OUT } from './account/record.js';
import { createSender } from './account/send.js';
import { createSessionEpoch, refuse } from './account/session.js';
import { createSnapshots } from './account/snapshots.js';
import { CLOUD_CODES, thrown, upgradeFailure } from './errors.js';
import { CLOUD_PATHS } from './paths.js';

export { accountState } from './account/record.js';

export const ACCOUNT_STATUSES = Object.freeze(['signed-out', 'active', 'challenge', 'banned', 'expired', 'upgrade']);
// What a caller of `request` may set; the session fields are ours.
const REQUEST_OPTIONS = ['body', 'contentType', 'workMetadata', 'ifMatch'];
const OTP = /^[0-9]{6}$/;

function pickOptions(options) {
  const out = {};
  for (const key of REQUEST_OPTIONS) if (isRecord(options) && options[key] !== undefined) out[key] = options[key];
  return out;
}

// deps: invoke(name, args); onSnapshot(snapshot); online() → false when the
// browser says it is offline; report(error) for listener failures.
export function createAccount({ invoke, onSnapshot, online, report }) {
  const record = createAccountRecord(report);
  const session = createSessionEpoch();
  const snapshots = createSnapshots({ record, onSnapshot, report });
  const send = createSender({ invoke, online, record, session, snapshots });
  const state = () => record.get();

  function start() {
    if (session.transition()) return session.transition();
    if (state().accountId !== null) return Promise.resolve(state());
    return session.exclusive(async (own) => {
      try {
        return snapshots.adopt(await send('GET', CLOUD_PATHS.state, { session: 'required' }, own));
      } catch (error) {
        // Only a device that never had a session gets a new anonymous
        // account; an ended session has to be signed in again by e-mail.
        if (error.code === 'no_session' && state().status !== 'expired') {
          return snapshots.adopt(await send('POST', CLOUD_PATHS.anonymous, { session: 'none', body: {} }, own));
        }
        if (error.code === 'unauthorized' && session.current(own)) record.publish(EXPIRED);
        throw error;
      }
    });
  }

  async function request(method, path, options = {}) {
    const { accountId, status, minVersion } = state();
    if (accountId === null || session.transition() || session.disposed()) throw refuse(CLOUD_CODES.noActiveSession);
    if (status === 'upgrade') throw thrown(upgradeFailure(minVersion));
    const sent = { ...pickOptions(options), session: 'required', expectedAccountId: accountId };
    const reply = await send(method, path, sent, session.now());
    snapshots.offer(reply.data);
    return reply.data;
  }

  function emailStep(path, email, code, mode) {
    const bind = mode === 'bind';
    const { accountId, status, minVersion } = state();
    if (status === 'upgrade') return Promise.reject(thrown(upgradeFailure(minVersion)));
    if (bind && (accountId === null || state().email !== null)) return Promise.reject(refuse(CLOUD_CODES.noAnonymousSession));
    if (code !== undefined && (typeof code !== 'string' || !OTP.test(code))) return Promise.reject(refuse(CLOUD_CODES.invalidOtp));
    return session.exclusive(async (own) => {
      const body = { email: String(email ?? '').trim() };
      if (code !== undefined) body.code = code;
      const options = bind ? { session: 'required', expectedAccountId: accountId, body } : { session: 'none', body };
      const reply = await send('POST', path, options, own);
      return code === undefined ? undefined : snapshots.adopt(reply);
    });
  }

  const sendCode = (email, mode = 'login') => emailStep(CLOUD_PATHS.emailSend, email, undefined, mode);
  const verifyCode = (email, code, mode = 'login') => emailStep(CLOUD_PATHS.emailVerify, email, code, mode);

  function logout() {
    return session.exclusive(async (own) => {
      if (state().accountId !== null) {
        await send('POST', CLOUD_PATHS.logout, { session: 'required', expectedAccountId: state().accountId }, own);
      }
      if (!session.disposed()) {
        snapshots.forget();
        record.publish(SIGNED_OUT);
      }
      return state();
    });
  }

  async function listDevices() {
    const data = await request('GET', CLOUD_PATHS.devices);
    const list = Array.isArray(data) ? data : Array.isArray(data?.devices) ? data.devices : null;
    if (!list) throw refuse(CLOUD_CODES.invalidResponse);
    return list.filter(isRecord);
  }

  return {
    start,
    request,
    sendCode,
    verifyCode,
    listDevices,
    logout,
    subscribe: record.subscribe,
    getState: state,
    relocalize: () => record.publish(state()),
    dispose: session.dispose,
    disposed: session.disposed,
  };
}
