// The test hooks of a controller made with qa: a pretend cat on any side,
// its taps and swats, and a look at the controller's state.
import { MOCK_RECTS, isCatSide, validCatRect } from './rules.js';

// c: the controller's parts {s, now, report, gate, takeEvent}.
export function createQaHooks(c) {
  const { s, now, report, gate, takeEvent } = c;

  function qaHooks() {
    return Object.freeze({
      catGlass: () => ({
        attached: s.attached,
        side: s.side,
        state: s.state,
        count: s.count,
        seq: s.seq,
        missed: s.missed,
        cooldownUntil: s.cooldownUntil,
        pending: s.pending.length,
        bout: s.bout
          ? {
              ids: s.bout.members.map((m) => m.fish.id),
              points: s.bout.members.map((m) => m.point.toArray()),
              goals: s.bout.members.map((m) => m.goal.toArray()),
              index: s.bout.index,
              attempts: s.bout.attempts,
            }
          : null,
        lastEscape: s.lastEscape,
        report: report(),
      }),
      simulateCat({ side = 'right', cooldownMs, devSandbox = false, catRect } = {}) {
        if (!isCatSide(side)) throw new TypeError('Unknown cat side');
        if (cooldownMs !== undefined && !(Number.isFinite(cooldownMs) && cooldownMs >= 0)) throw new TypeError('Invalid cooldown');
        if (catRect !== undefined && !validCatRect(catRect)) throw new TypeError('Invalid cat rectangle');
        const rect = catRect ?? (side === 'front-right' ? MOCK_RECTS.front : MOCK_RECTS.side);
        s.attached = true;
        s.peer = { ts: now(), catSide: side, catRect: [...rect], devSandbox: !!devSandbox, catEvent: null };
        s.mock = true;
        if (cooldownMs !== undefined) s.cooldownUntil = now() + cooldownMs;
        gate();
      },
      simulateTap: () => simulateEvent('tap'),
      simulateSwat: () => simulateEvent('swat'),
      simulateCatDetach() {
        s.peer = null;
        s.mock = false;
        gate();
      },
    });
  }

  function simulateEvent(kind) {
    const seq = Math.max(0, s.lastEventSeq + 1);
    takeEvent({ v: 1, ts: now(), seq, event: kind, at: null, contactAt: null }, s.mock);
  }

  return qaHooks();
}
