// Page storage shared by the tank page and the studio. Storage that cannot
// be used (private mode, a full quota, a locked-down page) reads as empty and
// drops writes.

export function readStorage(key) {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStorage(key, value) {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // The value lives for this page only.
  }
}

export function readStoredJson(key) {
  const stored = readStorage(key);
  if (typeof stored !== 'string') return null;
  try {
    return JSON.parse(stored);
  } catch {
    return null;
  }
}

export function writeStoredJson(key, value) {
  writeStorage(key, JSON.stringify(value));
}
