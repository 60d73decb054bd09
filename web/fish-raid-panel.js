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
  readSyncState,
  resolveRaidApiBase,
} from './fish-raid-client.js';
import { attachIntruderDragCatch } from './fish-raid-overlay.js';
import { createRaidActions } from './fish-raid-panel/actions.js';
import { remainingUntil } from './fish-raid-panel/countdown.js';
import { keepDraft, restoreDraft } from './fish-raid-panel/draft.js';
import { readFriends } from './fish-raid-panel/friends.js';
import { panelMarkup } from './fish-raid-panel/markup.js';
import { catPill, panelView, shownIntruder, shownTrophies } from './fish-raid-panel/view.js';

export const RAID_TICK_MS = 1000;
// With no raid out, the cat's status is read again in every third second.
const CAT_CHECK_SECONDS = 3;
// Notices that come as an alert.
const ALERT_NOTICES = new Set(['fish_stolen', 'raid_caught']);

const list = (value) => (Array.isArray(value) ? value : []);
// Host failures of the cat-away mirror are its own affair.
const quietly = (work) =>
  Promise.resolve()
    .then(work)
    .catch(() => {});

// Until the first reply: no cat, a dispatch left, nothing going on.
const FIRST_SYNC = Object.freeze({ catOnline: false, canDispatchToday: true, incomingRaid: null, outgoingRaid: null, heldTrophies: [], missingFish: [] });

// The tab's copy of a sync state: flags as booleans, lists never missing,
// the outgoing raid its own record (the countdown rewrites it).
function panelSync(reply) {
  const sync = readSyncState(reply) ?? {};
  return {
    catOnline: sync.catOnline === true,
    canDispatchToday: sync.canDispatchToday === true,
    incomingRaid: sync.incomingRaid ?? null,
    outgoingRaid: sync.outgoingRaid ? { ...sync.outgoingRaid } : null,
    heldTrophies: list(sync.heldTrophies),
    missingFish: list(sync.missingFish),
  };
}

export function mountFishRaidPanel({ container, invoke, getTankFish, getLang, onToast, apiBase, setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  if (!container) return null;
  const lang = () => {
    const code = typeof getLang === 'function' ? getLang() : null;
    return typeof code === 'string' && code !== '' ? code : 'zh';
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
  let timer = null;
  let stopped = false;
  let checkingCat = false;

  function redraw() {
    detachDrag?.();
    detachDrag = null;
    const kept = keepDraft(container);
    drawn = { friends: state.friends, trophies: shownTrophies(state) };
    container.innerHTML = panelMarkup(panelView(state, { lang: lang(), now: now() }));
    restoreDraft(container, kept);
    const intruder = shownIntruder(state);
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

  // The local cat status goes first, so a service out of reach does not
  // hide a running cat; then a heartbeat and the friend list.
  async function refresh() {
    try {
      state.sync.catOnline = (await catStatus()).catOnline === true;
    } catch {
      // The cat counts as away.
    }
    try {
      await client.heartbeat();
    } catch {
      // The last state stays.
    }
    try {
      const friends = readFriends(await client.listFriends());
      if (friends) state.friends = friends;
    } catch {
      // The last list stays.
    }
    if (!stopped) redraw();
  }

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

  // While the cat is out only its pill's countdown changes; otherwise the
  // cat's status is looked at now and then, and a change redraws.
  function tick() {
    timer = null;
    if (stopped) return;
    const raid = state.sync.outgoingRaid;
    if (raid) {
      raid.remainingMs = remainingUntil(raid.endsAt, now());
      const pill = container.querySelector('[data-raid="cat-pill"]');
      if (pill) pill.textContent = catPill(state.sync).text;
    } else if (Math.floor(now() / 1000) % CAT_CHECK_SECONDS === 0 && !checkingCat) {
      checkingCat = true;
      catStatus()
        .then((cat) => {
          const online = cat.catOnline === true;
          if (stopped || online === state.sync.catOnline) return;
          state.sync.catOnline = online;
          redraw();
        })
        .catch(() => {})
        .finally(() => {
          checkingCat = false;
        });
    }
    timer = setTimer(tick, RAID_TICK_MS);
  }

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
  timer = setTimer(tick, RAID_TICK_MS);

  function stop() {
    if (stopped) return;
    stopped = true;
    if (timer !== null) clearTimer(timer);
    timer = null;
    detachDrag?.();
    detachDrag = null;
    client.stop();
  }

  return Object.freeze({ refresh, stop });
}
