// When the sync runs: at most one run at a time, a local change during a
// run asks for one more, a change outside one waits NOTIFY_DELAY_MS for
// the next, and uploads a reply did not settle get a few more cycles
// before the timer's turn.
export const NOTIFY_DELAY_MS = 160;
// At most this many settling cycles follow one another.
const MAX_SETTLING_RERUNS = 2;

// clock {now, setTimeout, clearTimeout}; runOnce() one cycle; started()
// whether the sync is on; status() the last status, what a run answers.
export function createSyncRuns({ clock, runOnce, started, status }) {
  let running = null;
  let notified = false;
  let unsettled = false;
  let debounce = null;
  let lastStart = -Infinity;

  function syncNow() {
    if (running) return running;
    running = (async () => {
      try {
        let settling = 0;
        do {
          notified = false;
          unsettled = false;
          lastStart = clock.now();
          await runOnce();
        } while (started() && (notified || (unsettled && settling++ < MAX_SETTLING_RERUNS)));
      } finally {
        running = null;
      }
      return status();
    })();
    return running;
  }

  function notify() {
    if (!started()) return;
    if (running) {
      notified = true;
      return;
    }
    if (debounce !== null) clock.clearTimeout(debounce);
    debounce = clock.setTimeout(() => {
      debounce = null;
      if (!started()) return;
      if (running) notified = true;
      else syncNow();
    }, NOTIFY_DELAY_MS);
  }

  return {
    syncNow,
    notify,
    running: () => running,
    lastStart: () => lastStart,
    markUnsettled: () => {
      unsettled = true;
    },
    rerunMarked: () => notified || unsettled,
    // The sync stopped: nothing more is asked for.
    stop() {
      notified = false;
      unsettled = false;
      if (debounce !== null) clock.clearTimeout(debounce);
      debounce = null;
    },
  };
}
