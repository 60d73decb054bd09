// What a running bout tells the controller: a stroke begun, a peck made,
// the bout over (and how long the fish rest after it).
import { MISSED_FOR_LONG_REST, SANDBOX_REST_MS, SHORT_REST_MS } from './rules.js';

// c: the controller's parts {s, school, geometry, toPage, now, sandbox,
// longRest, emit, reset}.
export function createBoutHooks(c) {
  const { s, school, geometry, toPage, now, sandbox, longRest, emit, reset } = c;

  function finishBout(sixPecks) {
    if (sixPecks) s.missed += 1;
    if (s.missed >= MISSED_FOR_LONG_REST) {
      s.cooldownUntil = now() + longRest();
      s.missed = 0;
    } else {
      s.cooldownUntil = now() + (sandbox() ? SANDBOX_REST_MS : SHORT_REST_MS);
    }
    reset(s.side);
  }

  const boutEnv = {
    bounds: () => geometry()?.bounds ?? school.bounds,
    boxes: () => (school.obstacles ?? []).map((o) => o?.box).filter(Boolean),
    project: toPage,
    onStroke(m) {
      s.state = 'pecking';
      if (!((s.side === 'right' || s.side === 'front-right') && s.count > 0)) s.contact = m.point.clone();
      emit();
    },
    onPeck(m, hit) {
      if (s.side === 'right' || s.side === 'front-right') s.contact = hit;
      s.count += 1;
      s.seq += 1;
      emit();
    },
    onEnd: finishBout,
  };

  return boutEnv;
}
