// The raid's messages in the page language, from the raid rows of the page
// texts. Each text that carries values is a function of them; a value is put
// in once, so a name that happens to contain "{fish}" or the like stays as it
// is.
import { systemLanguage, text } from '../locale.js';

// Message name → [row key, names of its values in the order they are given].
const MESSAGES = Object.freeze({
  dispatched: ['raidDispatched', ['name']],
  caughtAttacker: ['raidCaughtAttacker', ['name']],
  offlineAttacker: ['raidOfflineAttacker', ['name']],
  succeededAttacker: ['raidSucceededAttacker', ['name', 'fish']],
  caughtDefender: ['raidCaughtDefender', ['name']],
  stolenDefender: ['raidStolenDefender', ['name', 'fish']],
  returnedDefender: ['raidReturnedDefender', ['name', 'fish']],
  returnBtn: ['raidReturnBtn', null],
  stolenBadge: ['raidStolenBadge', ['name']],
  intruderHint: ['raidIntruderHint', ['name']],
});

// A page language, or a bare "zh" (Simplified Chinese) as the raid's callers
// may give it; anything else reads as English.
export const raidLanguage = (lang) => (typeof lang === 'string' ? systemLanguage(lang) : 'en');

// {name: row key, …} → one frozen record of texts in `code`: a function of
// its values for a row that takes values, the text itself for one that
// takes none.
export function textsOf(table, code) {
  const texts = {};
  for (const [name, [key, values]] of Object.entries(table)) {
    texts[name] = values === null ? text(key, code) : (...given) => text(key, code, Object.fromEntries(values.map((value, index) => [value, given[index]])));
  }
  return Object.freeze(texts);
}

const copies = new Map();

// The messages in `lang`, made once per language.
export function raidCopy(lang) {
  const code = raidLanguage(lang);
  if (!copies.has(code)) copies.set(code, textsOf(MESSAGES, code));
  return copies.get(code);
}

// The name shown for a friend the service did not name, and for a fish
// without a name.
export const friendName = (lang) => text('raidFriend', raidLanguage(lang));
export const fishName = (lang) => text('raidFish', raidLanguage(lang));
