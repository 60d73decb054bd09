// The studio's raid tab: the user's referral code, the friends and their
// state, the cat's state, an incoming intruder to drag off, the fish taken
// from the user and the trophies the cat brought back, and a trial that
// plays the same steps locally. It runs a raid client of its own with the
// identity the tank window shares. Each redraw writes the whole tab from
// its state; the parts live in fish-raid-panel/.
import {
  createCatAwayMirror,
  createFishRaidClient,
  loadRaidIdentity,
  sharedRaidIdentity,
  raidNoticeTexts,
  readCatStatus,
  resolveRaidApiBase,
} from './fish-raid-client.js';
import { attachIntruderDragCatch } from './fish-raid-overlay.js';
import { createRaidActions } from './fish-raid-panel/actions.js';
import { keepDraft, restoreDraft } from './fish-raid-panel/draft.js';
import { panelMarkup } from './fish-raid-panel/markup.js';
import { createRefresh } from './fish-raid-panel/refresh.js';
import { FIRST_SYNC, panelSync } from './fish-raid-panel/sync.js';
import { createRaidTick } from './fish-raid-panel/tick.js';
import { panelView, shownIntruder, shownTrophies } from './fish-raid-panel/view.js';

export { RAID_TICK_MS } from './fish-raid-panel/tick.js';

// Notices that come as an alert.
const ALERT_NOTICES = new Set(['fish_stolen', 'raid_caught']);

// Host failures of the cat-away mirror are its own affair.
const quietly = (work) =>
  Promise.resolve()
    .then(work)
    .catch(() => {});

export function mountFishRaidPanel({ container, invoke, getTankFish, getLang, onToast, apiBase, setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  if (!container) return null;
  const lang = () => {
    const code = typeof getLang === 'function' ? getLang() : null;
    return typeof code === 'string' && code !== '' ? code : 'zh-CN';
  };
  const now = () => Date.now();
  const toast = (text) => {
    try {
      onToast?.(text);
    } catch {
      // A toast that fails takes nothing from the tab.
    }
  };
  const tankFish = () => {
    try {
      return typeof getTankFish === 'function' ? getTankFish() : [];
    } catch {
      return [];
    }
  };
  const catStatus = () => readCatStatus(invoke);

  const identity = loadRaidIdentity();
  const state = {
    code: identity.code,
    friends: [],
    sync: { ...FIRST_SYNC },
    banner: null,
    trial: { intruder: null, trophies: [] },
  };
  const serviceMirror = createCatAwayMirror(invoke);
  const trialMirror = createCatAwayMirror(invoke);
  let drawn = { friends: [], trophies: [] };
  let detachDrag = null;
  let stopped = false;

  function redraw() {
    detachDrag?.();
    detachDrag = null;
    const kept = keepDraft(container);
    drawn = { friends: state.friends, trophies: shownTrophies(state) };
    container.innerHTML = panelMarkup(panelView(state, { lang: lang(), now: now() }));
    restoreDraft(container, kept);
    const intruder = shownIntruder(state, lang());
    const catEl = container.querySelector('[data-raid="stage-cat"]');
    const tankEl = container.querySelector('[data-raid="stage"]');
    if (intruder && catEl && tankEl) {
      detachDrag = attachIntruderDragCatch({ catEl, tankEl, raid: intruder.raid, lang: lang(), onCaught: (raid) => actions.catchIntruder(raid) });
    }
  }

  function show(text, alert = false) {
    state.banner = Object.freeze({ text, alert });
    redraw();
  }

  function onSync(reply) {
    state.sync = panelSync(reply);
    const outgoing = state.sync.outgoingRaid;
    quietly(() => serviceMirror.sync(outgoing));
    redraw();
  }

  function onNotices(notices) {
    const shown = raidNoticeTexts(notices, lang());
    if (!shown.length) return;
    for (const notice of shown) {
      if (notice.attackerOutcome) quietly(() => serviceMirror.clear(notice.text));
      toast(notice.text);
      state.banner = Object.freeze({ text: notice.text, alert: ALERT_NOTICES.has(notice.type) });
    }
    redraw();
  }

  const client = createFishRaidClient({
    apiBase: resolveRaidApiBase({ apiBase }),
    getIdentity: () => {
      // The code shown follows the identity the requests go out with.
      const current = sharedRaidIdentity(identity);
      state.code = current.code;
      return current;
    },
    getCatStatus: catStatus,
    getTankFish: tankFish,
    onSync,
    onNotices,
  });

  const refresh = createRefresh({ state, client, catStatus, redraw, stopped: () => stopped });

  const actions = createRaidActions({
    state,
    client,
    serviceMirror,
    trialMirror,
    root: container,
    lang,
    now,
    setTimer,
    show,
    toast,
    refresh,
    redraw,
    drawn: () => drawn,
  });

  const ticks = createRaidTick({ state, container, now, lang, catStatus, redraw, stopped: () => stopped, setTimer, clearTimer });

  container.addEventListener('click', (event) => {
    const button = event.target?.closest?.('[data-act]');
    if (!button || !container.contains(button) || button.disabled) return;
    actions.ACTS[button.dataset.act]?.(button);
  });
  container.addEventListener('submit', (event) => {
    event.preventDefault();
    actions.bind();
  });

  redraw();
  client.start();
  refresh();
  ticks.start();

  function stop() {
    if (stopped) return;
    stopped = true;
    ticks.stop();
    detachDrag?.();
    detachDrag = null;
    client.stop();
  }

  // The page language changed: the tab says everything again.
  return Object.freeze({ refresh, stop, relocalize: redraw });
}
