// The tab's one-second timer: while the cat is out only its pill's
// countdown changes; otherwise the cat's status is looked at in every third
// second, and a change redraws.
import { remainingUntil } from './countdown.js';
import { catPill } from './view.js';

export const RAID_TICK_MS = 1000;
const CAT_CHECK_SECONDS = 3;

// {state, container, now, catStatus, redraw, stopped(), setTimer, clearTimer}
// → {start, stop}.
// lang(): the page language of the pill.
export function createRaidTick({ state, container, now, lang, catStatus, redraw, stopped, setTimer, clearTimer }) {
  let timer = null;
  let checkingCat = false;

  function checkCat() {
    checkingCat = true;
    catStatus()
      .then((cat) => {
        const online = cat.catOnline === true;
        if (stopped() || online === state.sync.catOnline) return;
        state.sync.catOnline = online;
        redraw();
      })
      .catch(() => {})
      .finally(() => {
        checkingCat = false;
      });
  }

  function tick() {
    timer = null;
    if (stopped()) return;
    const raid = state.sync.outgoingRaid;
    if (raid) {
      raid.remainingMs = remainingUntil(raid.endsAt, now());
      const pill = container.querySelector('[data-raid="cat-pill"]');
      if (pill) pill.textContent = catPill(state.sync, lang()).text;
    } else if (Math.floor(now() / 1000) % CAT_CHECK_SECONDS === 0 && !checkingCat) {
      checkCat();
    }
    timer = setTimer(tick, RAID_TICK_MS);
  }

  return Object.freeze({
    start: () => {
      if (timer === null) timer = setTimer(tick, RAID_TICK_MS);
    },
    stop: () => {
      if (timer !== null) clearTimer(timer);
      timer = null;
    },
  });
}
