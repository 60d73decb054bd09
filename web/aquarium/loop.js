// The frame loop: one animation frame requested at a time, paced by the
// host's render budget, stopped while asleep or without a context.
import { createFramePacer } from './frame-pacer.js';

// state: the tank state (sleeping, contextLost and view are read, sleeping
// is written); draw(dt): renders one frame.
export function createFrameLoop(state, draw) {
  const pacer = createFramePacer(60, performance.now());
  let pending = 0;
  let stopped = false;

  const halted = () => stopped || state.sleeping || state.contextLost || !pacer.running;

  function schedule() {
    if (halted() || pending) return;
    pending = requestAnimationFrame(onFrame);
  }

  function cancel() {
    if (pending) cancelAnimationFrame(pending);
    pending = 0;
  }

  function onFrame(now) {
    pending = 0;
    if (halted()) return;
    const dt = pacer.tick(now);
    if (dt === null) {
      pending = requestAnimationFrame(onFrame);
      return;
    }
    draw(dt);
    schedule();
  }

  // The frame clock restarts, so a pause never becomes one long step.
  function restart() {
    pacer.reset(performance.now());
    schedule();
  }

  return {
    get budget() {
      return pacer.budget;
    },
    schedule,
    cancel,
    // Draws at once, without stepping time, unless the loop is halted: a
    // resized buffer is cleared, and is drawn again before it is shown.
    redraw() {
      if (!halted()) draw(0);
    },
    restart,
    // 0, 30 or 60 other than the current; anything else is ignored.
    setBudget(fps) {
      if (!pacer.setBudget(fps, performance.now())) return;
      if (fps === 0) cancel();
      else schedule();
    },
    // Only the immersive view sleeps.
    setSleeping(on) {
      const sleeping = state.view === 'immersive' && Boolean(on);
      if (sleeping === state.sleeping) return;
      state.sleeping = sleeping;
      if (sleeping) cancel();
      else restart();
    },
    dispose() {
      stopped = true;
      cancel();
    },
  };
}
