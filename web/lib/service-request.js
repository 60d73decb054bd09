// The one way a page asks one of the maker's services (the raid service,
// the world pool, the update feed, the draw count). The service's base and
// the path are joined and checked here once; every request has a time
// bound and a bound on the reply it reads, the caller's signal stops it,
// and every failure is one plain record {code, status}. Each client turns
// that into the answers it gives its own callers.
import { readBoundedText } from './bounded-text.js';

export const SERVICE_TIMEOUT_MS = 10000;
export const SERVICE_MAX_BYTES = 1024 * 1024;

// The failure codes a request can end with.
export const SERVICE_CODES = Object.freeze({
  noService: 'no_service',
  noFetch: 'no_fetch',
  network: 'network',
  status: 'status',
  tooLarge: 'too_large',
  badJson: 'bad_json',
});

export const serviceFailure = (code, status) => Object.freeze(Number.isInteger(status) ? { code, status } : { code });

// A service base as a setting or a caller gives it: an absolute http(s)
// URL, without a trailing "/" so that paths append cleanly; null when it is
// none. `secure` asks for https; `withPath` lets a path follow the origin
// (never a query, a fragment or credentials, which would break every path
// put after it and which fetch refuses). Without `withPath` the base is an
// origin alone, with at most a trailing "/".
export function serviceBase(candidate, { secure = false, withPath = false } = {}) {
  if (typeof candidate !== 'string') return null;
  const text = withPath ? candidate.trim() : candidate;
  if (text === '') return null;
  let url;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && (secure || url.protocol !== 'http:')) return null;
  if (!withPath) return url.origin === text.replace(/\/$/, '') ? url.origin : null;
  if (url.search !== '' || url.hash !== '' || url.username !== '' || url.password !== '') return null;
  return `${url.origin}${url.pathname}`.replace(/\/+$/, '');
}

// The base joined with a path ("/api/..."), or null when the base is none.
export function serviceUrl(candidate, path, options) {
  const base = serviceBase(candidate, options);
  return base === null ? null : `${base}${path}`;
}

function requestInit({ method, json, body, headers, keepalive, cache, credentials }) {
  const init = { method, keepalive };
  if (cache !== undefined) init.cache = cache;
  if (credentials !== undefined) init.credentials = credentials;
  if (json !== undefined) {
    init.headers = { 'Content-Type': 'application/json', ...headers };
    init.body = JSON.stringify(json);
  } else if (body !== undefined) {
    init.headers = { ...headers };
    init.body = body;
  } else if (headers !== undefined) init.headers = { ...headers };
  return init;
}

// One request. Resolves, never rejects, with {ok: true, status, httpOk,
// text, data} (data: the parsed JSON when `reply` is "json", else
// undefined) or {ok: false, failure: {code, status}}.
//   url        from serviceUrl; null sends nothing ("no_service")
//   reply      "json" (default), "text", or "none" (nothing is read)
//   refused    "fail" (default: a status other than 2xx is a "status"
//              failure) or "read" (its body is read like any other)
//   timeoutMs, maxBytes, signal, fetch, setTimer, clearTimer
// The timer covers the whole exchange, reading included.
export async function serviceRequest({
  url,
  method = 'GET',
  json,
  body,
  headers,
  keepalive = false,
  cache,
  credentials,
  reply = 'json',
  refused = 'fail',
  timeoutMs = SERVICE_TIMEOUT_MS,
  maxBytes = SERVICE_MAX_BYTES,
  signal,
  fetch = globalThis.fetch,
  setTimer = globalThis.setTimeout,
  clearTimer = globalThis.clearTimeout,
}) {
  const fail = (code, status) => Object.freeze({ ok: false, failure: serviceFailure(code, status) });
  if (typeof url !== 'string' || url === '') return fail(SERVICE_CODES.noService);
  if (typeof fetch !== 'function') return fail(SERVICE_CODES.noFetch);
  if (signal?.aborted) return fail(SERVICE_CODES.network);
  let init;
  try {
    init = requestInit({ method, json, body, headers, keepalive, cache, credentials });
  } catch {
    return fail(SERVICE_CODES.network);
  }
  const controller = typeof AbortController === 'function' ? new AbortController() : null;
  if (controller) init.signal = controller.signal;
  let timer = null;
  let stop = () => {};
  const stopped = new Promise((resolve) => {
    stop = () => {
      controller?.abort();
      resolve(fail(SERVICE_CODES.network));
    };
    timer = setTimer(() => {
      timer = null;
      stop();
    }, timeoutMs);
  });
  signal?.addEventListener?.('abort', stop);
  const exchange = async () => {
    let response;
    try {
      response = await fetch(url, init);
    } catch {
      return fail(SERVICE_CODES.network);
    }
    const status = Number.isInteger(response?.status) ? response.status : undefined;
    const httpOk = response?.ok !== false;
    if (!httpOk && refused !== 'read') return fail(SERVICE_CODES.status, status);
    if (reply === 'none') return Object.freeze({ ok: true, status, httpOk, text: '', data: undefined });
    let text;
    try {
      text = await readBoundedText(response, maxBytes);
    } catch {
      return fail(SERVICE_CODES.network, status);
    }
    if (text === null) return fail(SERVICE_CODES.tooLarge, status);
    if (reply !== 'json') return Object.freeze({ ok: true, status, httpOk, text, data: undefined });
    try {
      return Object.freeze({ ok: true, status, httpOk, text, data: JSON.parse(text) });
    } catch {
      return fail(SERVICE_CODES.badJson, status);
    }
  };
  try {
    return await Promise.race([exchange(), stopped]);
  } finally {
    if (timer !== null) clearTimer(timer);
    signal?.removeEventListener?.('abort', stop);
  }
}
