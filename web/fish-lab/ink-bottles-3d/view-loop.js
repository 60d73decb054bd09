// The animation of a bottle view: on animation frames, at most about 30 a
// second, with the step capped; nothing is drawn while the page or the
// view is hidden or marked paused, and motion stops when the user prefers
// reduced motion (a requested redraw still happens).
const FRAME_GAP_MS = 32;
const MAX_STEP = 0.075;

export function frameStep(now, last) {
  if (last === null) return { draw: true, dt: 0 };
  const gap = now - last;
  if (gap < FRAME_GAP_MS) return { draw: false, dt: 0 };
  return { draw: true, dt: Math.min(MAX_STEP, gap / 1000) };
}

export function viewShown(element) {
  const doc = element.ownerDocument;
  if (doc.visibilityState === 'hidden') return false;
  if (!element.isConnected || element.getClientRects().length === 0) return false;
  return element.closest('[data-paused]') === null;
}

export function prefersReducedMotion(win = globalThis.window) {
  return win?.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
}

// draw(dt, moving) renders one frame.
export function createViewLoop(element, draw) {
  const win = element.ownerDocument.defaultView;
  let frame = null;
  let last = null;
  let dirty = true;
  let running = true;
  function tick(now) {
    frame = win.requestAnimationFrame(tick);
    if (!viewShown(element)) {
      last = null;
      return;
    }
    const step = frameStep(now, last);
    if (!step.draw) return;
    last = now;
    const moving = !prefersReducedMotion(win);
    if (!moving && !dirty) return;
    dirty = false;
    draw(moving ? step.dt : 0, moving);
  }
  frame = win.requestAnimationFrame(tick);
  return {
    invalidate() {
      dirty = true;
    },
    stop() {
      running = false;
      if (frame !== null) win.cancelAnimationFrame(frame);
      frame = null;
    },
    get running() {
      return running;
    },
  };
}
