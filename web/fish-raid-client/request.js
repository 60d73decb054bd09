// One request to the raid service, over the pages' one service request. It
// never throws: a missing fetch, an empty base, a network failure, a
// request that takes longer than its time limit, and a reply that is not a
// JSON object each answer a plain {ok: false, error}. A reply larger than
// MAX_REPLY_BYTES is not read on.
import { SERVICE_CODES, serviceRequest, serviceUrl } from '../lib/service-request.js';
import { isRecord } from '../lib/record.js';
import { readError } from './fields.js';

export const REQUEST_TIMEOUT_MS = 10000;
export const MAX_REPLY_BYTES = 1024 * 1024;

const failure = (error) => ({ ok: false, error });

// The raid's own words for the request's failures: only a missing fetch
// has a name of its own; a reply that cannot be read whole is no JSON.
const RAID_ERRORS = Object.freeze({
  [SERVICE_CODES.noFetch]: 'no_fetch',
  [SERVICE_CODES.tooLarge]: 'bad_json',
  [SERVICE_CODES.badJson]: 'bad_json',
});

function replyOf(parsed, httpOk) {
  if (!isRecord(parsed)) return failure('bad_json');
  // A refused request is never a success, whatever its body says.
  const ok = parsed.ok === true && httpOk;
  return ok ? { ...parsed, ok } : { ...parsed, ok, error: readError(parsed.error) };
}

// {fetchImpl, base, path, method = "GET", body, keepalive, timeoutMs,
// setTimer, clearTimer} → Promise of the reply object.
export async function requestJson({
  fetchImpl,
  base,
  path,
  method = 'GET',
  body,
  keepalive = false,
  timeoutMs = REQUEST_TIMEOUT_MS,
  setTimer = setTimeout,
  clearTimer = clearTimeout,
}) {
  if (typeof fetchImpl !== 'function') return failure('no_fetch');
  const url = serviceUrl(base, path, { withPath: true });
  if (url === null) return failure('network');
  const answer = await serviceRequest({
    url,
    method,
    json: body,
    keepalive,
    cache: 'no-store',
    refused: 'read',
    timeoutMs,
    maxBytes: MAX_REPLY_BYTES,
    fetch: fetchImpl,
    setTimer,
    clearTimer,
  });
  if (!answer.ok) return failure(RAID_ERRORS[answer.failure.code] ?? 'network');
  return replyOf(answer.data, answer.httpOk);
}
