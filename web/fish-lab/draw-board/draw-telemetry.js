// The anonymous draw count sent after a pack is opened: a random id of
// this install, the number of packs it has opened, the tier drawn and how
// many inks are owned. Nothing is sent while the site's origin is unset,
// and no failure ever reaches the user.
import { serviceRequest, serviceUrl } from '../../lib/service-request.js';
import { readSettings } from '../../lib/settings.js';
import { STORAGE_KEYS } from '../../lib/storage-keys.js';

const INSTALL_ID = /^[0-9a-f]{32}$/;
const DECIMAL = /^[0-9]{1,16}$/;
const METRICS_PATH = '/api/metrics/draw';

function randomHex16() {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// The stored install id, or a new one stored in its place.
export function installId(storage) {
  const stored = storage.getItem(STORAGE_KEYS.installId);
  if (typeof stored === 'string' && INSTALL_ID.test(stored)) return stored;
  const id = randomHex16();
  storage.setItem(STORAGE_KEYS.installId, id);
  return id;
}

// The stored count plus one, stored; a count that is not a decimal safe
// integer starts again at 0.
export function countDraw(storage) {
  const stored = storage.getItem(STORAGE_KEYS.drawsOpened);
  const before = typeof stored === 'string' && DECIMAL.test(stored) && Number.isSafeInteger(Number(stored)) ? Number(stored) : 0;
  const total = Number.isSafeInteger(before + 1) ? before + 1 : 1;
  storage.setItem(STORAGE_KEYS.drawsOpened, String(total));
  return total;
}

// Where the count goes: the site's origin (http or https, nothing after
// it) and the metrics path, or null when there is no usable origin.
export const metricsUrl = (siteOrigin) => serviceUrl(siteOrigin, METRICS_PATH);

const tierOf = (reply) => (Number.isInteger(reply?.tier) && reply.tier >= 1 && reply.tier <= 7 ? reply.tier : 1);

// Sends the count for one opened pack. `reply` is the vault's answer to
// the open, `view` the vault view after it.
export function sendDrawTelemetry({ storage, reply, view, settings = readSettings(), fetch = globalThis.fetch }) {
  try {
    const url = metricsUrl(settings?.siteOrigin);
    if (!url || typeof fetch !== 'function' || !storage) return;
    const body = {
      s: installId(storage),
      app: 'fish',
      v: typeof settings.version === 'string' ? settings.version : '',
      kind: 'ink',
      rarity: `t${tierOf(reply)}`,
      total: countDraw(storage),
      unlocked: Array.isArray(view?.unlocked_inks) ? view.unlocked_inks.length : 0,
    };
    // A simple request: text/plain needs no preflight, and keepalive lets
    // it finish if the window closes.
    serviceRequest({
      url,
      method: 'POST',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8' },
      body: JSON.stringify(body),
      keepalive: true,
      credentials: 'omit',
      reply: 'none',
      refused: 'read',
      fetch,
    });
  } catch {
    /* the count is never worth a failure */
  }
}
