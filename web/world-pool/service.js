// Requests to the maker's pool service, over the pages' one service
// request: every request is aborted after its time and counts as a network
// failure then, so a service that never answers cannot hold a caller for
// good; the answer is read only up to a size and must be JSON. Failures
// reject with an Error whose message is a short code: "no_service",
// "no_fetch", "network", "status", "too_large", "bad_json".
import { serviceRequest, serviceUrl } from '../lib/service-request.js';

export const POOL_LIST_PATH = '/api/pool/list';
export const POOL_SUBMIT_PATH = '/api/pool/submit';

// The service origin as the settings give it (http or https, nothing after
// the host but an optional slash) joined with a path, or null when there is
// no usable origin: then nothing is sent.
export const poolEndpoint = (serviceOrigin, path) => serviceUrl(serviceOrigin, path);

// One request and its JSON answer. `json` is the body to send (POST), or
// undefined. The timer covers the whole exchange, reading included; the
// caller's `signal` ends it early.
export async function requestPoolJson(url, { json, timeoutMs, maxBytes, cache, signal, fetch = globalThis.fetch, setTimer, clearTimer }) {
  const answer = await serviceRequest({
    url,
    method: json === undefined ? 'GET' : 'POST',
    json,
    cache,
    credentials: 'omit',
    timeoutMs,
    maxBytes,
    signal,
    fetch,
    ...(setTimer ? { setTimer } : {}),
    ...(clearTimer ? { clearTimer } : {}),
  });
  if (!answer.ok) throw new Error(answer.failure.code);
  return answer.data;
}
