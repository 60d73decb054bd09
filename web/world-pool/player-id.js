// This player's id on the pool: "p_" + the time in base 36 + "_" + 8 random
// base-36 characters, made once and kept. Where page storage cannot keep
// it, a temporary "p_anon_" id is sent instead.
import { STORAGE_KEYS } from '../lib/storage-keys.js';

const PLAYER_ID = /^p_[0-9a-z]{1,16}_[0-9a-z]{8}$/;
const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

// n random base-36 characters; bytes from 252 up are dropped so that every
// character is equally likely.
export function randomBase36(n, getRandomValues = (bytes) => globalThis.crypto.getRandomValues(bytes)) {
  let out = '';
  while (out.length < n) {
    for (const byte of getRandomValues(new Uint8Array(n * 2))) {
      if (byte < 252 && out.length < n) out += BASE36[byte % 36];
    }
  }
  return out;
}

export function poolPlayerId(storage, { now = Date.now, random = randomBase36 } = {}) {
  try {
    const stored = storage.getItem(STORAGE_KEYS.worldPlayerId);
    if (typeof stored === 'string' && PLAYER_ID.test(stored)) return stored;
    const id = `p_${Math.max(0, Math.floor(now())).toString(36)}_${random(8)}`;
    storage.setItem(STORAGE_KEYS.worldPlayerId, id);
    return id;
  } catch {
    return `p_anon_${random(8)}`;
  }
}
