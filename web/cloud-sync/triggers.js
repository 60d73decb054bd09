// What makes the sync look again while it is started: the network coming
// and going, another window changing a store, the page coming back into
// view, and a timer that stays quiet on a hidden page.
import { STORAGE_KEYS } from '../lib/storage-keys.js';

export const TIMER_MS = 15000;
export const HIDDEN_PAGE_MS = 300000;

const WATCHED_KEYS = new Set([STORAGE_KEYS.drawFish, STORAGE_KEYS.drawPlant]);

// env: {window, document, clock, hidden}; lastStart() is when the last
// sync started. Answers the function that ends the watching.
export function watchTriggers(env, { notify, lastStart }) {
  const { window: target, document: page, clock } = env;
  const onNetwork = () => notify();
  const onStorage = (event) => {
    if (event?.key === null || event?.key === undefined || WATCHED_KEYS.has(event.key)) notify();
  };
  const onVisibility = () => {
    if (!env.hidden()) notify();
  };
  target?.addEventListener?.('online', onNetwork);
  target?.addEventListener?.('offline', onNetwork);
  target?.addEventListener?.('storage', onStorage);
  page?.addEventListener?.('visibilitychange', onVisibility);
  const timer = clock.setInterval(() => {
    if (env.hidden() && clock.now() - lastStart() < HIDDEN_PAGE_MS) return;
    notify();
  }, TIMER_MS);
  return () => {
    target?.removeEventListener?.('online', onNetwork);
    target?.removeEventListener?.('offline', onNetwork);
    target?.removeEventListener?.('storage', onStorage);
    page?.removeEventListener?.('visibilitychange', onVisibility);
    clock.clearInterval(timer);
  };
}
