// What the tab shows, worked out from its state: the pills, the banner,
// the intruder, the missing fish, the friends with the reason a dispatch
// is off, and the trophies (the trial's first). Plain data, so the markup
// only writes it out.
import { friendName, raidCopy } from '../fish-raid-client.js';
import { buildTrophyPresentation } from '../fish-raid-overlay.js';
import { formatCountdown } from './countdown.js';
import { dispatchBlock } from './friends.js';
import { panelText } from './texts.js';

// A copy entry of the raid texts, whether it takes values or not.
export const copyText = (entry, ...values) => (typeof entry === 'function' ? entry(...values) : String(entry ?? ''));

const nameOr = (name, fallback) => (typeof name === 'string' && name !== '' ? name : fallback);
const fishNameOf = (fish) => nameOr(fish.fishName, nameOr(fish.fishId, ''));

// The cat pill: away with its countdown, at home, or not found.
export function catPill(sync, lang) {
  const T = panelText(lang);
  if (sync.outgoingRaid) return Object.freeze({ text: T.catAway(formatCountdown(sync.outgoingRaid.remainingMs)), tone: 'warn' });
  if (sync.catOnline) return Object.freeze({ text: T.catHome(), tone: 'good' });
  return Object.freeze({ text: T.catMissing(), tone: 'warn' });
}

// The intruder shown: the trial's one goes before the service's.
export function shownIntruder(state, lang) {
  const raid = state.trial.intruder ?? state.sync.incomingRaid;
  if (!raid) return null;
  return Object.freeze({ raid, trial: raid === state.trial.intruder, name: nameOr(raid.attackerName, friendName(lang)) });
}

// The trophies in the order they show: the trial's first, then the held.
export const shownTrophies = (state) => [
  ...state.trial.trophies.map((trophy) => ({ trophy, trial: true })),
  ...state.sync.heldTrophies.map((trophy) => ({ trophy, trial: false })),
];

function trophyRow({ trophy }, index, { lang, now }) {
  const shown = buildTrophyPresentation(trophy, { lang, now });
  const T = panelText(lang);
  return Object.freeze({
    index,
    name: T.fishName(fishNameOf(trophy)),
    highlight: shown.isFirstDayHighlight === true,
    line: T.trophyLine(shown.badgeText),
    returnText: T.returnLabel(shown.returnButtonText),
  });
}

function friendRow(friend, index, sync, lang) {
  const block = dispatchBlock(friend, sync, lang);
  const T = panelText(lang);
  return Object.freeze({
    index,
    name: nameOr(friend.displayName, friendName(lang)),
    online: friend.online,
    status: friend.online ? T.friendOnline(friend.fishCount) : T.friendOffline(),
    button: block ? block.text : T.dispatch(),
    blocked: block !== null,
  });
}

// state: {code, sync, friends, banner, trial: {intruder, trophies}}.
export function panelView(state, { lang, now }) {
  const { sync } = state;
  const intruder = shownIntruder(state, lang);
  const T = panelText(lang);
  return Object.freeze({
    text: T,
    code: state.code,
    catPill: catPill(sync, lang),
    daily: sync.canDispatchToday ? T.dailyLeft() : T.dailyUsed(),
    banner: state.banner,
    intruder: intruder && Object.freeze({ line: T.intruder(intruder.name), cat: T.stageCat(intruder.name) }),
    missing: sync.missingFish.map((fish) =>
      Object.freeze({ name: T.fishName(fishNameOf(fish)), line: T.missingLine(nameOr(fish.holderName, friendName(lang))) }),
    ),
    friends: state.friends.map((friend, index) => friendRow(friend, index, sync, lang)),
    trophies: shownTrophies(state).map((entry, index) => trophyRow(entry, index, { lang, now })),
  });
}

// The label a return button falls back to once its confirmation lapsed.
export const returnLabel = (lang) => panelText(lang).returnLabel(copyText(raidCopy(lang).returnBtn));
