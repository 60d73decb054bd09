// The pool's list of fish with their likes, asked without caching. The
// reply is bounded by its size only, and the rows of this player's fish
// are looked for in the whole of it, so a fish far down a long list still
// has its likes counted. A row without a usable id is dropped; a row whose
// likes are not a count keeps `likes` null so that it is never counted.
import { poolIdOf, poolLikesOf, poolNameOf } from './pool-id.js';
import { POOL_LIST_PATH, poolEndpoint, requestPoolJson } from './service.js';

export const POOL_LIST_TIMEOUT_MS = 10000;
// The list may carry the pictures too: room for them, but not for ever.
const LIST_MAX_BYTES = 16 * 1024 * 1024;

// The listed rows of the pool ids asked for, wherever they stand in the
// answer, the first row of each id only; null for an answer without a
// `fish` array.
export function poolRowsOf(answer, ids) {
  const fish = answer !== null && typeof answer === 'object' ? answer.fish : undefined;
  if (!Array.isArray(fish)) return null;
  const wanted = new Set(ids);
  const rows = [];
  for (const raw of fish) {
    if (wanted.size === 0) break;
    if (raw === null || typeof raw !== 'object') continue;
    const id = poolIdOf(raw.id);
    if (id === null || !wanted.delete(id)) continue;
    rows.push({ id, likes: poolLikesOf(raw.likes), name: poolNameOf(raw.name) });
  }
  return rows;
}

// The list's answer, for `poolRowsOf`. Rejects on any failure, and on an
// answer without a `fish` array.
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
  if (poolRowsOf(answer, []) === null) throw new Error('bad_answer');
  return answer;
}
