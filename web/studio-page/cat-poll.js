// Whether the cat application runs: asked every 750 ms while the page is
// visible, once at once when it becomes visible, never two questions at a
// time. `changed(connected)` hears the first answer and every change;
// failures are ignored and the next question comes on time.
export const CAT_POLL_MS = 750;

export function createCatPoll({ ask, changed, visible, setTimer = setTimeout, clearTimer = clearTimeout, intervalMs = CAT_POLL_MS }) {
  let known = null;
  let asking = false;
  let timer = null;

  function schedule() {
    if (timer !== null || asking || !visible()) return;
    timer = setTimer(() => {
      timer = null;
      poll();
    }, intervalMs);
  }

  function poll() {
    if (asking || !visible()) return;
    asking = true;
    Promise.resolve()
      .then(ask)
      .then(
        (answer) => {
          const connected = answer === true;
          if (connected !== known) {
            known = connected;
            changed(connected);
          }
        },
        () => {},
      )
      .finally(() => {
        asking = false;
        schedule();
      });
  }

  // The page's visibility changed: a hidden page stops asking, a visible
  // one asks at once.
  function visibilityChanged() {
    if (!visible()) {
      if (timer !== null) clearTimer(timer);
      timer = null;
      return;
    }
    if (timer !== null) clearTimer(timer);
    timer = null;
    poll();
  }

  return Object.freeze({
    start: poll,
    visibilityChanged,
    get connected() {
      return known;
    },
  });
}
