// The texts of the service's notices, in the page language. Only the types
// below have a text; the first three tell the user's own cat's outcome and
// end its absence from the desktop.
import { readName } from './fields.js';
import { MAX_NOTICES } from './sync-state.js';
import { fishName, friendName, raidCopy } from './strings.js';

const NOTICE_TEXTS = Object.freeze({
  raid_caught: { attackerOutcome: true, text: (copy, n, name) => copy.caughtAttacker(name(n.defenderName)) },
  raid_failed_offline: { attackerOutcome: true, text: (copy, n, name) => copy.offlineAttacker(name(n.defenderName)) },
  raid_succeeded: { attackerOutcome: true, text: (copy, n, name, fish) => copy.succeededAttacker(name(n.defenderName), fish(n.fishName)) },
  fish_stolen: { attackerOutcome: false, text: (copy, n, name, fish) => copy.stolenDefender(name(n.attackerName), fish(n.fishName)) },
  fish_returned: { attackerOutcome: false, text: (copy, n, name, fish) => copy.returnedDefender(name(n.holderName), fish(n.fishName)) },
});

export function raidNoticeTexts(notices, lang) {
  if (!Array.isArray(notices)) return [];
  const copy = raidCopy(lang);
  // A notice without a name speaks of a friend, or of a fish.
  const name = (value) => readName(value, friendName(lang));
  const fish = (value) => readName(value, fishName(lang));
  const texts = [];
  for (const notice of notices.slice(0, MAX_NOTICES)) {
    if (notice === null || typeof notice !== 'object' || !Object.hasOwn(NOTICE_TEXTS, notice.type)) continue;
    const row = NOTICE_TEXTS[notice.type];
    texts.push({ type: notice.type, text: row.text(copy, notice, name, fish), attackerOutcome: row.attackerOutcome });
  }
  return texts;
}
