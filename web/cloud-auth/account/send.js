// One request through the host's `cloud_request`: refused while the
// browser is offline, a non-2xx reply turned into its failure record, and
// what a failure says about the account (an upgrade, a challenge, a ban,
// an ended session) published before it is thrown. A reply to a request
// sent under an earlier epoch is thrown away.
import { isRecord } from '../../lib/record.js';
import { CLOUD_CODES, cloudError, thrown } from '../errors.js';
import { EXPIRED } from './record.js';
import { refuse } from './session.js';

const CHALLENGE_CODES = new Set(['challenge', 'challenge_required', 'account_challenge']);
const BANNED_CODES = new Set(['banned', 'account_banned']);
const SESSION_CODES = new Set(['session_expired', 'session_revoked', 'invalid_session', 'unauthorized', 'no_session']);

function replyFailure(reply) {
  const base = cloudError(reply.data ?? {});
  const out = { ...base, status: reply.status };
  if (out.retryAfter === undefined && typeof reply.retryAfter === 'number') out.retryAfter = reply.retryAfter;
  if (out.minVersion === undefined && typeof reply.minVersion === 'string') out.minVersion = reply.minVersion;
  return Object.freeze(out);
}

// deps: invoke, online(); the account's record, session and snapshots.
// Answers send(method, path, options, sentEpoch) → the reply.
export function createSender({ invoke, online, record, session, snapshots }) {
  function observe(error) {
    const { status, code } = error;
    if (status === 426 || code === CLOUD_CODES.upgradeRequired) record.mark('upgrade', error.minVersion ?? null);
    else if (CHALLENGE_CODES.has(code)) record.mark('challenge');
    else if (BANNED_CODES.has(code)) record.mark('banned');
    else if (SESSION_CODES.has(code) && record.get().accountId !== null) {
      session.raise();
      snapshots.forget();
      record.publish(EXPIRED);
    }
  }

  return async function send(method, path, options, sentEpoch) {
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
      if (session.current(sentEpoch)) observe(normal);
      throw thrown(normal);
    }
    if (!session.current(sentEpoch)) throw refuse(CLOUD_CODES.stale);
    return reply;
  };
}
