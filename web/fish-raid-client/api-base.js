// Where the raid service lives: a base given by the caller, the page
// address's "raidApi", the stored base, then the setting. A candidate that
// is not an absolute http(s) URL is passed over; the base comes without a
// trailing "/" so that paths append cleanly. "" means no service at all.
import { serviceBase } from '../lib/service-request.js';
import { readSettings } from '../lib/settings.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';

export const raidBase = (candidate) => serviceBase(candidate, { withPath: true }) ?? '';

function searchParameter(search) {
  try {
    return new URLSearchParams(typeof search === 'string' ? search : '').get('raidApi');
  } catch {
    return null;
  }
}

function storedBase(storage) {
  try {
    return storage?.getItem(STORAGE_KEYS.raidApi) ?? null;
  } catch {
    return null;
  }
}

function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function resolveRaidApiBase({ apiBase, search = globalThis.location?.search ?? '', storage = pageStorage(), settings = readSettings() } = {}) {
  const candidates = [() => apiBase, () => searchParameter(search), () => storedBase(storage), () => settings?.serviceOrigin];
  for (const candidate of candidates) {
    const base = raidBase(candidate());
    if (base !== '') return base;
  }
  return '';
}
