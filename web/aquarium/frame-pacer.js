// Frame pacing under the host's render budget, and which chores a frame
// does. Pure: times are passed in (milliseconds, as requestAnimationFrame
// gives them).

export const BUDGETS = Object.freeze([0, 30, 60]);
export const MAX_STEP = 0.055;

export function isBudget(fps) {
  return BUDGETS.includes(fps);
}

// State {budget, last, next}. `reset` restarts the frame clock so a pause
// never turns into one long step.
export function createFramePacer(budget = 60, now = 0) {
  const state = { budget, last: now, next: now };
  return {
    get budget() {
      return state.budget;
    },
    // Whether the loop may run at all.
    get running() {
      return state.budget !== 0;
    },
    reset(at) {
      state.last = at;
      state.next = at;
    },
    // Accepts 0, 30, 60 other than the current; resets the clock then.
    setBudget(fps, at) {
      if (!isBudget(fps) || fps === state.budget) return false;
      state.budget = fps;
      this.reset(at);
      return true;
    },
    // One animation frame at `at`: null when this frame is skipped (wait for
    // the next one), else the step in seconds.
    tick(at) {
      if (state.budget === 0) return null;
      if (state.budget === 30) {
        if (at + 0.5 < state.next) return null;
        state.next = Math.max(state.next + 1000 / 30, at + 1000 / 60);
      }
      const dt = Math.min(MAX_STEP, Math.max(0, (at - state.last) / 1000));
      state.last = at;
      return dt;
    },
  };
}

// Shadow maps are redrawn on the first four frames and every 30th (the
// decor does not move).
export function redrawShadows(frame) {
  return frame < 4 || frame % 30 === 0;
}

// Side mirrors to redraw on a frame: both on frames 0 and 1, then one on
// every even frame, alternating left (0) and right (1); none when immersive.
export function mirrorsFor(frame, immersive) {
  if (immersive) return [];
  if (frame < 2) return [0, 1];
  if (frame % 2 !== 0) return [];
  return [Math.floor(frame / 2) % 2];
}
