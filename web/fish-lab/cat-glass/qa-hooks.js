// The test hooks of a controller made with qa: a pretend cat on any side,
// its taps and swats, and a look at the controller's state.
import { MOCK_RECTS, isCatSide, validCatRect } from './rules.js';

// link, session, rest, paw, cycle: the controller's parts; report(): the
// report as the host gets it.
export function createQaHooks({ now, link, session, rest, paw, cycle, report }) {
  function simulateEvent(kind) {
    const seq = Math.max(0, paw.lastEventSeq() + 1);
    paw.takeEvent({ v: 1, ts: now(), seq, event: kind, at: null, contactAt: null }, link.mock());
  }

  function boutView(bout) {
    if (!bout) return null;
    return {
      ids: bout.members.map((m) => m.fish.id),
      points: bout.members.map((m) => m.point.toArray()),
      goals: bout.members.map((m) => m.goal.toArray()),
      index: bout.index,
      attempts: bout.attempts,
    };
  }

  return Object.freeze({
    catGlass: () => {
      const { state, count, seq, bout } = session.view();
      return {
        attached: link.attached(),
        side: link.side(),
        state,
        count,
        seq,
        missed: rest.missed(),
        cooldownUntil: rest.until(),
        pending: paw.pending(),
        bout: boutView(bout),
        lastEscape: paw.lastEscape(),
        report: report(),
      };
    },
    simulateCat({ side = 'right', cooldownMs, devSandbox = false, catRect } = {}) {
      if (!isCatSide(side)) throw new TypeError('Unknown cat side');
      if (cooldownMs !== undefined && !(Number.isFinite(cooldownMs) && cooldownMs >= 0)) throw new TypeError('Invalid cooldown');
      if (catRect !== undefined && !validCatRect(catRect)) throw new TypeError('Invalid cat rectangle');
      const rect = catRect ?? (side === 'front-right' ? MOCK_RECTS.front : MOCK_RECTS.side);
      link.pretend({ ts: now(), catSide: side, catRect: [...rect], devSandbox: !!devSandbox, catEvent: null });
      if (cooldownMs !== undefined) rest.holdFor(cooldownMs);
      cycle.gate();
    },
    simulateTap: () => simulateEvent('tap'),
    simulateSwat: () => simulateEvent('swat'),
    simulateCatDetach() {
      link.dropPretend();
      cycle.gate();
    },
  });
}
