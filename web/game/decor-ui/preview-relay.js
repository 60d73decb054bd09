// While a pin is dragged the tank shows the piece at the pointer: positions
// go out at most once per interval (the newest one wins), and when the drag
// ends one empty preview puts the piece back, if any preview went out.
export const PREVIEW_INTERVAL_MS = 50;

// send(id, {x, z} | null); the clock and timers can be given for tests.
export function createPreviewRelay(send, { now = () => Date.now(), setTimer = setTimeout, clearTimer = clearTimeout, interval = PREVIEW_INTERVAL_MS } = {}) {
  let id = null;
  let latest = null;
  let sentAt = -Infinity;
  let sent = false;
  let timer = null;

  function sendLatest() {
    timer = null;
    sentAt = now();
    sent = true;
    send(id, latest);
  }

  return Object.freeze({
    move(nextId, position) {
      id = nextId;
      latest = { x: position.x, z: position.z };
      if (timer !== null) return;
      const wait = sentAt + interval - now();
      if (wait <= 0) sendLatest();
      else timer = setTimer(sendLatest, wait);
    },
    end() {
      if (timer !== null) clearTimer(timer);
      timer = null;
      if (sent) send(id, null);
      sent = false;
      sentAt = -Infinity;
      latest = null;
    },
  });
}
