// Work that can wait until the page is idle: after the frame that shows a
// change, so a pointer release stays within one frame. Without idle
// callbacks (older engines) a short timer stands in.
const IDLE_TIMEOUT_MS = 400;
const FALLBACK_MS = 60;

// Runs `work` once the page is idle; answers a cancel function.
export function whenIdle(work, timers = globalThis) {
  if (typeof timers.requestIdleCallback === 'function') {
    const id = timers.requestIdleCallback(work, { timeout: IDLE_TIMEOUT_MS });
    return () => timers.cancelIdleCallback?.(id);
  }
  const id = timers.setTimeout(work, FALLBACK_MS);
  return () => timers.clearTimeout(id);
}
