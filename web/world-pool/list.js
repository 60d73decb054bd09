// The pool's list of fish with their likes, asked without caching and
// read up to 200 rows. A row without a usable id is dropped; a row whose
// likes are not a count keeps `likes` null so that it is never counted.
import { poolIdOf, poolLikesOf, poolNameOf } from './pool-id.js';
import { POOL_LIST_PATH, poolEndpoint, requestPoolJson } from './service.js';

export const POOL_LIST_TIMEOUT_MS = 10000;
export const POOL_LIST_ROWS = 200;
// The list may carry the pictures too: room for them, but not for ever.
const LIST_MAX_BYTES = 16 * 1024 * 1024;

export function poolRowsOf(answer) {
  const fish = answer !== null && typeof answer === 'object' ? answer.fish : undefined;
  if (!Array.isArray(fish)) return null;
  const rows = [];
  for (const raw of fish.slice(0, POOL_LIST_ROWS)) {
    if (raw === null || typeof raw !== 'object') continue;
    const id = poolIdOf(raw.id);
    if (id !== null) rows.push({ id, likes: poolLikesOf(raw.likes), name: poolNameOf(raw.name) });
  }
  return rows;
}

// Rejects on any failure, and on an answer without a `fish` array.
export async function fetchPoolList({ serviceOrigin, signal, fetch, setTimer, clearTimer }) {
  const url = poolEndpoint(serviceOrigin, POOL_LIST_PATH);
  const answer = await requestPoolJson(url, {
    timeoutMs: POOL_LIST_TIMEOUT_MS,
    maxBytes: LIST_MAX_BYTES,
    cache: 'no-store',
    signal,
    fetch,
    setTimer,
    clearTimer,
  });
  const rows = poolRowsOf(answer);
  if (rows === null) throw new Error('bad_answer');
  return rows;
}
