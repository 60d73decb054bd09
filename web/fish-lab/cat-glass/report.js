// The report the host turns into the fish glass record: every number finite
// or null, so one bad projection never stops the record.
import { CAT_BODY_WIDTH, finitePair } from './rules.js';

const finiteOrNull = (x) => (Number.isFinite(x) ? x : null);

function nearestB(fish, glass, project, aspect, rect) {
  const body = Array.isArray(rect) ? rect[2] * CAT_BODY_WIDTH : NaN;
  if (!glass || !(body > 0)) return null;
  let best = Infinity;
  for (const f of fish) {
    if (f.jelly) continue;
    const s = finitePair(project(f.head));
    if (!s) continue;
    best = Math.min(best, Math.hypot(s[0] - glass[0], (s[1] - glass[1]) / aspect) / body);
  }
  return Number.isFinite(best) && best >= 0 ? best : null;
}

function wallDistance(side, head, b) {
  const spanX = Math.max(0.01, b.maxX - b.minX);
  const spanY = Math.max(0.01, b.maxY - b.minY);
  if (side === 'left') return (head.x - b.minX) / spanX;
  if (side === 'bottom') return (head.y - b.minY) / spanY;
  return (b.maxX - head.x) / spanX;
}

function glance(fish, side, b, project) {
  const spanY = Math.max(0.01, b.maxY - b.minY);
  let best = null;
  let bestD = Infinity;
  for (const f of fish) {
    if (f.jelly || f.head.y > b.minY + 0.82 * spanY) continue;
    const d = wallDistance(side, f.head, b);
    if (d >= 0 && d <= 0.35 && d < bestD) [best, bestD] = [f, d];
  }
  return best ? finitePair(project(best.head)) : null;
}

// s: what the controller holds now {attached, side, catRect, state, count,
// seq, contact, bout}; env: {fish, geometry, project}.
export function buildReport(s, env) {
  const geo = env.geometry() ?? {};
  const aspect = Number.isFinite(geo.aspect) && geo.aspect > 0 ? geo.aspect : 1;
  const glass = s.contact ? finitePair(env.project(s.contact)) : null;
  const near = s.contact && s.bout ? nearestB(env.fish(), glass, env.project, aspect, s.catRect) : null;
  const look = s.attached && s.side && s.state === 'idle' && !s.contact && geo.bounds ? glance(env.fish(), s.side, geo.bounds, env.project) : null;
  return {
    catSide: s.side,
    state: s.state,
    peckCount: s.count,
    peckSeq: s.seq,
    glass,
    glance: look,
    nearestB: finiteOrNull(near),
  };
}
