// The studio's own light look at the update feed, once when the page loads:
// a release newer than this build shows the update bar with a link to its
// download page on the maker's service, until the user dismisses that
// version for the session. Verifying and installing are the host's; this
// only tells. Any failure shows nothing at all.
import { serviceBase, serviceRequest } from '../../lib/service-request.js';
import { pageVersion, readSettings } from '../../lib/settings.js';
import { STORAGE_KEYS } from '../../lib/storage-keys.js';
import { text as pageText } from '../../locale.js';
import { openExternal } from '../open-external.js';

// The feed is one small document (the host reads it with the same cap).
const MAX_FEED_BYTES = 65536;
// The feed is asked once; a service slower than this shows nothing.
const FEED_TIMEOUT_MS = 10000;
// A version is shown in the bar; a longer text is no version of ours.
const MAX_VERSION_CHARS = 64;

const withoutPrefix = (version) => version.replace(/^[vV]/, '');

// The first three dot-separated parts as numbers: a leading "v" or "V" is
// dropped, and a part that is missing or does not begin with digits counts
// as 0.
export function versionParts(version) {
  const parts = withoutPrefix(version).split('.');
  return [0, 1, 2].map((index) => {
    const digits = /^\d+/.exec(parts[index] ?? '');
    return digits ? Number(digits[0]) : 0;
  });
}

export function isNewerVersion(remote, current) {
  const a = versionParts(remote);
  const b = versionParts(current);
  for (let index = 0; index < 3; index++) if (a[index] !== b[index]) return a[index] > b[index];
  return false;
}

// The service origin when it is an https origin (anything else: unset,
// http, a path, means no check).
export const updateServiceBase = (serviceOrigin) => serviceBase(serviceOrigin, { secure: true });

// The download page: the feed's `url` only when it is a page of the service
// host, else the service's root page.
export function updateTarget(url, base) {
  return typeof url === 'string' && url.startsWith(`${base}/`) ? url : `${base}/`;
}

export const updateText = (remote, current, lang) => pageText('updateAvailable', lang, { version: withoutPrefix(remote), current: withoutPrefix(current) });

// The versions of the release shown, kept on the text so a language switch
// can say it again.
const shownRelease = new WeakMap();

// Says the bar's text again in `lang` once a release is shown (before that,
// the page's copy pass keeps its first text in the page language).
export function relocalizeUpdateBar(doc, lang) {
  const text = doc.getElementById('fish-update-text');
  const release = text ? shownRelease.get(text) : undefined;
  if (release) text.textContent = updateText(release.remote, release.current, lang);
}

function sessionStore() {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

function readDismissed(storage) {
  try {
    return storage?.getItem(STORAGE_KEYS.dismissedUpdate) ?? null;
  } catch {
    return null;
  }
}

function writeDismissed(storage, version) {
  try {
    storage?.setItem(STORAGE_KEYS.dismissedUpdate, version);
  } catch {
    // Dismissed for this page only.
  }
}

// The newer release the feed offers, { version, url }, or null.
async function newerRelease({ base, current, fetch }) {
  const answer = await serviceRequest({
    url: `${base}/latest.json`,
    cache: 'no-store',
    credentials: 'omit',
    timeoutMs: FEED_TIMEOUT_MS,
    maxBytes: MAX_FEED_BYTES,
    fetch,
  });
  if (!answer.ok) return null;
  const version = answer.data?.version;
  if (typeof version !== 'string' || version.length > MAX_VERSION_CHARS) return null;
  return isNewerVersion(version, current) ? { version, url: answer.data.url } : null;
}

// Runs the check; resolves when it has ended, never rejects. The bar's
// `data-checked` mark says it has ended, whatever the outcome. lang(): the
// page language.
export async function checkForUpdate({ doc, host, lang, settings = readSettings(), fetch = globalThis.fetch, storage = sessionStore() }) {
  const bar = doc.getElementById('fish-update-bar');
  const text = doc.getElementById('fish-update-text');
  const download = doc.getElementById('fish-update-dl');
  if (!bar || !text || !download) return;
  try {
    const base = updateServiceBase(settings.serviceOrigin);
    if (base === null || typeof fetch !== 'function') return;
    const current = pageVersion(settings);
    const release = await newerRelease({ base, current, fetch });
    if (release === null || readDismissed(storage) === release.version) return;
    const target = updateTarget(release.url, base);
    // The text now carries the versions: the page's copy pass must leave it alone.
    text.removeAttribute('data-copy');
    shownRelease.set(text, { remote: release.version, current });
    relocalizeUpdateBar(doc, lang());
    download.addEventListener('click', () => openExternal({ host, win: doc.defaultView, url: target }));
    doc.getElementById('fish-update-dismiss')?.addEventListener('click', () => {
      writeDismissed(storage, release.version);
      bar.hidden = true;
      bar.style.display = 'none';
    });
    bar.hidden = false;
    bar.style.display = 'flex';
  } catch {
    // The check shows nothing on any failure.
  } finally {
    bar.dataset.checked = 'true';
  }
}
