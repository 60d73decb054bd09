// The fish this player sent to the pool, newest first, at most 50: the
// pool's id, the drawn fish's id, its name, the likes already counted and
// when it was sent. Every read checks each entry; a bad entry is dropped
// and never hides the others. Writes that fail (quota, private mode) are
// ignored.
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { poolIdOf, poolNameOf } from './pool-id.js';

export const POOL_RECORD_LIMIT = 50;
const LOCAL_ID_MAX = 128;

const countOf = (value) => (Number.isSafeInteger(value) && value >= 0 ? value : 0);
const localIdOf = (value) => (typeof value === 'string' && value.length <= LOCAL_ID_MAX ? value : '');

function entryOf(raw) {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const id = poolIdOf(raw.id);
  if (id === null) return null;
  return { id, localId: localIdOf(raw.localId), name: poolNameOf(raw.name), lastLikes: countOf(raw.lastLikes), submittedAt: countOf(raw.submittedAt) };
}

export function readSubmittedPoolFish(storage = globalThis.localStorage) {
  let list;
  try {
    list = JSON.parse(storage.getItem(STORAGE_KEYS.poolSubmitted));
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  const seen = new Set();
  const entries = [];
  for (const raw of list.slice(0, POOL_RECORD_LIMIT)) {
    const entry = entryOf(raw);
    if (!entry || seen.has(entry.id)) continue;
    seen.add(entry.id);
    entries.push(entry);
  }
  return entries;
}

export function writeSubmittedPoolFish(entries, storage = globalThis.localStorage) {
  try {
    storage.setItem(STORAGE_KEYS.poolSubmitted, JSON.stringify(entries.slice(0, POOL_RECORD_LIMIT)));
    return true;
  } catch {
    return false;
  }
}

// Records one submission at the front. A pool id already recorded keeps its
// counted likes, and its drawn fish and name where the new ones are empty.
// Answers the stored entry, or null for an unusable id.
export function recordPoolSubmission({ id, localId, name } = {}, { storage = globalThis.localStorage, now = Date.now } = {}) {
  const poolId = poolIdOf(id);
  if (poolId === null) return null;
  const entries = readSubmittedPoolFish(storage);
  const before = entries.find((entry) => entry.id === poolId);
  const entry = {
    id: poolId,
    localId: localIdOf(localId) || (before?.localId ?? ''),
    name: poolNameOf(name) || (before?.name ?? ''),
    lastLikes: before?.lastLikes ?? 0,
    submittedAt: countOf(Math.floor(now())),
  };
  writeSubmittedPoolFish([entry, ...entries.filter((e) => e.id !== poolId)], storage);
  return entry;
}
