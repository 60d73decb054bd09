// How long the fish rest between bouts: a short rest after a bout, a long
// one after a few bouts in a row that ended without six pecks or after an
// escape, and a brief one for the cat's development sandbox.
import { LONG_REST_MS, LONG_REST_SPREAD_MS, MISSED_FOR_LONG_REST, SANDBOX_REST_MS, SHORT_REST_MS } from './rules.js';

// sandbox(): whether the peer is the cat's development sandbox.
export function createRest({ now, random, sandbox }) {
  let until = 0;
  let missed = 0;

  const longRest = () => (sandbox() ? SANDBOX_REST_MS : LONG_REST_MS + random() * LONG_REST_SPREAD_MS);

  return Object.freeze({
    resting: () => now() < until,
    until: () => until,
    missed: () => missed,
    afterBout(sixPecks) {
      if (sixPecks) missed += 1;
      if (missed >= MISSED_FOR_LONG_REST) {
        until = now() + longRest();
        missed = 0;
      } else {
        until = now() + (sandbox() ? SANDBOX_REST_MS : SHORT_REST_MS);
      }
    },
    afterEscape() {
      missed = 0;
      until = now() + longRest();
    },
    holdFor(ms) {
      until = now() + ms;
    },
  });
}
