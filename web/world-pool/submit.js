// Sending one drawn fish to the pool. Resolves with the pool's id of the
// fish; rejects on a network failure or timeout (20 s), a status other than
// success, an answer without ok true or without a usable id, or a picture
// that cannot be made.
import { readSettings } from '../lib/settings.js';
import { poolIdOf } from './pool-id.js';
import { poolPlayerId } from './player-id.js';
import { renderPoolImage } from './image.js';
import { POOL_SUBMIT_PATH, poolEndpoint, requestPoolJson } from './service.js';

export const POOL_SUBMIT_TIMEOUT_MS = 20000;
const ANSWER_MAX_BYTES = 64 * 1024;

// The pool's id in a submit answer: `id`, else `fish.id`, else `fishId`,
// the first one that is usable; null when none is.
export function submittedPoolId(answer) {
  if (answer === null || typeof answer !== 'object' || answer.ok !== true) return null;
  const fish = answer.fish !== null && typeof answer.fish === 'object' ? answer.fish : {};
  for (const candidate of [answer.id, fish.id, answer.fishId]) {
    const id = poolIdOf(candidate);
    if (id !== null) return id;
  }
  return null;
}

// png: the drawn fish's art; name and author: the texts to show on the
// pool. The rest stand in for the page's own.
export async function submitPoolFish({
  png,
  name,
  author,
  storage = globalThis.localStorage,
  settings = readSettings(),
  render = renderPoolImage,
  fetch = globalThis.fetch,
  setTimer = globalThis.setTimeout,
  clearTimer = globalThis.clearTimeout,
}) {
  const url = poolEndpoint(settings?.serviceOrigin, POOL_SUBMIT_PATH);
  if (url === null) throw new Error('no_service');
  const imageDataUrl = await render(png);
  const body = { playerId: poolPlayerId(storage), name: String(name), author: String(author), imageDataUrl };
  const answer = await requestPoolJson(url, { json: body, timeoutMs: POOL_SUBMIT_TIMEOUT_MS, maxBytes: ANSWER_MAX_BYTES, fetch, setTimer, clearTimer });
  const id = submittedPoolId(answer);
  if (id === null) throw new Error('bad_answer');
  return { id };
}
