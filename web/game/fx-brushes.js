// The ink wallet the drawing board works with, read from whichever vault
// view arrives: the host's snake_case view or a camelCase economy snapshot.
import { INK_BY_ID, INK_CATALOG, normalizeInkId } from '../fish-lab/ink-catalog.js';
import { isRecord } from '../lib/record.js';

export const FX_BRUSHES = INK_BY_ID;
export const PITY_KEYS = Object.freeze(['t3', 't5', 't6', 't7']);

// Today in UTC as year-month-day, the economy's day whatever the local zone.
export function utcInkDay() {
  return new Date().toISOString().slice(0, 10);
}

// A whole number of at least 0; text that reads as a number counts, and
// anything else (Infinity and NaN included) is 0.
function count(n) {
  const value = Math.trunc(Number(n));
  return Number.isFinite(value) ? Math.max(0, value) : 0;
}

// The first of the names that is present (neither undefined nor null).
function first(raw, names) {
  for (const name of names) if (raw[name] !== undefined && raw[name] !== null) return raw[name];
  return undefined;
}

function ownedInks(unlocked, bag) {
  const ids = new Set();
  for (const name of [...(Array.isArray(unlocked) ? unlocked : []), ...Object.keys(bag)]) {
    const id = normalizeInkId(name);
    if (id) ids.add(id);
  }
  return [...ids];
}

export function inkWallet(raw = {}) {
  const view = isRecord(raw) ? raw : {};
  const bag = first(view, ['bag', 'brushInk', 'brush_ink']);
  const starterDefault = view.starterClaimed || view.starter_claimed || view.starter_available === false ? 2 : 0;
  const day = first(view, ['dailyLoginDay', 'daily_login_day']);
  const wallet = {
    brushPacks: count(first(view, ['brushPacks', 'brush_packs'])),
    typingProgress: count(first(view, ['typingProgress', 'typing_progress'])),
    dailyLoginDay: typeof day === 'string' ? day : '',
    starterStep: Math.min(2, count(first(view, ['starterStep', 'starter_step']) ?? starterDefault)),
    unlockedInks: ownedInks(first(view, ['unlockedInks', 'unlocked_inks']), isRecord(bag) ? bag : {}),
  };
  for (const key of PITY_KEYS) {
    const d = key.slice(1);
    const counter = count(first(view, [key, `pityT${d}`, `pity_t${d}`, `pity_t_${d}`]));
    wallet[key] = Math.min(INK_CATALOG.pity[key] - 1, counter);
  }
  return wallet;
}
