// What the tab shows, worked out from its state: the pills, the banner,
// the intruder, the missing fish, the friends with the reason a dispatch
// is off, and the trophies (the trial's first). Plain data, so the markup
// only writes it out.
import { raidCopy } from '../fish-raid-client.js';
import { buildTrophyPresentation } from '../fish-raid-overlay.js';
import { formatCountdown } from './countdown.js';
import { dispatchBlock } from './friends.js';
import { PANEL_TEXT } from './texts.js';

const FRIEND = '好友';

// A copy entry of the raid texts, whether it takes values or not.
export const copyText = (entry, ...values) => (typeof entry === 'function' ? entry(...values) : String(entry ?? ''));

const nameOr = (name, fallback) => (typeof name === 'string' && name !== '' ? name : fallback);
const fishNameOf = (fish) => nameOr(fish.fishName, nameOr(fish.fishId, ''));

// The cat pill: away with its countdown, at home, or not found.
export function catPill(sync) {
  if (sync.outgoingRaid) return Object.freeze({ text: PANEL_TEXT.catAway(formatCountdown(sync.outgoingRaid.remainingMs)), tone: 'warn' });
  if (sync.catOnline) return Object.freeze({ text: PANEL_TEXT.catHome(), tone: 'good' });
  return Object.freeze({ text: PANEL_TEXT.catMissing(), tone: 'warn' });
}

// The intruder shown: the trial's one goes before the service's.
export function shownIntruder(state) {
  const raid = state.trial.intruder ?? state.sync.incomingRaid;
  if (!raid) return null;
  return Object.freeze({ raid, trial: raid === state.trial.intruder, name: nameOr(raid.attackerName, FRIEND) });
}

// The trophies in the order they show: the trial's first, then the held.
export const shownTrophies = (state) => [
  ...state.trial.trophies.map((trophy) => ({ trophy, trial: true })),
  ...state.sync.heldTrophies.map((trophy) => ({ trophy, trial: false })),
];

function trophyRow({ trophy }, index, { lang, now }) {
  const shown = buildTrophyPresentation(trophy, { lang, now });
  return Object.freeze({
    index,
    name: PANEL_TEXT.fishName(fishNameOf(trophy)),
    highlight: shown.isFirstDayHighlight === true,
    line: PANEL_TEXT.trophyLine(shown.badgeText),
    returnText: PANEL_TEXT.returnLabel(shown.returnButtonText),
  });
}

function friendRow(friend, index, sync) {
  const block = dispatchBlock(friend, sync);
  return Object.freeze({
    index,
    name: nameOr(friend.displayName, FRIEND),
    online: friend.online,
    status: friend.online ? PANEL_TEXT.friendOnline(friend.fishCount) : PANEL_TEXT.friendOffline(),
    button: block ? block.text : PANEL_TEXT.dispatch(),
    blocked: block !== null,
  });
}

// state: {code, sync, friends, banner, trial: {intruder, trophies}}.
export function panelView(state, { lang, now }) {
  const { sync } = state;
  const intruder = shownIntruder(state);
  return Object.freeze({
    code: state.code,
    catPill: catPill(sync),
    daily: sync.canDispatchToday ? PANEL_TEXT.dailyLeft() : PANEL_TEXT.dailyUsed(),
    banner: state.banner,
    intruder: intruder && Object.freeze({ line: PANEL_TEXT.intruder(intruder.name), cat: PANEL_TEXT.stageCat(intruder.name) }),
    missing: sync.missingFish.map((fish) =>
      Object.freeze({ name: PANEL_TEXT.fishName(fishNameOf(fish)), line: PANEL_TEXT.missingLine(nameOr(fish.holderName, FRIEND)) }),
    ),
    friends: state.friends.map((friend, index) => friendRow(friend, index, sync)),
    trophies: shownTrophies(state).map((entry, index) => trophyRow(entry, index, { lang, now })),
  });
}

// The label a return button falls back to once its confirmation lapsed.
export const returnLabel = (lang) => PANEL_TEXT.returnLabel(copyText(raidCopy(lang).returnBtn));
