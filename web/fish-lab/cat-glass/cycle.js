// The controller's turn of the wheel: the side follows the peer (a new side
// or a moved cat ends the bout), a bout begins when the fish are rested,
// and a running bout steps until it ends or loses a fish.
import { createBoutHooks } from './bout-hooks.js';
import { chooseBout } from './glass-points.js';
import { catMoved, rightSide } from './rules.js';
import { newBoutState, stepBout } from './strokes.js';

// tank: {school, geometry(), toPage(p), fromPage(f), inSchool(fish), now(),
// random()}; link, session, rest, paw: the controller's parts; notify():
// the report changed.
export function createCycle({ tank, link, session, rest, paw, notify }) {
  const { school, geometry, toPage, fromPage, inSchool, now, random } = tank;
  let retry = 0;

  function reset(next) {
    session.reset();
    paw.clear();
    link.takeSide(next);
    retry = 0;
    notify();
  }

  const boutHooks = createBoutHooks({ school, geometry, toPage, link, session, rest, notify, reset });

  // True when it reset (and so reported).
  function gate() {
    const next = link.wantedSide();
    const side = link.side();
    const bout = session.bout();
    const moved = !!bout && rightSide(side) && next === side && catMoved(bout.catRect, link.catRect());
    if (next === side && !moved) return false;
    reset(next);
    return true;
  }

  function begin() {
    const side = link.side();
    if (session.bout() || !side || rest.resting()) return;
    const rect = link.catRect();
    const chosen = chooseBout({ school, side, rect, mock: link.mock(), geometry, project: toPage, unprojectFront: fromPage, random });
    if (!chosen) return;
    session.start(newBoutState(chosen, rect));
    notify();
  }

  function step(dt) {
    if (!Number.isFinite(dt) || dt < 0) return;
    gate();
    paw.applyPending();
    paw.releaseFled();
    const bout = session.bout();
    if (!bout) {
      retry = Math.max(0, retry - dt);
      if (rest.resting()) return;
      if (session.settle()) notify();
      if (link.side() && retry <= 0) {
        retry = 1;
        begin();
      }
      return;
    }
    if (bout.members.some((m) => !inSchool(m.fish))) {
      reset(link.side());
      return;
    }
    if (session.resume()) notify();
    stepBout(bout, dt, boutHooks);
  }

  return Object.freeze({ gate, step });
}
