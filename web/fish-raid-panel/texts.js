// The raid tab's own texts and the texts of the service's error codes, in
// the page language, from the raid tab rows of the page texts. Every text
// is a function of its values, so a value is put in once, at its place, and
// never read again as a template.
import { raidLanguage, textsOf } from '../fish-raid-client.js';
import { text } from '../locale.js';

// Text name → [row key, names of its values in the order they are given].
const TAB_TEXTS = Object.freeze({
  title: ['raidTitle', []],
  intro: ['raidIntro', []],
  codeButton: ['raidCodeButton', ['code']],
  codeTitle: ['raidCodeTitle', []],
  catAway: ['raidCatAway', ['clock']],
  catHome: ['raidCatHome', []],
  catMissing: ['raidCatMissing', []],
  dailyLeft: ['raidDailyLeft', []],
  dailyUsed: ['raidDailyUsed', []],
  intruder: ['raidIntruder', ['name']],
  catchNow: ['raidCatchNow', []],
  stageHint: ['raidStageHint', []],
  stageCat: ['raidStageCat', ['name']],
  missingHeading: ['raidMissingHeading', []],
  missingLine: ['raidMissingLine', ['holder']],
  friendsHeading: ['raidFriendsHeading', []],
  refreshFriends: ['raidRefreshFriends', []],
  codePlaceholder: ['raidCodePlaceholder', []],
  bind: ['raidBind', []],
  friendOnline: ['raidFriendOnline', ['count']],
  friendOffline: ['raidFriendOffline', []],
  dispatch: ['raidDispatch', []],
  noFriends: ['raidNoFriends', []],
  trophiesHeading: ['raidTrophiesHeading', []],
  firstDay: ['raidFirstDay', []],
  trophyLine: ['raidTrophyLine', ['badge']],
  noTrophies: ['raidNoTrophies', []],
  trialSummary: ['raidTrialSummary', []],
  trialIntruderButton: ['raidTrialIntruderButton', []],
  trialDispatchButton: ['raidTrialDispatchButton', []],
  copied: ['raidCopied', ['code']],
  alreadyFriends: ['raidAlreadyFriends', ['name']],
  bound: ['raidBound', ['name']],
  bindFailed: ['raidBindFailed', []],
  dispatchFailed: ['raidDispatchFailed', []],
  confirmReturn: ['raidConfirmReturn', []],
  trialReturned: ['raidTrialReturned', []],
  returned: ['raidReturned', []],
  returnFailed: ['raidReturnFailed', []],
  trialIntruderAlert: ['raidTrialIntruderAlert', ['name']],
  trialDispatched: ['raidTrialDispatched', []],
});

// Texts that only wrap a value the tab shows (a fish's name, a button's
// label) read the same in every language.
const wrapped = Object.freeze({
  fishName: (name) => `🐟 ${name}`,
  returnLabel: (label) => `🎁 ${label}`,
});

const panels = new Map();

// The tab's texts in `lang`, made once per language.
export function panelText(lang) {
  const code = raidLanguage(lang);
  if (!panels.has(code)) panels.set(code, Object.freeze({ ...textsOf(TAB_TEXTS, code), ...wrapped }));
  return panels.get(code);
}

// Why a friend's dispatch button is off, in the order the reasons are
// tried: the first that holds is shown.
export const DISPATCH_BLOCKS = Object.freeze(['friendOffline', 'friendBusy', 'friendProtected', 'catOffline', 'noDispatchLeft']);

export const dispatchBlockText = (reason, lang) => text(`raidBlock${reason[0].toUpperCase()}${reason.slice(1)}`, raidLanguage(lang));

// The service's error codes that have a text, plus "network" for a service
// out of reach.
export const RAID_ERROR_CODES = Object.freeze([
  'invalid_friend_code',
  'cannot_add_self',
  'friend_not_found',
  'friend_limit_reached',
  'cat_offline',
  'defender_offline',
  'daily_limit_reached',
  'cat_already_away',
  'defender_already_raided',
  'defender_tank_protected',
  'not_friends',
  'network',
]);

// The text of an error code in `lang`, or the action's own fallback for a
// code the table does not know (and for anything that is not a code at all).
export function raidErrorText(code, fallback, lang) {
  return typeof code === 'string' && RAID_ERROR_CODES.includes(code) ? text(`raidError_${code}`, raidLanguage(lang)) : fallback;
}
