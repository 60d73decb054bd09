// Sends a water slider's value 220 ms after its last movement, or at once
// when it is released; a slider being dragged keeps its own value. A
// release sends only what has not been sent yet.
export const SLIDER_SETTLE_MS = 220;

export function createSliderSender({ send, setTimer = setTimeout, clearTimer = clearTimeout, delayMs = SLIDER_SETTLE_MS }) {
  const pending = new Map();
  const dragging = new Set();

  function flush(key) {
    const waiting = pending.get(key);
    if (!waiting) return;
    clearTimer(waiting.timer);
    pending.delete(key);
    send(key, waiting.value);
  }

  return Object.freeze({
    move(key, value) {
      dragging.add(key);
      const waiting = pending.get(key);
      if (waiting) clearTimer(waiting.timer);
      pending.set(key, { value, timer: setTimer(() => flush(key), delayMs) });
    },
    release(key) {
      dragging.delete(key);
      flush(key);
    },
    isDragging: (key) => dragging.has(key),
  });
}
