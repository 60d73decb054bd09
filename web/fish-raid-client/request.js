// One request to the raid service. It never throws: a missing fetch, an
// empty base, a network failure, a request that takes longer than its time
// limit, and a reply that is not a JSON object each answer a plain
// {ok: false, error}. A reply larger than MAX_REPLY_BYTES is not read on.
import { readBoundedText } from '../lib/bounded-text.js';
import { isRecord, readError } from './fields.js';

export const REQUEST_TIMEOUT_MS = 10000;
export const MAX_REPLY_BYTES = 1024 * 1024;

const failure = (error) => ({ ok: false, error });

function parseReply(text, httpOk) {
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    return failure('bad_json');
  }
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
  if (typeof base !== 'string' || base === '') return failure('network');
  const init = { method, cache: 'no-store', keepalive };
  if (body !== undefined) {
    try {
      init.body = JSON.stringify(body);
    } catch {
      return failure('network');
    }
    init.headers = { 'Content-Type': 'application/json' };
  }
  const controller = typeof AbortController === 'function' ? new AbortController() : null;
  let timer = null;
  const timedOut = new Promise((resolve) => {
    timer = setTimer(() => {
      timer = null;
      controller?.abort();
      resolve(failure('network'));
    }, timeoutMs);
  });
  if (controller) init.signal = controller.signal;
  const exchange = (async () => {
    let response;
    try {
      response = await fetchImpl(`${base}${path}`, init);
    } catch {
      return failure('network');
    }
    let text;
    try {
      text = await readBoundedText(response, MAX_REPLY_BYTES);
    } catch {
      return failure('network');
    }
    return text === null ? failure('bad_json') : parseReply(text, response.ok !== false);
  })();
  try {
    return await Promise.race([exchange, timedOut]);
  } finally {
    if (timer !== null) clearTimer(timer);
  }
}
