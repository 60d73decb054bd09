// The page's idea of the cloud account: a frozen record replaced whole on
// every change, the session epoch that throws away replies sent under an
// earlier account, and the one-at-a-time guard of sign-ins and sign-outs.
// Every request goes through `cloud_request`; the host holds the session.
import { isRecord } from '../lib/record.js';
import { CLOUD_CODES, cloudError, failure, thrown, upgradeFailure } from './errors.js';
import { CLOUD_PATHS } from './paths.js';

export const ACCOUNT_STATUSES = Object.freeze(['signed-out', 'active', 'challenge', 'banned', 'expired', 'upgrade']);
const SNAPSHOT_STATUSES = new Set(['active', 'challenge', 'banned']);
const CHALLENGE_CODES = new Set(['challenge', 'challenge_required', 'account_challenge']);
const BANNED_CODES = new Set(['banned', 'account_banned']);
const SESSION_CODES = new Set(['session_expired', 'session_revoked', 'invalid_session', 'unauthorized', 'no_session']);
// What a caller of `request` may set; the session fields are ours.
const REQUEST_OPTIONS = ['body', 'contentType', 'workMetadata', 'ifMatch'];
const OTP = /^[0-9]{6}$/;

const refuse = (code) => thrown(failure(code));

export const accountState = (accountId, email, status, minVersion = null) => Object.freeze({ accountId, email, status, minVersion });
const SIGNED_OUT = accountState(null, null, 'signed-out');
const EXPIRED = accountState(null, null, 'expired');

// The signed snapshot a reply carries: its `snapshot`, or the data itself
// when that has a payload.
function snapshotOf(data) {
  if (isRecord(data?.snapshot)) return data.snapshot;
  return isRecord(data) && isRecord(data.payload) ? data : null;
}

function replyFailure(reply) {
  const base = cloudError(reply.data ?? {});
  const out = { ...base, status: reply.status };
  if (out.retryAfter === undefined && typeof reply.retryAfter === 'number') out.retryAfter = reply.retryAfter;
  if (out.minVersion === undefined && typeof reply.minVersion === 'string') out.minVersion = reply.minVersion;
  return Object.freeze(out);
}

function pickOptions(options) {
  const out = {};
  for (const key of REQUEST_OPTIONS) if (isRecord(options) && options[key] !== undefined) out[key] = options[key];
  return out;
}

// deps: invoke(name, args); onSnapshot(snapshot); online() → false when the
// browser says it is offline; report(error) for listener failures.
export function createAccount({ invoke, onSnapshot, online, report }) {
  let state = SIGNED_OUT;
  let epoch = 0;
  let transition = null;
  let disposed = false;
  let revision = -1;
  const listeners = new Set();

  function tell(listener) {
    try {
      listener(state);
    } catch (error) {
      report(error);
    }
  }

  function publish(next) {
    state = next;
    for (const listener of [...listeners]) tell(listener);
  }

  function observe(error) {
    const { status, code } = error;
    if (status === 426 || code === CLOUD_CODES.upgradeRequired) {
      publish(accountState(state.accountId, state.email, 'upgrade', error.minVersion ?? null));
    } else if (CHALLENGE_CODES.has(code)) {
      publish(accountState(state.accountId, state.email, 'challenge', state.minVersion));
    } else if (BANNED_CODES.has(code)) {
      publish(accountState(state.accountId, state.email, 'banned', state.minVersion));
    } else if (SESSION_CODES.has(code) && state.accountId !== null) {
      epoch += 1;
      revision = -1;
      publish(EXPIRED);
    }
  }

  async function send(method, path, options, sentEpoch) {
    let reply;
    try {
      if (!online()) throw refuse(CLOUD_CODES.offline);
      try {
        reply = await invoke('cloud_request', { request: { method, path, ...options } });
      } catch (error) {
        throw cloudError(error);
      }
      if (!isRecord(reply) || !Number.isInteger(reply.status)) throw refuse(CLOUD_CODES.invalidResponse);
      if (reply.status < 200 || reply.status > 299) throw replyFailure(reply);
    } catch (error) {
      const normal = cloudError(error);
      if (!disposed && sentEpoch === epoch) observe(normal);
      throw thrown(normal);
    }
    if (disposed || sentEpoch !== epoch) throw refuse(CLOUD_CODES.stale);
    return reply;
  }

  function acceptSnapshot(value, riskStatus) {
    const payload = value?.payload;
    if (!isRecord(payload) || payload.v !== 2 || state.accountId === null || payload.accountId !== state.accountId) return;
    if (!Number.isSafeInteger(payload.revision) || payload.revision < revision) return;
    const newer = payload.revision > revision;
    revision = payload.revision;
    const status = payload.status ?? riskStatus;
    if (SNAPSHOT_STATUSES.has(status) && state.status !== 'upgrade' && status !== state.status) {
      publish(accountState(state.accountId, state.email, status, state.minVersion));
    }
    if (newer && typeof onSnapshot === 'function') {
      try {
        onSnapshot(value);
      } catch (error) {
        report(error);
      }
    }
  }

  function offer(data) {
    const snapshot = snapshotOf(data);
    if (snapshot) acceptSnapshot(snapshot, data.riskStatus);
  }

  function adopt(reply) {
    const data = reply?.data;
    const snapshot = snapshotOf(data);
    const payload = snapshot?.payload;
    const account = typeof data?.accountId === 'string' ? data.accountId : payload?.accountId;
    const valid =
      isRecord(payload) &&
      typeof account === 'string' &&
      account !== '' &&
      payload.accountId === account &&
      payload.v === 2 &&
      Number.isSafeInteger(payload.revision) &&
      SNAPSHOT_STATUSES.has(payload.status);
    if (!valid) throw refuse(CLOUD_CODES.invalidResponse);
    if (account !== state.accountId) revision = -1;
    publish(accountState(account, typeof data.email === 'string' && data.email !== '' ? data.email : null, payload.status));
    acceptSnapshot(snapshot, data.riskStatus);
    return state;
  }

  // At most one sign-in, sign-out or code request at a time; starting one
  // raises the epoch, so replies to anything sent before are discarded.
  function exclusive(work) {
    if (disposed) return Promise.reject(refuse(CLOUD_CODES.stale));
    if (transition) return Promise.reject(refuse(CLOUD_CODES.busy));
    epoch += 1;
    const own = epoch;
    const run = Promise.resolve().then(() => work(own));
    transition = run;
    const clear = () => {
      if (transition === run) transition = null;
    };
    run.then(clear, clear);
    return run;
  }

  function start() {
    if (transition) return transition;
    if (state.accountId !== null) return Promise.resolve(state);
    return exclusive(async (own) => {
      try {
        return adopt(await send('GET', CLOUD_PATHS.state, { session: 'required' }, own));
      } catch (error) {
        // Only a device that never had a session gets a new anonymous
        // account; an ended session has to be signed in again by e-mail.
        if (error.code === 'no_session' && state.status !== 'expired') {
          return adopt(await send('POST', CLOUD_PATHS.anonymous, { session: 'none', body: {} }, own));
        }
        if (error.code === 'unauthorized' && !disposed && own === epoch) publish(EXPIRED);
        throw error;
      }
    });
  }

  async function request(method, path, options = {}) {
    if (state.accountId === null || transition || disposed) throw refuse(CLOUD_CODES.noActiveSession);
    if (state.status === 'upgrade') throw thrown(upgradeFailure(state.minVersion));
    const sent = { ...pickOptions(options), session: 'required', expectedAccountId: state.accountId };
    const reply = await send(method, path, sent, epoch);
    offer(reply.data);
    return reply.data;
  }

  function emailStep(path, email, code, mode) {
    const bind = mode === 'bind';
    if (state.status === 'upgrade') return Promise.reject(thrown(upgradeFailure(state.minVersion)));
    if (bind && (state.accountId === null || state.email !== null)) return Promise.reject(refuse(CLOUD_CODES.noAnonymousSession));
    if (code !== undefined && (typeof code !== 'string' || !OTP.test(code))) return Promise.reject(refuse(CLOUD_CODES.invalidOtp));
    const account = state.accountId;
    return exclusive(async (own) => {
      const body = { email: String(email ?? '').trim() };
      if (code !== undefined) body.code = code;
      const options = bind ? { session: 'required', expectedAccountId: account, body } : { session: 'none', body };
      const reply = await send('POST', path, options, own);
      return code === undefined ? undefined : adopt(reply);
    });
  }

  const sendCode = (email, mode = 'login') => emailStep(CLOUD_PATHS.emailSend, email, undefined, mode);
  const verifyCode = (email, code, mode = 'login') => emailStep(CLOUD_PATHS.emailVerify, email, code, mode);

  function logout() {
    return exclusive(async (own) => {
      if (state.accountId !== null) {
        await send('POST', CLOUD_PATHS.logout, { session: 'required', expectedAccountId: state.accountId }, own);
      }
      if (!disposed) {
        revision = -1;
        publish(SIGNED_OUT);
      }
      return state;
    });
  }

  async function listDevices() {
    const data = await request('GET', CLOUD_PATHS.devices);
    const list = Array.isArray(data) ? data : Array.isArray(data?.devices) ? data.devices : null;
    if (!list) throw refuse(CLOUD_CODES.invalidResponse);
    return list.filter(isRecord);
  }

  function subscribe(listener) {
    listeners.add(listener);
    tell(listener);
    return () => listeners.delete(listener);
  }

  return {
    start,
    request,
    sendCode,
    verifyCode,
    listDevices,
    logout,
    subscribe,
    getState: () => state,
    relocalize: () => publish(state),
    dispose() {
      disposed = true;
      epoch += 1;
    },
    disposed: () => disposed,
  };
}
