// The bout under way and what the glass shows of it: the state
// (idle, approach, pecking, fled), the pecks of this bout and in all, and
// the contact point on the glass. Ending a bout gives its fish back to the
// school.
import { rightSide } from './rules.js';

export function createSession() {
  let state = 'idle';
  let count = 0;
  let seq = 0;
  let contact = null;
  let bout = null;

  function end() {
    if (!bout) return;
    for (const m of bout.members) if (m.fish.glassTarget === m.service) m.fish.glassTarget = null;
    bout = null;
  }

  function approach() {
    count = 0;
    state = 'approach';
    contact = bout.members[0].point.clone();
  }

  return Object.freeze({
    bout: () => bout,
    state: () => state,
    contact: () => contact,
    view: () => ({ state, count, seq, contact, bout }),
    end,
    reset() {
      end();
      state = 'idle';
      count = 0;
      contact = null;
    },
    start(next) {
      bout = next;
      approach();
    },
    // After an escape the same bout starts again from its approach; true
    // when it did.
    resume() {
      if (state !== 'fled' || !bout) return false;
      approach();
      return true;
    },
    // Without a bout an escape is over; true when it was one.
    settle() {
      if (state !== 'fled') return false;
      state = 'idle';
      return true;
    },
    fled() {
      state = 'fled';
    },
    stroke(point, side) {
      state = 'pecking';
      if (!(rightSide(side) && count > 0)) contact = point.clone();
    },
    peck(hit, side) {
      if (rightSide(side)) contact = hit;
      count += 1;
      seq += 1;
    },
  });
}
