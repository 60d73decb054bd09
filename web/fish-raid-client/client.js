// The raid service client of one window: heartbeats on a timer, and the
// calls of the raid tab. Every call answers a plain object and never
// throws. At most one heartbeat other than the closing one is in flight; a
// heartbeat asked for meanwhile answers the last state without a request.
// Once stopped, late replies reach no handler.
import { readId, readName, readRows } from './fields.js';
import { REQUEST_TIMEOUT_MS, requestJson } from './request.js';
import { MAX_ROWS, readFriend, readStartedRaid, readSyncState } from './sync-state.js';

export const HEARTBEAT_MS = 15000;

const OFFLINE = Object.freeze({ catOnline: false, catProfile: null });

const noop = () => {};

// The caller's callbacks, each kept from throwing into the client.
function safely(work, fallback) {
  try {
    return work();
  } catch {
    return fallback;
  }
}

function readIdentity(getIdentity) {
  const identity = safely(() => (typeof getIdentity === 'function' ? getIdentity() : null), null);
  if (identity === null || typeof identity !== 'object') return null;
  const userId = readId(identity.userId);
  if (userId === null) return null;
  return { userId, code: typeof identity.code === 'string' ? identity.code : '', displayName: readName(identity.displayName) };
}

async function catStatus(getCatStatus) {
  if (typeof getCatStatus !== 'function') return OFFLINE;
  try {
    const status = await getCatStatus();
    if (status === null || typeof status !== 'object' || status.catOnline !== true) return OFFLINE;
    const profile = status.catProfile;
    return { catOnline: true, catProfile: profile !== null && typeof profile === 'object' ? profile : null };
  } catch {
    return OFFLINE;
  }
}

const tankFishList = (getTankFish) => {
  const list = safely(() => (typeof getTankFish === 'function' ? getTankFish() : []), []);
  return Array.isArray(list) ? list.slice(0, MAX_ROWS) : [];
};

const NO_IDENTITY = Object.freeze({ ok: false, error: 'no_identity' });

export function createFishRaidClient({
  apiBase = '',
  getIdentity,
  getCatStatus,
  getTankFish,
  onSync = noop,
  onNotices = noop,
  fetchImpl = typeof globalThis.fetch === 'function' ? globalThis.fetch.bind(globalThis) : null,
  intervalMs = HEARTBEAT_MS,
  setTimer = setTimeout,
  clearTimer = clearTimeout,
  timeoutMs = REQUEST_TIMEOUT_MS,
} = {}) {
  const base = typeof apiBase === 'string' ? apiBase.replace(/\/+$/, '') : '';
  let lastState = null;
  let inFlight = false;
  let timer = null;
  let stopped = false;

  const send = (path, { method = 'POST', body, keepalive = false } = {}) =>
    requestJson({ fetchImpl, base, path, method, body, keepalive, timeoutMs, setTimer, clearTimer });

  function deliver(state) {
    if (stopped) return;
    lastState = state;
    safely(() => onSync(state));
    if (state.notices.length > 0) safely(() => onNotices(state.notices));
  }

  async function heartbeat({ closing = false } = {}) {
    const identity = readIdentity(getIdentity);
    if (identity === null) return null;
    // Without a service the cat and the fish need not be looked up.
    if (typeof fetchImpl !== 'function') return { ok: false, error: 'no_fetch' };
    if (base === '') return { ok: false, error: 'network' };
    if (inFlight && !closing) return lastState;
    if (!closing) inFlight = true;
    try {
      const status = closing ? OFFLINE : await catStatus(getCatStatus);
      const body = {
        userId: identity.userId,
        code: identity.code,
        displayName: identity.displayName,
        catOnline: status.catOnline,
        catProfile: status.catProfile,
        tankFish: closing ? null : tankFishList(getTankFish),
        closing,
      };
      // The closing heartbeat may be sent while the page goes away.
      const reply = await send('/api/raid/heartbeat', { body, keepalive: closing });
      if (!reply.ok) return reply;
      const state = { ok: true, ...readSyncState(reply) };
      if (!closing) deliver(state);
      return state;
    } finally {
      if (!closing) inFlight = false;
    }
  }

  function schedule() {
    timer = setTimer(() => {
      timer = null;
      heartbeat();
      schedule();
    }, intervalMs);
  }

  function start() {
    if (timer !== null) return;
    stopped = false;
    heartbeat();
    schedule();
  }

  function stop({ notifyClosing = true } = {}) {
    if (timer !== null) clearTimer(timer);
    timer = null;
    stopped = true;
    return notifyClosing ? heartbeat({ closing: true }) : Promise.resolve(null);
  }

  // A call of the raid tab for the current identity; `build` makes the
  // request from it and `read` the answer from an ok reply.
  async function call(build, read) {
    const identity = readIdentity(getIdentity);
    if (identity === null) return { ...NO_IDENTITY };
    const reply = await send(...build(identity));
    return reply.ok ? { ok: true, ...read(reply) } : { ok: false, error: reply.error };
  }

  const bindFriend = (code) =>
    call(
      (me) => [
        '/api/raid/friends/bind',
        {
          body: {
            userId: me.userId,
            ownCode: me.code,
            displayName: me.displayName,
            friendCode: String(code ?? '')
              .trim()
              .toUpperCase(),
          },
        },
      ],
      (reply) => ({ alreadyFriends: reply.alreadyFriends === true, friendName: readName(reply.friendName) }),
    );

  const listFriends = () =>
    call(
      (me) => [`/api/raid/friends?userId=${encodeURIComponent(me.userId)}`, { method: 'GET' }],
      (reply) => ({ friends: readRows(reply.friends, readFriend, MAX_ROWS) }),
    );

  const startRaid = (defenderId) =>
    call(
      (me) => ['/api/raid/start', { body: { attackerId: me.userId, defenderId } }],
      (reply) => ({ raid: readStartedRaid(reply.raid) }),
    );

  const catchRaider = (raidId) =>
    call(
      (me) => ['/api/raid/catch', { body: { defenderId: me.userId, raidId } }],
      () => ({}),
    );

  const returnFish = (stolenId) =>
    call(
      (me) => ['/api/raid/return', { body: { holderId: me.userId, stolenId } }],
      () => ({}),
    );

  return Object.freeze({
    start,
    stop,
    heartbeat,
    bindFriend,
    listFriends,
    startRaid,
    catchRaider,
    returnFish,
    getLastState: () => lastState,
  });
}
