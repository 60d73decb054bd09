// Watching the likes of the fish this player sent. The first check comes
// 10 s after start, then one every 5 minutes, each only while the page is
// visible; a page that becomes visible checks at once when its last good
// check is 5 minutes old or there was none. No check starts while another
// runs, while the browser is offline or when nothing was sent. Changed
// records are written back before the feedback handler hears of new
// likes; every failure is silent and the next check tries again.
import { readSettings } from '../lib/settings.js';
import { fetchPoolList, poolRowsOf } from './list.js';
import { tallyPoolLikes } from './likes.js';
import { readSubmittedPoolFish, writeSubmittedPoolFish } from './records.js';

export const POOL_FIRST_CHECK_MS = 10000;
export const POOL_CHECK_EVERY_MS = 5 * 60 * 1000;

function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// onFeedback({totalNewLikes, bonusKeys, items: [{id, name, delta, likes}]});
// the rest stand in for the page's own.
export function createPoolFeedbackMonitor({
  onFeedback,
  settings = readSettings(),
  storage = pageStorage(),
  doc = globalThis.document,
  online = () => globalThis.navigator?.onLine !== false,
  now = Date.now,
  fetch = globalThis.fetch,
  setTimer = globalThis.setTimeout,
  clearTimer = globalThis.clearTimeout,
} = {}) {
  const visible = () => doc?.visibilityState !== 'hidden';
  let started = false;
  let timer = null;
  let running = false;
  let lastGood = null;
  // Ends the check in flight when the monitor stops; its answer is dropped,
  // so its likes are counted by a later check.
  let stopping = null;

  function tell(feedback) {
    try {
      const told = onFeedback?.(feedback);
      if (told && typeof told.then === 'function') told.then(undefined, () => {});
    } catch {
      /* the likes are counted already */
    }
  }

  // Answers whether the check went through.
  async function check() {
    if (running || !online() || !storage) return false;
    if (readSubmittedPoolFish(storage).length === 0) return false;
    running = true;
    const controller = new AbortController();
    stopping = controller;
    try {
      const listed = await fetchPoolList({ serviceOrigin: settings?.serviceOrigin, signal: controller.signal, fetch, setTimer, clearTimer });
      if (controller.signal.aborted) return false;
      lastGood = now();
      // Read again: a fish sent while the list was on its way stays.
      const records = readSubmittedPoolFish(storage);
      const ids = records.map((record) => record.id);
      const tally = tallyPoolLikes(records, poolRowsOf(listed, ids));
      if (tally.changed) writeSubmittedPoolFish(tally.records, storage);
      if (tally.totalNewLikes > 0) tell({ totalNewLikes: tally.totalNewLikes, bonusKeys: tally.bonusKeys, items: tally.items });
      return true;
    } catch {
      return false;
    } finally {
      running = false;
      if (stopping === controller) stopping = null;
    }
  }

  function schedule(ms) {
    timer = setTimer(() => {
      timer = null;
      if (!started) return;
      schedule(POOL_CHECK_EVERY_MS);
      if (visible()) check();
    }, ms);
  }

  function visibilityChanged() {
    if (!started || !visible()) return;
    if (lastGood === null || now() - lastGood >= POOL_CHECK_EVERY_MS) check();
  }

  return Object.freeze({
    start() {
      if (started) return;
      started = true;
      doc?.addEventListener?.('visibilitychange', visibilityChanged);
      schedule(POOL_FIRST_CHECK_MS);
    },
    stop() {
      started = false;
      if (timer !== null) clearTimer(timer);
      timer = null;
      doc?.removeEventListener?.('visibilitychange', visibilityChanged);
      stopping?.abort();
    },
    checkNow: check,
  });
}
