// The raid identity both windows share: a user id, the 8-character code a
// friend types in, and the name shown to friends. Whichever window runs
// first makes it; a stored one is used when it holds an id and a code.
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { isRecord } from '../lib/record.js';
import { MAX_ID, readName } from './fields.js';

export const CODE_ALPHABET = '23456789ABCDEFGHJKMNPQRSTUVWXYZ';
export const CODE_LENGTH = 8;
export const DEFAULT_DISPLAY_NAME = '鱼缸主人';
const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

// `count` characters drawn uniformly from `alphabet`: random bytes past the
// last whole multiple of its length are thrown away, so no character is
// likelier than another.
function randomText(alphabet, count) {
  const limit = 256 - (256 % alphabet.length);
  let text = '';
  while (text.length < count) {
    const bytes = new Uint8Array(count * 2);
    if (typeof globalThis.crypto?.getRandomValues === 'function') globalThis.crypto.getRandomValues(bytes);
    else for (let at = 0; at < bytes.length; at++) bytes[at] = Math.floor(Math.random() * 256);
    for (const byte of bytes) if (byte < limit && text.length < count) text += alphabet[byte % alphabet.length];
  }
  return text;
}

export function newRaidIdentity(now = Date.now()) {
  return {
    userId: `mr_${now.toString(36)}_${randomText(BASE36, 6)}`,
    code: randomText(CODE_ALPHABET, CODE_LENGTH),
    displayName: DEFAULT_DISPLAY_NAME,
  };
}

const isIdText = (value) => typeof value === 'string' && value !== '' && value.length <= MAX_ID;

function readStored(storage) {
  let parsed;
  try {
    parsed = JSON.parse(storage.getItem(STORAGE_KEYS.raidIdentity));
  } catch {
    return null;
  }
  if (!isRecord(parsed) || !isIdText(parsed.userId) || !isIdText(parsed.code)) return null;
  return { userId: parsed.userId, code: parsed.code, displayName: readName(parsed.displayName, DEFAULT_DISPLAY_NAME) };
}

function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// The stored identity, or a new one that is stored for the other window;
// a storage that cannot be used gives a new identity for this page only.
export function loadRaidIdentity(storage = pageStorage()) {
  const stored = storage ? readStored(storage) : null;
  if (stored) return stored;
  const identity = newRaidIdentity();
  try {
    storage?.setItem(STORAGE_KEYS.raidIdentity, JSON.stringify(identity));
  } catch {
    // This page keeps its own identity.
  }
  return identity;
}

// The identity as stored now, else `fallback` (the page's own). Two windows
// that start together may both find none and store their own; asking
// storage again before each request lets the one stored last win in both.
export function sharedRaidIdentity(fallback, storage = pageStorage()) {
  try {
    return (storage ? readStored(storage) : null) ?? fallback;
  } catch {
    return fallback;
  }
}
