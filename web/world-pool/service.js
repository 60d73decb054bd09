// Requests to the maker's pool service. Every request is aborted after its
// time and counts as a network failure then, so a service that never
// answers cannot hold a caller for good; the answer is read only up to a
// size and must be JSON. Failures reject with an Error whose message is a
// short code: "no_service", "no_fetch", "network", "status", "too_large",
// "bad_json".
import { readBoundedText } from '../lib/bounded-text.js';

export const POOL_LIST_PATH = '/api/pool/list';
export const POOL_SUBMIT_PATH = '/api/pool/submit';

// The service origin as the settings give it (http or https, nothing after
// the host but an optional slash) joined with a path, or null when there is
// no usable origin: then nothing is sent.
export function poolEndpoint(serviceOrigin, path) {
  if (typeof serviceOrigin !== 'string' || serviceOrigin === '') return null;
  try {
    const origin = new URL(serviceOrigin);
    if (origin.protocol !== 'https:' && origin.protocol !== 'http:') return null;
    if (origin.origin !== serviceOrigin.replace(/\/$/, '')) return null;
    return `${origin.origin}${path}`;
  } catch {
    return null;
  }
}

const failure = (code) => new Error(code);

// One request and its JSON answer. `json` is the body to send (POST), or
// undefined. The timer covers the whole exchange, reading included; the
// caller's `signal` ends it early.
export async function requestPoolJson(
  url,
  { json, timeoutMs, maxBytes, cache, signal, fetch = globalThis.fetch, setTimer = globalThis.setTimeout, clearTimer = globalThis.clearTimeout },
) {
  if (url === null) throw failure('no_service');
  if (typeof fetch !== 'function') throw failure('no_fetch');
  const controller = new AbortController();
  const abort = () => controller.abort();
  if (signal?.aborted) throw failure('network');
  signal?.addEventListener?.('abort', abort);
  const timer = setTimer(abort, timeoutMs);
  try {
    const init = { method: json === undefined ? 'GET' : 'POST', credentials: 'omit', signal: controller.signal };
    if (cache) init.cache = cache;
    if (json !== undefined) {
      init.headers = { 'Content-Type': 'application/json' };
      init.body = JSON.stringify(json);
    }
    let response;
    let text;
    try {
      response = await fetch(url, init);
      if (!response.ok) throw failure('status');
      text = await readBoundedText(response, maxBytes);
      if (text === null) throw failure('too_large');
    } catch (error) {
      if (error?.message === 'status' || error?.message === 'too_large') throw error;
      throw failure('network');
    }
    try {
      return JSON.parse(text);
    } catch {
      throw failure('bad_json');
    }
  } finally {
    clearTimer(timer);
    signal?.removeEventListener?.('abort', abort);
  }
}
