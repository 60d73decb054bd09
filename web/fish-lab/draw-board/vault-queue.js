// The one owner of the board's vault calls. Every call waits for the one
// before it, so at most one exchange runs at a time and they run in the
// order asked; a failed call does not stop the ones after it. A call goes
// to the cloud while a cloud session is signed in, else to the host's
// vault commands.
import { CLOUD_PATHS } from '../../cloud-auth/paths.js';
import { codeOf, failureOf, isOfflineCode } from '../../lib/failure.js';
import { isRecord } from '../../lib/record.js';

// The text key of the failure when the ink service gives no usable state.
export const INK_BRIDGE = 'inkBridge';

const CLOUD_ROUTES = Object.freeze({ open: CLOUD_PATHS.brushOpen, spend: CLOUD_PATHS.brushSpend, claim_daily: CLOUD_PATHS.dailyClaim });
const ALREADY_CLAIMED = 'daily_already_claimed';

export const inkBridgeError = () => new Error(INK_BRIDGE);

// Failures that say the cloud's ink service could not be asked or did not
// answer, rather than that it refused: no network, a transport failure, a
// route it does not serve, or a fault of its own.
const UNREACHABLE_CODES = new Set(['cloud_transport_failed', 'cloud_request_failed', 'invalid_cloud_response', 'not_found']);

export function inkServiceUnreachable(error) {
  const { code = '', status } = failureOf(error);
  return code === INK_BRIDGE || isOfflineCode(code) || UNREACHABLE_CODES.has(code) || status === 404 || status >= 500;
}

// A view that knows about inks carries the starter step.
export const supportsInks = (view) => isRecord(view) && view.starter_step !== undefined && view.starter_step !== null;

// The cloud's spend: every amount rounded up to a whole pixel, but never
// above what the bag holds when the bag covers the amount itself (a bag of
// 5000.5 pays 5000.5 for 5000.2, not 5001). Amounts that are no number of
// pixels are left out. The host takes fractions and is sent the amounts as
// they are.
export function roundedSpend(ink, bag = {}) {
  const out = {};
  for (const [id, raw] of Object.entries(isRecord(ink) ? ink : {})) {
    const amount = Number(raw);
    if (!Number.isFinite(amount) || amount < 0) continue;
    const held = Number(bag?.[id]);
    const up = Math.ceil(amount);
    out[id] = Number.isFinite(held) && held >= amount && up > held ? held : up;
  }
  return out;
}

// The state inside a cloud reply: its snapshot's (or its own) payload.state.
function cloudState(reply) {
  const outer = isRecord(reply?.snapshot) ? reply.snapshot : reply;
  const state = isRecord(outer) ? outer.payload?.state : null;
  return isRecord(state) ? state : null;
}

function cloudBody(action, bag) {
  if (action.kind === 'open') return { starter: action.starter === true };
  if (action.kind === 'spend') return { workId: action.workId ?? null, spent: roundedSpend(action.ink, bag) };
  return {};
}

// deps:
//   invoke(name, args)    the host's command function, or null
//   cloudRequest()        the cloud session's request function
//                         (method, path, {body}), or null; read per call
//   legacyBag()           the drawn-fish record's earlier ink bag
//   view(), setView(v)    the board's vault view
//   onOpened(reply, view) after the host opened a pack
//   onSpent(spent, view)  after the host took a spend
//   randomId()            a fresh request id
export function createVaultQueue(deps) {
  const { invoke, legacyBag, view, setView, onOpened = () => {}, onSpent = () => {} } = deps;
  const randomId = deps.randomId ?? (() => globalThis.crypto.randomUUID());
  let chain = Promise.resolve();
  // The host imports the bag on every migrate it is sent while its flag is
  // false, so this board sends it once at most.
  let migrateSent = false;

  const requestOf = () => {
    const request = typeof deps.cloudRequest === 'function' ? deps.cloudRequest() : null;
    return typeof request === 'function' ? request : null;
  };

  // An ink service that cannot be reached is the ink bridge failure, so
  // the board says so in the user's words and never with the code.
  async function withCloud(request, action) {
    try {
      return await cloudExchange(request, action);
    } catch (error) {
      throw inkServiceUnreachable(error) ? inkBridgeError() : error;
    }
  }

  async function cloudExchange(request, action) {
    let reply;
    try {
      reply = action
        ? await request('POST', CLOUD_ROUTES[action.kind], { body: { ...cloudBody(action, view()?.brush_ink), requestId: randomId() } })
        : await request('GET', CLOUD_PATHS.state, {});
    } catch (error) {
      if (codeOf(error) !== ALREADY_CLAIMED) throw error;
      reply = await request('GET', CLOUD_PATHS.state, {});
    }
    const state = cloudState(reply);
    if (!state) throw inkBridgeError();
    setView(state);
    return reply;
  }

  // The work id of a spend stays on this side.
  function hostAction(action, spent) {
    if (action.kind === 'claim_daily') return invoke('vault_claim_daily', {});
    if (action.kind === 'spend') return invoke('vault_brush_action', { action: { kind: 'spend', ink: spent } });
    return invoke('vault_brush_action', { action });
  }

  async function withHost(action) {
    if (typeof invoke !== 'function') throw inkBridgeError();
    let state = await invoke('vault_get_state', {});
    if (!isRecord(state)) throw inkBridgeError();
    if (supportsInks(state) && state.brush_bag_migrated === false && !migrateSent) {
      migrateSent = true;
      const migrated = await invoke('vault_brush_action', { action: { kind: 'migrate', ink: legacyBag() } });
      if (isRecord(migrated?.snapshot)) state = migrated.snapshot;
    }
    setView(state);
    if (!action) return state;
    if (!supportsInks(state)) throw inkBridgeError();
    const spent = action.kind === 'spend' ? action.ink : null;
    const reply = await hostAction(action, spent);
    if (isRecord(reply?.snapshot)) setView(reply.snapshot);
    if (action.kind === 'open') onOpened(reply, view());
    if (spent) onSpent(spent, view());
    return reply;
  }

  function exchange(action) {
    const request = requestOf();
    return request ? withCloud(request, action) : withHost(action);
  }

  // action: null (refresh), {kind "open", starter}, {kind "spend", ink,
  // workId} or {kind "claim_daily"}.
  function queueVault(action = null) {
    const run = chain.then(
      () => exchange(action),
      () => exchange(action),
    );
    chain = run.catch(() => {});
    return run;
  }

  return { queueVault, cloudActive: () => requestOf() !== null };
}
